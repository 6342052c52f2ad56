// Runs inside the game's script before it starts: the browser's storage at /data, synced back
// after each save (a save ends with a rename), the page's hooks, and the loading progress.
var Module = typeof Module !== 'undefined' ? Module : {};
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  FS.mkdir('/data');
  FS.mount(IDBFS, {}, '/data');
  var syncing = false, again = false;
  function sync() {
    if (syncing) { again = true; return; }
    syncing = true;
    FS.syncfs(false, function (err) {
      syncing = false;
      if (err) console.error('creak: the browser storage could not be written: ' + err);
      if (again) { again = false; sync(); }
    });
  }
  Module.creakSync = sync;
  if (FS.trackingDelegate) {
    FS.trackingDelegate['onMovePath'] = function (from, to) {
      if (to.indexOf('/data/') === 0) sync();
    };
    FS.trackingDelegate['onDeletePath'] = function (path) {
      if (path.indexOf('/data/') === 0) sync();
    };
  }
  addRunDependency('creak-storage');
  FS.syncfs(true, function (err) {
    if (err) console.error('creak: the browser storage could not be read: ' + err);
    removeRunDependency('creak-storage');
  });
});
Module.creakReady = function () { Module._creak_web_start(); };

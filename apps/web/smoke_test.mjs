// Opens the web build in headless Chromium as a phone (844 x 390, touch) over the DevTools
// protocol, and plays: the main menu is drawn with its Play button, a tap on Play opens level
// selection, a tap on house 1 opens its level, level 1's objective card comes up over the dark
// level and a tap on its OK starts play, and the stored files survive a reload. The game's log
// lines arrive as console messages; the pictures are checked by measured regions.
// Usage: node --experimental-websocket smoke_test.mjs URL [SHOT_DIR]
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { inflateSync } from 'node:zlib';

const [url, shotDir] = process.argv.slice(2);
const profile = mkdtempSync(join(tmpdir(), 'creak-web-'));
const browser = spawn(process.env.CHROMIUM || 'chromium', [
  '--headless', '--no-sandbox', '--use-gl=swiftshader', '--enable-unsafe-swiftshader',
  '--remote-debugging-port=0', `--user-data-dir=${profile}`, '--no-first-run',
  '--autoplay-policy=no-user-gesture-required', 'about:blank'], { stdio: ['ignore', 'ignore', 'pipe'] });

function fail(why) {
  console.error(`web smoke: ${why}`);
  finish(1);
}
function finish(code) {
  browser.kill('SIGTERM');
  try { rmSync(profile, { recursive: true, force: true }); } catch {}
  process.exit(code);
}
setTimeout(() => fail('no answer within 120 s'), 120000).unref();

const endpoint = await new Promise((resolve) => {
  let text = '';
  browser.stderr.on('data', (chunk) => {
    text += chunk;
    const m = /DevTools listening on (ws:\S+)/.exec(text);
    if (m) resolve(m[1]);
  });
  browser.on('exit', () => fail('chromium ended before it listened:\n' + text));
});

const socket = new WebSocket(endpoint);
await new Promise((resolve, reject) => { socket.onopen = resolve; socket.onerror = reject; });
let nextId = 1;
const waiting = new Map();
const lines = [];
const watchers = [];
socket.onmessage = (event) => {
  const message = JSON.parse(event.data);
  if (message.id && waiting.has(message.id)) {
    const { resolve, reject } = waiting.get(message.id);
    waiting.delete(message.id);
    if (message.error) reject(new Error(JSON.stringify(message.error)));
    else resolve(message.result);
  } else if (message.method === 'Runtime.consoleAPICalled') {
    const text = message.params.args.map((a) => a.value ?? a.description ?? '').join(' ');
    lines.push(text);
    console.log(`console: ${text}`);
    for (const w of watchers.slice()) if (w.test(text)) { watchers.splice(watchers.indexOf(w), 1); w.resolve(text); }
  } else if (message.method === 'Runtime.exceptionThrown') {
    console.log(`exception: ${JSON.stringify(message.params.exceptionDetails.exception?.description ?? message.params.exceptionDetails.text)}`);
  }
};
function send(method, params = {}, sessionId) {
  const id = nextId++;
  socket.send(JSON.stringify({ id, method, params, sessionId }));
  return new Promise((resolve, reject) => waiting.set(id, { resolve, reject }));
}
function logged(pattern, seconds) {
  const seen = lines.find((l) => pattern.test(l));
  if (seen) return Promise.resolve(seen);
  return new Promise((resolve, reject) => {
    const w = { test: (t) => pattern.test(t), resolve };
    watchers.push(w);
    setTimeout(() => reject(new Error(`no console line like ${pattern} within ${seconds} s`)), seconds * 1000).unref();
  });
}

// The picture as RGB rows, from the protocol's PNG (8-bit RGB or RGBA, no interlace).
function decodePng(buffer) {
  let pos = 8, width = 0, height = 0, channels = 0;
  const idat = [];
  while (pos < buffer.length) {
    const length = buffer.readUInt32BE(pos);
    const type = buffer.toString('ascii', pos + 4, pos + 8);
    const data = buffer.subarray(pos + 8, pos + 8 + length);
    if (type === 'IHDR') {
      width = data.readUInt32BE(0); height = data.readUInt32BE(4);
      channels = data[9] === 6 ? 4 : 3;
      if (data[8] !== 8 || data[12] !== 0 || (data[9] !== 2 && data[9] !== 6)) throw new Error('unexpected PNG format');
    } else if (type === 'IDAT') idat.push(data);
    pos += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(idat));
  const stride = width * channels, out = Buffer.alloc(width * height * 3);
  let prev = Buffer.alloc(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const row = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? row[i - channels] : 0, b = prev[i], c = i >= channels ? prev[i - channels] : 0;
      let p = 0;
      if (filter === 1) p = a; else if (filter === 2) p = b; else if (filter === 3) p = (a + b) >> 1;
      else if (filter === 4) { const q = a + b - c, pa = Math.abs(q - a), pb = Math.abs(q - b), pc = Math.abs(q - c); p = pa <= pb && pa <= pc ? a : pb <= pc ? b : c; }
      row[i] = (row[i] + p) & 255;
    }
    for (let x = 0; x < width; ++x) for (let k = 0; k < 3; ++k) out[(y * width + x) * 3 + k] = row[x * channels + k];
    prev = row;
  }
  return { width, height, pixels: out };
}
// A region of the picture in page pixels [x0, y0, x1, y1): its mean colour and how far any
// sampled pixel strays from that mean (0 for a plain fill).
function region(image, [x0, y0, x1, y1]) {
  const samples = [];
  for (let y = y0; y < y1; y += 2)
    for (let x = x0; x < x1; x += 2) {
      const i = (y * image.width + x) * 3;
      samples.push([image.pixels[i], image.pixels[i + 1], image.pixels[i + 2]]);
    }
  const mean = [0, 1, 2].map((k) => samples.reduce((t, p) => t + p[k], 0) / samples.length);
  const spread = Math.max(...samples.map((p) => Math.max(...p.map((v, k) => Math.abs(v - mean[k])))));
  return { mean: mean.map(Math.round), spread: Math.round(spread) };
}
// Whether a region is a plain fill within `tolerance` of the colour [r, g, b].
function filled(image, box, colour, tolerance = 12) {
  const r = region(image, box);
  return r.spread <= tolerance && r.mean.every((v, k) => Math.abs(v - colour[k]) <= tolerance);
}
const light = (image, box) => region(image, box).mean.reduce((t, v) => t + v, 0);
const describe = (image, boxes) =>
  Object.entries(boxes).map(([name, box]) => `${name} ${JSON.stringify(region(image, box))}`).join(', ');

// Where things are on the 844 x 390 page, and their colours. The red of the menu's buttons:
const BUTTON_RED = [140, 22, 22];
// the main menu's Play button, left and right of its label, and the background beside it;
const PLAY_LEFT = [345, 160, 372, 200], PLAY_RIGHT = [473, 160, 498, 200];
const BESIDE_PLAY = [265, 150, 320, 210], MENU_BACK = [11, 11, 15];
// the objective card (its empty lower part), its OK button beside the label, and the dimmed
// level left of the card;
const CARD_BODY = [230, 215, 330, 262], CARD = [22, 22, 28];
const OK_LEFT = [344, 282, 372, 322], BEHIND_CARD = [30, 120, 180, 280];
const OK = [422, 302];
// a house ad's close button: the middle of its white cross, on its black square.
const AD_CLOSE_MARK = [810, 29, 814, 33], AD_CLOSE_SQUARE = [792, 12, 800, 50], AD_CLOSE = [812, 31];
const adUp = (image) => filled(image, AD_CLOSE_MARK, [255, 255, 255], 40) && light(image, AD_CLOSE_SQUARE) < 60;

try {
  const { targetId } = await send('Target.createTarget', { url: 'about:blank' });
  const { sessionId } = await send('Target.attachToTarget', { targetId, flatten: true });
  const page = (method, params) => send(method, params, sessionId);
  await page('Runtime.enable');
  await page('Page.enable');
  await page('Emulation.setDeviceMetricsOverride', { width: 844, height: 390, deviceScaleFactor: 1, mobile: true });
  await page('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
  await page('Page.navigate', { url });
  const first = await logged(/^creak: first frame after \d+ ms/, 60);
  console.log(`web smoke: ${first}`);
  await logged(/^SCENE\tSplash/, 10);
  await logged(/^SCENE\tMainMenu/, 60);
  // The menu has a moment to lay itself out and draw.
  await logged(/^LOG\t\d+\t[3-9]\./, 30).catch(() => {});
  const errors = lines.filter((l) => /the game could not start|cannot open a window|cannot draw/.test(l));
  if (errors.length) fail(errors.join('\n'));
  const shot = async (name) => {
    const { data } = await page('Page.captureScreenshot', { format: 'png' });
    const png = Buffer.from(data, 'base64');
    if (shotDir) writeFileSync(join(shotDir, `${name}.png`), png);
    return decodePng(png);
  };
  const tap = async (x, y) => {
    await page('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y, id: 1 }] });
    await new Promise((r) => setTimeout(r, 120));
    await page('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  };
  let menu = await shot('menu');
  if (adUp(menu)) {
    console.log('web smoke: a house ad came up over the main menu; its close button takes it away');
    await tap(...AD_CLOSE);
    await new Promise((r) => setTimeout(r, 800));
    menu = await shot('menu');
  }
  const menuRegions = describe(menu, { play_left: PLAY_LEFT, play_right: PLAY_RIGHT, beside: BESIDE_PLAY });
  if (!filled(menu, PLAY_LEFT, BUTTON_RED) || !filled(menu, PLAY_RIGHT, BUTTON_RED) ||
      !filled(menu, BESIDE_PLAY, MENU_BACK, 6))
    fail(`the main menu's Play button is not drawn where it belongs: ${menuRegions}`);
  console.log(`web smoke: the main menu shows its red Play button on the dark background (${menuRegions})`);

  // A finger on Play (the middle of the screen, a little above the centre) opens level selection.
  await tap(422, 179);
  await logged(/^SCENE\tLevelSelection/, 30);
  console.log('web smoke: a tap on Play opened level selection');
  // House 1 is the top-left card. The cards fade in first, as a player would wait for them; on
  // a slow machine they may still be fading, so the tap is made again until the level loads.
  // The house ads may put an interstitial over the screen: its close button takes it away.
  await new Promise((r) => setTimeout(r, 1500));
  for (let attempt = 1; ; ++attempt) {
    if (adUp(await shot('level_selection'))) {
      console.log('web smoke: a house ad came up over level selection; its close button takes it away');
      await tap(...AD_CLOSE);
      await new Promise((r) => setTimeout(r, 800));
    }
    await tap(206, 150);
    try {
      await logged(/^SCENE\tLoading/, 5);
      break;
    } catch (e) {
      if (attempt === 4) throw e;
      console.log('web smoke: house 1 did not answer the tap yet; again');
    }
  }
  await logged(/^SCENE\tGamePlay/, 60);
  console.log('web smoke: house 1 opened');

  // Level 1's objective card grows in over the dimmed level (a house ad may come first: its
  // close button takes it away, as a player would).
  let card = null, closedAd = false;
  for (const until = Date.now() + 30000; Date.now() < until;) {
    const image = await shot('objective');
    if (filled(image, CARD_BODY, CARD, 6) && filled(image, OK_LEFT, BUTTON_RED)) {
      card = image;
      break;
    }
    if (!closedAd && adUp(image)) {
      closedAd = true;
      console.log('web smoke: a house ad came up first; its close button takes it away');
      await tap(...AD_CLOSE);
    }
    await new Promise((r) => setTimeout(r, 300));
  }
  const cardRegions = (image) => describe(image, { card: CARD_BODY, ok: OK_LEFT, behind: BEHIND_CARD });
  if (!card) fail(`level 1's objective card did not come up: ${cardRegions(await shot('objective'))}`);
  // The level behind is dimmed well below the card's own grey.
  if (light(card, BEHIND_CARD) > light(card, CARD_BODY) - 30 || region(card, BEHIND_CARD).spread > 30)
    fail(`the level behind the objective card is not dimmed: ${cardRegions(card)}`);
  console.log(`web smoke: level 1's objective card is up over the dark level (${cardRegions(card)})`);
  if (lines.some((l) => /\tPlayer$/.test(l))) fail('the level started before its objective card was closed');

  // OK closes the card and starts the level: the fade, the player placed, the objectives.
  await tap(...OK);
  await logged(/^LOG\t\d+\t[\d.]+\t[\d.]+\tinfo\tFade Image Start$/, 15);
  await logged(/^LOG\t\d+\t[\d.]+\t[\d.]+\tinfo\tPlayer$/, 15);
  await logged(/^LOG\t\d+\t[\d.]+\t[\d.]+\tinfo\t-?\d+ Objective Counter$/, 15);
  await new Promise((r) => setTimeout(r, 1000));
  const playing = await shot('playing');
  if (filled(playing, CARD_BODY, CARD, 6)) fail(`the objective card stayed up after OK: ${cardRegions(playing)}`);
  console.log('web smoke: OK closed the card and level 1 plays');

  // What the game stored is in the browser's storage and comes back after a reload.
  const evaluate = async (expression) =>
    (await page('Runtime.evaluate', { expression, returnByValue: true, awaitPromise: true })).result.value;
  const stored = await evaluate(`new Promise((resolve) => Module.FS.syncfs(false, () =>
      resolve(Module.FS.readdir('/data').filter((n) => n !== '.' && n !== '..').sort())))`);
  console.log(`web smoke: stored ${JSON.stringify(stored)}`);
  if (!stored.length) fail('nothing was stored in /data');
  const readAll = `JSON.stringify(Module.FS.readdir('/data').filter((n) => n[0] !== '.').sort()
      .map((n) => [n, Module.FS.readFile('/data/' + n, { encoding: 'utf8' })]))`;
  const before = await evaluate(readAll);
  lines.length = 0;
  await page('Page.reload');
  await logged(/^creak: first frame after \d+ ms/, 60);
  const again = await evaluate(`Module.FS.readdir('/data').filter((n) => n !== '.' && n !== '..').sort()`);
  for (const name of stored) if (!again.includes(name)) fail(`${name} was not kept over a reload: ${JSON.stringify(again)}`);
  const after = await evaluate(readAll);
  if (after !== before) fail(`the stored files changed over a reload:\n${before}\n${after}`);
  console.log('web smoke: the stored files came back after a reload');
  finish(0);
} catch (e) {
  fail(e.message);
}

/*
 * Carries a request for a scene of the build through to a running scene. A plain load only notes
 * the index and a background load joins a queue; end_of_frame advances the front of that queue and
 * then runs the noted load. Both ways stage the scene with a SceneLoader and meet in activate,
 * which swaps the scenes and records the new scene's ids. Those records serve lookups by id and
 * the naming of objects, and scene_unloaded keeps them in step with the world. A build has to be
 * opened or set before anything can load.
 */
#include "engine/scene/scene_manager.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/scene/value_json.h"

namespace engine {

namespace {

// Index in the upper 32 bits, generation in the lower: index 3 with generation 7 gives
// 0x0000000300000007. With the generation in the key, an entry for an earlier object does not
// match a later one in the same slot.
std::uint64_t key_of(ObjectId id) {
  return (static_cast<std::uint64_t>(id.index) << 32) | id.generation;
}

ObjectId id_from_key(std::uint64_t key) {
  return {static_cast<std::uint32_t>(key >> 32), static_cast<std::uint32_t>(key & 0xffffffffu)};
}

}  // namespace

SceneManager& SceneManager::of(World& world) {
  SceneManager& manager = world.system<SceneManager>();
  manager.world_ = &world;
  return manager;
}

SceneManager& scene_manager() { return SceneManager::of(*World::current()); }

// A manager made by world.system<SceneManager>() learns its world at the first use.
World& SceneManager::world() {
  if (!world_) world_ = World::current();
  return *world_;
}

SceneManager::~SceneManager() {
  // The world has unloaded every scene by now; the loaders have nothing left to throw away.
  for (auto& op : background_)
    if (op->loader_) {
      // Callers share the operations and may hold them longer than the manager lives, so the
      // loader is destroyed here and not with the last holder. It must let go of its scene first,
      // as that scene no longer exists.
      op->loader_->forget_scene();
      op->loader_.reset();
    }
}

// ---- the build ----------------------------------------------------------------------------

std::vector<LoadProblem> SceneManager::open_build(const std::filesystem::path& build_file) {
  std::vector<LoadProblem> problems;
  Build build;
  read_build(build_file, build, problems);
  if (!build.project.empty()) read_project(build.project, build.root, world().layers(), problems);
  if (!build.assets.empty())
    load_shared_assets(build.assets, build.root, world().assets(), problems);
  // The build is taken over even if there were problems; the returned list is the only sign of
  // them, and the caller decides whether to go on.
  build_ = std::move(build);
  return problems;
}

void SceneManager::set_build(Build build) { build_ = std::move(build); }

std::optional<SceneSource> SceneManager::source_for(int build_index) const {
  if (build_index < 0 || build_index >= scene_count_in_build()) {
    // An empty build gets its own message, since the range would otherwise read "0 to -1". With
    // three scenes and index 5 the other message says "scenes 0 to 2".
    if (build_.scenes.empty())
      log::error("Scene " + std::to_string(build_index) +
                 " cannot be loaded: the build has no scenes.");
    else
      log::error("Scene " + std::to_string(build_index) +
                 " cannot be loaded: the build has scenes 0 to " +
                 std::to_string(scene_count_in_build() - 1) + ".");
    return std::nullopt;
  }
  const BuildScene& s = build_.scenes[static_cast<std::size_t>(build_index)];
  return SceneSource{s.name, build_index, s.file, build_.root};
}

// ---- loading ------------------------------------------------------------------------------

bool SceneManager::load_scene(std::string_view name) {
  int index = build_.index_of(name);
  if (index < 0) {
    log::error("Scene " + in_quotes(name) + " cannot be loaded: it is not in the build.");
    return false;
  }
  // Nothing is loaded yet: end_of_frame does that, so the calling component is not unloaded in the
  // middle of its own code. A second request in the same frame replaces the first. True means that
  // the scene is in the build, not that its file will load.
  pending_ = index;
  return true;
}

bool SceneManager::load_scene(int build_index) {
  if (!source_for(build_index)) return false;
  pending_ = build_index;
  return true;
}

// The result is never null. A bad index gives an operation that has already failed and is not
// queued. Otherwise no work is done here; the first slice runs when the operation is at the front
// of the queue at the end of a frame.
std::shared_ptr<SceneLoadOperation> SceneManager::load_scene_async(int build_index) {
  auto op = std::make_shared<SceneLoadOperation>();
  op->build_index_ = build_index;
  auto source = source_for(build_index);
  if (!source) {
    op->failed_ = true;
    return op;
  }
  op->name_ = source->name;
  op->loader_ = std::make_unique<SceneLoader>(world(), std::move(*source));
  background_.push_back(op);
  return op;
}

std::shared_ptr<SceneLoadOperation> SceneManager::load_scene_async(std::string_view name) {
  int index = build_.index_of(name);
  if (index < 0) {
    log::error("Scene " + in_quotes(name) + " cannot be loaded: it is not in the build.");
    auto op = std::make_shared<SceneLoadOperation>();
    op->name_ = std::string(name);
    op->failed_ = true;
    return op;
  }
  return load_scene_async(index);
}

bool SceneManager::load_scene_now(std::string_view name) {
  int index = build_.index_of(name);
  if (index < 0) {
    log::error("Scene " + in_quotes(name) + " cannot be loaded: it is not in the build.");
    last_problems_.clear();
    return false;
  }
  return load_scene_now(index);
}

bool SceneManager::load_scene_now(int build_index) {
  // Cleared first, so that the list afterwards belongs to this attempt and not to an earlier one.
  last_problems_.clear();
  auto source = source_for(build_index);
  if (!source) return false;
  SceneLoader loader(world(), *source);
  loader.step();
  // Up to here the running scene has not been touched, so a failed load leaves the game where it
  // was.
  if (!loader.ok()) {
    last_problems_ = loader.problems();
    log_problems(*source, last_problems_);
    return false;
  }
  return activate(loader);
}

void SceneManager::log_problems(const SceneSource& source,
                                const std::vector<LoadProblem>& problems) {
  for (const LoadProblem& p : problems)
    log::error("Scene " + in_quotes(source.name) + " was not loaded: " + p.text());
}

bool SceneManager::activate(SceneLoader& loader) {
  World& world = this->world();
  Scene* scene = loader.scene();
  if (!scene) return false;
  world.set_active_scene(*scene);

  // Old scenes go before the new one wakes, so that what registers itself in awake finds the
  // old scene's registrations already gone.
  std::vector<Scene*> old;
  // The scenes are gathered first and unloaded afterwards, so the loop does not walk the list
  // while scenes are taken out of it. Scenes that queued background loads are still staging are
  // spared; otherwise an immediate load would destroy their work.
  for (auto& s : world.scenes()) {
    Scene* p = s.get();
    if (p == &world.persistent_scene() || p == scene) continue;
    bool staging = std::any_of(background_.begin(), background_.end(),
                               [&](auto& op) { return op->loader_ && op->loader_->scene() == p; });
    if (!staging) old.push_back(p);
  }
  for (Scene* s : old) world.unload_scene(*s);

  // The ids are copied because the loader is destroyed soon after activation. They are recorded
  // before the scene wakes, so its components can already look up objects by id in awake.
  Loaded entry{scene, loader.ids()};
  for (auto& [id, ref] : entry.ids)
    if (GameObject* go = ref.get()) id_of_[key_of(go->id())] = id;
  loaded_.push_back(std::move(entry));

  // A copy is walked, so a listener may add or remove listeners while it runs; such a change
  // counts from the next activation. Listeners are called before the new scene's components wake.
  auto listeners = listeners_;
  for (auto& entry : listeners)
    world.guarded(nullptr, "a scene-activated listener", [&] { entry.second(*scene); });

  World::Batch batch(world);
  loader.activate();
  return true;
}

void SceneManager::advance_background() {
  if (background_.empty()) return;
  // Only the front operation advances. One that is staged but not yet allowed to activate holds up
  // all those behind it.
  std::shared_ptr<SceneLoadOperation> op = background_.front();
  SceneLoader* loader = op->loader_.get();
  if (!loader) {  // its scene was unloaded from under it
    op->failed_ = true;
    background_.pop_front();
    return;
  }
  if (op->staged_) {
    if (!op->allow_activation_) return;
    // Taken off the queue before activation, so that activate sees only other loads as staging.
    // The local op keeps the operation and its loader alive meanwhile.
    background_.pop_front();
    activate(*loader);
    op->progress_ = 1.0f;
    op->done_ = true;
    op->loader_.reset();
    return;
  }
  loader->step(budget_);
  if (!loader->finished()) {
    // Staging fills the range below 0.9: half done gives 0.45, and the cap keeps it at 0.8991 at
    // most. Exactly 0.9 thus means staged and waiting, and 1 means activated.
    op->progress_ = 0.9f * std::min(loader->progress(), 0.999f);
    return;
  }
  if (!loader->ok()) {
    last_problems_ = loader->problems();
    log_problems(loader->source(), last_problems_);
    op->failed_ = true;
    op->loader_.reset();
    background_.pop_front();
    return;
  }
  op->staged_ = true;
  op->progress_ = 0.9f;
}

void SceneManager::end_of_frame(World& world) {
  world_ = &world;
  advance_background();
  if (pending_) {
    int index = *pending_;
    // Reset before the load, because a component may ask for another scene while it wakes. That
    // request then stays for the next frame instead of being wiped out here.
    pending_.reset();
    load_scene_now(index);
  }
}

void SceneManager::scene_unloaded(World&, Scene& scene) {
  // The operation stays in the queue without its loader; advance_background marks it as failed
  // when it reaches the front.
  for (auto& op : background_)
    if (op->loader_ && op->loader_->scene() == &scene && !op->loader_->activated()) {
      op->loader_->forget_scene();
      op->loader_.reset();
    }
  auto it = std::find_if(loaded_.begin(), loaded_.end(),
                         [&](const Loaded& l) { return l.scene == &scene; });
  if (it == loaded_.end()) return;
  for (auto& [id, ref] : it->ids) {
    GameObject* go = ref.get();
    if (!go) continue;
    if (go->scene() != &scene) survivors_[id] = ref;  // moved to the persistent scene
  }
  loaded_.erase(it);
  std::erase_if(survivors_, [](auto& entry) { return !entry.second; });
  // Drops the entries of destroyed objects and of those still in this scene. Objects that moved to
  // another scene keep theirs, so name_of goes on giving them their id.
  std::erase_if(id_of_, [&](auto& entry) {
    Object* o = Object::find(id_from_key(entry.first));
    auto* go = dynamic_cast<GameObject*>(o);
    return !go || go->scene() == &scene;
  });
}

std::uint64_t SceneManager::add_scene_activated_listener(SceneListener listener) {
  listeners_.emplace_back(next_listener_, std::move(listener));
  return next_listener_++;
}

void SceneManager::remove_scene_activated_listener(std::uint64_t id) {
  std::erase_if(listeners_, [&](auto& l) { return l.first == id; });
}

// ---- ids ----------------------------------------------------------------------------------

GameObject* SceneManager::find_by_id(std::string_view id) const {
  const std::string key(id);
  auto look = [&](const SceneIds& ids) -> GameObject* {
    auto it = ids.find(key);
    return it == ids.end() ? nullptr : it->second.get();
  };
  // The active scene is asked first, then the loaded scenes from newest to oldest, and last the
  // objects that outlived their scene. An id whose object has been destroyed counts as not found,
  // so the search goes on.
  Scene* active = world_ ? &world_->active_scene() : nullptr;
  for (auto& l : loaded_)
    if (l.scene == active)
      if (GameObject* go = look(l.ids)) return go;
  for (auto it = loaded_.rbegin(); it != loaded_.rend(); ++it)
    if (GameObject* go = look(it->ids)) return go;
  return look(survivors_);
}

Object* SceneManager::resolve(std::string_view text, std::string& why) const {
  return resolve_reference(
      text, [&](const std::string& id) { return find_by_id(id); },
      (world_ ? world_ : World::current())->assets(), why);
}

Json SceneManager::name_of(const Object& object) const {
  auto id_of = [&](const GameObject& go) -> const std::string* {
    auto it = id_of_.find(key_of(go.id()));
    return it == id_of_.end() ? nullptr : &it->second;
  };
  // An object with an id gets the text that resolve accepts, such as "@door1" or "@door1:Door" for
  // a component. Without an id the result is a JSON object with the path, which only describes it.
  if (auto* go = dynamic_cast<const GameObject*>(&object)) {
    if (const std::string* id = id_of(*go)) return "@" + *id;
    return Json{{"path", go->path()}};
  }
  if (auto* c = dynamic_cast<const Component*>(&object)) {
    if (const std::string* id = id_of(c->game_object()))
      return "@" + *id + ":" + std::string(c->type_name());
    return Json{{"path", c->game_object().path()}, {"type", std::string(c->type_name())}};
  }
  std::string key = asset_key((world_ ? world_ : World::current())->assets(), object);
  if (!key.empty()) return key;
  return Json{{"object", std::string(object.object_name())}};
}

// ---- checking a build ---------------------------------------------------------------------

std::vector<LoadProblem> check_build(World& world, const std::filesystem::path& build_file) {
  SceneManager& manager = SceneManager::of(world);
  // Opening the build comes first because the scenes are checked against its tags, layers and
  // shared assets.
  std::vector<LoadProblem> problems = manager.open_build(build_file);
  const Build& build = manager.build();
  for (std::size_t i = 0; i < build.scenes.size(); ++i) {
    const BuildScene& s = build.scenes[i];
    std::error_code ec;
    if (!std::filesystem::is_regular_file(s.file, ec)) continue;  // the build reported it
    // Each scene has a loader of its own, so two scenes may use the same id. None is activated, so
    // the check runs no awake of any component.
    SceneLoader loader(world, SceneSource{s.name, static_cast<int>(i), s.file, build.root});
    loader.step();
    problems.insert(problems.end(), loader.problems().begin(), loader.problems().end());
  }
  return problems;
}

}  // namespace engine

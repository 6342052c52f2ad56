/*
 * Keeps game objects in trees grouped by scene and drives their components from waking to
 * destruction. sync() compares the state a component should have with the callbacks it has already
 * had and makes up the difference, while frame() advances time and then runs systems, behaviours,
 * delayed calls and sequences in a fixed order. Callbacks may create, disable or destroy things in
 * the middle of a loop, so loops over changeable lists go by index, queues are moved out before
 * they are worked through, and removed entries are marked first and erased later. An exception in
 * a component callback is logged and the frame goes on.
 */
#include "engine/core/world.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

#include "engine/core/log.h"

namespace engine {

namespace {

// Not owned. The constructor, make_current() and frame() set it, and the destructor puts back the
// world that was current at construction.
World* g_current = nullptr;

// Given to the log as its stamp source. It reads whichever world is current at the time of the
// call and returns a default stamp when there is none.
log::Stamp current_stamp() {
  if (!g_current) return {};
  const Time& t = g_current->time();
  return {t.frame_count, t.time, t.realtime};
}

// Waits of whole seconds summed from frame deltas land a hair either side of the target.
constexpr double kTimeEpsilon = 1e-6;

// The stored exception has to be rethrown because its type can only be told in a catch clause.
// Something not derived from std::exception, such as a thrown int, gives the fixed text. The
// pointer must not be null.
std::string describe_exception(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown exception";
  }
}

// Tries the more telling kinds first, so a component is named together with the path of its
// object. A dynamic_cast of null gives null, so a null context falls through to the last line.
std::string context_of(const Object* context) {
  if (auto* c = dynamic_cast<const Component*>(context))
    return std::string(c->type_name()) + " on '" + c->game_object().path() + "'";
  if (auto* g = dynamic_cast<const GameObject*>(context)) return "'" + g->path() + "'";
  if (context) return "'" + std::string(context->object_name()) + "'";
  return "the engine";
}

void report(const Object* context, std::string_view callback, std::exception_ptr error) {
  log::error("Exception in " + std::string(callback) + " of " + context_of(context) + ": " +
             describe_exception(error));
}

// Lets instantiate() key a map by object id. With a 64-bit size_t, index 3 and generation 5 hash
// to 0x300000005.
struct IdHash {
  std::size_t operator()(ObjectId id) const {
    return static_cast<std::size_t>((static_cast<std::uint64_t>(id.index) << 32) ^ id.generation);
  }
};

}  // namespace

// ---- LayerTable ---------------------------------------------------------------------------

LayerTable::LayerTable() {
  names_[0] = "Default";
  names_[1] = "TransparentFX";
  names_[2] = "Ignore Raycast";
  names_[4] = "Water";
  names_[5] = "UI";
  tags_ = {"Untagged", "Respawn", "Finish", "EditorOnly", "MainCamera", "Player", "GameController"};
}

// Unnamed slots are skipped, so asking for "" gives -1 and not the first unnamed layer. Where two
// layers share a name, the lower number wins.
int LayerTable::layer(std::string_view name) const {
  for (int i = 0; i < 32; ++i)
    if (!names_[i].empty() && names_[i] == name) return i;
  return -1;
}

// The static string gives out-of-range numbers something to return by reference that outlives the
// call.
const std::string& LayerTable::name(int layer) const {
  static const std::string empty;
  return layer >= 0 && layer < 32 ? names_[layer] : empty;
}

void LayerTable::set_name(int layer, std::string name) {
  if (layer >= 0 && layer < 32) names_[layer] = std::move(name);
}

// Unknown names add no bit. With the initial names, "Default" and "UI" set bits 0 and 5, which
// makes 0x21. The shifted one is unsigned so that layer 31 fits.
std::uint32_t LayerTable::mask(std::initializer_list<std::string_view> names) const {
  std::uint32_t m = 0;
  for (auto n : names)
    if (int l = layer(n); l >= 0) m |= 1u << l;
  return m;
}

// Looks the layer up by name, so the mask follows a call to set_name(). With the initial names bit
// 2 is cleared, giving 0xFFFFFFFB; if no layer has that name, every bit is set.
std::uint32_t LayerTable::default_raycast_mask() const {
  int ignore = layer("Ignore Raycast");
  return ignore >= 0 ? ~(1u << ignore) : ~0u;
}

void LayerTable::add_tag(std::string tag) {
  if (!has_tag(tag)) tags_.push_back(std::move(tag));
}

bool LayerTable::has_tag(std::string_view tag) const {
  return std::find(tags_.begin(), tags_.end(), tag) != tags_.end();
}

// ---- World: construction ------------------------------------------------------------------

World::World(std::unique_ptr<Clock> clock)
    : clock_(clock ? std::move(clock) : std::make_unique<FixedStepClock>()) {
  // Saving the current world lets a second one be created and torn down while the first exists,
  // provided they end in reverse order.
  previous_current_ = g_current;
  g_current = this;
  log::set_stamp_source(&current_stamp);
  persistent_scene_ = &create_scene("DontDestroyOnLoad");
  active_scene_ = &create_scene("Untitled");
}

// Callbacks run while the systems and assets still exist. The loaded scenes go first and the
// persistent one after them, then the sequences, and only then the systems, scenes and assets.
World::~World() {
  // Quitting: every live component is disabled and destroyed, as at the end of a run.
  shutting_down_ = true;
  // The pointers are copied out because unload_scene() erases from scenes_, which would break a
  // loop running over that vector.
  std::vector<Scene*> loaded;
  for (auto& s : scenes_)
    if (s.get() != persistent_scene_) loaded.push_back(s.get());
  for (Scene* s : loaded) unload_scene(*s);
  Scene& persistent = *persistent_scene_;
  for (std::size_t i = 0; i < persistent.roots_.size(); ++i)
    shut_down_subtree(*persistent.roots_[i]);
  for (auto& s : systems_) s->scene_unloaded(*this, persistent);
  persistent.roots_.clear();
  for (auto& slot : sequences_)
    if (slot.handle) slot.handle.destroy();
  sequences_.clear();
  systems_by_type_.clear();
  systems_.clear();
  scenes_.clear();
  assets_.clear();
  g_current = previous_current_;
  if (!g_current) log::set_stamp_source(nullptr);
}

World* World::current() { return g_current; }

void World::make_current() { g_current = this; }

// ---- scenes -------------------------------------------------------------------------------

Scene& World::create_scene(std::string name, int build_index) {
  // Scenes are held by pointer, so a Scene& handed out stays good when the vector grows.
  scenes_.push_back(std::unique_ptr<Scene>(new Scene(*this, std::move(name), build_index)));
  return *scenes_.back();
}

void World::set_active_scene(Scene& scene) { active_scene_ = &scene; }

// Leaves out the persistent scene even when its name is asked for. Among scenes of the same name,
// the one created first is found.
Scene* World::find_scene(std::string_view name) const {
  for (auto& s : scenes_)
    if (s->name() == name && s.get() != persistent_scene_) return s.get();
  return nullptr;
}

// Shuts down the objects, then tells the systems, and frees the objects last, so both still see
// them whole. The persistent scene is left alone. For other scenes, the reference is dangling once
// this returns.
void World::unload_scene(Scene& scene) {
  if (&scene == persistent_scene_) return;
  for (std::size_t i = 0; i < scene.roots_.size(); ++i) shut_down_subtree(*scene.roots_[i]);
  for (auto& s : systems_) s->scene_unloaded(*this, scene);
  // Objects created by the callbacks above go with the scene too.
  std::vector<std::unique_ptr<GameObject>> roots = std::move(scene.roots_);
  roots.clear();
  auto it =
      std::find_if(scenes_.begin(), scenes_.end(), [&](auto& s) { return s.get() == &scene; });
  // Taken out before the erase, so the scene object lives until the end of this function.
  std::unique_ptr<Scene> owned = std::move(*it);
  scenes_.erase(it);
  if (active_scene_ == &scene) {
    active_scene_ = nullptr;
    // Falls back on the newest scene left: with A, B and C loaded and C unloaded, B becomes
    // active. If only the persistent scene remains, an empty one is made, except during teardown.
    for (auto r = scenes_.rbegin(); r != scenes_.rend(); ++r)
      if (r->get() != persistent_scene_) {
        active_scene_ = r->get();
        break;
      }
    if (!active_scene_ && !shutting_down_) active_scene_ = &create_scene("Untitled");
  }
}

// ---- objects ------------------------------------------------------------------------------

GameObject& World::create_object(std::string name, Transform* parent, Scene* scene) {
  // A parent decides the scene, and the scene argument then has no effect. The object is put in
  // its owning list, with its scene set, before refresh_hierarchy() runs, so code reached from
  // there finds it in place.
  auto owned = std::unique_ptr<GameObject>(new GameObject(*this, std::move(name)));
  GameObject& go = *owned;
  if (parent) {
    GameObject& p = parent->game_object();
    go.parent_ = &p;
    go.scene_ = p.scene_;
    p.children_.push_back(std::move(owned));
    go.refresh_hierarchy(p.active_in_hierarchy_);
  } else {
    go.scene_ = scene ? scene : active_scene_;
    go.scene_->roots_.push_back(std::move(owned));
    go.refresh_hierarchy(true);
  }
  return go;
}

// Only queues the object; flush_destroys() does the work late in frame(). An object destroyed in
// Update can therefore still get its LateUpdate. The flag keeps a second request out of the queue.
void World::destroy(GameObject& object) {
  if (object.destroy_pending_) return;
  object.destroy_pending_ = true;
  destroy_objects_.push_back(object);
}

// Queued like an object. A transform is refused because code here uses an object's transform()
// without checking that there is one.
void World::destroy(Component& component) {
  if (dynamic_cast<Transform*>(&component)) {
    log::error("Destroying a Transform is not permitted; destroy its game object instead.");
    return;
  }
  if (component.destroy_pending_) return;
  component.destroy_pending_ = true;
  destroy_components_.push_back(component);
}

// Bypasses the queue: the object and its children are freed before this returns, so the caller
// must not use references to them afterwards.
void World::destroy_immediate(GameObject& object) { destroy_now(object); }

void World::dont_destroy_on_load(GameObject& object) {
  if (object.parent_) {
    log::warning(
        "DontDestroyOnLoad only works for root GameObjects or components on root "
        "GameObjects.");
    return;
  }
  if (object.scene_ == persistent_scene_) return;
  std::unique_ptr<GameObject> owned;
  // Must come before the scene is changed, since detach() finds the owning list of a root through
  // scene_.
  detach(object, owned);
  // Each object stores its own scene_, so the whole subtree has to be rewritten. The lambda is
  // passed to itself because it cannot name itself in its body.
  auto set_scene = [&](auto& rec, GameObject& g) -> void {
    g.scene_ = persistent_scene_;
    for (auto& c : g.children_) rec(rec, *c);
  };
  set_scene(set_scene, object);
  persistent_scene_->roots_.push_back(std::move(owned));
  ++hierarchy_changes_;
}

// Gives the list that owns the object: its parent's children, or the roots of its scene when it
// has no parent.
std::vector<std::unique_ptr<GameObject>>& World::siblings_of(GameObject& object) {
  return object.parent_ ? object.parent_->children_ : object.scene_->roots_;
}

// Hands ownership to the caller and leaves parent_ and scene_ as they were. The object must be in
// its sibling list, as the search result is used directly.
void World::detach(GameObject& object, std::unique_ptr<GameObject>& out) {
  auto& list = siblings_of(object);
  auto it = std::find_if(list.begin(), list.end(), [&](auto& g) { return g.get() == &object; });
  out = std::move(*it);
  list.erase(it);
}

// Runs the closing callbacks without freeing anything; that is left to the caller. An object's own
// components come before those of its children, and a component that has not been awoken gets no
// OnDestroy. Sizes are read on each pass, so components or children added by a callback are
// covered too.
void World::shut_down_subtree(GameObject& object) {
  object.refresh_hierarchy(false);
  for (std::size_t i = 0; i < object.components_.size(); ++i) {
    Component& c = *object.components_[i];
    if (c.awoken_) {
      c.awoken_ = false;  // on_destroy once
      guarded(&c, "OnDestroy", [&] { c.on_destroy(); });
    }
  }
  for (std::size_t i = 0; i < object.children_.size(); ++i) shut_down_subtree(*object.children_[i]);
}

// The callbacks run while the object is still in the tree. It is freed, with its children, when
// `owned` goes out of scope.
void World::destroy_now(GameObject& object) {
  shut_down_subtree(object);
  std::unique_ptr<GameObject> owned;
  detach(object, owned);
}

// Sends OnDisable before OnDestroy, each only if its counterpart has been delivered. The flags are
// cleared before the calls, so a callback that leads back here does not trigger the same one
// twice.
void World::destroy_component_now(Component& c) {
  if (c.live_) {
    c.live_ = false;
    guarded(&c, "OnDisable", [&] { c.on_disable(); });
    c.engine_disabled();
  }
  if (c.awoken_) {
    c.awoken_ = false;
    guarded(&c, "OnDestroy", [&] { c.on_destroy(); });
  }
  auto& list = c.game_object_->components_;
  // Looked up only now, because the callbacks above may have changed the component list.
  auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == &c; });
  if (it != list.end()) list.erase(it);
}

// Callbacks may queue further destroys, so this repeats until both queues are empty. Each queue is
// moved out first, and additions land in a fresh one. The queues hold references that give null
// for something already gone, as when a parent and its child are both queued and the parent's turn
// comes first.
void World::flush_destroys() {
  while (!destroy_objects_.empty() || !destroy_components_.empty()) {
    auto components = std::move(destroy_components_);
    destroy_components_.clear();
    for (auto& c : components)
      if (Component* p = c.get()) destroy_component_now(*p);
    auto objects = std::move(destroy_objects_);
    destroy_objects_.clear();
    for (auto& o : objects)
      if (GameObject* p = o.get()) destroy_now(*p);
  }
}

GameObject& World::instantiate(const GameObject& original, Transform* parent) {
  // Holds back sync() until this function returns, so Awake and OnEnable of the copies see their
  // fields filled in and their references redirected.
  Batch batch(*this);
  std::unordered_map<ObjectId, Object*, IdHash> copies;
  std::vector<std::pair<const Component*, Component*>> pairs;

  auto clone = [&](auto& rec, const GameObject& src, Transform* under) -> GameObject& {
    GameObject& dst = create_object(src.name_, under, under ? nullptr : active_scene_);
    dst.tag_ = src.tag_;
    dst.layer_ = src.layer_;
    Transform& st = src.transform();
    dst.transform().set_local_position(st.local_position());
    dst.transform().set_local_rotation(st.local_rotation());
    dst.transform().set_local_scale(st.local_scale());
    dst.set_active(src.active_self_);
    // Maps original ids to copies for the objects, transforms and components, the things a field
    // can refer to.
    copies[src.id()] = &dst;
    copies[st.id()] = &dst.transform();
    for (auto& c : src.components_) {
      // The new object already has a transform, and its values were copied above.
      if (c.get() == src.transform_) continue;
      const TypeInfo* type = c->type();
      Component* copy = type ? dst.add_component(*type) : nullptr;
      if (!copy) {
        log::error("Cannot copy component " + std::string(c->type_name()) + " of '" + src.path() +
                   "': its type is not registered.");
        continue;
      }
      copy->enabled_ = c->enabled_;
      copies[c->id()] = copy;
      // Field values wait until the whole tree is cloned, since a field may refer to an object
      // that comes later in the walk.
      pairs.emplace_back(c.get(), copy);
    }
    for (auto& child : src.children_) rec(rec, *child, &dst.transform());
    return dst;
  };
  GameObject& root = clone(clone, original, parent);
  root.name_ += "(Clone)";

  // Redirects references that point inside the original tree. A reference to one of its children
  // comes to mean the copied child, while one to an object outside stays as it is. Arrays and
  // registered structs are searched to any depth, which is why this is a std::function that can
  // call itself.
  std::function<void(const ValueType&, void*)> remap = [&](const ValueType& vt, void* value) {
    switch (vt.kind) {
      case ValueKind::Ref: {
        auto* ref = static_cast<RefBase*>(value);
        if (auto it = copies.find(ref->id()); it != copies.end()) ref->reset(it->second->id());
        break;
      }
      case ValueKind::Event:
        for (auto& b : static_cast<Event*>(value)->bindings)
          if (auto it = copies.find(b.target.id()); it != copies.end())
            b.target.reset(it->second->id());
        break;
      case ValueKind::Array:
        for (std::size_t i = 0, n = vt.size(value); i < n; ++i) remap(*vt.element, vt.at(value, i));
        break;
      case ValueKind::Struct:
        if (const TypeInfo* st = types().find(vt.cpp_type))
          for (const FieldInfo* f : st->all_fields()) remap(*f->type, f->address(value));
        break;
      default:
        break;
    }
  };
  for (auto& [src, dst] : pairs) {
    const TypeInfo* type = src->type();
    for (const FieldInfo* f : type->all_fields()) {
      const void* from = type->field_address(const_cast<Component&>(*src), *f);
      void* to = type->field_address(*dst, *f);
      // The plain copy still holds the original ids, which are the keys remap looks for, so it has
      // to come first.
      f->type->copy(to, from);
      remap(*f->type, to);
    }
  }
  return root;
}

// Visits parents before children and the persistent scene last. Unless include_inactive is set, an
// inactive object hides its whole subtree. Objects may be added during the visit, but scenes must
// not be created or unloaded, as scenes_ is walked by iterator.
void World::for_each_object(const std::function<void(GameObject&)>& visit,
                            bool include_inactive) const {
  auto walk = [&](auto& rec, GameObject& g) -> void {
    if (!include_inactive && !g.active_in_hierarchy_) return;
    visit(g);
    for (std::size_t i = 0; i < g.children_.size(); ++i) rec(rec, *g.children_[i]);
  };
  auto scene_walk = [&](Scene& s) {
    for (std::size_t i = 0; i < s.roots_.size(); ++i) walk(walk, *s.roots_[i]);
  };
  for (auto& s : scenes_)
    if (s.get() != persistent_scene_) scene_walk(*s);
  scene_walk(*persistent_scene_);
}

GameObject* World::find(std::string_view name) const {
  GameObject* found = nullptr;
  // "A/B/C" looks for a root named A and then for B/C beneath it. If several roots are named A,
  // they are tried in turn until one leads to an active object. A name without a slash matches at
  // any depth.
  if (auto slash = name.find('/'); slash != std::string_view::npos) {
    std::string_view root_name = name.substr(0, slash), rest = name.substr(slash + 1);
    for_each_object([&](GameObject& g) {
      if (found || g.parent_ || g.name_ != root_name) return;
      if (Transform* t = g.transform().find(rest); t && t->game_object().active_in_hierarchy_)
        found = &t->game_object();
    });
    return found;
  }
  for_each_object([&](GameObject& g) {
    // The walk cannot be stopped early, so the test on `found` is what keeps the first match.
    if (!found && g.name_ == name) found = &g;
  });
  return found;
}

GameObject* World::find_with_tag(std::string_view tag) const {
  GameObject* found = nullptr;
  for_each_object([&](GameObject& g) {
    if (!found && g.tag_ == tag) found = &g;
  });
  return found;
}

std::vector<GameObject*> World::find_all_with_tag(std::string_view tag) const {
  std::vector<GameObject*> out;
  for_each_object([&](GameObject& g) {
    if (g.tag_ == tag) out.push_back(&g);
  });
  return out;
}

// Batches nest. The depth count makes the outermost one deliver the waiting syncs.
World::Batch::Batch(World& world) : world_(world) { ++world_.batch_depth_; }

World::Batch::~Batch() {
  if (--world_.batch_depth_ > 0) return;
  // The depth is zero by now, so sync() acts at once. The list is moved out because a callback may
  // open a batch of its own and fill batch_pending_ again.
  auto pending = std::move(world_.batch_pending_);
  world_.batch_pending_.clear();
  // Components are synced by their order_, not in the order they were queued. References that have
  // gone null sort as 0 and are skipped below.
  std::stable_sort(pending.begin(), pending.end(),
                   [](const Ref<Component>& a, const Ref<Component>& b) {
                     Component* pa = a.get();
                     Component* pb = b.get();
                     return (pa ? pa->order_ : 0) < (pb ? pb->order_ : 0);
                   });
  for (auto& r : pending)
    if (Component* c = r.get()) world_.sync(*c);
}

// ---- lifecycle ----------------------------------------------------------------------------

void World::sync(Component& c) {
  // awoken_ and live_ record which callbacks have been delivered, so a call with nothing changed
  // does nothing. Both are set before the callback runs, so a nested sync() from inside it does
  // not deliver the same one again.
  if (batch_depth_ > 0) {
    batch_pending_.push_back(c);
    return;
  }
  GameObject& go = *c.game_object_;
  if (go.active_in_hierarchy_ && !c.awoken_) {
    c.awoken_ = true;
    guarded(&c, "Awake", [&] { c.awake(); });
  }
  // Worked out after Awake, so a component whose enabled_ was cleared there gets no OnEnable.
  bool want = go.active_in_hierarchy_ && c.enabled_ && c.awoken_;
  if (want && !c.live_) {
    c.live_ = true;
    c.engine_enabled();
    // The engine side is switched on before OnEnable and off after OnDisable, so both callbacks
    // run with it in place.
    guarded(&c, "OnEnable", [&] { c.on_enable(); });
  } else if (!want && c.live_) {
    c.live_ = false;
    guarded(&c, "OnDisable", [&] { c.on_disable(); });
    c.engine_disabled();
  }
}

void World::component_enabled(Component& component) {
  auto* b = dynamic_cast<Behaviour*>(&component);
  if (!b) return;
  // Start is due once in a behaviour's life; one that is enabled again after starting goes
  // straight back to updates.
  if (!b->started_) start_pending_.push_back(*b);
  if (b->in_update_list_) return;
  b->in_update_list_ = true;
  // Joins update_list_ at the next merge, so a loop now running over that list is not disturbed.
  update_pending_.push_back(b);
}

void World::component_disabled(Component& component) {
  auto* b = dynamic_cast<Behaviour*>(&component);
  if (!b) return;
  if (b->sequence_count_ > 0) stop_sequences_of(*b);
  if (!b->in_update_list_) return;
  b->in_update_list_ = false;
  if (auto it = std::find(update_pending_.begin(), update_pending_.end(), b);
      it != update_pending_.end()) {
    update_pending_.erase(it);
    return;
  }
  // The list is sorted by order_, which allows a binary search and means order_ must not change
  // while a behaviour is listed. The entry is blanked, not erased, so the indices of a running
  // loop keep their meaning.
  auto it = std::lower_bound(update_list_.begin(), update_list_.end(), b->order_,
                             [](const UpdateEntry& e, std::uint64_t o) { return e.order < o; });
  if (it != update_list_.end() && it->behaviour == b) {
    it->behaviour = nullptr;
    ++update_removed_;
  }
}

void World::merge_update_list() {
  // Entries must not move while for_each_behaviour() is walking them; it calls this again once it
  // is done.
  if (iterating_ > 0) return;
  if (update_removed_ > 0) {
    std::erase_if(update_list_, [](const UpdateEntry& e) { return e.behaviour == nullptr; });
    update_removed_ = 0;
  }
  if (update_pending_.empty()) return;
  // Sorts just the newcomers and merges them in. Orders 1, 4, 9 with 7 and 2 pending become 1, 4,
  // 9 | 2, 7 and then 1, 2, 4, 7, 9.
  std::size_t mid = update_list_.size();
  for (Behaviour* b : update_pending_) update_list_.push_back({b->order_, b});
  update_pending_.clear();
  auto by_order = [](const UpdateEntry& a, const UpdateEntry& b) { return a.order < b.order; };
  std::sort(update_list_.begin() + static_cast<std::ptrdiff_t>(mid), update_list_.end(), by_order);
  std::inplace_merge(update_list_.begin(), update_list_.begin() + static_cast<std::ptrdiff_t>(mid),
                     update_list_.end(), by_order);
}

// An exception ends this one callback and is logged; the caller carries on. A null context is
// reported as "the engine".
void World::guarded(const Object* context, std::string_view callback,
                    const std::function<void()>& fn) {
  try {
    fn();
  } catch (...) {
    report(context, callback, std::current_exception());
  }
}

// ---- the frame ----------------------------------------------------------------------------

void World::frame() {
  make_current();
  in_frame_ = true;
  double raw = clock_->tick();
  if (raw < 0) raw = 0;
  // Caps the step after a long stall. With a raw step of 0.5, a maximum of 0.1 and a time scale of
  // 0.5, the unscaled delta is 0.1 and the scaled one 0.05, while realtime still gains the full
  // 0.5.
  double unscaled = std::min(raw, static_cast<double>(time_.maximum_delta_time));
  double scaled = unscaled * time_.time_scale;
  time_.realtime += raw;
  time_.unscaled_delta_time = static_cast<float>(unscaled);
  time_.unscaled_time += unscaled;
  time_.delta_time = static_cast<float>(scaled);
  time_.time += scaled;
  ++time_.frame_count;

  // The tasks run outside the lock, so one of them may call post() without blocking on the mutex;
  // what it posts runs next frame.
  std::vector<std::function<void()>> posted;
  {
    std::lock_guard lock(posted_mutex_);
    posted.swap(posted_);
  }
  for (auto& task : posted) guarded(nullptr, "a posted task", task);

  for (std::size_t i = 0; i < systems_.size(); ++i) systems_[i]->input(*this);
  // Comes before the fixed steps and updates, which pass over behaviours that have not started.
  // One first enabled during Update is thus started in the next frame.
  run_starts();
  run_fixed_steps();
  for (std::size_t i = 0; i < systems_.size(); ++i) systems_[i]->pre_update(*this);
  for_each_behaviour(&Behaviour::update, "Update");
  run_invokes();
  run_sequences();
  for (std::size_t i = 0; i < systems_.size(); ++i) systems_[i]->post_update(*this);
  for_each_behaviour(&Behaviour::late_update, "LateUpdate");
  for (std::size_t i = 0; i < systems_.size(); ++i) systems_[i]->late(*this);
  for (std::size_t i = 0; i < systems_.size(); ++i) systems_[i]->render(*this);

  // End-of-frame tasks find destroyed objects already gone. The second flush takes whatever those
  // tasks and the systems queue in turn.
  flush_destroys();
  // Moved out first, so a task that queues another leaves it for the next frame.
  auto tasks = std::move(end_of_frame_);
  end_of_frame_.clear();
  for (auto& task : tasks) guarded(nullptr, "an end-of-frame task", task);
  for (std::size_t i = 0; i < systems_.size(); ++i) systems_[i]->end_of_frame(*this);
  flush_destroys();
  in_frame_ = false;
}

void World::run_frames(int count) {
  for (int i = 0; i < count && !quit_requested_; ++i) frame();
}

void World::run_for(double seconds) {
  // Counts unscaled time, so a time scale of zero does not hold it up, but the clock has to
  // advance. From time 0, ten steps of 0.1 sum to 0.9999999999999999; the margin lets run_for(1)
  // stop there and not take an eleventh.
  double end = time_.unscaled_time + seconds - kTimeEpsilon;
  while (time_.unscaled_time < end && !quit_requested_) frame();
}

void World::run_starts() {
  // start() may enable other behaviours, which are then started in this same call. One that is
  // disabled when its turn comes is dropped here and queued again when it is next enabled.
  while (!start_pending_.empty()) {
    auto pending = std::move(start_pending_);
    start_pending_.clear();
    for (auto& r : pending) {
      Behaviour* b = r.get();
      if (!b || b->started_ || !b->live_) continue;
      // Set before the call, so a start() that throws is not tried again.
      b->started_ = true;
      try {
        b->start();
      } catch (...) {
        report(b, "Start", std::current_exception());
      }
    }
  }
}

void World::run_fixed_steps() {
  if (time_.time_scale <= 0) return;
  // Carries over what does not fill a step. With a fixed step of 0.02, a delta of 0.05 runs two
  // steps and leaves about 0.01 for the next frame.
  fixed_accumulator_ += time_.delta_time;
  float frame_delta = time_.delta_time;
  time_.in_fixed_step = true;
  // During the steps delta_time reads as the fixed step; the frame's own value is put back at the
  // end. The step must be above zero for the loop to finish.
  time_.delta_time = time_.fixed_delta_time;
  while (fixed_accumulator_ + kTimeEpsilon >= time_.fixed_delta_time) {
    fixed_accumulator_ -= time_.fixed_delta_time;
    for_each_behaviour(&Behaviour::fixed_update, "FixedUpdate");
    for (std::size_t i = 0; i < systems_.size(); ++i) systems_[i]->fixed_step(*this);
  }
  time_.in_fixed_step = false;
  time_.delta_time = frame_delta;
}

void World::for_each_behaviour(void (Behaviour::*callback)(), const char* name) {
  merge_update_list();
  // While this is above zero, merges are put off and entries keep their places, even if a callback
  // starts another such loop. Behaviours enabled meanwhile wait for the merge at the end, and
  // those disabled show up as null.
  ++iterating_;
  const std::size_t n = update_list_.size();
  for (std::size_t i = 0; i < n; ++i) {
    Behaviour* b = update_list_[i].behaviour;
    if (!b || !b->started_) continue;
    try {
      (b->*callback)();
    } catch (...) {
      report(b, name, std::current_exception());
    }
  }
  --iterating_;
  merge_update_list();
}

// ---- sequences ----------------------------------------------------------------------------

SequenceId World::start_sequence(Behaviour& owner, Sequence sequence) {
  // The world takes over the coroutine frame here and has to destroy it on every path. A return of
  // 0 means nothing was started.
  Sequence::Handle h = sequence.release();
  if (!h) return 0;
  if (!owner.live_) {
    log::error("Coroutine couldn't be started because the the game object '" +
               owner.game_object().name() + "' is inactive!");
    h.destroy();
    return 0;
  }
  h.promise().owner = &owner;
  SequenceSlot slot;
  slot.handle = h;
  slot.owner = &owner;
  slot.id = next_sequence_id_++;
  // Lets component_disabled() skip the search through the sequences when the owner has none.
  ++owner.sequence_count_;
  sequences_.push_back(slot);
  SequenceId id = slot.id;
  // Runs the sequence up to its first wait before returning, so it may already be finished when
  // the caller gets the id.
  resume_sequence(sequences_.size() - 1);
  return id;
}

void World::resume_sequence(std::size_t index) {
  // The id and handle are copied because the resumed code may start another sequence, which can
  // move the vector's storage. The slot is fetched afresh afterwards.
  SequenceId id = sequences_[index].id;
  Sequence::Handle h = sequences_[index].handle;
  // Works as a stack, as one sequence can start another. It tells finish_sequence() which frames
  // are executing and must not be destroyed yet.
  running_sequences_.push_back(id);
  h.resume();
  running_sequences_.pop_back();
  // Slots are only appended while sequences run, so the index still holds.
  SequenceSlot& slot = sequences_[index];
  // Set if the sequence was stopped while it ran, by itself or by its owner being disabled. Its
  // frame was kept until now, when control has left it.
  if (slot.done) {
    if (slot.handle) slot.handle.destroy();
    slot.handle = {};
    return;
  }
  if (auto error = h.promise().error) {
    report(slot.owner, "a sequence", error);
    finish_sequence(slot);
    return;
  }
  if (h.done()) {
    finish_sequence(slot);
    return;
  }
  apply_wait(slot);
}

void World::apply_wait(SequenceSlot& slot) {
  const Wait& w = slot.handle.promise().wait;
  slot.kind = w.kind;
  // The frame number keeps a wait from ending in the frame it began. Realtime waits use
  // unscaled_time, so the time scale does not affect them, though the cap on long frames does.
  slot.frame = time_.frame_count;
  if (w.kind == WaitKind::Scaled)
    slot.until = time_.time + w.seconds;
  else if (w.kind == WaitKind::Realtime)
    slot.until = time_.unscaled_time + w.seconds;
}

void World::finish_sequence(SequenceSlot& slot) {
  if (slot.done) return;
  // The slot stays in the vector until compact_sequences(), so indices held by callers remain
  // right. The check above makes the owner's count drop once per sequence.
  slot.done = true;
  sequences_dirty_ = true;
  if (slot.owner) --slot.owner->sequence_count_;
  // Destroying a coroutine that is not suspended is undefined behaviour, so a running one is left
  // for resume_sequence() to free.
  bool running = std::find(running_sequences_.begin(), running_sequences_.end(), slot.id) !=
                 running_sequences_.end();
  if (!running && slot.handle) {
    slot.handle.destroy();
    slot.handle = {};
  }
}

bool World::sequence_ready(const SequenceSlot& slot) const {
  // A sequence that began waiting in frame 7 is resumed in frame 8 at the earliest, even if its
  // wait was for zero seconds.
  if (time_.frame_count <= slot.frame) return false;
  switch (slot.kind) {
    case WaitKind::Frame:
      return true;
    case WaitKind::Scaled:
      return time_.time + kTimeEpsilon >= slot.until;
    case WaitKind::Realtime:
      return time_.unscaled_time + kTimeEpsilon >= slot.until;
    case WaitKind::Until:
      // An empty condition counts as met.
      return slot.handle.promise().wait.until ? slot.handle.promise().wait.until() : true;
  }
  return true;
}

void World::run_sequences() {
  // Sequences started during the loop land beyond n and are first looked at next frame.
  const std::size_t n = sequences_.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (sequences_[i].done) continue;
    bool ready;
    try {
      // This may call a condition supplied by the sequence. If that throws, the sequence is ended
      // and the others go on.
      ready = sequence_ready(sequences_[i]);
    } catch (...) {
      report(sequences_[i].owner, "a sequence's wait condition", std::current_exception());
      finish_sequence(sequences_[i]);
      continue;
    }
    if (ready) resume_sequence(i);
  }
  compact_sequences();
}

void World::compact_sequences() {
  // resume_sequence() relies on its index after the coroutine returns, so nothing is erased while
  // one is running.
  if (!sequences_dirty_ || !running_sequences_.empty()) return;
  std::erase_if(sequences_, [](const SequenceSlot& s) { return s.done; });
  sequences_dirty_ = false;
}

// An id that is unknown or already finished is ignored. A sequence may stop itself this way; it
// runs on to its next suspension and is then freed.
void World::stop_sequence(SequenceId id) {
  for (auto& slot : sequences_)
    if (slot.id == id && !slot.done) {
      finish_sequence(slot);
      return;
    }
}

void World::stop_sequences_of(Behaviour& owner) {
  for (auto& slot : sequences_)
    if (slot.owner == &owner && !slot.done) finish_sequence(slot);
}

bool World::is_sequence_running(SequenceId id) const {
  for (auto& slot : sequences_)
    if (slot.id == id) return !slot.done;
  return false;
}

// ---- delayed calls ------------------------------------------------------------------------

void World::invoke(Behaviour& target, std::string_view method, double delay, double interval) {
  // Checked now, so a wrong name is logged at the call and not when the delay has passed. A
  // negative interval means a single call.
  const TypeInfo* type = target.type();
  if (!type || !type->find_method(method)) {
    log::error("Trying to Invoke method: " + std::string(target.type_name()) + "." +
               std::string(method) + " couldn't be called.");
    return;
  }
  invokes_.push_back(
      {target, std::string(method), time_.time + delay, interval, time_.frame_count, false});
}

// An empty method name cancels all of the target's calls. Slots are only marked, since this may be
// called from a method that run_invokes() is in the middle of running.
void World::cancel_invoke(Behaviour& target, std::string_view method) {
  for (auto& slot : invokes_)
    if (slot.target.get() == &target && (method.empty() || slot.method == method))
      slot.cancelled = true;
}

bool World::is_invoking(const Behaviour& target, std::string_view method) const {
  for (auto& slot : invokes_)
    if (!slot.cancelled && slot.target.get() == &target &&
        (method.empty() || slot.method == method))
      return true;
  return false;
}

void World::run_invokes() {
  const std::size_t n = invokes_.size();
  for (std::size_t i = 0; i < n; ++i) {
    InvokeSlot& slot = invokes_[i];
    if (slot.cancelled) continue;
    Behaviour* target = slot.target.get();
    if (!target) {
      slot.cancelled = true;
      continue;
    }
    // The frame test holds a call back until the frame after it was set up, and limits a repeating
    // one to one call per frame.
    if (time_.frame_count <= slot.frame || time_.time + kTimeEpsilon < slot.due) continue;
    // The name is copied and the slot updated before the call, because the called method may add
    // invokes and move the vector, leaving `slot` dangling.
    std::string method = slot.method;
    if (slot.interval >= 0) {
      // Counts from the time it was due, so late frames do not add up: due at 1.0 with an interval
      // of 0.5 and run at 1.1, it is next due at 1.5, not 1.6.
      slot.due += slot.interval;
      slot.frame = time_.frame_count;
    } else {
      slot.cancelled = true;
    }
    try {
      call_method(*target, method);
    } catch (...) {
      report(target, method, std::current_exception());
    }
  }
  std::erase_if(invokes_, [](const InvokeSlot& s) { return s.cancelled; });
}

// ---- messages -----------------------------------------------------------------------------

bool World::send_message(GameObject& object, std::string_view method, const MethodArg& arg) {
  // A receiver may destroy the object at once. `keep` does not prevent that but turns null, and it
  // is tested before the object is touched again.
  Ref<GameObject> keep(object);
  bool any = false;
  for (std::size_t i = 0; keep && i < object.components_.size(); ++i) {
    Component& c = *object.components_[i];
    if (!c.type() || !c.type()->find_method(method)) continue;
    any = true;
    guarded(&c, method, [&] { call_method(c, method, arg); });
  }
  if (!any) log::error("SendMessage " + std::string(method) + " has no receiver!");
  return any;
}

bool World::broadcast_message(GameObject& object, std::string_view method, const MethodArg& arg) {
  // Receivers are gathered before any is called, so callbacks can change the tree without
  // upsetting the walk, and those destroyed meanwhile are skipped. Inactive children are left out
  // with everything below them, but the starting object itself is not tested.
  std::vector<Ref<Component>> receivers;
  auto collect = [&](auto& rec, GameObject& g) -> void {
    for (auto& c : g.components_)
      if (c->type() && c->type()->find_method(method)) receivers.emplace_back(c.get());
    for (auto& child : g.children_)
      if (child->active_in_hierarchy_) rec(rec, *child);
  };
  collect(collect, object);
  for (auto& r : receivers)
    if (Component* c = r.get()) guarded(c, method, [&] { call_method(*c, method, arg); });
  if (receivers.empty())
    log::error("BroadcastMessage " + std::string(method) + " has no receiver!");
  return !receivers.empty();
}

// ---- systems and services -----------------------------------------------------------------

System& World::add_system(std::type_index type, std::unique_ptr<System> system) {
  // Systems live on the heap, so this reference outlasts growth of the vector. Adding the same
  // type again redirects the lookup by type, while both systems stay in the frame loop.
  System& ref = *system;
  systems_.push_back(std::move(system));
  systems_by_type_[type] = &ref;
  return ref;
}

// The lock allows calls from other threads; the task itself runs on the thread that calls frame(),
// near the start of a frame.
void World::post(std::function<void()> task) {
  std::lock_guard lock(posted_mutex_);
  posted_.push_back(std::move(task));
}

// Takes no lock, unlike post(), so it must be called on the thread that runs frame().
void World::at_end_of_frame(std::function<void()> task) {
  end_of_frame_.push_back(std::move(task));
}

}  // namespace engine

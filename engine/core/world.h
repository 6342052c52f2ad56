// The world: scenes and their objects, the frame loop, time, timed sequences, delayed calls,
// messages by name, engine systems (physics, tweens, UI, ...) and shared assets.
// One world runs at a time; engine code reaches it through World::current().
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/asset.h"
#include "engine/core/behaviour.h"
#include "engine/core/game_object.h"
#include "engine/core/sequence.h"
#include "engine/core/time.h"

namespace engine {

class Scene {
 public:
  const std::string& name() const { return name_; }
  int build_index() const { return build_index_; }
  const std::vector<std::unique_ptr<GameObject>>& roots() const { return roots_; }
  World& world() const { return *world_; }

 private:
  friend class World;
  friend class GameObject;
  friend class Transform;
  Scene(World& world, std::string name, int build_index)
      : world_(&world), name_(std::move(name)), build_index_(build_index) {}

  World* world_;
  std::string name_;
  int build_index_;
  std::vector<std::unique_ptr<GameObject>> roots_;
};

// Names of the 32 layers and the known tags.
class LayerTable {
 public:
  LayerTable();
  // Index of a named layer, or -1.
  int layer(std::string_view name) const;
  const std::string& name(int layer) const;
  void set_name(int layer, std::string name);
  // Mask of the named layers; unknown names add nothing.
  std::uint32_t mask(std::initializer_list<std::string_view> names) const;
  // Every layer but "Ignore Raycast".
  std::uint32_t default_raycast_mask() const;

  const std::vector<std::string>& tags() const { return tags_; }
  void add_tag(std::string tag);
  bool has_tag(std::string_view tag) const;

 private:
  std::array<std::string, 32> names_;
  std::vector<std::string> tags_;
};

// The screen (or window) size in pixels; headless runs keep the default or set their own.
struct Screen {
  int width = 1920;
  int height = 1080;
};

// An engine subsystem that joins the frame at fixed points (see the frame order in World).
class System {
 public:
  virtual ~System() = default;
  virtual void input(World&) {}         // after the clock, before start()
  virtual void fixed_step(World&) {}    // each fixed step, after fixed_update()
  virtual void pre_update(World&) {}    // before update()
  virtual void post_update(World&) {}   // after sequences and delayed calls: tweens
  virtual void late(World&) {}          // after late_update()
  virtual void render(World&) {}        // drawing
  virtual void end_of_frame(World&) {}  // after pending destroys: scene changes
  virtual void scene_unloaded(World&, Scene&) {}
};

class World {
 public:
  // The clock defaults to a fixed step of 1/60 s.
  explicit World(std::unique_ptr<Clock> clock = nullptr);
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  static World* current();
  void make_current();

  // ---- scenes ----
  Scene& create_scene(std::string name, int build_index = -1);
  Scene& active_scene() { return *active_scene_; }
  void set_active_scene(Scene& scene);
  // Where objects that survive scene changes live.
  Scene& persistent_scene() { return *persistent_scene_; }
  const std::vector<std::unique_ptr<Scene>>& scenes() const { return scenes_; }
  Scene* find_scene(std::string_view name) const;
  // Destroys the scene and its objects now (on_disable and on_destroy run). The persistent
  // scene cannot be unloaded; if the active scene goes, the newest other scene becomes active.
  void unload_scene(Scene& scene);

  // ---- objects ----
  // A new active object in `scene` (default: the active one) or under `parent`.
  GameObject& create_object(std::string name = "GameObject", Transform* parent = nullptr,
                            Scene* scene = nullptr);
  // Destroyed at the end of the frame (outside a frame: at the end of the next one).
  void destroy(GameObject& object);
  void destroy(Component& component);
  void destroy_immediate(GameObject& object);
  void dont_destroy_on_load(GameObject& object);
  // Deep copy with components and their field values; references into the copied tree point
  // at the copies. The copy's root is named "<name>(Clone)".
  GameObject& instantiate(const GameObject& original, Transform* parent = nullptr);

  // First active object with the name (or '/'-separated path from a root) in loaded scenes.
  GameObject* find(std::string_view name_or_path) const;
  GameObject* find_with_tag(std::string_view tag) const;
  std::vector<GameObject*> find_all_with_tag(std::string_view tag) const;
  // Visits objects depth first, scenes in load order, the persistent scene last.
  void for_each_object(const std::function<void(GameObject&)>& visit,
                       bool include_inactive = false) const;
  template <class T>
  T* find_object_of_type(bool include_inactive = false) const;
  template <class T>
  std::vector<T*> find_objects_of_type(bool include_inactive = false) const;

  // While a batch is open, awake and on_enable are held back and run, in creation order,
  // when the outermost batch closes: a scene is built whole before any of it wakes.
  class Batch {
   public:
    explicit Batch(World& world);
    ~Batch();
    Batch(const Batch&) = delete;

   private:
    World& world_;
  };

  // ---- messages by name ----
  // Calls the method on every component of the object that has it. Returns whether any did;
  // when none did, an error is logged.
  bool send_message(GameObject& object, std::string_view method, const MethodArg& arg = {});
  // The same for the object and all its descendants.
  bool broadcast_message(GameObject& object, std::string_view method, const MethodArg& arg = {});

  // ---- time and frames ----
  const Time& time() const { return time_; }
  void set_time_scale(float scale) { time_.time_scale = scale < 0 ? 0 : scale; }
  void set_fixed_delta_time(float dt) { time_.fixed_delta_time = dt; }
  void set_maximum_delta_time(float dt) { time_.maximum_delta_time = dt; }
  Clock& clock() { return *clock_; }
  void set_clock(std::unique_ptr<Clock> clock) { clock_ = std::move(clock); }
  void frame();
  void run_frames(int count);
  // Runs frames until `seconds` of unscaled time have passed.
  void run_for(double seconds);
  bool in_frame() const { return in_frame_; }

  // ---- systems ----
  template <class S>
  S& system();
  template <class S>
  S* find_system() const;
  System& add_system(std::type_index type, std::unique_ptr<System> system);

  // ---- services ----
  Screen& screen() { return screen_; }
  const Screen& screen() const { return screen_; }
  AssetStore& assets() { return assets_; }
  LayerTable& layers() { return layers_; }
  const LayerTable& layers() const { return layers_; }
  // Thread-safe: runs `task` on the main thread at the start of the next frame.
  void post(std::function<void()> task);
  // Runs `task` at the end of this frame, after pending destroys.
  void at_end_of_frame(std::function<void()> task);
  // Runs `callback` inside the engine's fault boundary: an exception is logged as an error
  // naming the object path and the callback, and the caller goes on.
  void guarded(const Object* context, std::string_view callback, const std::function<void()>& fn);
  bool quit_requested() const { return quit_requested_; }
  void request_quit() { quit_requested_ = true; }
  // True while the world is being destroyed: the end of the run.
  bool shutting_down() const { return shutting_down_; }

  // ---- used by components ----
  void component_enabled(Component& component);
  void component_disabled(Component& component);
  SequenceId start_sequence(Behaviour& owner, Sequence sequence);
  void stop_sequence(SequenceId id);
  void stop_sequences_of(Behaviour& owner);
  bool is_sequence_running(SequenceId id) const;
  void invoke(Behaviour& target, std::string_view method, double delay, double interval);
  void cancel_invoke(Behaviour& target, std::string_view method);
  bool is_invoking(const Behaviour& target, std::string_view method) const;
  std::uint64_t next_order() { return ++order_counter_; }
  // Grow with every transform change and every reparenting anywhere in the world: a mirror of
  // the world that saw the same counts has nothing to redo.
  std::uint64_t transform_change_count() const { return transform_changes_; }
  std::uint64_t hierarchy_change_count() const { return hierarchy_changes_; }
  // Grows whenever an object's layer changes: a mirror of the layers that saw the same count
  // has no layer to look at again.
  std::uint64_t layer_change_count() const { return layer_changes_; }
  // Calls visit(Transform&) once for each watched transform whose placement may have moved
  // since the last call (destroyed ones are skipped), with the placement worked out, and
  // empties the list. Meant for the one mirror that watches transforms (physics).
  template <class Visit>
  void take_moved_transforms(Visit&& visit);
  bool has_moved_transforms() const { return !moved_transforms_.empty(); }

 private:
  friend class GameObject;
  friend class Transform;
  friend class Component;

  struct SequenceSlot {
    double until = 0;
    Sequence::Handle handle;
    Behaviour* owner = nullptr;
    SequenceId id = 0;
    std::int64_t frame = 0;  // frame in which it last suspended
    WaitKind kind = WaitKind::Frame;
    bool done = false;
  };
  struct InvokeSlot {
    Ref<Behaviour> target;
    std::string method;
    double due = 0;
    double interval = -1;  // < 0: once
    std::int64_t frame = 0;
    bool cancelled = false;
  };
  struct UpdateEntry {
    std::uint64_t order;
    Behaviour* behaviour;  // null once removed
  };

  void run_starts();
  void run_fixed_steps();
  void for_each_behaviour(void (Behaviour::*callback)(), const char* name);
  void merge_update_list();
  void run_invokes();
  void run_sequences();
  void resume_sequence(std::size_t index);
  void finish_sequence(SequenceSlot& slot);
  void apply_wait(SequenceSlot& slot);
  bool sequence_ready(const SequenceSlot& slot) const;
  void compact_sequences();
  void flush_destroys();
  void destroy_now(GameObject& object);
  void destroy_component_now(Component& component);
  void shut_down_subtree(GameObject& object);
  void sync(Component& component);
  void detach(GameObject& object, std::unique_ptr<GameObject>& out);
  std::vector<std::unique_ptr<GameObject>>& siblings_of(GameObject& object);

  std::unique_ptr<Clock> clock_;
  Time time_;
  double fixed_accumulator_ = 0;
  bool in_frame_ = false;
  bool quit_requested_ = false;
  bool shutting_down_ = false;
  std::uint64_t order_counter_ = 0;
  std::uint64_t transform_changes_ = 0;
  std::uint64_t hierarchy_changes_ = 0;
  std::uint64_t layer_changes_ = 0;
  std::vector<ObjectId> moved_transforms_;  // watched transforms gone stale, each listed once

  std::vector<std::unique_ptr<Scene>> scenes_;
  Scene* active_scene_ = nullptr;
  Scene* persistent_scene_ = nullptr;

  std::vector<UpdateEntry> update_list_;
  std::vector<Behaviour*> update_pending_;
  std::size_t update_removed_ = 0;
  int iterating_ = 0;
  std::vector<Ref<Behaviour>> start_pending_;

  int batch_depth_ = 0;
  std::vector<Ref<Component>> batch_pending_;

  std::vector<SequenceSlot> sequences_;
  std::vector<SequenceId> running_sequences_;
  SequenceId next_sequence_id_ = 1;
  bool sequences_dirty_ = false;
  std::vector<InvokeSlot> invokes_;

  std::vector<Ref<GameObject>> destroy_objects_;
  std::vector<Ref<Component>> destroy_components_;
  std::vector<std::function<void()>> end_of_frame_;
  std::mutex posted_mutex_;
  std::vector<std::function<void()>> posted_;

  std::vector<std::unique_ptr<System>> systems_;
  std::unordered_map<std::type_index, System*> systems_by_type_;
  Screen screen_;
  AssetStore assets_;
  LayerTable layers_;
  World* previous_current_ = nullptr;
};

// Shorthands for the current world.
inline World& world() { return *World::current(); }
inline const Time& time() { return World::current()->time(); }
inline void destroy(GameObject& object) { World::current()->destroy(object); }
inline void destroy(Component& component) { World::current()->destroy(component); }

template <class T>
T* World::find_object_of_type(bool include_inactive) const {
  T* found = nullptr;
  for_each_object(
      [&](GameObject& go) {
        if (found) return;
        for (auto& c : go.components()) {
          if (auto* t = dynamic_cast<T*>(c.get())) {
            found = t;
            return;
          }
        }
      },
      include_inactive);
  return found;
}

template <class T>
std::vector<T*> World::find_objects_of_type(bool include_inactive) const {
  std::vector<T*> out;
  for_each_object(
      [&](GameObject& go) {
        for (auto& c : go.components())
          if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
      },
      include_inactive);
  return out;
}

template <class Visit>
void World::take_moved_transforms(Visit&& visit) {
  // By index: a visit that moves a watched transform lists it again, and it is visited too.
  for (std::size_t i = 0; i < moved_transforms_.size(); ++i) {
    auto* t = static_cast<Transform*>(Object::find(moved_transforms_[i]));
    if (!t) continue;
    // Up to date again, so that its next move lists it again.
    t->queued_ = false;
    (void)t->world();
    visit(*t);
  }
  moved_transforms_.clear();
}

template <class S>
S& World::system() {
  if (auto it = systems_by_type_.find(typeid(S)); it != systems_by_type_.end())
    return static_cast<S&>(*it->second);
  return static_cast<S&>(add_system(typeid(S), std::make_unique<S>()));
}

template <class S>
S* World::find_system() const {
  auto it = systems_by_type_.find(typeid(S));
  return it == systems_by_type_.end() ? nullptr : static_cast<S*>(it->second);
}

}  // namespace engine

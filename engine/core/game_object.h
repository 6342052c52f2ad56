// Game objects, their transforms and components. An object owns its components and children;
// a scene owns its root objects. Everything else points at them through Ref.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/asset.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/reflection.h"

namespace engine {

class World;
class Scene;
class GameObject;
class Transform;

class Component : public Object {
 public:
  ~Component() override;

  GameObject& game_object() const { return *game_object_; }
  Transform& transform() const;
  std::string_view object_name() const override;
  // The registered type of this component (null for an unregistered type).
  const TypeInfo* type() const { return type_; }
  // The registered type's name, or "Component".
  std::string_view type_name() const;

  bool enabled() const { return enabled_; }
  void set_enabled(bool enabled);
  // True from on_enable to on_disable: the object is active in the hierarchy and this is enabled.
  bool is_active_and_enabled() const { return live_; }

  template <class T>
  T* get_component() const;

  // Lifecycle. awake runs once, when the object is first active in the hierarchy; on_enable
  // each time the component becomes active and enabled, on_disable each time it stops being so;
  // on_destroy when it is destroyed, if it was ever awake.
  virtual void awake() {}
  virtual void on_enable() {}
  virtual void on_disable() {}
  virtual void on_destroy() {}

 protected:
  Component() = default;
  // Engine-side enable and disable steps, run around on_enable and on_disable.
  virtual void engine_enabled() {}
  virtual void engine_disabled() {}

 private:
  friend class GameObject;
  friend class World;

  GameObject* game_object_ = nullptr;
  const TypeInfo* type_ = nullptr;
  std::uint64_t order_ = 0;  // creation order across the world
  bool enabled_ = true;
  bool awoken_ = false;
  bool live_ = false;
  bool destroy_pending_ = false;
};

// Local position, rotation and scale under the parent. World placement is cached and worked
// out again only after this transform or an ancestor changed; change_count() tells mirrors of
// the placement (physics, batches) whether they have anything to redo. A mirror that keeps
// many placements watches the transforms it copies: a watched transform whose placement may
// have moved is listed once in its world (World::take_moved_transforms), so the mirror visits
// what moved instead of asking every transform.
class Transform final : public Component {
 public:
  Vec3 local_position() const { return local_position_; }
  void set_local_position(Vec3 p) {
    local_position_ = p;
    changed();
  }
  Quat local_rotation() const { return local_rotation_; }
  // Normalised on the way in, unless it is of unit length already (to float precision).
  void set_local_rotation(Quat q) {
    local_rotation_ = unit(q);
    changed();
  }
  // A rotation the caller has built at unit length (a rotation tween's blend), stored as it is.
  void set_unit_local_rotation(Quat q) {
    local_rotation_ = q;
    changed();
  }
  Vec3 local_euler_angles() const { return local_rotation_.euler_angles(); }
  void set_local_euler_angles(Vec3 deg) {
    local_rotation_ = Quat::euler(deg);
    changed();
  }
  Vec3 local_scale() const { return local_scale_; }
  void set_local_scale(Vec3 s) {
    local_scale_ = s;
    changed();
  }

  Vec3 position() const { return world().position; }
  void set_position(Vec3 world);
  Quat rotation() const { return world().rotation; }
  void set_rotation(Quat world);
  Vec3 euler_angles() const { return rotation().euler_angles(); }
  void set_euler_angles(Vec3 deg) { set_rotation(Quat::euler(deg)); }
  // Product of the scales up the hierarchy (exact without rotated non-uniform parents).
  Vec3 lossy_scale() const { return world().lossy_scale; }

  Vec3 forward() const { return rotation() * Vec3::forward(); }
  Vec3 right() const { return rotation() * Vec3::right(); }
  Vec3 up() const { return rotation() * Vec3::up(); }

  Mat4 local_matrix() const { return Mat4::trs(local_position_, local_rotation_, local_scale_); }
  Mat4 local_to_world() const { return world().matrix; }
  Mat4 world_to_local() const { return local_to_world().inverse(); }
  Vec3 transform_point(Vec3 local) const;
  Vec3 inverse_transform_point(Vec3 world) const;
  Vec3 transform_direction(Vec3 local) const { return rotation() * local; }
  Vec3 inverse_transform_direction(Vec3 world) const { return rotation().inverse() * world; }

  void translate(Vec3 world_delta) { set_position(position() + world_delta); }
  void rotate(Vec3 local_euler_deg) {
    local_rotation_ = local_rotation_ * Quat::euler(local_euler_deg);
    changed();
  }
  void look_at(Vec3 world_target, Vec3 up = Vec3::up());

  // Grows whenever the world placement may have moved: a change to this transform, to an
  // ancestor, or a new parent. Read it after reading the placement, and compare it later.
  std::uint64_t change_count() const { return change_count_; }
  // A mirror of the placement starts or stops watching this transform (watchers are counted).
  // Its moves are listed from the placement as it stands when the watch starts.
  void add_watcher();
  void remove_watcher();
  bool watched() const { return watchers_ != 0; }

  Transform* parent() const;
  // Moves this object under `parent` (null: to the root of its scene). With
  // world_position_stays the world position, rotation and scale are kept.
  void set_parent(Transform* parent, bool world_position_stays = true);
  int child_count() const;
  Transform& child(int index) const;
  // A descendant by name, or by a path of names separated by '/'.
  Transform* find(std::string_view path) const;
  int sibling_index() const;

 private:
  friend class World;
  friend class GameObject;
  struct WorldPlacement {
    Mat4 matrix;
    Quat rotation;
    Vec3 position;
    Vec3 lossy_scale = Vec3::one();
  };

  const WorldPlacement& world() const {
    if (world_stale_) refresh_world();
    return world_;
  }
  void refresh_world() const;
  static Quat unit(Quat q) {
    float n = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    return n >= 1 - 2e-6f && n <= 1 + 2e-6f ? q : q.normalized();
  }
  // This transform changed: its own count grows and it and its descendants recompute their
  // placement when next read. A stale transform has stale descendants, all with counts newer
  // than any reader's, and is listed in its world already if it is watched: so a change to a
  // stale transform only counts.
  void changed() {
    ++change_count_;
    ++*world_changes_;
    if (!world_stale_) became_stale();
  }
  void became_stale();
  void ancestor_changed();

  // What a change touches sits together, ahead of the cached placement.
  Vec3 local_position_;
  Quat local_rotation_;
  Vec3 local_scale_ = Vec3::one();
  mutable bool world_stale_ = true;
  bool queued_ = false;  // listed in the world's moved transforms
  std::uint16_t watchers_ = 0;
  std::uint64_t change_count_ = 1;
  std::uint64_t* world_changes_ = nullptr;  // the world's count of transform changes
  mutable WorldPlacement world_;
};

class GameObject final : public Object {
 public:
  ~GameObject() override;

  const std::string& name() const { return name_; }
  void set_name(std::string name) { name_ = std::move(name); }
  std::string_view object_name() const override { return name_; }
  const std::string& tag() const { return tag_; }
  void set_tag(std::string tag) { tag_ = std::move(tag); }
  bool compare_tag(std::string_view tag) const { return tag_ == tag; }
  int layer() const { return layer_; }
  // A new layer counts in the world's layer_change_count().
  void set_layer(int layer);

  bool active_self() const { return active_self_; }
  bool active_in_hierarchy() const { return active_in_hierarchy_; }
  // Changes this object's own flag; awake, on_enable and on_disable of the affected
  // components (here and below) run before this returns.
  void set_active(bool active);

  Transform& transform() const { return *transform_; }
  GameObject* parent() const { return parent_; }
  const std::vector<std::unique_ptr<GameObject>>& children() const { return children_; }
  Scene* scene() const { return scene_; }
  World& world() const { return *world_; }
  // "Root/Child/Object", for logs.
  std::string path() const;
  bool is_destroy_pending() const { return destroy_pending_; }

  template <class T, class... Args>
  T& add_component(Args&&... args);
  Component* add_component(const TypeInfo& type);

  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  template <class T>
  T* get_component() const;
  template <class T>
  std::vector<T*> get_components() const;
  // This object first, then its descendants depth first; inactive ones only when asked.
  template <class T>
  T* get_component_in_children(bool include_inactive = false) const;
  template <class T>
  std::vector<T*> get_components_in_children(bool include_inactive = false) const;
  // This object first, then its ancestors.
  template <class T>
  T* get_component_in_parent() const;

 private:
  friend class World;
  friend class Transform;
  friend class Component;
  GameObject(World& world, std::string name);

  Component& attach(std::unique_ptr<Component> component, const TypeInfo* type);
  void refresh_hierarchy(bool parent_active);

  World* world_;
  Scene* scene_ = nullptr;
  GameObject* parent_ = nullptr;
  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool active_self_ = true;
  bool active_in_hierarchy_ = false;
  bool destroy_pending_ = false;
  Transform* transform_ = nullptr;
  std::vector<std::unique_ptr<Component>> components_;
  std::vector<std::unique_ptr<GameObject>> children_;
};

// ---- templates --------------------------------------------------------------------------

template <class T>
T* Component::get_component() const {
  return game_object_->get_component<T>();
}

template <class T, class... Args>
T& GameObject::add_component(Args&&... args) {
  static_assert(std::is_base_of_v<Component, T>);
  auto component = std::unique_ptr<T>(new T(std::forward<Args>(args)...));
  T& ref = *component;
  attach(std::move(component), types().find<T>());
  return ref;
}

template <class T>
T* GameObject::get_component() const {
  for (auto& c : components_)
    if (auto* t = dynamic_cast<T*>(c.get())) return t;
  return nullptr;
}

template <class T>
std::vector<T*> GameObject::get_components() const {
  std::vector<T*> out;
  for (auto& c : components_)
    if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  return out;
}

template <class T>
T* GameObject::get_component_in_children(bool include_inactive) const {
  if (!include_inactive && !active_in_hierarchy_) return nullptr;
  if (auto* t = get_component<T>()) return t;
  for (auto& child : children_)
    if (auto* t = child->get_component_in_children<T>(include_inactive)) return t;
  return nullptr;
}

template <class T>
std::vector<T*> GameObject::get_components_in_children(bool include_inactive) const {
  std::vector<T*> out;
  auto visit = [&](auto& self, const GameObject& go) -> void {
    if (!include_inactive && !go.active_in_hierarchy_) return;
    for (auto& c : go.components_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    for (auto& child : go.children_) self(self, *child);
  };
  visit(visit, *this);
  return out;
}

template <class T>
T* GameObject::get_component_in_parent() const {
  for (const GameObject* go = this; go; go = go->parent_)
    if (auto* t = go->get_component<T>()) return t;
  return nullptr;
}

}  // namespace engine

/*
 * Implements the object tree: components, cached world placement, reparenting and activation. A
 * transform change marks the cached placement of itself and its descendants stale, and the next
 * read recomputes it from the parent down. Activation flows from parent to child, and World::sync
 * brings each component in line with the new state. Callbacks can run inside these calls, so state
 * is updated before sync and lists are walked by index.
 */
#include "engine/core/game_object.h"

#include <algorithm>

#include "engine/core/world.h"

namespace engine {

// ---- Component ----------------------------------------------------------------------------

Component::~Component() = default;

Transform& Component::transform() const { return game_object_->transform(); }

std::string_view Component::object_name() const { return game_object_->name(); }

std::string_view Component::type_name() const {
  return type_ ? std::string_view(type_->name) : std::string_view("Component");
}

void Component::set_enabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // The flag is already changed here, because sync works from the component's current state.
  game_object_->world().sync(*this);
}

// ---- Transform ----------------------------------------------------------------------------

Transform* Transform::parent() const {
  GameObject* p = game_object().parent();
  return p ? &p->transform() : nullptr;
}

void Transform::refresh_world() const {
  // Same arithmetic as walking the parents on every read, so cached and uncached agree exactly.
  if (Transform* p = parent()) {
    // Reading the parent refreshes it first if it is stale, so the recursion climbs only as far as
    // the nearest fresh ancestor.
    const WorldPlacement& pw = p->world();
    world_.matrix = pw.matrix * local_matrix();
    world_.position = pw.matrix.transform_point(local_position_);
    // Renormalising keeps rounding errors from building up along a deep hierarchy.
    world_.rotation = (pw.rotation * local_rotation_).normalized();
    world_.lossy_scale = engine::scale(pw.lossy_scale, local_scale_);
  } else {
    world_.matrix = local_matrix();
    world_.position = local_position_;
    world_.rotation = local_rotation_;
    world_.lossy_scale = local_scale_;
  }
  world_stale_ = false;
}

void Transform::became_stale() {
  world_stale_ = true;
  // A watched transform is listed once however often it moves; queued_ blocks duplicates. The list
  // takes ids, not pointers.
  if (watchers_ != 0 && !queued_) {
    queued_ = true;
    game_object().world_->moved_transforms_.push_back(id());
  }
  for (auto& child : game_object().children_) child->transform().ancestor_changed();
}

void Transform::ancestor_changed() {
  if (world_stale_) return;  // and so are its descendants
  // Only the transform's own count grows here; the world's count went up once, in changed(), for
  // the whole subtree.
  ++change_count_;
  became_stale();
}

void Transform::add_watcher() {
  // Worked out now: only a fresh placement lists itself when it goes stale.
  (void)world();
  ++watchers_;
}

void Transform::remove_watcher() {
  if (watchers_ != 0) --watchers_;
}

Vec3 Transform::transform_point(Vec3 local) const {
  return local_to_world().transform_point(local);
}

Vec3 Transform::inverse_transform_point(Vec3 world) const {
  return world_to_local().transform_point(world);
}

void Transform::set_position(Vec3 world) {
  Transform* p = parent();
  // Converts through the parent's inverse matrix, so a parent scale of 0 on an axis has no usable
  // inverse.
  local_position_ = p ? p->inverse_transform_point(world) : world;
  changed();
}

void Transform::set_rotation(Quat world) {
  Transform* p = parent();
  local_rotation_ = (p ? p->rotation().inverse() * world : world).normalized();
  changed();
}

void Transform::look_at(Vec3 world_target, Vec3 up) {
  Vec3 dir = world_target - position();
  // A target at the transform's own position gives no direction, so the rotation stays as it is.
  if (dir.length_squared() > 0) set_rotation(Quat::look_rotation(dir, up));
}

void Transform::set_parent(Transform* new_parent, bool world_position_stays) {
  GameObject& self = game_object();
  GameObject* target = new_parent ? &new_parent->game_object() : nullptr;
  if (target == self.parent_) return;
  // Climbs from the new parent to its root; meeting this object means it would become its own
  // ancestor.
  for (GameObject* g = target; g; g = g->parent_)
    if (g == &self) return;  // would make a cycle

  // World values must be read before the move, while the old parent still determines them. Reading
  // also freshens the cache, so changed() below does pass staleness down to the descendants.
  Vec3 pos = position();
  Quat rot = rotation();
  Vec3 lossy = lossy_scale();

  World& world = self.world();
  std::unique_ptr<GameObject> owned;
  // Ownership passes to this local pointer until the object joins its new list, which keeps it
  // alive in between.
  world.detach(self, owned);
  Scene* scene = target ? target->scene_ : self.scene_;
  self.parent_ = target;
  ++world.hierarchy_changes_;
  changed();
  if (target)
    target->children_.push_back(std::move(owned));
  else
    scene->roots_.push_back(std::move(owned));
  // The lambda takes itself as a parameter in order to recurse, since every descendant must point
  // at the new scene.
  auto set_scene = [&](auto& rec, GameObject& g) -> void {
    g.scene_ = scene;
    for (auto& c : g.children_) rec(rec, *c);
  };
  set_scene(set_scene, self);

  if (world_position_stays) {
    set_position(pos);
    set_rotation(rot);
    Vec3 ps = target ? target->transform().lossy_scale() : Vec3::one();
    // Solves for the local scale per axis: a world scale of 3 under a parent scale of 2 gives 1.5.
    // A parent scale of 0 would divide by zero, so the world value is kept as the local one.
    local_scale_ = {ps.x != 0 ? lossy.x / ps.x : lossy.x, ps.y != 0 ? lossy.y / ps.y : lossy.y,
                    ps.z != 0 ? lossy.z / ps.z : lossy.z};
    changed();
  }
  // Comes last because it may run callbacks, which should see the finished move. A root counts as
  // having an active parent.
  self.refresh_hierarchy(target ? target->active_in_hierarchy_ : true);
}

int Transform::child_count() const { return static_cast<int>(game_object().children().size()); }

Transform& Transform::child(int index) const {
  return game_object().children().at(static_cast<std::size_t>(index))->transform();
}

// Takes one name per pass: "Door/Lock" looks for a child Door, then for Lock under it. An empty
// path returns this transform, and among children of equal name the first wins.
Transform* Transform::find(std::string_view path) const {
  const GameObject* at = &game_object();
  while (!path.empty()) {
    auto slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const GameObject* next = nullptr;
    for (auto& c : at->children())
      if (c->name() == part) {
        next = c.get();
        break;
      }
    if (!next) return nullptr;
    at = next;
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  return &at->transform();
}

int Transform::sibling_index() const {
  const GameObject& self = game_object();
  const auto& list = self.parent() ? self.parent()->children() : self.scene()->roots();
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == &self) return static_cast<int>(i);
  return -1;
}

// ---- GameObject ---------------------------------------------------------------------------

GameObject::GameObject(World& world, std::string name) : world_(&world), name_(std::move(name)) {
  auto transform = std::unique_ptr<Component>(new Transform());
  // Set before attaching, because every later change increments the world's counter through this
  // pointer.
  static_cast<Transform&>(*transform).world_changes_ = &world.transform_changes_;
  transform_ = static_cast<Transform*>(&attach(std::move(transform), types().find<Transform>()));
}

GameObject::~GameObject() {
  // Children go first, and both lists are emptied while the object's other members still exist, so
  // a component's destructor can still read its object's name.
  children_.clear();
  components_.clear();
}

std::string GameObject::path() const {
  std::string out = name_;
  for (const GameObject* p = parent_; p; p = p->parent_) out = p->name_ + "/" + out;
  return out;
}

// Fills in owner, type and order before sync, which may run awake and on_enable. The returned
// reference stays valid as the list grows, because only the owning pointers move.
Component& GameObject::attach(std::unique_ptr<Component> component, const TypeInfo* type) {
  Component& c = *component;
  c.game_object_ = this;
  c.type_ = type;
  c.order_ = world_->next_order();
  components_.push_back(std::move(component));
  world_->sync(c);
  return c;
}

Component* GameObject::add_component(const TypeInfo& type) {
  // A type without an add_to function cannot be created by name and yields null.
  return type.add_to ? type.add_to(*this) : nullptr;
}

void GameObject::set_layer(int layer) {
  if (layer_ == layer) return;
  layer_ = layer;
  ++world_->layer_changes_;
}

void GameObject::set_active(bool active) {
  if (active_self_ == active) return;
  active_self_ = active;
  // Without a parent, being in a scene decides: an object in no scene stays inactive whatever its
  // own flag says.
  refresh_hierarchy(parent_ ? parent_->active_in_hierarchy_ : scene_ != nullptr);
}

void GameObject::refresh_hierarchy(bool parent_active) {
  bool now = parent_active && active_self_;
  // An unchanged state ends the walk, so a child switched off by its own flag shields its whole
  // subtree from the parent's changes.
  if (now == active_in_hierarchy_) return;
  active_in_hierarchy_ = now;
  // Index loops: a callback may add components or children while we walk.
  for (std::size_t i = 0; i < components_.size(); ++i) world_->sync(*components_[i]);
  for (std::size_t i = 0; i < children_.size(); ++i)
    children_[i]->refresh_hierarchy(active_in_hierarchy_);
}

}  // namespace engine

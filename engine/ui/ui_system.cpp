/*
 * Hit tests, draws and feeds input to the UI through flat copies of the canvas trees. raycast()
 * and draw_list() share the order from canvases_in_order(), one reading it from the top down and
 * the other from the bottom up, and start each walk from the canvas's frame and the state of the
 * groups above it. A walk that finds the copy out of step with the live children gives up, and the
 * tree is rebuilt and walked once more. pre_update() turns pointer states into control events,
 * with presses_ remembering who took a press until its release, and then routes typing to the
 * focused field.
 */
#include "engine/ui/ui_system.h"

#include <algorithm>
#include <type_traits>

#include "engine/core/log.h"

namespace engine {

namespace {

PointerEvent event_of(const PointerState& p) {
  return {p.id, p.position, p.press_position, p.delta};
}

Color multiply(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// Edges are half open: the left and bottom ones belong to the rectangle, the right and top ones do
// not, so widgets that touch never both claim a point. With x = 0, width 100, scale 2 and offset
// 10 the span is 10 up to but not including 210.
bool contains(const UiFrame& frame, Vec2 p) {
  const Affine2& m = frame.to_screen;
  if (m.b == 0 && m.c == 0 && m.a > 0 && m.d > 0) {
    // Neither turned, sheared nor mirrored, the common case: compare in screen space.
    const Rect& r = frame.rect;
    float x0 = m.a * r.x + m.tx, y0 = m.d * r.y + m.ty;
    return p.x >= x0 && p.x < x0 + m.a * r.width && p.y >= y0 && p.y < y0 + m.d * r.height;
  }
  // Turned, mirrored or zero-scaled frames come here. The point is taken back into the rectangle's
  // own space, and a transform that cannot be inverted, as with a zero scale, contains nothing.
  Affine2 inverse;
  return m.inverse(inverse) && frame.rect.contains(inverse.apply(p));
}

// Scene order (the persistent scene last, as in World::for_each_object), then sibling indices
// from the root down.
std::vector<int> hierarchy_path(const GameObject& object) {
  // Built from the object up and reversed at the end. A child with sibling index 1 under a root
  // with index 2 in the first scene gives {0, 2, 1}; compared element by element, a parent's path
  // is a prefix of its child's and sorts first.
  std::vector<int> path;
  const GameObject* top = &object;
  for (const GameObject* go = &object; go; go = go->parent()) {
    path.push_back(go->transform().sibling_index());
    top = go;
  }
  World& world = object.world();
  int rank = 0;
  const auto& scenes = world.scenes();
  for (std::size_t i = 0; i < scenes.size(); ++i)
    if (scenes[i].get() == top->scene()) rank = static_cast<int>(i);
  // One past the last scene index: with two scenes loaded the persistent scene gets rank 2.
  if (top->scene() == &world.persistent_scene()) rank = static_cast<int>(scenes.size());
  path.push_back(rank);
  std::reverse(path.begin(), path.end());
  return path;
}

}  // namespace

// ---- canvases ----------------------------------------------------------------------------------

void UiSystem::add_canvas(Canvas& canvas) {
  // Adding a canvas that is already listed leaves a single entry, but the cached order is dropped
  // either way.
  if (std::find(canvases_.begin(), canvases_.end(), &canvas) == canvases_.end())
    canvases_.push_back(&canvas);
  order_valid_ = false;
}

void UiSystem::remove_canvas(Canvas& canvas) {
  std::erase(canvases_, &canvas);
  // Trees are keyed by canvas address, so the copy goes together with the canvas it describes.
  trees_.erase(&canvas);
  order_valid_ = false;
}

// Tells whether order_ still holds. Creation, destruction and moves are caught by two counters,
// but sorting order, own sorting and enabled state are compared canvas by canvas, since nothing
// counts their changes. The size check comes first because the loop indexes order_keys_ by
// positions in canvases_.
bool UiSystem::order_matches() const {
  if (!order_valid_ || order_keys_.size() != canvases_.size()) return false;
  if (UiElement::structure_version() != order_structure_) return false;
  if (!canvases_.empty() &&
      canvases_[0]->game_object().world().hierarchy_change_count() != order_hierarchy_)
    return false;
  for (std::size_t i = 0; i < canvases_.size(); ++i) {
    const Canvas* c = canvases_[i];
    if (!(order_keys_[i] == OrderKey{c, c->sorting_order, c->override_sorting, c->enabled()}))
      return false;
  }
  return true;
}

// Returns the cached vector itself, so a caller that needs the list across later changes has to
// copy it: the next recomputation refills the same storage.
const std::vector<Canvas*>& UiSystem::canvases_in_order() {
  if (order_matches()) return order_;
  // Keys are taken for all registered canvases, also those left out of the result below, because
  // order_matches() compares them position by position with canvases_.
  order_keys_.clear();
  for (const Canvas* c : canvases_)
    order_keys_.push_back({c, c->sorting_order, c->override_sorting, c->enabled()});
  order_structure_ = UiElement::structure_version();
  order_hierarchy_ =
      canvases_.empty() ? 0 : canvases_[0]->game_object().world().hierarchy_change_count();
  order_valid_ = true;
  struct Entry {
    Canvas* canvas;
    std::vector<int> path;
  };
  std::vector<Entry> entries;
  for (Canvas* c : canvases_) {
    bool root = true;
    bool hidden = false;
    // The climb does not stop at the first canvas: a switched-off one further up hides this canvas
    // too, even when the nearest one is on.
    for (const GameObject* go = c->game_object().parent(); go; go = go->parent())
      if (auto* above = go->get_component<Canvas>()) {
        root = false;
        if (!above->enabled()) hidden = true;
      }
    // A nested canvas without its own sorting is no entry here; it is reached as part of the tree
    // of the canvas above it.
    if (hidden || (!root && !c->override_sorting)) continue;
    entries.push_back({c, hierarchy_path(c->game_object())});
  }
  // Sorting orders 1, 0, 0 for A, B, C give B, C, A: equal orders fall back to the hierarchy path.
  // Two canvases with the same path keep the order they were added in, as the sort is stable.
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    if (a.canvas->sorting_order != b.canvas->sorting_order)
      return a.canvas->sorting_order < b.canvas->sorting_order;
    return a.path < b.path;
  });
  order_.clear();
  for (auto& e : entries) order_.push_back(e.canvas);
  return order_;
}

// A nested canvas starts from its own resolved rectangle. A root canvas, or a nested one whose
// frame cannot be resolved, is laid out against the screen size.
UiFrame UiSystem::root_frame(const Canvas& canvas) const {
  if (!canvas.is_root())
    if (auto frame = resolve_frame(canvas.game_object())) return *frame;
  const Screen& screen = canvas.game_object().world().screen();
  return canvas_frame(canvas, screen.width, screen.height);
}

// Folds one group into the state inherited from above. A missing or inactive group changes
// nothing, one that ignores its parents replaces the whole state, and otherwise the switches are
// and-ed and the alphas multiplied: 0.5 inside 0.5 gives 0.25.
UiSystem::GroupState UiSystem::apply_group(GroupState state, const CanvasGroup* group) {
  if (!group || !group->is_active_and_enabled()) return state;
  if (group->ignore_parent_groups)
    return {group->blocks_raycasts, group->interactable, group->alpha()};
  return {state.blocks && group->blocks_raycasts, state.interactable && group->interactable,
          state.alpha * group->alpha()};
}

// Starts at the parent, because the walk applies the group on the canvas's own object at node 0;
// including it here would count its alpha twice.
UiSystem::GroupState UiSystem::groups_above(const Canvas& canvas) const {
  std::vector<const CanvasGroup*>& groups = groups_scratch_;
  groups.clear();
  for (const GameObject* go = canvas.game_object().parent(); go; go = go->parent())
    if (auto* g = go->get_component<CanvasGroup>()) groups.push_back(g);
  GroupState state;
  // The groups were gathered from the bottom up but have to be applied from the root down, so that
  // ignore_parent_groups discards exactly what lies above it.
  for (auto it = groups.rbegin(); it != groups.rend(); ++it) state = apply_group(state, *it);
  return state;
}

// ---- the flat trees ----------------------------------------------------------------------------

UiSystem::Tree& UiSystem::tree_of(Canvas& canvas) {
  // The first request creates an empty tree whose version is all ones, which does not match the
  // counter, so it is built at once.
  Tree& tree = trees_[&canvas];
  if (tree.version != UiElement::structure_version()) rebuild(tree, canvas);
  return tree;
}

void UiSystem::rebuild(Tree& tree, Canvas& canvas) {
  tree.nodes.clear();
  tree.version = UiElement::structure_version();
  add_nodes(tree, canvas.game_object(), -1);
}

// Appends the object and then its subtree, and returns the object's index. Links are indices, not
// pointers or references, because the vector may move its nodes while the recursion grows it.
std::int32_t UiSystem::add_nodes(Tree& tree, GameObject& object, std::int32_t parent) {
  auto index = static_cast<std::int32_t>(tree.nodes.size());
  Node n;
  n.object = &object;
  n.parent = parent;
  n.child_count = static_cast<std::uint32_t>(object.children().size());
  for (auto& c : object.components()) {
    auto* ui = dynamic_cast<UiElement*>(c.get());
    if (!ui) continue;
    std::uint16_t roles = ui->ui_roles();
    // Fills a slot with the first component that has the role; later ones with the same role are
    // ignored. The role bit vouches for the static_cast, so a component must only claim roles
    // whose class it derives from.
    auto take = [&](auto*& slot, std::uint16_t role) {
      using T = std::remove_pointer_t<std::remove_reference_t<decltype(slot)>>;
      if (!slot && (roles & role)) slot = static_cast<T*>(ui);
    };
    take(n.rect, UiElement::kRectTransform);
    take(n.graphic, UiElement::kGraphic);
    take(n.target, UiElement::kPointerTarget);
    take(n.selectable, UiElement::kSelectable);
    take(n.group, UiElement::kCanvasGroup);
    // The canvas at node 0 owns this tree and is not nested in it, so only nodes with a parent
    // record one.
    if (parent >= 0) take(n.canvas, UiElement::kCanvas);
    take(n.slider, UiElement::kSlider);
    take(n.field, UiElement::kInputField);
  }
  // The node goes in before its children, which gives the pre-order layout and makes the index
  // handed down to them valid.
  tree.nodes.push_back(n);
  // Links the children both ways. For children A and B, A becomes first_child with B as
  // next_sibling, and B becomes last_child with A as previous_sibling; without children both ends
  // stay -1.
  std::int32_t previous = -1;
  for (auto& child : object.children()) {
    std::int32_t c = add_nodes(tree, *child, index);
    tree.nodes[c].previous_sibling = previous;
    if (previous >= 0)
      tree.nodes[previous].next_sibling = c;
    else
      tree.nodes[index].first_child = c;
    previous = c;
  }
  tree.nodes[index].last_child = previous;
  return index;
}

// The node's children in the copy are still the object's children, in order. Only pointers
// that this check has matched against the live tree are followed. Comparing addresses is
// enough: a new object at a dead one's address either brings UI components (which changes the
// structure version) or has none, like the copy says, and its own children are checked when
// the walk reaches them.
bool UiSystem::children_match(const Tree& tree, std::int32_t index) {
  const Node& n = tree.nodes[index];
  const auto& live = n.object->children();
  // Equal counts also keep live[k] within range in the loop below.
  if (live.size() != n.child_count) return false;
  std::size_t k = 0;
  for (std::int32_t j = n.first_child; j >= 0; j = tree.nodes[j].next_sibling, ++k)
    if (live[k].get() != tree.nodes[j].object) return false;
  return true;
}

// Nested canvases with their own sorting are walked as canvases of their own; a switched-off
// nested canvas hides its subtree.
bool UiSystem::skipped(const Node& child) {
  return child.canvas && (child.canvas->override_sorting || !child.canvas->enabled());
}

// ---- hit testing -------------------------------------------------------------------------------

UiSystem::Walk UiSystem::hit_walk(const Tree& tree, std::int32_t index, const UiFrame& frame,
                                  GroupState state, Vec2 point, std::int32_t& hit) const {
  const Node& n = tree.nodes[index];
  state = apply_group(state, n.group);
  // Checked before any child node is used, since the object pointers of the children may be out of
  // date until they match the live ones.
  if (!children_match(tree, index)) return Walk::Stale;
  // Topmost first: the last child's subtree, back to the first, then the node itself.
  for (std::int32_t j = n.last_child; j >= 0; j = tree.nodes[j].previous_sibling) {
    const Node& c = tree.nodes[j];
    if (!c.object->active_self() || skipped(c)) continue;
    Walk w = hit_walk(tree, j, child_frame(frame, *c.object, c.rect), state, point, hit);
    // Both other results end the walk: a hit because nothing nearer the top is left, Stale because
    // it has to reach raycast(), which rebuilds.
    if (w != Walk::Miss) return w;
  }
  // Neither alpha nor the interactable state is asked here, so an invisible or locked widget still
  // catches the press and keeps it off what lies beneath.
  if (state.blocks && n.graphic && n.graphic->raycast_target &&
      n.graphic->is_active_and_enabled() && contains(frame, point)) {
    hit = index;
    return Walk::Hit;
  }
  return Walk::Miss;
}

// Passes over disabled controls to the next one above, but returns a non-interactable one:
// refusing the press is left to accepts_pointer().
PointerTarget* UiSystem::target_of(const Tree& tree, std::int32_t index) const {
  for (std::int32_t i = index; i >= 0; i = tree.nodes[i].parent) {
    PointerTarget* t = tree.nodes[i].target;
    if (t && t->is_active_and_enabled()) return t;
  }
  // A canvas with its own sorting sits inside another; presses go on up through it.
  for (const GameObject* go = tree.nodes[0].object->parent(); go; go = go->parent())
    for (auto& c : go->components())
      if (auto* t = dynamic_cast<PointerTarget*>(c.get()); t && t->is_active_and_enabled())
        return t;
  return nullptr;
}

UiHit UiSystem::raycast(Vec2 screen) {
  const auto& order = canvases_in_order();
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    Canvas& canvas = **it;
    UiFrame frame = root_frame(canvas);
    GroupState state = groups_above(canvas);
    for (int attempt = 0; attempt < 2; ++attempt) {
      Tree& tree = tree_of(canvas);
      // The second attempt rebuilds even when the version is unchanged, because moving objects
      // around does not bump the structure counter. A second Stale leaves this canvas without a
      // hit and goes on to the one below.
      if (attempt > 0) rebuild(tree, canvas);
      std::int32_t hit = -1;
      Walk w = hit_walk(tree, 0, frame, state, screen, hit);
      if (w == Walk::Stale) continue;
      if (w == Walk::Hit) return {tree.nodes[hit].graphic, target_of(tree, hit)};
      break;
    }
  }
  return {};
}

// ---- drawing -----------------------------------------------------------------------------------

bool UiSystem::draw_walk(const Tree& tree, std::int32_t index, const UiFrame& frame,
                         GroupState state, const Canvas& canvas, std::vector<UiDrawItem>& out) {
  const Node& n = tree.nodes[index];
  state = apply_group(state, n.group);
  // Runs before the child frames are worked out further down, so a fill, handle or label moved
  // here is drawn in its new place in the same list.
  if (n.slider && n.slider->is_active_and_enabled()) n.slider->update_visuals();
  if (n.field && n.field->is_active_and_enabled()) n.field->sync_label();
  if (n.selectable && n.selectable->is_active_and_enabled()) {
    Graphic* g = n.selectable->target_graphic.get();
    if (!g) g = n.graphic;
    bool live = n.selectable->interactable && state.interactable;
    // The tint is noted instead of applied, because target_graphic may belong to another node that
    // the walk reaches later. A locked group tints the control as if it were not interactable
    // itself.
    if (g) tints_.emplace_back(g, n.selectable->tint_for(live));
  }
  if (n.graphic && n.graphic->is_active_and_enabled()) {
    Color color = n.graphic->color();
    // Searched from the newest entry back, so the last tint noted for a graphic wins.
    for (auto it = tints_.rbegin(); it != tints_.rend(); ++it)
      if (it->first == n.graphic) {
        color = multiply(color, it->second);
        break;
      }
    // Only the copy in the draw item is changed. An alpha of 0.8 with a cross-fade of 0.5 and no
    // tint or group is drawn at 0.4.
    color.a *= state.alpha * n.graphic->crossfade_alpha();
    out.push_back({n.graphic, &canvas, frame.to_screen, frame.rect, color});
  }
  if (!children_match(tree, index)) return false;
  for (std::int32_t j = n.first_child; j >= 0; j = tree.nodes[j].next_sibling) {
    const Node& c = tree.nodes[j];
    if (!c.object->active_self() || skipped(c)) continue;
    if (!draw_walk(tree, j, child_frame(frame, *c.object, c.rect), state, canvas, out))
      return false;
  }
  return true;
}

void UiSystem::draw_list(std::vector<UiDrawItem>& out) {
  out.clear();
  for (Canvas* canvas : canvases_in_order()) {
    UiFrame frame = root_frame(*canvas);
    GroupState state = groups_above(*canvas);
    for (int attempt = 0; attempt < 2; ++attempt) {
      Tree& tree = tree_of(*canvas);
      if (attempt > 0) rebuild(tree, *canvas);
      std::size_t mark = out.size();
      tints_.clear();
      if (draw_walk(tree, 0, frame, state, *canvas, out)) break;
      // Drops what the abandoned walk had already added for this canvas, so the retry does not
      // list a graphic twice; items of earlier canvases stay.
      out.resize(mark);
    }
  }
  tints_.clear();
}

// ---- pointers and typing -----------------------------------------------------------------------

void UiSystem::pre_update(World& world) {
  Input* in = world.find_system<Input>();
  if (!in) return;
  for (const PointerState& p : in->pointers()) {
    // One event per pointer and frame, with a press taking precedence over a release and a release
    // over a drag.
    if (p.pressed)
      press(world, p);
    else if (p.released)
      release(world, p);
    else if (p.held)
      drag(world, p);
  }
  // Typing comes after the pointers, so this frame's text goes to the field that the presses above
  // left focused.
  route_typing(*in);
}

void UiSystem::press(World& world, const PointerState& p) {
  UiHit hit = raycast(p.position);
  // A press anywhere other than the focused field ends its edit, including a press on empty space.
  if (InputField* field = focused_.get(); field && hit.target != field) field->deactivate();
  presses_[p.id].target = nullptr;
  PointerTarget* t = hit.target;
  if (!t || !t->accepts_pointer()) return;
  // Remembered before the handler runs, and only when the control accepts the press; otherwise the
  // pointer's entry holds null and its drag and release reach nobody.
  presses_[p.id].target = t;
  PointerEvent e = event_of(p);
  world.guarded(t, "OnPointerDown", [&] { t->on_pointer_down(e); });
}

void UiSystem::release(World& world, const PointerState& p) {
  auto it = presses_.find(p.id);
  if (it == presses_.end()) return;
  Ref<PointerTarget> ref = it->second.target;
  // The entry is removed before any handler runs, leaving the local reference to carry the target
  // through the rest.
  presses_.erase(it);
  PointerEvent e = event_of(p);
  if (PointerTarget* t = ref.get()) world.guarded(t, "OnPointerUp", [&] { t->on_pointer_up(e); });
  // Looked up again because the OnPointerUp handler may have destroyed the control.
  PointerTarget* t = ref.get();
  if (!t) return;
  // A click needs the release over the control that took the press, and the control still
  // willing: a press that slid off, or a button switched off meanwhile, clicks nothing.
  if (raycast(p.position).target == t && t->accepts_pointer())
    world.guarded(t, "OnPointerClick", [&] { t->on_click(e); });
}

// Drags go to the control that took the press, wherever the pointer has moved since.
void UiSystem::drag(World& world, const PointerState& p) {
  auto it = presses_.find(p.id);
  if (it == presses_.end()) return;
  PointerEvent e = event_of(p);
  if (PointerTarget* t = it->second.target.get())
    world.guarded(t, "OnDrag", [&] { t->on_drag(e); });
}

void UiSystem::set_focus(InputField* field) {
  InputField* old = focused_.get();
  if (old == field) return;
  // Set before the old field is told, so focused_field() already gives the new one while
  // deactivate() runs.
  focused_ = field;
  if (old) old->deactivate();
}

void UiSystem::route_typing(const Input& in) {
  // Asked anew before each key, since inserting text or submitting can end the edit or remove the
  // field. Text goes in first, so characters typed in the same frame as Enter are part of what is
  // submitted.
  auto field = [&]() -> InputField* {
    InputField* f = focused_.get();
    return f && f->is_focused() && f->is_active_and_enabled() ? f : nullptr;
  };
  if (!field()) return;
  if (!in.typed_text().empty()) field()->insert_text(in.typed_text());
  if (in.key_pressed("Backspace") && field()) field()->backspace();
  if (in.key_pressed("Enter") && field()) field()->submit();
  if (in.key_pressed("Escape") && field()) field()->cancel();
}

// ---- clicks for the runner ---------------------------------------------------------------------

bool has_control(const GameObject& object) {
  for (auto& c : object.components())
    if (dynamic_cast<PointerTarget*>(c.get())) return true;
  return false;
}

// Goes from the plainest obstacle to the subtlest, so why_not names the first one that applies.
// point is written only on success.
bool click_point(World& world, const GameObject& object, Vec2& point, std::string& why_not) {
  std::string name = "'" + object.path() + "'";
  if (!object.active_in_hierarchy()) {
    why_not = name + " is not active";
    return false;
  }
  if (!root_canvas_of(object)) {
    why_not = name + " is not on a canvas";
    return false;
  }
  for (const GameObject* go = &object; go; go = go->parent())
    if (auto* c = go->get_component<Canvas>(); c && !c->enabled()) {
      why_not = name + " is on the switched-off canvas '" + go->path() + "'";
      return false;
    }
  PointerTarget* target = nullptr;
  // The nearest enabled control at or above the object, so a label can be given in place of its
  // button.
  for (const GameObject* go = &object; go && !target; go = go->parent())
    for (auto& c : go->components())
      if (auto* t = dynamic_cast<PointerTarget*>(c.get()); t && t->is_active_and_enabled()) {
        target = t;
        break;
      }
  if (!target) {
    why_not = name + " has no button or other control";
    return false;
  }
  if (!target->accepts_pointer()) {
    why_not = name + " is not interactable";
    return false;
  }
  auto frame = resolve_frame(object);
  Affine2 inverse;
  if (!frame || frame->rect.width <= 0 || frame->rect.height <= 0 ||
      !frame->to_screen.inverse(inverse)) {
    why_not = name + " has no size on screen";
    return false;
  }
  Vec2 centre = frame->to_screen.apply(frame->rect.center());
  const Screen& screen = world.screen();
  // Pixel ranges are half open: on a screen 1920 wide, x = 1920 is already off it.
  if (centre.x < 0 || centre.y < 0 || centre.x >= static_cast<float>(screen.width) ||
      centre.y >= static_cast<float>(screen.height)) {
    why_not = name + " is off screen";
    return false;
  }
  // The last word is left to the real hit test, which also sees covering widgets and groups that
  // let presses through.
  UiHit hit = world.system<UiSystem>().raycast(centre);
  if (!hit.graphic) {
    why_not = "nothing at the centre of " + name + " takes presses";
    return false;
  }
  if (hit.target != target) {
    why_not = name + " is covered by '" + hit.graphic->game_object().path() + "'";
    return false;
  }
  point = centre;
  return true;
}

bool click_object(World& world, GameObject& object, std::string& why_not) {
  Vec2 centre;
  if (!click_point(world, object, centre, why_not)) return false;
  Input& in = world.system<Input>();
  // Refused before anything is injected, so a press already under way is not cut short by the
  // injected release.
  if (in.mouse().held) {
    why_not = "the pointer is already held";
    return false;
  }
  in.inject_pointer(true, centre);
  in.inject_pointer(false, centre);
  return true;
}

}  // namespace engine

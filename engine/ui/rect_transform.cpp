/*
 * Turns anchors, pivot, size and Transform values into screen pixels. resolve_frame finds the
 * topmost canvas, canvas_frame turns the screen into its rectangle, and child_frame is then
 * applied once per object down to the one asked for. The RectTransform methods read their screen
 * values from that frame, which is rebuilt on each call, so a changed anchor, parent or screen
 * size counts at once.
 */
#include "engine/ui/rect_transform.h"

#include <cmath>
#include <vector>

#include "engine/core/world.h"
#include "engine/ui/canvas.h"

namespace engine {

Vec2 RectTransform::anchored_position() const {
  Vec3 p = transform().local_position();
  return {p.x, p.y};
}

void RectTransform::set_anchored_position(Vec2 p) {
  Vec3 now = transform().local_position();
  // The depth z is kept, since only x and y belong to the anchored position.
  transform().set_local_position({p.x, p.y, now.z});
}

Rect RectTransform::rect() const {
  if (auto frame = screen_frame()) return frame->rect;
  // Off any canvas there is no parent rectangle to stretch over, so size_delta alone serves as the
  // size.
  return {-pivot.x * size_delta.x, -pivot.y * size_delta.y, size_delta.x, size_delta.y};
}

std::optional<UiFrame> RectTransform::screen_frame() const { return resolve_frame(game_object()); }

Rect RectTransform::screen_rect() const {
  auto frame = screen_frame();
  return frame ? frame->to_screen.bounds(frame->rect) : Rect{};
}

Vec2 RectTransform::screen_position() const {
  auto frame = screen_frame();
  return frame ? frame->to_screen.apply({0, 0}) : Vec2{};
}

void RectTransform::set_screen_position(Vec2 pixels) {
  const GameObject* parent = game_object().parent();
  auto self = screen_frame();
  auto outer = parent ? resolve_frame(*parent) : std::nullopt;
  Affine2 inverse;
  // Nothing moves without a parent under a canvas, or when the parent's map cannot be inverted, as
  // at scale 0.
  if (!self || !outer || !outer->to_screen.inverse(inverse)) return;
  // A difference between two points must not be translated, hence apply_vector. With 0.75 pixels
  // per parent unit, 75 pixels become an offset of 100.
  Vec2 offset = inverse.apply_vector(pixels - self->to_screen.apply({0, 0}));
  set_anchored_position(anchored_position() + offset);
}

void RectTransform::stretch_to_parent() {
  anchor_min = {0, 0};
  anchor_max = {1, 1};
  size_delta = {0, 0};
  // With full anchors and no extra size the rectangle covers the parent whatever the pivot is;
  // rotation and scale are left as they are.
  set_anchored_position({0, 0});
}

void RectTransform::describe(TypeBuilder<RectTransform>& t) {
  t.field("anchor_min", &RectTransform::anchor_min)
      .field("anchor_max", &RectTransform::anchor_max)
      .field("pivot", &RectTransform::pivot)
      .field("size_delta", &RectTransform::size_delta);
}

// ---- layout ---------------------------------------------------------------------------------

UiFrame child_frame(const UiFrame& parent, const GameObject& child, const RectTransform* r) {
  const Transform& t = child.transform();
  Vec2 anchor_min = r ? r->anchor_min : Vec2{0, 0};
  Vec2 anchor_max = r ? r->anchor_max : Vec2{1, 1};
  Vec2 pivot = r ? r->pivot : Vec2{0.5f, 0.5f};
  Vec2 size_delta = r ? r->size_delta : Vec2{0, 0};
  Vec3 anchored = t.local_position();

  const Rect& p = parent.rect;
  Vec2 a0{p.x + anchor_min.x * p.width, p.y + anchor_min.y * p.height};
  Vec2 a1{p.x + anchor_max.x * p.width, p.y + anchor_max.y * p.height};
  Vec2 size{a1.x - a0.x + size_delta.x, a1.y - a0.y + size_delta.y};
  // The pivot's place in the parent's space. For a 1920x1080 parent centred on its origin, anchors
  // (0, 1) and (1, 1), pivot (0.5, 1) and size_delta (0, 80) give a size of 1920x80 with the pivot
  // at (0, 540), the middle of the top edge.
  Vec2 at{a0.x + (a1.x - a0.x) * pivot.x + anchored.x, a0.y + (a1.y - a0.y) * pivot.y + anchored.y};

  Quat q = t.local_rotation();
  Vec3 s = t.local_scale();
  Affine2 local{s.x, 0, 0, s.y, at.x, at.y};
  // Unrotated objects keep the plain scale above. Turns about x or y foreshorten: 60 degrees about
  // y halves the width.
  if (q.x != 0 || q.y != 0 || q.z != 0) {
    // Seen from the front: the rotated axes projected onto the screen plane.
    Vec3 ax = q * Vec3::right();
    Vec3 ay = q * Vec3::up();
    local = {ax.x * s.x, ax.y * s.x, ay.x * s.y, ay.y * s.y, at.x, at.y};
  }
  return {parent.to_screen * local, {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y}};
}

UiFrame canvas_frame(const Canvas& canvas, int screen_width, int screen_height) {
  float s = canvas.scale_for(screen_width, screen_height);
  float w = static_cast<float>(screen_width) / s;
  float h = static_cast<float>(screen_height) / s;
  // The origin is the middle of the screen. At 960x540 and scale 0.5 the rectangle is 1920x1080
  // from (-960, -540), and that corner lands on pixel (0, 0).
  return {{s, 0, 0, s, static_cast<float>(screen_width) * 0.5f,
           static_cast<float>(screen_height) * 0.5f},
          {-w * 0.5f, -h * 0.5f, w, h}};
}

Canvas* root_canvas_of(const GameObject& object) {
  Canvas* root = nullptr;
  for (const GameObject* go = &object; go; go = go->parent())
    if (auto* c = go->get_component<Canvas>()) root = c;
  return root;
}

namespace {

// The frame of `object`, worked out from the root canvas's object down (no list of the chain,
// so a frame asked for every frame costs no allocation).
UiFrame frame_below(const GameObject& object, const GameObject& root_object, const Canvas& root,
                    const Screen& screen) {
  // Ends the recursion, so root_object must be the object itself or one of its ancestors;
  // otherwise the walk would run past the top and dereference a null parent.
  if (&object == &root_object) return canvas_frame(root, screen.width, screen.height);
  return child_frame(frame_below(*object.parent(), root_object, root, screen), object,
                     object.get_component<RectTransform>());
}

}  // namespace

std::optional<UiFrame> resolve_frame(const GameObject& object) {
  const GameObject* root_object = nullptr;
  const Canvas* root = nullptr;
  for (const GameObject* go = &object; go; go = go->parent()) {
    if (auto* c = go->get_component<Canvas>()) {
      // Canvases nested below the root are overwritten here and later laid out as ordinary
      // children, without a scale of their own.
      root = c;
      root_object = go;
    }
  }
  if (!root) return std::nullopt;
  return frame_below(object, *root_object, *root, object.world().screen());
}

}  // namespace engine

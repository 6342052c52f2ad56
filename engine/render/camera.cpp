/*
 * Maps points between world, view, viewport and pixel coordinates for a perspective camera. A
 * world point is moved into view space, divided by its depth and the tangent of half the field of
 * view, then scaled into the pixel rectangle; the screen functions run the same steps backwards.
 * Results are computed on each call from the transform, screen size and settings, so no cached
 * matrix can go stale. Enabling a camera adds it to the RenderSystem, which main() asks for its
 * choice.
 */
#include "engine/render/camera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/world.h"
#include "engine/render/render_system.h"

namespace engine {

namespace {
// At 0 degrees the half-angle tangent is 0 and projecting would divide by it; towards 180 it grows
// without bound.
constexpr float kMinFov = 0.01f;
constexpr float kMaxFov = 179;
constexpr float kMinNear = 1e-4f;
// Keeps points on the camera plane finite: they land far off screen rather than at inf/NaN.
constexpr float kMinDepth = 1e-6f;
}  // namespace

void ViewportRect::describe(TypeBuilder<ViewportRect>& t) {
  t.field("x", &ViewportRect::x)
      .field("y", &ViewportRect::y)
      .field("width", &ViewportRect::width)
      .field("height", &ViewportRect::height);
}

void Camera::set_fov(float degrees) { fov_ = std::clamp(degrees, kMinFov, kMaxFov); }

void Camera::set_clip_planes(float near_plane, float far_plane) {
  near_ = std::max(near_plane, kMinNear);
  // Far is pushed at least 0.1% beyond near, measured from the already clamped near: (-1, -5)
  // gives 0.0001 and 0.0001001.
  far_ = std::max(far_plane, near_ * 1.001f);
}

// Clamps again because describe() exposes fov_ as a plain field, which can be written without
// going through set_fov.
float Camera::tan_half_fov() const {
  return std::tan(std::clamp(fov_, kMinFov, kMaxFov) * kDegToRad * 0.5f);
}

ViewportRect Camera::pixel_rect() const {
  const Screen& s = game_object().world().screen();
  auto w = static_cast<float>(s.width), h = static_cast<float>(s.height);
  return {viewport_.x * w, viewport_.y * h, viewport_.width * w, viewport_.height * h};
}

float Camera::aspect() const {
  if (aspect_ > 0) return aspect_;
  ViewportRect r = pixel_rect();
  // An empty rectangle yields 1, which keeps the divisions by aspect() finite.
  return r.width > 0 && r.height > 0 ? r.width / r.height : 1.0f;
}

Vec3 Camera::to_view(Vec3 world) const {
  // Undoes position and rotation only; the object's scale plays no part.
  return transform().rotation().inverse() * (world - transform().position());
}

Mat4 Camera::view_matrix() const {
  return Mat4::rotation(transform().rotation().inverse()) *
         Mat4::translation(-transform().position());
}

Mat4 Camera::projection_matrix() const {
  float n = std::max(near_, kMinNear);
  return Mat4::perspective(std::clamp(fov_, kMinFov, kMaxFov), aspect(), n,
                           std::max(far_, n * 1.001f));
}

Vec3 Camera::world_to_viewport_point(Vec3 world) const {
  Vec3 v = to_view(world);
  // copysign keeps the point on its own side of the camera while the divisor is held away from
  // zero. The returned z stays unclamped.
  float w = std::fabs(v.z) < kMinDepth ? std::copysign(kMinDepth, v.z) : v.z;
  float t = tan_half_fov();
  float ndc_x = v.x / (w * t * aspect());
  float ndc_y = v.y / (w * t);
  return {(ndc_x + 1) * 0.5f, (ndc_y + 1) * 0.5f, v.z};
}

Vec3 Camera::world_to_screen_point(Vec3 world) const {
  Vec3 p = world_to_viewport_point(world);
  ViewportRect r = pixel_rect();
  return {r.x + p.x * r.width, r.y + p.y * r.height, p.z};
}

Vec3 Camera::screen_to_world_point(Vec3 screen) const {
  ViewportRect r = pixel_rect();
  float ndc_x = r.width > 0 ? (screen.x - r.x) / r.width * 2 - 1 : 0;
  float ndc_y = r.height > 0 ? (screen.y - r.y) / r.height * 2 - 1 : 0;
  float t = tan_half_fov();
  // Offsets grow with depth: at fov 90 on an 800 by 600 screen, pixel (800, 600) at depth 10
  // becomes (13.33, 10, 10).
  Vec3 v{ndc_x * t * aspect() * screen.z, ndc_y * t * screen.z, screen.z};
  return transform().position() + transform().rotation() * v;
}

Ray Camera::screen_point_to_ray(Vec2 screen) const {
  ViewportRect r = pixel_rect();
  float ndc_x = r.width > 0 ? (screen.x - r.x) / r.width * 2 - 1 : 0;
  float ndc_y = r.height > 0 ? (screen.y - r.y) / r.height * 2 - 1 : 0;
  float t = tan_half_fov();
  Vec3 through{ndc_x * t * aspect(), ndc_y * t, 1};  // the point at view depth 1
  Quat q = transform().rotation();
  return {transform().position() + q * (through * near_), (q * through).normalized()};
}

Camera* Camera::main() {
  World* w = World::current();
  return w ? main(*w) : nullptr;
}

Camera* Camera::main(const World& world) {
  auto* rs = world.find_system<RenderSystem>();
  return rs ? rs->main_camera() : nullptr;
}

void Camera::engine_enabled() { game_object().world().system<RenderSystem>().add(*this); }

void Camera::engine_disabled() {
  // Looks the system up without requiring it: when there is none, there is nothing to leave.
  if (auto* rs = game_object().world().find_system<RenderSystem>()) rs->remove(*this);
}

void Camera::describe(TypeBuilder<Camera>& t) {
  t.field("fov", &Camera::fov_)
      .field("near", &Camera::near_)
      .field("far", &Camera::far_)
      .field("depth", &Camera::depth_)
      .field("clear_flags", &Camera::clear_flags_)
      .field("clear_color", &Camera::clear_color_)
      .field("culling_mask", &Camera::culling_mask_)
      .field("viewport", &Camera::viewport_)
      .field("aspect", &Camera::aspect_);
}

}  // namespace engine

// The camera component: a perspective view from its object's transform, with the mapping
// between the world and the screen in pixels (origin bottom-left) that markers, probes and the
// renderer use. The screen size comes from the world, so headless runs set it themselves.
#pragma once

#include <cstdint>

#include "engine/core/game_object.h"
#include "engine/core/math.h"

namespace engine {

class World;

struct Ray {
  Vec3 origin;
  Vec3 direction;  // unit length
  Vec3 point(float distance) const { return origin + direction * distance; }
};

// A part of the screen as fractions of its width and height (0,0 is bottom-left), or in
// pixels where a function says so.
struct ViewportRect {
  float x = 0, y = 0, width = 1, height = 1;
  bool operator==(const ViewportRect&) const = default;
  static void describe(TypeBuilder<ViewportRect>& t);
};

enum class CameraClearFlags { Skybox, SolidColor, DepthOnly, Nothing };

class Camera final : public Component {
 public:
  // Vertical field of view in degrees.
  float fov() const { return fov_; }
  void set_fov(float degrees);
  float near_plane() const { return near_; }
  float far_plane() const { return far_; }
  // Keeps 0 < near < far.
  void set_clip_planes(float near_plane, float far_plane);
  // Cameras draw in increasing depth; a later one draws over an earlier one.
  float depth() const { return depth_; }
  void set_depth(float depth) { depth_ = depth; }
  CameraClearFlags clear_flags() const { return clear_flags_; }
  void set_clear_flags(CameraClearFlags flags) { clear_flags_ = flags; }
  Color clear_color() const { return clear_color_; }
  void set_clear_color(Color c) { clear_color_ = c; }
  // Layers this camera draws (bit n: layer n).
  std::uint32_t culling_mask() const { return static_cast<std::uint32_t>(culling_mask_); }
  void set_culling_mask(std::uint32_t mask) { culling_mask_ = static_cast<int>(mask); }
  ViewportRect viewport() const { return viewport_; }
  void set_viewport(ViewportRect rect) { viewport_ = rect; }
  // Width over height: the one set, or else the camera's pixel rectangle's.
  float aspect() const;
  void set_aspect(float aspect) { aspect_ = aspect > 0 ? aspect : 0; }
  void reset_aspect() { aspect_ = 0; }

  // The viewport in pixels of the world's screen.
  ViewportRect pixel_rect() const;
  // World to view space: left-handed, x right, y up, z along the view.
  Mat4 view_matrix() const;
  // View space to clip space, depth -1 at the near plane and 1 at the far one.
  Mat4 projection_matrix() const;
  Mat4 view_projection_matrix() const { return projection_matrix() * view_matrix(); }

  // x, y in pixels (origin bottom-left), z the distance along the view direction in world
  // units. z <= 0 means the point is not in front of the camera; x and y are then mirrored
  // through the screen centre, as a projection does, and only z should be trusted.
  Vec3 world_to_screen_point(Vec3 world) const;
  // The same with x, y as fractions of the viewport (0..1 on screen).
  Vec3 world_to_viewport_point(Vec3 world) const;
  // The world point at pixel (x, y) and distance z along the view.
  Vec3 screen_to_world_point(Vec3 screen) const;
  // The ray from the near plane through pixel `screen`.
  Ray screen_point_to_ray(Vec2 screen) const;

  // The first switched-on camera on an object tagged "MainCamera", or else the first
  // switched-on camera (in the order they were switched on); null when there is none.
  static Camera* main();
  static Camera* main(const World& world);

  static void describe(TypeBuilder<Camera>& t);

 protected:
  void engine_enabled() override;
  void engine_disabled() override;

 private:
  // Camera-space coordinates of a world point.
  Vec3 to_view(Vec3 world) const;
  float tan_half_fov() const;

  float fov_ = 60;
  float near_ = 0.3f;
  float far_ = 1000;
  float depth_ = 0;
  CameraClearFlags clear_flags_ = CameraClearFlags::Skybox;
  Color clear_color_{0.19f, 0.30f, 0.47f, 0};
  int culling_mask_ = -1;
  ViewportRect viewport_;
  float aspect_ = 0;
};

}  // namespace engine

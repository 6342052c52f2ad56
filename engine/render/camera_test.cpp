/*
 * Checks the camera's projection against pixel values worked out by hand, then checks that the
 * inverse mapping, the rays and the matrices agree with it. The fixture gives each test a fresh
 * world with an 800 by 600 screen and one camera at the origin with a 90 degree field of view, so
 * expected numbers reduce to simple ratios. Later tests change the transform, screen, viewport or
 * aspect and rely on the camera picking that up at once. The last ones cover the choice of main
 * camera and extreme settings.
 */
#include "engine/render/camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "engine/core/world.h"
#include "engine/render/register_types.h"

using namespace engine;

namespace {

constexpr float kTol = 1e-3f;

// Compares by component with one absolute tolerance, which therefore applies to pixels in x and y
// and to world units in z.
void expect_near(Vec3 got, Vec3 want, float tol = kTol) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
}

class CameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    render::register_types(types());
    world.screen() = {800, 600};  // aspect 4:3
    cam = &world.create_object("Cam").add_component<Camera>();
    cam->set_fov(90);  // tan(45°) = 1: a point at depth d reaches the top edge at height d
  }
  World world;
  Camera* cam = nullptr;
};

struct ProjectCase {
  const char* name;
  Vec3 world;
  Vec3 screen;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of its
// raw bytes.
void PrintTo(const ProjectCase& c, std::ostream* os) { *os << c.name; }

class WorldToScreen : public CameraTest, public ::testing::WithParamInterface<ProjectCase> {};

// Hand-computed: with fov 90 and aspect 4/3, a point (x, y, d) lands at
// pixel x = 400 + 400 · x / (d · 4/3), pixel y = 300 + 300 · y / d, depth d.
TEST_P(WorldToScreen, MatchesHandComputedPixels) {
  const ProjectCase& c = GetParam();
  expect_near(cam->world_to_screen_point(c.world), c.screen);
}

// AheadRight: 5 / (10 · 4/3) = 0.375, so x = 400 + 150 = 550. BehindRight divides by a negative
// depth: 5 / (-5 · 4/3) = -0.75, so x = 400 - 300 = 100.
INSTANTIATE_TEST_SUITE_P(
    Points, WorldToScreen,
    ::testing::Values(ProjectCase{"AheadCentre", {0, 0, 10}, {400, 300, 10}},
                      ProjectCase{"AheadRight", {5, 0, 10}, {550, 300, 10}},
                      ProjectCase{"AheadUp", {0, 5, 10}, {400, 450, 10}},
                      ProjectCase{"RightEdge", {40.0f / 3, 0, 10}, {800, 300, 10}},
                      ProjectCase{"LeftEdge", {-40.0f / 3, 0, 10}, {0, 300, 10}},
                      ProjectCase{"TopEdge", {0, 10, 10}, {400, 600, 10}},
                      ProjectCase{"BottomRightCorner", {40.0f / 3, -10, 10}, {800, 0, 10}},
                      ProjectCase{"PastTheLeftEdge", {-20, 0, 10}, {-200, 300, 10}},
                      ProjectCase{"NearAndSmall", {0.1f, 0.1f, 0.5f}, {460, 360, 0.5f}},
                      ProjectCase{"StraightBehind", {0, 0, -5}, {400, 300, -5}},
                      // Behind and to the right: mirrored to the left half, depth negative.
                      ProjectCase{"BehindRight", {5, 0, -5}, {100, 300, -5}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CameraTest, PointOnTheCameraPlaneHasZeroDepthAndFiniteCoordinates) {
  // The depth of 0 is replaced by 1e-6 for the division, so x comes out near 9e8 pixels: huge, yet
  // finite.
  Vec3 p = cam->world_to_screen_point({3, 1, 0});
  EXPECT_EQ(p.z, 0.0f);
  EXPECT_TRUE(std::isfinite(p.x));
  EXPECT_TRUE(std::isfinite(p.y));
  // Exact comparison works here because 0 divided by the substitute depth is still 0, which lands
  // on the centre.
  EXPECT_EQ(cam->world_to_screen_point({0, 0, 0}), (Vec3{400, 300, 0}));
}

TEST_F(CameraTest, FollowsTheCameraTransform) {
  cam->transform().set_position({1, 2, 3});
  cam->transform().set_euler_angles({0, 90, 0});  // looking along +X; right is -Z
  expect_near(cam->world_to_screen_point({11, 2, 3}), {400, 300, 10});
  // Ten units ahead and five to the right, the same view-space point as AheadRight, hence the same
  // pixel.
  expect_near(cam->world_to_screen_point({11, 2, -2}), {550, 300, 10});
  expect_near(cam->world_to_screen_point({11, 12, 3}), {400, 600, 10});
  expect_near(cam->world_to_screen_point({-4, 2, 3}), {400, 300, -5});
  // The camera's scale does not bend the view.
  cam->transform().set_local_scale({3, 3, 3});
  expect_near(cam->world_to_screen_point({11, 2, -2}), {550, 300, 10});
}

TEST_F(CameraTest, NarrowerFieldOfViewAndOtherScreenSizes) {
  cam->set_fov(60);
  // The height of the top edge at depth 10 is tan(30°) · 10, about 5.77.
  float top = std::tan(30 * kDegToRad) * 10;
  expect_near(cam->world_to_screen_point({0, top, 10}), {400, 600, 10});
  world.screen() = {1000, 500};  // aspect 2
  cam->set_fov(90);
  expect_near(cam->world_to_screen_point({20, 10, 10}), {1000, 500, 10});
  cam->set_aspect(1);  // a fixed aspect overrides the screen's
  // With aspect 1 the point gives 10 / (10 · 1) = 1, the right edge. The pixel rectangle is still
  // 1000 wide, so only the horizontal scale changes.
  expect_near(cam->world_to_screen_point({10, 0, 10}), {1000, 250, 10});
}

TEST_F(CameraTest, ViewportRectanglePlacesTheImageOnPartOfTheScreen) {
  cam->set_viewport({0.5f, 0, 0.5f, 1});  // right half: 400 × 600 pixels, aspect 2/3
  EXPECT_EQ(cam->pixel_rect(), (ViewportRect{400, 0, 400, 600}));
  expect_near(cam->world_to_screen_point({0, 0, 10}), {600, 300, 10});
  // 6.67 / (10 · 2/3) = 1, the right edge of the viewport: 400 + 400 = 800 in screen pixels, but 1
  // as a viewport fraction.
  expect_near(cam->world_to_screen_point({20.0f / 3, 0, 10}), {800, 300, 10});
  expect_near(cam->world_to_viewport_point({20.0f / 3, 0, 10}), {1, 0.5f, 10});
}

TEST_F(CameraTest, ScreenPointToRayStartsOnTheNearPlane) {
  Ray centre = cam->screen_point_to_ray({400, 300});
  expect_near(centre.origin, {0, 0, 0.3f});
  expect_near(centre.direction, {0, 0, 1});

  Ray corner = cam->screen_point_to_ray({800, 600});  // through (4/3, 1, 1) at depth 1
  float len = std::sqrt(16.0f / 9 + 2);
  // The near plane is at 0.3, so the origin is (4/3, 1, 1) · 0.3. It lies further than 0.3 from
  // the camera, since near is measured along the view and not along the ray.
  expect_near(corner.origin, {0.4f, 0.3f, 0.3f});
  expect_near(corner.direction, {4.0f / 3 / len, 1 / len, 1 / len});
}

TEST_F(CameraTest, ScreenAndWorldConversionsRoundTrip) {
  cam->transform().set_position({-2, 1.5f, 7});
  cam->transform().set_euler_angles({20, -35, 5});
  for (Vec3 s : {Vec3{0, 0, 1}, Vec3{123, 456, 9}, Vec3{800, 600, 50}, Vec3{400, 300, 0.5f}}) {
    Vec3 w = cam->screen_to_world_point(s);
    // The tolerance is looser than kTol because float error from the rotations is magnified when
    // it is scaled up to pixels.
    expect_near(cam->world_to_screen_point(w), s, 0.02f);
    Ray r = cam->screen_point_to_ray({s.x, s.y});
    // Points along the ray share one pixel but differ in depth, so only x and y are compared.
    Vec3 along = cam->world_to_screen_point(r.point(5));
    EXPECT_NEAR(along.x, s.x, 0.02f);
    EXPECT_NEAR(along.y, s.y, 0.02f);
    EXPECT_NEAR(r.direction.length(), 1, 1e-5);
  }
}

TEST_F(CameraTest, MatricesAgreeWithTheDirectProjection) {
  cam->transform().set_position({4, -1, 2});
  cam->transform().set_euler_angles({-10, 160, 0});
  cam->set_clip_planes(0.5f, 200);
  Mat4 vp = cam->view_projection_matrix();
  for (Vec3 s : {Vec3{10, 20, 3}, Vec3{400, 300, 100}, Vec3{790, 5, 0.6f}}) {
    Vec3 w = cam->screen_to_world_point(s);
    Vec4 clip = vp * Vec4{w.x, w.y, w.z, 1};
    // The perspective matrix puts view depth in clip w; dividing by it gives -1..1, which half the
    // screen size, 400 or 300, turns into pixels.
    EXPECT_NEAR(clip.w, s.z, 1e-3);
    EXPECT_NEAR((clip.x / clip.w + 1) * 400, s.x, 0.02);
    EXPECT_NEAR((clip.y / clip.w + 1) * 300, s.y, 0.02);
  }
  // Near and far planes map to clip depths -1 and 1.
  Vec3 n = cam->screen_to_world_point({400, 300, 0.5f});
  Vec3 f = cam->screen_to_world_point({400, 300, 200});
  Vec4 cn = vp * Vec4{n.x, n.y, n.z, 1}, cf = vp * Vec4{f.x, f.y, f.z, 1};
  EXPECT_NEAR(cn.z / cn.w, -1, 1e-3);
  EXPECT_NEAR(cf.z / cf.w, 1, 1e-3);
}

TEST_F(CameraTest, MainIsTheTaggedCameraElseTheFirstSwitchedOn) {
  EXPECT_EQ(Camera::main(world), cam);
  auto& tagged_obj = world.create_object("Player Cam");
  tagged_obj.set_tag("MainCamera");
  auto& tagged = tagged_obj.add_component<Camera>();
  EXPECT_EQ(Camera::main(world), &tagged);
  // Switching off the component and deactivating its object must both take a camera out of the
  // running, so each way is tried once.
  tagged.set_enabled(false);
  EXPECT_EQ(Camera::main(world), cam);
  cam->game_object().set_active(false);
  EXPECT_EQ(Camera::main(world), nullptr);
  // main() without arguments looks at World::current(), so this world has to be made current
  // first.
  world.make_current();
  tagged.set_enabled(true);
  EXPECT_EQ(Camera::main(), &tagged);
}

TEST_F(CameraTest, SettingsStayUsable) {
  cam->set_fov(0);
  EXPECT_GT(cam->fov(), 0);
  cam->set_fov(500);
  EXPECT_LT(cam->fov(), 180);
  cam->set_clip_planes(-1, -5);
  EXPECT_GT(cam->near_plane(), 0);
  EXPECT_GT(cam->far_plane(), cam->near_plane());
  // An empty screen makes the aspect fall back to 1, so the projection still divides by a nonzero
  // number and the empty rectangle scales x and y to 0.
  world.screen() = {0, 0};
  Vec3 p = cam->world_to_screen_point({1, 1, 10});
  EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
}

}  // namespace

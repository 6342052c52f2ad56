/*
 * Pins down the collision geometry against hand-worked answers: building shapes from a pose, ray
 * casts, closest points, overlaps, capsule contacts and capsule sweeps. Where many shape
 * combinations share one check, a table of named rows is looped over and each row is traced, so a
 * failure says which row broke. The closest point between a segment and a box has no simple hand
 * answer for random input, so it is compared with dense sampling instead. The tests share no state
 * and can run in any order.
 */
#include "engine/physics/geometry.h"

#include <gtest/gtest.h>

#include <random>

namespace engine::physics {
namespace {

// Absolute tolerance for values of a few units. Sampled and swept results are checked with looser
// tolerances passed in by their tests.
constexpr float kTol = 1e-4f;

// Compares component by component. A failure is reported at a line in this helper, so callers that
// loop need SCOPED_TRACE to show which row it came from.
void expect_near(Vec3 a, Vec3 b, float tol = kTol) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

// An identity rotation keeps the box axes on the world axes, so expected faces can be read
// straight from centre plus or minus half extents.
Box axis_box(Vec3 centre, Vec3 half) { return Box::from_rotation(centre, Quat::identity(), half); }

TEST(ShapeFromPose, BoxFollowsTranslationRotationAndScale) {
  // The local centre (1, 0, 0) is scaled to (2, 0, 0), turned by the yaw to (0, 0, -2), then moved
  // by the position to (10, 0, -2). The -4 checks that a negative scale still gives a positive
  // extent.
  Pose pose{{10, 0, 0}, Quat::angle_axis(90, Vec3::up()), {2, 3, -4}};
  Box b = make_box(pose, {1, 0, 0}, {1, 1, 1});
  // Local +X becomes world -Z after a 90 degree yaw in a left-handed world.
  expect_near(b.centre, {10, 0, -2});
  // Half of size 1 times the scale magnitudes 2, 3 and 4.
  expect_near(b.half_extents, {1, 1.5f, 2});
  expect_near(b.axes[0], {0, 0, -1});
  Aabb a = bounds(b);
  // After the yaw the local Z half extent of 2 lies along world X and the local X half extent of 1
  // along world Z, hence x = 10 ± 2 and z = -2 ± 1.
  expect_near(a.min, {8, -1.5f, -3});
  expect_near(a.max, {12, 1.5f, -1});
}

TEST(ShapeFromPose, SphereTakesTheLargestScale) {
  // The sign of the scale matters for the centre but not for the radius: y is 1 + 1 * -3 = -2,
  // while the radius is 0.5 * 3 = 1.5.
  Sphere s = make_sphere({{0, 1, 0}, Quat::identity(), {1, -3, 2}}, {0, 1, 0}, 0.5f);
  expect_near(s.centre, {0, -2, 0});
  EXPECT_NEAR(s.radius, 1.5f, kTol);
}

TEST(ShapeFromPose, CapsuleAlongEachAxis) {
  struct Case {
    int direction;
    Vec3 scale;
    Vec3 a, b;
    float radius;
  };
  // Half the segment is half the scaled height minus the radius. In the second row the height is 4
  // * 0.5 = 2 and the radius 0.5 * 2 = 1, so the segment shrinks to a point. In the last row it is
  // 8 / 2 - 0.5 = 3.5.
  const Case cases[] = {
      // Height 4 along Y, radius 0.5: segment from y=-1.5 to 1.5.
      {1, {1, 1, 1}, {0, -1.5f, 0}, {0, 1.5f, 0}, 0.5f},
      // Radius scales with the larger cross-axis scale, height with the axis scale.
      {1, {2, 0.5f, 1}, {0, 0, 0}, {0, 0, 0}, 1.0f},
      {0, {1, 1, 1}, {-1.5f, 0, 0}, {1.5f, 0, 0}, 0.5f},
      {2, {1, 1, 2}, {0, 0, -3.5f}, {0, 0, 3.5f}, 0.5f},
  };
  for (const Case& c : cases) {
    Capsule cap = make_capsule({{}, Quat::identity(), c.scale}, {}, 0.5f, 4, c.direction);
    SCOPED_TRACE(c.direction);
    expect_near(cap.a, c.a);
    expect_near(cap.b, c.b);
    EXPECT_NEAR(cap.radius, c.radius, kTol);
  }
}

TEST(ShapeFromPose, CapsuleRotatesWithItsObject) {
  Capsule cap = make_capsule({{0, 0, 0}, Quat::angle_axis(90, Vec3::forward()), Vec3::one()},
                             {0, 1, 0}, 0.5f, 2, 1);
  // Rolling 90 degrees about Z turns local +Y towards world -X.
  expect_near(cap.centre(), {-1, 0, 0});
  // Height 2 less two radii of 0.5 leaves a segment of length 1, now along X. The absolute value
  // keeps the check independent of which end is `a`.
  EXPECT_NEAR(std::fabs(cap.a.x - cap.b.x), 1.0f, kTol);
}

// On rows with `hits` false, `distance` and `normal` are fillers that the loop does not compare.
struct RayCase {
  const char* name;
  Shape shape;
  Vec3 origin, direction;
  float max_distance;
  bool hits;
  float distance;
  Vec3 normal;
};

TEST(Raycast, TableOfShapes) {
  // The yaw turns an edge towards the ray origin at z = 5 - sqrt(2). The ray is shifted 0.1 along
  // X, so it meets the 45 degree face 0.1 further on, at about 3.686, and has one clear normal
  // instead of landing on the edge.
  Box rotated = Box::from_rotation({0, 0, 5}, Quat::angle_axis(45, Vec3::up()), {1, 1, 1});
  const RayCase cases[] = {
      {"box front face",
       axis_box({0, 0, 5}, {1, 1, 1}),
       {0, 0, 0},
       {0, 0, 1},
       10,
       true,
       4,
       {0, 0, -1}},
      {"box beyond max", axis_box({0, 0, 5}, {1, 1, 1}), {0, 0, 0}, {0, 0, 1}, 3.9f, false, 0, {}},
      {"box behind", axis_box({0, 0, -5}, {1, 1, 1}), {0, 0, 0}, {0, 0, 1}, 10, false, 0, {}},
      {"box from inside", axis_box({0, 0, 0}, {1, 1, 1}), {0, 0, 0}, {0, 0, 1}, 10, false, 0, {}},
      {"box parallel outside",
       axis_box({0, 0, 5}, {1, 1, 1}),
       {0, 2, 0},
       {0, 0, 1},
       10,
       false,
       0,
       {}},
      {"box top from above",
       axis_box({3, 0, 0}, {1, 1, 1}),
       {3, 5, 0},
       {0, -1, 0},
       10,
       true,
       4,
       {0, 1, 0}},
      {"rotated box face",
       rotated,
       {0.1f, 0, 0},
       {0, 0, 1},
       10,
       true,
       5 - std::sqrt(2.0f) + 0.1f,
       Vec3{1, 0, -1}.normalized()},
      {"sphere", Sphere{{0, 0, 5}, 1}, {0, 0, 0}, {0, 0, 1}, 10, true, 4, {0, 0, -1}},
      {"sphere miss", Sphere{{0, 2, 5}, 1}, {0, 0, 0}, {0, 0, 1}, 10, false, 0, {}},
      {"sphere from inside", Sphere{{0, 0, 0}, 1}, {0, 0, 0}, {0, 0, 1}, 10, false, 0, {}},
      {"capsule side",
       Capsule{{0, -1, 5}, {0, 1, 5}, 0.5f},
       {0, 0.5f, 0},
       {0, 0, 1},
       10,
       true,
       4.5f,
       {0, 0, -1}},
      {"capsule cap",
       Capsule{{0, -1, 5}, {0, 1, 5}, 0.5f},
       {0, 10, 5},
       {0, -1, 0},
       10,
       true,
       8.5f,
       {0, 1, 0}},
      {"capsule along axis from below",
       Capsule{{0, 1, 0}, {0, 3, 0}, 0.5f},
       {0, -2, 0},
       {0, 1, 0},
       10,
       true,
       2.5f,
       {0, -1, 0}},
      {"capsule from inside",
       Capsule{{0, -1, 0}, {0, 1, 0}, 0.5f},
       {0, 0.9f, 0},
       {1, 0, 0},
       10,
       false,
       0,
       {}},
      {"capsule degenerate",
       Capsule{{0, 0, 5}, {0, 0, 5}, 1},
       {0, 0, 0},
       {0, 0, 1},
       10,
       true,
       4,
       {0, 0, -1}},
  };
  for (const RayCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto hit = raycast(c.shape, c.origin, c.direction, c.max_distance);
    // ASSERT rather than EXPECT: a wrong hit or miss ends the test here, before the remaining
    // fields are compared.
    ASSERT_EQ(hit.has_value(), c.hits);
    if (!hit) continue;
    EXPECT_NEAR(hit->distance, c.distance, kTol);
    expect_near(hit->normal, c.normal);
    expect_near(hit->point, c.origin + c.direction * c.distance);
  }
}

TEST(Raycast, AabbSlabAlongAFacePlane) {
  Aabb box{{0, 0, 0}, {1, 1, 1}};
  // A ray lying exactly in the y=1 plane grazes the box top; it must not be lost to NaNs.
  Vec3 dir{1, 0, 0};
  // Y and Z of the direction are zero, so this runs the marker path of safe_inverse in two slabs
  // at once. The X slab is entered after 1 unit.
  auto t = raycast(box, {-1, 1, 0.5f}, safe_inverse(dir), 10);
  ASSERT_TRUE(t.has_value());
  EXPECT_NEAR(*t, 1, kTol);
  // Just 0.01 above the top face the parallel ray must miss, which shows that the grazing hit does
  // not come from a loose slab test.
  EXPECT_FALSE(raycast(box, {-1, 1.01f, 0.5f}, safe_inverse(dir), 10).has_value());
  // The box is entered 3 units along the ray, beyond the limit of 1.5.
  EXPECT_FALSE(raycast(box, {-3, 0.5f, 0.5f}, safe_inverse(dir), 1.5f).has_value());
}

// Brute force over many samples of the segment: the exact answer can only be smaller.
TEST(ClosestSegmentBox, MatchesSampledMinimum) {
  // The fixed seed makes each run draw the same sequence from the generator.
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(-3, 3);
  for (int i = 0; i < 300; ++i) {
    // Half extents fall between 0.2 and 1.2, so the random boxes are never flat.
    Box b = Box::from_rotation(
        {u(rng), u(rng), u(rng)}, Quat::euler(u(rng) * 60, u(rng) * 60, u(rng) * 60),
        {0.2f + std::fabs(u(rng)) / 3, 0.2f + std::fabs(u(rng)) / 3, 0.2f + std::fabs(u(rng)) / 3});
    Vec3 p0{u(rng), u(rng), u(rng)}, p1{u(rng), u(rng), u(rng)};
    SegmentClosest c = closest_segment_box(p0, p1, b);
    float sampled = 1e9f;
    // Both ends are sampled. The longest possible segment is about 10.4, so samples lie at most
    // 0.0052 apart and the sampled minimum can exceed the true one by about 0.0026, well inside
    // the 0.01 allowed below.
    for (int k = 0; k <= 2000; ++k) {
      Vec3 p = lerp(p0, p1, k / 2000.0f);
      sampled = std::min(sampled, distance(p, closest_point_on_box(b, p)));
    }
    EXPECT_LE(c.distance, sampled + 1e-4f);
    EXPECT_GE(c.distance, sampled - 0.01f);
    // The two returned points must agree with the returned distance, and the shape point must be
    // the box's own closest point to the segment point.
    EXPECT_NEAR(distance(c.on_segment, c.on_shape), c.distance, 1e-3f);
    expect_near(closest_point_on_box(b, c.on_segment), c.on_shape, 1e-3f);
  }
}

TEST(ClosestSegmentSegment, ParallelAndCrossing) {
  // The second segment passes over the middle of the first at x = 1, one unit above it.
  auto c = closest_segment_segment({0, 0, 0}, {2, 0, 0}, {1, 1, -1}, {1, 1, 1});
  EXPECT_NEAR(c.distance, 1, kTol);
  expect_near(c.on_segment, {1, 0, 0});
  // Parallel lines have no single closest pair, so the ends decide: (2, 0, 0) to (3, 1, 0) gives
  // sqrt(2).
  auto p = closest_segment_segment({0, 0, 0}, {2, 0, 0}, {3, 1, 0}, {5, 1, 0});
  EXPECT_NEAR(p.distance, std::sqrt(2.0f), kTol);
}

struct OverlapCase {
  const char* name;
  Shape a, b;
  float margin;
  bool overlap;
};

TEST(Overlaps, TableOfPairs) {
  // Its slanted faces satisfy |x| + |z| = sqrt(2), about 1.414. The small box at 1.3 has its
  // nearest corner at (1, 1), sum 2, and stays clear; at 1.0 the corner is (0.7, 0.7), sum 1.4,
  // and just reaches in.
  Box diamond = Box::from_rotation({0, 0, 0}, Quat::angle_axis(45, Vec3::up()), {1, 1, 1});
  Box tilted = Box::from_rotation({0, 0, 0}, Quat::euler(30, 40, 50), {0.5f, 0.5f, 0.5f});
  const OverlapCase cases[] = {
      {"spheres apart", Sphere{{0, 0, 0}, 1}, Sphere{{2.1f, 0, 0}, 1}, 0, false},
      {"spheres within margin", Sphere{{0, 0, 0}, 1}, Sphere{{2.1f, 0, 0}, 1}, 0.2f, true},
      {"spheres touching", Sphere{{0, 0, 0}, 1}, Sphere{{2, 0, 0}, 1}, 0, true},
      {"sphere box corner gap", Sphere{{1.8f, 1.8f, 0}, 1}, axis_box({}, {1, 1, 1}), 0, false},
      {"sphere box face", Sphere{{1.9f, 0, 0}, 1}, axis_box({}, {1, 1, 1}), 0, true},
      {"box sphere order", axis_box({}, {1, 1, 1}), Sphere{{1.9f, 0, 0}, 1}, 0, true},
      {"capsule sphere", Capsule{{0, -1, 0}, {0, 1, 0}, 0.5f}, Sphere{{1.4f, 1, 0}, 1}, 0, true},
      {"capsule capsule crossed", Capsule{{-1, 0, 0}, {1, 0, 0}, 0.2f},
       Capsule{{0, 0.5f, -1}, {0, 0.5f, 1}, 0.2f}, 0, false},
      {"capsule capsule crossed close", Capsule{{-1, 0, 0}, {1, 0, 0}, 0.3f},
       Capsule{{0, 0.5f, -1}, {0, 0.5f, 1}, 0.3f}, 0, true},
      {"capsule box", Capsule{{2, -5, 0}, {2, 5, 0}, 0.5f}, axis_box({}, {1.6f, 1, 1}), 0, true},
      {"capsule box apart", Capsule{{2.2f, -5, 0}, {2.2f, 5, 0}, 0.5f}, axis_box({}, {1.6f, 1, 1}),
       0, false},
      {"boxes separated", axis_box({}, {1, 1, 1}), axis_box({2.5f, 0, 0}, {1, 1, 1}), 0, false},
      {"boxes touching", axis_box({}, {1, 1, 1}), axis_box({2, 0, 0}, {1, 1, 1}), 0, true},
      // Their AABBs overlap, the diamond's slanted face does not reach the other box.
      {"diamond clear of box", diamond, axis_box({1.3f, 0, 1.3f}, {0.3f, 0.3f, 0.3f}), 0, false},
      {"diamond into box", diamond, axis_box({1.0f, 0, 1.0f}, {0.3f, 0.3f, 0.3f}), 0, true},
      {"tilted inside big box", tilted, axis_box({}, {3, 3, 3}), 0, true},
      // Crossed edges: only the axis across both edges separates them.
      {"edges crossed apart", Box::from_rotation({}, Quat::euler(0, 0, 45), {1, 1, 1}),
       Box::from_rotation({0, 2 * std::sqrt(2.0f) + 0.05f, 0}, Quat::euler(45, 0, 0), {1, 1, 1}), 0,
       false},
      {"edges crossed touching", Box::from_rotation({}, Quat::euler(0, 0, 45), {1, 1, 1}),
       Box::from_rotation({0, 2 * std::sqrt(2.0f) - 0.05f, 0}, Quat::euler(45, 0, 0), {1, 1, 1}), 0,
       true},
  };
  for (const OverlapCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(overlaps(c.a, c.b, c.margin), c.overlap);
  }
}

TEST(CapsuleContact, PushesOutOfBoxThroughTheNearestFace) {
  // Capsule core buried near the top face of a floor slab.
  Box floor = axis_box({0, -1, 0}, {10, 1, 10});
  // The floor's top is y = 0. The lower end centre is 0.2 below it and the radius adds 0.5, so
  // leaving through the top takes 0.7.
  auto c = capsule_contact({{0, -0.2f, 0}, {0, 1, 0}, 0.5f}, floor);
  ASSERT_TRUE(c.has_value());
  expect_near(c->normal, {0, 1, 0});
  EXPECT_NEAR(c->depth, 0.7f, kTol);
  // Segment outside the box but the radius reaches in.
  auto side = capsule_contact({{1.3f, 0, 0}, {1.3f, 1, 0}, 0.5f}, axis_box({}, {1, 1, 1}));
  ASSERT_TRUE(side.has_value());
  expect_near(side->normal, {1, 0, 0});
  EXPECT_NEAR(side->depth, 0.2f, kTol);
  // The gap here is 1 - 0.5 = 0.5. Without a margin that is no contact; with a margin of 0.6 the
  // same gap is reported as depth -0.5.
  EXPECT_FALSE(capsule_contact({{2, 0, 0}, {2, 1, 0}, 0.5f}, axis_box({}, {1, 1, 1})));
  auto near = capsule_contact({{2, 0, 0}, {2, 1, 0}, 0.5f}, axis_box({}, {1, 1, 1}), 0.6f);
  ASSERT_TRUE(near.has_value());
  EXPECT_NEAR(near->depth, -0.5f, kTol);
}

TEST(SweepCapsule, StopsAtSkinFromEachShape) {
  Capsule cap{{0, 0.5f, 0}, {0, 1.5f, 0}, 0.5f};
  struct Case {
    const char* name;
    Shape shape;
    float expected_travel;  // along +X, to a gap of exactly the skin
  };
  // Travel is the gap along X less the skin: box face at 2 minus radius 0.5; sphere 3 - 0.5 - 0.5;
  // capsule 3 - 0.25 - 0.5.
  const Case cases[] = {
      {"box", axis_box({3, 1, 0}, {1, 2, 1}), 1.5f - 0.01f},
      {"sphere", Sphere{{3, 1, 0}, 0.5f}, 2.0f - 0.01f},
      {"capsule", Capsule{{3, 0, 0}, {3, 2, 0}, 0.25f}, 2.25f - 0.01f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto hit = sweep_capsule(cap, {4, 0, 0}, c.shape, 0.01f);
    ASSERT_TRUE(hit.has_value());
    EXPECT_NEAR(hit->fraction * 4, c.expected_travel, 2e-3f);
    expect_near(hit->normal, {-1, 0, 0}, 1e-3f);
  }
}

TEST(SweepCapsule, IgnoresContactsTheMoveDoesNotPressInto) {
  Box floor = axis_box({0, -1, 0}, {10, 1, 10});
  Capsule resting{{0, 0.505f, 0}, {0, 1.505f, 0}, 0.5f};  // 5 mm above the floor
  // The capsule starts inside the 0.01 skin, so a sweep that looked only at the gap would stop at
  // once. Sliding along the floor and lifting off it must both stay free.
  EXPECT_FALSE(sweep_capsule(resting, {1, 0, 0}, floor, 0.01f));
  EXPECT_FALSE(sweep_capsule(resting, {0, 1, 0}, floor, 0.01f));
  auto down = sweep_capsule(resting, {0, -1, 0}, floor, 0.01f);
  ASSERT_TRUE(down.has_value());
  // Pressing down from inside the skin allows no travel at all.
  EXPECT_EQ(down->fraction, 0);
  // A move that misses entirely.
  EXPECT_FALSE(sweep_capsule(resting, {0, 0, 1}, axis_box({3, 1, 0}, {1, 1, 1}), 0.01f));
}

TEST(SweepCapsule, ConvergesAtGrazingAngles) {
  // The half width of 400 keeps the wall in front of the capsule for the whole 160 units of
  // sideways travel.
  Box wall = axis_box({0, 1, 5}, {400, 2, 0.5f});
  Capsule cap{{0, 0.5f, 0}, {0, 1.5f, 0}, 0.5f};
  // Approach at about 1.5 degrees: the gap closes slowly along the move.
  Vec3 motion{160, 0, 4.2f};
  auto hit = sweep_capsule(cap, motion, wall, 0.01f);
  ASSERT_TRUE(hit.has_value());
  // The wall's face is at z = 4.5, so the centre should stop at 3.99, a fraction of 0.95. Checking
  // z instead of the fraction puts the tolerance in units of the gap.
  float z = cap.a.z + motion.z * hit->fraction;
  EXPECT_NEAR(z, 4.5f - 0.5f - 0.01f, 2e-3f);
}

}  // namespace
}  // namespace engine::physics

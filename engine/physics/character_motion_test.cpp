/*
 * Drives move_capsule through small hand-built worlds and checks the displacement, collision flags
 * and contacts it returns. The fixture adds a floor before each test, and its move helper fills in
 * the skin width, grounded state and own collider before making the call. Most tests add an
 * obstacle, make one or two moves and compare the outcome with a position worked out from the
 * geometry, radius and skin. The stairs test has its own world and works like a game loop, feeding
 * each result's displacement and ground contact into the next frame.
 */
#include "engine/physics/character_motion.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace engine::physics {
namespace {

constexpr float kSkin = 0.01f;
constexpr float kRadius = 0.5f;

Box box_between(Vec3 lo, Vec3 hi) {
  return Box::from_rotation((lo + hi) * 0.5f, Quat::identity(), (hi - lo) * 0.5f);
}

// A floor whose top is y = 0 and an upright capsule (radius 0.5, height 2) standing on it.
class CharacterMotionTest : public ::testing::Test {
 protected:
  void SetUp() override { floor_ = world_.add(box_between({-20, -1, -20}, {20, 0, 20}), 0, false); }

  // The lower sphere centre sits one radius plus the skin above the foot, so a capsule at foot
  // height 0 starts where a downward sweep would leave it: centres at y 0.51 and 1.51, bottom at
  // 0.01.
  static Capsule standing_at(Vec3 foot) {
    return {foot + Vec3{0, kRadius + kSkin, 0}, foot + Vec3{0, 2 - kRadius + kSkin, 0}, kRadius};
  }

  // The other settings keep their defaults, so tests rely on a step offset of 0.3 and a slope
  // limit of 45 degrees. Grounded defaults to true because the step lift is skipped without it.
  MoveResult move(const Capsule& c, Vec3 delta, bool grounded = true) {
    MoveSettings s;
    s.skin_width = kSkin;
    s.was_grounded = grounded;
    s.ignore = self_;
    return move_capsule(world_, c, delta, s);
  }

  static bool touched(const MoveResult& r, ColliderId id) {
    return std::any_of(r.contacts.begin(), r.contacts.end(),
                       [&](const MoveContact& c) { return c.collider == id; });
  }

  CollisionWorld world_;
  ColliderId floor_ = kNoCollider;
  ColliderId self_ = kNoCollider;
};

TEST_F(CharacterMotionTest, FreeMoveGoesAllTheWay) {
  auto r = move(standing_at({0, 0, 0}), {1, 0, 2});
  EXPECT_NEAR(r.displacement.x, 1, 1e-4f);
  EXPECT_NEAR(r.displacement.z, 2, 1e-4f);
  EXPECT_NEAR(r.displacement.y, 0, 2e-3f);
  // Stepping logic comes back down onto the floor it started on.
  EXPECT_TRUE(r.collided(CollidedBelow));
  EXPECT_FALSE(r.collided(CollidedSides));
}

TEST_F(CharacterMotionTest, SlidesAlongAWall) {
  ColliderId wall = world_.add(box_between({2, 0, -10}, {3, 3, 10}), 0, false);
  auto r = move(standing_at({0, 0, 0}), {3, -0.05f, 3});
  // The wall face is at x = 2 and the capsule's side stops a skin short of it, so its centre
  // travels 2 - 0.5 - 0.01 = 1.49.
  EXPECT_NEAR(r.displacement.x, 2 - kRadius - kSkin, 2e-3f);
  // Sliding keeps the whole of the move along the wall.
  EXPECT_NEAR(r.displacement.z, 3, 2e-3f);
  EXPECT_TRUE(r.collided(CollidedSides));
  EXPECT_TRUE(r.collided(CollidedBelow));
  ASSERT_TRUE(touched(r, wall));
  // Dereferencing the search result relies on the ASSERT above, which leaves the test when the
  // wall has no contact.
  const MoveContact& c = *std::find_if(r.contacts.begin(), r.contacts.end(),
                                       [&](const MoveContact& m) { return m.collider == wall; });
  EXPECT_NEAR(c.normal.x, -1, 1e-3f);
  EXPECT_NEAR(c.point.x, 2, 1e-3f);
}

TEST_F(CharacterMotionTest, StoppedByAnInnerCorner) {
  ColliderId east = world_.add(box_between({2, 0, -10}, {3, 3, 10}), 0, false);
  ColliderId north = world_.add(box_between({-10, 0, 2}, {10, 3, 3}), 0, false);
  // The north wall is met first, after about 1.49 / 4 = 0.37 of the move, with x near 1.12. The
  // remaining motion then slides along x until the east wall takes away what is left.
  auto r = move(standing_at({0, 0, 0}), {3, 0, 4});
  EXPECT_NEAR(r.displacement.x, 2 - kRadius - kSkin, 2e-3f);
  EXPECT_NEAR(r.displacement.z, 2 - kRadius - kSkin, 2e-3f);
  EXPECT_TRUE(touched(r, east));
  EXPECT_TRUE(touched(r, north));
  // Pushing on into the corner does not creep or jitter.
  Capsule there = standing_at({r.displacement.x, 0, r.displacement.z});
  auto again = move(there, {0.5f, 0, 0.5f});
  EXPECT_NEAR(again.displacement.x, 0, 1e-3f);
  EXPECT_NEAR(again.displacement.z, 0, 1e-3f);
}

TEST_F(CharacterMotionTest, ClimbsStepsUpToTheStepOffset) {
  struct Case {
    float height;
    bool grounded;
    bool climbs;
  };
  // The first two heights are below the 0.3 step offset and the third is above it. The last would
  // fit, but an airborne capsule gets no lift.
  const Case cases[] = {
      {0.2f, true, true}, {0.29f, true, true}, {0.6f, true, false}, {0.2f, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "height " << c.height << " grounded " << c.grounded);
    ColliderId step = world_.add(box_between({1, 0, -2}, {4, c.height, 2}), 0, false);
    auto r = move(standing_at({0, 0, 0}), {2, -0.01f, 0}, c.grounded);
    if (c.climbs) {
      EXPECT_NEAR(r.displacement.x, 2, 1e-3f);
      EXPECT_NEAR(r.displacement.y, c.height, 3e-3f);
      EXPECT_TRUE(r.collided(CollidedBelow));
      EXPECT_TRUE(touched(r, step));
    } else {
      // When the round bottom meets the step's edge, the normal leans upwards. In the airborne 0.2
      // case its y is about 0.6, under cos 45 = 0.707, so the side pass flattens it and treats the
      // edge as a wall instead of riding up over it.
      EXPECT_LT(r.displacement.x, 1.0f);
      EXPECT_LT(r.displacement.y, c.height * 0.75f);
      EXPECT_TRUE(r.collided(CollidedSides));
    }
    // The cases share one world, so a box left behind would block the next case.
    world_.remove(step);
  }
}

// Treads shallower than the capsule is wide, walked up a frame at a time at walking pace: each
// frame's lift carries the foot only a few centimetres over the next tread, so it comes down on
// that tread's edge before its flat top.
TEST(CharacterMotionStairs, ClimbsTreadsNarrowerThanItselfAtWalkingPace) {
  constexpr float kRise = 0.206f, kRun = 0.28f, kR = 0.35f;
  constexpr int kSteps = 8;
  CollisionWorld world;
  world.add(box_between({-20, -1, -20}, {20, 0, 20}), 0, false);
  for (int i = 0; i < kSteps; ++i) {
    float x0 = 1 + i * kRun;
    // The boxes are nested: each starts one run further along and is one rise taller, and all end
    // at the same x, which leaves a flat landing 8 * 0.206 = 1.648 high.
    world.add(box_between({x0, 0, -1}, {kSteps * kRun + 4, (i + 1) * kRise, 1}), 0, false);
  }
  const float top = kSteps * kRise, end_x = 1 + kSteps * kRun + 1;
  for (float speed : {1.2f, 2.0f, 4.0f}) {
    SCOPED_TRACE(testing::Message() << speed << " m/s");
    Capsule c{{0, kR + kSkin, 0}, {0, 1.8f - kR + kSkin, 0}, kR};
    MoveSettings s;
    s.skin_width = kSkin;
    s.step_offset = 0.3f;
    s.was_grounded = true;
    const float dt = 1.0f / 60;
    float fall = 0;
    int frames = 0;
    // The frame cap, 20 seconds of simulated time, ends the loop if the capsule gets stuck.
    for (; frames < 1200 && c.a.x < end_x; ++frames) {
      // On the ground a constant 2 units per second presses down about 0.033 a frame, enough to
      // keep finding the floor; in the air the speed builds up from there.
      fall = s.was_grounded ? 2.0f : fall + 9.81f * dt;
      MoveResult r = move_capsule(world, c, {speed * dt, -fall * dt, 0}, s);
      c = c.translated(r.displacement);
      // Losing the ground here also turns off the step lift for the next frame, so one missed
      // landing can stall the climb.
      s.was_grounded = r.collided(CollidedBelow);
    }
    EXPECT_GE(c.a.x, end_x) << "stuck at x " << c.a.x << " y " << c.a.y - kR - kSkin;
    EXPECT_NEAR(c.a.y - kR - kSkin, top, 0.02f);
    // About as long as the walk would take on the flat.
    EXPECT_LT(frames * dt, (end_x / speed) * 1.5f + 0.2f);
  }
}

TEST_F(CharacterMotionTest, SlopeLimitDecidesWhatCanBeWalkedUp) {
  struct Case {
    float degrees;
    bool climbs;
  };
  // The limit is compared as a cosine: 30 degrees gives 0.866, above 0.707, so the move slides up
  // the ramp; 60 gives 0.5 and the ramp acts as a wall.
  for (const Case& c : {Case{30, true}, Case{60, false}}) {
    SCOPED_TRACE(c.degrees);
    // A ramp rising towards +X from x = 1, as a tilted slab whose top face starts at the floor.
    float t = std::tan(c.degrees * kDegToRad);
    Quat tilt = Quat::angle_axis(c.degrees, Vec3::forward());
    Vec3 half{4, 1, 3};
    Vec3 top_centre{1 + half.x * std::cos(c.degrees * kDegToRad),
                    half.x * std::sin(c.degrees * kDegToRad), 0};
    // Stepping back from the top face's centre by half the thickness, along the tilted up axis,
    // gives the slab's centre.
    Box ramp = Box::from_rotation(top_centre - tilt * Vec3{0, half.y, 0}, tilt, half);
    ColliderId id = world_.add(ramp, 0, false);
    auto r = move(standing_at({0, 0, 0}), {2, -0.02f, 0});
    if (c.climbs) {
      EXPECT_GT(r.displacement.y, 0.3f);
      EXPECT_LT(r.displacement.y, (r.displacement.x - 0.5f) * t + 0.1f);
      EXPECT_TRUE(r.collided(CollidedBelow));
    } else {
      EXPECT_LT(r.displacement.y, 0.05f);
      EXPECT_TRUE(r.collided(CollidedSides));
    }
    world_.remove(id);
  }
}

TEST_F(CharacterMotionTest, FallsAndLandsWithTheRightFlags) {
  auto fall = move(standing_at({0, 1, 0}), {0, -3, 0}, false);
  EXPECT_NEAR(fall.displacement.y, -1, 2e-3f);
  EXPECT_EQ(fall.flags, CollidedBelow);
  ASSERT_EQ(fall.contacts.size(), 1u);
  EXPECT_EQ(fall.contacts[0].collider, floor_);
  // The contact carries the length of the requested move, 3, not the 1 unit fallen.
  EXPECT_NEAR(fall.contacts[0].move_length, 3, 1e-5f);

  ColliderId ceiling = world_.add(box_between({-5, 2.5f, -5}, {5, 3, 5}), 0, false);
  auto jump = move(standing_at({0, 0, 0}), {0, 2, 0});
  // The capsule's top starts at 2.01 and stops a skin below the ceiling, at 2.49.
  EXPECT_NEAR(jump.displacement.y, 0.48f, 2e-3f);  // up to the skin
  EXPECT_EQ(jump.flags, CollidedAbove);
  EXPECT_TRUE(touched(jump, ceiling));
  // Walking under a low ceiling: the step lift bumps it, but that is not reported.
  auto walk = move(standing_at({0, 0.45f, 0}), {1, -0.01f, 0});
  // Here the top starts at 2.46, so the lift gains only 0.03, and the descent gives back just that
  // plus the requested 0.01.
  EXPECT_FALSE(walk.collided(CollidedAbove));
  EXPECT_NEAR(walk.displacement.x, 1, 1e-3f);
}

TEST_F(CharacterMotionTest, TriggersAndItsOwnColliderDoNotBlock) {
  Capsule c = standing_at({0, 0, 0});
  // This collider coincides with the moving capsule; unless ignored, it would count as an overlap
  // to be pushed out of.
  self_ = world_.add(c, 0, false);
  world_.add(box_between({1, 0, -2}, {2, 3, 2}), 0, true);
  auto r = move(c, {3, 0, 0});
  EXPECT_NEAR(r.displacement.x, 3, 1e-3f);
  EXPECT_EQ(r.contacts.size(), 1u);  // the floor only
}

TEST_F(CharacterMotionTest, PushedOutOfSomethingThatMovedIntoIt) {
  ColliderId crate = world_.add(box_between({0.3f, 0, -1}, {2, 1, 1}), 0, false);
  auto r = move(standing_at({0, 0, 0}), {0, -0.01f, 0});
  // The capsule reaches x = 0.5 and the crate starts at 0.3, so it is pushed back 0.2. That push
  // counts in the displacement, which is measured from the original start.
  EXPECT_LE(r.displacement.x, -0.2f + 1e-3f);
  EXPECT_GT(r.displacement.x, -0.25f);
  (void)crate;
}

TEST_F(CharacterMotionTest, LayerMaskLeavesOtherLayersOut) {
  world_.add(box_between({1, 0, -2}, {2, 3, 2}), 5, false);
  MoveSettings s;
  s.skin_width = kSkin;
  s.layer_mask = kAllLayers & ~layer_bit(5);
  auto r = move_capsule(world_, standing_at({0, 0, 0}), {3, 0, 0}, s);
  EXPECT_NEAR(r.displacement.x, 3, 1e-3f);
}

}  // namespace
}  // namespace engine::physics

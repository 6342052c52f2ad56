/*
 * Checks ray casts and overlap queries against one small row of shapes, built anew for each test.
 * Expected results follow from the order of the near faces along +Z, so a test hides, moves or
 * removes a shape and checks which one answers next. Edits and a rebuild are followed by queries,
 * to show that the shape table and the tree still agree.
 */
#include "engine/physics/collision_world.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace engine::physics {
namespace {

constexpr int kDefault = 0;
constexpr int kIgnoreRaycast = 2;
constexpr int kInteractable = 6;

Box box_at(Vec3 c, Vec3 half = {0.5f, 0.5f, 0.5f}) {
  return Box::from_rotation(c, Quat::identity(), half);
}

// A row of shapes along +Z in front of the origin: a trigger first, then solids on different
// layers.
class CollisionWorldTest : public ::testing::Test {
 protected:
  // Near faces along the ray lie at z 1.75, 3.5, 5.5 and 7.5, in the order added. The trigger and
  // the wall share a layer, so only the trigger flag tells them apart in a mask test.
  void SetUp() override {
    trigger_ = world_.add(box_at({0, 0, 2}, {1, 1, 0.25f}), kDefault, true, 100);
    ignored_ = world_.add(Sphere{{0, 0, 4}, 0.5f}, kIgnoreRaycast, false, 101);
    interactable_ = world_.add(box_at({0, 0, 6}), kInteractable, false, 102);
    wall_ = world_.add(box_at({0, 0, 8}, {3, 3, 0.5f}), kDefault, false, 103);
  }
  CollisionWorld world_;
  ColliderId trigger_, ignored_, interactable_, wall_;
};

TEST_F(CollisionWorldTest, RayMeetsTriggersUnlessAskedNotTo) {
  auto hit = world_.raycast({0, 0, 0}, {0, 0, 1}, 20);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, trigger_);
  EXPECT_NEAR(hit->hit.distance, 1.75f, 1e-5f);
  EXPECT_EQ(world_.user(hit->collider), 100u);

  auto solid = world_.raycast({0, 0, 0}, {0, 0, 1}, 20, kAllLayers, false);
  ASSERT_TRUE(solid);
  EXPECT_EQ(solid->collider, ignored_);
}

TEST_F(CollisionWorldTest, LayerMasksChooseWhatTheRaySees) {
  struct Case {
    const char* name;
    std::uint32_t mask;
    bool triggers;
    ColliderId expected;
  };
  // Clears bit 2 alone, so the sphere at z 4 drops out and the box behind it becomes the first
  // solid hit.
  const std::uint32_t default_mask = kAllLayers & ~layer_bit(kIgnoreRaycast);
  const Case cases[] = {
      {"default mask skips Ignore Raycast", default_mask, false, interactable_},
      {"one layer", layer_bit(kInteractable), true, interactable_},
      {"only the wall's layer, triggers off", layer_bit(kDefault), false, wall_},
      {"only the wall's layer", layer_bit(kDefault), true, trigger_},
      {"nothing", 0, true, kNoCollider},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto hit = world_.raycast({0, 0, 0}, {0, 0, 1}, 20, c.mask, c.triggers);
    EXPECT_EQ(hit ? hit->collider : kNoCollider, c.expected);
  }
}

TEST_F(CollisionWorldTest, MaxDistanceAndDirectionLength) {
  // Just short of the trigger's near face at 1.75.
  EXPECT_FALSE(world_.raycast({0, 0, 0}, {0, 0, 1}, 1.7f));
  // The direction is normalised: distances stay in world units.
  auto hit = world_.raycast({0, 0, 0}, {0, 0, 10}, 20, layer_bit(kInteractable));
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->hit.distance, 5.5f, 1e-5f);
  EXPECT_FALSE(world_.raycast({0, 0, 0}, {0, 0, 0}, 20));
  EXPECT_FALSE(world_.raycast({0, 0, 0}, {0, 0, 1}, -1));
}

TEST_F(CollisionWorldTest, MovedAndRemovedShapes) {
  // The box's near face moves to z 2.5, ahead of the sphere's 3.5.
  world_.set_shape(interactable_, box_at({0, 0, 3}));
  auto hit = world_.raycast({0, 0, 0}, {0, 0, 1}, 20, kAllLayers, false);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, interactable_);
  world_.remove(interactable_);
  world_.remove(ignored_);
  EXPECT_FALSE(world_.contains(interactable_));
  hit = world_.raycast({0, 0, 0}, {0, 0, 1}, 20, kAllLayers, false);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, wall_);
  // Ids are reused after removal.
  ColliderId again = world_.add(Sphere{{5, 5, 5}, 1}, kDefault, false);
  // Either freed id will do, so the test does not depend on the order of reuse.
  EXPECT_TRUE(again == interactable_ || again == ignored_);
}

TEST_F(CollisionWorldTest, RebuildChangesNothingSeenFromOutside) {
  world_.rebuild();
  auto hit = world_.raycast({0, 0, 0}, {0, 0, 1}, 20, kAllLayers, false);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, ignored_);
  // The rebuild renumbers proxies, so moving and removing afterwards fails if any entry still
  // holds its old one.
  world_.set_shape(ignored_, Sphere{{0, 0, 12}, 0.5f});
  world_.remove(trigger_);
  hit = world_.raycast({0, 0, 0}, {0, 0, 1}, 20);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, interactable_);
  EXPECT_EQ(world_.overlap(Sphere{{0, 0, 12}, 0.1f}), (std::vector<ColliderId>{ignored_}));
}

TEST_F(CollisionWorldTest, OverlapQueryFiltersByLayerAndTrigger) {
  Sphere probe{{0, 0, 3}, 1.3f};  // reaches the trigger (z 2.25) and the sphere (z 3.5)
  auto all = world_.overlap(probe);
  // Overlap results come in the order the tree visits them, which is no part of the contract.
  std::sort(all.begin(), all.end());
  EXPECT_EQ(all, (std::vector<ColliderId>{trigger_, ignored_}));
  EXPECT_EQ(world_.overlap(probe, kAllLayers, false), (std::vector<ColliderId>{ignored_}));
  EXPECT_TRUE(world_.overlap(probe, layer_bit(kInteractable)).empty());
  // The probe ends at z 4.3 and the box starts at 5.5; the gap of 1.2 is within the margin of 1.3.
  EXPECT_EQ(world_.overlap(probe, layer_bit(kInteractable), true, 1.3f),
            (std::vector<ColliderId>{interactable_}));
}

TEST_F(CollisionWorldTest, IgnoredColliderAndRaysFromInside) {
  // From inside the trigger, the ray passes its own box.
  auto hit = world_.raycast({0, 0, 2}, {0, 0, 1}, 20);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, ignored_);
  // Here the ray starts outside the trigger, so it is the ignored id alone that lets it through.
  hit = world_.raycast({0, 0, 0}, {0, 0, 1}, 20, kAllLayers, true, trigger_);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, ignored_);
}

}  // namespace
}  // namespace engine::physics

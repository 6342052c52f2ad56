/*
 * Checks that a Ref reads as empty once its target is gone, converts to a base type and compares
 * by target, with a fresh World in each test.
 */
#include "engine/core/object.h"

#include <gtest/gtest.h>

#include "engine/core/world.h"

using namespace engine;

namespace {

struct Thing : Behaviour {};

TEST(RefTest, EmptyAfterDestroyEvenWhenSlotIsReused) {
  World world;
  auto& a = world.create_object("A");
  Ref<GameObject> ra(a);
  world.destroy_immediate(a);
  EXPECT_FALSE(ra);
  auto& b = world.create_object("B");  // likely reuses a's slot
  // Must stay empty even if B took the slot, since its generation has moved past the id in ra.
  EXPECT_FALSE(ra);
  EXPECT_TRUE(Ref<GameObject>(b));
  EXPECT_THROW(ra->name(), MissingReference);
}

TEST(RefTest, ConvertsToBaseAndComparesByTarget) {
  World world;
  auto& t = world.create_object("A").add_component<Thing>();
  Ref<Thing> rt(t);
  Ref<Component> rc = rt;
  EXPECT_EQ(rc.get(), &t);
  EXPECT_TRUE(rt == Ref<Thing>(&t));
  EXPECT_TRUE(Ref<Thing>() == nullptr);
}

TEST(RefTest, WorldTeardownEmptiesStaticHandles) {
  // Static, so it outlives the inner World and is read after its target died.
  static Ref<Thing> instance;
  {
    World world;
    instance = world.create_object("A").add_component<Thing>();
    EXPECT_TRUE(instance);
  }
  EXPECT_FALSE(instance);
}

}  // namespace

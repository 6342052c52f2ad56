/*
 * Pins down when a World runs the callbacks of its components, and how destruction, scenes,
 * cloning, transforms and queries behave. Recorder components append to the global `g_calls`, and
 * the tests compare that list with an exact sequence, so a changed order fails as surely as a lost
 * call. The fixture gives each test a fresh World and an empty list; tests that care about later
 * calls alone clear the list midway.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"

using namespace engine;

namespace {

// Shared by the Recorders in a test, so calls on different objects land in one ordered list.
std::vector<std::string> g_calls;

// Records each callback as "<object>.<callback>".
class Recorder : public Behaviour {
 public:
  void awake() override { note("awake"); }
  void on_enable() override { note("on_enable"); }
  void start() override { note("start"); }
  void update() override { note("update"); }
  void late_update() override { note("late_update"); }
  void on_disable() override { note("on_disable"); }
  void on_destroy() override { note("on_destroy"); }

 private:
  void note(const char* what) { g_calls.push_back(game_object().name() + "." + what); }
};

class Thrower : public Behaviour {
 public:
  void update() override { throw std::runtime_error("boom"); }
};

class Counter : public Behaviour {
 public:
  int updates = 0;
  void update() override { ++updates; }
};

// Stores itself in a static Ref on waking and never clears it, so the tests can see whether the
// reference notices the object's death.
struct Singletonish : Behaviour {
  static Ref<Singletonish> Instance;
  void awake() override { Instance = this; }
};
Ref<Singletonish> Singletonish::Instance;

class LifecycleTest : public ::testing::Test {
 protected:
  void SetUp() override { g_calls.clear(); }
  World world;
};

TEST_F(LifecycleTest, ActiveObjectWakesAtOnceAndStartsBeforeFirstUpdate) {
  auto& go = world.create_object("A");
  go.add_component<Recorder>();
  // Both calls happen inside add_component, while start waits for the frame.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"A.awake", "A.on_enable"}));
  world.frame();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"A.awake", "A.on_enable", "A.start", "A.update",
                                               "A.late_update"}));
}

TEST_F(LifecycleTest, InactiveObjectWakesOnlyWhenActivated) {
  auto& parent = world.create_object("P");
  parent.set_active(false);
  // The child's own flag is on, but the inactive parent holds back awake, even across a whole
  // frame.
  auto& child = world.create_object("C", &parent.transform());
  child.add_component<Recorder>();
  world.frame();
  EXPECT_TRUE(g_calls.empty());
  parent.set_active(true);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"C.awake", "C.on_enable"}));
  g_calls.clear();
  parent.set_active(false);
  // No second awake or destroy is expected here: deactivation just disables.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"C.on_disable"}));
  // The child's own flag is untouched by the parent's; just the combined state turns false.
  EXPECT_TRUE(child.active_self());
  EXPECT_FALSE(child.active_in_hierarchy());
}

TEST_F(LifecycleTest, ActivatingUnderInactiveParentWakesNothing) {
  auto& parent = world.create_object("P");
  parent.set_active(false);
  auto& child = world.create_object("C", &parent.transform());
  child.set_active(false);
  child.add_component<Recorder>();
  // Switching on the child's own flag is not enough while the parent is off, so the wake comes
  // with the parent's activation below.
  child.set_active(true);
  EXPECT_TRUE(g_calls.empty());
  parent.set_active(true);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"C.awake", "C.on_enable"}));
}

TEST_F(LifecycleTest, BatchWakesWholeTreeInCreationOrder) {
  {
    // Holds back callbacks until the end of this scope. A then gets both awake and on_enable
    // before B gets awake, rather than the tree waking in one pass and enabling in another.
    World::Batch batch(world);
    auto& a = world.create_object("A");
    a.add_component<Recorder>();
    auto& b = world.create_object("B", &a.transform());
    b.add_component<Recorder>();
    EXPECT_TRUE(g_calls.empty());
  }
  EXPECT_EQ(g_calls,
            (std::vector<std::string>{"A.awake", "A.on_enable", "B.awake", "B.on_enable"}));
}

TEST_F(LifecycleTest, DisabledComponentWakesButIsNotEnabledOrStarted) {
  auto& go = world.create_object("A");
  // The object is off while the component is added, which leaves time to disable the component
  // before it can wake.
  go.set_active(false);
  auto& r = go.add_component<Recorder>();
  r.set_enabled(false);
  go.set_active(true);
  world.frame();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"A.awake"}));
  r.set_enabled(true);
  world.frame();
  // The list was not cleared, so A.awake is the one from the first activation; enabling later does
  // not wake the component again.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"A.awake", "A.on_enable", "A.start", "A.update",
                                               "A.late_update"}));
}

TEST_F(LifecycleTest, DestroyTakesEffectAtEndOfFrame) {
  auto& go = world.create_object("A");
  go.add_component<Singletonish>();
  Ref<GameObject> handle(go);
  ASSERT_TRUE(Singletonish::Instance);
  world.destroy(go);
  EXPECT_TRUE(handle);  // still there for the rest of this frame
  world.frame();
  EXPECT_FALSE(handle);
  // Nothing reset Instance; the Ref itself reads as empty once its target is destroyed, and
  // dereferencing it throws instead of reaching freed memory.
  EXPECT_FALSE(Singletonish::Instance);
  EXPECT_THROW(*Singletonish::Instance, MissingReference);
}

TEST_F(LifecycleTest, DestroyRunsDisableThenDestroyForTheSubtree) {
  auto& a = world.create_object("A");
  a.add_component<Recorder>();
  auto& b = world.create_object("B", &a.transform());
  b.add_component<Recorder>();
  // Uses up awake, on_enable and start, so the list below holds just the calls of the final frame.
  world.frame();
  g_calls.clear();
  world.destroy(a);
  world.frame();
  // Objects marked for destruction still get their update and late_update in this frame. The
  // subtree is then disabled as a whole before the first on_destroy, so A is destroyed after B has
  // been disabled.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"A.update", "B.update", "A.late_update",
                                               "B.late_update", "A.on_disable", "B.on_disable",
                                               "A.on_destroy", "B.on_destroy"}));
}

TEST_F(LifecycleTest, UpdateOrderIsCreationOrderAndSurvivesReEnable) {
  auto& a = world.create_object("A");
  auto& ra = a.add_component<Recorder>();
  world.create_object("B").add_component<Recorder>();
  world.create_object("C").add_component<Recorder>();
  world.frame();
  // Toggling must neither move A behind B and C nor make it start again, as the list from the next
  // frame shows.
  ra.set_enabled(false);
  ra.set_enabled(true);
  g_calls.clear();
  world.frame();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"A.update", "B.update", "C.update", "A.late_update",
                                               "B.late_update", "C.late_update"}));
}

TEST_F(LifecycleTest, ThrowingCallbackIsLoggedAndFrameGoesOn) {
  log::Capture capture;
  world.create_object("Bad").add_component<Thrower>();
  auto& counter = world.create_object("Good").add_component<Counter>();
  world.frame();
  world.frame();
  // Bad was created first and throws in both frames, yet Good still gets its two updates. Two
  // errors also show that a throwing component stays in the update loop.
  EXPECT_EQ(counter.updates, 2);
  auto errors = capture.texts(log::Level::Error);
  ASSERT_EQ(errors.size(), 2u);
  // The message names the callback, the object and the exception's text.
  EXPECT_NE(errors[0].find("Update"), std::string::npos);
  EXPECT_NE(errors[0].find("'Bad'"), std::string::npos);
  EXPECT_NE(errors[0].find("boom"), std::string::npos);
}

TEST_F(LifecycleTest, DontDestroyOnLoadSurvivesSceneUnload) {
  Scene& level = world.create_scene("Level");
  // Objects created from here on belong to Level, so unloading it takes Lose with it.
  world.set_active_scene(level);
  auto& keep = world.create_object("Keep");
  auto& lose = world.create_object("Lose");
  lose.add_component<Recorder>();
  world.dont_destroy_on_load(keep);
  Ref<GameObject> k(keep), l(lose);
  world.unload_scene(level);
  EXPECT_TRUE(k);
  EXPECT_FALSE(l);
  // No frame runs after unload_scene, so the scene's objects are destroyed within that call.
  EXPECT_EQ(g_calls.back(), "Lose.on_destroy");
  EXPECT_EQ(world.find("Keep"), k.get());
}

TEST_F(LifecycleTest, InstantiateCopiesTreeAndRemapsInnerReferences) {
  struct Holder : Behaviour {
    Ref<GameObject> target;
    Ref<GameObject> outside;
    int value = 0;
    // Describes the fields by name, so that the clone can be given their values.
    static void describe(TypeBuilder<Holder>& t) {
      t.field("target", &Holder::target)
          .field("outside", &Holder::outside)
          .field("value", &Holder::value);
    }
  };
  types().add<Holder>("LifecycleTest.Holder");
  auto& other = world.create_object("Other");
  auto& root = world.create_object("Root");
  auto& child = world.create_object("Child", &root.transform());
  auto& h = root.add_component<Holder>();
  h.target = child;
  h.outside = other;
  h.value = 7;
  GameObject& copy = world.instantiate(root);
  EXPECT_EQ(copy.name(), "Root(Clone)");
  auto* hc = copy.get_component<Holder>();
  ASSERT_NE(hc, nullptr);
  EXPECT_EQ(hc->value, 7);
  // A reference into the copied tree must point at the copy's own child, while one to an object
  // outside the tree keeps its target.
  EXPECT_EQ(hc->target.get(), &copy.transform().child(0).game_object());
  EXPECT_EQ(hc->outside.get(), &other);
}

TEST_F(LifecycleTest, TransformHierarchyAndReparenting) {
  auto& parent = world.create_object("P");
  parent.transform().set_position({10, 0, 0});
  parent.transform().set_local_euler_angles({0, 90, 0});
  parent.transform().set_local_scale({2, 2, 2});
  auto& child = world.create_object("C", &parent.transform());
  child.transform().set_local_position({0, 0, 1});
  Vec3 p = child.transform().position();
  // The local point (0, 0, 1) is scaled to (0, 0, 2), turned to (2, 0, 0) and moved by 10, giving
  // x = 12.
  EXPECT_NEAR(p.x, 12, 1e-4);  // forward (z) turned 90 degrees about y points along +x
  EXPECT_NEAR(p.z, 0, 1e-4);
  // Detaching keeps the world pose: the position stays at x = 12, and the parent's scale of 2
  // moves into the child's local scale.
  child.transform().set_parent(nullptr);
  Vec3 q = child.transform().position();
  EXPECT_NEAR(q.x, 12, 1e-4);
  EXPECT_NEAR(child.transform().local_scale().x, 2, 1e-4);
  EXPECT_EQ(child.parent(), nullptr);
  EXPECT_EQ(parent.transform().child_count(), 0);
}

TEST_F(LifecycleTest, QueriesByNameTagAndType) {
  auto& a = world.create_object("A");
  a.set_tag("Way");
  auto& b = world.create_object("B", &a.transform());
  b.set_tag("Way");
  b.add_component<Counter>();
  auto& hidden = world.create_object("Hidden");
  hidden.set_active(false);
  hidden.add_component<Counter>();
  EXPECT_EQ(world.find("B"), &b);
  EXPECT_EQ(world.find("A/B"), &b);
  // Lookup by name skips inactive objects; the search by type does too unless passed true, hence 1
  // and then 2 Counters.
  EXPECT_EQ(world.find("Hidden"), nullptr);
  EXPECT_EQ(world.find_all_with_tag("Way"), (std::vector<GameObject*>{&a, &b}));
  EXPECT_EQ(world.find_objects_of_type<Counter>().size(), 1u);
  EXPECT_EQ(world.find_objects_of_type<Counter>(true).size(), 2u);
  EXPECT_EQ(a.get_component_in_children<Counter>(), b.get_component<Counter>());
  // The search upwards begins at the object itself, so B's own Transform wins over A's.
  EXPECT_EQ(b.get_component_in_parent<Transform>(), &b.transform());
}

}  // namespace

/*
 * Drives the input system through its inject calls and checks what its queries answer frame by
 * frame. Injected pointer, touch, key and text events wait until World::frame() runs, so the tests
 * inject, step a frame, then read. Held state carries over from frame to frame, while pressed,
 * released and typed text last a single frame. The two table-driven tests build a new World per
 * case so that nothing held in one case leaks into the next.
 */
#include "engine/input/input.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/core/world.h"

using namespace engine;

namespace {

class InputTest : public ::testing::Test {
 protected:
  World world;
  // Must stay declared after world: members are initialised in declaration order, and this
  // reference comes out of that world.
  Input& in = world.system<Input>();
};

TEST_F(InputTest, InjectedStateShowsFromTheNextInputStep) {
  in.inject_pointer(true, {10, 20});
  in.inject_key("Escape", true);
  EXPECT_FALSE(in.pointer_held());
  EXPECT_FALSE(in.key_held("Escape"));

  world.frame();
  EXPECT_TRUE(in.pointer_held());
  EXPECT_TRUE(in.pointer_pressed());
  EXPECT_EQ(in.pointer_position(), (Vec2{10, 20}));
  EXPECT_TRUE(in.key_held("Escape"));
  EXPECT_TRUE(in.key_pressed("Escape"));

  // Nothing new is injected here: held persists by itself, while the pressed flags drop after
  // their one frame.
  world.frame();
  EXPECT_TRUE(in.pointer_held());
  EXPECT_FALSE(in.pointer_pressed());
  EXPECT_TRUE(in.key_held("Escape"));
  EXPECT_FALSE(in.key_pressed("Escape"));

  in.inject_pointer(false, {30, 40});
  in.inject_key("Escape", false);
  world.frame();
  EXPECT_FALSE(in.pointer_held());
  EXPECT_TRUE(in.pointer_released());
  EXPECT_EQ(in.mouse().position, (Vec2{30, 40}));
  // The press position survives the release, so a drag can be measured from {10, 20} to {30, 40}.
  EXPECT_EQ(in.mouse().press_position, (Vec2{10, 20}));
  EXPECT_FALSE(in.key_held("Escape"));
  EXPECT_TRUE(in.key_released("Escape"));

  world.frame();
  EXPECT_FALSE(in.pointer_released());
  EXPECT_FALSE(in.key_released("Escape"));
}

// A press and a release between the same two frames must not vanish: the press shows in one
// frame (held, so "is the pointer held" sees the tap) and the release in the next.
TEST_F(InputTest, ATapBetweenTwoFramesSpreadsOverTwoFrames) {
  // The callbacks let mouse, touch and key run through the same frame-by-frame checks below.
  struct Case {
    const char* name;
    std::function<void(Input&)> tap;
    std::function<bool(const Input&)> held;
    std::function<bool(const Input&)> pressed;
    std::function<bool(const Input&)> released;
  };
  const Case cases[] = {
      {"mouse",
       [](Input& i) {
         i.inject_pointer(true, {5, 5});
         i.inject_pointer(false, {5, 5});
       },
       [](const Input& i) { return i.pointer_held(); },
       [](const Input& i) { return i.pointer_pressed(); },
       [](const Input& i) { return i.pointer_released(); }},
      {"touch",
       [](Input& i) {
         // Each call gives the full set of fingers that are down, so finger 7 lifts by being
         // absent from the empty list that follows.
         i.inject_touches({{7, {5, 5}}});
         i.inject_touches({});
       },
       [](const Input& i) { return i.pointer_held() && i.touch_count() == 1; },
       [](const Input& i) {
         return i.pointer_pressed() && i.touches()[0].phase == TouchPhase::Began;
       },
       [](const Input& i) {
         // The && matters in the third frame: pointer_released() is false by then, so touches()[0]
         // is not read from a list that may be empty.
         return i.pointer_released() && i.touches()[0].phase == TouchPhase::Ended;
       }},
      {"key",
       [](Input& i) {
         i.inject_key("Space", true);
         i.inject_key("Space", false);
       },
       [](const Input& i) { return i.key_held("Space"); },
       [](const Input& i) { return i.key_pressed("Space"); },
       [](const Input& i) { return i.key_released("Space"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w;
    Input& i = w.system<Input>();
    c.tap(i);
    w.frame();
    EXPECT_TRUE(c.held(i));
    EXPECT_TRUE(c.pressed(i));
    EXPECT_FALSE(c.released(i));
    w.frame();
    EXPECT_FALSE(c.held(i));
    EXPECT_TRUE(c.released(i));
    w.frame();
    EXPECT_FALSE(c.released(i));
    EXPECT_FALSE(c.pressed(i));
  }
}

// The press takes the first frame, so the release at {2, 2} and the move to {3, 3} are both held
// back to the second. If the move overtook the release, the press would show at {3, 3} instead of
// {1, 1}.
TEST_F(InputTest, MovesAfterADeferredReleaseWaitWithIt) {
  in.inject_pointer(true, {1, 1});
  in.inject_pointer(false, {2, 2});
  in.inject_pointer_position({3, 3});
  world.frame();
  EXPECT_EQ(in.mouse().position, (Vec2{1, 1}));
  world.frame();
  EXPECT_TRUE(in.mouse().released);
  EXPECT_EQ(in.mouse().position, (Vec2{3, 3}));
}

TEST_F(InputTest, TouchPhasesOrderAndThePrimaryPointer) {
  in.inject_touches({{4, {100, 100}}});
  world.frame();
  ASSERT_EQ(in.touch_count(), 1);
  EXPECT_EQ(in.touches()[0].phase, TouchPhase::Began);
  EXPECT_TRUE(in.pointer_pressed());

  in.inject_touches({{4, {110, 100}}, {9, {500, 500}}});
  world.frame();
  ASSERT_EQ(in.touch_count(), 2);
  EXPECT_EQ(in.touches()[0].id, 4);
  EXPECT_EQ(in.touches()[0].phase, TouchPhase::Moved);
  // The delta is the movement since the previous frame: 110 - 100 = 10 along x.
  EXPECT_EQ(in.touches()[0].delta, (Vec2{10, 0}));
  EXPECT_EQ(in.touches()[1].phase, TouchPhase::Began);
  // A second finger is not a second press of the primary pointer.
  EXPECT_FALSE(in.pointer_pressed());
  EXPECT_EQ(in.pointer_position(), (Vec2{110, 100}));

  // The first finger lifts: it shows as Ended once, the primary pointer stays held and
  // moves to the finger that remains.
  in.inject_touches({{9, {500, 500}}});
  world.frame();
  ASSERT_EQ(in.touch_count(), 2);
  EXPECT_EQ(in.touches()[0].phase, TouchPhase::Ended);
  // Finger 9 was injected again at the same {500, 500}, hence Stationary and not Moved.
  EXPECT_EQ(in.touches()[1].phase, TouchPhase::Stationary);
  EXPECT_TRUE(in.pointer_held());
  EXPECT_FALSE(in.pointer_released());
  EXPECT_EQ(in.pointer_position(), (Vec2{500, 500}));

  // Only when the last finger lifts does the primary pointer report a release; the frame after
  // that drops the ended touch from the list.
  in.inject_touches({});
  world.frame();
  EXPECT_TRUE(in.pointer_released());
  world.frame();
  EXPECT_EQ(in.touch_count(), 0);
  EXPECT_FALSE(in.pointer_held());
}

TEST_F(InputTest, PointersListTheMouseThenEachTouch) {
  // The mouse is not listed until it has had some input.
  EXPECT_TRUE(in.pointers().empty());
  in.inject_touches({{2, {1, 1}}, {3, {2, 2}}});
  world.frame();
  ASSERT_EQ(in.pointers().size(), 2u);
  EXPECT_EQ(in.pointers()[0].id, 2);
  EXPECT_TRUE(in.pointers()[1].pressed);
  // A move without a button is enough to list the mouse. It takes index 0 and pushes the touches
  // to 1 and 2; they stay held although they are not injected again.
  in.inject_pointer_position({9, 9});
  world.frame();
  ASSERT_EQ(in.pointers().size(), 3u);
  EXPECT_EQ(in.pointers()[0].id, Input::kMousePointer);
  EXPECT_FALSE(in.pointers()[0].held);
  EXPECT_TRUE(in.pointers()[1].held);
  EXPECT_FALSE(in.pointers()[1].pressed);
}

TEST_F(InputTest, KeyboardAxisFromLettersAndArrows) {
  struct Case {
    std::vector<const char*> keys;
    Vec2 axis;
  };
  // Diagonals are scaled to unit length: W and D give about (0.707, 0.707), not (1, 1) with its
  // length of 1.414.
  const float d = 1.0f / std::sqrt(2.0f);
  // Opposite keys cancel out, and key names are case-sensitive, so "w" moves nothing.
  const Case cases[] = {
      {{}, {0, 0}},         {{"W"}, {0, 1}},           {{"Down"}, {0, -1}},
      {{"A"}, {-1, 0}},     {{"Right"}, {1, 0}},       {{"W", "D"}, {d, d}},
      {{"A", "D"}, {0, 0}}, {{"Up", "Left"}, {-d, d}}, {{"w"}, {0, 0}},
  };
  for (const Case& c : cases) {
    World w;
    Input& i = w.system<Input>();
    for (const char* k : c.keys) i.inject_key(k, true);
    w.frame();
    EXPECT_NEAR(i.keyboard_axis().x, c.axis.x, 1e-6f) << c.keys.size();
    EXPECT_NEAR(i.keyboard_axis().y, c.axis.y, 1e-6f) << c.keys.size();
  }
}

TEST_F(InputTest, AClaimedKeyReadsAsUpUntilItIsPressedAgain) {
  in.inject_key("Escape", true);
  in.inject_key("W", true);
  world.frame();
  // A claim works at once, with no frame in between, and hides the press of this very frame too.
  in.claim_key("Escape");
  in.claim_key("Space");  // not held: nothing to claim
  EXPECT_FALSE(in.key_held("Escape"));
  EXPECT_FALSE(in.key_pressed("Escape"));
  EXPECT_TRUE(in.key_held("W"));
  world.frame();
  EXPECT_FALSE(in.key_held("Escape"));
  // The release of a claimed key is hidden as well, so no reader sees a release for a press it was
  // denied. That release also ends the claim.
  in.inject_key("Escape", false);
  world.frame();
  EXPECT_FALSE(in.key_released("Escape"));
  in.inject_key("Escape", true);
  world.frame();
  EXPECT_TRUE(in.key_pressed("Escape"));  // a fresh press is the game's again
  EXPECT_TRUE(in.key_held("Escape"));
}

TEST_F(InputTest, TypedTextLastsOneFrame) {
  in.inject_text("ab");
  in.inject_text("c");
  world.frame();
  EXPECT_EQ(in.typed_text(), "abc");
  world.frame();
  EXPECT_EQ(in.typed_text(), "");
}

TEST_F(InputTest, ReleaseAllLiftsEverythingThatIsDown) {
  in.inject_pointer(true, {1, 1});
  in.inject_touches({{1, {2, 2}}});
  in.inject_key("W", true);
  world.frame();
  in.inject_key("Space", true);  // still pending when the focus goes
  // W was already seen as down, so it lifts in the next frame. Space has a press not yet shown, so
  // its release comes one frame later, as with a tap.
  in.release_all();
  world.frame();
  EXPECT_FALSE(in.pointer_held());
  EXPECT_FALSE(in.key_held("W"));
  EXPECT_TRUE(in.key_held("Space"));  // its press shows, its release follows
  world.frame();
  EXPECT_FALSE(in.key_held("Space"));
  EXPECT_FALSE(in.any_key_held());
  world.frame();
  EXPECT_EQ(in.touch_count(), 0);
}

// Uses TEST without the fixture, so the World built here is the only one that input() can resolve
// to.
TEST(InputAccessorTest, FreeAccessorReachesTheCurrentWorld) {
  World world;
  input().inject_key("Escape", true);
  world.frame();
  EXPECT_TRUE(input().key_held("Escape"));
  // Comparing addresses proves that the accessor returns the world's own system and not a second
  // instance.
  EXPECT_EQ(&input(), world.find_system<Input>());
}

}  // namespace

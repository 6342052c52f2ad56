/*
 * Steps the objective typewriter frame by frame and compares the label after each step. The
 * fixture supplies what the component reaches for: a game manager at level 2, a label and two
 * descriptions. WriteText shows the first character at once, before any frame has run, so
 * expectations begin there and each world.frame() moves the typing on. Touches are injected as
 * pointer input and take effect in the update of the following frame.
 */
#include "game/core/objective_handler.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/ui/register_types.h"
#include "game/core/game_manager.h"
#include "game/core/register_types.h"

namespace game {
namespace {

class ObjectiveHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ui::register_types(engine::types());
    core::register_types(engine::types());
    GameManager::Instance = nullptr;
    // Must be empty before the component is added, because awake only registers a typewriter when
    // none is registered yet.
    ObjectiveHandler::Instance = nullptr;
    // Frames of 0.1 s keep the pause arithmetic exact.
    world.set_clock(std::make_unique<engine::FixedStepClock>(0.1));
    auto& manager = world.create_object("GameManager").add_component<GameManager>();
    // Level 2 reads entry 1 of the descriptions, "Find the laptop".
    manager.SelectedLevel = 2;
    auto& card = world.create_object("ObjectiveCard");
    label = &world.create_object("Text", &card.transform()).add_component<engine::Text>();
    label->text = "scene text";
    typewriter = &card.add_component<ObjectiveHandler>();
    typewriter->_text = label;
    typewriter->ObjectiveDescriptions = {"Steal the lamp", "Find the laptop"};
  }

  // Sets the pointer state and runs one frame so that update sees it; that frame also advances any
  // typing in progress.
  void touch(bool down) {
    engine::input().inject_pointer(down, {100, 100});
    world.frame();
  }

  engine::World world;
  engine::Text* label = nullptr;
  ObjectiveHandler* typewriter = nullptr;
};

TEST_F(ObjectiveHandlerTest, ZeroPauseTypesOneCharacterPerFrame) {
  typewriter->WriteText("abc");
  EXPECT_EQ(label->text, "a");
  world.frame();
  EXPECT_EQ(label->text, "ab");
  world.frame();
  EXPECT_EQ(label->text, "abc");
  world.run_frames(3);
  EXPECT_EQ(label->text, "abc");
}

TEST_F(ObjectiveHandlerTest, EachCharacterTakesAFrameThenThePauseInScaledTime) {
  typewriter->letterPause = 0.25f;  // one frame, then three frames of 0.1 s
  typewriter->WriteText("abc");
  // A pause of 0.25 s needs three 0.1 s frames, so with the frame of its own each character stands
  // for four checks before the next one appears.
  const char* const expected[] = {"a", "a", "a", "a", "ab", "ab", "ab", "ab", "abc", "abc"};
  for (const char* text : expected) {
    EXPECT_EQ(label->text, text);
    world.frame();
  }
}

TEST_F(ObjectiveHandlerTest, TypingHoldsWhileTheTimeScaleIsZero) {
  typewriter->letterPause = 0.05f;
  typewriter->WriteText("abcd");
  // Each character takes two frames here, one of its own and one for the 0.05 s pause, so "b" has
  // just appeared.
  world.run_frames(2);
  EXPECT_EQ(label->text, "ab");
  world.set_time_scale(0);
  world.run_frames(20);
  EXPECT_EQ(label->text, "ab");
  world.set_time_scale(1);
  world.run_frames(20);
  EXPECT_EQ(label->text, "abcd");
}

TEST_F(ObjectiveHandlerTest, EmptyMessageClearsTheLabelAndEndsAtOnce) {
  // With no characters the typing loop never runs, and only the clearing in WriteText has an
  // effect.
  typewriter->WriteText("");
  EXPECT_EQ(label->text, "");
  world.run_frames(3);
  EXPECT_EQ(label->text, "");
}

TEST_F(ObjectiveHandlerTest, FirstTouchShowsTheLevelsWholeDescriptionOnceInItsLife) {
  typewriter->letterPause = 0.1f;
  typewriter->WriteText("Find the laptop");
  // Only "Fi" is typed by now, so the full text after the touch comes from the description. The
  // ten later frames would reveal a sequence that was still appending.
  world.run_frames(3);
  touch(true);
  EXPECT_EQ(label->text, "Find the laptop");
  touch(false);
  world.run_frames(10);
  EXPECT_EQ(label->text, "Find the laptop");

  // A later typing is not cut short by another touch.
  typewriter->WriteText("Get out");
  // The touch's frame is spent on the wait after "G", and the one-time skip is already used up, so
  // the label does not change.
  touch(true);
  EXPECT_EQ(label->text, "G");
  world.run_frames(30);
  EXPECT_EQ(label->text, "Get out");
}

TEST_F(ObjectiveHandlerTest, TouchShowsTheDescriptionOfTheCurrentLevelNotTheMessage) {
  typewriter->WriteText("something else entirely");
  touch(true);
  EXPECT_EQ(label->text, "Find the laptop");
}

TEST_F(ObjectiveHandlerTest, TouchBeforeWriteTextUsesItUpAndTheTypingRunsToItsEnd) {
  // Nothing is being typed yet, but the touch still sets the flag, so it can't cut short the text
  // written next.
  touch(true);
  EXPECT_EQ(label->text, "Find the laptop");
  typewriter->WriteText("Run");
  EXPECT_EQ(label->text, "R");
  world.run_frames(5);
  EXPECT_EQ(label->text, "Run");
}

TEST_F(ObjectiveHandlerTest, ASecondWriteTextTypesAlongsideTheFirst) {
  typewriter->WriteText("ab");
  typewriter->WriteText("xy");
  EXPECT_EQ(label->text, "x");  // the label was cleared, then both append
  // Both sequences resume in the order they were started: the first adds "b", then the second adds
  // "y".
  world.frame();
  EXPECT_EQ(label->text, "xby");
}

TEST_F(ObjectiveHandlerTest, MultiByteCharactersAreNeverSplit) {
  // The literals are split because "a" is a hex digit and would otherwise be read as part of the
  // escape before it. The text has four characters, of one, two, one and three bytes, so it takes
  // four steps.
  typewriter->WriteText(
      "d\xC3\xAD"
      "a\xE2\x82\xAC");  // "día€"
  const char* const expected[] = {"d", "d\xC3\xAD",
                                  "d\xC3\xAD"
                                  "a",
                                  "d\xC3\xAD"
                                  "a\xE2\x82\xAC"};
  for (const char* text : expected) {
    EXPECT_EQ(label->text, text);
    world.frame();
  }
}

TEST_F(ObjectiveHandlerTest, TouchWithALevelBeyondTheDescriptionsIsAReportedFault) {
  // Level 5 asks for entry 4 of a list of two. The bounds-checked read throws before the label is
  // assigned, so the scene text stays, and the engine logs an error naming the component and its
  // object.
  GameManager::Instance->SelectedLevel = 5;
  engine::log::Capture log;
  touch(true);
  EXPECT_EQ(label->text, "scene text");
  ASSERT_EQ(log.texts(engine::log::Level::Error).size(), 1u);
  EXPECT_NE(log.texts(engine::log::Level::Error)[0].find("of ObjectiveHandler on 'ObjectiveCard'"),
            std::string::npos);
  touch(false);
  touch(true);  // used up: nothing more is tried
  EXPECT_EQ(log.texts(engine::log::Level::Error).size(), 1u);
}

TEST_F(ObjectiveHandlerTest, FirstTypewriterStaysRegistered) {
  EXPECT_EQ(ObjectiveHandler::Instance.get(), typewriter);
  world.create_object("Other").add_component<ObjectiveHandler>();
  EXPECT_EQ(ObjectiveHandler::Instance.get(), typewriter);
}

}  // namespace
}  // namespace game

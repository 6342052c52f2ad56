/*
 * Checks KeyShortcut on a real canvas by injecting key presses and counting button clicks. The
 * fixture builds one button with a key and a label, and press() runs a full down-and-up cycle, so
 * each test compares click counts before and after.
 */
#include "game/interaction/key_shortcut.h"

#include "engine/ui/canvas.h"
#include "engine/ui/ui_test_support.h"
#include "game/interaction/register_types.h"

namespace game {
namespace {

// An on-screen context button with its key, as the HUD carries them on the desktop.
class KeyShortcutTest : public engine::testing::UiTest {
 public:
  KeyShortcutTest() {
    interaction::register_types(engine::types());
    world.make_current();
    canvas = &make_canvas();
    button = &make_button(*canvas, "GeneralDoorButton", {300, -200}, {120, 120}, clicks);
    label = &make_widget(*button, "Key", {40, -40}, {30, 30}).add_component<engine::Text>();
    shortcut = &button->game_object().add_component<KeyShortcut>();
    // Both fields must be set before awake runs, since that is where the key's name is copied to
    // the label.
    shortcut->key = "E";
    shortcut->label = label;
    shortcut->awake();
  }

  // The release gets a frame of its own, so that the next call counts as a new press and not as a
  // key still held.
  void press(const char* key) {
    in.inject_key(key, true);
    world.frame();
    in.inject_key(key, false);
    world.frame();
  }

  engine::Canvas* canvas = nullptr;
  engine::Button* button = nullptr;
  engine::Text* label = nullptr;
  KeyShortcut* shortcut = nullptr;
  int clicks = 0;
};

TEST_F(KeyShortcutTest, TheKeyIsShownOnTheButtonAndClicksItOncePerPress) {
  EXPECT_EQ(label->text, "E");
  press("E");
  EXPECT_EQ(clicks, 1);
  press("F");
  EXPECT_EQ(clicks, 1);

  // Held down over many frames: still one click.
  in.inject_key("E", true);
  world.run_frames(10);
  in.inject_key("E", false);
  world.frame();
  EXPECT_EQ(clicks, 2);

  // The mouse clicks it too.
  tap(px({300, -200}));
  EXPECT_EQ(clicks, 3);
}

TEST_F(KeyShortcutTest, TheKeyReachesOnlyAButtonATapWouldReach) {
  struct Case {
    const char* name;
    void (*block)(KeyShortcutTest&);
    void (*unblock)(KeyShortcutTest&);
  };
  const Case cases[] = {
      {"hidden", [](KeyShortcutTest& t) { t.button->game_object().set_active(false); },
       [](KeyShortcutTest& t) { t.button->game_object().set_active(true); }},
      {"not interactable", [](KeyShortcutTest& t) { t.button->interactable = false; },
       [](KeyShortcutTest& t) { t.button->interactable = true; }},
      {"covered by a panel",
       [](KeyShortcutTest& t) {
         // The panel spans 960 units to each side and 540 up and down, so it covers the button,
         // which lies between 240 and 360 across and -260 and -140 in height.
         t.make_image(*t.canvas, "Panel", {0, 0}, {1920, 1080});
       },
       [](KeyShortcutTest& t) { t.world.destroy_immediate(*t.world.find("Panel")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clicks = 0;
    c.block(*this);
    press("E");
    EXPECT_EQ(clicks, 0);
    // The click expected after unblocking shows that the block alone had stopped the key.
    c.unblock(*this);
    press("E");
    EXPECT_EQ(clicks, 1);
  }
}

TEST_F(KeyShortcutTest, ButtonsSharingAKeyTakeOnePressBetweenThem) {
  int other_clicks = 0;
  engine::Button& other =
      make_button(*canvas, "InteractableButon", {300, 200}, {120, 120}, other_clicks);
  other.game_object().add_component<KeyShortcut>().key = "E";
  // The first button to update records the world, frame and key of the press; the second finds the
  // same three and returns without clicking.
  press("E");
  EXPECT_EQ(clicks + other_clicks, 1);
  EXPECT_EQ(clicks, 1);  // the first in scene order
  // With the first one hidden, the key reaches the other.
  button->game_object().set_active(false);
  // A hidden button takes no press and records none, so nothing holds the other one back.
  press("E");
  EXPECT_EQ(other_clicks, 1);
}

}  // namespace
}  // namespace game

/*
 * Drives sliders, input fields, joysticks and look pads with injected input and checks the state
 * and events that come out. Fixtures build a widget on its own canvas; a test then injects
 * pointer, touch, key or text input and runs a frame, since the widgets take up input only when a
 * frame runs. Held pointers, touches and keys stay down across frames until a test releases them,
 * and several tests rely on that. Positions are canvas units from the screen's centre, turned into
 * pixels by px().
 */
#include <gtest/gtest.h>

#include "engine/ui/input_field.h"
#include "engine/ui/slider.h"
#include "engine/ui/touch_controls.h"
#include "engine/ui/ui_test_support.h"

using namespace engine;

namespace {

class WidgetsTest : public engine::testing::UiTest {
 protected:
  // A horizontal slider 400 wide at the screen's centre with a fill area and a fill.
  Slider& make_slider() {
    Canvas& canvas = make_canvas();
    GameObject& go = make_widget(canvas, "Volume", {}, {400, 40});
    // The image gives the pointer something to hit over the slider's whole area.
    go.add_component<Image>();
    Slider& s = go.add_component<Slider>();
    GameObject& area = make_widget(*go.get_component<RectTransform>(), "Fill Area", {}, {});
    area.get_component<RectTransform>()->stretch_to_parent();
    GameObject& fill = make_widget(*area.get_component<RectTransform>(), "Fill", {}, {});
    fill.get_component<RectTransform>()->stretch_to_parent();
    // The fill lies on top of the slider's own image, so it is kept out of raycasts and presses
    // reach the slider.
    fill.add_component<Image>().raycast_target = false;
    s.fill_rect = fill.get_component<RectTransform>();
    return s;
  }
};

// Offers one method that takes the slider's value and one that takes nothing, since bindings to
// both kinds must work. `music` starts at -1, outside the slider's 0 to 1 range, so a call that
// never came would show.
struct VolumeHandler : Behaviour {
  float music = -1;
  int changed = 0;
  void SetMusic(float v) { music = v; }
  void MusicSliderChanger() { ++changed; }
  static void describe(TypeBuilder<VolumeHandler>& t) {
    t.method("SetMusic", &VolumeHandler::SetMusic)
        .method("MusicSliderChanger", &VolumeHandler::MusicSliderChanger);
  }
};

TEST_F(WidgetsTest, SliderFollowsThePointerAndReportsItsValue) {
  types().add<VolumeHandler>("WidgetsTest.VolumeHandler");
  Slider& s = make_slider();
  auto& h = world.create_object("Menu").add_component<VolumeHandler>();
  s.onValueChanged.bindings.push_back({RefBase(h.id()), "SetMusic", {}});
  s.onValueChanged.bindings.push_back({RefBase(h.id()), "MusicSliderChanger", {}});
  std::vector<float> heard;
  s.onValueChanged.add_listener([&](float v) { heard.push_back(v); });

  // The slider spans x from -200 to 200, so -100 gives (-100 + 200) / 400 = 0.25.
  in.inject_pointer(true, px({-100, 0}));  // a quarter of the way along
  world.frame();
  EXPECT_FLOAT_EQ(s.value, 0.25f);
  EXPECT_FLOAT_EQ(h.music, 0.25f);
  EXPECT_EQ(h.changed, 1);
  EXPECT_FLOAT_EQ(s.fill_rect->anchor_max.x, 0.25f);

  // The end is at x = 200, so the pointer is now off the slider; the drag goes on and the value is
  // clamped to 1.
  in.inject_pointer(true, px({500, 0}));  // dragged past the end
  world.frame();
  EXPECT_FLOAT_EQ(s.value, 1.0f);
  world.frame();  // held still: no change, no event
  in.inject_pointer(false, px({500, 0}));
  world.frame();
  EXPECT_EQ(heard, (std::vector<float>{0.25f, 1.0f}));
  EXPECT_EQ(h.changed, 2);
}

TEST_F(WidgetsTest, SliderValuesStayInRange) {
  struct Case {
    float min, max;
    bool whole;
    float set, want;
  };
  const Case cases[] = {
      {0, 1, false, 0.4f, 0.4f}, {0, 1, false, 2, 1},    {0, 1, false, -3, 0},
      {1, 5, true, 2.6f, 3},     {-10, 10, false, 0, 0}, {0, 1, false, NAN, 0},
  };
  Slider& s = make_slider();
  // The limits are written straight to the fields, so the value left by one case may lie outside
  // the next range until set_value runs. For example, 2.6 with whole numbers in 1 to 5 becomes 3,
  // and NaN must leave 0 rather than spread into the value.
  for (const Case& k : cases) {
    s.min_value = k.min;
    s.max_value = k.max;
    s.whole_numbers = k.whole;
    s.set_value(k.set);
    EXPECT_FLOAT_EQ(s.value, k.want) << k.set;
  }
  s.min_value = 0;
  s.max_value = 4;
  s.whole_numbers = false;
  s.set_value(1);
  // (1 - 0) / (4 - 0) = 0.25.
  EXPECT_FLOAT_EQ(s.normalized_value(), 0.25f);
  int events = 0;
  s.onValueChanged.add_listener([&](float) { ++events; });
  // The value is already 1, so setting it again is no change and sends no event.
  s.set_value(1);
  s.set_value_without_notify(2);
  EXPECT_EQ(events, 0);
  s.interactable = false;
  // On a working slider this press would give (150 + 200) / 400 = 0.875 of the range, or 3.5. The
  // value must stay at 2 because the slider is not interactable.
  in.inject_pointer(true, px({150, 0}));
  world.frame();
  EXPECT_FLOAT_EQ(s.value, 2);
}

// Builds a field with a text label and a placeholder, plus an image well away from it to press on.
// `ended` collects the text passed to onEndEdit, one entry for each edit that ends.
class InputFieldTest : public WidgetsTest {
 protected:
  InputFieldTest() {
    Canvas& canvas = make_canvas();
    GameObject& go = make_widget(canvas, "Name", {}, {400, 60});
    go.add_component<Image>();
    field = &go.add_component<InputField>();
    label = &make_widget(*go.get_component<RectTransform>(), "Text", {}, {380, 50})
                 .add_component<Text>();
    hint = &make_widget(*go.get_component<RectTransform>(), "Placeholder", {}, {380, 50})
                .add_component<Text>();
    field->text_component = label;
    field->placeholder = hint;
    field->onEndEdit.add_listener([this](const std::string& s) { ended.push_back(s); });
    make_image(canvas, "Elsewhere", {0, 300}, {100, 100});
  }
  // The world outlives this fixture's members and ends the edit when it shuts down.
  ~InputFieldTest() override { field->onEndEdit.remove_all_listeners(); }
  InputField* field;
  Text* label;
  Text* hint;
  std::vector<std::string> ended;
};

TEST_F(InputFieldTest, TypingEditsTheTextAndEnterEndsTheEdit) {
  tap(px({}));
  ASSERT_TRUE(field->is_focused());
  // The control character is dropped and the text is applied before the key of the same frame:
  // "Bob" is typed, then Backspace leaves "Bo".
  in.inject_text("Bob\x01");
  in.inject_key("Backspace", true);
  world.frame();
  EXPECT_EQ(field->text, "Bo");
  EXPECT_EQ(label->text, "Bo");
  EXPECT_FALSE(hint->enabled());
  in.inject_key("Backspace", false);
  in.inject_key("Enter", true);
  world.frame();
  EXPECT_FALSE(field->is_focused());
  EXPECT_EQ(ended, std::vector<std::string>{"Bo"});
  in.inject_text("x");
  world.frame();
  EXPECT_EQ(field->text, "Bo");  // typing goes nowhere once the edit is over
}

TEST_F(InputFieldTest, APressElsewhereEndsTheEditAndEscapeRestoresTheText) {
  field->set_text("Ann");
  tap(px({}));
  in.inject_text("ie");
  world.frame();
  // The field covers y from -30 to 30 and the image y from 250 to 350, so this press lands off the
  // field.
  tap(px({0, 300}));
  EXPECT_EQ(ended, std::vector<std::string>{"Annie"});

  tap(px({}));
  in.inject_key("Backspace", true);
  world.frame();
  in.inject_key("Backspace", false);
  in.inject_key("Escape", true);
  world.frame();
  // Backspace had left "Anni". Escape goes back to the text this edit began with, "Annie", not to
  // the earlier "Ann", and still reports the end with the restored text.
  EXPECT_EQ(field->text, "Annie");
  EXPECT_EQ(ended, (std::vector<std::string>{"Annie", "Annie"}));
}

TEST_F(InputFieldTest, CharacterLimitCountsCharactersNotBytes) {
  field->character_limit = 3;
  // Four characters in six bytes; a limit of 3 keeps "été", which is five bytes. Backspace must
  // then remove both bytes of the last "é", or broken UTF-8 would be left.
  field->set_text("\xC3\xA9t\xC3\xA9s");  // "étés"
  EXPECT_EQ(field->text, "\xC3\xA9t\xC3\xA9");
  tap(px({}));
  in.inject_key("Backspace", true);
  world.frame();
  EXPECT_EQ(field->text, "\xC3\xA9t");
  field->set_text("");
  EXPECT_TRUE(hint->enabled());
  EXPECT_EQ(label->text, "");
}

TEST_F(InputFieldTest, SwitchingTheFieldOffEndsTheEdit) {
  tap(px({}));
  in.inject_text("Zed");
  world.frame();
  // No frame runs after this, so the edit must end and the focus be dropped within the call
  // itself.
  field->game_object().set_active(false);
  EXPECT_EQ(ended, std::vector<std::string>{"Zed"});
  EXPECT_EQ(world.system<UiSystem>().focused_field(), nullptr);
}

// Builds a stick 200 units wide, centred at (-600, -300), so its axis reaches full deflection 100
// units from the centre. Its image has alpha 0 yet must still take presses, and the knob is kept
// out of raycasts.
class JoystickTest : public WidgetsTest {
 protected:
  JoystickTest() {
    Canvas& canvas = make_canvas();
    GameObject& go = make_widget(canvas, "Stick", {-600, -300}, {200, 200});
    go.add_component<Image>().set_alpha(0);
    stick = &go.add_component<Joystick>();
    knob = make_widget(*go.get_component<RectTransform>(), "Knob", {}, {60, 60})
               .get_component<RectTransform>();
    knob->game_object().add_component<Image>().raycast_target = false;
    stick->handle = knob;
  }
  Vec2 at(Vec2 offset) { return px({-600 + offset.x, -300 + offset.y}); }
  Joystick* stick;
  RectTransform* knob;
};

TEST_F(JoystickTest, DragInsideTheStickGivesTheAxis) {
  struct Case {
    Vec2 finger;  // from the stick's centre, canvas units
    Vec2 axis;
  };
  // The offset is divided by 100 and shortened to length 1 when longer. (300, 400) has length 500,
  // so it gives (0.6, 0.8) and keeps its direction.
  const Case cases[] = {
      {{0, 0}, {0, 0}},     {{100, 0}, {1, 0}}, {{-50, 0}, {-0.5f, 0}},
      {{0, 30}, {0, 0.3f}}, {{300, 0}, {1, 0}}, {{300, 400}, {0.6f, 0.8f}},
  };
  // The press has to begin on the stick; the cases then drag the same held pointer, even far
  // outside it.
  in.inject_pointer(true, at({}));
  world.frame();
  for (const Case& k : cases) {
    in.inject_pointer(true, at(k.finger));
    world.frame();
    EXPECT_NEAR(stick->axis().x, k.axis.x, 1e-4f) << k.finger.x << "," << k.finger.y;
    EXPECT_NEAR(stick->axis().y, k.axis.y, 1e-4f) << k.finger.x << "," << k.finger.y;
    EXPECT_NEAR(knob->anchored_position().x, k.axis.x * 100, 1e-3f);
  }
  in.inject_pointer(false, at({300, 400}));
  world.frame();
  EXPECT_FALSE(stick->is_dragging());
  EXPECT_EQ(stick->axis(), (Vec2{0, 0}));
  EXPECT_EQ(knob->anchored_position(), (Vec2{0, 0}));
}

TEST_F(JoystickTest, KeysDriveTheStickWhileNoFingerHoldsIt) {
  in.inject_key("W", true);
  in.inject_key("D", true);
  world.frame();
  // Two keys together would give (1, 1), which is scaled to length 1: 1 / √2 is about 0.7071 on
  // each axis.
  EXPECT_NEAR(stick->axis().x, 0.7071f, 1e-3f);
  EXPECT_NEAR(stick->axis().y, 0.7071f, 1e-3f);
  in.inject_pointer(true, at({-100, 0}));
  world.frame();
  EXPECT_NEAR(stick->axis().x, -1, 1e-4f);  // the finger wins
  // W and D are still held, so without this the stick would go back to the keys when the finger
  // lifts.
  stick->use_keyboard = false;
  in.inject_pointer(false, at({-100, 0}));
  world.frame();
  EXPECT_EQ(stick->axis(), (Vec2{0, 0}));
}

TEST_F(JoystickTest, AStickOnASwitchedOffCanvasTakesNoKeys) {
  Canvas& canvas = *root_canvas_of(stick->game_object());
  in.inject_key("W", true);
  world.frame();
  EXPECT_NEAR(stick->axis().y, 1, 1e-4f);
  canvas.set_enabled(false);
  EXPECT_FALSE(canvas_shown(stick->game_object()));
  // No frame has run since the canvas was switched off, so axis() must reflect the canvas's state
  // at once. W stays held, which is why the axis reads 1 again as soon as the canvases are back
  // on.
  EXPECT_EQ(stick->axis(), (Vec2{0, 0}));
  canvas.set_enabled(true);
  // A nested canvas switched off hides what is under it as well.
  Canvas& inner = stick->game_object().add_component<Canvas>();
  inner.set_enabled(false);
  EXPECT_EQ(stick->axis(), (Vec2{0, 0}));
  inner.set_enabled(true);
  EXPECT_TRUE(canvas_shown(stick->game_object()));
  EXPECT_NEAR(stick->axis().y, 1, 1e-4f);
  canvas.game_object().set_active(false);
  EXPECT_EQ(stick->axis(), (Vec2{0, 0}));
  // Off any canvas a widget is not shown at all.
  EXPECT_FALSE(canvas_shown(world.create_object("Loose")));
}

TEST_F(JoystickTest, DeadZoneAndSingleAxis) {
  stick->dead_zone = 0.2f;
  stick->axes = JoystickAxes::Horizontal;
  // x is 10 / 100 = 0.1, under the dead zone of 0.2. The large vertical part must not count
  // towards passing it, as this stick is horizontal only.
  in.inject_pointer(true, at({10, 90}));
  world.frame();
  EXPECT_EQ(stick->axis(), (Vec2{0, 0}));
  in.inject_pointer(true, at({50, 90}));
  world.frame();
  // Past the dead zone the axis is the plain 50 / 100 = 0.5; it is not rescaled to start from 0 at
  // the zone's edge.
  EXPECT_NEAR(stick->axis().x, 0.5f, 1e-4f);
  EXPECT_EQ(stick->axis().y, 0);
}

TEST_F(WidgetsTest, LookPadGivesTheDragOfEachFrame) {
  Canvas& canvas = make_canvas();
  // Centred at x = 480 and 960 wide, the pad covers the right half of the screen.
  GameObject& go = make_widget(canvas, "Look", {480, 0}, {960, 1080});
  go.add_component<Image>().set_alpha(0);
  LookPad& pad = go.add_component<LookPad>();
  pad.sensitivity = 0.5f;
  pad.invert_y = true;

  in.inject_touches({{3, px({400, 0})}});
  world.frame();
  EXPECT_TRUE(pad.is_pressed());
  // The first frame of a touch has no earlier position to measure from, so its delta is zero.
  EXPECT_EQ(pad.delta(), (Vec2{0, 0}));
  in.inject_touches({{3, px({430, 10})}});
  world.frame();
  EXPECT_EQ(pad.delta(), (Vec2{30, 10}));
  // The drag times the sensitivity, with y flipped: 30 * 0.5 = 15 and 10 * 0.5 = 5, which becomes
  // -5.
  EXPECT_EQ(pad.axis(), (Vec2{15, -5}));
  world.frame();  // held still
  EXPECT_EQ(pad.delta(), (Vec2{0, 0}));
  in.inject_touches({});
  world.frame();
  EXPECT_FALSE(pad.is_pressed());

  // A press that starts off the pad does not look around.
  in.inject_touches({{4, px({-400, 0})}});
  world.frame();
  // The same touch, 4, crosses onto the pad, but a touch belongs to where it began, so an 800-unit
  // move gives no delta.
  in.inject_touches({{4, px({400, 0})}});
  world.frame();
  EXPECT_EQ(pad.delta(), (Vec2{0, 0}));
}

}  // namespace

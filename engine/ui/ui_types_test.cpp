/*
 * Checks that widgets can be set up from data: fields and bindings are reached by name through the
 * type registry, and a whole widget is copied with instantiate. Widgets come from the builders of
 * UiTest, whose constructor registers the UI types before a test looks one up. Reflected writes go
 * to a field's address and are read back through the ordinary C++ members, so both views must
 * refer to the same storage. The last test sets sprites directly.
 */
#include "engine/ui/register_types.h"

#include <gtest/gtest.h>

#include "engine/ui/input_field.h"
#include "engine/ui/slider.h"
#include "engine/ui/touch_controls.h"
#include "engine/ui/ui_test_support.h"

using namespace engine;

namespace {

class UiTypesTest : public engine::testing::UiTest {
 protected:
  // The cast is unchecked, so `T` must be the field's exact C++ type. The result refers to storage
  // inside `object`, so assigning to it bypasses any setter.
  template <class T>
  T& field(Object& object, std::string_view name) {
    const TypeInfo* type = type_of(object);
    EXPECT_NE(type, nullptr);
    const FieldInfo* f = type->find_field(name);
    EXPECT_NE(f, nullptr) << name;
    return *static_cast<T*>(type->field_address(object, *f));
  }
};

TEST_F(UiTypesTest, SceneDataReachesWidgetsByFieldName) {
  Canvas& canvas = make_canvas();
  Image& image = make_image(canvas, "Bar", {}, {100, 10});
  field<Color>(image, "color") = {0, 1, 0, 0.5f};
  field<float>(image, "fill_amount") = 0.3f;
  // The field's C++ type leads to its EnumInfo, the name "Horizontal" to a number, and set_int
  // writes that number at the field's address.
  const FieldInfo* method = image.type()->find_field("fill_method");
  ASSERT_EQ(method->type->kind, ValueKind::Enum);
  const EnumInfo* fills = types().find_enum(method->type->cpp_type);
  ASSERT_NE(fills, nullptr);
  method->type->set_int(image.type()->field_address(image, *method),
                        *fills->value_of("Horizontal"));
  EXPECT_EQ(image.color(), (Color{0, 1, 0, 0.5f}));
  EXPECT_FLOAT_EQ(image.fill_amount(), 0.3f);
  EXPECT_EQ(image.fill_method, FillMethod::Horizontal);

  field<int>(canvas, "sorting_order") = 4;
  EXPECT_EQ(canvas.sorting_order, 4);
  field<Vec2>(*image.get_component<RectTransform>(), "size_delta") = {5, 6};
  EXPECT_EQ(image.get_component<RectTransform>()->size_delta, (Vec2{5, 6}));

  for (const char* name : {"Canvas", "CanvasGroup", "RectTransform", "Image", "Text", "Button",
                           "Slider", "InputField", "Joystick", "LookPad", "Selectable"})
    EXPECT_NE(types().find(name), nullptr) << name;
  EXPECT_EQ(types().find("Sprite")->category, TypeCategory::Asset);
  EXPECT_TRUE(types().find("Button")->is_a(*types().find("Selectable")));
  EXPECT_NE(types().find("Text")->find_field("raycast_target"), nullptr);
}

// Scene loading and copying treat a value event as an Event; bindings set that way must reach
// the value event's own dispatch.
TEST_F(UiTypesTest, ValueEventsTakeBindingsLikeEvents) {
  Canvas& canvas = make_canvas();
  GameObject& go = make_widget(canvas, "Name", {}, {100, 40});
  InputField& input = go.add_component<InputField>();
  const FieldInfo* f = input.type()->find_field("onEndEdit");
  ASSERT_EQ(f->type->kind, ValueKind::Event);
  // ValueEvent inherits Event privately, so a plain upcast would not compile here. The field's
  // untyped address works because Event is the first base and starts at the same place.
  auto* as_event = static_cast<Event*>(input.type()->field_address(input, *f));
  Text& echo = make_widget(canvas, "Echo", {}, {}).add_component<Text>();
  struct Sink : Behaviour {
    std::string got;
    void Take(const std::string& s) { got = s; }
    static void describe(TypeBuilder<Sink>& t) { t.method("Take", &Sink::Take); }
  };
  types().add<Sink>("UiTypesTest.Sink");
  Sink& sink = echo.game_object().add_component<Sink>();
  // The binding has no argument of its own, so Take receives the invoked value, "Ada".
  as_event->bindings.push_back({RefBase(sink.id()), "Take", {}});
  input.onEndEdit.invoke("Ada");
  EXPECT_EQ(sink.got, "Ada");
}

TEST_F(UiTypesTest, CopiesKeepWidgetStateAndRebindToTheCopy) {
  auto sprite = types().find("Sprite")->create_asset();
  sprite->set_name("Lock");
  // The asset store takes ownership, so the sprite is reached through the returned reference from
  // here on.
  auto& lock = static_cast<Sprite&>(world.assets().add("sprite:Lock", std::move(sprite)));
  lock.shape = SpriteShape::Circle;

  Canvas& canvas = make_canvas();
  GameObject& row = make_widget(canvas, "Row", {0, 200}, {300, 50});
  Image& image = row.add_component<Image>();
  image.sprite = &lock;
  image.set_fill_amount(0.4f);
  Button& button = row.add_component<Button>();
  button.interactable = false;
  button.target_graphic = &image;
  button.onClick.bindings.push_back({RefBase(row.id()), "Anything", {}});

  GameObject& copy = world.instantiate(row, &canvas.transform());
  Image* ci = copy.get_component<Image>();
  Button* cb = copy.get_component<Button>();
  ASSERT_NE(ci, nullptr);
  ASSERT_NE(cb, nullptr);
  EXPECT_EQ(ci->active_sprite(), &lock);
  EXPECT_FLOAT_EQ(ci->fill_amount(), 0.4f);
  EXPECT_FALSE(cb->interactable);
  // The graphic and the binding's target belong to the copied row, so both must now point into the
  // copy. The sprite is an asset outside the row and stays the same object.
  EXPECT_EQ(cb->target_graphic.get(), ci);
  EXPECT_EQ(cb->onClick.bindings[0].target.object(), &copy);
  EXPECT_EQ(copy.get_component<RectTransform>()->size_delta, (Vec2{300, 50}));
  EXPECT_EQ(copy.transform().local_position().y, 200);
}

TEST_F(UiTypesTest, OverrideSpriteWinsWhileSet) {
  Sprite on, off;
  Canvas& canvas = make_canvas();
  Image& image = make_image(canvas, "Music", {}, {10, 10});
  EXPECT_EQ(image.active_sprite(), nullptr);
  image.sprite = &on;
  EXPECT_EQ(image.active_sprite(), &on);
  image.override_sprite = &off;
  EXPECT_EQ(image.active_sprite(), &off);
  // Clearing the override brings back `on`, so setting it must have left `sprite` alone.
  image.override_sprite = nullptr;
  EXPECT_EQ(image.active_sprite(), &on);
}

}  // namespace

/*
 * Fills the given TypeRegistry with the UI's enumerations and types, each under a text name
 * spelled like its C++ identifier. The enumerations go in first, as hand-written pairs of name and
 * value, so they are already known when a type with a field of such an enumeration, like the shape
 * of a Sprite, is added. The types follow with a name only; Sprite, the selectables, the scroll
 * and layout types and the touch controls list their fields in their own static describe
 * functions.
 */
#include "engine/ui/register_types.h"

#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_layout.h"
#include "engine/ui/selectable.h"
#include "engine/ui/slider.h"
#include "engine/ui/sprite.h"
#include "engine/ui/touch_controls.h"

namespace engine::ui {

// Nothing here is found automatically: a new UI type needs its own add call, and a new enumerator
// needs its own pair in the list of its enumeration.
void register_types(TypeRegistry& r) {
  // The strings stand apart from the identifiers, so renaming an enumerator in C++ keeps its text
  // name until the string is edited too.
  r.add_enum<SpriteShape>("SpriteShape", {{"None", SpriteShape::None},
                                          {"Rect", SpriteShape::Rect},
                                          {"RoundedRect", SpriteShape::RoundedRect},
                                          {"Circle", SpriteShape::Circle},
                                          {"Triangle", SpriteShape::Triangle}});
  r.add_enum<CanvasScaleMode>("CanvasScaleMode",
                              {{"ConstantPixelSize", CanvasScaleMode::ConstantPixelSize},
                               {"ScaleWithScreenSize", CanvasScaleMode::ScaleWithScreenSize}});
  r.add_enum<ImageType>("ImageType",
                        {{"Simple", ImageType::Simple}, {"Filled", ImageType::Filled}});
  r.add_enum<FillMethod>("FillMethod", {{"Horizontal", FillMethod::Horizontal},
                                        {"Vertical", FillMethod::Vertical},
                                        {"Radial90", FillMethod::Radial90},
                                        {"Radial180", FillMethod::Radial180},
                                        {"Radial360", FillMethod::Radial360}});
  r.add_enum<TextAnchor>("TextAnchor", {{"UpperLeft", TextAnchor::UpperLeft},
                                        {"UpperCenter", TextAnchor::UpperCenter},
                                        {"UpperRight", TextAnchor::UpperRight},
                                        {"MiddleLeft", TextAnchor::MiddleLeft},
                                        {"MiddleCenter", TextAnchor::MiddleCenter},
                                        {"MiddleRight", TextAnchor::MiddleRight},
                                        {"LowerLeft", TextAnchor::LowerLeft},
                                        {"LowerCenter", TextAnchor::LowerCenter},
                                        {"LowerRight", TextAnchor::LowerRight}});
  r.add_enum<FontStyle>("FontStyle", {{"Normal", FontStyle::Normal},
                                      {"Bold", FontStyle::Bold},
                                      {"Italic", FontStyle::Italic},
                                      {"BoldAndItalic", FontStyle::BoldAndItalic}});
  r.add_enum<SliderDirection>("SliderDirection", {{"LeftToRight", SliderDirection::LeftToRight},
                                                  {"RightToLeft", SliderDirection::RightToLeft},
                                                  {"BottomToTop", SliderDirection::BottomToTop},
                                                  {"TopToBottom", SliderDirection::TopToBottom}});
  // Horizontal and Vertical name the axis that is kept; Joystick sets the other one to 0.
  r.add_enum<JoystickAxes>("JoystickAxes", {{"Both", JoystickAxes::Both},
                                            {"Horizontal", JoystickAxes::Horizontal},
                                            {"Vertical", JoystickAxes::Vertical}});

  r.add<Sprite>("Sprite");
  r.add<Canvas>("Canvas");
  r.add<CanvasGroup>("CanvasGroup");
  r.add<RectTransform>("RectTransform");
  // Bases before the types built on them, so that these find their base's fields.
  r.add<Graphic>("Graphic");
  r.add<Image>("Image");
  r.add<Text>("Text");
  // Button and Slider call t.base<Selectable>() in their describe functions, so Selectable has to
  // stay above both.
  r.add<Selectable>("Selectable");
  r.add<Button>("Button");
  r.add<Slider>("Slider");
  r.add<VerticalLayoutGroup>("VerticalLayoutGroup");
  // ScrollRect, like Joystick and LookPad below, derives from PointerTarget but names no base in
  // its describe function, so it depends on no earlier line here.
  r.add<ScrollRect>("ScrollRect");
  r.add<InputField>("InputField");
  r.add<Joystick>("Joystick");
  r.add<LookPad>("LookPad");
}

}  // namespace engine::ui

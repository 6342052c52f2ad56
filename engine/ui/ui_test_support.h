// Test helpers: a world with the UI types registered and small builders for canvases and
// widgets, placed by anchored position on a 1920 x 1080 screen (canvas scale 1, origin at the
// screen's centre).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/register_types.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_system.h"

namespace engine::testing {

class UiTest : public ::testing::Test {
 public:
  UiTest() { ui::register_types(types()); }

  Canvas& make_canvas(const std::string& name = "Canvas", int sorting_order = 0) {
    GameObject& go = world.create_object(name);
    go.add_component<RectTransform>();
    Canvas& c = go.add_component<Canvas>();
    c.sorting_order = sorting_order;
    return c;
  }

  GameObject& make_widget(Component& parent, const std::string& name, Vec2 position, Vec2 size) {
    GameObject& go = world.create_object(name, &parent.transform());
    auto& r = go.add_component<RectTransform>();
    r.size_delta = size;
    r.set_anchored_position(position);
    return go;
  }

  Image& make_image(Component& parent, const std::string& name, Vec2 position, Vec2 size) {
    return make_widget(parent, name, position, size).add_component<Image>();
  }

  // A button with an image, counting its clicks in `clicks`.
  Button& make_button(Component& parent, const std::string& name, Vec2 position, Vec2 size,
                      int& clicks) {
    GameObject& go = make_widget(parent, name, position, size);
    go.add_component<Image>();
    Button& b = go.add_component<Button>();
    b.onClick.add_listener([&clicks] { ++clicks; });
    return b;
  }

  // Screen pixels of a point given in canvas units from the centre of the screen.
  static Vec2 px(Vec2 from_centre) { return {960 + from_centre.x, 540 + from_centre.y}; }

  // A press and a release of the mouse at `p`, run through the frames that show them.
  void tap(Vec2 p) {
    in.inject_pointer(true, p);
    in.inject_pointer(false, p);
    world.run_frames(2);
  }

  World world;
  Input& in = world.system<Input>();
};

}  // namespace engine::testing

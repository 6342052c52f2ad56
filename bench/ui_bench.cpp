// Hit testing a press against a canvas of 500 widgets: 50 panels of 9 buttons, each panel and
// button with an image. The worst case is a press on the first button of the first panel:
// everything drawn above it is looked at first.
#include <benchmark/benchmark.h>

#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/register_types.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_system.h"

using namespace engine;

namespace {

struct Scene500 {
  World world;
  Canvas* canvas = nullptr;
  Button* first = nullptr;
  int clicks = 0;

  Scene500() {
    ui::register_types(types());
    GameObject& root = world.create_object("Canvas");
    root.add_component<RectTransform>();
    canvas = &root.add_component<Canvas>();
    for (int p = 0; p < 50; ++p) {
      GameObject& panel = world.create_object("Panel", &root.transform());
      auto& pr = panel.add_component<RectTransform>();
      pr.size_delta = {180, 180};
      pr.set_anchored_position({-900.0f + 190.0f * static_cast<float>(p % 10),
                                -400.0f + 190.0f * static_cast<float>(p / 10)});
      panel.add_component<Image>();
      for (int b = 0; b < 9; ++b) {
        GameObject& go = world.create_object("Button", &panel.transform());
        auto& r = go.add_component<RectTransform>();
        r.size_delta = {50, 50};
        r.set_anchored_position({-60.0f + 60.0f * static_cast<float>(b % 3),
                                 -60.0f + 60.0f * static_cast<float>(b / 3)});
        go.add_component<Image>();
        Button& button = go.add_component<Button>();
        button.onClick.add_listener([this] { ++clicks; });
        if (!first) first = &button;
      }
    }
  }
  Vec2 first_centre() const { return first->get_component<RectTransform>()->screen_position(); }
};

void BM_RaycastTopmostIsTheFirstWidget(benchmark::State& state) {
  Scene500 s;
  UiSystem& ui = s.world.system<UiSystem>();
  Vec2 at = s.first_centre();
  if (ui.raycast(at).target != s.first) state.SkipWithError("the first button is not hit");
  for (auto _ : state) benchmark::DoNotOptimize(ui.raycast(at));
}
BENCHMARK(BM_RaycastTopmostIsTheFirstWidget)->Unit(benchmark::kMicrosecond);

void BM_RaycastMiss(benchmark::State& state) {
  Scene500 s;
  UiSystem& ui = s.world.system<UiSystem>();
  ui.raycast({0, 0});
  for (auto _ : state) benchmark::DoNotOptimize(ui.raycast({5, 1075}));
}
BENCHMARK(BM_RaycastMiss)->Unit(benchmark::kMicrosecond);

// The press through the whole path: the frame's input step, then the UI's press routing.
void BM_PressFrame(benchmark::State& state) {
  Scene500 s;
  Input& in = s.world.system<Input>();
  Vec2 at = s.first_centre();
  s.world.frame();
  for (auto _ : state) {
    state.PauseTiming();
    in.inject_pointer(false, at);
    s.world.frame();
    in.inject_pointer(true, at);
    state.ResumeTiming();
    s.world.frame();
  }
  in.inject_pointer(false, at);
  s.world.frame();
  if (s.clicks == 0) state.SkipWithError("no click reached the first button");
}
BENCHMARK(BM_PressFrame)->Unit(benchmark::kMicrosecond);

// The first hit test after the widget set changed copies the tree again.
void BM_RaycastAfterTreeChange(benchmark::State& state) {
  Scene500 s;
  UiSystem& ui = s.world.system<UiSystem>();
  Vec2 at = s.first_centre();
  GameObject& extra = s.world.create_object("Extra", &s.canvas->transform());
  extra.add_component<RectTransform>();
  for (auto _ : state) {
    state.PauseTiming();
    s.world.destroy(extra.add_component<Image>());
    s.world.frame();
    state.ResumeTiming();
    benchmark::DoNotOptimize(ui.raycast(at));
  }
}
BENCHMARK(BM_RaycastAfterTreeChange)->Unit(benchmark::kMicrosecond);

}  // namespace

// Frames per second of the window app at 1280 x 720: the main menu (the UI batch and its draw
// calls), a lit 3D room, and the UI batch built on the CPU alone. Under Xvfb the GL is Mesa's
// software renderer, so the figures are a floor for real hardware.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "apps/game_services.h"
#include "apps/sim/runner.h"
#include "engine/ui/ui_system.h"
#include "platform/desktop/gl_renderer.h"
#include "platform/desktop/glfw_input.h"
#include "platform/desktop/ui_batch.h"
#include "platform/desktop/window.h"
#include "platform/desktop/window_backend.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// One window, renderer and game for a benchmark, started on `scene` and played for a second.
class Session {
 public:
  Session(const fs::path& build, const std::string& scene, std::string& error) {
    platform::WindowOptions options;
    options.vsync = false;
    window_ = platform::Window::open(options, error);
    if (!window_) return;
    input_ = std::make_unique<platform::InputBridge>(*window_);
    std::vector<std::string> notes;
    auto renderer = platform::GlRenderer::create(window_->dialect(),
                                                 platform::load_default_fonts(notes), error);
    if (!renderer) return;

    engine::sim::Options o;
    o.build = build;
    o.data_dir = dir_.path();
    engine::sim::Hooks hooks = game_app::game_hooks();
    sink_ = std::fopen("/dev/null", "w");
    runner_ = std::make_unique<engine::sim::Runner>(o, hooks, sink_);
    if (!runner_->start_up()) {
      error = "the build would not start";
      return;
    }
    backend_ = &platform::attach_window(world(), *window_, *input_, std::move(renderer));
    engine::sim::Command start;
    start.kind = engine::sim::Command::Kind::Start;
    start.text = scene;
    runner_->execute(start);
    world().run_for(1.0);
  }
  ~Session() {
    if (runner_) runner_->shut_down();
    runner_.reset();
    if (sink_) std::fclose(sink_);
  }
  bool ok() const { return backend_ != nullptr; }
  engine::World& world() { return runner_->world(); }
  platform::WindowBackend& backend() { return *backend_; }

 private:
  std::unique_ptr<platform::Window> window_;
  std::unique_ptr<platform::InputBridge> input_;
  creak_test::TempDir dir_{"creak-bench"};
  std::FILE* sink_ = nullptr;
  std::unique_ptr<engine::sim::Runner> runner_;
  platform::WindowBackend* backend_ = nullptr;
};

fs::path source(const char* relative) { return fs::path(CREAK_SOURCE_DIR) / relative; }

void frames(benchmark::State& state, const fs::path& build, const std::string& scene) {
  std::string error;
  Session session(build, scene, error);
  if (!session.ok()) {
    state.SkipWithError(("no window (run under xvfb-run): " + error).c_str());
    return;
  }
  for (auto _ : state) {
    session.world().frame();
    // The frame counts once the GL has finished it, not when it was queued.
    platform::gl::Finish();
  }
  const platform::RenderStats& stats = session.backend().renderer().stats();
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["draw_calls"] = stats.draw_calls;
  state.counters["ui_quads"] = stats.ui_quads;
  state.counters["meshes"] = stats.meshes;
}

void BM_MainMenuFrame(benchmark::State& state) {
  frames(state, source("content/build.json"), "MainMenu");
}
BENCHMARK(BM_MainMenuFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LitRoomFrame(benchmark::State& state) {
  frames(state, source("tests/desktop/fixtures/room/build.json"), "Room");
}
BENCHMARK(BM_LitRoomFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// The main menu's UI batch alone, built from its draw list with the glyphs already in the
// atlas: the CPU's share of a menu frame.
void BM_MainMenuUiBatch(benchmark::State& state) {
  std::string error;
  Session session(source("content/build.json"), "MainMenu", error);
  if (!session.ok()) {
    state.SkipWithError(("no window (run under xvfb-run): " + error).c_str());
    return;
  }
  std::vector<std::string> notes;
  platform::FontSet fonts = platform::load_default_fonts(notes);
  platform::GlyphAtlas atlas;
  platform::UiBatch batch;
  std::vector<engine::UiDrawItem> items;
  auto& ui = session.world().system<engine::UiSystem>();
  for (auto _ : state) {
    items.clear();
    ui.draw_list(items);
    platform::build_ui_batch(items, fonts, atlas, batch);
    benchmark::DoNotOptimize(batch.vertices().data());
  }
  state.counters["items"] = static_cast<double>(items.size());
  state.counters["quads"] = static_cast<double>(batch.quad_count());
}
BENCHMARK(BM_MainMenuUiBatch)->Unit(benchmark::kMicrosecond);

}  // namespace

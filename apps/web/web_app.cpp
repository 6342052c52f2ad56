// creak in a phone's browser: the runner and the game on emscripten's WebGL 2 window and
// WebAudio, fingers from the page, the stored settings in the browser's storage (IndexedDB
// mounted at /data by the page's script and synced after each save) and the online profile on
// creak-server at the page's own origin. The frame loop runs on the browser's animation frames.
#include <emscripten.h>
#include <emscripten/html5.h>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "apps/register_types.h"
#include "apps/sim/runner.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_system.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/settings/settings_store.h"
#include "game/online/online_services.h"
#include "platform/desktop/clip_recipes.h"
#include "platform/desktop/gl_renderer.h"
#include "platform/desktop/glfw_input.h"
#include "platform/desktop/openal_device.h"
#include "platform/desktop/window.h"
#include "platform/desktop/window_backend.h"
#include "platform/web/fetch_transport.h"
#include "platform/web/touch_input.h"
#include "sdk/ads/networks.h"
#include "sdk/device/device.h"

namespace {

namespace fs = std::filesystem;

void say(const std::string& text) { std::fprintf(stderr, "creak: %s\n", text.c_str()); }

// The device, the online profile over fetch and the house ads, as the other apps set them up
// around the world.
struct WebServices {
  std::unique_ptr<sdk::device::Device> device;
  std::unique_ptr<game::OnlineServices> online;

  WebServices(engine::World& world, const fs::path& data_dir, const fs::path& content_dir) {
    try {
      device = std::make_unique<sdk::device::Device>(data_dir);
      online = std::make_unique<game::OnlineServices>(std::make_unique<platform::FetchTransport>(),
                                                      *device);
      game::set_online_services(online.get());
      engine::log::info("The back end is this page's server");
    } catch (const std::exception& e) {
      engine::log::error(std::string("The back end could not be started: ") + e.what());
    }
    sdk::ads::install_house_networks(world, content_dir / "ads" / "house_ads.json",
                                     engine::settings());
  }
  ~WebServices() {
    if (online) game::set_online_services(nullptr);
  }
};

struct WebApp {
  std::unique_ptr<platform::Window> window;
  std::unique_ptr<platform::InputBridge> keys;
  std::unique_ptr<platform::TouchBridge> touch;
  std::unique_ptr<engine::sim::Runner> runner;
  platform::OpenAlAudioDevice* sound = nullptr;
  bool first_frame = true;
  bool hidden = false;
  long frames = 0;
};

// A frame that holds the page's only thread this long shows as a stutter; each is reported.
constexpr double kLongFrameMs = 50;

WebApp* g_app = nullptr;

void start_sound(engine::World& world, const fs::path& build, platform::OpenAlAudioDevice& device) {
  fs::path file = build.parent_path() / "audio" / "recipes.json";
  std::error_code ec;
  if (fs::exists(file, ec)) {
    std::vector<std::string> notes;
    platform::apply_clip_recipes(world.assets(), platform::read_clip_recipes(file, notes));
    for (const std::string& note : notes) say(note);
  }
  std::vector<const engine::AudioClip*> clips;
  for (const std::string& key : world.assets().keys())
    if (auto* clip = world.assets().find<engine::AudioClip>(key)) clips.push_back(clip);
  std::stable_sort(clips.begin(), clips.end(),
                   [](const auto* a, const auto* b) { return a->duration() < b->duration(); });
  for (const engine::AudioClip* clip : clips) device.prepare(*clip);
}

void frame(void*) {
  WebApp& app = *g_app;
  engine::World& world = app.runner->world();
  if (app.hidden) return;
  const double began = emscripten_get_now();
  world.frame();
  const double took = emscripten_get_now() - began;
  ++app.frames;
  if (took > kLongFrameMs && !app.first_frame) {
    char line[96];
    std::snprintf(line, sizeof line, "frame %ld held the page for %.0f ms", app.frames, took);
    say(line);
  }
  app.touch->after_frame();
  if (app.first_frame) {
    app.first_frame = false;
    EM_ASM({
      if (Module.creakFirstFrame) Module.creakFirstFrame();
    });
  }
  std::fflush(stdout);
  if (world.quit_requested()) {
    emscripten_cancel_main_loop();
    app.runner->shut_down();
    EM_ASM({
      if (Module.creakQuit) Module.creakQuit();
    });
  }
}

// The canvas's drawing buffer in device pixels for its size on the page.
void canvas_pixels(int& width, int& height) {
  double css_w = 0, css_h = 0;
  emscripten_get_element_css_size("#canvas", &css_w, &css_h);
  const double ratio = emscripten_get_device_pixel_ratio();
  width = std::max(16, static_cast<int>(css_w * ratio + 0.5));
  height = std::max(16, static_cast<int>(css_h * ratio + 0.5));
}

// The page changed size (a turn, full screen, the browser's bars): the window follows, and the
// engine takes the new size at the next frame.
EM_BOOL on_resize(int, const EmscriptenUiEvent*, void*) {
  if (!g_app || !g_app->window) return EM_FALSE;
  int width = 0, height = 0;
  canvas_pixels(width, height);
  const platform::Size now = g_app->window->framebuffer_size();
  if (now.width != width || now.height != height)
    glfwSetWindowSize(g_app->window->handle(), width, height);
  return EM_FALSE;
}

EM_BOOL on_visibility(int, const EmscriptenVisibilityChangeEvent* event, void*) {
  if (!g_app || !g_app->runner) return EM_FALSE;
  WebApp& app = *g_app;
  if (event->hidden && !app.hidden) {
    // The game's time and sound stop while nobody sees the tab.
    app.hidden = true;
    app.touch->release_all();
    EM_ASM({
      if (typeof AL != 'undefined' && AL.currentCtx) AL.currentCtx.audioCtx.suspend();
    });
  } else if (!event->hidden && app.hidden) {
    app.hidden = false;
    app.runner->world().set_clock(std::make_unique<engine::WallClock>());
    EM_ASM({
      if (typeof AL != 'undefined' && AL.currentCtx) AL.currentCtx.audioCtx.resume();
    });
  }
  return EM_FALSE;
}

}  // namespace

void start();

extern "C" {

// The page's back gesture or key.
EMSCRIPTEN_KEEPALIVE void creak_web_back() {
  if (g_app && g_app->touch) g_app->touch->back();
}

// The first touch: browsers start sound only from a person's gesture.
EMSCRIPTEN_KEEPALIVE void creak_web_resume_sound() {
  EM_ASM({
    if (typeof AL != 'undefined' && AL.currentCtx) AL.currentCtx.audioCtx.resume();
  });
}

// Called by the page once the stored files are back from the browser's storage.
EMSCRIPTEN_KEEPALIVE void creak_web_start() {
  try {
    start();
  } catch (const std::exception& e) {
    say(std::string("the game could not start: ") + e.what());
  }
}

}  // extern "C"

void start() {
  g_app = new WebApp();  // lives as long as the page
  WebApp& app = *g_app;
  platform::WindowOptions window_options;
  canvas_pixels(window_options.width, window_options.height);
  window_options.gles = true;
  std::string error;
  app.window = platform::Window::open(window_options, error);
  if (!app.window) {
    say("cannot open a window: " + error);
    return;
  }
  app.keys = std::make_unique<platform::InputBridge>(*app.window);
  app.touch = std::make_unique<platform::TouchBridge>("#canvas");
  std::vector<std::string> notes;
  platform::FontSet fonts = platform::load_default_fonts(notes);
  for (const std::string& note : notes) say(note);
  auto renderer = platform::GlRenderer::create(app.window->dialect(), std::move(fonts), error);
  if (!renderer) {
    say("cannot draw with " + app.window->renderer_name() + ": " + error);
    return;
  }

  engine::sim::Options run;
  run.build = "/content/build.json";
  run.data_dir = "/data";
  engine::sim::Hooks hooks;
  hooks.register_types = register_all_types;
  hooks.start_services = [](engine::World& world, const fs::path& data_dir,
                            const fs::path& build) -> std::shared_ptr<void> {
    return std::make_shared<WebServices>(world, data_dir, build.parent_path());
  };
  app.runner = std::make_unique<engine::sim::Runner>(run, hooks, stdout);
  if (!app.runner->start_up()) {
    app.runner->shut_down();
    return;
  }
  engine::World& world = app.runner->world();
  platform::attach_window(world, *app.window, *app.keys, std::move(renderer));
  app.touch->attach(&world.system<engine::Input>());

  if (auto device = platform::OpenAlAudioDevice::open(error)) {
    app.sound = device.get();
    start_sound(world, run.build, *device);
    engine::audio_system(world).set_device(std::move(device));
  } else {
    say(error + "; the game runs silent");
  }
  emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, on_visibility);
  emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, on_resize);

  engine::sim::Command start;
  start.kind = engine::sim::Command::Kind::Start;
  app.runner->execute(start);
  world.set_clock(std::make_unique<engine::WallClock>());
  emscripten_set_main_loop_arg(frame, nullptr, 0, false);
}

int main() {
  // The page mounts the browser's storage and calls creak_web_start once it is read.
  EM_ASM({
    if (Module.creakReady) Module.creakReady();
  });
  return 0;
}

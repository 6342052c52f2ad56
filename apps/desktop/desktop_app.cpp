/*
 * Turns a command line into one run of the game in a window and returns the outcome as an exit
 * code. parse_desktop_options fills a DesktopOptions; run_desktop then reads the script, opens the
 * window, creates the renderer, starts the runner, attaches the window to its world and adds
 * sound, in that order. Next it executes the script or a plain Start, then takes a screenshot or
 * enters the interactive loop, and these paths meet again at the runner's shut_down. The
 * after-draw callback shares local flags with the screenshot code, so drawing a frame is what
 * takes the shot.
 */
#include "apps/desktop/desktop_app.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <vector>

#include "engine/app/app.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_system.h"
#include "platform/desktop/clip_recipes.h"
#include "platform/desktop/gl_renderer.h"
#include "platform/desktop/glfw_input.h"
#include "platform/desktop/openal_device.h"
#include "platform/desktop/png.h"
#include "platform/desktop/window.h"
#include "platform/desktop/window_backend.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

// The handler does no more than set this flag, since little else is allowed inside a signal
// handler. The interactive loop polls it and does the quitting in ordinary code.
volatile std::sig_atomic_t g_interrupted = 0;
void on_interrupt(int) { g_interrupted = 1; }

void say(const std::string& text) { std::fprintf(stderr, "creak: %s\n", text.c_str()); }

// Splits at the first x and needs a whole number from 16 to 16384 on each side. "1280x720x3"
// leaves "720x3" for the height, where from_chars stops at the second x, short of the end, so it
// is refused. w may already be changed when the height fails, so the outputs count only on true.
bool parse_size(const std::string& text, int& w, int& h) {
  auto x = text.find('x');
  if (x == std::string::npos) return false;
  auto number = [](std::string_view s, int& out) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size() && out >= 16 &&
           out <= 16384;
  };
  return number(std::string_view(text).substr(0, x), w) &&
         number(std::string_view(text).substr(x + 1), h);
}

// strtod must consume the text to its last character, so "1.5s" fails at the s. It also accepts
// "inf" and "nan" and gives infinity on overflow, which isfinite refuses. out is written even when
// the result is false.
bool parse_seconds(const std::string& text, double& out) {
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  return !text.empty() && end == text.c_str() + text.size() && std::isfinite(out) && out >= 0;
}

// The scenario, read and checked whole before anything runs, as creak-sim does.
bool read_script(const std::string& file, std::vector<engine::sim::Command>& commands,
                 engine::sim::Output& out) {
  std::ifstream in(file);
  if (!in) {
    out.line("ERROR", engine::sim::escape_line("cannot read the script \"" + file + "\""));
    return false;
  }
  std::string text;
  bool ok = true;
  // n starts at 1 to match an editor's line numbers. The loop goes on after a bad line, so one run
  // reports every mistake in the script.
  for (int n = 1; std::getline(in, text); ++n) {
    engine::sim::ParsedLine parsed = engine::sim::parse_line(text, n);
    if (!parsed.error.empty()) {
      out.line("ERROR",
               engine::sim::escape_line("line " + std::to_string(n) + ": " + parsed.error));
      ok = false;
    } else if (parsed.command) {
      commands.push_back(std::move(*parsed.command));
    }
  }
  return ok;
}

// Gives the build's clips their sound recipes and starts making them, so that the menu music is
// ready by the time the menu wants it.
void start_sound(engine::World& world, const fs::path& build, OpenAlAudioDevice& device) {
  fs::path file = build.parent_path() / "audio" / "recipes.json";
  // With an error_code, exists returns false on a filesystem failure instead of throwing, so such
  // a failure counts as having no recipes.
  std::error_code ec;
  if (fs::exists(file, ec)) {
    std::vector<std::string> notes;
    apply_clip_recipes(world.assets(), read_clip_recipes(file, notes));
    for (const std::string& note : notes) say(note);
  }
  // Short effects first: a click is wanted at once, the music only once its scene starts.
  std::vector<const engine::AudioClip*> clips;
  for (const std::string& key : world.assets().keys())
    if (auto* clip = world.assets().find<engine::AudioClip>(key)) clips.push_back(clip);
  // Stable, so clips of equal length keep the order of the asset keys.
  std::stable_sort(clips.begin(), clips.end(),
                   [](const auto* a, const auto* b) { return a->duration() < b->duration(); });
  for (const engine::AudioClip* clip : clips) device.prepare(*clip);
}

}  // namespace

std::string desktop_usage() {
  return "usage: creak [--build FILE] [--data-dir DIR] [--size WxH] [--script SCRIPT]\n"
         "             [--screenshot FILE [--after SECONDS]] [--step SECONDS] [--seed N]\n"
         "             [--gles] [--no-vsync] [--backend URL]\n"
         "  --build FILE        the build to load (default: content/build.json)\n"
         "  --data-dir DIR      where stored settings and other game files go (default: the\n"
         "                      user's data folder; a fresh temporary one for scripted runs)\n"
         "  --size WxH          the window's size in pixels (default: 1280x720)\n"
         "  --script SCRIPT     play a creak-sim scenario in the window, then exit\n"
         "  --screenshot FILE   write the window as a PNG and exit\n"
         "  --after SECONDS     play this long after the script (or the start) before the\n"
         "                      screenshot (default: 0)\n"
         "  --step SECONDS      the frame step of scripted and screenshot runs (default: 1/60)\n"
         "  --seed N            the seed of the run's random numbers (default: 1)\n"
         "  --gles              draw through OpenGL ES 3.0, as the web build does\n"
         "  --no-vsync          do not wait for the display between frames\n"
         "  --backend URL       keep the online profile on a creak-server (http://HOST:PORT)\n"
         "                      instead of the game's own embedded back end\n"
         "Keys: F11 or Alt+Enter switches fullscreen; Escape is the back key.\n";
}

// Options apply in order of appearance, so a second --size replaces the first. The first error
// ends the parse with o partly filled. --help does not end it, so a bad option after it is still
// an error.
bool parse_desktop_options(int argc, char** argv, DesktopOptions& o, bool& help,
                           std::string& error) {
  o = DesktopOptions{};
  char* none[] = {argv[0], nullptr};
  engine::sim::parse_options(1, none, o.run, help, error);  // the runner's defaults
  // parse_options was given help as an output too, so it is cleared before the real arguments are
  // read.
  help = false;
  bool after_given = false;
  for (engine::sim::ArgReader args(argc, argv); args.next();) {
    const std::string& arg = args.arg();
    std::string value;
    auto take = [&](const char* what) { return args.value(what, value, error); };
    // True means the argument was one of the runner's options, not that its value was good, so
    // error is looked at as well.
    if (engine::sim::parse_run_option(args, o.run, error)) {
      if (!error.empty()) return false;
    } else if (arg == "--help" || arg == "-h") {
      help = true;
    } else if (arg == "--size") {
      if (!take("a size such as 1280x720")) return false;
      if (!parse_size(value, o.width, o.height)) {
        error = "--size needs WIDTHxHEIGHT in pixels (16 to 16384 each), not \"" + value + "\"";
        return false;
      }
    } else if (arg == "--script") {
      if (!take("a script file (or - for standard input)")) return false;
      o.script = true;
      o.run.script = value;
    } else if (arg == "--screenshot") {
      if (!take("a file")) return false;
      // screenshot is an optional, so an empty path would still count as set and turn this into a
      // screenshot run with no file to write.
      if (value.empty()) {
        error = "--screenshot needs a file";
        return false;
      }
      o.screenshot = value;
    } else if (arg == "--after") {
      if (!take("a number of seconds")) return false;
      if (!parse_seconds(value, o.after)) {
        error = "--after needs a number of seconds, 0 or more, not \"" + value + "\"";
        return false;
      }
      after_given = true;
    } else if (arg == "--gles") {
      o.gles = true;
    } else if (arg == "--no-vsync") {
      o.vsync = false;
    } else if (arg == "--backend") {
      if (!take("a back-end address such as http://127.0.0.1:8080")) return false;
      if (!value.starts_with("http://") && !value.starts_with("https://")) {
        error = "--backend needs an http:// or https:// address, not \"" + value + "\"";
        return false;
      }
      o.backend = value;
    } else {
      error = "unknown option " + arg;
      return false;
    }
  }
  // Checked after the loop so that the two options may come in either order. The flag tells an
  // explicit --after 0 from the default 0.
  if (after_given && !o.screenshot) {
    error = "--after goes with --screenshot";
    return false;
  }
  return true;
}

int run_desktop(const DesktopOptions& options, const engine::sim::Hooks& hooks) {
  engine::sim::Options run = options.run;
  // Scripted and screenshot runs keep data_dir unset unless --data-dir gave one, so they stay away
  // from the player's own stored files.
  if (options.interactive() && !run.data_dir) run.data_dir = engine::app::default_data_dir();

  engine::sim::Output out(stdout);
  std::vector<engine::sim::Command> commands;
  // A script file is checked before the window opens, and a malformed one returns 2 with nothing
  // shown. Standard input is parsed line by line while the game runs, so it skips that check.
  const bool streaming = options.script && run.script == "-";
  if (options.script && !streaming && !read_script(run.script, commands, out)) {
    out.flush();
    return 2;
  }

  WindowOptions window_options;
  window_options.width = options.width;
  window_options.height = options.height;
  window_options.gles = options.gles;
  // Runs that step a fixed clock gain nothing from waiting for the display, so vsync is left to
  // interactive ones.
  window_options.vsync = options.vsync && options.interactive();
  std::string error;
  std::unique_ptr<Window> window = Window::open(window_options, error);
  if (!window) {
    say("cannot open a window: " + error);
    // Nothing has been read from standard input at this point, so a caller that falls back to a
    // headless runner can still feed it a streamed script.
    return kNoWindow;
  }
  InputBridge input(*window);
  std::vector<std::string> notes;
  FontSet fonts = load_default_fonts(notes);
  for (const std::string& note : notes) say(note);
  std::unique_ptr<GlRenderer> renderer =
      GlRenderer::create(window->dialect(), std::move(fonts), error);
  if (!renderer) {
    say("cannot draw with " + window->renderer_name() + ": " + error);
    return 1;
  }
  renderer->set_texture_root(run.build.parent_path() / "assets");

  // Declared after window and input, so it is destroyed before them; attach_window below hands
  // both to its world.
  engine::sim::Runner runner(run, hooks, stdout);
  if (!runner.start_up()) {
    runner.shut_down();
    return 1;
  }
  engine::World& world = runner.world();
  WindowBackend& backend = attach_window(world, *window, input, std::move(renderer));

  // Stays valid after the device is moved into the audio system, because moving a unique_ptr does
  // not move the object it owns. Null means the game runs without sound.
  OpenAlAudioDevice* sound = nullptr;
  if (auto device = OpenAlAudioDevice::open(error)) {
    sound = device.get();
    start_sound(world, run.build, *device);
    engine::audio_system(world).set_device(std::move(device));
  } else {
    say(error + "; the game runs silent");
  }

  // Frames are looked at between drawing and showing: recipe problems are reported once, and
  // a screenshot is taken from the frame it was asked for.
  bool shoot = false, shot = false, shot_failed = false;
  // How many recipe problems have been printed. The list can grow between frames: with 2 reported
  // and 3 in the list, only the third is said.
  std::size_t reported = 0;
  // The callback works on locals of run_desktop by reference, so no frame may be drawn once they
  // are gone.
  backend.set_after_draw([&](engine::World&, GlRenderer& r, Size size) {
    if (sound) {
      for (; reported < sound->recipe_problems().size(); ++reported)
        say("the sound " + sound->recipe_problems()[reported]);
    }
    if (!shoot) return;
    // Cleared before the attempt, so one request gives one try even if writing the file fails.
    shoot = false;
    RgbImage image{size.width, size.height, r.read_pixels(size.width, size.height)};
    std::string why;
    if (!write_png(*options.screenshot, image, why)) {
      out.line("ERROR", engine::sim::escape_line("cannot write the screenshot: " + why));
      shot_failed = true;
      return;
    }
    shot = true;
    out.line("SCREENSHOT", engine::sim::escape_line(options.screenshot->string()) + "\t" +
                               std::to_string(size.width) + "x" + std::to_string(size.height) +
                               "\t" + std::to_string(r.stats().draw_calls) + " draw calls");
  });

  int code = 0;
  if (options.script) {
    if (streaming) {
      std::string text;
      // Commands ahead of a bad line have already run when the error ends the script with 2. A
      // false from execute ends it too, but leaves code at 0.
      for (int n = 1; std::getline(std::cin, text); ++n) {
        engine::sim::ParsedLine parsed = engine::sim::parse_line(text, n);
        if (!parsed.error.empty()) {
          out.line("ERROR",
                   engine::sim::escape_line("line " + std::to_string(n) + ": " + parsed.error));
          code = 2;
          break;
        }
        if (parsed.command && !runner.execute(*parsed.command)) break;
        out.flush();
      }
    } else {
      for (const engine::sim::Command& c : commands) {
        bool go_on = runner.execute(c);
        out.flush();
        if (!go_on) break;
      }
    }
  } else {
    engine::sim::Command start;
    start.kind = engine::sim::Command::Kind::Start;
    runner.execute(start);
  }

  if (options.screenshot && code == 0) {
    // The game may quit during the script or during these extra seconds, so the request is tested
    // before each step. With --after 1.5 it plays 1.5 seconds, then draws one more frame, which is
    // the one captured.
    if (!world.quit_requested()) world.run_for(options.after);
    if (!world.quit_requested()) {
      shoot = true;
      world.frame();
    }
    // With neither flag set, no frame was drawn for the shot. A failed write has already printed
    // its own reason, so it only sets the exit code.
    if (!shot && !shot_failed)
      out.line("ERROR", "the game ended before the screenshot could be taken");
    if (!shot) code = 1;
  } else if (options.interactive()) {
    engine::app::set_url_opener(std::make_shared<engine::app::SystemUrlOpener>());
    world.set_clock(std::make_unique<engine::WallClock>());
    // Ctrl+C in the terminal ends the game as closing the window does, so what it stores is
    // saved on the way out.
    g_interrupted = 0;
    // The previous handlers are put back after the loop, so a program that calls run_desktop as
    // one step among others keeps its own signal handling.
    auto previous_int = std::signal(SIGINT, on_interrupt);
    auto previous_term = std::signal(SIGTERM, on_interrupt);
    while (!world.quit_requested()) {
      world.frame();
      std::fflush(stdout);
      if (g_interrupted) world.request_quit();
    }
    std::signal(SIGINT, previous_int);
    std::signal(SIGTERM, previous_term);
  }
  runner.shut_down();
  out.flush();
  return code;
}

int desktop_main(int argc, char** argv, const engine::sim::Hooks& hooks) {
  DesktopOptions options;
  bool help = false;
  std::string problem;
  if (!parse_desktop_options(argc, argv, options, help, problem)) {
    std::fprintf(stderr, "creak: %s\n%s", problem.c_str(), desktop_usage().c_str());
    return 2;
  }
  if (help) {
    std::fputs(desktop_usage().c_str(), stdout);
    return 0;
  }
  // The game's services read the back end's address where a stored setting can also give it.
  if (!options.backend.empty()) ::setenv("CREAK_BACKEND_URL", options.backend.c_str(), 1);
  // The variable must be set before this call, because the services started inside it read the
  // address. The 1 passed to setenv replaces an inherited value, so the command line wins.
  return run_desktop(options, hooks);
}

}  // namespace platform

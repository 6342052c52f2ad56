// The window app behind `creak`: opens the window, the renderer and the sound output, loads the
// build through the same runner as creak-sim, and either lets a person play or plays a
// scenario script in the window (optionally ending with a screenshot). Kept apart from main()
// so that the benchmark and tests can drive it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "apps/sim/runner.h"

namespace platform {

struct DesktopOptions {
  // The build, data folder, frame step and seed, as creak-sim takes them. `run.script` is the
  // scenario when `script` is set.
  engine::sim::Options run;
  bool script = false;
  int width = 1280;
  int height = 720;
  std::optional<std::filesystem::path> screenshot;
  double after = 0;  // seconds of play after the script (or the start) before the shot
  bool gles = false;
  bool vsync = true;
  std::string backend;  // a creak-server's address; empty for the embedded back end

  // Scripted and screenshot runs step the clock by `run.step` and open no links, so they play
  // the same every time; a person's game follows the wall clock.
  bool interactive() const { return !script && !screenshot; }
};

std::string desktop_usage();
// The command line as options. A usage error returns false with the reason; --help sets `help`.
bool parse_desktop_options(int argc, char** argv, DesktopOptions& options, bool& help,
                           std::string& error);

// Exit code when no window can be opened (no display, no GL 3.3 or GLES 3.0): the play script
// falls back to the headless runner on it.
inline constexpr int kNoWindow = 3;

// The whole run; returns the exit code (0 done, 1 could not start or could not write the shot,
// 2 a malformed command line or script, kNoWindow no window).
int run_desktop(const DesktopOptions& options, const engine::sim::Hooks& hooks);
int desktop_main(int argc, char** argv, const engine::sim::Hooks& hooks);

}  // namespace platform

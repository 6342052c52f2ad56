/*
 * Holds the application's services in one process-wide State that the free functions read and
 * change through state(). Links go to the installed opener, and a quit request goes to the
 * installed handler or, failing that, to the current world. The data directory is worked out on
 * first use, while the random engine starts from seed 1. Nothing here takes a lock.
 */
#include "engine/app/app.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "engine/core/log.h"
#include "engine/core/world.h"

namespace engine::app {

namespace {

constexpr Platform kBuildPlatform =
#if defined(__EMSCRIPTEN__)
    Platform::Web;
#elif defined(__ANDROID__)
    Platform::Android;
#elif defined(__APPLE__)
    Platform::MacOS;
#elif defined(_WIN32)
    Platform::Windows;
#else
    Platform::Linux;
#endif

struct State {
  std::shared_ptr<UrlOpener> opener;
  std::function<void()> quit_handler;
  bool quit_requested = false;
  Platform platform = kBuildPlatform;
  std::filesystem::path data_dir;
  // Must equal the value given to rng below, so that random_seed() reports the true seed even
  // before set_random_seed is called.
  std::uint64_t seed = 1;
  std::mt19937_64 rng{1};
};

State& state() {
  static State s;
  return s;
}

}  // namespace

bool open_url(std::string_view url) {
  if (!state().opener) {
    log::error("Cannot open \"" + std::string(url) + "\": this build has no way to open links.");
    return false;
  }
  return state().opener->open(url);
}

void set_url_opener(std::shared_ptr<UrlOpener> opener) { state().opener = std::move(opener); }

UrlOpener* url_opener() { return state().opener.get(); }

void quit() {
  // Set before the handler runs, so a handler that asks quit_requested() gets true. With a handler
  // installed the world is not told to stop.
  state().quit_requested = true;
  if (state().quit_handler) {
    state().quit_handler();
  } else if (World* world = World::current()) {
    world->request_quit();
  }
}

void set_quit_handler(std::function<void()> handler) { state().quit_handler = std::move(handler); }

bool quit_requested() { return state().quit_requested; }

void reset_quit_requested() { state().quit_requested = false; }

Platform platform() { return state().platform; }

std::string_view platform_name(Platform platform) {
  switch (platform) {
    case Platform::Linux:
      return "Linux";
    case Platform::Windows:
      return "Windows";
    case Platform::MacOS:
      return "macOS";
    case Platform::Android:
      return "Android";
    case Platform::IOS:
      return "iOS";
    case Platform::Web:
      return "Web";
  }
  return "Linux";
}

std::string_view platform_name() { return platform_name(state().platform); }

void set_platform(Platform platform) { state().platform = platform; }

const std::filesystem::path& data_dir() {
  // The first answer is kept, so later changes to the environment have no effect; setting an empty
  // path makes the next call work it out again.
  if (state().data_dir.empty()) state().data_dir = default_data_dir();
  return state().data_dir;
}

void set_data_dir(std::filesystem::path dir) { state().data_dir = std::move(dir); }

std::filesystem::path default_data_dir() {
  if (const char* own = std::getenv("CREAK_DATA_DIR"); own && *own) return own;
  // A relative value is passed over: "relative/ignored" falls through to the home directory, while
  // "/xdg/data" gives /xdg/data/creak.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && xdg[0] == '/')
    return std::filesystem::path(xdg) / "creak";
  std::filesystem::path home;
  if (const char* h = std::getenv("HOME"); h && *h) {
    home = h;
  } else if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) {
    home = pw->pw_dir;
  } else {
    home = std::filesystem::temp_directory_path();
  }
  return home / ".local" / "share" / "creak";
}

void set_random_seed(std::uint64_t seed) {
  state().seed = seed;
  state().rng.seed(seed);
}

std::uint64_t random_seed() { return state().seed; }

std::mt19937_64& random_engine() { return state().rng; }

}  // namespace engine::app

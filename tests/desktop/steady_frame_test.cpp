// A second of the main menu in the window allocates nothing once it has settled: the UI's text
// is laid out once, its draw list and vertex batch keep their storage, and the GL buffers are
// updated in place. Every operator new in the program is counted; the first ones seen while
// counting are kept with their call stacks so a failure says where they came from.
#include <execinfo.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <sstream>
#include <string>

#include "apps/game_services.h"
#include "apps/sim/runner.h"
#include "platform/desktop/gl_renderer.h"
#include "platform/desktop/glfw_input.h"
#include "platform/desktop/window.h"
#include "platform/desktop/window_backend.h"
#include "tests/support/counting_new.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};
constexpr int kKeptStacks = 4, kFrames = 12;
void* g_stacks[kKeptStacks][kFrames];
int g_depths[kKeptStacks];

}  // namespace

void creak_test::on_allocation() noexcept {
  if (g_counting.load(std::memory_order_relaxed)) {
    long n = g_allocations.fetch_add(1);
    if (n < kKeptStacks) {
      g_counting = false;  // backtrace() must not count itself
      g_depths[n] = ::backtrace(g_stacks[n], kFrames);
      g_counting = true;
    }
  }
}

namespace {

namespace fs = std::filesystem;

std::string kept_stacks() {
  std::ostringstream out;
  long n = std::min<long>(g_allocations.load(), kKeptStacks);
  for (long i = 0; i < n; ++i) {
    out << "allocation " << i << ":\n";
    char** names = ::backtrace_symbols(g_stacks[i], g_depths[i]);
    for (int f = 1; names && f < g_depths[i]; ++f) out << "  " << names[f] << "\n";
    std::free(names);
  }
  return out.str();
}

// Runs this test program again under its own Xvfb server; the exit code is the child's.
int run_under_xvfb(const char* filter) {
  std::string self = fs::read_symlink("/proc/self/exe").string();
  std::string gtest_filter = std::string("--gtest_filter=") + filter;
  std::vector<std::string> args{"xvfb-run", "-a",        "-s", "-screen 0 1280x720x24",
                                self,       gtest_filter};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Plays `scene` of `build` in a window, lets it settle, and counts what 60 frames allocate.
void expect_steady_frames_allocate_nothing(const fs::path& build, const std::string& scene,
                                           double settle) {
  std::string error;
  platform::WindowOptions options;
  options.vsync = false;
  auto window = platform::Window::open(options, error);
  ASSERT_TRUE(window) << error;
  platform::InputBridge input(*window);
  std::vector<std::string> notes;
  auto renderer =
      platform::GlRenderer::create(window->dialect(), platform::load_default_fonts(notes), error);
  ASSERT_TRUE(renderer) << error;

  const creak_test::TempDir data("creak-steady");
  engine::sim::Options o;
  o.build = build;
  o.data_dir = data.path();
  std::FILE* sink = std::fopen("/dev/null", "w");
  {
    engine::sim::Runner runner(o, game_app::game_hooks(), sink);
    ASSERT_TRUE(runner.start_up());
    platform::attach_window(runner.world(), *window, input, std::move(renderer));
    engine::sim::Command start;
    start.kind = engine::sim::Command::Kind::Start;
    start.text = scene;
    runner.execute(start);
    engine::World& world = runner.world();
    // Settle: entrance tweens run out and every list reaches its working size.
    world.run_for(settle);
    ASSERT_EQ(world.active_scene().name(), scene);

    g_allocations = 0;
    g_counting = true;
    for (int i = 0; i < 60; ++i) world.frame();
    g_counting = false;
    EXPECT_EQ(g_allocations.load(), 0) << kept_stacks();
    runner.shut_down();
  }
  std::fclose(sink);
}

TEST(SteadyMenuFrame, ASecondOfTheWindowedMainMenuAllocatesNothing) {
  if (!std::getenv("DISPLAY")) {
    ASSERT_EQ(run_under_xvfb("SteadyMenuFrame.*"), 0) << "the run under Xvfb failed (see above)";
    return;
  }
  expect_steady_frames_allocate_nothing(fs::path(CREAK_CONTENT) / "build.json", "MainMenu", 6.0);
}

// A lit scene with everything the mesh passes do: static batches, a spot light's and a
// directional light's shadow maps, normal maps, instanced props and per-item light picks.
TEST(SteadyLitFrame, ASecondOfAMoonlitAndALampLitSceneAllocatesNothing) {
  if (!std::getenv("DISPLAY")) {
    ASSERT_EQ(run_under_xvfb("SteadyLitFrame.*"), 0) << "the run under Xvfb failed (see above)";
    return;
  }
  expect_steady_frames_allocate_nothing(fs::path(CREAK_DESKTOP_FIXTURES) / "moonlit" / "build.json",
                                        "Moonlit", 0.5);
  expect_steady_frames_allocate_nothing(fs::path(CREAK_DESKTOP_FIXTURES) / "house" / "build.json",
                                        "House", 0.5);
}

}  // namespace

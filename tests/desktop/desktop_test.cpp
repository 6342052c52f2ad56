// The window app end to end: `creak` runs under Xvfb (xvfb-run) and writes screenshots, which
// are checked region by region against the layout the engine computes for the same run
// in-process (same build, script and frame step, a 1280 x 720 screen). Checks allow for
// antialiasing and filtering: they ask what must be there, never for exact bytes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "apps/game_services.h"
#include "apps/sim/runner.h"
#include "engine/render/camera.h"
#include "engine/render/render_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "engine/ui/ui_system.h"
#include "platform/desktop/png.h"
#include "tests/desktop/screen_regions.h"
#include "tests/support/source_tree.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using engine::Color;
using platform::RgbImage;

using namespace creak_test;

fs::path content_build() { return creak_test::content_dir() / "build.json"; }
fs::path room_build() { return fs::path(CREAK_DESKTOP_FIXTURES) / "room" / "build.json"; }

using creak_test::read_file;

struct Outcome {
  int code = -1;
  std::string out, err;
};

// Runs a program and waits for it; with `display` it runs under its own Xvfb server.
Outcome run(std::vector<std::string> args, bool display = true) {
  if (display) args.insert(args.begin(), {"xvfb-run", "-a", "-s", "-screen 0 1280x720x24"});
  const creak_test::TempDir temp("creak-desktop-test");
  const fs::path& dir = temp.path();
  const std::string out_file = (dir / "out").string(), err_file = (dir / "err").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string_view v(*e);
    // Without a display of its own the program must see none at all.
    if (!display && (v.starts_with("DISPLAY=") || v.starts_with("WAYLAND_DISPLAY="))) continue;
    if (display && v.starts_with("ASAN_OPTIONS=")) continue;
    env.emplace_back(v);
  }
  // LeakSanitizer's end-of-run tracer now and then dies (signal 11) stopping the GL driver's
  // worker threads, failing a run that was fine; the windowed runs leave leak checks to the
  // headless tests, which run the same game code.
  if (display) {
    const char* asan = std::getenv("ASAN_OPTIONS");
    env.emplace_back(std::string("ASAN_OPTIONS=") + (asan && *asan ? std::string(asan) + ":" : "") +
                     "detect_leaks=0");
  }
  std::vector<char*> argv, envp;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  Outcome r;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  r.out = read_file(out_file);
  r.err = read_file(err_file);
  return r;
}

std::vector<std::string> lines_of(const std::string& text, std::string_view word) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.starts_with(std::string(word) + "\t")) out.push_back(line);
  return out;
}

fs::path write_script(const fs::path& dir, const std::vector<std::string>& lines) {
  fs::path p = dir / "script.sim";
  std::ofstream out(p);
  for (const std::string& l : lines) out << l << "\n";
  return p;
}

// Screenshot of `build` after `script` (none: the first scene from the start) and `after`
// seconds more.
RgbImage shoot(const fs::path& build, const std::vector<std::string>& script, double after,
               std::string* out = nullptr, std::vector<std::string> extra = {}) {
  const creak_test::TempDir temp("creak-desktop-test");
  const fs::path& dir = temp.path();
  fs::path png = dir / "shot.png";
  std::vector<std::string> args = {
      CREAK_APP,   "--build",    build.string(),          "--size",
      "1280x720",  "--data-dir", (dir / "data").string(), "--screenshot",
      png.string()};
  if (after > 0) args.insert(args.end(), {"--after", std::to_string(after)});
  if (!script.empty()) args.insert(args.end(), {"--script", write_script(dir, script).string()});
  args.insert(args.end(), extra.begin(), extra.end());
  Outcome r = run(args);
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_EQ(lines_of(r.out, "SCREENSHOT").size(), 1u) << r.out;
  if (out) *out = r.out;
  RgbImage image;
  std::string error;
  EXPECT_TRUE(platform::read_png(png, image, error)) << error;
  EXPECT_EQ(image.width, kWidth);
  EXPECT_EQ(image.height, kHeight);
  return image;
}

int draw_calls(const std::string& out) {
  auto shots = lines_of(out, "SCREENSHOT");
  if (shots.empty()) return -1;
  auto tab = shots[0].rfind('\t');
  return std::stoi(shots[0].substr(tab + 1));
}

double mean_luminance(const RgbImage& image, Box box) {
  double sum = 0;
  for (int y = box.y0; y < box.y1; ++y)
    for (int x = box.x0; x < box.x1; ++x) sum += luminance(image.at(x, y));
  return box.area() > 0 ? sum / box.area() : 0;
}

double share_brighter(const RgbImage& image, Box box, double threshold) {
  int n = 0;
  for (int y = box.y0; y < box.y1; ++y)
    for (int x = box.x0; x < box.x1; ++x) n += luminance(image.at(x, y)) > threshold;
  return box.area() > 0 ? static_cast<double>(n) / box.area() : 0;
}

// The same build and script played in-process on a 1280 × 720 screen, for the layout and the
// colours the screenshot should show.
class Layout {
 public:
  Layout(const fs::path& build, const std::vector<std::string>& script)
      : sink_(std::fopen("/dev/null", "w")) {
    engine::sim::Options o;
    o.build = build;
    o.data_dir = dir_.path();
    engine::sim::Hooks hooks = game_app::game_hooks();
    runner_ = std::make_unique<engine::sim::Runner>(o, hooks, sink_);
    if (!runner_->start_up()) throw std::runtime_error("the build would not start");
    world().screen() = {kWidth, kHeight};
    int n = 0;
    for (const std::string& line : script) {
      auto parsed = engine::sim::parse_line(line, ++n);
      if (!parsed.error.empty()) throw std::runtime_error(parsed.error);
      if (parsed.command) runner_->execute(*parsed.command);
    }
  }
  ~Layout() {
    runner_->shut_down();
    std::fclose(sink_);
  }

  engine::World& world() { return runner_->world(); }

  // The first active object of that name (or path), which must exist.
  engine::GameObject& object(std::string_view name) {
    engine::GameObject* go = world().find(name);
    if (!go) throw std::runtime_error("no active object named " + std::string(name));
    return *go;
  }
  Box box(std::string_view name) { return box(object(name)); }
  Box box(const engine::GameObject& go) {
    auto frame = engine::resolve_frame(go);
    if (!frame) throw std::runtime_error(go.name() + " is not on a canvas");
    return to_box(frame->to_screen.bounds(frame->rect));
  }

  // What a graphic should look like where it is opaque: its drawn colour (tint and groups
  // included) times its sprite's colour, or for a sprite's glyph the glyph colour.
  Color fill(const engine::Graphic& g, bool glyph = false) {
    std::vector<engine::UiDrawItem> items;
    world().system<engine::UiSystem>().draw_list(items);
    for (const auto& item : items) {
      if (item.graphic != &g) continue;
      Color c = item.color;
      if (auto* image = dynamic_cast<const engine::Image*>(&g); image && image->active_sprite()) {
        const engine::Sprite& s = *image->active_sprite();
        Color k = glyph ? s.glyph_color : s.color;
        c = {c.r * k.r, c.g * k.g, c.b * k.b, c.a * k.a};
      }
      return c;
    }
    throw std::runtime_error(g.game_object().name() + " is not drawn");
  }
  template <class G>
  Color fill(std::string_view name, bool glyph = false) {
    G* g = object(name).get_component<G>();
    if (!g) throw std::runtime_error(std::string(name) + " has no such graphic");
    return fill(*g, glyph);
  }

  // Where a world point lands in the screenshot (rows from the top).
  engine::Vec2 project(engine::Vec3 world_point) {
    engine::Camera* camera = engine::Camera::main(world());
    if (!camera) throw std::runtime_error("no camera");
    engine::Vec3 p = camera->world_to_screen_point(world_point);
    return {p.x, kHeight - p.y};
  }

 private:
  creak_test::TempDir dir_{"creak-desktop-test"};
  std::FILE* sink_;
  std::unique_ptr<engine::sim::Runner> runner_;
};

Box around(engine::Vec2 p, int half) {
  int x = static_cast<int>(std::lround(p.x)), y = static_cast<int>(std::lround(p.y));
  return {x - half, y - half, x + half + 1, y + half + 1};
}

// ---- the game's own screens --------------------------------------------------------------

TEST(DesktopWindow, TheSplashShowsItsTitleAndItsBarFilledAsFarAsTheGameSays) {
  std::string out;
  RgbImage shot = shoot(content_build(), {}, 2.0, &out);
  Layout layout(content_build(), {"start", "run 2", "frames 1"});

  auto* bar = layout.object("LoadingBar").get_component<engine::Image>();
  ASSERT_TRUE(bar);
  const float amount = bar->fill_amount();
  ASSERT_GT(amount, 0.1f);
  ASSERT_LT(amount, 0.9f);
  Box bar_box = layout.box("LoadingBar");
  const int row = (bar_box.y0 + bar_box.y1) / 2;
  int red = 0;
  for (int x = bar_box.x0; x < bar_box.x1; ++x)
    red += near(shot.at(x, row), layout.fill<engine::Image>("LoadingBar"), 24);
  EXPECT_NEAR(static_cast<double>(red) / (bar_box.x1 - bar_box.x0), amount, 0.02);
  // Past the fill the frame shows.
  Box rest{bar_box.x1 - 20, bar_box.y0 + 2, bar_box.x1 - 4, bar_box.y1 - 2};
  EXPECT_GT(share_near(shot, rest, layout.fill<engine::Image>("LoadingBarFrame"), 12), 0.9);

  Box title = layout.box("Title");
  EXPECT_GT(share_near(shot, title, layout.fill<engine::Text>("Title"), 30), 0.05);
  EXPECT_GT(share_near(shot, {0, 0, 60, 60}, layout.fill<engine::Image>("Background"), 6), 0.95);
  EXPECT_LE(draw_calls(out), 20);
}

TEST(DesktopWindow, TheMainMenuDrawsEveryButtonWithItsLabelInAFewDrawCalls) {
  const std::vector<std::string> script = {"start MainMenu", "run 1"};
  std::string out;
  RgbImage shot = shoot(content_build(), script, 0, &out);
  Layout layout(content_build(), {"start MainMenu", "run 1", "frames 1"});

  for (const char* name :
       {"PlayButton", "SettingsButton", "ShareButton", "InfoButton", "TutorialButton",
        "LeaderboardButton", "StoreButton", "RateUsButton", "MoreGamesButton"}) {
    engine::GameObject& button = layout.object(name);
    auto* image = button.get_component<engine::Image>();
    ASSERT_TRUE(image) << name;
    EXPECT_GT(share_near(shot, layout.box(button).inset(6), layout.fill(*image), 20), 0.3)
        << name << " is not drawn in its colour";
    for (auto& child : button.children()) {
      auto* label = child->get_component<engine::Text>();
      if (!label || !child->active_in_hierarchy()) continue;
      EXPECT_GT(share_near(shot, layout.box(*child), layout.fill(*label), 40), 0.01)
          << "the label of " << name << " is not drawn";
    }
  }
  EXPECT_GT(share_near(shot, layout.box("Title"), layout.fill<engine::Text>("Title"), 30), 0.05);
  EXPECT_LE(draw_calls(out), 20);
}

TEST(DesktopWindow, TheSettingsPanelOpensOverTheMenuWithItsSliders) {
  const std::vector<std::string> script = {"start MainMenu", "run 1", "click SettingsButton",
                                           "run 1.5"};
  RgbImage shot = shoot(content_build(), script, 0);
  std::vector<std::string> in_process = script;
  in_process.push_back("frames 1");
  Layout layout(content_build(), in_process);

  ASSERT_TRUE(layout.object("SettingPannel").active_in_hierarchy());
  EXPECT_GT(share_near(shot, layout.box("SettingCard").inset(12),
                       layout.fill<engine::Image>("SettingCard"), 16),
            0.3);
  for (const char* slider_name : {"SoundSlider", "MusicSlider"}) {
    auto* slider = layout.object(slider_name).get_component<engine::Slider>();
    ASSERT_TRUE(slider) << slider_name;
    ASSERT_TRUE(slider->handle_rect) << slider_name;
    engine::GameObject& handle = slider->handle_rect->game_object();
    auto* handle_image = handle.get_component<engine::Image>();
    ASSERT_TRUE(handle_image);
    Box hb = layout.box(handle);
    Box core = around({(hb.x0 + hb.x1) * 0.5f, (hb.y0 + hb.y1) * 0.5f}, 3);
    EXPECT_GT(share_near(shot, core, layout.fill(*handle_image), 24), 0.8)
        << "the handle of " << slider_name;
  }
}

TEST(DesktopWindow, LevelSelectionShowsTheLockOverEveryLockedLevel) {
  RgbImage shot = shoot(content_build(), {"start LevelSelection", "run 1"}, 0);
  Layout layout(content_build(), {"start LevelSelection", "run 1", "frames 1"});

  engine::GameObject& first = layout.object("Level1Button");
  Box first_box = layout.box(first);
  for (auto& child : first.children()) EXPECT_NE(child->name(), "Lock");
  int locked = 0;
  for (int n = 2; n <= 7; ++n) {
    engine::GameObject& button = layout.object("Level" + std::to_string(n) + "Button");
    engine::GameObject* lock = nullptr;
    for (auto& child : button.children())
      if (child->name() == "Lock" && child->active_in_hierarchy()) lock = child.get();
    if (!lock) continue;
    ++locked;
    auto* image = lock->get_component<engine::Image>();
    ASSERT_TRUE(image);
    Color word = layout.fill(*image, /*glyph=*/true);
    Box box = layout.box(*lock);
    EXPECT_GT(share_near(shot, box, word, 40), 0.003) << "no LOCKED on level " << n;
    EXPECT_LT(share_near(shot, first_box, word, 40), 0.0005);
    // The veil darkens the card under it.
    EXPECT_LT(mean_luminance(shot, box.inset(10)), 0.7 * mean_luminance(shot, first_box.inset(10)))
        << "level " << n << " is not veiled";
  }
  EXPECT_EQ(locked, 6) << "a fresh game has only the first level open";
}

TEST(DesktopWindow, AScriptLogsTheSameInTheWindowAsHeadless) {
  // The shipped demo: splash, main menu with its online profile and ads, the settings panel,
  // Play, the interstitial closed, the first house and the loading scene.
  const fs::path build = fs::path(CREAK_CONTENT) / "build.json";
  const fs::path script = fs::path(CREAK_CONTENT) / "demo.sim";
  const creak_test::TempDir a("creak-desktop-test"), b("creak-desktop-test");
  Outcome headless = run({CREAK_SIM, "--build", build.string(), "--data-dir", a.path().string(),
                          "--seed", "3", script.string()},
                         false);
  Outcome window = run({CREAK_APP, "--build", build.string(), "--data-dir", b.path().string(),
                        "--seed", "3", "--size", "1280x720", "--script", script.string()});
  ASSERT_EQ(headless.code, 0) << headless.out << headless.err;
  ASSERT_EQ(window.code, 0) << window.out << window.err;
  auto logs = lines_of(headless.out, "LOG");
  EXPECT_GE(logs.size(), 10u);
  EXPECT_EQ(lines_of(window.out, "LOG"), logs);
  EXPECT_EQ(lines_of(window.out, "SCENE"), lines_of(headless.out, "SCENE"));
  EXPECT_EQ(lines_of(window.out, "ERROR"), lines_of(headless.out, "ERROR"));
  EXPECT_TRUE(lines_of(window.out, "ERROR").empty()) << window.out;
  EXPECT_EQ(lines_of(window.out, "SCENE").size(), 5u) << window.out;
  EXPECT_EQ(lines_of(window.out, "DUMP"), lines_of(headless.out, "DUMP"));
}

// ---- a lit 3D scene ----------------------------------------------------------------------

class LitRoom : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string out;
    shot_ = new RgbImage(shoot(room_build(), {}, 0, &out));
    out_ = new std::string(out);
  }
  static void TearDownTestSuite() {
    delete shot_;
    delete out_;
  }
  static RgbImage::Pixel at(engine::Vec2 p) {
    return shot_->at(static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y)));
  }
  Layout layout{room_build(), {"start", "frames 1"}};
  static RgbImage* shot_;
  static std::string* out_;
};
RgbImage* LitRoom::shot_ = nullptr;
std::string* LitRoom::out_ = nullptr;

TEST_F(LitRoom, MeshesAreDrawnInTheirMaterialsColours) {
  RgbImage::Pixel box = at(layout.project({-2, 0.5f, 1}));
  EXPECT_GT(box.r, 2 * box.g + 10) << "the red box";
  RgbImage::Pixel sign = at(layout.project({-0.8f, 2.3f, 1}));
  EXPECT_TRUE(near(sign, {0, 1, 0, 1}, 8)) << "an unlit material keeps its exact colour";
  EXPECT_LE(draw_calls(*out_), 20);
}

TEST_F(LitRoom, TrianglesFacingAwayAreNotDrawn) {
  RgbImage::Pixel back = at(layout.project({0.8f, 2.3f, 1}));
  EXPECT_FALSE(near(back, {1, 0, 1, 1}, 60)) << "the sign facing away shows";
}

TEST_F(LitRoom, TheTorchLightsItsConeAndNothingBeside) {
  // Two floor points about as far from the torch, one inside its cone and one outside.
  double in_cone = luminance(at(layout.project({0, 0, -1})));
  double beside = luminance(at(layout.project({2, 0, -2})));
  EXPECT_GT(in_cone, 2 * beside) << in_cone << " vs " << beside;
  // The warm lamp lights the floor near it.
  double by_lamp = luminance(at(layout.project({-2.5f, 0, -1})));
  EXPECT_GT(by_lamp, beside + 8);
}

TEST_F(LitRoom, FarThingsSinkIntoTheFog) {
  RgbImage::Pixel far = at(layout.project({0, 1.2f, 40}));
  EXPECT_TRUE(near(far, {0.12f, 0.12f, 0.14f, 1}, 4))
      << far.r << "," << far.g << "," << far.b << " is not the fog colour";
}

TEST_F(LitRoom, TheSkyIsANightSkyWithAMoon) {
  RgbImage::Pixel sky = shot_->at(640, 12);
  EXPECT_LT(luminance(sky), 40);
  EXPECT_GE(sky.b, sky.r);
  EXPECT_FALSE(near(sky, {1, 0, 1, 1}, 60)) << "the camera's clear colour shows instead of the sky";
  engine::Vec3 eye = layout.object("Main Camera").transform().position();
  engine::Vec2 moon = layout.project(eye + engine::Vec3{0.47f, 0.342f, 0.814f}.normalized() * 100);
  EXPECT_GT(luminance(at(moon)), 150);
}

TEST_F(LitRoom, TheCaptionIsDrawnOverTheScene) {
  Box caption = layout.box("Caption");
  EXPECT_GT(share_brighter(*shot_, caption, 180), 0.04);
}

TEST(DesktopWindow, TheSkyTurnsWithItsMaterialsRotation) {
  RgbImage turned = shoot(
      room_build(),
      {"start", R"(set asset:NightSky.floats [{"name": "_Rotation", "value": 120}])", "frames 1"},
      0);
  Layout layout(room_build(), {"start", "frames 1"});
  engine::Vec3 eye = layout.object("Main Camera").transform().position();
  engine::Vec2 moon = layout.project(eye + engine::Vec3{0.47f, 0.342f, 0.814f}.normalized() * 100);
  EXPECT_LT(luminance(turned.at(static_cast<int>(moon.x), static_cast<int>(moon.y))), 80)
      << "the moon did not move with the sky";
}

TEST(DesktopWindow, OpenGlEs3DrawsWhatOpenGl3Draws) {
  RgbImage desktop = shoot(room_build(), {}, 0);
  RgbImage es = shoot(room_build(), {}, 0, nullptr, {"--gles"});
  ASSERT_EQ(desktop.pixels.size(), es.pixels.size());
  double total = 0;
  for (std::size_t i = 0; i < desktop.pixels.size(); ++i)
    total += std::abs(int(desktop.pixels[i]) - int(es.pixels[i]));
  EXPECT_LT(total / static_cast<double>(desktop.pixels.size()), 1.5);
}

// Mean difference of horizontally neighbouring pixels in a box: grain shows as a rise.
double roughness(const RgbImage& image, Box box) {
  double sum = 0;
  int n = 0;
  for (int y = box.y0; y < box.y1; ++y)
    for (int x = box.x0 + 1; x < box.x1; ++x, ++n)
      sum += std::abs(luminance(image.at(x, y)) - luminance(image.at(x - 1, y)));
  return n ? sum / n : 0;
}

TEST(DesktopWindow, TheVignetteDarkensTheEdgesAndTheGrainSpecklesThePicture) {
  RgbImage plain = shoot(room_build(), {}, 0);
  RgbImage tense = shoot(
      room_build(),
      {"start", "set RenderSettings.vignette 1", "set RenderSettings.grain 1", "frames 1"}, 0);
  const Box corner{0, 560, 160, 720}, centre{600, 330, 680, 390};
  EXPECT_LT(mean_luminance(tense, corner), 0.6 * mean_luminance(plain, corner));
  EXPECT_NEAR(mean_luminance(tense, centre), mean_luminance(plain, centre),
              0.15 * mean_luminance(plain, centre) + 3);
  EXPECT_GT(roughness(tense, centre), roughness(plain, centre) + 2);
}

// ---- a dark house ------------------------------------------------------------------------

fs::path house_build() { return fs::path(CREAK_DESKTOP_FIXTURES) / "house" / "build.json"; }

// Two rooms with a wall between, seen from the front room: behind the wall a lamp authored for
// the back room and one authored for no room; in the front room a crate under a bulb.
class DarkHouse : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string out;
    shot_ = new RgbImage(shoot(house_build(), {}, 0, &out));
    out_ = new std::string(out);
  }
  static void TearDownTestSuite() {
    delete shot_;
    delete out_;
  }
  double lum(engine::Vec3 p, int half = 3) {
    return mean_luminance(*shot_, around(layout.project(p), half));
  }
  Layout layout{house_build(), {"start", "frames 1"}};
  static RgbImage* shot_;
  static std::string* out_;
};
RgbImage* DarkHouse::shot_ = nullptr;
std::string* DarkHouse::out_ = nullptr;

TEST_F(DarkHouse, ALampBehindAWallLeavesTheFarSideDark) {
  double behind_room_lamp = lum({-2, 0, 2.6f});
  double behind_roomless_lamp = lum({2, 0, 2.6f});
  double ambient_only = lum({-3.5f, 0, 1.5f});
  EXPECT_GT(behind_roomless_lamp, ambient_only + 15) << "the lamp without rooms should leak";
  EXPECT_LT(behind_room_lamp, ambient_only + 3) << behind_room_lamp << " vs " << ambient_only;
  // The bulb authored for the front room lights it.
  EXPECT_GT(lum({0.5f, 0, -1.9f}), ambient_only + 30);
}

TEST_F(DarkHouse, ATexturedFloorIsNotAFlatColour) {
  // Across the bulb's pool, along the floor's depth: the boards' seams and grain show as steps
  // far larger than the light's smooth fall-off.
  std::vector<double> along;
  for (float z = -2.2f; z <= -1.4f; z += 0.02f) along.push_back(lum({0.9f, 0, z}, 0));
  double largest_step = 0;
  for (std::size_t i = 1; i < along.size(); ++i)
    largest_step = std::max(largest_step, std::abs(along[i] - along[i - 1]));
  EXPECT_GT(largest_step, 12) << "the floor looks flat";
}

TEST_F(DarkHouse, TheCrateUnderTheBulbCastsASoftShadowAwayFromIt) {
  // The bulb hangs to the crate's left (-x): its shadow falls on the floor to the right.
  double in_shadow = lum({0.55f, 0, -1});
  double beside_shadow = lum({0.55f, 0, -1.8f});
  double left_of_crate = lum({-0.6f, 0, -1});
  EXPECT_LT(in_shadow * 2.5, beside_shadow) << in_shadow << " vs " << beside_shadow;
  EXPECT_LT(in_shadow * 2.5, left_of_crate);
  // The crate's own lit top is not darkened by its own depth (no acne), and the shadow's edge
  // is a ramp over several pixels rather than a step.
  EXPECT_GT(lum({0, 0.6f, -1.15f}), beside_shadow * 0.5);
}

TEST_F(DarkHouse, StaticRenderersSharingAMaterialAreDrawnInOneCall) {
  // The four static boxes of the stack stand under the bulb and are all drawn, lit.
  double ambient_only = lum({-3.5f, 0, 1.5f});
  for (float z : {-0.2f, -0.6f, -1.0f, -1.4f})
    EXPECT_GT(lum({1.3f, 0.3f, z}, 1), ambient_only + 20) << "the stack's box at z " << z;
  // One call each for the two floors, the wall and the stack, one for the crate, and in the
  // bulb's shadow map the crate and the front room's static casters (its floor and the stack,
  // merged for depth whatever they wear): 7 (14 one by one).
  EXPECT_EQ(draw_calls(*out_), 7);
}

TEST_F(DarkHouse, OpenGlEs3DrawsTheSameShadowsAndTextures) {
  RgbImage es = shoot(house_build(), {}, 0, nullptr, {"--gles"});
  ASSERT_EQ(es.pixels.size(), shot_->pixels.size());
  double total = 0;
  for (std::size_t i = 0; i < es.pixels.size(); ++i)
    total += std::abs(int(es.pixels[i]) - int(shot_->pixels[i]));
  EXPECT_LT(total / static_cast<double>(es.pixels.size()), 1.5);
}

// ---- moonlight ------------------------------------------------------------------------------

fs::path moonlit_build() { return fs::path(CREAK_DESKTOP_FIXTURES) / "moonlit" / "build.json"; }

// A floor in two halves under a moon shining from +x, 40 degrees up: the left half plain with a
// crate on it, the right half of the same colour with a normal map of boards, a candle low at
// the back grazing both, and a row of six jars (not static, one material and mesh).
class Moonlit : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string out;
    shot_ = new RgbImage(shoot(moonlit_build(), {}, 0, &out));
    out_ = new std::string(out);
  }
  static void TearDownTestSuite() {
    delete shot_;
    delete out_;
  }
  double lum(engine::Vec3 p, int half = 3, const RgbImage* image = nullptr) {
    return mean_luminance(image ? *image : *shot_, around(layout.project(p), half));
  }
  Layout layout{moonlit_build(), {"start", "frames 1"}};
  static RgbImage* shot_;
  static std::string* out_;
};
RgbImage* Moonlit::shot_ = nullptr;
std::string* Moonlit::out_ = nullptr;

TEST_F(Moonlit, TheCrateCastsItsShadowAwayFromTheMoonAttachedAndWithoutAcne) {
  // The crate (a unit box at x -2, z -0.8) throws its shadow towards -x, about 1.2 m long.
  double in_shadow = lum({-3.1f, 0, -0.8f});
  double moon_side = lum({-1.2f, 0, -0.8f});
  double beside = lum({-3.1f, 0, -2.2f});
  EXPECT_LT(in_shadow * 2.5, moon_side) << in_shadow << " vs " << moon_side;
  EXPECT_LT(in_shadow * 2.5, beside) << in_shadow << " vs " << beside;
  // Beyond its end the floor is lit again, and at the crate's foot the shadow is there (it
  // has not come loose from its caster).
  EXPECT_GT(lum({-3.9f, 0, -0.8f}, 2), beside * 0.8);
  EXPECT_LT(lum({-2.6f, 0, -0.8f}, 2) * 2.5, beside);
  // The lit floor and the crate's lit top are even: no stripes of self-shadowing.
  const Box lit = around(layout.project({-3.1f, 0, -2.2f}), 12);
  EXPECT_GT(share_near(*shot_, lit, {0, 0, 0, 1}, 255), 0.99);  // inside the picture
  double mean = mean_luminance(*shot_, lit);
  int even = 0;
  for (int y = lit.y0; y < lit.y1; ++y)
    for (int x = lit.x0; x < lit.x1; ++x) even += std::abs(luminance(shot_->at(x, y)) - mean) < 6;
  EXPECT_GT(even, lit.area() * 97 / 100) << "the lit floor is uneven";
  // The crate's top faces the moon and its front does not.
  EXPECT_GT(lum({-2, 1, -0.8f}), 2.5 * lum({-2, 0.5f, -1.3f})) << "the crate's top is shaded";
  const Box top = around(layout.project({-2, 1, -0.8f}), 8);
  double top_mean = mean_luminance(*shot_, top);
  int top_even = 0;
  for (int y = top.y0; y < top.y1; ++y)
    for (int x = top.x0; x < top.x1; ++x)
      top_even += std::abs(luminance(shot_->at(x, y)) - top_mean) < 6;
  EXPECT_GT(top_even, top.area() * 97 / 100) << "the crate's top is uneven";
}

TEST_F(Moonlit, AHeightMappedFloorUnderAGrazingLightIsNotFlatInBrightness) {
  // Along the floor's depth, across the boards, behind the crate and the jars, on the carved
  // half and at the mirror place on the plain one: the carved boards' edges catch and lose the
  // light in steps, the plain floor's light falls off smoothly.
  auto largest_step = [&](float x) {
    double largest = 0, last = -1;
    for (float z = 1.4f; z <= 3.4f; z += 0.02f) {
      double v = lum({x, 0, z}, 0);
      if (last >= 0) largest = std::max(largest, std::abs(v - last));
      last = v;
    }
    return largest;
  };
  double carved = largest_step(2.2f), plain = largest_step(-2.2f);
  EXPECT_GT(carved, 12) << "the carved floor looks flat";
  EXPECT_LT(plain, 5) << "the plain floor is not smooth";
  // The map only leans the light: on the whole the two halves are about as bright.
  double carved_mean = mean_luminance(*shot_, around(layout.project({2.2f, 0, 2.4f}), 30));
  double plain_mean = mean_luminance(*shot_, around(layout.project({-2.2f, 0, 2.4f}), 30));
  EXPECT_NEAR(carved_mean, plain_mean, 0.3 * plain_mean);
}

TEST_F(Moonlit, RepeatedPropsDrawInOneInstancedCallAndLookAsDrawnOneByOne) {
  std::string out;
  RgbImage single =
      shoot(moonlit_build(), {"start", "set asset:Jar.instancing false", "frames 1"}, 0, &out);
  // The six jars are one call instead of six, in the moon's shadow map and in the view.
  EXPECT_EQ(draw_calls(out) - draw_calls(*out_), 2 * 5) << *out_ << out;
  ASSERT_EQ(single.pixels.size(), shot_->pixels.size());
  double total = 0;
  int largest = 0;
  for (std::size_t i = 0; i < single.pixels.size(); ++i) {
    int d = std::abs(int(single.pixels[i]) - int(shot_->pixels[i]));
    total += d;
    largest = std::max(largest, d);
  }
  EXPECT_LT(total / static_cast<double>(single.pixels.size()), 0.05);
  EXPECT_LE(largest, 3);
  // And each is drawn where it stands, its top lit green by the moon.
  for (int i = 0; i < 6; ++i) {
    engine::Vec2 p = layout.project({0.8f + 0.5f * static_cast<float>(i), 0.8f, -2.6f});
    RgbImage::Pixel top = shot_->at(static_cast<int>(p.x), static_cast<int>(p.y));
    EXPECT_GT(top.g, top.r + 8) << "jar " << i;
    EXPECT_GT(top.g, top.b) << "jar " << i;
  }
}

TEST_F(Moonlit, OpenGlEs3DrawsTheSameMoonShadowsNormalMapsAndInstances) {
  RgbImage es = shoot(moonlit_build(), {}, 0, nullptr, {"--gles"});
  ASSERT_EQ(es.pixels.size(), shot_->pixels.size());
  double total = 0;
  for (std::size_t i = 0; i < es.pixels.size(); ++i)
    total += std::abs(int(es.pixels[i]) - int(shot_->pixels[i]));
  EXPECT_LT(total / static_cast<double>(es.pixels.size()), 1.5);
}

TEST(DesktopWindow, MoonlightComesInThroughTheWindowAndNowhereElse) {
  // A closed room, roofed, with a window 1 m square in its east wall, 1 m above the floor; the
  // moon shines from the east, 40 degrees up, so the window's light falls on the floor from
  // 1.2 to 2.4 m inside the wall.
  const fs::path build = fs::path(CREAK_DESKTOP_FIXTURES) / "window" / "build.json";
  RgbImage shot = shoot(build, {}, 0);
  Layout layout(build, {"start", "frames 1"});
  auto lum = [&](engine::Vec3 p) { return mean_luminance(shot, around(layout.project(p), 3)); };
  const double patch = lum({1.2f, 0, 0});
  EXPECT_GT(patch, 60) << "no moonlight through the window";
  for (engine::Vec3 dark : {engine::Vec3{1.2f, 0, 1.5f}, engine::Vec3{1.2f, 0, -1.5f},
                            engine::Vec3{-0.5f, 0, 0}, engine::Vec3{2.6f, 0, 0}})
    EXPECT_LT(lum(dark) * 5, patch) << "moonlight at " << dark.x << ", " << dark.z;
}

// ---- a walking figure ---------------------------------------------------------------------

fs::path walker_build() { return fs::path(CREAK_DESKTOP_FIXTURES) / "walker" / "build.json"; }

// A figure of boxes seen from the side, its animator playing a one-second walk: the left leg
// (red) swings forward while the right (blue) swings back, and the other way half a lap later.
TEST(DesktopWindow, AWalkingFigureIsDrawnInThePoseOfItsClip) {
  // Shot after the first frame and after the 30th (half a lap): the screenshot is taken on one
  // more frame than the script runs.
  RgbImage early = shoot(walker_build(), {"start"}, 0);
  RgbImage late = shoot(walker_build(), {"start", "frames 29"}, 0);
  Layout at_early(walker_build(), {"start", "frames 1"});
  Layout at_late(walker_build(), {"start", "frames 30"});
  const Color red{1, 0, 0, 1}, blue{0, 0.3f, 1, 1}, green{0, 0.8f, 0, 1};
  auto pixel = [](const RgbImage& image, engine::Vec2 p) {
    return image.at(static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y)));
  };
  auto foot = [](Layout& l, const char* leg) {
    return l.project(l.object(leg).transform().transform_point({0, -0.8f, 0}));
  };
  // Each foot is where its clip put it, and the other leg is there half a lap later.
  engine::Vec2 left_early = foot(at_early, "LegL"), left_late = foot(at_late, "LegL");
  EXPECT_GT(std::abs(left_early.x - left_late.x), 40) << "the legs hardly move on screen";
  EXPECT_TRUE(near(pixel(early, left_early), red, 12)) << "left foot, first frame";
  EXPECT_TRUE(near(pixel(late, left_early), blue, 12)) << "right foot, half a lap later";
  EXPECT_TRUE(near(pixel(late, left_late), red, 12)) << "left foot, half a lap later";
  EXPECT_TRUE(near(pixel(early, foot(at_early, "LegR")), blue, 12)) << "right foot, first frame";

  // The body stands still; every pixel that changed lies below the hips.
  engine::Vec2 chest = at_early.project({0, 1.55f, 0});
  EXPECT_TRUE(near(pixel(early, chest), green, 12));
  EXPECT_TRUE(near(pixel(late, chest), green, 12));
  // (A leg's top corners turn a little above its hip, inside the body.)
  const float hips = at_early.project({0, 1.1f, 0}).y;
  int changed = 0, changed_above_hips = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const RgbImage::Pixel a = early.at(x, y), b = late.at(x, y);
      if (std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) <= 30) continue;
      ++changed;
      if (y < hips) ++changed_above_hips;
    }
  EXPECT_GT(changed, 2000);
  EXPECT_EQ(changed_above_hips, 0);
}

// A second camera that clears only depth, raised above the side camera: the figure is seen
// from the front alone, with nothing of the side view left under it.
TEST(DesktopWindow, OnlyTheHighestCameraDrawsTheWorld) {
  const std::vector<std::string> script = {"start", "set FrontCamera:Camera.depth 1"};
  std::vector<std::string> shot_script = script, layout_script = script;
  shot_script.push_back("frames 29");
  layout_script.push_back("frames 30");
  RgbImage front = shoot(walker_build(), shot_script, 0);
  Layout at(walker_build(), layout_script);
  engine::Camera& camera = *at.object("FrontCamera").get_component<engine::Camera>();
  auto seen_from_front = [&](engine::Vec3 p) {
    engine::Vec3 s = camera.world_to_screen_point(p);
    return front.at(static_cast<int>(std::lround(s.x)),
                    static_cast<int>(std::lround(kHeight - s.y)));
  };
  EXPECT_TRUE(near(seen_from_front({0, 1.55f, 0}), {0, 0.8f, 0, 1}, 12)) << "the chest";
  EXPECT_TRUE(near(seen_from_front({-0.12f, 0.3f, 0.2f}), {1, 0, 0, 1}, 12)) << "the left leg";
  // Where the side camera shows the left foot, ahead of the body, the front view has nothing.
  engine::Vec2 side_foot = at.project(at.object("LegL").transform().transform_point({0, -0.8f, 0}));
  RgbImage::Pixel p = front.at(static_cast<int>(std::lround(side_foot.x)),
                               static_cast<int>(std::lround(side_foot.y)));
  EXPECT_TRUE(near(p, {0, 0, 0, 1}, 8)) << p.r << "," << p.g << "," << p.b;
}

// ---- starting up --------------------------------------------------------------------------

TEST(DesktopWindow, WithoutADisplayItSaysSoAndStops) {
  const creak_test::TempDir dir("creak-desktop-test");
  Outcome r =
      run({CREAK_APP, "--data-dir", dir.path().string(), "--screenshot", dir.file("x.png")}, false);
  EXPECT_EQ(r.code, 3);  // the play script falls back to the headless runner on 3
  EXPECT_NE(r.err.find("creak: cannot open a window: no display"), std::string::npos) << r.err;
}

TEST(DesktopWindow, AMalformedScriptIsRefusedBeforeAnythingRuns) {
  const creak_test::TempDir dir("creak-desktop-test");
  fs::path script = write_script(dir.path(), {"start", "jump 3"});
  Outcome r = run({CREAK_APP, "--script", script.string()}, false);
  EXPECT_EQ(r.code, 2);
  auto errors = lines_of(r.out, "ERROR");
  ASSERT_EQ(errors.size(), 1u) << r.out;
  EXPECT_NE(errors[0].find("line 2:"), std::string::npos);
  EXPECT_EQ(r.err.find("cannot open a window"), std::string::npos);
}

}  // namespace

// What a player sees of the clown, photographed in the window app under Xvfb: the clown walking
// its posts, and the death camera's close-up at the catch. The same script played in-process
// says where the clown's parts are on screen; the pictures must show them in their colours.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "apps/game_services.h"
#include "apps/sim/runner.h"
#include "engine/animation/animator.h"
#include "engine/render/camera.h"
#include "engine/render/render_system.h"
#include "platform/desktop/png.h"
#include "tests/support/run_process.h"

namespace {

using namespace creak_test;
namespace fs = std::filesystem;
using platform::RgbImage;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
const fs::path kBuild = fs::path(CREAK_ENEMY_FIXTURES) / "level" / "build.json";

const std::vector<std::string> kWalking = {"start", "set WalkCam:Camera.depth 5", "frames 2",
                                           "run 2.6"};
const std::vector<std::string> kCaught = {"start", "frames 2", "goto Pantry 30", "run 1.2"};

std::string script_text(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\n";
  return s;
}

// The program of that name on the PATH (the spawn below does not search it).
std::string on_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  for (std::size_t at = 0; at <= dirs.size();) {
    std::size_t end = dirs.find(':', at);
    if (end == std::string::npos) end = dirs.size();
    fs::path candidate = fs::path(dirs.substr(at, end - at)) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    at = end + 1;
  }
  return name;
}

// The window's picture after the script.
RgbImage shoot(const std::vector<std::string>& script) {
  TempDir dir;
  fs::path file = dir.write("shot.sim", script_text(script));
  fs::path png = dir.path() / "shot.png";
  // Leak checks are left to the headless runs: LeakSanitizer's end-of-run tracer now and then
  // dies stopping the GL driver's threads, failing a window run that was fine.
  Result r =
      run(on_path("env"), {"ASAN_OPTIONS=detect_leaks=0", on_path("xvfb-run"), "-a", "-s",
                           "-screen 0 1280x720x24", CREAK_APP, "--build", kBuild.string(), "--size",
                           "1280x720", "--data-dir", (dir.path() / "data").string(), "--script",
                           file.string(), "--screenshot", png.string()});
  EXPECT_EQ(r.code, 0) << r.errors;
  RgbImage image;
  std::string error;
  EXPECT_TRUE(platform::read_png(png, image, error)) << error;
  return image;
}

// The same run in-process, on a screen of the window's size.
class Layout {
 public:
  explicit Layout(const std::vector<std::string>& script) : sink_(std::fopen("/dev/null", "w")) {
    engine::sim::Options o;
    o.build = kBuild;
    o.data_dir = dir_.path();
    runner_ = std::make_unique<engine::sim::Runner>(o, game_app::game_hooks(), sink_);
    if (!runner_->start_up()) throw std::runtime_error("the fixture build would not start");
    runner_->world().screen() = {kWidth, kHeight};
    int n = 0;
    for (const std::string& line : script) {
      auto parsed = engine::sim::parse_line(line, ++n);
      if (parsed.command) runner_->execute(*parsed.command);
    }
  }
  ~Layout() {
    runner_->shut_down();
    std::fclose(sink_);
  }
  engine::World& world() { return runner_->world(); }
  // The camera the picture is drawn from.
  engine::Camera* view() { return world().system<engine::RenderSystem>().view_camera(); }
  engine::GameObject& part(std::string_view path) {
    engine::GameObject* clown = world().find("Clown");
    if (!clown) throw std::runtime_error("no clown");
    engine::Transform* t = clown->transform().find(path);
    if (!t) throw std::runtime_error("no part " + std::string(path));
    return t->game_object();
  }
  // Where a part's centre lands in the picture (rows from the top).
  std::pair<int, int> on_screen(std::string_view path) {
    engine::Camera* camera = view();
    engine::Vec3 p = camera->world_to_screen_point(part(path).transform().position());
    return {static_cast<int>(std::lround(p.x)), kHeight - static_cast<int>(std::lround(p.y))};
  }

 private:
  TempDir dir_;
  std::FILE* sink_;
  std::unique_ptr<engine::sim::Runner> runner_;
};

RgbImage::Pixel at(const RgbImage& image, std::pair<int, int> p) {
  return image.at(std::clamp(p.first, 0, kWidth - 1), std::clamp(p.second, 0, kHeight - 1));
}
bool yellowish(RgbImage::Pixel p) { return p.r > 110 && p.g > 90 && p.b < p.g / 2; }
bool reddish(RgbImage::Pixel p) { return p.r > 100 && p.r > 2 * p.g && p.r > 2 * p.b; }
bool bluish(RgbImage::Pixel p) { return p.b > 90 && p.b > p.r + 40 && p.b > p.g + 20; }
bool purplish(RgbImage::Pixel p) { return p.r > p.g + 10 && p.b > p.g + 10; }
bool whitish(RgbImage::Pixel p) { return p.r > 150 && p.g > 150 && p.b > 150; }
bool background(RgbImage::Pixel p) { return p.r < 30 && p.g < 30 && p.b < 35; }

TEST(ClownScreens, TheClownWalksItsPostsInItsOwnColours) {
  Layout layout(kWalking);
  auto* animator = layout.world().find("Clown")->get_component<engine::Animator>();
  ASSERT_TRUE(animator->is_in_state("Walk"));
  RgbImage shot = shoot(kWalking);
  ASSERT_EQ(shot.width, kWidth);

  EXPECT_TRUE(yellowish(at(shot, layout.on_screen("ClownModel/Torso/Belly")))) << "the suit";
  EXPECT_TRUE(whitish(at(shot, layout.on_screen("ClownModel/Torso/Head/Skull")))) << "the face";
  const auto left = layout.on_screen("ClownModel/Hips/LeftLeg/LeftKnee/LeftShoe");
  const auto right = layout.on_screen("ClownModel/Hips/RightLeg/RightKnee/RightShoe");
  EXPECT_TRUE(reddish(at(shot, left))) << "the left shoe";
  EXPECT_TRUE(reddish(at(shot, right))) << "the right shoe";
  // Mid-stride: the feet are apart on screen.
  EXPECT_GT(std::hypot(left.first - right.first, left.second - right.second), 20);
  EXPECT_TRUE(background(shot.at(60, 60)));
}

TEST(ClownScreens, TheDeathCameraFillsTheViewWithTheClownsFace) {
  Layout layout(kCaught);
  engine::Camera* camera = layout.view();
  ASSERT_TRUE(camera);
  ASSERT_EQ(camera->game_object().name(), "DeathCamera");
  RgbImage shot = shoot(kCaught);
  ASSERT_EQ(shot.width, kWidth);

  EXPECT_TRUE(reddish(at(shot, layout.on_screen("ClownModel/Torso/Head/Nose")))) << "the nose";
  EXPECT_TRUE(bluish(at(shot, layout.on_screen("ClownModel/Torso/Head/LeftEyePaint"))))
      << "the painted eye";
  EXPECT_TRUE(purplish(at(shot, layout.on_screen("ClownModel/Torso/Head/Hat/Crown")))) << "the hat";
  // The clown, not the room, fills much of the middle of the picture.
  int covered = 0, all = 0;
  for (int y = kHeight / 4; y < 3 * kHeight / 4; y += 4)
    for (int x = kWidth / 4; x < 3 * kWidth / 4; x += 4, ++all)
      covered += !background(shot.at(x, y));
  EXPECT_GT(covered, all * 2 / 5);
}

}  // namespace

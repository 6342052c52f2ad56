// Each shipped level seen in the window as a player first sees it: started as a player starts it
// (`play N`, the objective card's OK), one screenshot of its first playing frame (the cut-scene
// skipped, the card's fade cleared) and one of its opening cut-scene. Each case is one window run
// and its draw calls stay within 200. The same run played in-process on a 1280 x 720 screen
// says where the HUD is and in what colours; the screenshots are checked region by region
// against it, allowing for filtering and blending.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "apps/game_services.h"
#include "apps/sim/runner.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_system.h"
#include "platform/desktop/png.h"
#include "tests/desktop/screen_regions.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using engine::Color;
using platform::RgbImage;

using namespace creak_test;

fs::path shipped_build() { return fs::path(CREAK_CONTENT) / "build.json"; }

fs::path fresh_dir() {
  std::string tmpl = (fs::temp_directory_path() / "creak-level-shots-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("no temporary folder");
  return tmpl;
}

std::string slurp(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> lines_of(const std::string& text, std::string_view word) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.starts_with(std::string(word) + "\t")) out.push_back(line);
  return out;
}

struct Shot {
  RgbImage image;
  int draw_calls = -1;
  std::string out;
};

// `creak` under its own Xvfb server, playing `script` and writing the frame after it. Leak
// checks are left to the headless runs of the same game code: LeakSanitizer's tracer now and
// then dies stopping the GL driver's threads.
Shot shoot(const std::vector<std::string>& script, const std::string& name) {
  fs::path dir = fresh_dir();
  {
    std::ofstream s(dir / "script.sim");
    for (const std::string& l : script) s << l << "\n";
  }
  std::vector<std::string> args = {"xvfb-run",
                                   "-a",
                                   "-s",
                                   "-screen 0 1280x720x24",
                                   CREAK_APP,
                                   "--build",
                                   shipped_build().string(),
                                   "--size",
                                   "1280x720",
                                   "--data-dir",
                                   (dir / "data").string(),
                                   "--screenshot",
                                   (dir / "shot.png").string(),
                                   "--script",
                                   (dir / "script.sim").string()};
  const std::string out_file = (dir / "out").string(), err_file = (dir / "err").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (!std::string_view(*e).starts_with("ASAN_OPTIONS=")) env.emplace_back(*e);
  const char* asan = std::getenv("ASAN_OPTIONS");
  env.emplace_back(std::string("ASAN_OPTIONS=") + (asan && *asan ? std::string(asan) + ":" : "") +
                   "detect_leaks=0");
  std::vector<char*> argv, envp;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  int code = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  Shot shot;
  shot.out = slurp(out_file);
  EXPECT_EQ(code, 0) << shot.out << slurp(err_file);
  EXPECT_TRUE(lines_of(shot.out, "ERROR").empty()) << shot.out;
  auto shots = lines_of(shot.out, "SCREENSHOT");
  EXPECT_EQ(shots.size(), 1u) << shot.out;
  if (!shots.empty()) {
    const std::string& line = shots[0];
    shot.draw_calls = std::stoi(line.substr(line.rfind('\t') + 1));
  }
  std::string error;
  EXPECT_TRUE(platform::read_png(dir / "shot.png", shot.image, error)) << error;
  // CREAK_KEEP_SHOTS=DIR keeps the pictures there for a person to look at.
  if (const char* keep = std::getenv("CREAK_KEEP_SHOTS");
      keep && *keep && fs::exists(dir / "shot.png"))
    fs::copy_file(dir / "shot.png", fs::path(keep) / name, fs::copy_options::overwrite_existing);
  EXPECT_EQ(shot.image.width, kWidth);
  EXPECT_EQ(shot.image.height, kHeight);
  fs::remove_all(dir);
  return shot;
}

// What the picture shows of the house: how bright it is, and whether it is a place or a flat
// fill: the spread of its brightness (from the darkest twentieth to the brightest one) and the
// share of pixels that differ from the one 4 px to their right (edges, boards, windows, lit
// patches).
struct Scene {
  double mean = 0;
  int spread = 0;
  double edges = 0;
};

Scene measure_scene(const RgbImage& image, Box box, const std::vector<Box>& leave_out) {
  Scene s;
  std::vector<int> histogram(256, 0);
  int n = 0, edges = 0;
  for (int y = box.y0; y < box.y1; ++y)
    for (int x = box.x0; x + 4 < box.x1; ++x) {
      bool covered = false;
      for (const Box& b : leave_out) covered |= x + 4 >= b.x0 && x < b.x1 && y >= b.y0 && y < b.y1;
      if (covered) continue;
      const double l = luminance(image.at(x, y));
      s.mean += l;
      ++histogram[std::clamp(static_cast<int>(l), 0, 255)];
      edges += std::abs(l - luminance(image.at(x + 4, y))) > 2;
      ++n;
    }
  if (!n) return s;
  s.mean /= n;
  s.edges = static_cast<double>(edges) / n;
  int low = -1, high = 0;
  for (int v = 0, seen = 0; v < 256; ++v) {
    seen += histogram[v];
    if (low < 0 && seen >= n / 20) low = v;
    if (seen <= n - n / 20) high = v;
  }
  s.spread = high - low;
  return s;
}

std::ostream& operator<<(std::ostream& out, const Scene& s) {
  return out << "mean " << s.mean << ", spread " << s.spread << ", edges " << s.edges;
}

bool under(const engine::GameObject& go, std::string_view root) {
  for (const engine::GameObject* p = &go; p; p = p->parent())
    if (p->name() == root) return true;
  return false;
}

// A drawn HUD graphic: where it is and the colour it shows where it is opaque (its drawn colour,
// tint and groups included, times its sprite's colour).
struct Drawn {
  std::string name;
  Box box;
  Color colour;
  bool label = false;
};

// The same script played in-process on a 1280 x 720 screen, one frame further (the window takes
// its screenshot on the frame after the script).
class Layout {
 public:
  explicit Layout(const std::vector<std::string>& script)
      : dir_(fresh_dir()), sink_(std::fopen("/dev/null", "w")) {
    engine::sim::Options o;
    o.build = shipped_build();
    o.data_dir = dir_;
    engine::sim::Hooks hooks = game_app::game_hooks();
    runner_ = std::make_unique<engine::sim::Runner>(o, hooks, sink_);
    if (!runner_->start_up()) throw std::runtime_error("the build would not start");
    world().screen() = {kWidth, kHeight};
    std::vector<std::string> lines = script;
    lines.push_back("frames 1");
    run(lines);
  }

  // Plays on in the same run. One run per test process: a second run of the shipped game in
  // one process finds its sound manager gone for good and its gameplay scene does not start.
  void run(const std::vector<std::string>& lines) {
    int n = 0;
    for (const std::string& line : lines) {
      auto parsed = engine::sim::parse_line(line, ++n);
      if (!parsed.error.empty()) throw std::runtime_error(parsed.error);
      if (parsed.command) runner_->execute(*parsed.command);
    }
  }
  ~Layout() {
    runner_->shut_down();
    std::fclose(sink_);
    fs::remove_all(dir_);
  }
  engine::World& world() { return runner_->world(); }

  engine::GameObject& object(std::string_view name) {
    engine::GameObject* go = world().find(name);
    if (!go) throw std::runtime_error("no active object named " + std::string(name));
    return *go;
  }

  // The buttons drawn under `root` (each image carrying a button) and their labels.
  std::vector<Drawn> buttons_under(std::string_view root) {
    std::vector<engine::UiDrawItem> items;
    world().system<engine::UiSystem>().draw_list(items);
    std::vector<Drawn> out;
    for (const auto& item : items) {
      const engine::GameObject& go = item.graphic->game_object();
      if (!under(go, root)) continue;
      Color c = item.color;
      const auto* image = dynamic_cast<const engine::Image*>(item.graphic);
      if (image && image->active_sprite()) {
        const engine::Color k = image->active_sprite()->color;
        c = {c.r * k.r, c.g * k.g, c.b * k.b, c.a * k.a};
      }
      const bool is_button = image && go.get_component<engine::Button>();
      const bool is_label = !image && go.parent() && go.parent()->get_component<engine::Button>();
      if (!is_button && !is_label) continue;
      out.push_back({go.name(), to_box(item.to_screen.bounds(item.rect)), c, is_label});
    }
    return out;
  }

  // Where every UI graphic drawn under `root` lies.
  std::vector<Box> drawn_under(std::string_view root) {
    std::vector<engine::UiDrawItem> items;
    world().system<engine::UiSystem>().draw_list(items);
    std::vector<Box> out;
    for (const auto& item : items)
      if (under(item.graphic->game_object(), root))
        out.push_back(to_box(item.to_screen.bounds(item.rect)));
    return out;
  }

 private:
  fs::path dir_;
  std::FILE* sink_;
  std::unique_ptr<engine::sim::Runner> runner_;
};

// One screenshot: a level, in play or in its opening cut-scene (level 5 has none).
struct Frame {
  int level;
  bool cut_scene;
};
std::ostream& operator<<(std::ostream& out, const Frame& f) {
  return out << "level " << f.level << (f.cut_scene ? ", cut-scene" : ", in play");
}

const Frame kFrames[] = {{1, false}, {1, true},  {2, false}, {2, true},  {3, false},
                         {3, true},  {4, false}, {4, true},  {5, false}, {6, false},
                         {6, true},  {7, false}, {7, true}};
bool has_cut_scene(int level) { return level != 5; }

// Up to the objective card's OK and the level's start; the card's fade clears 2.5 s after OK.
std::vector<std::string> started(int level) {
  return {"play " + std::to_string(level), "run 1", "click OkButton", "until \"Player\" 2"};
}
// From the start into play: the cut-scene skipped with its button as a player may, then the
// card's fade run out (the weapon is handed out on the way).
std::vector<std::string> into_play(int level) {
  std::vector<std::string> lines;
  if (has_cut_scene(level)) lines.push_back("click SkipButton");
  lines.push_back("run 2.4");
  return lines;
}

Box frame_box(const engine::GameObject& go) {
  auto frame = engine::resolve_frame(go);
  if (!frame) throw std::runtime_error(go.name() + " is not on a canvas");
  return to_box(frame->to_screen.bounds(frame->rect));
}

class LevelShots : public ::testing::TestWithParam<Frame> {};

TEST_P(LevelShots, TheHudIsWhereTheLayoutPutsItOverADarkHouseAndNotInTheCutScene) {
  const Frame f = GetParam();
  std::vector<std::string> script = started(f.level);
  if (f.cut_scene) {
    script.push_back("run 2.4");
  } else {
    for (const std::string& l : into_play(f.level)) script.push_back(l);
  }
  const Shot shot =
      shoot(script, "level_" + std::to_string(f.level) + (f.cut_scene ? "_cut.png" : "_play.png"));
  Layout at(script);
  EXPECT_LE(shot.draw_calls, 200);
  std::printf("%s: %d draw calls\n", ::testing::PrintToString(f).c_str(), shot.draw_calls);

  if (f.cut_scene) {
    // The house and its threat with no HUD over them, only the skip button.
    if (engine::GameObject* hud = at.world().find("vUi")) {
      EXPECT_FALSE(hud->get_component<engine::Canvas>()->enabled()) << "the HUD is on";
    }
    EXPECT_TRUE(at.drawn_under("vUi").empty()) << "the HUD is drawn during the cut-scene";
    const std::vector<Drawn> skip = at.buttons_under("SkillPanel");
    ASSERT_FALSE(skip.empty()) << "no skip button in the cut-scene";
    std::vector<Box> skip_boxes;
    for (const Drawn& d : skip) {
      skip_boxes.push_back(d.box);
      if (d.label) {
        EXPECT_GT(share_near(shot.image, d.box, d.colour, 40), 0.01) << "no label on " << d.name;
      } else {
        EXPECT_GT(share_near(shot.image, d.box.inset(6), d.colour, 20), 0.3)
            << d.name << " is not drawn in its colour";
      }
    }
    const Scene shown = measure_scene(shot.image, {0, 0, kWidth, kHeight}, skip_boxes);
    std::cout << "  the cut-scene: " << shown << "\n";
    EXPECT_LT(shown.mean, 60) << "the cut-scene is not a night: " << shown;
    EXPECT_GE(shown.spread, 4) << "the cut-scene is a flat fill: " << shown;
    EXPECT_GT(shown.edges, 0.005) << "the cut-scene shows no shapes: " << shown;
    // Where play puts the HUD's labels, the cut-scene shows none of their colour.
    at.run(into_play(f.level));
    const std::vector<Drawn> later = at.buttons_under("vUi");
    int labels = 0;
    for (const Drawn& d : later) {
      if (!d.label) continue;
      ++labels;
      EXPECT_LT(share_near(shot.image, d.box, d.colour, 12), 0.005)
          << "the HUD's " << d.name << " shows in the cut-scene";
    }
    EXPECT_GE(labels, 2);
    return;
  }

  const engine::GameObject& hud = at.object("vUi");
  ASSERT_TRUE(hud.get_component<engine::Canvas>()->enabled()) << "the HUD is off in play";
  int labels = 0;
  for (const Drawn& d : at.buttons_under("vUi")) {
    if (d.label) {
      ++labels;
      EXPECT_GT(share_near(shot.image, d.box, d.colour, 40), 0.01)
          << "the label " << d.name << " is not drawn";
    } else {
      EXPECT_GT(share_near(shot.image, d.box.inset(6), d.colour, 20), 0.3)
          << d.name << " is not drawn in its colour where the layout puts it";
    }
  }
  EXPECT_GE(labels, 2) << "the pause and torch buttons at least";
  if (f.level > 1) {
    const engine::GameObject* fire = at.world().find("FireButton");
    EXPECT_TRUE(fire && fire->active_in_hierarchy()) << "no fire button with a weapon";
  }
  // The objective line is up, in its colour.
  engine::GameObject& line = at.object("HUDObjective");
  auto* text = line.get_component<engine::Text>();
  ASSERT_TRUE(text && !text->text.empty());
  const Box line_box = frame_box(line);
  std::vector<engine::UiDrawItem> items;
  at.world().system<engine::UiSystem>().draw_list(items);
  auto it = std::find_if(items.begin(), items.end(), [&](auto& i) { return i.graphic == text; });
  ASSERT_NE(it, items.end()) << "the objective line is not drawn";
  EXPECT_GT(share_near(shot.image, line_box, it->color, 40), 0.01) << "the objective line is blank";

  // Behind the HUD the house is dark, but it is a place, not a flat black.
  const Scene seen =
      measure_scene(shot.image, {160, 120, kWidth - 160, kHeight - 60}, at.drawn_under("vUi"));
  std::cout << "  behind the HUD: " << seen << "\n";
  EXPECT_LT(seen.mean, 60) << "the house is not dark: " << seen;
  EXPECT_GE(seen.spread, 4) << "the house is a flat fill: " << seen;
  EXPECT_GT(seen.edges, 0.005) << "the house shows no shapes: " << seen;
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, LevelShots, ::testing::ValuesIn(kFrames),
                         [](const auto& info) {
                           return "Level" + std::to_string(info.param.level) +
                                  (info.param.cut_scene ? "CutScene" : "InPlay");
                         });

}  // namespace

// The headless runner behind creak-sim: loads a build, runs frames at a fixed step and plays a
// scenario script, printing one tab-separated line per event (LOG, SCENE, DUMP, SETTING,
// ERROR). Kept apart from main() so that the window app and tests can run the same scripts.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "apps/sim/script.h"
#include "engine/app/input_driver.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/scene/scene_manager.h"
#include "engine/settings/settings_store.h"

namespace engine::sim {

struct Options {
  std::filesystem::path build;                    // build.json
  std::optional<std::filesystem::path> data_dir;  // none: a fresh temporary folder
  double step = 1.0 / 60.0;
  std::uint64_t seed = 1;
  bool check = false;
  bool keep_data = false;    // keep the temporary data folder made when none was given
  std::string script = "-";  // a file, or "-" for standard input
};

// What the goto and face commands drive: the player, moved and turned through the input a
// person would give, one frame at a time. Each call sets the input of the coming frame.
class PlayerBot {
 public:
  enum class Step { Going, Arrived, Failed };
  virtual ~PlayerBot() = default;
  // Walks towards the object; Arrived once the player stands within 1 unit of it
  // horizontally, Failed with a plain reason in `why`.
  virtual Step walk_towards(GameObject& target, std::string& why) = 0;
  // Turns the view towards the centre of the object's bounds; Arrived once it looks at it.
  virtual Step turn_towards(GameObject& target, std::string& why) = 0;
  // Lets go of whatever input it holds.
  virtual void release() = 0;
};

// What an app plugs in: its types and, once input and UI exist, the driver that clicks.
struct Hooks {
  std::function<void(TypeRegistry&)> register_types;
  std::function<std::unique_ptr<app::InputDriver>(World&)> make_input_driver;
  // The bot behind goto and face (none: those commands print an ERROR line).
  std::function<std::unique_ptr<PlayerBot>(World&)> make_player_bot;
  // Services that live beside the world (back end, ad networks), started once the world, the
  // stored settings and the build are there, and released after the world is gone.
  std::function<std::shared_ptr<void>(World&, const std::filesystem::path& data_dir,
                                      const std::filesystem::path& build)>
      start_services;
  // `play N`: brings the run to level N the way a player gets there; returns what went wrong,
  // or nothing.
  std::function<std::string(class Runner&, int level)> play;
};

// Walks a command line; an option's value is the next argument, or follows '=' in "--name=value".
class ArgReader {
 public:
  ArgReader(int argc, char** argv) : argc_(argc), argv_(argv) {}
  // Moves to the next argument; false past the last.
  bool next();
  // The argument, without an inline "=value".
  const std::string& arg() const { return arg_; }
  // The current option's value; false, with "<option> needs <what>" in `error`, when missing.
  bool value(const char* what, std::string& out, std::string& error);

 private:
  int argc_;
  char** argv_;
  int i_ = 0;
  std::string arg_, inline_value_;
  bool has_inline_ = false;
};

// The options of every front end of the runner (--build, --data-dir, --step, --seed). Returns
// whether the current argument was one of them; a bad value sets `error`.
bool parse_run_option(ArgReader& args, Options& options, std::string& error);

// The usage text, and the command line turned into options. A usage error returns false with
// the reason; `--help` sets `help`.
std::string usage();
bool parse_options(int argc, char** argv, Options& options, bool& help, std::string& error);

// Where the runner's lines go. Thread-safe: log lines may come from other threads.
class Output {
 public:
  explicit Output(std::FILE* stream) : stream_(stream) {}
  // "<word>\t<rest>\n".
  void line(std::string_view word, std::string_view rest);
  void log(const log::Record& record);
  void flush();

 private:
  std::FILE* stream_;
  std::mutex mutex_;
};

// Log texts may hold tabs and newlines; in the output they are escaped as \t, \n, \r and \\.
std::string escape_line(std::string_view text);

class Runner {
 public:
  Runner(Options options, Hooks hooks, std::FILE* out);
  ~Runner();

  // The whole run: setup, the script, shutdown. Returns the exit code: 0 at the end of the
  // script or on quit, 2 for a malformed script line, 1 when the run could not start; with
  // --check, 0 for a clean build and 1 for one with problems.
  int run();

  // Pieces of run() for embedding.
  bool start_up();
  // Runs one command; false once the run should end (quit, or the game asked to quit).
  bool execute(const Command& command);
  void shut_down();
  World& world() { return *world_; }
  // Runs frames until a log line containing `text` is written, for at most `seconds` of
  // unscaled time; whether it was.
  bool run_until_logged(const std::string& text, double seconds);
  // Runs frames until `done` holds, for at most `seconds` of unscaled time; whether it did.
  bool run_until(const std::function<bool()>& done, double seconds);
  // Clicks the first active object of that name as `click` does; an ERROR line when it cannot.
  void click(const std::string& name, int line = 0);

 private:
  int check();
  void error(int line, const std::string& message);
  GameObject* find_object(const std::string& name) const;
  Component* find_component(const Target& target, std::string& why) const;
  Asset* find_asset(const std::string& key) const;
  Json dump_object(GameObject& go) const;
  void do_start(const Command& c);
  void do_click(const Command& c);
  void do_call(const Command& c);
  void do_set(const Command& c);
  void do_dump(const Command& c);
  void do_until(const Command& c);
  void do_play(const Command& c);
  GameObject* first_active(const std::string& name) const;
  void do_goto(const Command& c);
  void do_face(const Command& c);

  Options options_;
  Hooks hooks_;
  std::shared_ptr<Output> out_;
  std::shared_ptr<log::Sink> sink_;
  std::unique_ptr<World> world_;
  SceneManager* scenes_ = nullptr;
  std::unique_ptr<SettingsStore> settings_;
  std::filesystem::path temp_data_dir_;  // made for this run; removed at its end
  std::unique_ptr<app::InputDriver> driver_;
  std::unique_ptr<PlayerBot> bot_;
  std::shared_ptr<void> services_;
};

// main() of creak-sim and of test builds of it.
int sim_main(int argc, char** argv, const Hooks& hooks);

}  // namespace engine::sim

/*
 * Parses the command line, sets up a world with its settings and log sink, then turns script lines
 * into calls on that world. sim_main() fills Options and hands them to Runner::run(), which either
 * checks the build or goes through start_up(), one execute() per command, and shut_down().
 * Commands look up objects, components and assets by name in the live world, and report results
 * and failures as tab-separated lines through one shared Output. A failed command writes an ERROR
 * line and the script goes on; only a quit, a malformed line or the end of the input stops it.
 */
#include "apps/sim/runner.h"

#include <unistd.h>

#include <atomic>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <vector>

#include "engine/app/app.h"
#include "engine/scene/value_json.h"

namespace engine::sim {

namespace fs = std::filesystem;

namespace {

// Adds the quotes but escapes nothing inside; error() escapes the whole message later.
std::string in_quotes(std::string_view s) { return "\"" + std::string(s) + "\""; }

// Compact JSON on one line, so it fits in one output record. Invalid UTF-8 in a name or value is
// replaced instead of making dump() throw.
std::string dump(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

// Passes engine log records on to the run's output. It shares ownership of the Output, so a record
// can still be written for as long as the logger holds the sink.
class RunnerSink : public log::Sink {
 public:
  explicit RunnerSink(std::shared_ptr<Output> out) : out_(std::move(out)) {}
  void write(const log::Record& record) override { out_->log(record); }
  void flush() override { out_->flush(); }

 private:
  std::shared_ptr<Output> out_;
};

// Prefers a build under the current folder, then the one in the source tree when that path was
// compiled in. The result may not exist: that shows up only when the build is opened. The
// error_code form of exists() keeps an unreadable folder from throwing.
fs::path default_build() {
  std::error_code ec;
  fs::path here = "content/build.json";
  if (fs::exists(here, ec)) return here;
#ifdef CREAK_SOURCE_DIR
  return fs::path(CREAK_SOURCE_DIR) / "content" / "build.json";
#else
  return here;
#endif
}

// Stands in where a value writer wants a resolver but the value cannot hold a reference, as with
// the plain float in setting_json().
struct NoReferences : ReferenceResolver {
  Object* resolve(std::string_view, std::string&) const override { return nullptr; }
  Json name_of(const Object&) const override { return nullptr; }
};

// Floats come out as their shortest decimal form, as in dumps.
Json setting_json(const SettingsStore::Value& v) {
  if (auto* s = std::get_if<std::string>(&v)) return *s;
  if (auto* i = std::get_if<int>(&v)) return *i;
  // With string and int ruled out the value must be a float; std::get would throw on anything
  // else.
  float f = std::get<float>(v);
  return write_value(value_type<float>(), &f, NoReferences{});
}

}  // namespace

// ---- command line -------------------------------------------------------------------------

std::string usage() {
  return "usage: creak-sim [--build FILE] [--data-dir DIR] [--keep-data] [--step SECONDS] "
         "[--seed N] [--check] [SCRIPT | -]\n"
         "  --build FILE     the build to load (default: content/build.json)\n"
         "  --data-dir DIR   where stored settings and other game files go (default: a fresh\n"
         "                   temporary folder, printed first as a DATA line and removed at the\n"
         "                   end of the run)\n"
         "  --keep-data      keep that temporary folder\n"
         "  --step SECONDS   the fixed frame step (default: 1/60)\n"
         "  --seed N         the seed of the run's random numbers (default: 1)\n"
         "  --check          validate the whole build and exit non-zero on any problem\n"
         "  SCRIPT           the scenario to run; - or nothing reads standard input\n";
}

// Steps to the next word and splits "--name=value" at the first equals sign, so "--build=a=b"
// gives the option "--build" and the value "a=b". Words without two leading dashes are left whole,
// which keeps a script path containing "=" intact.
bool ArgReader::next() {
  if (++i_ >= argc_) return false;
  arg_ = argv_[i_];
  has_inline_ = false;
  if (arg_.rfind("--", 0) == 0) {
    if (auto eq = arg_.find('='); eq != std::string::npos) {
      inline_value_ = arg_.substr(eq + 1);
      arg_ = arg_.substr(0, eq);
      has_inline_ = true;
    }
  }
  return true;
}

// Gives the current option's value, from the inline part if there was one, else by consuming the
// next word. An inline value may be empty, as in "--seed=", so callers test for that. The next
// word is taken even if it starts with a dash: "--step -1" passes "-1" on to the range check.
bool ArgReader::value(const char* what, std::string& out, std::string& error) {
  if (has_inline_) {
    out = inline_value_;
    return true;
  }
  if (i_ + 1 >= argc_) {
    error = arg_ + " needs " + what;
    return false;
  }
  out = argv_[++i_];
  return true;
}

// The return value says whether the option was recognised, not whether it was good. A known option
// with a bad value returns true and sets error, so callers must look at error after a true result.
bool parse_run_option(ArgReader& args, Options& o, std::string& error) {
  const std::string& arg = args.arg();
  std::string value;
  if (arg == "--build") {
    if (args.value("a file", value, error)) o.build = value;
  } else if (arg == "--data-dir") {
    if (!args.value("a folder", value, error)) return true;
    if (value.empty())
      error = "--data-dir needs a folder";
    else
      o.data_dir = value;
  } else if (arg == "--step") {
    if (!args.value("a number of seconds", value, error)) return true;
    char* end = nullptr;
    o.step = std::strtod(value.c_str(), &end);
    // The end pointer must reach the end of the text, so "0.5s" is refused. Writing the test as
    // !(step > 0) also refuses NaN, which would pass a plain step <= 0 check.
    if (value.empty() || end != value.c_str() + value.size() || !(o.step > 0) || o.step > 1)
      error = "--step needs a number of seconds above 0 and at most 1, not \"" + value + "\"";
  } else if (arg == "--seed") {
    if (!args.value("a number", value, error)) return true;
    auto r = std::from_chars(value.data(), value.data() + value.size(), o.seed);
    // from_chars stops at the first character it can't use, so "12x" leaves ptr at the "x" and is
    // refused. A number too large for the seed's type comes back as an error code.
    if (value.empty() || r.ec != std::errc() || r.ptr != value.data() + value.size())
      error = "--seed needs a whole number 0 or more, not \"" + value + "\"";
  } else {
    return false;
  }
  return true;
}

// Resets the options first, so nothing from an earlier parse survives. Help only sets a flag and
// parsing continues, so a bad option after --help is still an error. A lone "-" counts as the
// script, not as an option.
bool parse_options(int argc, char** argv, Options& o, bool& help, std::string& error) {
  o = Options{};
  o.build = default_build();
  help = false;
  bool have_script = false;
  for (ArgReader args(argc, argv); args.next();) {
    const std::string& arg = args.arg();
    if (parse_run_option(args, o, error)) {
      if (!error.empty()) return false;
    } else if (arg == "--help" || arg == "-h") {
      help = true;
    } else if (arg == "--check") {
      o.check = true;
    } else if (arg == "--keep-data") {
      o.keep_data = true;
    } else if (arg == "-" || arg.empty() || arg[0] != '-') {
      if (have_script) {
        error = "only one script can be run";
        return false;
      }
      have_script = true;
      o.script = arg;
    } else {
      error = "unknown option " + arg;
      return false;
    }
  }
  return true;
}

// ---- output -------------------------------------------------------------------------------

std::string escape_line(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Writes one record as word, tab, rest, line break. The lock spans all four writes, so records
// from different threads can't mix. Nothing is escaped here, because tabs in rest may be column
// separators; callers escape free text first.
void Output::line(std::string_view word, std::string_view rest) {
  std::lock_guard lock(mutex_);
  std::fwrite(word.data(), 1, word.size(), stream_);
  std::fputc('\t', stream_);
  std::fwrite(rest.data(), 1, rest.size(), stream_);
  std::fputc('\n', stream_);
}

// Puts frame, time and real time before the level and text: frame 120 at 2 seconds starts "120",
// "2.000". It takes no lock itself, since line() does and locking the same mutex twice would hang.
void Output::log(const log::Record& r) {
  char stamp[96];
  std::snprintf(stamp, sizeof stamp, "%lld\t%.3f\t%.3f\t", static_cast<long long>(r.frame), r.time,
                r.realtime);
  line("LOG",
       std::string(stamp) + std::string(log::level_name(r.level)) + "\t" + escape_line(r.text));
}

void Output::flush() {
  std::lock_guard lock(mutex_);
  std::fflush(stream_);
}

// ---- the run ------------------------------------------------------------------------------

Runner::Runner(Options options, Hooks hooks, std::FILE* out)
    : options_(std::move(options)), hooks_(std::move(hooks)), out_(std::make_shared<Output>(out)) {}

Runner::~Runner() { shut_down(); }

void Runner::error(int line, const std::string& message) {
  out_->line("ERROR",
             escape_line(line > 0 ? "line " + std::to_string(line) + ": " + message : message));
}

// Returns 0 when the script ran, 1 when the script can't be read or start-up failed, and 2 for a
// malformed line. Commands that fail while running do not change the code, so callers must look
// for ERROR lines.
int Runner::run() {
  if (options_.check) return check();

  // A script file is read and checked whole before anything runs.
  std::vector<Command> commands;
  const bool streaming = options_.script == "-";
  if (!streaming) {
    std::ifstream in(options_.script);
    if (!in) {
      error(0, "cannot read the script " + in_quotes(options_.script));
      return 1;
    }
    std::string text;
    bool malformed = false;
    // Goes on past bad lines so that one run reports them all. A line with neither an error nor a
    // command is skipped, yet still counts towards the line numbers.
    for (int n = 1; std::getline(in, text); ++n) {
      ParsedLine parsed = parse_line(text, n);
      if (!parsed.error.empty()) {
        error(n, parsed.error);
        malformed = true;
      } else if (parsed.command) {
        commands.push_back(std::move(*parsed.command));
      }
    }
    if (malformed) {
      out_->flush();
      return 2;
    }
  }

  if (!start_up()) {
    shut_down();
    return 1;
  }
  int code = 0;
  if (streaming) {
    std::string text;
    // Standard input is parsed as it arrives, so commands before a malformed line have already
    // taken effect when it ends the run.
    for (int n = 1; std::getline(std::cin, text); ++n) {
      ParsedLine parsed = parse_line(text, n);
      if (!parsed.error.empty()) {
        error(n, parsed.error);
        code = 2;
        break;
      }
      if (parsed.command && !execute(*parsed.command)) break;
      // Flushed after each command so that a program feeding the pipe can read the results before
      // it sends the next line.
      out_->flush();
    }
  } else {
    for (const Command& c : commands) {
      bool go_on = execute(c);
      out_->flush();
      if (!go_on) break;
    }
  }
  shut_down();
  return code;
}

// Validates the build in a world of its own, without a data folder, settings or services. Each
// problem gets its own line, followed by one CHECK summary; the result is 0 only when there were
// none.
int Runner::check() {
  sink_ = std::make_shared<RunnerSink>(out_);
  log::add_sink(sink_);
  if (hooks_.register_types) hooks_.register_types(types());
  std::size_t scene_count = 0, asset_count = 0;
  std::vector<LoadProblem> problems;
  {
    // The world lives only in this block. The counts are copied out before it goes, and the sink
    // stays until after it, so anything logged during its destruction is still written.
    World world(std::make_unique<FixedStepClock>(options_.step));
    problems = check_build(world, options_.build);
    scene_count = SceneManager::of(world).build().scenes.size();
    asset_count = world.assets().keys().size();
  }
  for (const LoadProblem& p : problems) out_->line("PROBLEM", escape_line(p.text()));
  if (problems.empty())
    out_->line("CHECK", "ok: " + std::to_string(scene_count) + " scenes, " +
                            std::to_string(asset_count) + " shared assets");
  else
    out_->line("CHECK",
               std::to_string(problems.size()) + (problems.size() == 1 ? " problem" : " problems"));
  log::remove_sink(sink_.get());
  sink_.reset();
  out_->flush();
  return problems.empty() ? 0 : 1;
}

// Sets up what the commands rely on, in order: data folder, app-wide settings, log sink, types,
// world, stored settings, build, then the hooks' helpers. On failure it returns false with part of
// this done, and shut_down() copes with whatever was made.
bool Runner::start_up() {
  fs::path dir;
  std::error_code ec;
  if (options_.data_dir) {
    dir = *options_.data_dir;
    fs::create_directories(dir, ec);
    if (ec) {
      error(0, "cannot create the data folder " + in_quotes(dir.string()) + ": " + ec.message());
      return false;
    }
  } else {
    std::string tmpl = (fs::temp_directory_path(ec) / "creak-sim-XXXXXX").string();
    // mkdtemp() replaces the X characters in place, so tmpl holds the real folder name afterwards.
    if (!::mkdtemp(tmpl.data())) {
      error(0, "cannot create a temporary data folder");
      return false;
    }
    dir = tmpl;
    // Set only for a folder made here. shut_down() deletes what this names, so a folder given with
    // --data-dir is never removed.
    temp_data_dir_ = dir;
    out_->line("DATA", escape_line(dir.string()));
  }
  app::set_data_dir(dir);
  app::set_random_seed(options_.seed);
  app::set_url_opener(std::make_shared<app::LoggingUrlOpener>());
  app::set_quit_handler(nullptr);
  app::reset_quit_requested();

  sink_ = std::make_shared<RunnerSink>(out_);
  log::add_sink(sink_);
  if (hooks_.register_types) hooks_.register_types(types());
  world_ = std::make_unique<World>(std::make_unique<FixedStepClock>(options_.step));
  scenes_ = &SceneManager::of(*world_);
  // Added before any scene can start, so the first one is announced too. The listener holds the
  // output itself and not the runner, so it does not depend on the runner's lifetime.
  scenes_->add_scene_activated_listener(
      [out = out_](Scene& scene) { out->line("SCENE", escape_line(scene.name())); });
  settings_ = std::make_unique<SettingsStore>(settings_file_in(dir));
  set_settings(settings_.get());

  // Load problems are logged and the run goes on with what did load. Only a build without scenes
  // is fatal, and do_start() relies on that when it reads scenes[0].
  for (const LoadProblem& p : scenes_->open_build(options_.build)) log::error(p.text());
  if (scenes_->scene_count_in_build() == 0) {
    error(0, "the build " + in_quotes(options_.build.string()) + " has no scenes to run");
    return false;
  }
  // Each hook is optional. A missing driver or bot stays null, and the commands that need one
  // report an error.
  if (hooks_.start_services) services_ = hooks_.start_services(*world_, dir, options_.build);
  if (hooks_.make_input_driver) driver_ = hooks_.make_input_driver(*world_);
  if (hooks_.make_player_bot) bot_ = hooks_.make_player_bot(*world_);
  return true;
}

// Undoes start_up() and can be called after a partial start or twice: every step checks for or
// resets what it releases. run() calls it, and the destructor calls it again. The driver and bot
// were made from the world, so they go before it.
void Runner::shut_down() {
  bot_.reset();
  driver_.reset();
  // The world goes first: what its components do on the way out is logged and may still
  // change a stored setting.
  world_.reset();
  scenes_ = nullptr;
  services_.reset();
  if (settings_) {
    // Saved after the world is gone, to catch late changes. The global pointer is cleared before
    // the store is destroyed so that it never dangles.
    settings_->save();
    set_settings(nullptr);
    settings_.reset();
  }
  // The sink goes late so that the log of the steps above is kept. It is set right after the URL
  // opener in start_up(), so its presence also shows that the opener needs clearing.
  if (sink_) {
    app::set_url_opener(nullptr);
    log::remove_sink(sink_.get());
    sink_.reset();
  }
  // Everything that wrote into the temporary folder (settings, the back end's database) is
  // closed by now.
  if (!temp_data_dir_.empty() && !options_.keep_data) {
    std::error_code ignored;
    // A failed removal is ignored: leftover temporary files don't change the result of the run.
    fs::remove_all(temp_data_dir_, ignored);
    temp_data_dir_.clear();
  }
  out_->flush();
}

// ---- commands -----------------------------------------------------------------------------

bool Runner::execute(const Command& c) {
  switch (c.kind) {
    case Command::Kind::Start:
      do_start(c);
      break;
    case Command::Kind::Run:
      world_->run_for(c.seconds);
      break;
    case Command::Kind::Frames:
      // Capped before the cast, so a count of 3000000000 becomes 2147483647 and does not wrap to a
      // negative number.
      world_->run_frames(static_cast<int>(std::min<std::int64_t>(c.frames, INT_MAX)));
      break;
    case Command::Kind::Click:
      do_click(c);
      break;
    case Command::Kind::Call:
      do_call(c);
      break;
    case Command::Kind::Set:
      do_set(c);
      break;
    case Command::Kind::Setting: {
      // The parser must have supplied a value for this kind, since it is read unchecked. The JSON
      // form picks the stored type: 3 is kept as an int, 3.0 as a float.
      const Json& v = *c.value;
      if (v.is_string())
        settings_->set_string(c.text, v.get<std::string>());
      else if (v.is_number_integer())
        settings_->set_int(c.text, v.get<int>());
      else
        settings_->set_float(c.text, v.get<float>());
      settings_->save();
      break;
    }
    case Command::Kind::Settings:
      // Both key and value are written as JSON, which already escapes tabs and line breaks, so
      // escape_line() is not needed.
      for (const auto& [key, value] : settings_->values())
        out_->line("SETTING", dump(Json(key)) + "\t" + dump(setting_json(value)));
      break;
    case Command::Kind::Dump:
      do_dump(c);
      break;
    case Command::Kind::Key:
      if (!driver_)
        error(c.line, "key needs an input driver, and this build has none");
      else
        driver_->key(c.text, c.down);
      break;
    case Command::Kind::Pointer:
      if (!driver_)
        error(c.line, "pointer needs an input driver, and this build has none");
      else
        driver_->pointer(c.down, c.point);
      break;
    case Command::Kind::Until:
      do_until(c);
      break;
    case Command::Kind::Play:
      do_play(c);
      break;
    case Command::Kind::Goto:
      do_goto(c);
      break;
    case Command::Kind::Face:
      do_face(c);
      break;
    case Command::Kind::Quit:
      return false;
  }
  return !world_->quit_requested();
}

namespace {

// Watches the log for one text; lines may come from other threads.
class TextWatch : public log::Sink {
 public:
  explicit TextWatch(std::string text) : text_(std::move(text)) {}
  void write(const log::Record& record) override {
    if (record.text.find(text_) != std::string::npos) seen_ = true;
  }
  bool seen() const { return seen_; }

 private:
  std::string text_;
  std::atomic<bool> seen_{false};
};

}  // namespace

// Runs frames until done() holds, and returns false on a time-out or a quit. done() is asked
// before the first frame, so a condition that already holds costs no time, even with 0 seconds.
// The small tolerance absorbs rounding: sixty steps of 1/60 may add up to slightly under 1 and
// would otherwise cost an extra frame.
bool Runner::run_until(const std::function<bool()>& done, double seconds) {
  const double end = world_->time().unscaled_time + seconds;
  while (!done()) {
    if (world_->time().unscaled_time >= end - 1e-9 || world_->quit_requested()) return false;
    world_->frame();
  }
  return true;
}

bool Runner::run_until_logged(const std::string& text, double seconds) {
  auto watch = std::make_shared<TextWatch>(text);
  // Listening starts here, so a matching line logged before the call does not count.
  log::add_sink(watch);
  const bool seen = run_until([&] { return watch->seen(); }, seconds);
  log::remove_sink(watch.get());
  return seen;
}

// Lets code holding a runner click by name without a parsed script line. It goes through
// do_click(), so the checks and messages are the same.
void Runner::click(const std::string& name, int line) {
  Command c;
  c.kind = Command::Kind::Click;
  c.line = line;
  c.text = name;
  do_click(c);
}

void Runner::do_until(const Command& c) {
  if (!run_until_logged(c.text, c.seconds)) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%g", c.seconds);
    error(c.line, "no log line containing " + in_quotes(c.text) + " within " + seconds + " s");
  }
}

void Runner::do_play(const Command& c) {
  if (!hooks_.play) {
    error(c.line, "play needs the game's way into a level, and this build has none");
    return;
  }
  // The hook gets the runner itself, so it can click and wait for log lines. An empty string means
  // success; anything else is the reason to report.
  const std::string why = hooks_.play(*this, static_cast<int>(c.frames));
  if (!why.empty()) error(c.line, why);
}

void Runner::do_start(const Command& c) {
  bool ok;
  if (c.text.empty()) {
    // A scene's name wins over its number: with a scene called "2", "2" loads that one and not
    // index 2. Other all-digit texts are indexes. The length limit allows at most 99999999, which
    // keeps std::stoi from throwing; longer ones are tried as names.
    ok = scenes_->load_scene_now(0);
  } else if (scenes_->build().index_of(c.text) < 0 && !c.text.empty() &&
             c.text.find_first_not_of("0123456789") == std::string::npos && c.text.size() < 9) {
    ok = scenes_->load_scene_now(std::stoi(c.text));
  } else {
    ok = scenes_->load_scene_now(c.text);
  }
  if (!ok)
    error(c.line, "the scene " +
                      in_quotes(c.text.empty() ? scenes_->build().scenes[0].name : c.text) +
                      " could not be loaded (the log says why)");
}

// Tries the world's own lookup first, then walks all objects, inactive ones included, comparing
// both name and path. The first match in walking order wins when names repeat.
GameObject* Runner::find_object(const std::string& name) const {
  if (GameObject* go = world_->find(name)) return go;
  GameObject* found = nullptr;
  world_->for_each_object(
      [&](GameObject& g) {
        if (!found && (g.name() == name || g.path() == name)) found = &g;
      },
      true);
  return found;
}

// Finds a component by type name, on one named object or anywhere. On null, why holds the message
// to show. A component of a derived type also matches, so asking for a base type can return any of
// its subtypes.
Component* Runner::find_component(const Target& t, std::string& why) const {
  const TypeInfo* type = types().find(t.type);
  if (!type || type->category != TypeCategory::Component) {
    why = "there is no component type named " + in_quotes(t.type);
    return nullptr;
  }
  auto on = [&](const GameObject& go) -> Component* {
    for (auto& c : go.components())
      if (c->type() && c->type()->is_a(*type)) return c.get();
    return nullptr;
  };
  if (!t.object.empty()) {
    GameObject* go = find_object(t.object);
    if (!go) {
      why = "no object is named " + in_quotes(t.object);
      return nullptr;
    }
    Component* c = on(*go);
    if (!c) why = in_quotes(t.object) + " has no " + t.type + " component";
    return c;
  }
  Component* found = nullptr;
  // Active objects are searched first, so an inactive one is chosen only when no active object has
  // the type.
  for (bool include_inactive : {false, true}) {
    world_->for_each_object(
        [&](GameObject& g) {
          if (!found) found = on(g);
        },
        include_inactive);
    if (found) return found;
  }
  why = "no object has a " + t.type + " component";
  return nullptr;
}

Asset* Runner::find_asset(const std::string& key) const {
  AssetStore& store = world_->assets();
  // The part after the colon is compared on both sides. For a key without a colon find() gives
  // npos, and npos + 1 wraps to 0, so the whole key is used as the name.
  if (Asset* a = store.find(key)) return a;
  // "asset:Door" also finds a clip, sprite or material named Door.
  std::string name = key.substr(key.find(':') + 1);
  for (const std::string& k : store.keys())
    if (k.substr(k.find(':') + 1) == name) return store.find(k);
  return nullptr;
}

// Clicks the first active object with this name that carries a button, so a label sharing the name
// is passed over. named records whether the name matched at all, which decides between the two
// error messages.
void Runner::do_click(const Command& c) {
  if (!driver_) {
    error(c.line, "click needs an input driver, and this build has none");
    return;
  }
  GameObject* target = nullptr;
  bool named = false;
  world_->for_each_object([&](GameObject& g) {
    if (target || g.name() != c.text) return;
    named = true;
    if (driver_->has_button(g)) target = &g;
  });
  if (!target) {
    error(c.line, named ? "no active object named " + in_quotes(c.text) + " carries a button"
                        : "no active object is named " + in_quotes(c.text));
    return;
  }
  Vec2 point;
  std::string why;
  if (!driver_->click_point(*target, point, why)) {
    error(c.line, in_quotes(c.text) + " cannot be clicked: " + why);
    return;
  }
  // Press and release are sent in separate frames, so the game sees the pointer go down before it
  // comes up.
  driver_->pointer(true, point);
  world_->frame();
  if (world_->quit_requested()) return;
  driver_->pointer(false, point);
  world_->frame();
}

// Stricter than find_object(): it matches names only, not paths, and leaves out inactive objects,
// which the player could not walk to or look at.
GameObject* Runner::first_active(const std::string& name) const {
  GameObject* found = nullptr;
  world_->for_each_object([&](GameObject& g) {
    if (!found && g.name() == name) found = &g;
  });
  return found;
}

void Runner::do_goto(const Command& c) {
  if (!bot_) {
    error(c.line, "goto needs a player bot, and this build has none");
    return;
  }
  GameObject* found = first_active(c.text);
  if (!found) {
    error(c.line, "no active object is named " + in_quotes(c.text));
    return;
  }
  // The target can be destroyed while frames run. The Ref then tests false, where the plain
  // pointer would dangle.
  Ref<GameObject> target(found);
  const double start = world_->time().unscaled_time;
  std::string why;
  for (;;) {
    if (!target) {
      bot_->release();
      error(c.line, "goto " + in_quotes(c.text) + ": it was removed on the way");
      return;
    }
    // Time is taken before the bot moves, so a target already in reach reports 0.000. The limit is
    // tested after the bot's step, which means an arrival on the last frame still counts.
    const double took = world_->time().unscaled_time - start;
    const PlayerBot::Step step = bot_->walk_towards(*target, why);
    if (step == PlayerBot::Step::Arrived) {
      char secs[32];
      std::snprintf(secs, sizeof secs, "%.3f", took);
      out_->line("ARRIVED", escape_line(c.text) + "\t" + secs);
      return;
    }
    if (step == PlayerBot::Step::Failed) {
      bot_->release();
      error(c.line, "goto " + in_quotes(c.text) + ": " + why);
      return;
    }
    if (took >= c.seconds - 1e-9) {
      bot_->release();
      char secs[32];
      std::snprintf(secs, sizeof secs, "%g", c.seconds);
      error(c.line, "goto " + in_quotes(c.text) + ": not there after " + secs + " s");
      return;
    }
    world_->frame();
    if (world_->quit_requested()) {
      bot_->release();
      return;
    }
  }
}

void Runner::do_face(const Command& c) {
  if (!bot_) {
    error(c.line, "face needs a player bot, and this build has none");
    return;
  }
  GameObject* found = first_active(c.text);
  if (!found) {
    error(c.line, "no active object is named " + in_quotes(c.text));
    return;
  }
  Ref<GameObject> target(found);
  std::string why;
  // A turn takes a few frames; a view that has not settled in five seconds never will.
  const double start = world_->time().unscaled_time;
  // The limit is in game time, so the number of tries depends on the step: 300 or so at 1/60, but
  // five at a step of 1 second.
  while (world_->time().unscaled_time - start < 5) {
    if (!target) {
      error(c.line, "face " + in_quotes(c.text) + ": it was removed while turning");
      return;
    }
    const PlayerBot::Step step = bot_->turn_towards(*target, why);
    if (step == PlayerBot::Step::Failed) {
      error(c.line, "face " + in_quotes(c.text) + ": " + why);
      return;
    }
    // One more frame runs after the bot reports arrival, before the next command starts.
    world_->frame();
    if (world_->quit_requested() || step == PlayerBot::Step::Arrived) return;
  }
  error(c.line, "face " + in_quotes(c.text) + ": the view did not settle on it");
}

// Calls a registered method on the component found. The argument is checked against the method's
// declared kind first, so a wrong or missing one is reported and the method is not called.
void Runner::do_call(const Command& c) {
  std::string why;
  Component* component = find_component(c.target, why);
  if (!component) {
    error(c.line, why);
    return;
  }
  const TypeInfo* type = component->type();
  const MethodInfo* m = type->find_method(c.target.member);
  const std::string name = type->name + "." + c.target.member;
  if (!m) {
    error(c.line, type->name + " has no method " + in_quotes(c.target.member));
    return;
  }
  MethodArg arg;
  if (m->arg == ArgKind::None) {
    if (c.value) {
      error(c.line, name + " takes no argument");
      return;
    }
  } else {
    // Empty both when no value was given and when it has the wrong form; the message quotes the
    // value only in the second case.
    auto converted = c.value ? method_arg_from_json(m->arg, *c.value) : std::nullopt;
    if (!converted) {
      error(c.line, name + " takes " + arg_expected(m->arg) +
                        (c.value ? ", not " + dump(*c.value) : std::string()));
      return;
    }
    arg = std::move(*converted);
  }
  Ref<Component> keep(component);
  world_->guarded(component, c.target.member,
                  [&] { call_method(*component, c.target.member, arg); });
}

// Writes one field of a shared asset or a component, found through its registered type. A shared
// asset is changed in place, so everything that uses it sees the new value.
void Runner::do_set(const Command& c) {
  Object* owner = nullptr;
  if (c.target.kind == Target::Kind::Asset) {
    owner = find_asset(c.target.asset);
    if (!owner) {
      error(c.line, "there is no shared asset " + in_quotes(c.target.asset));
      return;
    }
  } else {
    std::string why;
    owner = find_component(c.target, why);
    if (!owner) {
      error(c.line, why);
      return;
    }
  }
  const TypeInfo* type = type_of(*owner);
  if (!type) {
    error(c.line, "the target's type is not registered");
    return;
  }
  const FieldInfo* f = type->find_field(c.target.member);
  if (!f) {
    error(c.line, type->name + " has no field named " + in_quotes(c.target.member));
    return;
  }
  std::vector<ValueProblem> problems;
  // The reader writes straight into the field's memory and collects problems as it goes. The scene
  // manager serves as the resolver for references named in the value.
  ValueReader reader(*scenes_, problems, /*whole=*/false);
  reader.read(*f->type, type->field_address(*owner, *f), *c.value, "",
              in_quotes(f->name) + " of " + type->name, f->required);
  if (problems.empty()) return;
  std::string message;
  for (auto& p : problems) message += (message.empty() ? "" : " ") + p.message;
  error(c.line, message);
}

// Describes an object for DUMP: its identity, state and placement, then each component with its
// type, enabled flag and fields. References are written as names through the scene manager.
Json Runner::dump_object(GameObject& go) const {
  Json j = Json::object();
  j["name"] = go.name();
  j["path"] = go.path();
  j["active_self"] = go.active_self();
  j["active_in_hierarchy"] = go.active_in_hierarchy();
  j["tag"] = go.tag();
  const std::string& layer = world_->layers().name(go.layer());
  // A layer without a name is written as its number, so the value may be a string or a number.
  j["layer"] = layer.empty() ? Json(go.layer()) : Json(layer);
  Transform& t = go.transform();
  Vec3 position = t.position(), scale = t.lossy_scale();
  Quat rotation = t.rotation();
  j["position"] = write_value(value_type<Vec3>(), &position, *scenes_);
  j["rotation"] = write_value(value_type<Quat>(), &rotation, *scenes_);
  j["scale"] = write_value(value_type<Vec3>(), &scale, *scenes_);
  Json components = Json::array();
  for (auto& c : go.components()) {
    // The transform is left out here because its placement is already given above.
    if (c.get() == &t) continue;
    Json entry{{"type", std::string(c->type_name())}, {"enabled", c->enabled()}};
    Json fields = write_object_fields(*c, *scenes_);
    for (auto& [k, v] : fields.items()) entry[k] = v;
    components.push_back(std::move(entry));
  }
  j["components"] = std::move(components);
  return j;
}

// Writes the target as one line of JSON. An object gives the full description from dump_object();
// an asset or component gives only its fields. The lookups also find inactive objects.
void Runner::do_dump(const Command& c) {
  switch (c.target.kind) {
    case Target::Kind::Object: {
      GameObject* go = find_object(c.target.object);
      if (!go) {
        error(c.line, "no object is named " + in_quotes(c.target.object));
        return;
      }
      out_->line("DUMP", dump(dump_object(*go)));
      return;
    }
    case Target::Kind::Asset: {
      Asset* a = find_asset(c.target.asset);
      if (!a) {
        error(c.line, "there is no shared asset " + in_quotes(c.target.asset));
        return;
      }
      out_->line("DUMP", dump(write_object_fields(*a, *scenes_)));
      return;
    }
    case Target::Kind::Component: {
      std::string why;
      Component* component = find_component(c.target, why);
      if (!component) {
        error(c.line, why);
        return;
      }
      out_->line("DUMP", dump(write_object_fields(*component, *scenes_)));
      return;
    }
  }
}

// A bad command line is reported on standard error with code 2, which keeps standard output for
// the run's own records. Help that was asked for goes to standard output with code 0.
int sim_main(int argc, char** argv, const Hooks& hooks) {
  Options options;
  bool help = false;
  std::string problem;
  if (!parse_options(argc, argv, options, help, problem)) {
    std::fprintf(stderr, "creak-sim: %s\n%s", problem.c_str(), usage().c_str());
    return 2;
  }
  if (help) {
    std::fputs(usage().c_str(), stdout);
    return 0;
  }
  Runner runner(std::move(options), hooks, stdout);
  return runner.run();
}

}  // namespace engine::sim

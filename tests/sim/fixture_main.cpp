// creak-sim-fixture: the headless runner with a few test components and a stand-in input
// driver, so that the runner's commands can be driven end to end before the real input and UI
// modules are wired in. Buttons here sit at their object's position in screen pixels.
#include <cstdio>
#include <stdexcept>

#include "apps/register_types.h"
#include "apps/sim/runner.h"
#include "engine/app/app.h"
#include "engine/core/log.h"
#include "engine/scene/scene_manager.h"
#include "engine/settings/settings_store.h"

using namespace engine;

namespace {

// Builds a runner whose components are small probes: they log when they start, are called or are
// destroyed, so a test can read from the output what the runner did. main hands sim_main two
// hooks, one that registers the types and one that makes a FixtureDriver for the world. The driver
// only queues pointer changes in FixtureInput; the world's next input step matches them to buttons
// and fires onClick. Scripts and scene files reach fields and methods by the names given in
// describe.
struct Record : Asset {
  int Level = 0;
  std::string Name;
  static void describe(TypeBuilder<Record>& t) {
    t.field("Level", &Record::Level).field("Name", &Record::Name);
  }
};

// Logs its greeting at both ends of its life, which lets a test see the frame in which a scene
// came or went.
struct Greeter : Behaviour {
  std::string greeting = "hello";
  int count = 0;
  float speed = 1.5f;
  Ref<GameObject> target;
  Ref<Record> data;
  void start() override { log::info("Greeter " + greeting); }
  void on_destroy() override { log::info("Greeter " + greeting + " goes"); }
  // Counts before logging, so the first call prints 1, and a call after SetCount(5) prints 6.
  void Greet() { log::info("Greeted " + std::to_string(++count)); }
  void SetCount(int v) { count = v; }
  void Say(std::string s) { log::info("Say: " + s); }
  // The exception ends up as an error line in the log, and the script goes on with its next
  // command.
  void Fail() { throw std::runtime_error("greeter failed"); }
  void Change(std::string scene) {
    scene_manager().load_scene(scene);
    // The change is only requested above: the old scene lives on until a later frame, so this
    // object can still log here.
    log::info("after the change request");
  }
  void Quit() { app::quit(); }
  void Open(std::string url) { app::open_url(url); }
  void Store(std::string v) {
    settings().set_string("greeter", v);
    // Writes the value to disk at once, so that a later run on the same data folder finds it.
    settings().save();
  }
  static void describe(TypeBuilder<Greeter>& t) {
    t.field("greeting", &Greeter::greeting)
        .field("count", &Greeter::count)
        .field("speed", &Greeter::speed)
        .field("target", &Greeter::target)
        .field("data", &Greeter::data)
        .method("Greet", &Greeter::Greet)
        .method("SetCount", &Greeter::SetCount)
        .method("Say", &Greeter::Say)
        .method("Fail", &Greeter::Fail)
        .method("Change", &Greeter::Change)
        .method("Quit", &Greeter::Quit)
        .method("Open", &Greeter::Open)
        .method("Store", &Greeter::Store);
  }
};

// Loads a scene in the background and logs its progress every frame.
struct Loader : Behaviour {
  int index = 0;
  // Must not be negative: the cast to std::size_t would turn -1 into a huge budget.
  int budget = 1000;
  std::shared_ptr<SceneLoadOperation> op;
  void start() override {
    scene_manager().set_background_budget(static_cast<std::size_t>(budget));
    op = scene_manager().load_scene_async(index);
  }
  void update() override {
    char text[64];
    // Before start has set op, the line reads "progress -1.000". The fixed three decimals let
    // tests compare the text exactly.
    std::snprintf(text, sizeof text, "progress %.3f", op ? op->progress() : -1.0f);
    log::info(text);
  }
  static void describe(TypeBuilder<Loader>& t) {
    t.field("index", &Loader::index).field("budget", &Loader::budget);
  }
};

struct FixtureButton : Behaviour {
  bool interactable = true;
  // Only click_point looks at this; the input step below does not, so a raw pointer press at the
  // same spot still reaches the button.
  Ref<GameObject> covered_by;
  Event onClick;
  static void describe(TypeBuilder<FixtureButton>& t) {
    t.field("interactable", &FixtureButton::interactable)
        .field("covered_by", &FixtureButton::covered_by)
        .field("onClick", &FixtureButton::onClick);
  }
};

// Presses and releases reach the buttons at the next frame's input step, as real input does.
class FixtureInput : public System {
 public:
  struct Change {
    bool down;
    Vec2 at;
  };
  std::vector<Change> pending;
  // The button under the last press, kept across frames until the release. Null when the press hit
  // nothing.
  Ref<FixtureButton> pressed;

  void input(World& world) override {
    // The queue is taken out and emptied before any handler runs, so a change queued by an onClick
    // handler waits for the next frame instead of altering the list being walked.
    auto changes = std::move(pending);
    pending.clear();
    for (const Change& c : changes) {
      FixtureButton* hit = nullptr;
      for (FixtureButton* b : world.find_objects_of_type<FixtureButton>()) {
        Vec3 p = b->transform().position();
        // The point must equal the position exactly, as a button has no size here. If several
        // share it, the last one found wins.
        if (Vec2(p.x, p.y) == c.at) hit = b;
      }
      if (c.down) {
        pressed = hit;
      } else {
        // A click needs press and release on the same button, and interactable is read at the
        // release, not at the press.
        if (hit && pressed.get() == hit && hit->interactable) hit->onClick.invoke();
        pressed = nullptr;
      }
    }
  }
};

class FixtureDriver : public app::InputDriver {
 public:
  // Keeps a reference to the world's own system, so the driver must not outlive the world.
  explicit FixtureDriver(World& world) : system_(world.system<FixtureInput>()) {}
  void pointer(bool down, Vec2 pixels) override { system_.pending.push_back({down, pixels}); }
  void key(std::string_view name, bool down) override {
    log::info("key " + std::string(name) + (down ? " down" : " up"));
  }
  bool has_button(const GameObject& object) const override {
    return object.get_component<FixtureButton>() != nullptr;
  }
  // Sets pixels only on success and why_not only on refusal; the runner puts that reason into its
  // ERROR line.
  bool click_point(const GameObject& object, Vec2& pixels, std::string& why_not) override {
    auto* b = object.get_component<FixtureButton>();
    if (!b->interactable) {
      why_not = "it is not interactable";
      return false;
    }
    if (b->covered_by && b->covered_by->active_in_hierarchy()) {
      why_not = "it is covered by \"" + b->covered_by->name() + "\"";
      return false;
    }
    Vec3 p = object.transform().position();
    pixels = {p.x, p.y};
    return true;
  }

 private:
  FixtureInput& system_;
};

// Adds to the game's own types rather than replacing them, so fixture scenes may use both.
void register_fixture_types(TypeRegistry& registry) {
  register_all_types(registry);
  registry.add<Record>("Record");
  registry.add<Greeter>("Greeter");
  registry.add<Loader>("Loader");
  registry.add<FixtureButton>("FixtureButton");
}

}  // namespace

int main(int argc, char** argv) {
  sim::Hooks hooks;
  hooks.register_types = register_fixture_types;
  hooks.make_input_driver = [](World& world) -> std::unique_ptr<app::InputDriver> {
    return std::make_unique<FixtureDriver>(world);
  };
  return sim::sim_main(argc, argv, hooks);
}

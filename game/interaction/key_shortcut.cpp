#include "game/interaction/key_shortcut.h"

#include <cstdint>
#include <string>

#include "engine/input/input.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_system.h"
#include "game/interaction/interaction_support.h"

namespace game {

void KeyShortcut::describe(engine::TypeBuilder<KeyShortcut>& t) {
  t.field("key", &KeyShortcut::key).field("label", &KeyShortcut::label);
}

void KeyShortcut::awake() {
  if (label) label->text = key;
}

namespace {

// The last press a shortcut took: which world, which frame, which key.
struct TakenPress {
  const engine::World* world = nullptr;
  std::int64_t frame = -1;
  std::string key;
};
TakenPress taken;

}  // namespace

void KeyShortcut::update() {
  if (key.empty() || !engine::input().key_pressed(key)) return;
  engine::World& world = game_object().world();
  const std::int64_t frame = world.time().frame_count;
  if (taken.world == &world && taken.frame == frame && taken.key == key) return;
  engine::Vec2 point;
  std::string why_not;
  // A key does no more than a tap: not through a panel that covers the button, not on a
  // button that is switched off.
  if (!engine::click_point(world, game_object(), point, why_not)) return;
  taken.world = &world;
  taken.frame = frame;
  taken.key = key;
  interaction::component_of<engine::Button>(game_object()).press();
}

}  // namespace game

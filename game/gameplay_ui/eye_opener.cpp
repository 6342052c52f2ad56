/*
 * Chains three scale tweens, each begun by the completion of the one before: to 2.5 in 2 s, back
 * to 1 in 2 s, then to 15 in 6 s.
 */
#include "game/gameplay_ui/eye_opener.h"

#include "engine/tween/tween.h"

namespace game {

namespace {

engine::Tween grow(engine::Transform& target, float to, float seconds) {
  return engine::tween::scale(target, to, seconds).ignore_time_scale();
}

}  // namespace

void eyeOpener::start() {
  grow(transform(), 2.5f, 2.0f).on_complete([this] {
    grow(transform(), 1.0f, 2.0f).on_complete([this] {
      grow(transform(), 15.0f, 6.0f).on_complete([this] { game_object().set_active(false); });
    });
  });
}

void eyeOpener::describe(engine::TypeBuilder<eyeOpener>&) {}

}  // namespace game

/*
 * Gives the menu's components one click sound and checked access to panel parts. Each lookup
 * returns a reference or throws an error carrying the object's path, which spares callers a null
 * check.
 */
#include "game/menu/menu_support.h"

#include <string>

#include "game/core/audio_clips_source.h"
#include "game/core/sound_manager.h"

namespace game {

void play_click() {
  Singleton<SoundManager>::Instance()->PlayEffect(AudioClipsSource::Instance->GenericButtonClip);
}

engine::Transform& card_of(const engine::GameObject& panel) {
  // front() on an empty list is undefined, so the emptiness test has to come first.
  if (panel.children().empty())
    throw engine::MissingReference("panel '" + panel.path() + "' has no card (no first child)");
  return panel.children().front()->transform();
}

engine::Image& image_of(const engine::GameObject& object) {
  auto* image = object.get_component<engine::Image>();
  if (!image) throw engine::MissingReference("'" + object.path() + "' has no Image");
  return *image;
}

engine::Image& image_of(const engine::Selectable& button) {
  engine::Image* image = button.image();
  if (!image)
    throw engine::MissingReference("button '" + button.game_object().path() + "' has no Image");
  return *image;
}

}  // namespace game

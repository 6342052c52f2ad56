// What the interaction components share: the number of the level being played, its level
// record, and playing one of the clip table's effects through the sound manager.
#pragma once

#include "engine/audio/audio_clip.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "game/core/audio_clips_source.h"
#include "game/core/level_setting.h"

namespace engine {
class Collider;
}

namespace game::interaction {

// GameManager's SelectedLevel (0 when there is no game manager).
int selected_level();

// The record of the level being played, entry SelectedLevel - 1 of the orchestrator's
// GameLevel; null without an orchestrator or when the number lies outside that list.
const LevelSetting* current_level();

// The current level's items to steal; empty when there is no current level.
const std::vector<engine::Ref<engine::GameObject>>& items_to_steal();

// Whether the collider belongs to an object tagged "Player".
bool is_player(const engine::Collider& collider);

// Runs the orchestrator's closing-camera sequence (StartEndCam) on the orchestrator.
void start_end_cam();

// Plays the clip table's clip through the sound manager.
void play_effect(AudioClipsSource::Clip AudioClipsSource::*clip);

// The component of type T on `object`; throws engine::MissingReference (which the engine's
// fault boundary reports) when scene data left it out.
template <class T>
T& component_of(const engine::GameObject& object) {
  if (T* c = object.get_component<T>()) return *c;
  const engine::TypeInfo* type = engine::types().find<T>();
  throw engine::MissingReference("'" + object.name() + "' has no " +
                                 (type ? type->name : std::string("such component")));
}

}  // namespace game::interaction

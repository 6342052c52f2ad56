// Small pieces the menu's components share: the click every button plays, and the parts of a
// panel that its tweens work on. Each throws engine::MissingReference when the scene lacks what
// it needs, so the engine reports the object and the callback instead of the game crashing.
#pragma once

#include "engine/core/game_object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"

namespace game {

// The clip table's generic button clip, once, on the sound manager's effects channel.
void play_click();

// The first child of a panel's root: the card that slides or scales in.
engine::Transform& card_of(const engine::GameObject& panel);

// The image on an object (a fill button, a switch's picture).
engine::Image& image_of(const engine::GameObject& object);

// The image a button shows: its target graphic, else the image on its object.
engine::Image& image_of(const engine::Selectable& button);

}  // namespace game

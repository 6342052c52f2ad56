// The crosshair probe of the gameplay scene. Every frame it casts a ray from the player's
// camera; an object on the "Interactable" layer turns the crosshair red and, by its tag, shows
// the door, grab or interact button. The buttons' handlers act on the object the probe last
// stored, by its name: weapon and ammunition pick-ups, stealable items, the lever that powers
// the house, the sleeping bag of the first level, and doors.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/behaviour.h"
#include "engine/ui/graphic.h"

namespace game {

class ChangeDot : public engine::Behaviour {
 public:
  static engine::Ref<ChangeDot> Instance;

  static constexpr engine::Color kRed{1, 0, 0, 1};
  static constexpr engine::Color kWhite{1, 1, 1, 1};
  static constexpr engine::Color kBulbYellow{1, 0.9215686f, 0.01568627f, 1};

  engine::Ref<engine::GameObject> camera;
  std::int32_t rayLength = 0;
  engine::Ref<engine::Image> cross;
  engine::Ref<engine::GameObject> GeneralDoorButton;
  engine::Ref<engine::GameObject> GrabButton;
  engine::Ref<engine::GameObject> InteractableButon;
  // What the probe found last, by tag; they point at scene objects and own nothing.
  engine::Ref<engine::GameObject> GrabObject;
  engine::Ref<engine::GameObject> InteractableObject;
  engine::Ref<engine::GameObject> GeneralDoor;
  engine::Ref<engine::GameObject> CoffageLight;
  engine::Ref<engine::GameObject> LightBulb;
  // Stealable items still to be taken on this level; may go below zero.
  std::int32_t LevelPickables = 0;

  void awake() override;
  void start() override;
  void update() override;

  void OnGrabObjectButtonClick();
  void OnInteractableButtonClick();
  void OnDoorOpenerButtonClick();

  static void describe(engine::TypeBuilder<ChangeDot>& t);

 private:
  // The ray met nothing usable: every button hidden, every target cleared, a white dot.
  void clear();
  void pull_lever(engine::GameObject& lever);
  // Writes the object's name followed by `suffix`, through a buffer kept between frames.
  void log_name(const engine::GameObject& object, std::string_view suffix);

  int interactable_layer_ = -1;
  std::string line_;
};

}  // namespace game

/*
 * Casts a ray from the camera each frame and sorts what it meets, by layer and then by tag, into a
 * door, a thing to grab or a thing to operate, each with its own button. The button handlers act
 * later on the object remembered from those frames. Grabbing also counts LevelPickables down, and
 * on some levels the last take starts the end camera.
 */
#include "game/interaction/change_dot.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/physics_system.h"
#include "engine/render/mesh_renderer.h"
#include "engine/tween/tween.h"
#include "game/core/game_play_handler.h"
#include "game/gameplay_ui/ui_manager.h"
#include "game/interaction/interaction_support.h"
#include "game/interaction/item_to_grab.h"
#include "game/interaction/open_respective_door.h"
#include "kit/pickups.h"

namespace game {

engine::Ref<ChangeDot> ChangeDot::Instance;

namespace {

void show(engine::Ref<engine::GameObject>& button, bool on) { button->set_active(on); }

GamePlayHandler& handler() { return *GamePlayHandler::SharedInstance; }

}  // namespace

void ChangeDot::describe(engine::TypeBuilder<ChangeDot>& t) {
  t.field("camera", &ChangeDot::camera)
      .required()
      .field("rayLength", &ChangeDot::rayLength)
      .field("cross", &ChangeDot::cross)
      .required()
      .field("GeneralDoorButton", &ChangeDot::GeneralDoorButton)
      .required()
      .field("GrabButton", &ChangeDot::GrabButton)
      .required()
      .field("InteractableButon", &ChangeDot::InteractableButon)
      .required()
      .field("GrabObject", &ChangeDot::GrabObject)
      .field("InteractableObject", &ChangeDot::InteractableObject)
      .field("GeneralDoor", &ChangeDot::GeneralDoor)
      .field("CoffageLight", &ChangeDot::CoffageLight)
      .field("LightBulb", &ChangeDot::LightBulb)
      .field("LevelPickables", &ChangeDot::LevelPickables)
      .method("OnGrabObjectButtonClick", &ChangeDot::OnGrabObjectButtonClick)
      .method("OnInteractableButtonClick", &ChangeDot::OnInteractableButtonClick)
      .method("OnDoorOpenerButtonClick", &ChangeDot::OnDoorOpenerButtonClick);
}

void ChangeDot::awake() {
  // The first one to wake keeps the slot; a later one leaves it alone.
  if (!Instance) Instance = this;
}

void ChangeDot::start() {
  // The count comes from the chosen level's list and overwrites any value set in data.
  LevelPickables = static_cast<std::int32_t>(interaction::items_to_steal().size());
  interactable_layer_ = game_object().world().layers().layer("Interactable");
}

void ChangeDot::log_name(const engine::GameObject& object, std::string_view suffix) {
  // The member string is reused, so logging every frame need not allocate once it has grown long
  // enough.
  line_.assign(object.name()).append(suffix);
  engine::log::info(line_);
}

// Drops the buttons and their targets together, so a click that still arrives finds null and does
// nothing.
void ChangeDot::clear() {
  show(GeneralDoorButton, false);
  show(GrabButton, false);
  show(InteractableButon, false);
  GrabObject = nullptr;
  InteractableObject = nullptr;
  GeneralDoor = nullptr;
  cross->set_color(kWhite);
}

void ChangeDot::update() {
  engine::Transform& eye = camera->transform();
  auto hit = engine::physics::raycast(eye.position(), eye.forward(), static_cast<float>(rayLength));
  if (!hit) {
    clear();
    return;
  }
  engine::GameObject& found = *hit->game_object;
  log_name(found, "In check");
  // The layer is tested before the tag: a "door" on another layer counts as a miss and clears
  // everything.
  if (found.layer() != interactable_layer_) {
    clear();
    log_name(found, "Out check");
    return;
  }
  // Nothing is hidden or forgotten here: a button stays up until a frame meets nothing usable.
  cross->set_color(kRed);
  // Moving the view from a door straight to a pick-up leaves both buttons up, with GeneralDoor
  // still set to the door.
  if (found.compare_tag("door")) {
    show(GeneralDoorButton, true);
    GeneralDoor = &found;
  } else if (found.compare_tag("Usable")) {
    show(GrabButton, true);
    GrabObject = &found;
  } else if (found.compare_tag("Interactable")) {
    InteractableObject = &found;
    show(InteractableButon, true);
  }
}

void ChangeDot::OnGrabObjectButtonClick() {
  engine::log::info("Grabber");
  if (!GrabObject) return;
  engine::GameObject& item = *GrabObject;
  const std::string& name = item.name();
  // Each take finds its component first, so an item that scene data left without one is
  // reported before anything is counted.
  if (name == "Pickup") {
    auto& pickup = interaction::component_of<kit::WeaponPickup>(item);
    // With two items to steal the count runs 2, 1, 0, and the test at the end of this method sees
    // 0 on the second take.
    --LevelPickables;
    pickup.PickUp();
    handler().ItemToSteal();
    interaction::play_effect(&AudioClipsSource::grab);
    // The weapon on level 1 is what brings up the shooting controls.
    if (interaction::selected_level() == 1) UIManager::Instance->ShootingPanel->set_active(true);
  } else if (name == "Doll" || name == "Bear") {
    auto& stolen = interaction::component_of<ItemToGrab>(item);
    --LevelPickables;
    stolen.GrabThisItem();
    handler().ItemToSteal();
    interaction::play_effect(&AudioClipsSource::grab);
  } else if (name == "Ammo_AK47") {
    engine::log::info("Check C=Grabber");
    auto& ammo = interaction::component_of<kit::AmmoPickup>(item);
    --LevelPickables;
    ammo.PickUp();
    handler().ItemToSteal();
    interaction::play_effect(&AudioClipsSource::grab);
  }
  // Tested after the take has been counted and reported to the handler. Other levels never end
  // from here, whatever the count.
  const int level = interaction::selected_level();
  if ((level == 1 || level == 3 || level == 4) && LevelPickables <= 0) handler().ActivateEndCam();
}

void ChangeDot::OnInteractableButtonClick() {
  if (!InteractableObject) return;
  engine::GameObject& target = *InteractableObject;
  if (target.name() == "Lever") {
    pull_lever(target);
  } else if (target.name() == "sleeping bag" && interaction::selected_level() == 1) {
    handler().ActivateEndCam();
  }
}

// Uses the lever's first child as the part that turns, and needs CoffageLight and LightBulb to be
// set, as neither is checked here. The light and the bulb change at once, while the handle takes a
// second to turn.
void ChangeDot::pull_lever(engine::GameObject& lever) {
  handler().MakeInteractable();
  interaction::play_effect(&AudioClipsSource::PowerButton);
  engine::tween::local_rotate(lever.transform().child(0), {0, 90, 180}, 1.0f);
  CoffageLight->set_active(true);
  interaction::component_of<engine::MeshRenderer>(*LightBulb)
      .material()
      .set_color("_Color", kBulbYellow);
  handler().AddObjective();
}

void ChangeDot::OnDoorOpenerButtonClick() {
  if (!GeneralDoor) return;
  // A door without the component is passed over silently, unlike the grab items, whose component
  // is looked up as a must.
  if (auto* door = GeneralDoor->get_component<OpenRespectiveDoor>()) door->opendoors();
}

}  // namespace game

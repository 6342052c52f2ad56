/*
 * Tracks the item currently in the player's reach and takes it when the grab button is pressed.
 * Each trigger-stay callback on a grabbable item stores it in GrabingObject, sets GrabObj and
 * shows the button; GrabObjects later acts on what was stored. The two fields go together:
 * GrabingObject is dereferenced only while GrabObj is true.
 */
#include "game/interaction/player_manager.h"

#include <string>

#include "engine/core/log.h"
#include "engine/physics/collider.h"
#include "game/core/game_play_handler.h"
#include "game/interaction/grab_things_script.h"
#include "game/interaction/interaction_support.h"

namespace game {

engine::Ref<PlayerManager> PlayerManager::Instance;

void PlayerManager::describe(engine::TypeBuilder<PlayerManager>& t) {
  t.field("grabObj", &PlayerManager::grabObj)
      .field("GrabObj", &PlayerManager::GrabObj)
      .field("GrabButton", &PlayerManager::GrabButton)
      .required()
      .field("FPSGun", &PlayerManager::FPSGun)
      .field("GrabingObject", &PlayerManager::GrabingObject)
      .method("GrabObjects", &PlayerManager::GrabObjects);
}

void PlayerManager::awake() {
  // The first manager to wake keeps the shared reference; a later one does not replace it while it
  // is set.
  if (!Instance) Instance = this;
}

void PlayerManager::start() {
  grabObj = static_cast<std::int32_t>(interaction::items_to_steal().size());
}

void PlayerManager::on_trigger_stay(engine::Collider& other) {
  engine::GameObject& item = other.game_object();
  if (!item.compare_tag("itemstoGrab")) return;
  auto* reach = item.get_component<GrabThingsScript>();
  if (!reach || !reach->GrabMe) return;
  GrabObj = true;
  GrabingObject = &item;
  GrabButton->set_active(true);
}

void PlayerManager::on_trigger_exit(engine::Collider&) {
  // GrabObj and GrabingObject stay: the item last in reach can still be taken.
  GrabButton->set_active(false);
}

void PlayerManager::GrabObjects() {
  if (interaction::items_to_steal().empty()) return;
  if (GrabObj) {
    GrabButton->set_active(false);
    // Cleared with the take, so another press takes nothing and leaves the count alone until
    // on_trigger_stay reports an item again.
    GrabObj = false;
    --grabObj;
    engine::log::info("grabObjec===" + std::to_string(grabObj));
    GrabingObject->set_active(false);
  }
  if (interaction::selected_level() == 5) {
    FPSGun->set_active(true);
    GamePlayHandler::SharedInstance->ActivateEndCam();
  }
  interaction::play_effect(&AudioClipsSource::grab);
}

}  // namespace game

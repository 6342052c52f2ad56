/*
 * Fills the registry passed in with the interaction component types, pairing each class with a
 * string equal to its class name.
 */
#include "game/interaction/register_types.h"

#include "game/interaction/baby_controller.h"
#include "game/interaction/cctv_camera_handling.h"
#include "game/interaction/change_dot.h"
#include "game/interaction/first_catch.h"
#include "game/interaction/first_enter.h"
#include "game/interaction/grab_things_script.h"
#include "game/interaction/health.h"
#include "game/interaction/item_to_grab.h"
#include "game/interaction/key_shortcut.h"
#include "game/interaction/marker_controller_script.h"
#include "game/interaction/open_respective_door.h"
#include "game/interaction/picable_script.h"
#include "game/interaction/player_manager.h"
#include "game/interaction/sky_rotation.h"

namespace game::interaction {

void register_types(engine::TypeRegistry& registry) {
  // The string does not follow the class: renaming the C++ type leaves it as it is, while changing
  // the string cuts off data that still uses the old name. A new component needs both its header
  // included above and an entry in this list.
  registry.add<ChangeDot>("ChangeDot");
  registry.add<GrabThingsScript>("GrabThingsScript");
  registry.add<PlayerManager>("PlayerManager");
  registry.add<ItemToGrab>("ItemToGrab");
  registry.add<PicableScript>("PicableScript");
  registry.add<OpenRespectiveDoor>("OpenRespectiveDoor");
  registry.add<MarkerControllerScript>("MarkerControllerScript");
  registry.add<FirstEnter>("FirstEnter");
  registry.add<FirstCatch>("FirstCatch");
  registry.add<Health>("Health");
  registry.add<CCTVCameraHandling>("CCTVCameraHandling");
  registry.add<BabyController>("BabyController");
  registry.add<SkyRotation>("SkyRotation");
  registry.add<KeyShortcut>("KeyShortcut");
}

}  // namespace game::interaction

/*
 * Adds three component types to the caller's registry under their class names, a subset of what
 * enemy::register_types adds.
 */
#include "game/enemy/register_enemy_types.h"

#include "game/enemy/enemey_movement.h"
#include "game/enemy/footstep_sounds.h"
#include "game/enemy/trigger_hold.h"

namespace game {

void register_enemy_types(engine::TypeRegistry& registry) {
  registry.add<EnemeyMovement>("EnemeyMovement");
  registry.add<FootstepSounds>("FootstepSounds");
  registry.add<TriggerHold>("TriggerHold");
}

}  // namespace game

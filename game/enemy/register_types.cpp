/*
 * Fills the caller's registry with the clown's state enum and the enemy components, each keyed by
 * a string spelled like its type.
 */
#include "game/enemy/register_types.h"

#include "game/enemy/chase_tension.h"
#include "game/enemy/enemey_movement.h"
#include "game/enemy/enemy_direction.h"
#include "game/enemy/enemy_script.h"
#include "game/enemy/footstep_sounds.h"
#include "game/enemy/jump_scare_script.h"
#include "game/enemy/torch.h"
#include "game/enemy/trigger_hold.h"

namespace game::enemy {

void register_types(engine::TypeRegistry& registry) {
  // The names are paired with values by hand, so a state added to EnemyStates needs its own pair
  // here; EnemyScript::currentState has this type.
  registry.add_enum<EnemyStates>("EnemyStates", {{"Patrolling", EnemyStates::Patrolling},
                                                 {"Chasing", EnemyStates::Chasing},
                                                 {"Catch", EnemyStates::Catch},
                                                 {"Idle", EnemyStates::Idle}});
  // The string, not the C++ name, is the key: renaming the class alone leaves it unchanged.
  registry.add<EnemyScript>("EnemyScript");
  registry.add<EnemeyMovement>("EnemeyMovement");
  registry.add<EnemyDirection>("EnemyDirection");
  registry.add<FootstepSounds>("FootstepSounds");
  registry.add<JumpScareScript>("JumpScareScript");
  registry.add<TriggerHold>("TriggerHold");
  registry.add<Torch>("Torch");
  registry.add<ChaseTension>("ChaseTension");
}

}  // namespace game::enemy

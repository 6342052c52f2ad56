// A door, or a set of leaves moved together, that swings open and shut on the door button and
// opens by itself for a character tagged "Child". A locked door rattles while the level's first
// item to steal is still in the scene. Leaves that carry a NavMeshObstacle block the enemies'
// paths while the door is shut and let them through while it is open.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/behaviour.h"

namespace game {

class OpenRespectiveDoor : public engine::Behaviour {
 public:
  static constexpr float kSwingSeconds = 1.5f;

  std::vector<engine::Ref<engine::GameObject>> Doors;
  // Per leaf, in the order of Doors: local Euler angles (degrees) when open and when shut.
  std::vector<engine::Vec3> DoorOpenPositions;
  std::vector<engine::Vec3> DoorClosePosition;
  // 0 shut, 1 open; any other value leaves the door where it is and only plays the sound.
  std::int32_t Open = 0;
  bool LockState = false;

  void awake() override;
  void on_trigger_enter(engine::Collider& other) override;

  void opendoors();

  // Whether the lock holds: the door is locked and the level's first item to steal is still
  // there. An item that has been taken away altogether (destroyed) no longer holds it.
  bool is_locked() const;

  static void describe(engine::TypeBuilder<OpenRespectiveDoor>& t);

 private:
  void swing(const std::vector<engine::Vec3>& rotations);
  // Shut leaves block navigation, open ones do not.
  void update_obstacles();
};

}  // namespace game

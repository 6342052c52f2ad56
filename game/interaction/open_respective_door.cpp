/*
 * Keeps three things in step: the Open state, the leaves' rotation and the navigation obstacles.
 * Both the button and the \"Child\" trigger set Open, start the tweens and then refresh the
 * obstacles, which read Open and so must come last. Blocking changes at once, while the leaves go
 * on turning for kSwingSeconds.
 */
#include "game/interaction/open_respective_door.h"

#include "engine/core/log.h"
#include "engine/nav/nav_mesh_obstacle.h"
#include "engine/physics/collider.h"
#include "engine/tween/tween.h"
#include "game/interaction/interaction_support.h"

namespace game {

void OpenRespectiveDoor::describe(engine::TypeBuilder<OpenRespectiveDoor>& t) {
  t.field("Doors", &OpenRespectiveDoor::Doors)
      .parallel("doors")
      .field("DoorOpenPositions", &OpenRespectiveDoor::DoorOpenPositions)
      .parallel("doors")
      .field("DoorClosePosition", &OpenRespectiveDoor::DoorClosePosition)
      .parallel("doors")
      .field("Open", &OpenRespectiveDoor::Open)
      .field("LockState", &OpenRespectiveDoor::LockState)
      .method("opendoors", &OpenRespectiveDoor::opendoors);
}

// Matches the obstacles to the Open value that the scene starts with.
void OpenRespectiveDoor::awake() { update_obstacles(); }

// An item whose destruction is pending stops holding the lock in the same frame.
bool OpenRespectiveDoor::is_locked() const {
  if (!LockState) return false;
  const auto& items = interaction::items_to_steal();
  // An empty reference is an item destroyed when it was taken (or never set): it is gone.
  return !items.empty() && items[0] && items[0]->active_in_hierarchy() &&
         !items[0]->is_destroy_pending();
}

void OpenRespectiveDoor::swing(const std::vector<engine::Vec3>& rotations) {
  // Each leaf needs a rotation at its own index; at() throws std::out_of_range when the list is
  // shorter than Doors.
  for (std::size_t i = 0; i < Doors.size(); ++i)
    engine::tween::local_rotate(Doors[i]->transform(), rotations.at(i), kSwingSeconds);
}

void OpenRespectiveDoor::update_obstacles() {
  // A door in neither state stays as the scene put it.
  if (Open != 0 && Open != 1) return;
  for (const auto& leaf : Doors) {
    if (!leaf) continue;
    for (auto* obstacle : leaf->get_components_in_children<engine::NavMeshObstacle>(true))
      obstacle->set_enabled(Open == 0);
  }
}

void OpenRespectiveDoor::opendoors() {
  if (is_locked()) {
    interaction::play_effect(&AudioClipsSource::LockedLock);
    return;
  }
  if (Open == 0) {
    Open = 1;
    swing(DoorOpenPositions);
  } else if (Open == 1) {
    swing(DoorClosePosition);
    Open = 0;
  }
  update_obstacles();
  interaction::play_effect(&AudioClipsSource::Door);
}

void OpenRespectiveDoor::on_trigger_enter(engine::Collider& other) {
  // This path does not ask is_locked(), so a \"Child\" opens even a locked door, without a sound.
  if (!other.game_object().compare_tag("Child")) return;
  engine::log::info("Child Triggered");
  Open = 1;
  swing(DoorOpenPositions);
  update_obstacles();
}

}  // namespace game

// One level's record in the orchestrator's `GameLevel` array: where the player and the enemies
// start, the enemies' routes, the items to steal, the interactables, the cut-scene and closing
// camera rigs and the objective lines. Plain scene data; the orchestrator reads it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/reflection.h"
#include "kit/waypoint_group.h"

namespace game {

struct LevelSetting {
  // Seconds the level allows, counted down by the level timer from the start of play.
  float LevelTime = 0;
  engine::Ref<engine::Transform> PlayerPos;
  // The level's enemy characters; their count is the number of kills that completes the
  // kill-all levels.
  std::vector<engine::Ref<engine::GameObject>> Enemies;
  // Parallel to Enemies: start position and rotation of each.
  std::vector<engine::Ref<engine::Transform>> EnemyPosition;
  // Parallel to Enemies: the kit's waypoint group given to the enemy as its patrol route; an
  // empty entry leaves that enemy's route as authored.
  std::vector<engine::Ref<kit::WaypointGroup>> WayPoints;
  // Start position and rotation of the special enemy; empty when the level has none.
  engine::Ref<engine::GameObject> SpecialEnemyPos;
  engine::Ref<engine::GameObject> SpecialEnemyWay;
  // Activated one at a time, in order; the length is the level's number of pick-ups.
  std::vector<engine::Ref<engine::GameObject>> itemsToSteal;
  // The cash each item to steal is worth, in the same order; a missing entry is worth nothing.
  std::vector<std::int32_t> itemsValue;
  std::vector<engine::Ref<engine::GameObject>> interactables;
  engine::Ref<engine::GameObject> CutCams;
  engine::Ref<engine::GameObject> ExtraCam;
  engine::Ref<engine::GameObject> InGameCam;
  engine::Ref<engine::GameObject> EndCam;
  // Shown on the HUD one after another.
  std::vector<std::string> ObjectiveTasks;
  std::int32_t EnemiesToKill = 0;

  static void describe(engine::TypeBuilder<LevelSetting>& t);
};

}  // namespace game

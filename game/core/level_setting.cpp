/*
 * Tells reflection which members of a level record can be filled from scene data, and under which
 * names.
 */
#include "game/core/level_setting.h"

namespace game {

// Each `parallel` call applies to the field added just before it, so the order of the chain
// matters. Enemies, EnemyPosition and WayPoints share one group because entry n of each describes
// the same enemy.
void LevelSetting::describe(engine::TypeBuilder<LevelSetting>& t) {
  t.field("LevelTime", &LevelSetting::LevelTime)
      .field("PlayerPos", &LevelSetting::PlayerPos)
      .field("Enemies", &LevelSetting::Enemies)
      .parallel("Enemies")
      .field("EnemyPosition", &LevelSetting::EnemyPosition)
      .parallel("Enemies")
      .field("WayPoints", &LevelSetting::WayPoints)
      .parallel("Enemies")
      .field("SpecialEnemyPos", &LevelSetting::SpecialEnemyPos)
      .field("SpecialEnemyWay", &LevelSetting::SpecialEnemyWay)
      .field("itemsToSteal", &LevelSetting::itemsToSteal)
      .field("itemsValue", &LevelSetting::itemsValue)
      .field("interactables", &LevelSetting::interactables)
      .field("CutCams", &LevelSetting::CutCams)
      .field("ExtraCam", &LevelSetting::ExtraCam)
      .field("InGameCam", &LevelSetting::InGameCam)
      .field("EndCam", &LevelSetting::EndCam)
      .field("ObjectiveTasks", &LevelSetting::ObjectiveTasks)
      .field("EnemiesToKill", &LevelSetting::EnemiesToKill);
}

}  // namespace game

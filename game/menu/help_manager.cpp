/*
 * Picks the hint for the selected level, places the arrow on its marker and starts an endless
 * back-and-forth tween. It reads the game manager, which must exist by then.
 */
#include "game/menu/help_manager.h"

#include <string>

#include "engine/core/log.h"
#include "engine/tween/tween.h"
#include "game/core/game_manager.h"

namespace game {

void HelpManager::start() {
  const int level = GameManager::Instance->SelectedLevel;
  // Level 3 uses entry 2. Level 0 would wrap to a huge index, but the test for levels below 1
  // comes first.
  const std::size_t index = static_cast<std::size_t>(level - 1);
  if (level < 1 || index >= HelpTransforms.size() || index >= ArrowPostion.size()) {
    engine::log::error("HelpManager has no hint for level " + std::to_string(level));
    return;
  }
  engine::Transform& arrow = Arrow->transform();
  Arrow->set_active(true);
  const engine::Transform& marker = HelpTransforms[index]->transform();
  // Placed before the tween starts, since the bobbing runs between this position and the target.
  arrow.set_local_position(marker.local_position());
  arrow.set_local_rotation(marker.local_rotation());
  engine::tween::move(arrow, ArrowPostion[index], 0.5f)
      .loops(engine::kInfiniteLoops, engine::LoopType::Yoyo)
      .ignore_time_scale();
}

void HelpManager::describe(engine::TypeBuilder<HelpManager>& t) {
  t.field("HelpTransforms", &HelpManager::HelpTransforms)
      .field("Arrow", &HelpManager::Arrow)
      .required()
      .field("ArrowPostion", &HelpManager::ArrowPostion);
}

}  // namespace game

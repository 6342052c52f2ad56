/*
 * Runs one level from GameLve to its won or lost ending, taking its data from the record that
 * GameManager's SelectedLevel picks. GameLve sets up player and enemies and starts a timed
 * sequence; when that wait ends, or SkipCutScene cancels it, end_cut_scene switches on HUD and
 * camera and starts the countdown. Kills and pick-ups come back through Enemykiller and
 * ItemToSteal. Both endings stop the countdown, and closing_ blocks a failure once the win has
 * begun. The GameManager and UIManager instances must exist before GameLve is called.
 */
#include "game/core/game_play_handler.h"

#include <string>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/tween/tween.h"
#include "engine/ui/canvas.h"
#include "game/core/game_manager.h"
#include "game/core/level_timer_script.h"
#include "game/gameplay_ui/ui_manager.h"
#include "kit/npc_behaviour.h"

namespace game {

engine::Ref<GamePlayHandler> GamePlayHandler::SharedInstance;

namespace {

// Times are in seconds. kill_all marks the levels that are won by the last kill: 2, 5 and 6.
struct LevelConstants {
  float cut_scene;
  float end_cam_wait;  // negative: none
  bool kill_all;
};

// Levels 1 to 7; every other level plays as "above 7".
constexpr LevelConstants kLevels[] = {
    {28.7f, 2.0f, false}, {16.2f, 1.8f, true}, {13.0f, 2.0f, false},  {5.3f, 1.5f, false},
    {0.0f, 2.0f, true},   {4.3f, 2.0f, true},  {10.0f, -1.0f, false},
};
constexpr LevelConstants kBeyond{0.0f, -1.0f, false};

// Level 3 reads kLevels[2], a cut-scene of 13 seconds; 0, negative numbers and 8 upwards get
// kBeyond, so no number reads outside the table.
const LevelConstants& constants(std::int32_t level) {
  if (level >= 1 && level <= 7) return kLevels[level - 1];
  return kBeyond;
}

void place(engine::GameObject& object, const engine::Transform& at) {
  object.transform().set_position(at.position());
  object.transform().set_rotation(at.rotation());
}

// Only the Canvas component is switched; the object itself stays as active as it was.
void switch_canvas(engine::GameObject& object, bool on) {
  auto* canvas = object.get_component<engine::Canvas>();
  if (!canvas) throw engine::MissingReference("'" + object.path() + "' has no Canvas");
  canvas->set_enabled(on);
}

// Score and cash go to the game data record through the UI controller; a scene without the
// record (a set piece tried on its own) plays on unscored.
UIManager* scorer() {
  UIManager* ui = UIManager::Instance.get();
  return ui && ui->Gdata ? ui : nullptr;
}

}  // namespace

float GamePlayHandler::cut_scene_seconds(std::int32_t level) { return constants(level).cut_scene; }

float GamePlayHandler::end_cam_wait_seconds(std::int32_t level) {
  return constants(level).end_cam_wait;
}

bool GamePlayHandler::kill_all_completes(std::int32_t level) { return constants(level).kill_all; }

// Assigned without a check, so a newly loaded scene's handler takes over even while an older one
// is still there.
void GamePlayHandler::awake() { SharedInstance = this; }

// The LevelTimer field wins over the scene's shared timer. The result can be null, so callers test
// it before use.
LevelTimerScript* GamePlayHandler::level_timer() const {
  if (LevelTimer) return LevelTimer.get();
  return LevelTimerScript::Instance.get();
}

std::int32_t GamePlayHandler::level_number() const { return GameManager::Instance->SelectedLevel; }

// Throws for a number below 1 or beyond the list: with seven records, 7 returns GameLevel[6] and 8
// throws. The reference points into GameLevel, so it must not be kept across a change of that
// vector.
LevelSetting& GamePlayHandler::level() {
  const std::int32_t number = level_number();
  if (number < 1 || static_cast<std::size_t>(number) > GameLevel.size())
    throw engine::MissingReference("no level record for level " + std::to_string(number));
  return GameLevel[static_cast<std::size_t>(number - 1)];
}

// Time scale goes back to 1 first, in case the game was paused or slowed. Level 1 leaves its
// interactables off here; MakeInteractable is also registered by name and can be called later.
void GamePlayHandler::GameLve() {
  game_object().world().set_time_scale(1.0f);
  place_player();
  ActiveCutCams();
  // The handle is kept so that SkipCutScene can cancel the wait.
  level_start_ = start_sequence(level_start());
  ActivateEnemy();
  if (level_number() != 1) MakeInteractable();
  AddObjective();
  // One count per listed enemy; Enemykiller lowers it.
  currentEnemy = static_cast<std::int32_t>(level().Enemies.size());
  UIManager::Instance->SkillPanel->set_active(true);
}

void GamePlayHandler::place_player() {
  place(*Player, *level().PlayerPos);
  Player->set_active(true);
  engine::log::info("Player");
  if (level_number() > 1) start_sequence(hand_out_weapon());
}

// Level 1 never starts this sequence; levels 2 and 3 get the knife, and 4 upwards the gun.
engine::Sequence GamePlayHandler::hand_out_weapon() {
  co_await engine::wait_realtime(2.0);
  const std::int32_t number = level_number();
  if (number == 2 || number == 3) Knife->set_active(true);
  if (number > 3) Gun->set_active(true);
}

engine::Sequence GamePlayHandler::level_start() {
  co_await engine::wait_realtime(cut_scene_seconds(level_number()));
  // This sequence is past its wait, so there is nothing left for SkipCutScene to cancel.
  level_start_ = {};
  end_cut_scene();
}

// Reached from the timed sequence or from a skip. It undoes what GameLve showed for the cut-scene,
// the cut cameras and the skill panel, before play begins.
void GamePlayHandler::end_cut_scene() {
  LevelSetting& record = level();
  if (record.CutCams) record.CutCams->set_active(false);
  UIManager::Instance->SkillPanel->set_active(false);
  switch_canvas(*vUi, true);
  engine::tween::scale(FPSPlayer->transform(), 1.0f, 0.02f);
  // This first call only brings in the first item; it pays nothing, as none has been picked up
  // yet.
  ItemToSteal();
  auto* camera = PlayerCam->get_component<engine::Camera>();
  if (!camera) throw engine::MissingReference("'" + PlayerCam->path() + "' has no Camera");
  camera->set_enabled(true);
  // The countdown starts last, so the cut-scene does not use up level time.
  if (LevelTimerScript* timer = level_timer()) timer->StartCountdown(record.LevelTime);
}

void GamePlayHandler::SkipCutScene() {
  // The pending end of the cut-scene would run the same steps again and hand out a second item
  // to steal before any pick-up.
  if (level_start_ && is_running(level_start_)) stop_sequence(level_start_);
  level_start_ = {};
  end_cut_scene();
}

void GamePlayHandler::give_route(engine::GameObject& enemy, kit::WaypointGroup& route) {
  // The behaviour may sit on the enemy itself or on an object below it, so the children are
  // searched second.
  auto* npc = enemy.get_component<kit::NpcBehaviour>();
  if (!npc) npc = enemy.get_component_in_children<kit::NpcBehaviour>(true);
  if (!npc) {
    // The other enemies of the level still come in.
    engine::log::error("enemy '" + enemy.path() + "' has a route but no NPC behaviour to walk it");
    return;
  }
  npc->set_route(&route);
}

// Each enemy gets its route and place before it is activated, so it does not appear at its old
// position. WayPoints may be shorter than Enemies or have empty entries, and such enemies get no
// route; EnemyPosition needs an entry for each enemy.
void GamePlayHandler::ActivateEnemy() {
  LevelSetting& record = level();
  for (std::size_t i = 0; i < record.Enemies.size(); ++i) {
    engine::GameObject& enemy = *record.Enemies[i];
    if (i < record.WayPoints.size() && record.WayPoints[i]) give_route(enemy, *record.WayPoints[i]);
    place(enemy, *record.EnemyPosition.at(i));
    enemy.set_active(true);
  }
}

void GamePlayHandler::MakeInteractable() {
  for (auto& interactable : level().interactables) interactable->set_active(true);
}

// counterObj starts at -1, so the first call shows entry 0. With three lines, the third call shows
// entry 2 and a fourth only raises the counter.
void GamePlayHandler::AddObjective() {
  LevelSetting& record = level();
  if (record.ObjectiveTasks.empty()) return;
  engine::log::info(std::to_string(counterObj) + " Objective Counter");
  ++counterObj;
  // Past the last line the HUD keeps showing it.
  if (static_cast<std::size_t>(counterObj) < record.ObjectiveTasks.size())
    UIManager::Instance->HUDObjective->text =
        record.ObjectiveTasks[static_cast<std::size_t>(counterObj)];
}

// credited_items_ trails currentItem by the one item that is out. With two items, call one
// activates item 0, call two pays for it and activates item 1, call three pays for item 1, and
// further calls do nothing.
void GamePlayHandler::ItemToSteal() {
  LevelSetting& record = level();
  if (record.itemsToSteal.empty()) return;
  engine::log::info("items to steal are present..........");
  // Every call after the first follows the pick-up of the item activated last.
  if (credited_items_ < currentItem) {
    const auto taken = static_cast<std::size_t>(credited_items_++);
    if (UIManager* ui = scorer()) {
      ui->AddScore();
      // An item without an entry in itemsValue still scores but adds 0 cash.
      ui->UpdateCash(taken < record.itemsValue.size() ? record.itemsValue[taken] : 0);
    }
  }
  if (static_cast<std::size_t>(currentItem) < record.itemsToSteal.size()) {
    record.itemsToSteal[static_cast<std::size_t>(currentItem)]->set_active(true);
    ++currentItem;
  }
}

// Does nothing for a level without a SpecialEnemyPos; the way is optional. As with the other
// enemies, placing comes before activation.
void GamePlayHandler::SpecialEnemyActivation() {
  LevelSetting& record = level();
  if (!record.SpecialEnemyPos) return;
  if (record.SpecialEnemyWay) record.SpecialEnemyWay->set_active(true);
  place(*SpecialEnemy, record.SpecialEnemyPos->transform());
  SpecialEnemy->set_active(true);
}

void GamePlayHandler::ActiveCutCams() {
  LevelSetting& record = level();
  if (record.CutCams) record.CutCams->set_active(true);
}

void GamePlayHandler::offCutCams() {
  LevelSetting& record = level();
  if (record.CutCams) record.CutCams->set_active(false);
}

void GamePlayHandler::ActivateEndCam() { start_sequence(StartEndCam()); }

engine::Sequence GamePlayHandler::StartEndCam() {
  // The level is won: its clock no longer runs, and a death during the closing shot no longer
  // turns it into a failure.
  closing_ = true;
  if (LevelTimerScript* timer = level_timer()) timer->StopCountdown();
  if (LevelSetting& record = level(); record.EndCam) record.EndCam->set_active(true);
  const float wait = end_cam_wait_seconds(level_number());
  // A negative wait skips this step. Level 1 shows its panel after 2 + 1 = 3 seconds, level 7
  // after the last second alone.
  if (wait >= 0) co_await engine::wait_realtime(wait);
  switch_canvas(*vUi, false);
  co_await engine::wait_realtime(1.0);
  UIManager::Instance->OnLevelCompletePannelShow();
}

// The score is added on every level, but only on kill-all levels does a count of zero start the
// closing sequence.
void GamePlayHandler::Enemykiller() {
  engine::log::info("One MOre Dead");
  if (UIManager* ui = scorer()) ui->AddScore();
  --currentEnemy;
  if (currentEnemy <= 0 && kill_all_completes(level_number())) {
    engine::log::info("Level Complete");
    start_sequence(StartEndCam());
  }
}

// The first call sets check, so repeated reports of a death or a timeout start a single sequence.
// The clock stops at once, while the panel follows 1.3 seconds later.
void GamePlayHandler::OnlevelFailedCalled() {
  if (check || closing_) return;
  check = true;
  if (LevelTimerScript* timer = level_timer()) timer->StopCountdown();
  start_sequence(level_failed());
}

engine::Sequence GamePlayHandler::level_failed() {
  co_await engine::wait_realtime(1.3);
  UIManager::Instance->OnLevelFailedPannelShow();
}

// The four required references are the ones every level start uses. Knife, Gun and SpecialEnemy
// are touched only on some levels, so a scene may leave them out if its levels do not need them.
void GamePlayHandler::describe(engine::TypeBuilder<GamePlayHandler>& t) {
  t.field("GameLevel", &GamePlayHandler::GameLevel)
      .field("Player", &GamePlayHandler::Player)
      .required()
      .field("FPSPlayer", &GamePlayHandler::FPSPlayer)
      .required()
      .field("VisibleBody", &GamePlayHandler::VisibleBody)
      .field("WeaponBody", &GamePlayHandler::WeaponBody)
      .field("PlayerCam", &GamePlayHandler::PlayerCam)
      .required()
      .field("vUi", &GamePlayHandler::vUi)
      .required()
      .field("SpecialEnemy", &GamePlayHandler::SpecialEnemy)
      .field("FadeImage", &GamePlayHandler::FadeImage)
      .field("Marker", &GamePlayHandler::Marker)
      .field("Knife", &GamePlayHandler::Knife)
      .field("Gun", &GamePlayHandler::Gun)
      .field("LevelTimer", &GamePlayHandler::LevelTimer)
      .field("currentEnemy", &GamePlayHandler::currentEnemy)
      .method("GameLve", &GamePlayHandler::GameLve)
      .method("AddObjective", &GamePlayHandler::AddObjective)
      .method("ItemToSteal", &GamePlayHandler::ItemToSteal)
      .method("MakeInteractable", &GamePlayHandler::MakeInteractable)
      .method("ActivateEnemy", &GamePlayHandler::ActivateEnemy)
      .method("SpecialEnemyActivation", &GamePlayHandler::SpecialEnemyActivation)
      .method("ActiveCutCams", &GamePlayHandler::ActiveCutCams)
      .method("offCutCams", &GamePlayHandler::offCutCams)
      .method("SkipCutScene", &GamePlayHandler::SkipCutScene)
      .method("ActivateEndCam", &GamePlayHandler::ActivateEndCam)
      .method("Enemykiller", &GamePlayHandler::Enemykiller)
      .method("OnlevelFailedCalled", &GamePlayHandler::OnlevelFailedCalled);
}

}  // namespace game

// The level orchestrator of the gameplay scene. It turns the chosen level's record into a
// running level: places the player, runs the opening cut-scene, activates enemies, interactables
// and items to steal, hands out the weapon, writes the objectives, counts kills, and ends the
// level with the closing camera or the level-failed sequence.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/game_object.h"
#include "engine/core/sequence.h"
#include "engine/ui/graphic.h"
#include "game/core/level_setting.h"

namespace game {

class LevelTimerScript;

class GamePlayHandler : public engine::Behaviour {
 public:
  // The orchestrator of the current gameplay scene; the latest one created wins.
  static engine::Ref<GamePlayHandler> SharedInstance;

  // Entry n - 1 describes level n.
  std::vector<LevelSetting> GameLevel;
  engine::Ref<engine::GameObject> Player;
  engine::Ref<engine::GameObject> FPSPlayer;
  engine::Ref<engine::GameObject> VisibleBody;
  engine::Ref<engine::GameObject> WeaponBody;
  engine::Ref<engine::GameObject> PlayerCam;
  // The gameplay HUD; its canvas is switched on when play starts.
  engine::Ref<engine::GameObject> vUi;
  engine::Ref<engine::GameObject> SpecialEnemy;
  engine::Ref<engine::Image> FadeImage;
  engine::Ref<engine::GameObject> Marker;
  engine::Ref<engine::GameObject> Knife;
  engine::Ref<engine::GameObject> Gun;
  // Counts the level's time down from the start of play; when empty, the scene's level timer.
  engine::Ref<LevelTimerScript> LevelTimer;

  // Enemies of the level not yet killed.
  std::int32_t currentEnemy = 0;

  void awake() override;

  // Starts the level once the objective card has closed.
  void GameLve();
  // Shows the next objective line on the HUD.
  void AddObjective();
  // Activates the next item to steal.
  void ItemToSteal();
  // Activates all interactables of the level.
  void MakeInteractable();
  // Places, routes and activates all enemies of the level.
  void ActivateEnemy();
  void SpecialEnemyActivation();
  void ActiveCutCams();
  void offCutCams();
  // Ends the cut-scene at once, cancelling the pending end of the level-start sequence.
  void SkipCutScene();
  // Starts the closing-camera sequence (StartEndCam) on this orchestrator.
  void ActivateEndCam();
  // The closing camera, then the level-complete panel. Each start runs its own sequence.
  engine::Sequence StartEndCam();
  // Counts a kill; the last one completes the kill-all levels.
  void Enemykiller();
  // Starts the level-failed sequence, once per scene.
  void OnlevelFailedCalled();

  // Per-level constants of level `level` (counted from 1).
  static float cut_scene_seconds(std::int32_t level);
  // The closing camera's first wait, or a negative value when the level has none.
  static float end_cam_wait_seconds(std::int32_t level);
  static bool kill_all_completes(std::int32_t level);

  static void describe(engine::TypeBuilder<GamePlayHandler>& t);

 private:
  LevelSetting& level();
  LevelTimerScript* level_timer() const;
  std::int32_t level_number() const;
  void place_player();
  static void give_route(engine::GameObject& enemy, kit::WaypointGroup& route);
  void end_cut_scene();
  engine::Sequence level_start();
  engine::Sequence hand_out_weapon();
  engine::Sequence level_failed();

  std::int32_t counterObj = -1;
  std::int32_t currentItem = 0;
  // Items to steal already paid out in score and cash.
  std::int32_t credited_items_ = 0;
  bool check = false;
  // Set once the closing sequence has started: the level is won.
  bool closing_ = false;
  engine::SequenceId level_start_{};
};

}  // namespace game

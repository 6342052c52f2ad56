// The gameplay scene's UI controller: the objective card, the pause, level-complete,
// level-failed and rewarded-continue panels, the message line and the cash counter. A finished
// or failed level turns here into progress, statistics and, at last, a scene change.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/game_object.h"
#include "engine/tween/tween.h"
#include "engine/ui/graphic.h"
#include "game/core/game_data.h"

namespace game {

class MonetizationManager;

class UIManager : public engine::Behaviour {
 public:
  // First child: the card that scales in; its first child carries the description label.
  engine::Ref<engine::GameObject> ObjectivePannel;
  engine::Ref<engine::GameObject> LevelCompletePannel;
  engine::Ref<engine::GameObject> LevelFailedPannel;
  engine::Ref<engine::GameObject> PausePannel;
  engine::Ref<engine::GameObject> TaxiPanel;
  // Shown by the orchestrator during the cut-scene.
  engine::Ref<engine::GameObject> SkillPanel;
  engine::Ref<engine::GameObject> ShootingPanel;
  engine::Ref<engine::GameObject> WatchVideoPannel;
  engine::Ref<engine::GameObject> EyePanel;
  engine::Ref<GameData> Gdata;
  engine::Ref<engine::Text> Cashtxt;
  engine::Event OnTimesUp;
  engine::Event OnWatchVideoSuccessfully;
  engine::Event OnCameraCaught;
  engine::Ref<engine::GameObject> HintButton;
  engine::Ref<engine::Text> HUDObjective;
  engine::Ref<engine::Text> ExceptionText;
  engine::Ref<engine::GameObject> ToBeCOntinueText;
  std::string AndroidLink;
  std::string IOSLink;

  // The live controller of the current gameplay scene.
  static engine::Ref<UIManager> Instance;

  void awake() override;
  void start() override;
  void on_destroy() override;

  void OnObjectivePannelShow();
  void ObjectPannelOKBtnClick();
  // Shows `Message` on the message line for 3 s of real time.
  void OpenExceptionText(std::string Message);
  void OnGamePausePannelShow();
  void OnGameResume();
  void OnMainMenuButtonClick(std::string sceneName);
  void OnRestartLevel();
  void OnNextLevel();
  void OnLevelCompletePannelShow();
  void OnLevelFailedPannelShow();
  // Adds 10 to the score.
  void AddScore();
  // Adds `val` to the cash and shows the new total.
  void UpdateCash(std::int32_t val);
  // Plays the click and starts a rewarded video; a video watched to its end continues the level.
  void watchRewardedVideo();
  void CrosPromoLinkOpen();
  void CalculateScore();
  void OpenDialoguePannel();

  static void describe(engine::TypeBuilder<UIManager>& t);

 private:
  void times_up();
  void camera_caught();
  void watched_video();
  void rewarded_video_completed();
  void click();
  void hide_big_banner();
  engine::Sequence hide_message_later();

  engine::Tween pause_card_;
  engine::Tween objective_closing_;
  engine::Ref<MonetizationManager> reward_source_;
  engine::Event::ListenerId reward_listener_ = 0;
  // A continue offer is open and has not been answered yet.
  bool offer_open_ = false;
  // A level-complete or level-failed panel has been asked for; time up no longer applies.
  bool result_requested_ = false;
  // The level-complete / level-failed panel has been brought up; it comes up once a scene.
  bool complete_shown_ = false;
  bool failed_shown_ = false;
};

}  // namespace game

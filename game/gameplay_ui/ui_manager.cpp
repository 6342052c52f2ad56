/*
 * Coordinates the gameplay scene's panels, HUD and level results. start connects the events and
 * opens the objective; after that, button presses, time running out, a camera catch or a finished
 * rewarded video each move a panel's card, and most follow-up work waits in that tween's
 * completion callback. The pause, result and video panels hand their buttons to a handler
 * component found on the panel itself. Shared flags decide which requests still count: once a
 * result is requested, neither a time-out offer nor a video reward is acted on.
 */
#include "game/gameplay_ui/ui_manager.h"

#include <algorithm>
#include <string>

#include "engine/app/app.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/ui/canvas.h"
#include "game/ads/monetization_manager.h"
#include "game/core/audio_clips_source.h"
#include "game/core/game_manager.h"
#include "game/core/game_play_handler.h"
#include "game/core/level_timer_script.h"
#include "game/core/objective_handler.h"
#include "game/core/sound_manager.h"
#include "game/gameplay_ui/level_complete_handler.h"
#include "game/gameplay_ui/level_failed_handler.h"
#include "game/gameplay_ui/pause_pannel_handler.h"
#include "game/gameplay_ui/watch_video_handler.h"
#include "game/menu/menu_support.h"
#include "game/online/play_fab_manager.h"
#include "game/online/player_data.h"

namespace game {

engine::Ref<UIManager> UIManager::Instance;

namespace {

constexpr float kCardSeconds = 0.25f;
constexpr float kResultSlideSeconds = 1.5f;
// Local x at which both result cards come to rest after their slide.
constexpr float kResultCardX = -450.0f;

// Turns a missing component into an exception that names the panel's path, so callers can use the
// reference without a null check.
template <class T>
T& handler_of(const engine::GameObject& panel) {
  auto* handler = panel.get_component<T>();
  if (!handler)
    throw engine::MissingReference("panel '" + panel.path() + "' lacks its button handler");
  return *handler;
}

engine::GameObject& hud() { return *GamePlayHandler::SharedInstance->vUi; }

// Switches only the Canvas component and leaves the HUD object active. The result and video panels
// use set_active on the whole object instead, so the two ways of hiding the HUD must each be
// undone by their own counterpart.
void switch_hud_canvas(bool on) {
  auto* canvas = hud().get_component<engine::Canvas>();
  if (!canvas) throw engine::MissingReference("'" + hud().path() + "' has no Canvas");
  canvas->set_enabled(on);
}

// The ad manager and the online profile come from the menu scenes; a level started without them
// (a test, a scene opened on its own) plays on without ads and reports.
MonetizationManager* ads() { return MonetizationManager::instance.get(); }
// Null when there is no profile, so callers test the result before using it.
PlayFabManager* profile() { return PlayFabManager::Instance.get(); }

void report_total_score(const GameData& data) {
  if (auto* p = profile())
    p->UpdatePlayerStat(to_string(PlayFabStats::TotalScore), data.TotalScores);
}

}  // namespace

void UIManager::awake() {
  // The first instance to wake keeps the slot; a later one does not replace it.
  if (!Instance) Instance = this;
}

void UIManager::on_destroy() {
  // The ad manager outlives this scene.
  if (auto* manager = reward_source_.get())
    manager->OnRewardedVideoCompleted.remove_listener(reward_listener_);
  // Clearing both members leaves nothing to remove if this runs again.
  reward_source_ = nullptr;
  reward_listener_ = 0;
}

void UIManager::start() {
  OnTimesUp.add_listener([this] { times_up(); });
  OnCameraCaught.add_listener([this] { camera_caught(); });
  OnWatchVideoSuccessfully.add_listener([this] { watched_video(); });
  if (auto* manager = ads()) {
    // Remembers the manager that was subscribed to, so on_destroy removes the listener from that
    // same object with the id stored beside it.
    reward_source_ = manager;
    reward_listener_ =
        manager->OnRewardedVideoCompleted.add_listener([this] { rewarded_video_completed(); });
  }

  const std::int32_t level = GameManager::Instance->SelectedLevel;
  const auto& records = GamePlayHandler::SharedInstance->GameLevel;
  // Levels count from 1: with 6 records, 1 to 6 pass while 0 and 7 are turned away. Testing level
  // < 1 first keeps a negative number from becoming a huge unsigned value in the cast.
  if (level < 1 || static_cast<std::size_t>(level) > records.size()) {
    // A stored or scripted level number the scene has no record for: nothing could run.
    engine::log::error("GamePlay has no level " + std::to_string(level) + " (levels 1 to " +
                       std::to_string(records.size()) + "); back to MainMenu");
    GameManager::Instance->ChangeScene("MainMenu");
    // Leaving here keeps an invalid level from reaching the objective panel, which uses it as an
    // index.
    return;
  }

  // The counter shows the record's cash from the first frame, not only after the first change.
  if (Cashtxt) Cashtxt->text = std::to_string(Gdata->Cash);
  // On level 1 the panel keeps whatever state the scene gave it.
  if (level > 1) ShootingPanel->set_active(true);
  OnObjectivePannelShow();
  auto sound = Singleton<SoundManager>::Instance();
  sound->Play();
  sound->PlayBackgroundMusic(AudioClipsSource::Instance->GamePlayClip);
  if (auto* manager = ads()) manager->HideBannerAd();
}

void UIManager::click() { play_click(); }

void UIManager::hide_big_banner() {
  if (auto* manager = ads()) manager->HideBigBanner();
}

// The card grows first and the description is typed only when it has reached full size, because
// the text is filled in by the completion callback.
void UIManager::OnObjectivePannelShow() {
  Singleton<SoundManager>::Instance()->Play();
  ObjectivePannel->set_active(true);
  engine::tween::scale(card_of(*ObjectivePannel), 2.0f, kCardSeconds)
      .ease(engine::Ease::OutBounce)
      .ignore_time_scale()
      .link(*this)
      .on_complete([this] {
        engine::Transform& card = card_of(*ObjectivePannel);
        // The label must sit on the card's first child; the count is tested first so that a card
        // without children ends in the exception below rather than in a bad child access.
        auto* label = card.child_count() > 0
                          ? card.child(0).game_object().get_component<engine::Text>()
                          : nullptr;
        if (!label)
          throw engine::MissingReference("objective card '" + card.game_object().path() +
                                         "' has no text label on its first child");
        auto& typewriter = *ObjectiveHandler::Instance;
        // Level 1 reads description 0. If the list is shorter than the level number, at() throws
        // instead of reading past the end.
        const auto index = static_cast<std::size_t>(GameManager::Instance->SelectedLevel - 1);
        label->text = typewriter.ObjectiveDescriptions.at(index);
        typewriter.WriteText(label->text);
      });
}

void UIManager::ObjectPannelOKBtnClick() {
  // A second press while the card closes would start the level twice.
  if (objective_closing_) return;
  // The handle doubles as the guard tested above. GameLve is called only from the callback, so the
  // level starts after the panel is hidden.
  objective_closing_ = engine::tween::scale(card_of(*ObjectivePannel), 0.0f, kCardSeconds)
                           .ease(engine::Ease::InBack)
                           .link(*this)
                           .on_complete([this] {
                             ObjectivePannel->set_active(false);
                             GamePlayHandler::SharedInstance->GameLve();
                           });
  click();
}

void UIManager::OpenExceptionText(std::string Message) {
  ExceptionText->text = std::move(Message);
  ExceptionText->game_object().set_active(true);
  engine::tween::scale(ExceptionText->transform(), 1.0f, kCardSeconds)
      .ease(engine::Ease::OutBounce);
  start_sequence(hide_message_later());
}

// Waits in real time, so the message goes away after 3 seconds even if the world's time scale is 0
// meanwhile.
engine::Sequence UIManager::hide_message_later() {
  co_await engine::wait_realtime(3.0);
  ExceptionText->game_object().set_active(false);
  // Shrunk while hidden, so that the next message grows from nothing again.
  engine::tween::scale(ExceptionText->transform(), 0.0f, kCardSeconds)
      .ease(engine::Ease::OutBounce);
}

// The HUD canvas switched off here is enabled again at the end of PausePannelHandler's closing
// chain, not in OnGameResume.
void UIManager::OnGamePausePannelShow() {
  switch_hud_canvas(false);
  PausePannel->set_active(true);
  engine::log::info("skdhfsdgfsifsiufsifhsd");
  click();
  // The handle is kept so that OnGameResume can cancel the card before its callback starts the
  // buttons. With the card's 0.25 s and the buttons' 0.75 s, the game stops about one second after
  // the pause press.
  pause_card_ = engine::tween::scale(card_of(*PausePannel), 1.2f, kCardSeconds)
                    .ignore_time_scale()
                    .link(*this)
                    .on_complete([this] {
                      handler_of<PausePannelHandler>(*PausePannel).OnPausePannelOpen();
                    });
}

void UIManager::OnGameResume() {
  // Play resumes at once, while the panel is still closing and the HUD canvas is still off.
  game_object().world().set_time_scale(1.0f);
  // A resume before the card is in cancels the opening: its buttons would otherwise grow and
  // stop the game behind a closed panel.
  pause_card_.kill();
  // Runs even if the buttons never opened, since this chain is what hides the panel and brings the
  // HUD back.
  handler_of<PausePannelHandler>(*PausePannel).OnPausePannelClose();
  click();
}

// Changes the record only; the total is reported when a result panel has finished sliding in.
void UIManager::AddScore() { Gdata->TotalScores += 10; }

// val is signed, so a negative amount lowers the cash. The label is optional and is skipped when
// unset.
void UIManager::UpdateCash(std::int32_t val) {
  Gdata->Cash += val;
  if (Cashtxt) Cashtxt->text = std::to_string(Gdata->Cash);
}

void UIManager::OnLevelCompletePannelShow() {
  // The panel comes up once a scene, however many of the level's endings ask for it: a second
  // slide would record the result and send the record again.
  if (complete_shown_) return;
  // Both flags are set before the slide starts, so they already hold during its 1.5 seconds.
  // result_requested_ is the one that times_up and rewarded_video_completed look at.
  complete_shown_ = true;
  result_requested_ = true;
  hud().set_active(false);
  LevelCompletePannel->set_active(true);
  engine::tween::local_move_x(card_of(*LevelCompletePannel), kResultCardX, kResultSlideSeconds)
      .link(*this)
      .on_complete([this] {
        handler_of<LevelCompleteHandler>(*LevelCompletePannel).AppearBtns();
        if (auto* manager = ads()) manager->ShowBigBannerAd();
        engine::log::info("LEVEL COMPLETE");
        const std::int32_t level = GameManager::Instance->SelectedLevel;
        // Replaying an earlier level does not lower the progress: with LevelCompleted at 5,
        // finishing level 3 leaves 5, while finishing level 6 stores 6. This comes before
        // SendGameData so that the record is up to date when that is called.
        if (Gdata->LevelCompleted <= level) Gdata->LevelCompleted = level;
        report_total_score(*Gdata);
        if (auto* p = profile()) p->SendGameData();
      });
}

void UIManager::OnLevelFailedPannelShow() {
  // Once a scene: the clown's catch and the body contact that comes with it each ask for it.
  if (failed_shown_) return;
  failed_shown_ = true;
  result_requested_ = true;
  hud().set_active(false);
  LevelFailedPannel->set_active(true);
  // Unlike a completed level, a failed one reports the total score but leaves LevelCompleted alone
  // and does not call SendGameData.
  engine::tween::local_move_x(card_of(*LevelFailedPannel), kResultCardX, kResultSlideSeconds)
      .link(*this)
      .on_complete([this] {
        if (auto* manager = ads()) manager->ShowBigBannerAd();
        engine::log::info("LEVEL Failked");
        handler_of<levelFailedHandler>(*LevelFailedPannel).AppearBtns();
        report_total_score(*Gdata);
      });
}

void UIManager::camera_caught() {
  hud().set_active(false);
  // The method is named by a string, so renaming it means changing this call and its entry in
  // describe together. The delay and the slide each take 1.5 s, so the failed panel's buttons
  // start about 3 s after the catch.
  invoke("OnLevelFailedPannelShow", 1.5f);
}

void UIManager::times_up() {
  // A level already decided, or an offer already open, is not offered again.
  if (result_requested_ || offer_open_) return;
  offer_open_ = true;
  hud().set_active(false);
  WatchVideoPannel->set_active(true);
  engine::tween::scale(card_of(*WatchVideoPannel), 0.8f, kCardSeconds)
      .ease(engine::Ease::OutBack)
      .link(*this)
      .on_complete([this] {
        // Time stops only once the card is in. The card's tween runs on scaled time, so stopping
        // earlier would freeze it partway and the callback would not come.
        game_object().world().set_time_scale(0.0f);
        handler_of<WatchVideoHandler>(*WatchVideoPannel).RewardVideoOpener();
      });
}

// Only asks for the video. The reward arrives separately, through the manager's
// OnRewardedVideoCompleted event and rewarded_video_completed.
void UIManager::watchRewardedVideo() {
  click();
  if (auto* manager = ads()) manager->ShowRewardedVideoMediation();
}

void UIManager::rewarded_video_completed() {
  // Only a video watched for the open offer continues the level, and only once.
  if (!offer_open_ || result_requested_) return;
  // Cleared before the event is raised, so a repeated completion finds no open offer and returns
  // above. The event leads to watched_video and to whatever else listens to it.
  offer_open_ = false;
  OnWatchVideoSuccessfully.invoke();
}

void UIManager::watched_video() {
  offer_open_ = false;
  // Must come before the shrink below, which runs on scaled time and would not move while the
  // offer holds the time scale at 0.
  game_object().world().set_time_scale(1.0f);
  handler_of<WatchVideoHandler>(*WatchVideoPannel).close_offer();
  engine::tween::scale(card_of(*WatchVideoPannel), 0.0f, kCardSeconds)
      .ease(engine::Ease::OutBack)
      .link(*this)
      .on_complete([this] {
        WatchVideoPannel->set_active(false);
        // The HUD returns only after the panel is hidden, so the two are not shown together.
        hud().set_active(true);
        // The level plays on without a time limit, so its clock leaves the HUD.
        if (LevelTimerScript* timer = LevelTimerScript::Instance.get())
          timer->game_object().set_active(false);
      });
}

void UIManager::OnMainMenuButtonClick(std::string sceneName) {
  GameManager::Instance->ChangeScene(std::move(sceneName));
  // The pause panel and the video offer both leave the time scale at 0, so leaving through either
  // one has to restore it.
  game_object().world().set_time_scale(1.0f);
  click();
  hide_big_banner();
}

// Reloads the scene without touching SelectedLevel, so start picks the same level again.
void UIManager::OnRestartLevel() {
  GameManager::Instance->ChangeScene("GamePlay");
  game_object().world().set_time_scale(1.0f);
  click();
  hide_big_banner();
}

void UIManager::OnNextLevel() {
  GameManager& manager = *GameManager::Instance;
  // From here on SelectedLevel is the level to come, and the one just finished is SelectedLevel -
  // 1. Leaving level 3 makes it 4 and raises LevelCompleted to at least 3.
  ++manager.SelectedLevel;
  engine::log::info("Game data is " + Gdata->name());
  engine::log::info("Selected level" + std::to_string(manager.SelectedLevel));
  Gdata->LevelCompleted = std::max(Gdata->LevelCompleted, manager.SelectedLevel - 1);
  // Finishing level 5 selects 6 and goes to Loading; finishing level 6 selects 7 and goes back to
  // MainMenu.
  manager.ChangeScene(manager.SelectedLevel < 7 ? "Loading" : "MainMenu");
  click();
  hide_big_banner();
}

void UIManager::CrosPromoLinkOpen() {
  engine::app::open_url(AndroidLink);
  click();
}

void UIManager::CalculateScore() {}

void UIManager::OpenDialoguePannel() {}

// Publishes the fields and methods under string names, which must stay in step with whatever
// refers to them by name, such as the delayed call in camera_caught. Cashtxt is not marked
// required, which is why its uses test it for null.
void UIManager::describe(engine::TypeBuilder<UIManager>& t) {
  t.field("ObjectivePannel", &UIManager::ObjectivePannel)
      .required()
      .field("LevelCompletePannel", &UIManager::LevelCompletePannel)
      .required()
      .field("LevelFailedPannel", &UIManager::LevelFailedPannel)
      .required()
      .field("PausePannel", &UIManager::PausePannel)
      .required()
      .field("TaxiPanel", &UIManager::TaxiPanel)
      .field("SkillPanel", &UIManager::SkillPanel)
      .required()
      .field("ShootingPanel", &UIManager::ShootingPanel)
      .required()
      .field("WatchVideoPannel", &UIManager::WatchVideoPannel)
      .required()
      .field("EyePanel", &UIManager::EyePanel)
      .field("Gdata", &UIManager::Gdata)
      .required()
      .field("Cashtxt", &UIManager::Cashtxt)
      .field("OnTimesUp", &UIManager::OnTimesUp)
      .field("OnWatchVideoSuccessfully", &UIManager::OnWatchVideoSuccessfully)
      .field("OnCameraCaught", &UIManager::OnCameraCaught)
      .field("HintButton", &UIManager::HintButton)
      .field("HUDObjective", &UIManager::HUDObjective)
      .required()
      .field("ExceptionText", &UIManager::ExceptionText)
      .field("ToBeCOntinueText", &UIManager::ToBeCOntinueText)
      .field("AndroidLink", &UIManager::AndroidLink)
      .field("IOSLink", &UIManager::IOSLink)
      .method("OnObjectivePannelShow", &UIManager::OnObjectivePannelShow)
      .method("ObjectPannelOKBtnClick", &UIManager::ObjectPannelOKBtnClick)
      .method("OpenExceptionText", &UIManager::OpenExceptionText)
      .method("OnGamePausePannelShow", &UIManager::OnGamePausePannelShow)
      .method("OnGameResume", &UIManager::OnGameResume)
      .method("OnMainMenuButtonClick", &UIManager::OnMainMenuButtonClick)
      .method("OnRestartLevel", &UIManager::OnRestartLevel)
      .method("OnNextLevel", &UIManager::OnNextLevel)
      .method("OnLevelCompletePannelShow", &UIManager::OnLevelCompletePannelShow)
      .method("OnLevelFailedPannelShow", &UIManager::OnLevelFailedPannelShow)
      .method("AddScore", &UIManager::AddScore)
      .method("UpdateCash", &UIManager::UpdateCash)
      .method("watchRewardedVideo", &UIManager::watchRewardedVideo)
      .method("CrosPromoLinkOpen", &UIManager::CrosPromoLinkOpen)
      .method("CalculateScore", &UIManager::CalculateScore)
      .method("OpenDialoguePannel", &UIManager::OpenDialoguePannel);
}

}  // namespace game

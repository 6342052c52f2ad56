/*
 * Runs the main menu's start-up and its button, switch and slider callbacks. Start-up claims the
 * shared instance, then frees the cursor, starts the music, copies the sound manager's state into
 * the menu and makes the advert calls. The panels open and close through tweens linked to the
 * menu, and some completion callbacks pass control to the handler on the panel itself. Switch
 * presses and slider moves go the other way, from the menu into the sound manager. The online side
 * reaches the menu as a MainMenuLink, to set the player's name and to report that the leaderboard
 * is ready.
 */
#include "game/menu/main_menu_handler.h"

#include "engine/input/input.h"

#include "engine/app/app.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/settings/settings_store.h"
#include "game/ads/monetization_manager.h"
#include "game/core/audio_clips_source.h"
#include "game/core/game_manager.h"
#include "game/core/sound_manager.h"
#include "game/menu/about_panel_handler.h"
#include "game/menu/info_pannel_handler.h"
#include "game/menu/menu_support.h"
#include "game/menu/setting_panel_handler.h"
#include "game/online/play_fab_manager.h"

namespace game {

using engine::Ease;
namespace tween = engine::tween;

engine::Ref<MainMenuHandler> MainMenuHandler::Instance;

namespace {

SoundManager& sound() { return *Singleton<SoundManager>::Instance(); }

// Finds the panel's own handler or throws, so callers may use the result without a null check. The
// callers sit in tween callbacks, so a panel without its handler fails when its opening tween
// ends, not at the click. The message names the panel's path and the type, or "panel handler" if
// the type isn't registered.
template <class Handler>
Handler& handler_on(const engine::GameObject& panel) {
  auto* handler = panel.get_component<Handler>();
  if (!handler) {
    const engine::TypeInfo* type = engine::types().find<Handler>();
    throw engine::MissingReference("panel '" + panel.path() + "' has no " +
                                   (type ? type->name : std::string("panel handler")));
  }
  return *handler;
}

}  // namespace

// A second menu returns before either assignment, so Instance and the link the online code uses
// keep pointing at the same object.
void MainMenuHandler::awake() {
  if (Instance) return;
  Instance = this;
  set_main_menu(this);
}

void MainMenuHandler::start() {
  // A level may leave the cursor locked for mouse look; the menu needs it free.
  engine::input().set_cursor_locked(false);
  // Goes from the button's current scale to 0.95 in 0.75 s and back in another 0.75 s, so one full
  // pulse takes 1.5 s.
  tween::scale(PlayButton->transform(), 0.95f, 0.75f)
      .loops(engine::kInfiniteLoops, engine::LoopType::Yoyo);
  sound().PlayBackgroundMusic(AudioClipsSource::Instance->MainMenuClip);
  show_sound_state();
  MonetizationManager& ads = *MonetizationManager::instance;
  ads.showBannerAd();
  ads.ShowBigBannerAd();
  ads.LoadInterstitial();
  ads.LoadRewardedVideoAD();
}

// The scene change takes effect only at the end of the frame, so the click and the interstitial
// call below still run in the menu scene.
void MainMenuHandler::PlayButtonClick() {
  GameManager::Instance->ChangeScene("LevelSelection");
  play_click();
  MonetizationManager::instance->ShowGoogleInterstitialMediation();
}

// Reads the sound manager and never writes to it. It runs at start and again before each opening
// of the settings panel, so the flags that the next press inverts match the real channels.
void MainMenuHandler::show_sound_state() {
  SoundManager& s = sound();
  musicStatus = s.MusicEnabled();
  effectStatus = s.EffectsEnabled();
  // The scene's pictures show both switches on; only a switch that is off needs its own.
  auto show = [](const engine::Ref<engine::Button>& button, bool on,
                 const engine::Ref<engine::Sprite>& enable,
                 const engine::Ref<engine::Sprite>& disable) {
    // Without a button or any sprite there is no picture to change. The flags above are already up
    // to date by then.
    if (!button || (!enable && !disable)) return;
    engine::Image& image = image_of(*button);
    // Off always sets the off sprite. On replaces only an off sprite left from before; with no
    // override the scene's own picture already shows on and stays.
    if (!on)
      image.override_sprite = disable;
    else if (image.override_sprite && image.override_sprite == disable)
      image.override_sprite = enable;
  };
  show(MusicButton, musicStatus, MusicButtonEnable, MusicButtonDisable);
  show(EffectsButton, effectStatus, EffectButtonEnable, EffectButtonDisable);
  // Setting the value without notice keeps the sliders' change callbacks, which write volumes to
  // the sound manager, from running on a mere refresh.
  if (MusicSlider) MusicSlider->set_value_without_notify(s.music_volume());
  if (SoundSlider) SoundSlider->set_value_without_notify(s.effects_volume());
}

void MainMenuHandler::SettingsButtonClick() {
  engine::GameObject& panel = *SettingPannel;
  show_sound_state();
  panel.set_active(true);
  tween::scale(panel.transform(), 1.0f, 0.02f).link(*this).on_complete([this] {
    tween::local_move_x(card_of(*SettingPannel), kCardOpenX, 1.2f).link(*this).on_complete([this] {
      handler_on<SettingPanelHandler>(*SettingPannel).OpenSettingPanel();
    });
  });
  MonetizationManager::instance->ShowBigBannerAd();
  play_click();
}

void MainMenuHandler::SettingBackButtn() {
  tween::local_move_x(card_of(*SettingPannel), kCardClosedX, 2.0f)
      .ease(Ease::InBounce)
      .link(*this)
      .on_complete([this] {
        tween::scale(SettingPannel->transform(), 0.0f, 0.02f).link(*this).on_complete([this] {
          SettingPannel->set_active(false);
        });
      });
}

void MainMenuHandler::ShareButtonClick() {
  engine::GameObject& panel = *sharePannel;
  panel.set_active(true);
  tween::local_move_x(card_of(panel), kCardOpenX, 2.0f).link(*this).on_complete([this] {
    handler_on<AboutPanelHandler>(*sharePannel).OpenAboutPanel();
  });
  play_click();
}

// The banner is hidden at once, while the card still has 1.2 s to slide; the panel is deactivated
// when the slide ends.
void MainMenuHandler::shareBackButton() {
  tween::local_move_x(card_of(*sharePannel), kCardClosedX, 1.2f).link(*this).on_complete([this] {
    sharePannel->set_active(false);
  });
  MonetizationManager::instance->HideBannerAd();
}

// Scales from whatever size the card has now, so the bounce shows only if the card was left
// smaller than 1. The tween is returned so that a caller can add its own completion step, as
// InfoButtonClick does.
engine::Tween MainMenuHandler::pop_card(engine::GameObject& panel, float duration) {
  panel.set_active(true);
  return tween::scale(card_of(panel), 1.0f, duration).ease(Ease::OutBounce).link(*this);
}

void MainMenuHandler::InfoButtonClick() {
  pop_card(*InfoPannel, 0.25f).on_complete([this] {
    handler_on<InfoPannelHandler>(*InfoPannel).InfoPannelOpening();
  });
  play_click();
}

void MainMenuHandler::TutorialButtonClick() { pop_card(*TutorialPannel, 0.25f); }

void MainMenuHandler::ChangeNameButtonClick() {
  pop_card(*ChangeNamePannel, 0.25f);
  play_click();
}

void MainMenuHandler::LeaderBoardButtonClick() {
  pop_card(*LeaderBoardPannel, 0.5f);
  play_click();
}

void MainMenuHandler::StoreButtonClick() {
  pop_card(*StorePannel, 0.5f);
  play_click();
}

void MainMenuHandler::PrivacyPolicyButtonClick() { engine::app::open_url(PrivacyPolicyLink); }

void MainMenuHandler::RateUsButtonClick() {
  engine::app::open_url(RateUsAndriod);
  play_click();
}

void MainMenuHandler::MoreGamesButtonClick() { engine::app::open_url(MoreAppAndriod); }

void MainMenuHandler::flip_switch(bool& status, const engine::Ref<engine::Button>& button,
                                  const engine::Ref<engine::Sprite>& on,
                                  const engine::Ref<engine::Sprite>& off, void (*apply)(bool),
                                  const char* label) {
  // The flag flips before the sprite check, so a press without sprites still counts for the next
  // one, though the channel and the log stay untouched.
  status = !status;
  if (!on && !off) return;
  image_of(*button).override_sprite = status ? on : off;
  apply(status);
  engine::log::info(std::string(label) + (status ? "True" : "False"));
}

// The lambda captures nothing, which lets it convert to the plain function pointer flip_switch
// takes. Passing a bool selects the setter among the MusicEnabled overloads.
void MainMenuHandler::MusicEnable() {
  flip_switch(
      musicStatus, MusicButton, MusicButtonEnable, MusicButtonDisable,
      [](bool on) { sound().MusicEnabled(on); }, "Music Status");
}

void MainMenuHandler::EffectsEnable() {
  flip_switch(
      effectStatus, EffectsButton, EffectButtonEnable, EffectButtonDisable,
      [](bool on) { sound().EffectsEnabled(on); }, "Effects Status");
}

// Plays only the click; the switching itself is done by MusicEnable.
void MainMenuHandler::MusicOnOffButtonClick() { play_click(); }

void MainMenuHandler::SoundOnOffButtonClick() { play_click(); }

void MainMenuHandler::MusicSliderChanger() { sound().MusicVolume(MusicSlider->value); }

void MainMenuHandler::SoundSliderChanger() { sound().EffectsVolume(SoundSlider->value); }

// The back end call takes no name, so the label, the record and the stored setting are all written
// before it.
void MainMenuHandler::UpdatePlayerName(std::string playerName) {
  NameText->text = playerName;
  Gdata->PlayerName = playerName;
  engine::settings().set_string("name", playerName);
  Gdata->SetPlayerName = true;
  PlayFabManager::Instance->UpdatePlayerDisplayName();
}

// Called when the leaderboard data arrives, not on a press, so this click can sound without any
// input from the player.
void MainMenuHandler::OnLeaderboardReadyToShow() {
  LeaderboardButton->interactable = true;
  play_click();
}

// Registers fields and methods under string names; a string changed alone no longer matches
// whatever refers to the old one. Each required() applies to the field just before it. The four
// switch sprites are left optional, which is why the code above copes with their absence, and so
// are the links and the two flags.
void MainMenuHandler::describe(engine::TypeBuilder<MainMenuHandler>& t) {
  using M = MainMenuHandler;
  t.field("RateUsAndriod", &M::RateUsAndriod)
      .field("MoreAppAndriod", &M::MoreAppAndriod)
      .field("LeaderboardButton", &M::LeaderboardButton)
      .required()
      .field("PlayButton", &M::PlayButton)
      .required()
      .field("NameText", &M::NameText)
      .required()
      .field("InfoPannel", &M::InfoPannel)
      .required()
      .field("TutorialPannel", &M::TutorialPannel)
      .required()
      .field("ChangeNamePannel", &M::ChangeNamePannel)
      .required()
      .field("StorePannel", &M::StorePannel)
      .required()
      .field("LeaderBoardPannel", &M::LeaderBoardPannel)
      .required()
      .field("SettingPannel", &M::SettingPannel)
      .required()
      .field("sharePannel", &M::sharePannel)
      .required()
      .field("PrivacyPolicyLink", &M::PrivacyPolicyLink)
      .field("Gdata", &M::Gdata)
      .required()
      .field("EffectsButton", &M::EffectsButton)
      .required()
      .field("MusicButton", &M::MusicButton)
      .required()
      .field("EffectButtonEnable", &M::EffectButtonEnable)
      .field("EffectButtonDisable", &M::EffectButtonDisable)
      .field("MusicButtonEnable", &M::MusicButtonEnable)
      .field("MusicButtonDisable", &M::MusicButtonDisable)
      .field("MusicSlider", &M::MusicSlider)
      .required()
      .field("SoundSlider", &M::SoundSlider)
      .required()
      .field("musicStatus", &M::musicStatus)
      .field("effectStatus", &M::effectStatus)
      .method("PlayButtonClick", &M::PlayButtonClick)
      .method("SettingsButtonClick", &M::SettingsButtonClick)
      .method("SettingBackButtn", &M::SettingBackButtn)
      .method("ShareButtonClick", &M::ShareButtonClick)
      .method("shareBackButton", &M::shareBackButton)
      .method("InfoButtonClick", &M::InfoButtonClick)
      .method("TutorialButtonClick", &M::TutorialButtonClick)
      .method("ChangeNameButtonClick", &M::ChangeNameButtonClick)
      .method("LeaderBoardButtonClick", &M::LeaderBoardButtonClick)
      .method("StoreButtonClick", &M::StoreButtonClick)
      .method("PrivacyPolicyButtonClick", &M::PrivacyPolicyButtonClick)
      .method("RateUsButtonClick", &M::RateUsButtonClick)
      .method("MoreGamesButtonClick", &M::MoreGamesButtonClick)
      .method("MusicEnable", &M::MusicEnable)
      .method("EffectsEnable", &M::EffectsEnable)
      .method("MusicOnOffButtonClick", &M::MusicOnOffButtonClick)
      .method("SoundOnOffButtonClick", &M::SoundOnOffButtonClick)
      .method("MusicSliderChanger", &M::MusicSliderChanger)
      .method("SoundSliderChanger", &M::SoundSliderChanger)
      .method("UpdatePlayerName", &M::UpdatePlayerName)
      .method("OnLeaderboardReadyToShow", &M::OnLeaderboardReadyToShow);
}

}  // namespace game

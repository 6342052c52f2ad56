// The main menu: opens its panels with tweens and hands each to the panel's own handler, works
// the music and effects switches and volumes, sets up the menu's adverts, and owns the player
// name's way from the change-name panel or the online profile to the label, the record, the
// stored settings and the back end.
#pragma once

#include <string>

#include "engine/core/behaviour.h"
#include "engine/tween/tween.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "engine/ui/slider.h"
#include "engine/ui/sprite.h"
#include "game/core/game_data.h"
#include "game/online/main_menu_link.h"

namespace game {

class MainMenuHandler : public engine::Behaviour, public MainMenuLink {
 public:
  // The slide positions of the settings and share cards (local X).
  static constexpr float kCardOpenX = -580.0f;
  static constexpr float kCardClosedX = -1339.0f;

  std::string RateUsAndriod;
  std::string MoreAppAndriod;
  engine::Ref<engine::Button> LeaderboardButton;
  engine::Ref<engine::GameObject> PlayButton;
  engine::Ref<engine::Text> NameText;
  engine::Ref<engine::GameObject> InfoPannel;
  engine::Ref<engine::GameObject> TutorialPannel;
  engine::Ref<engine::GameObject> ChangeNamePannel;
  engine::Ref<engine::GameObject> StorePannel;
  engine::Ref<engine::GameObject> LeaderBoardPannel;
  engine::Ref<engine::GameObject> SettingPannel;
  engine::Ref<engine::GameObject> sharePannel;
  std::string PrivacyPolicyLink;
  engine::Ref<GameData> Gdata;
  engine::Ref<engine::Button> EffectsButton;
  engine::Ref<engine::Button> MusicButton;
  engine::Ref<engine::Sprite> EffectButtonEnable;
  engine::Ref<engine::Sprite> EffectButtonDisable;
  engine::Ref<engine::Sprite> MusicButtonEnable;
  engine::Ref<engine::Sprite> MusicButtonDisable;
  // The live menu; a second menu created while one lives leaves it registered.
  static engine::Ref<MainMenuHandler> Instance;
  engine::Ref<engine::Slider> MusicSlider;
  engine::Ref<engine::Slider> SoundSlider;
  // What the menu believes the switches are; both start on with every menu, whatever the sound
  // manager holds, so the first press of either turns it off.
  bool musicStatus = true;
  bool effectStatus = true;

  void awake() override;
  void start() override;

  void PlayButtonClick();
  void SettingsButtonClick();
  // The end of the settings panel's closing sequence: the card slides out.
  void SettingBackButtn();
  void ShareButtonClick();
  // The end of the share panel's closing sequence.
  void shareBackButton();
  void InfoButtonClick();
  void TutorialButtonClick();
  void ChangeNameButtonClick();
  void LeaderBoardButtonClick();
  void StoreButtonClick();
  void PrivacyPolicyButtonClick();
  void RateUsButtonClick();
  void MoreGamesButtonClick();
  void MusicEnable();
  void EffectsEnable();
  void MusicOnOffButtonClick();
  void SoundOnOffButtonClick();
  void MusicSliderChanger();
  void SoundSliderChanger();

  // Shows the name, keeps it in the record and under the stored setting "name", marks the name
  // as chosen and sends it to the back end as the display name. The name is not checked here:
  // the change-name panel refuses an empty one before it calls.
  void UpdatePlayerName(std::string playerName) override;
  // A leaderboard has arrived: the leaderboard button may be used.
  void OnLeaderboardReadyToShow() override;

  static void describe(engine::TypeBuilder<MainMenuHandler>& t);

 private:
  // The switches' flags and pictures and the sliders as the sound manager has them now: an
  // earlier visit of the menu, or an earlier run, may have changed them.
  void show_sound_state();
  // Inverts `status` and, unless neither sprite is set, shows it on the button, switches the
  // channel and logs "<label>True" or "<label>False".
  void flip_switch(bool& status, const engine::Ref<engine::Button>& button,
                   const engine::Ref<engine::Sprite>& on, const engine::Ref<engine::Sprite>& off,
                   void (*apply)(bool), const char* label);
  // Activates a panel and scales its card to 1 with OutBounce.
  engine::Tween pop_card(engine::GameObject& panel, float duration);
};

}  // namespace game

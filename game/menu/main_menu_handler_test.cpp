// The main menu on the real "MainMenu" scene: its start-up, the switches and sliders, the name's
// way to the label, the record, the stored settings and the back end, and the panels the menu
// opens and closes itself.
#include "game/menu/main_menu_handler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/ui/graphic.h"
#include "engine/ui/input_field.h"
#include "engine/ui/slider.h"
#include "game/menu/about_panel_handler.h"
#include "game/menu/info_pannel_handler.h"
#include "game/menu/menu_test_support.h"
#include "game/menu/setting_panel_handler.h"

namespace game {
namespace {

using menu_test::MenuFixture;

// The helpers look objects up by scene id on each call and keep no references, so they also work
// after a test has changed scene. scale_of reads x alone, as the tweens here give one factor for
// the whole scale, and x_of reads the local position because the cards slide in local X.
class MainMenuTest : public MenuFixture {
 protected:
  MainMenuHandler& menu() { return component<MainMenuHandler>("menu"); }
  SoundManager& sound() { return *Singleton<SoundManager>::Instance(); }
  float scale_of(const char* id) { return object(id).transform().local_scale().x; }
  float x_of(const char* id) { return object(id).transform().local_position().x; }
};

// Covers start() as a whole: cursor, registration, music and adverts. The log capture is opened
// before the scene so that it holds the banner messages written during start-up.
TEST_F(MainMenuTest, StartPlaysTheMenuMusicAndMakesTheFourAdCallsInOrder) {
  engine::log::Capture log;
  engine::input().set_cursor_locked(true);  // as a level that used mouse look leaves it
  enter("MainMenu");
  EXPECT_FALSE(engine::input().cursor_locked());

  EXPECT_EQ(MainMenuHandler::Instance.get(), &menu());
  // The menu has two base classes, so its address as a MainMenuLink can differ from its address as
  // a MainMenuHandler. The cast gives the pointer that set_main_menu stored.
  EXPECT_EQ(main_menu(), static_cast<MainMenuLink*>(&menu()));

  const auto& events = audio().events();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front().kind, engine::AudioEventKind::Play);
  EXPECT_EQ(events.front().clip, "MainMenuClip");
  EXPECT_TRUE(events.front().loop);

  // The two messages differ by more than the word "big": that one also begins with a space. Both
  // iterators point into the same vector, so once neither is the end, comparing them compares the
  // order of the calls.
  auto texts = log.texts();
  auto small = std::find(texts.begin(), texts.end(), "Banner Show Hona Chahia");
  auto big = std::find(texts.begin(), texts.end(), " big Banner Show Hona Chahia");
  ASSERT_NE(small, texts.end());
  ASSERT_NE(big, texts.end());
  EXPECT_LT(small, big);

  MonetizationManager& ads = *MonetizationManager::instance;
  // The interstitial object exists as soon as start() has run, but it counts as loaded only after
  // the wait, so existence and loading are checked separately.
  ASSERT_TRUE(ads.interstitial);
  run(1.0);
  EXPECT_TRUE(ads.interstitial->is_loaded());
  EXPECT_TRUE(ads.rewardBasedVideoAd && ads.rewardBasedVideoAd->is_loaded());
  EXPECT_EQ(ads_->banners().size(), 2u);
}

// Samples the turning points of the yoyo: 0.95 at 0.75 s, 1.0 at 1.5 s and 0.95 again at 2.25 s.
// The third sample shows that a new cycle began. The tolerance allows for a frame that lands
// slightly off a turning point.
TEST_F(MainMenuTest, PlayButtonPulsesWithoutEnd) {
  enter("MainMenu");
  run(0.75);
  EXPECT_NEAR(scale_of("play_button"), 0.95f, 0.002f);
  run(0.75);
  EXPECT_NEAR(scale_of("play_button"), 1.0f, 0.002f);
  run(0.75);
  EXPECT_NEAR(scale_of("play_button"), 0.95f, 0.002f);
}

struct PlayCase {
  const char* name;
  double wait;  // before pressing: long enough for an interstitial to load, or not
  int interstitials;
};
// GoogleTest calls PrintTo to show a parameter in its messages; without it a plain struct is
// printed as raw bytes.
void PrintTo(const PlayCase& c, std::ostream* os) { *os << c.name; }

class PlayButton : public MainMenuTest, public ::testing::WithParamInterface<PlayCase> {};

// One body serves both cases: after 1 s an interstitial is ready and one is shown, after 0 s none
// is ready and none is shown. The scene change and the click must come out the same either way.
TEST_P(PlayButton, LoadsLevelSelectionWithTheClickWhetherOrNotAnAdIsReady) {
  enter("MainMenu");
  run(GetParam().wait);
  const int before = clicks();
  menu().PlayButtonClick();
  EXPECT_EQ(world().active_scene().name(), "MainMenu");  // the change waits for the frame's end
  EXPECT_EQ(clicks(), before + 1);
  // One frame is enough to carry out the change requested by the press.
  world().frame();
  EXPECT_EQ(world().active_scene().name(), "LevelSelection");
  EXPECT_EQ(ads_->fullscreen_shows(), GetParam().interstitials);
}

// The last argument turns each case name into the test's suffix. GoogleTest accepts only unique
// names of letters, digits and underscores there, so a new case needs such a name.
INSTANTIATE_TEST_SUITE_P(Ads, PlayButton,
                         ::testing::Values(PlayCase{"AdReady", 1.0, 1},
                                           PlayCase{"NothingReady", 0.0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The music and the effects switch behave alike, each on its own channel and flag.
struct SwitchCase {
  const char* name;
  void (MainMenuHandler::*press)();
  bool MainMenuHandler::*status;
  const char* button;
  // The getter and the setter below share one name in SoundManager. The types of these two members
  // choose the overload, which is why each case can list the same expression twice.
  bool (SoundManager::*channel_on)() const;
  void (SoundManager::*set_channel)(bool);
  const char* log_label;
  bool click_heard;  // through the scene's button
};
void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.name; }

class Switch : public MainMenuTest, public ::testing::WithParamInterface<SwitchCase> {
 protected:
  // The image sits on the same object as the button, so the button's id finds both.
  engine::Image& picture() { return component<engine::Image>(GetParam().button); }
};

// The channel is turned off behind the menu's back, after start() has read it as on, so the flag
// is still true. The first press makes it false and turns off a channel that is already off; the
// second makes it true and turns the channel on. This pins that a press inverts the menu's flag,
// not the channel's state.
TEST_P(Switch, FirstPressTurnsOffEvenWhenAlreadyOffAndTheSecondTurnsOn) {
  const SwitchCase& c = GetParam();
  enter("MainMenu");
  (sound().*c.set_channel)(false);
  engine::log::Capture log;

  (menu().*c.press)();
  EXPECT_FALSE(menu().*c.status);
  EXPECT_FALSE((sound().*c.channel_on)());
  // Stops the test here if no sprite was set, as the next line reads the sprite's name through the
  // reference.
  ASSERT_TRUE(picture().override_sprite);
  EXPECT_EQ(picture().override_sprite->name(), "MenuSwitchOff");
  EXPECT_TRUE(log.contains(std::string(c.log_label) + "False"));

  (menu().*c.press)();
  EXPECT_TRUE(menu().*c.status);
  EXPECT_TRUE((sound().*c.channel_on)());
  EXPECT_EQ(picture().override_sprite->name(), "MenuSwitchOn");
  EXPECT_TRUE(log.contains(std::string(c.log_label) + "True"));
}

// Without sprites flip_switch returns right after inverting the flag, so the channel stays on, the
// picture gets no override and nothing is logged under the label.
TEST_P(Switch, WithoutSpritesOnlyTheFlagFlipsAndTheNextPressStillSeesIt) {
  const SwitchCase& c = GetParam();
  enter("MainMenu");
  MainMenuHandler& m = menu();
  // All four sprites are cleared, not just the pair under test, so the same lines serve the music
  // case and the effects case.
  m.EffectButtonEnable = m.EffectButtonDisable = m.MusicButtonEnable = m.MusicButtonDisable =
      nullptr;
  engine::log::Capture log;

  (m.*c.press)();
  EXPECT_FALSE(m.*c.status);
  EXPECT_FALSE(picture().override_sprite);
  EXPECT_TRUE((sound().*c.channel_on)());
  EXPECT_EQ(log.count(std::string(c.log_label) + "False"), 0u);
  EXPECT_EQ(log.count(std::string(c.log_label) + "True"), 0u);

  // With the pictures back, the next press inverts the flag left by the last one: on again.
  m.EffectButtonEnable = m.MusicButtonEnable =
      world().assets().find<engine::Sprite>("sprite:MenuSwitchOn");
  // Only the last press logs: the flag went from true to false unseen, and now goes back to true
  // with its picture and its log line.
  m.EffectButtonDisable = m.MusicButtonDisable =
      world().assets().find<engine::Sprite>("sprite:MenuSwitchOff");
  (m.*c.press)();
  EXPECT_TRUE(m.*c.status);
  EXPECT_TRUE(log.contains(std::string(c.log_label) + "True"));
}

// Presses the real scene button instead of calling the method, so it also covers what the scene
// has bound to that button and in which order.
TEST_P(Switch, TheSceneButtonFlipsAndClicks) {
  const SwitchCase& c = GetParam();
  enter("MainMenu");
  settle();  // the leaderboard's arrival plays a click of its own
  menu().SettingsButtonClick();
  // The card is in after about 1.22 s and the rows follow, so 2.5 s leaves the panel fully open
  // before the press.
  run(2.5);
  const int before = clicks();
  component<engine::Button>(c.button).press();
  EXPECT_FALSE(menu().*c.status);
  // The scene binds the click after the switch: the effects switch has just silenced the
  // channel the click would play on, the music switch has not.
  EXPECT_EQ(clicks(), before + (c.click_heard ? 1 : 0));
}

// The two cases differ in the last value: a click is still heard after the music is switched off,
// but not after the effects are.
INSTANTIATE_TEST_SUITE_P(
    Channels, Switch,
    ::testing::Values(SwitchCase{"Music", &MainMenuHandler::MusicEnable,
                                 &MainMenuHandler::musicStatus, "music_button",
                                 &SoundManager::MusicEnabled, &SoundManager::MusicEnabled,
                                 "Music Status", true},
                      SwitchCase{"Effects", &MainMenuHandler::EffectsEnable,
                                 &MainMenuHandler::effectStatus, "effects_button",
                                 &SoundManager::EffectsEnabled, &SoundManager::EffectsEnabled,
                                 "Effects Status", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Follows the choices through both ways they can be lost: a new menu object after a scene change,
// and a new run that has only the stored settings. Each time the flags, pictures, sliders and
// sound manager must agree.
TEST_F(MainMenuTest, TheSettingsPanelShowsTheSoundAsItIsAfterAVisitElsewhereAndARestart) {
  enter("MainMenu");
  settle();
  menu().SettingsButtonClick();
  run(2.5);
  // Both switches start on, so one press each turns them off.
  component<engine::Button>("music_button").press();
  component<engine::Button>("effects_button").press();
  // The two volumes differ from each other, so a mix-up between the sliders or their stored values
  // would show.
  component<engine::Slider>("music_slider").set_value(0.3f);
  component<engine::Slider>("sound_slider").set_value(0.6f);
  component<SettingPanelHandler>("settings").CloseSettingPanel();
  // Closing takes about 2.8 s, with the rows leaving first and the card after them, so 3 s lets
  // the panel finish and deactivate before the scene changes.
  run(3.0);

  // Looks the menu up again on each call, because each scene entry builds a new one. A new menu's
  // flags are true until start() reads the sound manager, so finding them false proves that the
  // state was read back.
  auto expect_panel_shows_the_choices = [&](const char* when) {
    SCOPED_TRACE(when);
    menu().SettingsButtonClick();
    run(2.5);
    EXPECT_FALSE(menu().musicStatus);
    EXPECT_FALSE(menu().effectStatus);
    EXPECT_EQ(component<engine::Image>("music_button").override_sprite->name(), "MenuSwitchOff");
    EXPECT_EQ(component<engine::Image>("effects_button").override_sprite->name(), "MenuSwitchOff");
    EXPECT_FLOAT_EQ(component<engine::Slider>("music_slider").value, 0.3f);
    EXPECT_FLOAT_EQ(component<engine::Slider>("sound_slider").value, 0.6f);
    EXPECT_FALSE(sound().MusicEnabled());
    EXPECT_FALSE(sound().EffectsEnabled());
    EXPECT_FLOAT_EQ(sound().music_volume(), 0.3f);
    EXPECT_FLOAT_EQ(sound().effects_volume(), 0.6f);
  };
  enter("LevelSelection");
  enter("MainMenu");
  expect_panel_shows_the_choices("back from level selection");

  // The next run starts from what was stored; the master flag keeps its own key and meaning.
  EXPECT_EQ(store_.get_string("sounds_settings_key", "unset"), "True");
  // The flags are stored as the words "True" and "False", so the comparison is with text.
  EXPECT_EQ(store_.get_string("music_settings_key"), "False");
  EXPECT_EQ(store_.get_string("effects_settings_key"), "False");
  // Opens the game anew over the same store, so nothing but the stored settings carries the
  // choices across.
  open_game();
  enter("MainMenu");
  expect_panel_shows_the_choices("after a restart");
  // And the first press of a switch now turns it on.
  menu().MusicEnable();
  // Checks the audio source itself, not just the manager's answer. The restored flag was false, so
  // this single press turns it true.
  EXPECT_TRUE(channel("(AudioSource)BG").enabled());
}

// The changed and unchanged channels swap places between the two cases, so each slider is tested
// against the other's channel.
struct SliderCase {
  const char* name;
  const char* slider;
  const char* changed;
  const char* unchanged;
};
void PrintTo(const SliderCase& c, std::ostream* os) { *os << c.name; }

class VolumeSlider : public MainMenuTest, public ::testing::WithParamInterface<SliderCase> {};

// Both volumes are first set to 0.8, a value unlike the slider's 0.25, so a slider that moved both
// channels, or the wrong one, would be caught.
TEST_P(VolumeSlider, MovesOnlyItsOwnVolume) {
  const SliderCase& c = GetParam();
  enter("MainMenu");
  sound().MusicVolume(0.8f);
  sound().EffectsVolume(0.8f);
  // set_value notifies, unlike the call show_sound_state uses, so this runs the callback bound to
  // the slider and reaches the sound manager.
  component<engine::Slider>(c.slider).set_value(0.25f);
  EXPECT_FLOAT_EQ(channel(c.changed).volume(), 0.25f);
  EXPECT_FLOAT_EQ(channel(c.unchanged).volume(), 0.8f);
}

INSTANTIATE_TEST_SUITE_P(
    Sliders, VolumeSlider,
    ::testing::Values(SliderCase{"Music", "music_slider", "(AudioSource)BG", "(AudioSource)FG"},
                      SliderCase{"Effects", "sound_slider", "(AudioSource)FG", "(AudioSource)BG"}),
    [](const auto& info) { return std::string(info.param.name); });

// Starts from a saved record and lets the online profile deliver the name by itself; the test
// never calls UpdatePlayerName directly.
TEST_F(MainMenuTest, ANameFromTheOnlineProfileReachesLabelRecordSettingsAndBackEnd) {
  // SetPlayerName is saved as false, so finding it true later shows that UpdatePlayerName ran and
  // that the record was not merely restored. The two raw strings are joined by the compiler into a
  // single JSON text.
  store_.set_string("GameData", R"({"LevelCompleted":2,"TotalScores":40,"Coins":0,"Cash":0,)"
                                R"("PlayerName":"Mira","SetPlayerName":false})");
  engine::log::Capture log;
  enter("MainMenu");  // the profile restores the saved record before its first frame

  auto& data = *world().assets().find<GameData>("asset:GameData");
  EXPECT_EQ(component<engine::Text>("name_text").text, "Mira");
  EXPECT_EQ(data.PlayerName, "Mira");
  EXPECT_TRUE(data.SetPlayerName);
  // This key is separate from the saved record, and UpdatePlayerName writes it, so it shows that
  // the name went through the menu.
  EXPECT_EQ(store_.get_string("name"), "Mira");
  EXPECT_TRUE(log.contains("Setting player display name"));

  settle();  // the name waited for the login and went with it
  EXPECT_FALSE(PlayFabManager::Instance->display_name_pending());
  auto texts = log.texts();
  // Compares only the beginning of the message, so whatever follows it in the log line does not
  // matter.
  EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const std::string& t) {
    return t.starts_with("DisPlay Name Updated Sucessfully");
  }));
}

// The button is disabled until the leaderboard arrives during settle(). The single extra click
// comes from OnLeaderboardReadyToShow, which is why tests that count clicks over a longer time
// settle first.
TEST_F(MainMenuTest, TheArrivingLeaderboardEnablesItsButtonWithAClick) {
  enter("MainMenu");
  auto& button = component<engine::Button>("leaderboardbutton");
  EXPECT_FALSE(button.interactable);
  const int before = clicks();
  settle();
  EXPECT_TRUE(button.interactable);
  EXPECT_EQ(clicks(), before + 1);
}

// Walks the settings panel through one whole opening and closing, stopping between the stages. The
// waits add up the tween lengths of the menu and of the panel's handler, so a changed duration in
// either has to be matched here.
TEST_F(MainMenuTest, SettingsCardSlidesInItsRowsFollowAndClosingTakesAllAway) {
  enter("MainMenu");
  settle();  // the leaderboard's arrival plays a click of its own
  engine::log::Capture log;
  const int before = clicks();
  menu().SettingsButtonClick();
  EXPECT_TRUE(object("settings").active_self());
  EXPECT_TRUE(log.contains(" big Banner Show Hona Chahia"));
  EXPECT_EQ(clicks(), before + 1);

  // The panel's scaling, the card's slide and a small margin, 1.24 s together. Finished tweens
  // rest exactly on their targets, so the checks need no tolerance of their own.
  run(0.02 + 1.2 + 0.02);
  EXPECT_FLOAT_EQ(scale_of("settings"), 1.0f);
  EXPECT_FLOAT_EQ(x_of("settings_card"), MainMenuHandler::kCardOpenX);
  // Falls between two rows: the sound row has reached full size and the music row has not, which
  // shows that they appear one after the other.
  run(0.25);
  EXPECT_FLOAT_EQ(scale_of("settings_sound"), 1.0f);
  EXPECT_LT(scale_of("settings_music"), 1.0f);
  run(0.5);
  EXPECT_FLOAT_EQ(scale_of("settings_music"), 1.0f);
  EXPECT_FLOAT_EQ(scale_of("settings_back"), 1.0f);

  // The close begins in the panel's handler, which plays the click and shrinks the rows; the
  // menu's SettingBackButtn then moves the card.
  component<SettingPanelHandler>("settings").CloseSettingPanel();
  EXPECT_EQ(clicks(), before + 2);
  run(0.75 + 0.02);
  for (const char* id : {"settings_back", "settings_music", "settings_sound"})
    EXPECT_FLOAT_EQ(scale_of(id), 0.0f) << id;
  EXPECT_TRUE(object("settings").active_self());  // the card is still sliding out
  // The menu's part of the close: 2 s for the slide, 0.02 s for the panel's shrinking and a margin
  // for the frames around them.
  run(2.0 + 0.02 + 0.05);
  EXPECT_FLOAT_EQ(x_of("settings_card"), MainMenuHandler::kCardClosedX);
  EXPECT_FLOAT_EQ(scale_of("settings"), 0.0f);
  EXPECT_FALSE(object("settings").active_self());
  EXPECT_EQ(clicks(), before + 2);  // the menu's own part of the close plays nothing
}

TEST_F(MainMenuTest, ClosingTheSharePanelDestroysTheSmallBanner) {
  enter("MainMenu");
  run(1.0);
  ASSERT_EQ(ads_->banners().size(), 2u);

  menu().ShareButtonClick();
  // The card's slide of 2 s, then 0.5 s in which the logo and the back button grow, plus a margin.
  run(2.0 + 0.5 + 0.05);
  EXPECT_FLOAT_EQ(x_of("share_card"), MainMenuHandler::kCardOpenX);
  EXPECT_FLOAT_EQ(scale_of("share_logo"), 1.0f);
  EXPECT_FLOAT_EQ(scale_of("share_back"), 1.0f);

  engine::log::Capture log;
  component<AboutPanelHandler>("share").CloseAboutButton();
  // The panel's handler first takes its own pieces away for 0.5 s and then calls shareBackButton.
  // The banner goes at the start of the slide, so the message is expected before the card has
  // left.
  run(0.5 + 0.05);
  EXPECT_TRUE(log.contains("Banner Destroyed"));
  run(1.2 + 0.05);
  EXPECT_FALSE(object("share").active_self());
  EXPECT_FLOAT_EQ(x_of("share_card"), MainMenuHandler::kCardClosedX);
  // One banner must be left, and its place in the top right corner tells which of the two
  // survived.
  ASSERT_EQ(ads_->banners().size(), 1u);
  EXPECT_EQ(ads_->banners().begin()->second.layout.anchor, sdk::ads::ScreenAnchor::TopRight);

  // Opening the share panel again does not bring the banner back; only the menu's start does.
  menu().ShareButtonClick();
  // Longer than the whole opening, which takes about 2.5 s, so a banner requested at any stage of
  // it would have been counted.
  run(3.0);
  EXPECT_EQ(ads_->banners().size(), 1u);
}

// Follows the information panel through opening, closing and a second opening. The menu only
// bounces the card in; the logo, the buttons' fills and the back button are the work of
// InfoPannelHandler.
TEST_F(MainMenuTest, InformationPanelGrowsItsLogoFillsItsButtonsAndEmptiesThemOnClose) {
  enter("MainMenu");
  settle();  // the leaderboard's arrival plays a click of its own
  const int before = clicks();
  menu().InfoButtonClick();
  EXPECT_EQ(clicks(), before + 1);
  // The card takes 0.25 s and the logo another 0.25 s, with a small margin. The logo ends at 1.3,
  // larger than its card's scale of 1.
  run(0.25 + 0.25 + 0.02);
  EXPECT_FLOAT_EQ(scale_of("info_card"), 1.0f);
  EXPECT_FLOAT_EQ(scale_of("info_logo"), 1.3f);
  auto fill = [&](const char* id) { return component<engine::Image>(id).fill_amount(); };
  // The three buttons fill one after another, 0.2 s each. After the first 0.2 s one is full and
  // the last is not, and the back button stays hidden until all are full, after 0.6 s.
  run(0.2);
  EXPECT_FLOAT_EQ(fill("info_facebook"), 1.0f);
  EXPECT_LT(fill("info_twitter"), 1.0f);
  EXPECT_FALSE(object("info_back").active_self());
  run(0.4 + 0.02);
  EXPECT_FLOAT_EQ(fill("info_youtube"), 1.0f);
  EXPECT_FLOAT_EQ(fill("info_twitter"), 1.0f);
  EXPECT_TRUE(object("info_back").active_self());

  component<InfoPannelHandler>("info").InfoPannelClose();
  run(0.5 + 0.02);
  EXPECT_FALSE(object("info").active_self());
  EXPECT_FALSE(object("info_back").active_self());
  // The fills are emptied a little after the panel has been deactivated, so they need this further
  // wait. They are zero again before the next opening fills them.
  run(0.1 + 0.02);
  for (const char* id : {"info_facebook", "info_youtube", "info_twitter"})
    EXPECT_FLOAT_EQ(fill(id), 0.0f) << id;
  // Closing leaves the logo at its full size; the card's zero scale is what hides the panel's
  // content and lets the next opening bounce in again.
  EXPECT_FLOAT_EQ(scale_of("info_logo"), 1.3f);
  EXPECT_FLOAT_EQ(scale_of("info_card"), 0.0f);
  EXPECT_EQ(clicks(), before + 1);

  menu().InfoButtonClick();  // the next opening scales the card back
  run(0.3);
  EXPECT_FLOAT_EQ(scale_of("info_card"), 1.0f);
}

// Panels that the menu only scales in: how long the card takes and whether a click plays.
struct PopCase {
  const char* name;
  void (MainMenuHandler::*open)();
  const char* panel;
  const char* card;
  double seconds;
  int clicks;
};
void PrintTo(const PopCase& c, std::ostream* os) { *os << c.name; }

class PopPanel : public MainMenuTest, public ::testing::WithParamInterface<PopCase> {};

// Clicks are compared right after the call, before any frame runs, so a click from an arriving
// leaderboard can't slip into the count.
TEST_P(PopPanel, ActivatesAndBouncesTheCardIn) {
  const PopCase& c = GetParam();
  enter("MainMenu");
  const int before = clicks();
  (menu().*c.open)();
  EXPECT_TRUE(object(c.panel).active_self());
  EXPECT_EQ(clicks(), before + c.clicks);
  // Samples 0.05 s before the end and then 0.02 s after it: for a 0.25 s card that is at 0.20 s
  // and 0.27 s, for a 0.5 s card at 0.45 s and 0.52 s. A bounce curve touches its target before
  // the end, so moving the first sample can make the check fail.
  run(c.seconds - 0.05);
  EXPECT_NE(scale_of(c.card), 1.0f);
  run(0.07);
  EXPECT_FLOAT_EQ(scale_of(c.card), 1.0f);
}

// The tutorial is the one panel of the four that opens without a click.
INSTANTIATE_TEST_SUITE_P(
    Panels, PopPanel,
    ::testing::Values(PopCase{"Tutorial", &MainMenuHandler::TutorialButtonClick, "tutorial",
                              "tutorial_card", 0.25, 0},
                      PopCase{"ChangeName", &MainMenuHandler::ChangeNameButtonClick, "change_name",
                              "change_name_card", 0.25, 1},
                      PopCase{"Leaderboard", &MainMenuHandler::LeaderBoardButtonClick,
                              "leaderboard", "lb_card", 0.5, 1},
                      PopCase{"Store", &MainMenuHandler::StoreButtonClick, "store", "store_card",
                              0.5, 1}),
    [](const auto& info) { return std::string(info.param.name); });

struct LinkCase {
  const char* name;
  void (MainMenuHandler::*press)();
  const char* url;
  int clicks;
};
void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }

class MenuLink : public MainMenuTest, public ::testing::WithParamInterface<LinkCase> {};

// The expected addresses are the values set in the scene, so the test fails if either the scene's
// text or the method's choice of field changes. Exactly one address may be opened for each press.
TEST_P(MenuLink, OpensItsLink) {
  const LinkCase& c = GetParam();
  enter("MainMenu");
  const int before = clicks();
  (menu().*c.press)();
  ASSERT_EQ(opened().size(), 1u);
  EXPECT_EQ(opened()[0], c.url);
  EXPECT_EQ(clicks(), before + c.clicks);
}

// Of the three links only the rating one plays a click.
INSTANTIATE_TEST_SUITE_P(
    Links, MenuLink,
    ::testing::Values(LinkCase{"RateUs", &MainMenuHandler::RateUsButtonClick,
                               "market://details?id=com.nightshadegames.creak", 1},
                      LinkCase{"MoreGames", &MainMenuHandler::MoreGamesButtonClick,
                               "market://search?q=pub:Nightshade%20Games", 0},
                      LinkCase{"Privacy", &MainMenuHandler::PrivacyPolicyButtonClick,
                               "https://nightshade-games.example/creak/privacy", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Adds the second component to a live scene by hand; awake() must then return early and leave both
// ways to the menu, the static instance and the link, on the first one.
TEST_F(MainMenuTest, ASecondMenuLeavesTheFirstRegistered) {
  enter("MainMenu");
  MainMenuHandler& first = menu();
  engine::GameObject& copy = world().create_object("SecondMenu");
  copy.add_component<MainMenuHandler>();
  EXPECT_EQ(MainMenuHandler::Instance.get(), &first);
  EXPECT_EQ(main_menu(), static_cast<MainMenuLink*>(&first));
}

}  // namespace
}  // namespace game

// The two calls that the online profile and the leaderboard view make into the main menu. The
// menu implements MainMenuLink and registers itself; both callers reach it only through here,
// so this folder needs nothing from the menu's.
//
//   class MainMenuHandler : public engine::Behaviour, public game::MainMenuLink { ... };
//   void MainMenuHandler::awake() { Instance = this; game::set_main_menu(this); }
#pragma once

#include <string>

#include "engine/core/game_object.h"

namespace game {

class MainMenuLink {
 public:
  // Shows the name, keeps it in the record and the stored settings, sends the display name.
  virtual void UpdatePlayerName(std::string playerName) = 0;
  // Lets the player open the leaderboard.
  virtual void OnLeaderboardReadyToShow() = 0;

 protected:
  ~MainMenuLink() = default;
};

// Registers the main menu: a component that also implements MainMenuLink (anything else is
// logged as an error and leaves no menu registered). Null clears the registration. The
// registration is weak, like a Ref: it lapses when the component is destroyed.
void set_main_menu(engine::Component* menu);

// The registered menu; null when none is registered or it has been destroyed.
MainMenuLink* main_menu();

// The registered menu; throws engine::MissingReference when there is none.
MainMenuLink& require_main_menu();

}  // namespace game

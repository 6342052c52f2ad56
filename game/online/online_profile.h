// What the online profile knows for the whole run: the login, the player's back-end id, the
// device texts, the requests it fills in, the display name waiting for a login, and which
// PlayFabManager the back end's answers reach. One per world, held by the OnlineProfile system,
// so it outlives the main menu scene whose PlayFabManager binds to it.
#pragma once

#include <memory>
#include <string>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "sdk/backend/client.h"

namespace game {

class PlayFabManager;

// The profile's state. The lasting fields of PlayFabManager are views of the first eight
// members, under the same names.
struct ProfileState {
  bool IsLogin = false;
  std::string DeviceId;
  std::string DeviceName;
  std::string OS;
  std::string _playFabUserIdentifier;
  sdk::backend::LoginWithCustomIdRequest customIDRequest;
  sdk::backend::LoginWithAndroidDeviceIdRequest AndriodDeviceRequest;
  sdk::backend::UpdateUserTitleDisplayNameRequest UpdateTitleNameRequest;

  // The back end has yet to take the player's display name (refused before a login, or failed).
  bool display_name_pending = false;
  // The player chose a name before a login let it through.
  bool chosen_name_unsaved = false;
  // Above zero while a merge hands a record's name to the menu: a display name refused then is
  // a copy of a record coming back, not a name the player has just chosen.
  int merging_name = 0;

  // The manager that the answers reach (the registered one).
  engine::Ref<PlayFabManager> bound;
};

class OnlineProfile final : public engine::System {
 public:
  // The world's profile, made on first use.
  static OnlineProfile& of(engine::World& world) { return world.system<OnlineProfile>(); }
  // The profile of the current world; a profile of its own when there is no world.
  static std::shared_ptr<ProfileState> current_state();

  const std::shared_ptr<ProfileState>& state() const { return state_; }

  // Binds a manager that has just woken. It takes the registration (PlayFabManager::Instance)
  // when none is registered or the registered manager's scene has been unloaded; the manager it
  // replaces is destroyed. Either way the manager survives scene changes: the registered one
  // stays reachable while no menu is loaded, and a second one keeps the registration as it is.
  // Returns whether `manager` took the registration.
  bool bind(PlayFabManager& manager);

  void scene_unloaded(engine::World& world, engine::Scene& scene) override;

 private:
  std::shared_ptr<ProfileState> state_ = std::make_shared<ProfileState>();
  // The scene the registered manager came with; null once it has been unloaded.
  const engine::Scene* home_ = nullptr;
};

}  // namespace game

#include "game/online/online_profile.h"

#include "engine/core/log.h"
#include "game/online/play_fab_manager.h"

namespace game {

std::shared_ptr<ProfileState> OnlineProfile::current_state() {
  engine::World* world = engine::World::current();
  return world ? of(*world).state() : std::make_shared<ProfileState>();
}

bool OnlineProfile::bind(PlayFabManager& manager) {
  engine::World& world = manager.game_object().world();
  if (manager.profile_state() != state_) {
    // Made while another world was current: its fields show a profile of their own.
    engine::log::error("PlayFabManager on '" + manager.game_object().path() +
                       "' was made outside its world and keeps a profile of its own");
  }
  PlayFabManager* registered = PlayFabManager::Instance.get();
  const bool registration_gone = !registered || !home_ || registered->profile_state() != state_;
  if (registration_gone) {
    // The registered manager went with its scene (or there was none): take its place.
    if (registered && registered != &manager && registered->profile_state() == state_)
      world.destroy(registered->game_object());
    home_ = manager.game_object().scene();
    PlayFabManager::Instance = &manager;
    state_->bound = &manager;
  }
  world.dont_destroy_on_load(manager.game_object());
  return registration_gone;
}

void OnlineProfile::scene_unloaded(engine::World&, engine::Scene& scene) {
  if (&scene == home_) home_ = nullptr;
}

}  // namespace game

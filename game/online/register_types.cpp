/*
 * Puts two enumerations and then three classes into the type registry. The login providers take
 * their registered names from the SDK's own name function, while the statistics' names are spelled
 * out here, so a new enumerator of either kind has to be added to its list by hand.
 */
#include "game/online/register_types.h"

#include <string>
#include <utility>
#include <vector>

#include "game/online/leaderboard_manager.h"
#include "game/online/play_fab_manager.h"
#include "game/online/player_data.h"

namespace game::online {

void register_types(engine::TypeRegistry& registry) {
  using sdk::backend::LoginProvider;
  std::vector<std::pair<std::string, LoginProvider>> providers;
  for (LoginProvider p :
       {LoginProvider::CustomId, LoginProvider::AndroidDevice, LoginProvider::IosDevice,
        LoginProvider::GameCenter, LoginProvider::GooglePlay}) {
    // The explicit std::string gives the pair its own copy of the name.
    providers.emplace_back(std::string(sdk::backend::login_provider_name(p)), p);
  }
  registry.add_enum<LoginProvider>("LoginProvider", std::move(providers));
  registry.add_enum<PlayFabStats>("PlayFabStats", {{"GameData", PlayFabStats::GameData},
                                                   {"TotalScore", PlayFabStats::TotalScore}});
  registry.add<PlayerData>("PlayerData");
  registry.add<PlayFabManager>("PlayFabManager");
  registry.add<LeaderboardManager>("LeaderboardManager");
}

}  // namespace game::online

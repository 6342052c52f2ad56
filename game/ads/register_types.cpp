/*
 * Adds two enumerations and the manager type to the registry passed in. Each enumerator is paired
 * with its own name as a string, so a position is known by name and not by number.
 */
#include "game/ads/register_types.h"

#include "game/ads/monetization_manager.h"

namespace game::ads {

void register_types(engine::TypeRegistry& registry) {
  registry.add_enum<BannerAdPos>("BannerAdPos", {{"Bottom", BannerAdPos::Bottom},
                                                 {"BottomLeft", BannerAdPos::BottomLeft},
                                                 {"BottomRight", BannerAdPos::BottomRight},
                                                 {"Center", BannerAdPos::Center},
                                                 {"Top", BannerAdPos::Top},
                                                 {"TopLeft", BannerAdPos::TopLeft},
                                                 {"TopRight", BannerAdPos::TopRight}});
  using sdk::ads::AdPosition;
  // The SDK's enumeration has the same seven names as BannerAdPos but is a separate type, so it
  // needs its own entry. The order differs between the lists; only the pairing of string and
  // enumerator matters.
  registry.add_enum<AdPosition>("AdPosition", {{"Top", AdPosition::Top},
                                               {"Bottom", AdPosition::Bottom},
                                               {"TopLeft", AdPosition::TopLeft},
                                               {"TopRight", AdPosition::TopRight},
                                               {"BottomLeft", AdPosition::BottomLeft},
                                               {"BottomRight", AdPosition::BottomRight},
                                               {"Center", AdPosition::Center}});
  registry.add<MonetizationManager>("MonetizationManager");
}

}  // namespace game::ads

// The ad manager loaded from scene data, as the first scene that uses it carries it, with a
// stand-in for the main menu that makes the menu's calls before its first frame.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/core/world.h"
#include "engine/scene/scene_loader.h"
#include "game/ads/ads_test_support.h"
#include "game/ads/monetization_manager.h"
#include "tests/support/source_tree.h"
#include "tests/support/test_world.h"

namespace game {
namespace {

using ads_test::RewardListener;

class ManagerFromSceneData : public ::testing::Test {
 protected:
  ManagerFromSceneData() {
    ads_test::register_types_once();
    world.set_clock(std::make_unique<engine::FixedStepClock>(0.1));
    sdk::ads::HouseAdConfig c;
    c.first = {1, 0.5, 5};
    c.tessel = {1, 0.5, 5};
    c.units = {{"banner", sdk::ads::AdFormat::Banner, {}},
               {"big", sdk::ads::AdFormat::Banner, {}},
               {"inter", sdk::ads::AdFormat::Interstitial, {}},
               {"reward", sdk::ads::AdFormat::Rewarded, {"coins", 3}}};
    c.game_ids = {"game"};
    c.placements = {{"video", sdk::ads::AdFormat::Interstitial, {}},
                    {"rewardedVideo", sdk::ads::AdFormat::Rewarded, {}},
                    {"banner", sdk::ads::AdFormat::Banner, {}}};
    c.default_placement = "video";
    sdk::ads::Creative banner{"b", sdk::ads::AdFormat::Banner, "B", "", "", ""};
    sdk::ads::Creative full{"f", sdk::ads::AdFormat::Interstitial, "F", "", "", ""};
    sdk::ads::Creative rewarded{"r", sdk::ads::AdFormat::Rewarded, "R", "", "", ""};
    c.creatives = {banner, full, rewarded};
    presenter = &ads_test::install_recorded_house_ads(world, c);
  }

  // Reads the same file on each call under the given scene name, so a second call brings a second
  // manager into the world. Problems in the data fail the test with their text. The scene outlives
  // the local loader, so a reference to it can be returned.
  engine::Scene& load(const std::string& name) {
    const std::filesystem::path root = creak_test::source_dir() / "game/ads/testdata";
    engine::SceneLoader loader(world, {name, -1, root / "menu_with_ads.json", root});
    loader.step();
    for (auto& p : loader.problems()) ADD_FAILURE() << p.text();
    EXPECT_TRUE(loader.ok());
    engine::Scene& scene = *loader.scene();
    loader.activate();
    return scene;
  }

  creak_test::TestWorld test_world;
  engine::World& world = test_world.world();
  sdk::ads::RecordingPresenter* presenter = nullptr;
};

TEST_F(ManagerFromSceneData, FieldsComeFromTheDataAndTheMenuPutsUpBothBanners) {
  load("MainMenu");
  MonetizationManager* m = MonetizationManager::instance.get();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->BannerAdID, "banner");
  EXPECT_EQ(m->BannerAdPosition, BannerAdPos::TopLeft);
  EXPECT_EQ(m->game_object().scene(), &world.persistent_scene());
  // Seven frames make 0.7 s, enough for the 0.5 s loads to be answered.
  world.run_frames(7);
  ASSERT_EQ(presenter->banners().size(), 2u);
  std::vector<sdk::ads::BannerLayout> layouts;
  for (auto& [id, b] : presenter->banners()) layouts.push_back(b.layout);
  // The data sets BannerAdPosition to TopLeft, yet the small banner is expected at BottomRight:
  // that field does not decide where it stands.
  EXPECT_EQ(layouts,
            (std::vector<sdk::ads::BannerLayout>{{sdk::ads::ScreenAnchor::BottomRight, 320, 50},
                                                 {sdk::ads::ScreenAnchor::TopRight, 300, 250}}));
  EXPECT_TRUE(m->interstitial->is_loaded());
  EXPECT_TRUE(m->rewardBasedVideoAd->is_loaded());

  // The reward reaches the child that listens for it.
  m->ShowRewardeVideoAd();
  world.run_frames(60);
  auto* listener = m->game_object().get_component_in_children<RewardListener>();
  ASSERT_TRUE(listener);
  EXPECT_EQ(listener->calls, 1);
}

TEST_F(ManagerFromSceneData, TheManagerOutlivesItsSceneAndALaterCopyRemovesItself) {
  engine::Scene& menu = load("MainMenu");
  world.run_frames(1);
  MonetizationManager* first = MonetizationManager::instance.get();
  // Waking moved the object to the persistent scene, so unloading the menu must leave it and the
  // instance pointer alone.
  world.unload_scene(menu);
  EXPECT_EQ(MonetizationManager::instance, first);

  load("MainMenuAgain");
  // The second manager's removal of itself takes effect within this frame, before the managers are
  // counted.
  world.run_frames(1);
  EXPECT_EQ(MonetizationManager::instance, first);
  EXPECT_EQ(world.find_objects_of_type<MonetizationManager>().size(), 1u);
}

}  // namespace
}  // namespace game

/*
 * Shows house ads in a live world and checks what a player would see and touch: rectangles on the
 * screen, what a raycast hits, and which clicks get through. The fixture hands the house a
 * presenter and lays a scene button under the ads; each test then loads ads through the house,
 * steps frames, and inspects the overlay by pointer or by object path. Frames must be run between
 * steps, because the tests expect loads, removals and callbacks to have landed only after them.
 */
#include "sdk/ads/ui_presenter.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/world.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"
#include "sdk/ads/house_network.h"

namespace sdk::ads {
namespace {

using engine::Rect;

// The button called Behind covers the whole screen, so it tells whether an ad lets a touch
// through: a click reaches it and raises behind_clicks only where nothing above it takes the
// press.
class UiPresenterTest : public ::testing::Test {
 protected:
  UiPresenterTest() {
    // Each frame is a tenth of a second, so ten frames make one second of the rewarded countdown.
    world.set_clock(std::make_unique<engine::FixedStepClock>(0.1));
    world.screen() = {1920, 1080};  // twice the reference resolution
    HouseAdConfig c;
    c.first = {1, 0.1, 5};
    c.units = {{"b", AdFormat::Banner, {}},
               {"i", AdFormat::Interstitial, {}},
               {"r", AdFormat::Rewarded, {"coins", 1}}};
    Creative banner{"cb", AdFormat::Banner, "Banner", "text", "", ""};
    Creative full{"ci", AdFormat::Interstitial, "Full", "text", "", "https://example.test"};
    Creative rewarded{"cr", AdFormat::Rewarded, "Reward", "text", "", ""};
    rewarded.seconds = 3;
    c.creatives = {banner, full, rewarded};
    house.configure(c);
    auto p = std::make_unique<UiPresenter>(world);
    // The raw pointer is taken before ownership moves to the house; it is good only while the
    // house keeps this presenter.
    presenter = p.get();
    house.set_presenter(std::move(p));

    // A scene's own UI, under the ads: one button over the whole screen.
    auto& canvas = world.create_object("SceneCanvas");
    // Any order below UiPresenter::kSortingOrder would do; 10 leaves the scene under the overlay's
    // 30000.
    canvas.add_component<engine::Canvas>().sorting_order = 10;
    auto& b = world.create_object("Behind", &canvas.transform());
    b.add_component<engine::RectTransform>().stretch_to_parent();
    b.add_component<engine::Image>();
    b.add_component<engine::Button>().onClick.add_listener([this] { ++behind_clicks; });
    behind = &b;
  }

  // The object must carry a RectTransform, as the result of the lookup is used unchecked.
  Rect screen_rect(engine::GameObject* go) {
    return go->get_component<engine::RectTransform>()->screen_rect();
  }
  // Two frames run whether or not the click was accepted, so its effects have settled before the
  // caller looks.
  bool click(engine::GameObject& go) {
    std::string why;
    bool ok = engine::click_object(world, go, why);
    world.run_frames(2);
    return ok;
  }
  // The caller must keep the returned pointer for as long as it works with the ad; the two frames
  // give the load time to finish.
  std::shared_ptr<InterstitialAd> loaded_interstitial() {
    auto ad = house.first().create_interstitial("i");
    ad->load_ad(AdRequest::Builder().build());
    world.run_frames(2);
    return ad;
  }

  // Declared before house, which is initialised from it.
  engine::World world;
  HouseAds& house = house_ads(world);
  UiPresenter* presenter = nullptr;
  engine::GameObject* behind = nullptr;
  int behind_clicks = 0;
};

// At twice the reference resolution, the 640 by 100 pixel banner is 320 by 50 reference pixels.
// Bottom right puts its left edge at 1920 - 640 = 1280. The larger one is 600 by 500, so its
// corner is at 1320 and 1080 - 500 = 580, with y growing upwards.
TEST_F(UiPresenterTest, BannersStandAtTheirCornersAtTheirSizes) {
  auto small = house.first().create_banner_view("b", kBannerSize, AdPosition::BottomRight);
  auto big = house.first().create_banner_view("b", kMediumRectangleSize, AdPosition::TopRight);
  small->load_ad(AdRequest::Builder().build());
  big->load_ad(AdRequest::Builder().build());
  world.run_frames(2);
  ASSERT_TRUE(presenter->overlay());
  EXPECT_EQ(presenter->overlay()->scene(), &world.persistent_scene());
  EXPECT_GT(presenter->overlay()->get_component<engine::Canvas>()->sorting_order, 10);

  auto* banners = presenter->overlay()->transform().find("Banners");
  ASSERT_TRUE(banners);
  // The children follow the order in which the banners were made and loaded: small first, then
  // big.
  ASSERT_EQ(banners->child_count(), 2);
  EXPECT_EQ(screen_rect(&banners->child(0).game_object()), (Rect{1280, 0, 640, 100}));
  EXPECT_EQ(screen_rect(&banners->child(1).game_object()), (Rect{1320, 580, 600, 500}));
  EXPECT_EQ(banners->find("Banner_bottom-right"), &banners->child(0));
  EXPECT_EQ(banners->find("Banner_top-right"), &banners->child(1));

  // Hiding takes the banner's object out of the layer, which the count shows after one frame, and
  // leaves the other banner standing.
  small->hide();
  world.run_frames(1);
  EXPECT_EQ(banners->child_count(), 1);
  EXPECT_EQ(banners->find("Banner_bottom-right"), nullptr);
}

TEST_F(UiPresenterTest, ABannerTakesPressesOnlyWhenItCarriesALink) {
  std::vector<std::string> opened;
  house.set_url_opener([&](const std::string& url) { opened.push_back(url); });
  auto& ui = world.system<engine::UiSystem>();
  for (const char* link : {"", "https://example.test/banner"}) {
    SCOPED_TRACE(link);
    // Starts from the current configuration and replaces only the creatives, so the ad units stay
    // as the fixture set them.
    HouseAdConfig c = house.config();
    c.creatives = {Creative{"cb", AdFormat::Banner, "Banner", "text", "", link}};
    house.configure(c);
    auto banner = house.first().create_banner_view("b", kBannerSize, AdPosition::BottomRight);
    banner->load_ad(AdRequest::Builder().build());
    world.run_frames(2);
    auto* shown = world.find("HouseAdsOverlay/Banners/Banner_bottom-right");
    ASSERT_TRUE(shown);
    // The point (1900, 50) lies inside the banner, which spans x from 1280 to 1920 and y from 0 to
    // 100; (100, 50) lies left of it and must reach the scene in both passes.
    engine::GameObject* under =
        ui.raycast({1900, 50}).graphic ? &ui.raycast({1900, 50}).graphic->game_object() : nullptr;
    EXPECT_EQ(&ui.raycast({100, 50}).graphic->game_object(), behind);
    if (*link) {
      EXPECT_EQ(under, shown);  // over its own rectangle only
      EXPECT_TRUE(click(*shown));
      EXPECT_EQ(opened, std::vector<std::string>{link});
    } else {
      EXPECT_EQ(under, behind);
      EXPECT_TRUE(click(*behind));
      EXPECT_EQ(behind_clicks, 1);
    }
    // Takes the banner away before the next pass, which looks up its own banner under the same
    // object name.
    banner->destroy();
    world.run_frames(1);
  }
}

TEST_F(UiPresenterTest, AFullscreenAdTakesEveryTouchUntilItsCloseButtonIsClicked) {
  auto ad = loaded_interstitial();
  int closed = 0;
  ad->on_ad_closed.add([&](AdObject&, const AdEventArgs&) { ++closed; });
  // The ad is up as soon as show returns; no frame is run before the checks.
  ad->show();
  ASSERT_TRUE(presenter->fullscreen());
  EXPECT_EQ(screen_rect(presenter->fullscreen()), (Rect{0, 0, 1920, 1080}));

  auto& ui = world.system<engine::UiSystem>();
  // The centre and two opposite corners stand for the whole screen. Only the canvas of the hit is
  // compared, so it may be the backdrop or any widget on it.
  for (engine::Vec2 p : {engine::Vec2{10, 10}, {960, 540}, {1910, 1070}}) {
    auto hit = ui.raycast(p);
    ASSERT_TRUE(hit.graphic);
    EXPECT_EQ(engine::root_canvas_of(hit.graphic->game_object()),
              presenter->overlay()->get_component<engine::Canvas>());
  }
  std::string why;
  EXPECT_FALSE(engine::click_object(world, *behind, why));
  ASSERT_TRUE(presenter->close_button());
  EXPECT_EQ(world.find("HouseAdsOverlay/Fullscreen/Interstitial/Close"),
            &presenter->close_button()->game_object());
  // In screen pixels the button is 112 square and 24 from the top and right edges, so it starts at
  // (1784, 944); in reference pixels that is 56 and 12.
  EXPECT_EQ(screen_rect(&presenter->close_button()->game_object()),
            (Rect{1920 - 24 - 112, 1080 - 24 - 112, 112, 112}));

  ASSERT_TRUE(click(presenter->close_button()->game_object()));
  EXPECT_FALSE(presenter->fullscreen());
  EXPECT_FALSE(house.fullscreen_showing());
  // One more frame is run before the count, to let the closed event arrive.
  world.run_frames(1);
  EXPECT_EQ(closed, 1);
  EXPECT_TRUE(click(*behind));
  EXPECT_EQ(behind_clicks, 1);
}

TEST_F(UiPresenterTest, LearnMoreOpensTheLink) {
  std::vector<std::string> opened;
  house.set_url_opener([&](const std::string& url) { opened.push_back(url); });
  auto ad = loaded_interstitial();
  ad->show();
  // The button is present because the interstitial creative in the fixture carries a link.
  auto* more = presenter->fullscreen()->transform().find("LearnMore");
  ASSERT_TRUE(more);
  EXPECT_TRUE(click(more->game_object()));
  EXPECT_EQ(opened, std::vector<std::string>{"https://example.test"});
  EXPECT_TRUE(presenter->fullscreen());  // the ad stays up
}

TEST_F(UiPresenterTest, RewardedVideoShowsItsCountdownAndClosesItself) {
  auto& video = house.first().rewarded_video();
  int rewards = 0;
  video.on_ad_rewarded.add([&](AdObject&, const Reward&) { ++rewards; });
  video.load_ad(AdRequest::Builder().build(), "r");
  world.run_frames(2);
  video.show();
  ASSERT_TRUE(presenter->countdown_text());
  // The creative's seconds is 3. Ten frames bring the text to 2, and twenty more complete the
  // three seconds, at which point the ad goes without a click.
  EXPECT_EQ(presenter->countdown_text()->text, "Reward in 3");
  world.run_frames(10);
  EXPECT_EQ(presenter->countdown_text()->text, "Reward in 2");
  world.run_frames(20);
  EXPECT_FALSE(presenter->fullscreen());
  world.run_frames(1);
  EXPECT_EQ(rewards, 1);
}

TEST_F(UiPresenterTest, ReplacingThePresenterTakesItsOverlayAway) {
  auto banner = house.first().create_banner_view("b", kBannerSize, AdPosition::Top);
  banner->load_ad(AdRequest::Builder().build());
  world.run_frames(2);
  ASSERT_TRUE(presenter->overlay());
  // The fixture's pointer is not used after this, since its presenter has been replaced; the
  // overlay is looked up by name instead.
  house.set_presenter(std::make_unique<RecordingPresenter>());
  world.run_frames(1);
  EXPECT_EQ(world.find("HouseAdsOverlay"), nullptr);
}

}  // namespace
}  // namespace sdk::ads

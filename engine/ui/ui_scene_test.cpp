// The UI set up entirely from scene data: widgets, their fields, sprite assets and the bindings
// of clicks and value changes, then driven through injected input.
#include <gtest/gtest.h>

#include "engine/scene/content.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/scene_test_support.h"
#include "engine/ui/slider.h"
#include "engine/ui/ui_test_support.h"

using namespace engine;

namespace {

// Records what the scene's bindings deliver. music starts at -1, a value the slider in this test
// does not send, so a binding that never ran cannot pass for one that did.
struct MenuHandler : Behaviour {
  int level = 0;
  float music = -1;
  int toggles = 0;
  void SetLevel(int v) { level = v; }
  void SetMusic(float v) { music = v; }
  void Toggle() { ++toggles; }
  static void describe(TypeBuilder<MenuHandler>& t) {
    t.method("SetLevel", &MenuHandler::SetLevel)
        .method("SetMusic", &MenuHandler::SetMusic)
        .method("Toggle", &MenuHandler::Toggle);
  }
};

class UiSceneTest : public engine::testing::UiTest {
 protected:
  // The scene data names the handler by this string, so the type has to be registered before the
  // loader reads menu.json.
  UiSceneTest() { types().add<MenuHandler>("UiSceneTest.MenuHandler"); }
  void write(const std::string& name, const std::string& text) { dir_.write(name, text); }
  scene_test::TempDir dir_;
};

TEST_F(UiSceneTest, AMenuBuiltFromDataClicksAndSlides) {
  write("assets/sprites.json", R"({"assets": [
    {"type": "Sprite", "name": "MusicOn", "shape": "Circle", "glyph": "M", "color": "#20c040"},
    {"type": "Sprite", "name": "MusicOff", "shape": "RoundedRect", "corner_radius": 0.3}]})");
  // The bindings name their target in two ways: "@menu" gives only the object, while
  // "@menu:UiSceneTest.MenuHandler" also gives the component. Toggle has no "arg", SetLevel
  // carries 2, and SetMusic is left to receive the slider's own value.
  write("menu.json", R"({"objects": [
    {"id": "menu", "name": "Menu", "components": [{"type": "UiSceneTest.MenuHandler"}]},
    {"id": "canvas", "name": "Canvas", "components": [
       {"type": "RectTransform"},
       {"type": "Canvas", "sorting_order": 1, "reference_resolution": [1920, 1080]}],
     "children": [
       {"id": "play", "name": "Play", "transform": {"position": [0, -200, 0]}, "components": [
          {"type": "RectTransform", "size_delta": [300, 100]},
          {"type": "Image", "sprite": "sprite:MusicOn", "override_sprite": "sprite:MusicOff",
           "color": [1, 1, 1, 0.5]},
          {"type": "Button", "onClick": [{"target": "@menu", "method": "SetLevel", "arg": 2},
                                         {"target": "@menu:UiSceneTest.MenuHandler",
                                          "method": "Toggle"}]}]},
       {"id": "music", "name": "Music", "transform": {"position": [0, 200, 0]}, "components": [
          {"type": "RectTransform", "size_delta": [400, 40]},
          {"type": "Image", "image_type": "Filled", "fill_method": "Horizontal",
           "fill_amount": 0.5},
          {"type": "Slider", "value": 0.5,
           "onValueChanged": [{"target": "@menu", "method": "SetMusic"}]}]}]}]})");
  std::vector<LoadProblem> problems;
  // Assets go in before the scene that refers to them by name. Problems from both steps land in
  // one list and are all reported before ASSERT_TRUE ends the test.
  load_shared_assets(dir_.path() / "assets", dir_.path(), world.assets(), problems);
  SceneLoader loader(world, SceneSource{"Menu", 1, dir_.path() / "menu.json", dir_.path()});
  loader.step();
  for (const LoadProblem& p : loader.problems()) problems.push_back(p);
  for (const LoadProblem& p : problems) ADD_FAILURE() << p.text();
  ASSERT_TRUE(loader.ok());
  {
    World::Batch batch(world);
    loader.activate();
  }

  GameObject& play = *loader.ids().at("play");
  Image& image = *play.get_component<Image>();
  // The override sprite is the one shown, while the sprite field keeps the Circle it was loaded
  // with.
  ASSERT_NE(image.active_sprite(), nullptr);
  EXPECT_EQ(image.active_sprite()->name(), "MusicOff");
  EXPECT_EQ(image.sprite->shape, SpriteShape::Circle);
  EXPECT_FLOAT_EQ(image.alpha(), 0.5f);
  // The canvas centre is (960, 540) and y grows upwards: the centre of Play is (960, 340), and
  // half of 300 by 100 taken off gives the corner (810, 290).
  EXPECT_EQ(image.pixel_rect(), (Rect{810, 290, 300, 100}));

  auto& menu = *loader.ids().at("menu")->get_component<MenuHandler>();
  // One tap runs both bindings of the button, in this case one with an argument and one without.
  tap(px({0, -200}));
  EXPECT_EQ(menu.level, 2);
  EXPECT_EQ(menu.toggles, 1);

  Slider& music = *loader.ids().at("music")->get_component<Slider>();
  EXPECT_FLOAT_EQ(music.value, 0.5f);
  // The slider is 400 wide and centred on x = 0, so it runs from -200 to 200, and (100 + 200) /
  // 400 = 0.75.
  tap(px({100, 200}));  // three quarters along
  EXPECT_FLOAT_EQ(music.value, 0.75f);
  EXPECT_FLOAT_EQ(menu.music, 0.75f);
  // The slider's data names no fill, so the Filled image on the same object keeps its own 0.5 when
  // the value moves.
  EXPECT_FLOAT_EQ(music.get_component<Image>()->fill_amount(), 0.5f);
}

}  // namespace

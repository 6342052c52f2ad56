// Materials as shared assets and cameras, renderers, lights and render settings in scene
// files, read by the scene loader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/register_types.h"
#include "engine/render/render_system.h"
#include "engine/scene/scene_test_support.h"

using namespace engine;

namespace {

// Tests write JSON files with write(), read them with load() and inspect the resulting world_. The
// rendering types have to be registered before load(), because the files name them.
class RenderSceneData : public scene_test::SceneDataTest {
 protected:
  void SetUp() override { render::register_types(types()); }
};

TEST_F(RenderSceneData, SceneFilesDescribeEverythingARendererDraws) {
  // Assets live in a file of their own and are picked up by name: "material:Night Sky" in the
  // scene refers to the first entry here.
  write("assets/materials.json", R"({"assets": [
    {"type": "Material", "name": "Night Sky", "shader": "Skybox",
     "floats": [{"name": "_Rotation", "value": 0}, {"name": "_Exposure", "value": 0.8}]},
    {"type": "Material", "name": "Bulb", "colors": [{"name": "_Color", "value": "#808080"}]}]})");
  // "@moon:Light" points at the Light component of the object whose id is "moon". The id is
  // separate from the name "Moon", which the lookups further down use.
  write("s.json", R"({"objects": [
    {"name": "Settings", "components": [
      {"type": "RenderSettings", "sky_material": "material:Night Sky", "fog": true,
       "fog_mode": "Linear", "fog_start": 5, "fog_end": 25, "ambient_color": [0.1, 0.1, 0.2],
       "sun": "@moon:Light"}]},
    {"id": "moon", "name": "Moon", "transform": {"rotation": [50, -30, 0]}, "components": [
      {"type": "Light", "light_type": "Directional", "color": [0.6, 0.7, 1], "intensity": 0.4,
       "shadows": "Soft"}]},
    {"name": "Main Camera", "tag": "MainCamera", "components": [
      {"type": "Camera", "fov": 75, "near": 0.1, "far": 300, "clear_flags": "SolidColor",
       "clear_color": [0, 0, 0, 1], "viewport": {"x": 0, "y": 0, "width": 1, "height": 1}}]},
    {"name": "LightBulb", "transform": {"position": [0, 2, 6]}, "components": [
      {"type": "MeshRenderer", "mesh": "Sphere", "material": "material:Bulb",
       "cast_shadows": false},
      {"type": "Light", "light_type": "Spot", "range": 8, "spot_angle": 70}]}]})");
  // Comparing the whole list, not just its size, prints whatever load() returned when the test
  // fails, and the assert stops before the pointers below are used.
  ASSERT_EQ(load(), std::vector<std::string>{});

  RenderSettings* settings = RenderSettings::active(world_);
  ASSERT_NE(settings, nullptr);
  ASSERT_NE(settings->sky_material(), nullptr);
  EXPECT_EQ(settings->sky_material()->shader(), "Skybox");
  EXPECT_FLOAT_EQ(settings->sky_material()->get_float("_Exposure"), 0.8f);
  // Distance 15 lies halfway between fog_start 5 and fog_end 25: (25 - 15) / (25 - 5) = 0.5. Being
  // the midpoint, it does not show which way the factor runs.
  EXPECT_FLOAT_EQ(settings->fog_factor(15), 0.5f);
  EXPECT_EQ(settings->sun(), world_.find("Moon")->get_component<Light>());
  EXPECT_EQ(settings->sun()->shadows(), LightShadows::Soft);

  Camera* cam = Camera::main(world_);
  ASSERT_NE(cam, nullptr);
  EXPECT_EQ(cam->game_object().name(), "Main Camera");
  EXPECT_EQ(cam->fov(), 75.0f);
  EXPECT_EQ(cam->clear_flags(), CameraClearFlags::SolidColor);

  // Only LightBulb has a MeshRenderer, so one entry is expected; the other objects carry settings,
  // a light and a camera.
  auto list = world_.system<RenderSystem>().draw_list(*cam);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].mesh, MeshKind::Sphere);
  // Hex 80 is 128, so "#808080" must arrive as 128 / 255, about 0.502, with no colour space
  // conversion on the way.
  EXPECT_NEAR(list[0].material->color().r, 128.0f / 255, 1e-6);
  EXPECT_FALSE(list[0].cast_shadows);
  Light* spot = world_.find("LightBulb")->get_component<Light>();
  EXPECT_EQ(spot->light_type(), LightType::Spot);
  EXPECT_EQ(spot->spot_angle(), 70.0f);
  // The moon's directional light and the bulb's spot light. The bulb's object holds a renderer and
  // a light side by side, and both must be registered.
  EXPECT_EQ(world_.system<RenderSystem>().lights().size(), 2u);
}

TEST_F(RenderSceneData, MaterialsCarryTextureRecipesAndRoomsComeFromTheScene) {
  // The three textures take different routes: "_MainTex" is read back through base_map(),
  // "_BumpMap" through normal_map(), and "_Sign", which is loaded from a file, through
  // find_texture().
  write("assets/materials.json", R"({"assets": [
    {"type": "Material", "name": "Boards", "textures": [
      {"name": "_MainTex", "recipe": {"kind": "Planks", "color": "#6a4a30", "count": 6, "seed": 3},
       "tiling": [2, 3], "world_space": true},
      {"name": "_Sign", "file": "textures/sign.png", "wrap": "Clamp"},
      {"name": "_BumpMap", "recipe": {"kind": "Planks", "count": 6}, "strength": 2.5}]}]})");
  // The floor and the lamp have only "Hall" in common; "Kitchen" comes first in the lamp's list,
  // so matching the first room alone would not be enough.
  write("s.json", R"({"objects": [
    {"name": "Floor", "components": [
      {"type": "MeshRenderer", "mesh": "Plane", "material": "material:Boards", "rooms": ["Hall"]}]},
    {"name": "Lamp", "components": [{"type": "Light", "rooms": ["Kitchen", "Hall"]}]}]})");
  ASSERT_EQ(load(), std::vector<std::string>{});
  auto* floor = world_.find("Floor")->get_component<MeshRenderer>();
  const Material* m = floor->drawn_material();
  ASSERT_NE(m, nullptr);
  const MaterialTexture* base = m->base_map();
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(base->recipe.kind, TextureKind::Planks);
  EXPECT_EQ(base->recipe.count, 6);
  EXPECT_EQ(base->tiling, (Vec2{2, 3}));
  EXPECT_TRUE(base->world_space);
  // The file gives no wrap for this texture, so this checks the default, while "_Sign" below sets
  // its own.
  EXPECT_EQ(base->wrap, TextureWrap::Repeat);
  const MaterialTexture* sign = m->find_texture("_Sign");
  ASSERT_NE(sign, nullptr);
  EXPECT_EQ(sign->file, "textures/sign.png");
  EXPECT_EQ(sign->wrap, TextureWrap::Clamp);
  ASSERT_NE(m->normal_map(), nullptr);
  EXPECT_EQ(m->normal_map()->recipe.kind, TextureKind::Planks);
  EXPECT_EQ(m->normal_map()->strength, 2.5f);
  auto* lamp = world_.find("Lamp")->get_component<Light>();
  EXPECT_TRUE(lamp->lights_rooms(floor->room_mask()));
  // Guards the check above: a renderer in no room is reached by every light, so that check would
  // also pass if the floor's rooms had been lost.
  EXPECT_NE(floor->room_mask(), 0u);
  // Three mentions but two distinct names: "Hall" must share one entry between renderer and light,
  // or their masks could not meet.
  EXPECT_EQ(world_.system<RenderSystem>().room_count(), 2u);
}

}  // namespace

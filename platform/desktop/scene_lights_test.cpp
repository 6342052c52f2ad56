/*
 * Places lights around a unit box at the origin and compares the names pick_lights returns, in
 * order. The cases cover strength order and the limit, layers and dark lights, and room masks
 * obtained from the world's render system.
 */
#include "platform/desktop/scene_lights.h"

#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/render/render_system.h"

namespace platform {
namespace {

using engine::Light;
using engine::LightType;
using engine::Vec3;

class SceneLights : public ::testing::Test {
 protected:
  // Also appends the light to all, so the order of the add calls is the order pick_lights sees;
  // directional lights keep it in the result.
  Light& add(const char* name, LightType type, Vec3 at, float range = 10, float intensity = 1) {
    engine::GameObject& go = world.create_object(name);
    go.transform().set_position(at);
    Light& l = go.add_component<Light>();
    l.set_light_type(type);
    l.set_range(range);
    l.set_intensity(intensity);
    all.push_back(&l);
    return l;
  }
  std::vector<std::string> names(const std::vector<const Light*>& lights) {
    std::vector<std::string> out;
    for (const Light* l : lights) out.emplace_back(l->game_object().name());
    return out;
  }
  engine::World world;
  std::vector<Light*> all;
  // Distances count from the box's surface, so a light at x = 3 is 2.5 away.
  engine::Bounds box{{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}};
};

TEST_F(SceneLights, KeepsDirectionalLightsAndNearbyOnesStrongestFirst) {
  add("far point", LightType::Point, {20, 0, 0}, 10);
  add("near spot", LightType::Spot, {3, 0, 0}, 10);
  add("sun", LightType::Directional, {0, 100, 0});
  add("touching", LightType::Point, {1.5f, 0, 0}, 10);
  add("edge", LightType::Point, {0, 5.4f, 0}, 5);
  // The far point is 19.5 away with a range of 10 and drops out. The rest score 1 / 1.25 = 0.8 for
  // touching, 1 / 2.56 = 0.39 for near spot and about 0.04 for edge, which is 4.9 away with a
  // range of 5.
  EXPECT_EQ(names(pick_lights(all, box, 0, 8)),
            (std::vector<std::string>{"sun", "touching", "near spot", "edge"}));
  EXPECT_EQ(names(pick_lights(all, box, 0, 2)), (std::vector<std::string>{"sun", "touching"}));
}

TEST_F(SceneLights, LeavesOutLightsThatSkipTheLayerOrAreOff) {
  add("ui only", LightType::Directional, {}).set_culling_mask(1u << 5);
  add("dark", LightType::Point, {1, 0, 0}, 10, 0);
  add("lamp", LightType::Point, {1, 0, 0});
  EXPECT_EQ(names(pick_lights(all, box, 0, 8)), (std::vector<std::string>{"lamp"}));
  EXPECT_EQ(names(pick_lights(all, box, 5, 8)), (std::vector<std::string>{"ui only", "lamp"}));
}

TEST_F(SceneLights, ARoomLightReachesOnlyMeshesOfItsRoomsAndThoseInNone) {
  // The three local lights stand 0.5, 0.7 and 0.9 from the box with equal range and intensity, so
  // whichever survive the room test come out in the order they were added.
  add("kitchen lamp", LightType::Point, {1, 0, 0}).set_rooms({"Kitchen"});
  add("hall lamp", LightType::Point, {1.2f, 0, 0}).set_rooms({"Hall", "Stairs"});
  add("torch", LightType::Spot, {1.4f, 0, 0});
  add("moon", LightType::Directional, {}).set_rooms({"Attic"});
  auto& rs = world.system<engine::RenderSystem>();
  struct Case {
    std::vector<std::string> rooms;
    std::vector<std::string> lit_by;
  };
  const Case cases[] = {
      {{"Kitchen"}, {"kitchen lamp", "torch"}},
      {{"Stairs"}, {"hall lamp", "torch"}},
      {{"Kitchen", "Hall"}, {"kitchen lamp", "hall lamp", "torch"}},  // the wall between
      {{"Attic"}, {"moon", "torch"}},
      {{"Cellar"}, {"torch"}},
      {{}, {"moon", "kitchen lamp", "hall lamp", "torch"}},  // a thing that moves about
  };
  for (const Case& c : cases)
    EXPECT_EQ(names(pick_lights(all, box, 0, 8, rs.room_mask(c.rooms))), c.lit_by)
        << (c.rooms.empty() ? "no room" : c.rooms[0]);
}

}  // namespace
}  // namespace platform

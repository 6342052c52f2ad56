/*
 * Exercises the render system through a real World: objects are created with components, and the
 * tests read back the lists, matrices, batches and chosen cameras. The shared fixture supplies a
 * world with one camera at the origin looking along +Z, and a helper that places renderers.
 * Expected names come in the order of switching on, since that is the order the lists keep. Later
 * fixtures build on the same one to run tables of fog and light-range cases, and a counting
 * backend checks the frame's path from the world to the renderer.
 */
#include "engine/render/render_system.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "engine/render/register_types.h"

using namespace engine;

namespace {

class RenderSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    render::register_types(types());
    world.screen() = {800, 600};
    cam = &world.create_object("Cam").add_component<Camera>();
    // The far plane at 100 is what the distances 150 and 100.4 below are measured against.
    cam->set_clip_planes(0.3f, 100);
  }
  MeshRenderer& renderer(const char* name, Vec3 at, MeshKind kind = MeshKind::Box) {
    auto& go = world.create_object(name);
    go.transform().set_position(at);
    auto& r = go.add_component<MeshRenderer>();
    r.set_mesh(kind);
    return r;
  }
  std::vector<std::string> drawn() const {
    std::vector<std::string> out;
    for (const DrawItem& d : world.find_system<RenderSystem>()->draw_list(*cam))
      out.push_back(d.renderer->game_object().name());
    return out;
  }
  World world;
  Camera* cam = nullptr;
};

TEST_F(RenderSystemTest, DrawListHoldsWhatTheCameraCanSee) {
  renderer("Ahead", {0, 0, 10});
  renderer("Behind", {0, 0, -10});
  renderer("BeyondFar", {0, 0, 150});
  renderer("FarLeft", {-100, 0, 10});
  renderer("StraddlesTheEdge", {-14, 0, 10}, MeshKind::Plane);  // 10 wide, reaches into view
  // A unit box centred at 100.4 spans z from 99.9 to 100.9, across the far plane at 100.
  renderer("AtTheFarPlane", {0, 0, 100.4f});                    // its near face is inside
  // These two stand well inside the view; they are missing from the result because they are
  // switched off, not because of culling.
  renderer("Off", {0, 0, 5}).set_enabled(false);
  renderer("Inactive", {0, 0, 6}).game_object().set_active(false);
  auto& hidden = renderer("OtherLayer", {0, 0, 7});
  hidden.game_object().set_layer(8);
  cam->set_culling_mask(~(1u << 8));
  EXPECT_EQ(drawn(), (std::vector<std::string>{"Ahead", "StraddlesTheEdge", "AtTheFarPlane"}));
  cam->set_culling_mask(~0u);
  EXPECT_EQ(drawn().size(), 4u);
}

TEST_F(RenderSystemTest, DrawItemsCarryWhatARendererNeeds) {
  Material stone("Stone");
  auto& r = renderer("Pillar", {1, 2, 20}, MeshKind::Cylinder);
  r.transform().set_local_scale({1, 3, 1});
  r.set_shared_material(&stone);
  r.set_cast_shadows(false);
  auto list = world.system<RenderSystem>().draw_list(*cam);
  ASSERT_EQ(list.size(), 1u);
  const DrawItem& d = list[0];
  EXPECT_EQ(d.mesh, MeshKind::Cylinder);
  EXPECT_EQ(d.material, &stone);
  EXPECT_FALSE(d.cast_shadows);
  EXPECT_NEAR(d.view_depth, 20, 1e-4);
  // The cylinder reaches 1 above and below its centre, so a y scale of 3 about height 2 gives -1
  // to 5.
  EXPECT_NEAR(d.bounds.min.y, 2 - 3, 1e-4);
  EXPECT_NEAR(d.bounds.max.y, 2 + 3, 1e-4);
  // The point is scaled to (0, 3, 0), then moved by (1, 2, 20).
  EXPECT_EQ(d.model.transform_point({0, 1, 0}), (Vec3{1, 5, 20}));
  // Asking for material() makes the renderer draw with one of its own in place of the shared
  // stone, and the next list must show it.
  r.material();
  EXPECT_NE(world.system<RenderSystem>().draw_list(*cam)[0].material, &stone);
}

TEST_F(RenderSystemTest, RoomsAreBitsOfTheWorldsRoomTable) {
  auto& rs = world.system<RenderSystem>();
  auto& floor = renderer("Floor", {0, 0, 10});
  floor.set_rooms({"Kitchen"});
  auto& wall = renderer("Wall", {0, 0, 12});
  wall.set_rooms({"Hall", "Kitchen"});
  auto& lamp = world.create_object("Lamp").add_component<Light>();
  lamp.set_rooms({"Hall"});
  // Kitchen is the first name met and takes bit 0, Hall the next and takes bit 1, so a wall in
  // both has 1 + 2 = 3.
  EXPECT_EQ(floor.room_mask(), 1u);
  EXPECT_EQ(wall.room_mask(), 3u);
  EXPECT_EQ(lamp.room_mask(), 2u);
  EXPECT_FALSE(lamp.lights_rooms(floor.room_mask()));
  EXPECT_TRUE(lamp.lights_rooms(wall.room_mask()));
  // An empty mask means in no room, and a light limited to rooms still reaches that.
  EXPECT_TRUE(lamp.lights_rooms(0));
  EXPECT_EQ(rs.room_mask({}), 0u);
  EXPECT_EQ(rs.room_count(), 2u);
  auto list = rs.draw_list(*cam);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].rooms, 1u);
  EXPECT_EQ(list[1].rooms, 3u);
  // Past 64 names the bits come round again: a light then reaches more rooms, never fewer.
  std::vector<std::string> many;
  for (int i = 0; i < 70; ++i) many.push_back("Room " + std::to_string(i));
  // Two names are already in the table, so these take places 2 to 71: 2 to 63 fill the upper bits,
  // and 64 to 71 wrap round to bits 0 to 7.
  EXPECT_EQ(rs.room_mask(many), ~std::uint64_t{0});
  EXPECT_EQ(rs.room_mask({"Room 62"}), std::uint64_t{1} << 0);  // the 65th name
}

TEST_F(RenderSystemTest, ASpotLightsShadowProjectionCoversItsCone) {
  auto& go = world.create_object("Torch");
  go.transform().set_position({1, 2, 3});
  go.transform().set_rotation(Quat::euler(90, 0, 0));  // straight down
  auto& torch = go.add_component<Light>();
  torch.set_light_type(LightType::Spot);
  torch.set_spot_angle(60);
  torch.set_range(10);
  Mat4 m = torch.spot_view_projection();
  auto ndc = [&](Vec3 p) {
    Vec4 c = m * Vec4{p.x, p.y, p.z, 1};
    return Vec3{c.x / c.w, c.y / c.w, c.z / c.w};
  };
  Vec3 below = ndc({1, -3, 3});
  EXPECT_NEAR(below.x, 0, 1e-4);
  EXPECT_NEAR(below.y, 0, 1e-4);
  EXPECT_GT(below.z, -1);
  EXPECT_LT(below.z, 1);
  // On the cone's edge, 30 degrees off the axis, and beyond the range.
  float edge = 5 * std::tan(30 * kDegToRad);
  // The edge point is 5 * tan 30, about 2.89, to the side. Taking the larger of x and y spares the
  // test from knowing which way the map is turned about the axis.
  EXPECT_NEAR(std::max(std::abs(ndc({1 + edge, -3, 3}).x), std::abs(ndc({1 + edge, -3, 3}).y)), 1,
              1e-3);
  EXPECT_GT(ndc({1, -9, 3}).z, 1);
  EXPECT_LT(ndc({1, 1.99f, 3}).z, -1);  // nearer than its near plane
}

TEST_F(RenderSystemTest, AMoonsShadowBoxHoldsTheViewAndTheCastersAndHoldsStillAsTheCameraTurns) {
  auto& moon_go = world.create_object("Moon");
  moon_go.transform().set_rotation(Quat::euler(40, 30, 0));
  auto& moon = moon_go.add_component<Light>();
  moon.set_light_type(LightType::Directional);
  cam->transform().set_position({0, 1.6f, 0});
  const Bounds house{{-20, 0, -20}, {20, 6, 20}};
  auto ndc = [](const Mat4& m, Vec3 p) {
    Vec4 c = m * Vec4{p.x, p.y, p.z, 1};
    return Vec3{c.x / c.w, c.y / c.w, c.z / c.w};
  };
  auto inside = [&](const Mat4& m, Vec3 p) {
    Vec3 q = ndc(m, p);
    return std::abs(q.x) <= 1 && std::abs(q.y) <= 1 && std::abs(q.z) <= 1;
  };
  const float distance = 15;
  Mat4 m = directional_shadow_matrix(moon, *cam, house, distance, 1024);
  // What the camera sees within the distance is in the box; far beyond it, across, is not.
  const Mat4 to_world = cam->view_matrix().inverse();
  const float th = std::tan(cam->fov() * 0.5f * kDegToRad), a = cam->aspect();
  // Four corners of the picture at three depths: the near plane, 5, and the full shadow distance.
  for (float z : {0.3f, 5.0f, distance})
    for (float sx : {-1.0f, 1.0f})
      for (float sy : {-1.0f, 1.0f}) {
        Vec3 p = to_world.transform_point({sx * z * th * a, sy * z * th, z});
        // Points above the house are skipped: the box starts at the caster nearest the light, so a
        // view point higher up may rightly fall outside it.
        if (p.y >= 0 && p.y <= 6) {
          EXPECT_TRUE(inside(m, p)) << p.x << "," << p.y << "," << p.z;
        }
      }
  EXPECT_FALSE(inside(m, {0, 1, 60}));
  // Every corner of the house lies between the near side (towards the moon) and the far side,
  // so a roof can shade a floor; a point straight out towards the moon is nearer than -1.
  for (int i = 0; i < 8; ++i) {
    Vec3 c{(i & 1) ? house.max.x : house.min.x, (i & 2) ? house.max.y : house.min.y,
           (i & 4) ? house.max.z : house.min.z};
    float z = ndc(m, c).z;
    EXPECT_GE(z, -1) << i;
    EXPECT_LE(z, 1) << i;
  }
  EXPECT_LT(ndc(m, Vec3{0, 2, 0} - moon.direction() * 60).z, -1);
  // Turning the camera keeps the box's size: a world point keeps its place in the map to
  // within the whole-texel moves (the edges do not crawl); a small house is covered exactly.
  auto texel_of = [](const Mat4& mm, Vec3 p, float size) {
    Vec4 c = mm * Vec4{p.x, p.y, p.z, 1};
    return Vec2{(c.x * 0.5f + 0.5f) * size, (c.y * 0.5f + 0.5f) * size};
  };
  Vec2 before = texel_of(m, {1, 0, 4}, 1024);
  // A turn moves the ball's centre by an amount that need not be a whole number of texels, which
  // is what the snapping has to absorb.
  cam->transform().set_rotation(Quat::euler(0, 7, 0));
  Mat4 turned = directional_shadow_matrix(moon, *cam, house, distance, 1024);
  Vec2 after = texel_of(turned, {1, 0, 4}, 1024);
  // Only the fraction of the move is kept: a shift of 3.01 texels leaves 0.01. Whole steps are
  // allowed, parts of one are not.
  float fx = (after.x - before.x) - std::round(after.x - before.x);
  float fy = (after.y - before.y) - std::round(after.y - before.y);
  EXPECT_NEAR(fx, 0, 0.02f);
  EXPECT_NEAR(fy, 0, 0.02f);
  EXPECT_NEAR(ndc(turned, {1, 0, 4}).x - ndc(turned, {2, 0, 4}).x,
              ndc(m, {1, 0, 4}).x - ndc(m, {2, 0, 4}).x, 1e-4);
  const Bounds shed{{-1, 0, 2}, {1, 2, 4}};
  Mat4 small = directional_shadow_matrix(moon, *cam, shed, distance, 1024);
  float lo = 1, hi = -1;
  for (int i = 0; i < 8; ++i) {
    Vec3 c{(i & 1) ? shed.max.x : shed.min.x, (i & 2) ? shed.max.y : shed.min.y,
           (i & 4) ? shed.max.z : shed.min.z};
    lo = std::min(lo, ndc(small, c).x);
    hi = std::max(hi, ndc(small, c).x);
  }
  EXPECT_GT(hi - lo, 1.8f) << "the shed should fill the map across";
  EXPECT_LE(hi, 1);
  EXPECT_GE(lo, -1);
}

TEST_F(RenderSystemTest, ShadowCastersAreTheOpaqueCastersInTheLightsConeAndRooms) {
  auto& go = world.create_object("Bulb");
  go.transform().set_position({0, 4, 0});
  // Looking straight down from height 4 with a half-angle of 30 degrees, the cone reaches about 2
  // to each side at the height of the crates' centres: 3.5 * tan 30 = 2.02.
  go.transform().set_rotation(Quat::euler(90, 0, 0));
  auto& bulb = go.add_component<Light>();
  bulb.set_light_type(LightType::Spot);
  bulb.set_spot_angle(60);
  bulb.set_range(8);
  bulb.set_rooms({"Hall"});
  renderer("Crate", {0, 0.5f, 0});
  renderer("Aside", {6, 0.5f, 0});  // outside the cone
  // Its top is at -5.5, which is 9.5 below the bulb and past the range of 8.
  renderer("Deep", {0, -6, 0});     // beyond the range
  renderer("NoShadow", {0.5f, 0.5f, 0}).set_cast_shadows(false);
  renderer("Kitchen", {-0.5f, 0.5f, 0}).set_rooms({"Kitchen"});
  renderer("Hall", {0, 0.5f, 0.5f}).set_rooms({"Hall"});
  Material glass("Glass");
  glass.set_color({1, 1, 1, 0.3f});
  renderer("Glass", {0, 0.5f, -0.5f}).set_shared_material(&glass);
  std::vector<DrawItem> casters;
  world.system<RenderSystem>().shadow_casters(bulb, casters);
  std::vector<std::string> names;
  for (const DrawItem& d : casters) names.push_back(d.renderer->game_object().name());
  EXPECT_EQ(names, (std::vector<std::string>{"Crate", "Hall"}));
}

TEST_F(RenderSystemTest, StaticRenderersOfOneMaterialRoomsAndCellShareABatch) {
  auto& rs = world.system<RenderSystem>();
  Material wood("Wood"), stone("Stone"), glass("Glass");
  glass.set_color({1, 1, 1, 0.5f});
  // Batching compares materials by address, so statics meant to merge must share the very same
  // Material object.
  auto statik = [&](const char* name, Vec3 at, Material& m) -> MeshRenderer& {
    auto& r = renderer(name, at);
    r.set_shared_material(&m);
    r.set_static(true);
    return r;
  };
  // With cells of 8, these three have x in cell 0 and z in cell 1 (10 / 8 and 12 / 8 both round
  // down to 1).
  statik("A", {0, 0, 10}, wood);
  statik("B", {2, 0, 10}, wood).transform().set_local_scale({1, 2, 1});
  statik("C", {1, 0, 12}, wood);
  statik("Stone", {0, 0, 11}, stone);
  statik("Far", {30, 0, 10}, wood);  // another cell
  statik("Kitchen", {1, 0, 11}, wood).set_rooms({"Kitchen"});
  statik("Kitchen far", {20, 0, 11}, wood).set_rooms({"Kitchen"});  // a room is one batch
  statik("Glass", {0, 1, 10}, glass);                               // drawn back to front, alone
  renderer("Moving", {0, 0, 9}).set_shared_material(&wood);
  const auto& batches = rs.static_batches();
  // Batches appear in the order of their first members: the wood group of A, then Stone, Far and
  // the Kitchen pair.
  ASSERT_EQ(batches.size(), 4u);
  EXPECT_EQ(batches[0].members.size(), 3u);
  EXPECT_EQ(batches[0].material, &wood);
  // A reaches x = -0.5, B's y scale of 2 lifts its top to 1, and C's far face is at z = 12.5.
  EXPECT_NEAR(batches[0].bounds.min.x, -0.5f, 1e-5);
  EXPECT_NEAR(batches[0].bounds.max.y, 1.0f, 1e-5);
  EXPECT_NEAR(batches[0].bounds.max.z, 12.5f, 1e-5);
  EXPECT_EQ(batches[3].members.size(), 2u);
  // The camera's list leaves out what the batches draw, unless asked for everything.
  std::vector<std::string> single;
  for (const DrawItem& d : rs.draw_list(*cam, false))
    single.push_back(d.renderer->game_object().name());
  EXPECT_EQ(single, (std::vector<std::string>{"Glass", "Moving"}));
  // Nine renderers exist; Far at x = 30 and Kitchen far at x = 20 are both beyond the side of the
  // view.
  EXPECT_EQ(rs.draw_list(*cam).size(), 7u);  // all but Far, out of view

  std::vector<float> vertices;
  std::vector<std::uint32_t> indices;
  merge_static_batch(batches[0], vertices, indices);
  const MeshData& box = primitive_mesh(MeshKind::Box);
  ASSERT_EQ(vertices.size(), box.positions.size() * 3 * kBatchVertexFloats);
  ASSERT_EQ(indices.size(), box.indices.size() * 3);
  // B's vertices come second, in the world and stretched; its indices point at them.
  std::size_t v = box.positions.size();
  // v skips A's vertices. B is moved by 2 along x and doubled in y, which the two checks undo from
  // the plain box.
  EXPECT_NEAR(vertices[v * kBatchVertexFloats + 0], 2 + box.positions[0].x, 1e-5);
  EXPECT_NEAR(vertices[v * kBatchVertexFloats + 1], 2 * box.positions[0].y, 1e-5);
  EXPECT_EQ(indices[box.indices.size()], v + box.indices[0]);
  float nx = vertices[v * kBatchVertexFloats + 3], ny = vertices[v * kBatchVertexFloats + 4],
        nz = vertices[v * kBatchVertexFloats + 5];
  EXPECT_NEAR(nx * nx + ny * ny + nz * nz, 1, 1e-4);

  // Switching a static renderer off makes them again.
  auto revision = rs.static_revision();
  // Deactivating C takes it out of the renderer list, and removing a static one bumps the
  // revision, so the next static_batches() call rebuilds without it.
  world.find("C")->set_active(false);
  EXPECT_NE(rs.static_revision(), revision);
  EXPECT_EQ(rs.static_batches()[0].members.size(), 2u);
}

TEST_F(RenderSystemTest, CamerasDrawInDepthOrder) {
  auto& overlay = world.create_object("Overlay").add_component<Camera>();
  overlay.set_depth(5);
  auto& back = world.create_object("Back").add_component<Camera>();
  back.set_depth(-1);
  auto order = world.system<RenderSystem>().cameras_by_depth();
  EXPECT_EQ(order, (std::vector<Camera*>{&back, cam, &overlay}));
}

TEST_F(RenderSystemTest, ViewIsTheHighestDepthCameraAndARigTakesItOverWhileActive) {
  RenderSystem& rs = world.system<RenderSystem>();
  EXPECT_EQ(rs.view_camera(), cam);
  GameObject& rig = world.create_object("CutCams");
  // Switched off before its camera exists, so the shot camera starts out not in use although its
  // depth is higher.
  rig.set_active(false);
  auto& rig_cam = world.create_object("Shot", &rig.transform()).add_component<Camera>();
  rig_cam.set_depth(1);
  auto& low = world.create_object("Low").add_component<Camera>();
  low.set_depth(-1);
  EXPECT_EQ(rs.view_camera(), cam);
  rig.set_active(true);
  EXPECT_EQ(rs.view_camera(), &rig_cam);
  rig_cam.set_enabled(false);  // a switched-off camera on an active object draws nothing
  EXPECT_EQ(rs.view_camera(), cam);
  rig_cam.set_enabled(true);
  rig.set_active(false);
  EXPECT_EQ(rs.view_camera(), cam);
  cam->game_object().set_active(false);
  EXPECT_EQ(rs.view_camera(), &low);
  low.set_enabled(false);
  EXPECT_EQ(rs.view_camera(), nullptr);
}

TEST_F(RenderSystemTest, OfCamerasAtOneDepthTheLatestInSceneOrderDraws) {
  RenderSystem& rs = world.system<RenderSystem>();
  // Switched on in the opposite order to the scene's: the scene order decides.
  GameObject& later = world.create_object("Later");
  later.set_active(false);
  auto& later_cam = later.add_component<Camera>();
  later.set_active(true);
  // Turning cam off and on puts it last in the system's list. List order would now pick cam, while
  // scene order picks later_cam.
  cam->set_enabled(false);
  cam->set_enabled(true);
  EXPECT_EQ(rs.view_camera(), &later_cam);
  // A child comes after its parent and before the parent's next sibling.
  auto& child = world.create_object("Child", &cam->transform()).add_component<Camera>();
  // Scene order is now Cam, Child, Later, though Child was switched on last.
  EXPECT_EQ(rs.view_camera(), &later_cam);
  later.set_active(false);
  // With Later off, Child wins by coming after its parent.
  EXPECT_EQ(rs.view_camera(), &child);
  // Objects that survive scene changes come after every loaded scene's.
  GameObject& kept = world.create_object("Kept");
  auto& kept_cam = kept.add_component<Camera>();
  // Moves kept to the persistent scene, which ranks after the loaded ones, so the Level camera
  // made afterwards doesn't take over.
  world.dont_destroy_on_load(kept);
  Scene& level = world.create_scene("Level");
  world.create_object("Level Cam", nullptr, &level).add_component<Camera>();
  EXPECT_EQ(rs.view_camera(), &kept_cam);
  // Two on one object: the later component.
  auto& second = kept.add_component<Camera>();
  EXPECT_EQ(rs.view_camera(), &second);
}

TEST_F(RenderSystemTest, ActiveSettingsAreTheActiveScenes) {
  EXPECT_EQ(RenderSettings::active(world), nullptr);
  Scene& menu = world.active_scene();
  auto& menu_settings = world.create_object("Menu Settings").add_component<RenderSettings>();
  Scene& level = world.create_scene("Level");
  auto& level_settings =
      world.create_object("Level Settings", nullptr, &level).add_component<RenderSettings>();
  EXPECT_EQ(RenderSettings::active(world), &menu_settings);
  world.set_active_scene(level);
  EXPECT_EQ(RenderSettings::active(world), &level_settings);
  world.set_active_scene(menu);
  // The active scene now has no settings switched on, so the choice falls back to the first that
  // is, in Level.
  menu_settings.set_enabled(false);
  EXPECT_EQ(RenderSettings::active(world), &level_settings);
}

TEST_F(RenderSystemTest, SkyMaterialIsTheSharedAssetScriptsTurn) {
  Material sky("Night", "Skybox");
  auto& settings = world.create_object("Settings").add_component<RenderSettings>();
  settings.set_sky_material(&sky);
  // active() without an argument asks World::current(), so the world has to be made current first.
  world.make_current();
  ASSERT_NE(RenderSettings::active(), nullptr);
  // The value is set through the settings and read from sky itself, which shows that no copy
  // stands between them.
  RenderSettings::active()->sky_material()->set_float("_Rotation", 2.5f);
  EXPECT_EQ(sky.get_float("_Rotation"), 2.5f);
}

// name also becomes the suffix of the test's name, so each must be unique and keep to letters,
// digits and underscores.
struct FogCase {
  const char* name;
  bool on;
  FogMode mode;
  float distance;
  float factor;
};
void PrintTo(const FogCase& c, std::ostream* os) { *os << c.name; }

class Fog : public RenderSystemTest, public ::testing::WithParamInterface<FogCase> {};

TEST_P(Fog, FactorFollowsTheMode) {
  const FogCase& c = GetParam();
  auto& s = world.create_object("Settings").add_component<RenderSettings>();
  s.set_fog(c.on);
  s.set_fog_mode(c.mode);
  // Density matters to the two exponential modes and the range to the linear one, so setting both
  // serves every case.
  s.set_fog_density(0.1f);
  s.set_fog_range(10, 20);
  EXPECT_NEAR(s.fog_factor(c.distance), c.factor, 1e-5);
}

// Linear at 15 is (20 - 15) / 10 = 0.5. Exponential at 10 has 0.1 * 10 = 1 in the exponent;
// squared at 20 has 2 * 2 = 4.
INSTANTIATE_TEST_SUITE_P(
    Modes, Fog,
    ::testing::Values(FogCase{"Off", false, FogMode::Linear, 50, 1},
                      FogCase{"LinearBeforeStart", true, FogMode::Linear, 5, 1},
                      FogCase{"LinearHalfway", true, FogMode::Linear, 15, 0.5f},
                      FogCase{"LinearPastEnd", true, FogMode::Linear, 25, 0},
                      FogCase{"Exponential", true, FogMode::Exponential, 10, std::exp(-1.0f)},
                      FogCase{"ExponentialSquared", true, FogMode::ExponentialSquared, 20,
                              std::exp(-4.0f)},
                      FogCase{"AtTheCamera", true, FogMode::ExponentialSquared, 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

struct ReachCase {
  const char* name;
  LightType type;
  Vec3 point;
  bool reached;
};
void PrintTo(const ReachCase& c, std::ostream* os) { *os << c.name; }

class LightReach : public RenderSystemTest, public ::testing::WithParamInterface<ReachCase> {};

// A light at the origin facing +Z with range 10 and a 60° cone.
TEST_P(LightReach, RangeAndCone) {
  const ReachCase& c = GetParam();
  auto& l = world.create_object("Light").add_component<Light>();
  l.set_light_type(c.type);
  l.set_range(10);
  l.set_spot_angle(60);
  EXPECT_EQ(l.reaches(c.point), c.reached);
}

// The slanted points are 5 from the light, inside the range, so the angle alone decides them.
// SpotBehind is close enough but on the wrong side.
INSTANTIATE_TEST_SUITE_P(
    Cases, LightReach,
    ::testing::Values(
        ReachCase{"DirectionalEverywhere", LightType::Directional, {0, 0, -500}, true},
        ReachCase{"PointInRange", LightType::Point, {0, 0, -9}, true},
        ReachCase{"PointOutOfRange", LightType::Point, {0, 0, 11}, false},
        ReachCase{"SpotAhead", LightType::Spot, {0, 0, 9}, true},
        // 29° off the axis is inside the 30° half-angle, 31° is not.
        ReachCase{"SpotInsideCone",
                  LightType::Spot,
                  {std::sin(29 * kDegToRad) * 5, 0, std::cos(29 * kDegToRad) * 5},
                  true},
        ReachCase{"SpotOutsideCone",
                  LightType::Spot,
                  {std::sin(31 * kDegToRad) * 5, 0, std::cos(31 * kDegToRad) * 5},
                  false},
        ReachCase{"SpotBehind", LightType::Spot, {0, 0, -1}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Writes through references to the test's counters, because the system owns the backend once it is
// installed. The counters have to outlive the last render call.
class CountingBackend : public RenderBackend {
 public:
  explicit CountingBackend(int& frames, std::size_t& items) : frames_(frames), items_(items) {}
  void render(World&, RenderSystem& scene) override {
    ++frames_;
    items_ = scene.draw_list(*scene.main_camera()).size();
  }

 private:
  int& frames_;
  std::size_t& items_;
};

TEST_F(RenderSystemTest, BackendDrawsOncePerFrame) {
  renderer("Ahead", {0, 0, 10});
  int frames = 0;
  std::size_t items = 0;
  world.system<RenderSystem>().set_backend(std::make_unique<CountingBackend>(frames, items));
  world.run_frames(3);
  EXPECT_EQ(frames, 3);
  // items is overwritten at each frame, not summed, so it stays 1 after three.
  EXPECT_EQ(items, 1u);
}

}  // namespace

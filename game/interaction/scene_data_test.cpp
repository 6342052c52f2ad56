// The interaction components as scene data sets them up: every field by its given name,
// references to objects and components, the doors' parallel lists.
#include <cstdlib>
#include <filesystem>

#include "engine/animation/register_types.h"
#include "engine/nav/nav_mesh_obstacle.h"
#include "engine/nav/nav_system.h"
#include "engine/nav/register_types.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/register_types.h"
#include "engine/render/register_types.h"
#include "engine/scene/scene_loader.h"
#include "engine/ui/register_types.h"
#include "game/interaction/cctv_camera_handling.h"
#include "game/interaction/change_dot.h"
#include "game/interaction/interaction_test_support.h"
#include "game/interaction/key_shortcut.h"
#include "game/interaction/open_respective_door.h"
#include "game/interaction/picable_script.h"
#include "game/interaction/player_manager.h"
#include "tests/support/source_tree.h"

namespace game {
namespace {

class SceneDataTest : public interaction_test::InteractionWorld {
 protected:
  void SetUp() override {
    InteractionWorld::SetUp();
    engine::ui::register_types(engine::types());
    engine::render::register_types(engine::types());
    engine::animation::register_types(engine::types());
    engine::physics::register_types(engine::types());
    engine::nav::register_types(engine::types());
  }

  engine::Scene* load(const std::string& file) {
    const std::filesystem::path root = creak_test::source_dir() / "game/interaction/testdata";
    engine::SceneLoader loader(world, {"Parts", -1, root / file, root});
    loader.step();
    for (auto& p : loader.problems()) ADD_FAILURE() << p.text();
    if (!loader.ok()) return nullptr;
    engine::Scene* scene = loader.scene();
    loader.activate();
    return scene;
  }
};

TEST_F(SceneDataTest, EveryPartLoadsWithItsFieldsByName) {
  ASSERT_TRUE(load("interaction_parts.json"));
  world.frame();

  auto* probe = world.find_object_of_type<ChangeDot>();
  ASSERT_TRUE(probe);
  EXPECT_EQ(probe->rayLength, 4);
  EXPECT_EQ(probe->camera->name(), "PlayerCam");
  EXPECT_EQ(probe->InteractableButon->name(), "InteractableButon");
  EXPECT_EQ(probe->LightBulb->name(), "LightBulb");

  auto* door = world.find_object_of_type<OpenRespectiveDoor>();
  ASSERT_TRUE(door);
  ASSERT_EQ(door->Doors.size(), 2u);
  EXPECT_EQ(door->DoorOpenPositions[1], engine::Vec3(0, -90, 0));
  EXPECT_EQ(door->Open, 1);
  EXPECT_TRUE(door->LockState);
  // Open from the start: the leaves let paths through.
  for (auto& leaf : door->Doors)
    EXPECT_FALSE(leaf->get_component<engine::NavMeshObstacle>()->enabled());

  auto* pm = world.find_object_of_type<PlayerManager>();
  ASSERT_TRUE(pm);
  EXPECT_EQ(pm->FPSGun->name(), "FPSGun");
  EXPECT_TRUE(world.find_object_of_type<PicableScript>()->Picked);
  auto* cctv = world.find_object_of_type<CCTVCameraHandling>(true);
  ASSERT_TRUE(cctv);
  EXPECT_EQ(cctv->CameraMovingPart->name(), "Head");

  auto* key = world.find_object_of_type<KeyShortcut>(true);
  ASSERT_TRUE(key);
  EXPECT_EQ(key->key, "E");
  // The key is written on the button when it first shows.
  probe->GeneralDoorButton->set_active(true);
  EXPECT_EQ(key->label->text, "E");

  // The probe runs on the data as loaded: nothing ahead of the camera.
  EXPECT_EQ(probe->cross->color(), ChangeDot::kWhite);
}

}  // namespace
}  // namespace game

// The characters a player sees, as content: every curve of their clips finds its part on the
// model it is made for, and the patroller's model serves the kit's guards too (walking its
// route, attacking, dying) through its own animator.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/animation/animation_clip.h"
#include "game/enemy/enemy_test_support.h"
#include "kit/hit_points.h"
#include "kit/npc_behaviour.h"

namespace game {
namespace {

class CharactersTest : public enemy_test::EnemyWorld {};

// Names of the clips in one of the characters' asset files.
std::vector<std::string> clips_in(const char* file) {
  std::ifstream in(enemy_test::source_dir() / "content" / "assets" / file);
  nlohmann::json j = nlohmann::json::parse(in);
  std::vector<std::string> out;
  for (const auto& a : j["assets"])
    if (a["type"] == "AnimationClip") out.push_back(a["name"]);
  return out;
}

struct Character {
  const char* scene;
  const char* object;
  const char* assets;
};

class ClipPaths : public CharactersTest, public ::testing::WithParamInterface<Character> {};

TEST_P(ClipPaths, EveryCurveFindsItsPartOnTheModel) {
  const Character& c = GetParam();
  load(c.scene);
  engine::Transform& root = object(c.object).transform();
  const auto names = clips_in(c.assets);
  ASSERT_GE(names.size(), 4u);
  for (const std::string& name : names) {
    auto* clip = world().assets().find<engine::AnimationClip>("anim:" + name);
    ASSERT_TRUE(clip) << name;
    EXPECT_TRUE(clip->problems().empty()) << name << ": " << clip->problems().front();
    for (const auto& curve : clip->curves)
      EXPECT_TRUE(curve.path.empty() || root.find(curve.path)) << name << ": " << curve.path;
  }
}

INSTANTIATE_TEST_SUITE_P(Models, ClipPaths,
                         ::testing::Values(Character{"Chase", "clown", "anim_clown.json"},
                                           Character{"Guard", "guard", "anim_patroller.json"}));

TEST_F(CharactersTest, AKitGuardWalksItsRouteStepsAudiblyAndDies) {
  load("Guard");
  auto& anim = component<engine::Animator>("guard");
  world().run_for(2);
  EXPECT_TRUE(anim.is_in_state("Walk")) << anim.current_state();
  EXPECT_GE(played("PatrollerFootstep"), 2);
  component<kit::HitPoints>("guard").take_damage(40);
  world().run_for(1.5);
  EXPECT_TRUE(anim.is_in_state("Die"));
  EXPECT_TRUE(component<kit::NpcBehaviour>("guard").is_dead());
  const int steps = played("PatrollerFootstep");
  world().run_for(1);
  EXPECT_EQ(played("PatrollerFootstep"), steps);  // the dead do not walk
}

TEST_F(CharactersTest, AKitGuardsAttackPlaysOutAndReturnsToItsGait) {
  load("Guard");
  auto& anim = component<engine::Animator>("guard");
  frames(10);
  anim.set_trigger("Attack");
  frames(2);
  EXPECT_TRUE(anim.is_in_state("Attack"));
  world().run_for(1.5);
  EXPECT_FALSE(anim.is_in_state("Attack"));
}

}  // namespace
}  // namespace game

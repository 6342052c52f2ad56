/*
 * Runs the lazy accessor through its outcomes: create, find, too many, refuse after quitting,
 * replace after a mid-run loss. Each test gets a fresh world and a log capture, while the
 * accessor's statics outlive both and are therefore reset around each test. The tests tell the
 * branches apart mainly by the exact log text, and silence means the cached instance was returned.
 */
#include "game/core/singleton.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/world.h"

namespace game {
namespace {

class Jukebox : public Singleton<Jukebox> {};

constexpr const char* kCreated =
    "[Singleton] An instance of Jukebox is needed in the scene, so '(singleton) Jukebox' was "
    "created with Stayalive.";
constexpr const char* kTooMany =
    "[Singleton] Something went really wrong  - there should never be more than 1 singleton! "
    "Reopening the scene might fix it.";
constexpr const char* kQuitting =
    "[Singleton] Instance 'Jukebox' already destroyed on application quit. Won't create again - "
    "returning null.";

class SingletonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Registering the name makes type_name() return "Jukebox" rather than the compiler's spelling,
    // which the expected texts depend on.
    engine::types().add<Jukebox>("Jukebox");
    Singleton<Jukebox>::reset_for_tests();
  }
  // Runs before the world member is destroyed, so an on_destroy during that teardown matches no
  // registered instance and cannot set the quitting flag.
  void TearDown() override { Singleton<Jukebox>::reset_for_tests(); }

  engine::World world;
  engine::log::Capture log;
};

TEST_F(SingletonTest, FirstUseCreatesAPersistentInstanceAndLaterUsesAreSilent) {
  engine::Ref<Jukebox> first = Singleton<Jukebox>::Instance();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->game_object().name(), "(singleton) Jukebox");
  EXPECT_EQ(first->game_object().scene(), &world.persistent_scene());
  EXPECT_EQ(log.texts(), std::vector<std::string>{kCreated});
  EXPECT_EQ(log.records()[0].level, engine::log::Level::Info);

  log.clear();
  // The instance lives in the persistent scene, so unloading the active one must leave the cached
  // reference valid.
  world.unload_scene(world.active_scene());
  world.frame();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Singleton<Jukebox>::Instance(), first);
  EXPECT_TRUE(log.texts().empty());
}

TEST_F(SingletonTest, OneAlreadyInTheSceneIsUsed) {
  auto& placed = world.create_object("Music").add_component<Jukebox>();
  EXPECT_EQ(Singleton<Jukebox>::Instance().get(), &placed);
  EXPECT_EQ(log.texts(),
            std::vector<std::string>{"[Singleton] Using instance already created: Music"});
  EXPECT_EQ(placed.game_object().scene(), &world.active_scene());
}

TEST_F(SingletonTest, MoreThanOneIsAnErrorAndTheFirstFoundIsKept) {
  auto& a = world.create_object("A").add_component<Jukebox>();
  world.create_object("B").add_component<Jukebox>();
  EXPECT_EQ(Singleton<Jukebox>::Instance().get(), &a);
  EXPECT_EQ(log.texts(engine::log::Level::Error), std::vector<std::string>{kTooMany});
  // The error branch excludes both info branches, so two candidates yield one message in total.
  EXPECT_EQ(log.texts().size(), 1u);
  EXPECT_EQ(world.find_objects_of_type<Jukebox>().size(), 2u);
}

TEST_F(SingletonTest, OnceDestroyedAtTheEndOfTheRunItIsNeverCreatedAgain) {
  auto& placed = world.create_object("Music").add_component<Jukebox>();
  ASSERT_TRUE(Singleton<Jukebox>::Instance());
  // Must come before the destruction: on_destroy reads quit_requested() to choose between refusing
  // for good and allowing a replacement.
  world.request_quit();
  world.destroy(placed.game_object());
  world.frame();
  log.clear();

  EXPECT_FALSE(Singleton<Jukebox>::Instance());
  EXPECT_EQ(log.texts(engine::log::Level::Warning), std::vector<std::string>{kQuitting});
  EXPECT_EQ(world.find_object_of_type<Jukebox>(), nullptr);
  // Reaching through the empty result is a reported fault, not a crash.
  EXPECT_THROW(Singleton<Jukebox>::Instance()->game_object(), engine::MissingReference);
}

TEST_F(SingletonTest, AStrayCopyGoingAwayLeavesTheRegisteredInstanceInPlace) {
  auto& kept = *Singleton<Jukebox>::Instance();
  // Added after the instance was cached, so Instance() skips its search and never counts two.
  auto& stray = world.create_object("Stray").add_component<Jukebox>();
  world.destroy(stray.game_object());
  world.frame();
  log.clear();
  EXPECT_EQ(Singleton<Jukebox>::Instance().get(), &kept);
  EXPECT_TRUE(log.texts().empty());
}

TEST_F(SingletonTest, OnePlacedInASceneThatWentIsReplacedOnTheNextUse) {
  auto& placed = world.create_object("Music").add_component<Jukebox>();
  ASSERT_EQ(Singleton<Jukebox>::Instance().get(), &placed);
  world.destroy(placed.game_object());  // its scene was unloaded mid-run
  world.frame();
  log.clear();
  auto next = Singleton<Jukebox>::Instance();
  ASSERT_TRUE(next);
  EXPECT_NE(next.get(), &placed);
  // With no quit requested, on_destroy only clears the reference; the next call searches, finds
  // nothing and creates.
  EXPECT_EQ(log.texts(), std::vector<std::string>{kCreated});
}

}  // namespace
}  // namespace game

// A small gameplay world for the interaction tests: a game manager with the level number, the
// real orchestrator with one record per level, the gameplay UI controller's fields, the clip
// table and the sound manager in a test world (stored settings in memory, the null audio device),
// and the layer and tags the level content uses.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/register_types.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/ui/graphic.h"
#include "game/core/audio_clips_source.h"
#include "game/core/game_manager.h"
#include "game/core/game_play_handler.h"
#include "game/core/level_timer_script.h"
#include "game/core/register_types.h"
#include "game/core/singleton.h"
#include "game/core/sound_manager.h"
#include "game/gameplay_ui/ui_manager.h"
#include "game/interaction/register_types.h"
#include "tests/support/test_world.h"

namespace game::interaction_test {

inline constexpr int kInteractableLayer = 8;

class InteractionWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::audio::register_types(engine::types());
    core::register_types(engine::types());
    interaction::register_types(engine::types());
    Singleton<SoundManager>::reset_for_tests();
    world.make_current();
    world.set_fixed_delta_time(0.02f);
    world.layers().set_name(kInteractableLayer, "Interactable");
    for (const char* tag : {"door", "Usable", "Interactable", "itemstoGrab", "Child"})
      world.layers().add_tag(tag);

    auto& gm = world.create_object("GameManager").add_component<GameManager>();
    gm.SelectedLevel = 1;
    manager = &gm;

    auto& clips = world.create_object("AudioClipsSource").add_component<AudioClipsSource>();
    clips.grab = &grab_clip;
    clips.Door = &door_clip;
    clips.LockedLock = &locked_clip;
    clips.PowerButton = &power_clip;

    // The controller's start would open the objective card; here it only holds its fields.
    engine::GameObject& ui_holder = world.create_object("UIManager");
    ui_holder.set_active(false);
    ui = &ui_holder.add_component<UIManager>();
    UIManager::Instance = ui;
    ui->ShootingPanel = &inactive("ShootingPanel");
    ui->HUDObjective = &world.create_object("HUDObjective").add_component<engine::Text>();

    engine::GameObject& orchestrator = world.create_object("GamePlayHandler");
    handler = &orchestrator.add_component<GamePlayHandler>();
    handler->GameLevel.resize(7);
    for (int level = 1; level <= 7; ++level) {
      LevelSetting& record = handler->GameLevel[static_cast<std::size_t>(level - 1)];
      record.EndCam = &inactive("EndCam" + std::to_string(level));
      record.ObjectiveTasks = {"first task", "second task", "third task"};
    }
    timer = &world.create_object("LevelTimer").add_component<LevelTimerScript>();
    handler->LevelTimer = timer;

    // The sound manager is made on first use, with a log line of its own.
    Singleton<SoundManager>::Instance();
    log.clear();
  }

  void TearDown() override { Singleton<SoundManager>::reset_for_tests(); }

  LevelSetting& level(int number) {
    return handler->GameLevel[static_cast<std::size_t>(number - 1)];
  }
  void play_level(int number) { manager->SelectedLevel = number; }

  engine::GameObject& inactive(const std::string& name, engine::Transform* parent = nullptr) {
    engine::GameObject& go = world.create_object(name, parent);
    go.set_active(false);
    return go;
  }

  // An item to steal of `number`, hidden until the orchestrator hands it out.
  engine::GameObject& add_item(int number, const std::string& name) {
    engine::GameObject& item = inactive(name);
    level(number).itemsToSteal.push_back(&item);
    return item;
  }

  // A box collider on its own object at `at`.
  engine::GameObject& box(const std::string& name, engine::Vec3 at, int layer = 0,
                          const std::string& tag = "Untagged",
                          engine::Vec3 size = engine::Vec3::one()) {
    engine::GameObject& go = world.create_object(name);
    go.transform().set_position(at);
    go.set_layer(layer);
    go.set_tag(tag);
    go.add_component<engine::BoxCollider>().size = size;
    return go;
  }

  // Whether the level's closing camera has been started.
  bool end_cam_started(int number) { return level(number).EndCam->active_self(); }

  // Effects played by the sound manager with the clip named `clip`.
  std::size_t effects(const std::string& clip) {
    return static_cast<std::size_t>(test_world.played(clip));
  }

  creak_test::TestWorld test_world{0.02};
  engine::World& world = test_world.world();
  engine::AudioClip grab_clip{"grab", 0.3f};
  engine::AudioClip door_clip{"Door", 0.8f};
  engine::AudioClip locked_clip{"LockedLock", 0.5f};
  engine::AudioClip power_clip{"PowerButton", 0.5f};
  GameManager* manager = nullptr;
  UIManager* ui = nullptr;
  GamePlayHandler* handler = nullptr;
  LevelTimerScript* timer = nullptr;
  engine::log::Capture log;
};

}  // namespace game::interaction_test

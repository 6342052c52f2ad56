// Ray casts against 100, 1,000 and 10,000 colliders spread over a floor at the same density (a
// level that grows, not one that gets more crowded), 10 m rays from eye height that start far
// enough inside the level never to leave it, and character moves through the same clutter. The
// cost should grow with log n: the 10,000-collider case is meant to stay within 3x of the
// 100-collider one.
#include <benchmark/benchmark.h>

#include <random>

#include "engine/core/time.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/character_motion.h"
#include "engine/physics/collision_world.h"
#include "engine/physics/physics_system.h"

namespace {

using engine::Quat;
using engine::Vec3;
using namespace engine::physics;

constexpr float kSpacing = 4.0f;  // one collider per 4 m x 4 m on average
constexpr float kRayLength = 10.0f;

struct Scene {
  CollisionWorld world;
  float side = 0;
  std::vector<std::pair<Vec3, Vec3>> rays;
};

// `rebuild` as the physics system does once a scene has loaded; without it the tree is the one
// that incremental inserts made.
Scene make_scene(int count, bool rebuild = true) {
  Scene s;
  std::mt19937 rng(static_cast<unsigned>(count));
  s.side = std::sqrt(static_cast<float>(count)) * kSpacing;
  std::uniform_real_distribution<float> pos(0, s.side), u01(0, 1);
  s.world.add(Box::from_rotation({s.side / 2, -0.5f, s.side / 2}, Quat::identity(),
                                 {s.side / 2, 0.5f, s.side / 2}),
              0, false);
  for (int i = 1; i < count; ++i) {
    Vec3 c{pos(rng), 0, pos(rng)};
    switch (i % 3) {
      case 0:
        s.world.add(
            Box::from_rotation(c + Vec3{0, 1, 0}, Quat::angle_axis(360 * u01(rng), Vec3::up()),
                               {0.2f + u01(rng), 1, 0.2f + u01(rng)}),
            i % 8, i % 5 == 0);
        break;
      case 1:
        s.world.add(Sphere{c + Vec3{0, 0.5f + u01(rng), 0}, 0.3f + 0.5f * u01(rng)}, i % 8, false);
        break;
      default:
        s.world.add(Capsule{c + Vec3{0, 0.5f, 0}, c + Vec3{0, 1.5f, 0}, 0.4f}, i % 8, false);
        break;
    }
  }
  if (rebuild) s.world.rebuild();
  std::uniform_real_distribution<float> inside(kRayLength, s.side - kRayLength);
  for (int i = 0; i < 1024; ++i) {
    Vec3 origin{inside(rng), 1.6f, inside(rng)};
    float yaw = 360 * u01(rng), pitch = -20 + 30 * u01(rng);
    s.rays.push_back({origin, Quat::euler(pitch, yaw, 0) * Vec3::forward()});
  }
  return s;
}

void BM_Raycast(benchmark::State& state) {
  Scene s = make_scene(static_cast<int>(state.range(0)));
  std::size_t i = 0, hits = 0;
  const std::uint32_t mask = kAllLayers & ~layer_bit(2);
  for (auto _ : state) {
    const auto& [o, d] = s.rays[i++ & 1023];
    auto hit = s.world.raycast(o, d, kRayLength, mask, true);
    hits += hit.has_value();
    benchmark::DoNotOptimize(hit);
  }
  state.counters["hit_rate"] = static_cast<double>(hits) /
                               static_cast<double>(std::max<std::int64_t>(1, state.iterations()));
}
BENCHMARK(BM_Raycast)->Arg(100)->Arg(1000)->Arg(10000);

void BM_RaycastIncrementalTree(benchmark::State& state) {
  Scene s = make_scene(static_cast<int>(state.range(0)), false);
  std::size_t i = 0;
  for (auto _ : state) {
    const auto& [o, d] = s.rays[i++ & 1023];
    benchmark::DoNotOptimize(s.world.raycast(o, d, kRayLength));
  }
}
BENCHMARK(BM_RaycastIncrementalTree)->Arg(100)->Arg(1000)->Arg(10000);

void BM_RaycastIgnoringTriggers(benchmark::State& state) {
  Scene s = make_scene(static_cast<int>(state.range(0)));
  std::size_t i = 0;
  for (auto _ : state) {
    const auto& [o, d] = s.rays[i++ & 1023];
    benchmark::DoNotOptimize(s.world.raycast(o, d, kRayLength, kAllLayers, false));
  }
}
BENCHMARK(BM_RaycastIgnoringTriggers)->Arg(100)->Arg(10000);

void BM_OverlapSphere(benchmark::State& state) {
  Scene s = make_scene(static_cast<int>(state.range(0)));
  std::size_t i = 0;
  for (auto _ : state) {
    const auto& [o, d] = s.rays[i++ & 1023];
    benchmark::DoNotOptimize(s.world.overlap(Sphere{o - Vec3{0, 0.8f, 0}, 1.5f}));
  }
}
BENCHMARK(BM_OverlapSphere)->Arg(100)->Arg(1000)->Arg(10000);

// The same casts through the engine: collider components on objects, engine::physics::raycast
// with the default mask, hits mapped back to their components.
void BM_RaycastComponents(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  engine::World world;
  std::mt19937 rng(static_cast<unsigned>(count));
  const float side = std::sqrt(static_cast<float>(count)) * kSpacing;
  std::uniform_real_distribution<float> pos(0, side), u01(0, 1);
  {
    engine::World::Batch batch(world);
    auto& floor = world.create_object("floor");
    floor.transform().set_position({side / 2, -0.5f, side / 2});
    floor.add_component<engine::BoxCollider>().size = {side, 1, side};
    for (int i = 1; i < count; ++i) {
      auto& go = world.create_object("prop");
      go.transform().set_position({pos(rng), 1, pos(rng)});
      go.transform().set_rotation(Quat::angle_axis(360 * u01(rng), Vec3::up()));
      go.set_layer(i % 8);
      if (i % 2 == 0) {
        go.add_component<engine::BoxCollider>().size = {0.4f + 2 * u01(rng), 2,
                                                        0.4f + 2 * u01(rng)};
      } else {
        go.add_component<engine::CapsuleCollider>().radius = 0.4f;
      }
    }
  }
  std::vector<std::pair<Vec3, Vec3>> rays;
  std::uniform_real_distribution<float> inside(kRayLength, side - kRayLength);
  for (int i = 0; i < 1024; ++i) {
    float yaw = 360 * u01(rng), pitch = -20 + 30 * u01(rng);
    rays.push_back(
        {{inside(rng), 1.6f, inside(rng)}, Quat::euler(pitch, yaw, 0) * Vec3::forward()});
  }
  engine::physics::raycast(rays[0].first, rays[0].second, kRayLength);  // first sync
  // Something moves every frame (here a door), so the first cast of a frame pays the sync of
  // what moved since the last one: each iteration is one such frame's move and cast.
  auto& door = world.create_object("door");
  door.add_component<engine::BoxCollider>().size = {1, 2, 0.1f};
  std::size_t i = 0;
  for (auto _ : state) {
    door.transform().set_position({side / 2 + static_cast<float>(i & 7) * 0.01f, 1, side / 2});
    const auto& [o, d] = rays[i++ & 1023];
    benchmark::DoNotOptimize(engine::physics::raycast(o, d, kRayLength));
  }
}
BENCHMARK(BM_RaycastComponents)->Arg(100)->Arg(1000)->Arg(10000);

// The casts alone, in a frame where nothing moved since the last one.
void BM_RaycastComponentsNothingMoved(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  engine::World world;
  std::mt19937 rng(static_cast<unsigned>(count));
  const float side = std::sqrt(static_cast<float>(count)) * kSpacing;
  std::uniform_real_distribution<float> pos(0, side), u01(0, 1);
  for (int i = 0; i < count; ++i) {
    auto& go = world.create_object("prop");
    go.transform().set_position({pos(rng), 1, pos(rng)});
    go.add_component<engine::BoxCollider>().size = {0.4f + 2 * u01(rng), 2, 0.4f + 2 * u01(rng)};
  }
  std::vector<std::pair<Vec3, Vec3>> rays;
  std::uniform_real_distribution<float> inside(kRayLength, side - kRayLength);
  for (int i = 0; i < 1024; ++i) {
    float yaw = 360 * u01(rng);
    rays.push_back({{inside(rng), 1.6f, inside(rng)}, Quat::euler(0, yaw, 0) * Vec3::forward()});
  }
  engine::physics::raycast(rays[0].first, rays[0].second, kRayLength);
  std::size_t i = 0;
  for (auto _ : state) {
    const auto& [o, d] = rays[i++ & 1023];
    benchmark::DoNotOptimize(engine::physics::raycast(o, d, kRayLength));
  }
}
BENCHMARK(BM_RaycastComponentsNothingMoved)->Arg(100)->Arg(10000);

// A character walking 5 cm (one frame at 3 m/s) through the clutter, sliding on what it meets.
void BM_CharacterMove(benchmark::State& state) {
  Scene s = make_scene(static_cast<int>(state.range(0)));
  std::size_t i = 0;
  MoveSettings settings;
  settings.was_grounded = true;
  for (auto _ : state) {
    const auto& [o, d] = s.rays[i++ & 1023];
    Vec3 foot{o.x, 0, o.z};
    Capsule c{foot + Vec3{0, 0.51f, 0}, foot + Vec3{0, 1.51f, 0}, 0.5f};
    Vec3 step = Vec3{d.x, 0, d.z}.normalized() * 0.05f + Vec3{0, -0.003f, 0};
    benchmark::DoNotOptimize(move_capsule(s.world, c, step, settings));
  }
}
BENCHMARK(BM_CharacterMove)->Arg(100)->Arg(10000);

}  // namespace

// ---- A house at game scale -------------------------------------------------------------------
// 513 static colliders (walls, floors and furniture under room objects under one house object),
// 12 trigger zones, 10 kinematic bodies walking loops through the rooms and the zones, and a
// character controller walking its own loop: what a gameplay level holds.
namespace house {

using engine::BoxCollider;
using engine::CapsuleCollider;
using engine::CharacterController;
using engine::GameObject;
using engine::Rigidbody;
using engine::World;

constexpr int kRoomsX = 4, kRoomsZ = 4;
constexpr float kRoom = 8.0f;

class ZoneCounter : public engine::Behaviour {
 public:
  int stays = 0;
  void on_trigger_stay(engine::Collider&) override { ++stays; }
};

struct House {
  World world{std::make_unique<engine::FixedStepClock>(0.02)};
  std::vector<Rigidbody*> walkers;
  CharacterController* player = nullptr;
  std::int64_t step = 0;
  int statics = 0;

  House() {
    std::mt19937 rng(513);
    std::uniform_real_distribution<float> u01(0, 1);
    GameObject& root = world.create_object("house");
    auto solid = [&](GameObject& parent, Vec3 local, Vec3 size) {
      GameObject& go = world.create_object("part", &parent.transform());
      go.transform().set_local_position(local);
      go.add_component<BoxCollider>().size = size;
      ++statics;
    };
    solid(root, {kRoom * kRoomsX / 2, -0.5f, kRoom * kRoomsZ / 2},
          {kRoom * kRoomsX, 1, kRoom * kRoomsZ});
    for (int rx = 0; rx < kRoomsX; ++rx) {
      for (int rz = 0; rz < kRoomsZ; ++rz) {
        GameObject& room = world.create_object("room", &root.transform());
        room.transform().set_local_position({rx * kRoom, 0, rz * kRoom});
        // Four walls, each with a door gap, and a ceiling.
        solid(room, {2, 1.5f, 0}, {4, 3, 0.2f});
        solid(room, {7, 1.5f, 0}, {2, 3, 0.2f});
        solid(room, {0, 1.5f, 2}, {0.2f, 3, 4});
        solid(room, {0, 1.5f, 7}, {0.2f, 3, 2});
        solid(room, {4, 3.1f, 4}, {8, 0.2f, 8});
        // Furniture: 27 pieces along the walls, away from the walking loop.
        for (int i = 0; i < 27; ++i) {
          float along = 0.6f + 6.8f * u01(rng);
          Vec3 at = i % 2 ? Vec3{along, 0.5f, 0.6f} : Vec3{0.6f, 0.5f, along};
          GameObject& piece = world.create_object("furniture", &room.transform());
          piece.transform().set_local_position(at);
          piece.transform().set_local_rotation(Quat::angle_axis(90 * u01(rng), Vec3::up()));
          piece.add_component<BoxCollider>().size = {0.3f + 0.3f * u01(rng), 1,
                                                     0.3f + 0.3f * u01(rng)};
          ++statics;
        }
      }
    }
    for (int i = 0; i < 12; ++i) {
      GameObject& zone = world.create_object("zone");
      zone.transform().set_position({4 + kRoom * (i % 4), 1, 4 + kRoom * (i / 4)});
      auto& box = zone.add_component<BoxCollider>();
      box.size = {2, 2, 2};
      box.is_trigger = true;
      zone.add_component<ZoneCounter>();
    }
    for (int i = 0; i < 10; ++i) {
      GameObject& agent = world.create_object("agent");
      agent.transform().set_position(walker_at(i, 0));
      walkers.push_back(&agent.add_component<Rigidbody>());
      auto& capsule = agent.add_component<CapsuleCollider>();
      capsule.radius = 0.3f;
      capsule.height = 1.8f;
    }
    GameObject& rig = world.create_object("player");
    rig.transform().set_position({20, 1.01f, 20});
    player = &rig.add_component<CharacterController>();
    world.frame();  // starts, first sync and the tree rebuilt for the loaded level
    world.frame();
  }

  // Each walker goes round the middle of a row of rooms, through the zones.
  static Vec3 walker_at(int i, std::int64_t step) {
    float t = static_cast<float>(step) * 0.02f * 0.4f + static_cast<float>(i);
    float row = 4 + kRoom * static_cast<float>(i % 4);
    return {row + 2 * std::cos(t), 0.9f, 16 + 12 * std::sin(t)};
  }

  void move_everything() {
    ++step;
    for (std::size_t i = 0; i < walkers.size(); ++i) {
      walkers[i]->move_position(walker_at(static_cast<int>(i), step));
    }
    float t = static_cast<float>(step) * 0.02f;
    player->move(Vec3{std::cos(t), 0, std::sin(t)} * 0.05f + Vec3{0, -0.01f, 0});
  }
};

}  // namespace house

// One fixed step as the game runs it: the bodies and the player move, then physics syncs,
// finds its pairs and calls the zones' stay callbacks.
void BM_HouseFixedStep(benchmark::State& state) {
  house::House h;
  auto& physics = engine::PhysicsSystem::of(h.world);
  for (auto _ : state) {
    h.move_everything();
    physics.fixed_step(h.world);
  }
  state.counters["static_colliders"] = h.statics;
}
BENCHMARK(BM_HouseFixedStep)->Unit(benchmark::kMicrosecond);

// The physics share of the step alone: sync, pairs and callbacks after the same moves.
void BM_HouseFixedStepPhysicsOnly(benchmark::State& state) {
  house::House h;
  auto& physics = engine::PhysicsSystem::of(h.world);
  for (auto _ : state) {
    state.PauseTiming();
    h.move_everything();
    state.ResumeTiming();
    physics.fixed_step(h.world);
  }
}
BENCHMARK(BM_HouseFixedStepPhysicsOnly)->Unit(benchmark::kMicrosecond);

// A whole game frame of the house: one fixed step, then an interaction probe's ray cast from
// the player's eyes after the agents moved, paying whatever sync the frame needs.
void BM_HouseFrameWithRaycast(benchmark::State& state) {
  house::House h;
  std::size_t hits = 0;
  for (auto _ : state) {
    h.move_everything();
    h.world.frame();
    Vec3 eye = h.player->transform().position() + Vec3{0, 0.6f, 0};
    float yaw = static_cast<float>(h.step % 360);
    hits += engine::physics::raycast(eye, Quat::euler(0, yaw, 0) * Vec3::forward(), 3).has_value();
  }
  state.counters["hit_rate"] = static_cast<double>(hits) /
                               static_cast<double>(std::max<std::int64_t>(1, state.iterations()));
}
BENCHMARK(BM_HouseFrameWithRaycast)->Unit(benchmark::kMicrosecond);

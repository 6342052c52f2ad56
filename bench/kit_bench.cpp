// A frame of the first-person kit in a 40 x 40 house of 500 colliders: the player rig walking
// (keys held, mouse look, a gun in hand with its HUD label) and eight NPCs patrolling their
// routes, one of them chasing the player. BM_KitFrame is the whole engine frame around them;
// BM_KitOwnWork runs only the kit's per-frame updates (with the ray casts, noise checks and
// controller moves they make) and counts heap allocations per frame.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/nav/nav_mesh_surface.h"
#include "engine/physics/physics_system.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/touch_controls.h"
#include "kit/character_damage_handler.h"
#include "kit/first_person_controller.h"
#include "kit/hit_points.h"
#include "kit/npc_behaviour.h"
#include "kit/waypoint_group.h"
#include "kit/weapon.h"
#include "kit/weapon_holder.h"
#include "tests/support/counting_new.h"

namespace {
std::atomic<long> g_allocations{0};
bool g_trap = false;  // debugging aid: stop at the first allocation inside the kit's work
}  // namespace

void creak_test::on_allocation() noexcept {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (g_trap) __builtin_trap();
}

namespace {

using engine::Vec3;

struct House {
  engine::World world{std::make_unique<engine::FixedStepClock>(1.0 / 60)};
  engine::Input& in = world.system<engine::Input>();
  kit::FirstPersonController* rig = nullptr;
  kit::WeaponHolder* holder = nullptr;
  kit::CharacterDamageHandler* damage = nullptr;
  kit::Firearm* gun = nullptr;
  std::vector<kit::NpcBehaviour*> npcs;

  House() {
    box({0, -0.5f, 0}, {40, 1, 40});
    // 499 more: a grid of crates and pillars 1.6 apart, with lanes between them.
    int made = 1;
    for (int i = 0; i < 25 && made < 500; ++i)
      for (int j = 0; j < 20 && made < 500; ++j, ++made)
        box({-19.2f + i * 1.6f, 0.6f, -15.2f + j * 1.6f}, {0.5f, 1.2f + (i + j) % 3 * 0.4f, 0.5f});
    auto& nav = world.create_object("Nav").add_component<engine::NavMeshSurface>();
    nav.agent_radius = 0.3f;
    nav.cell_size = 0.1f;

    engine::GameObject& ui = world.create_object("Controls");
    ui.add_component<engine::RectTransform>();
    ui.add_component<engine::Canvas>();
    engine::GameObject& st = world.create_object("Stick", &ui.transform());
    st.add_component<engine::RectTransform>().size_delta = {200, 200};
    st.add_component<engine::Image>();
    auto& stick = st.add_component<engine::Joystick>();
    engine::GameObject& label = world.create_object("Ammo", &ui.transform());
    label.add_component<engine::RectTransform>();
    auto& text = label.add_component<engine::Text>();

    engine::GameObject& p = world.create_object("Player");
    p.transform().set_position({0.8f, 0, -14.4f});
    auto& body = p.add_component<engine::CharacterController>();
    body.radius = 0.3f;
    p.add_component<kit::HitPoints>().max_hit_points = 1e9f;
    p.get_component<kit::HitPoints>()->hit_points = 1e9f;
    damage = &p.add_component<kit::CharacterDamageHandler>();
    engine::GameObject& head = world.create_object("Head", &p.transform());
    head.transform().set_local_position({0, 1.6f, 0});
    rig = &p.add_component<kit::FirstPersonController>();
    rig->head = &head.transform();
    rig->stick = &stick;
    holder = &head.add_component<kit::WeaponHolder>();
    engine::GameObject& g = world.create_object("Gun", &head.transform());
    gun = &g.add_component<kit::Firearm>();
    gun->ammo_text = &text;

    for (int k = 0; k < 8; ++k) {
      const float x = -18.4f + k * 4.8f;
      engine::GameObject& group = world.create_object("Route");
      group.add_component<kit::WaypointGroup>();
      for (float z : {-12.8f, 12.8f}) {
        engine::GameObject& pt = world.create_object("Point", &group.transform());
        pt.transform().set_position({x, 0, z});
      }
      engine::GameObject& n = world.create_object("Npc");
      n.transform().set_position({x, 0, k % 2 ? 12.8f : -12.8f});
      auto& c = n.add_component<engine::CapsuleCollider>();
      c.radius = 0.3f;
      c.centre = {0, 1, 0};
      n.add_component<engine::NavMeshAgent>().radius = 0.3f;
      n.add_component<kit::HitPoints>();
      auto& npc = n.add_component<kit::NpcBehaviour>();
      npc.attack_damage = 0;
      npc.set_route(group.get_component<kit::WaypointGroup>());
      npcs.push_back(&npc);
    }
    g.set_active(false);
    holder->SelectFirearm();
    // Walking and turning, and settled: paths planned, buffers grown.
    in.inject_key("W", true);
    world.run_frames(120);
  }

  engine::GameObject& box(Vec3 at, Vec3 size) {
    engine::GameObject& go = world.create_object("Box");
    go.transform().set_position(at);
    go.add_component<engine::BoxCollider>().size = size;
    return go;
  }

  // The mouse moves a little every frame, as in play.
  void wiggle(int frame) {
    in.inject_pointer_position({400.0f + static_cast<float>(frame % 40), 300});
  }
};

void BM_KitFrame(benchmark::State& state) {
  House h;
  int frame = 0;
  for (auto _ : state) {
    h.wiggle(++frame);
    h.world.frame();
  }
}
BENCHMARK(BM_KitFrame)->Unit(benchmark::kMicrosecond);

void BM_KitOwnWork(benchmark::State& state) {
  House h;
  int frame = 0;
  long allocations = 0;
  long frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    h.wiggle(++frame);
    h.world.frame();  // the engine's share: input, physics, agents
    const long before = g_allocations.load();
    g_trap = std::getenv("KIT_BENCH_TRAP") != nullptr;
    state.ResumeTiming();
    h.rig->update();
    h.holder->update();
    h.gun->update();
    h.damage->update();
    for (kit::NpcBehaviour* n : h.npcs) n->update();
    state.PauseTiming();
    g_trap = false;
    allocations += g_allocations.load() - before;
    ++frames;
    state.ResumeTiming();
  }
  state.counters["allocs_per_frame"] =
      static_cast<double>(allocations) / static_cast<double>(frames ? frames : 1);
}
BENCHMARK(BM_KitOwnWork)->Unit(benchmark::kMicrosecond);

}  // namespace

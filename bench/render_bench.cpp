// A house of 500 renderers at 1280 x 720: 25 rooms of floor, ceiling, walls and furniture in six
// materials (textured, the boards and tiles normal-mapped), a lamp authored for each room, the
// player's torch (a shadowed spot light) and the moon (a shadowed directional light), looking
// down the middle of the house. Measured: the CPU's cost of building and submitting a frame
// (the draw lists, batches, instances, lights and GL calls, without waiting for the GL) and the
// frames per second with the GL finished. Under Xvfb the GL is Mesa's software renderer, so
// frame rates are a floor for real hardware; it also shades vertices on the submitting thread,
// so the submit cost of the frame alone is measured with GALLIUM_NOOP=1 (render.cmake).
//
// Arg 1: walls, floors and furniture static (merged); 2: walls and floors static, the furniture
// moving props (instanced); 0: nothing static (repeated renderers instanced).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/render/render_system.h"
#include "platform/desktop/gl_renderer.h"
#include "platform/desktop/window.h"

namespace {

using engine::Vec3;

constexpr int kWidth = 1280, kHeight = 720;
constexpr int kRooms = 5;  // a side
constexpr float kRoomSize = 5;

class House {
 public:
  explicit House(int statics) {
    world.screen() = {kWidth, kHeight};
    const char* names[] = {"Boards", "Plaster", "Wallpaper", "Tiles", "Wood", "Cloth"};
    const engine::TextureKind kinds[] = {
        engine::TextureKind::Planks, engine::TextureKind::Plaster, engine::TextureKind::Wallpaper,
        engine::TextureKind::Tiles,  engine::TextureKind::Noise,   engine::TextureKind::Noise};
    for (int i = 0; i < 6; ++i) {
      materials[i] = std::make_unique<engine::Material>(names[i]);
      materials[i]->set_color({0.4f + 0.1f * i, 0.35f, 0.3f, 1});
      engine::MaterialTexture t;
      t.recipe.kind = kinds[i];
      t.world_space = true;
      t.tiling = {0.5f, 0.5f};
      materials[i]->set_texture(t);
      if (i == 0 || i == 3) {
        t.name = "_BumpMap";
        materials[i]->set_texture(t);
      }
    }
    for (int rx = 0; rx < kRooms; ++rx)
      for (int rz = 0; rz < kRooms; ++rz) room(rx, rz, statics);
    auto& cam = world.create_object("Camera");
    cam.transform().set_position({kRooms * kRoomSize * 0.5f, 1.6f, 1});
    cam.transform().set_rotation(engine::Quat::euler(10, 0, 0));
    cam.add_component<engine::Camera>().set_clip_planes(0.1f, 60);
    auto& torch = cam.add_component<engine::Light>();
    torch.set_light_type(engine::LightType::Spot);
    torch.set_spot_angle(50);
    torch.set_range(12);
    torch.set_intensity(2);
    torch.set_shadows(engine::LightShadows::Soft);
    auto& moon = world.create_object("Moon");
    moon.transform().set_rotation(engine::Quat::euler(35, -60, 0));
    auto& light = moon.add_component<engine::Light>();
    light.set_light_type(engine::LightType::Directional);
    light.set_intensity(0.3f);
    light.set_shadows(engine::LightShadows::Soft);
  }

  engine::World world;
  int renderers = 0;

 private:
  void box(const std::string& name, Vec3 at, Vec3 size, int material, const std::string& room,
           bool statics) {
    auto& go = world.create_object(name);
    go.transform().set_position(at);
    go.transform().set_local_scale(size);
    auto& r = go.add_component<engine::MeshRenderer>();
    r.set_shared_material(materials[material].get());
    r.set_rooms({room});
    r.set_static(statics);
    ++renderers;
  }

  // 20 renderers: floor, ceiling, four walls and fourteen pieces of furniture.
  void room(int rx, int rz, int mode) {
    const bool statics = mode != 0, props_static = mode == 1;
    const std::string name = "Room " + std::to_string(rx) + "," + std::to_string(rz);
    const float x = rx * kRoomSize, z = rz * kRoomSize, h = 2.6f;
    const Vec3 c{x + kRoomSize / 2, 0, z + kRoomSize / 2};
    box(name + " floor", c + Vec3{0, -0.05f, 0}, {kRoomSize, 0.1f, kRoomSize}, 0, name, statics);
    box(name + " ceiling", c + Vec3{0, h, 0}, {kRoomSize, 0.1f, kRoomSize}, 1, name, statics);
    box(name + " wall n", c + Vec3{0, h / 2, kRoomSize / 2}, {kRoomSize, h, 0.1f}, 2, name,
        statics);
    box(name + " wall s", c + Vec3{0, h / 2, -kRoomSize / 2}, {kRoomSize, h, 0.1f}, 2, name,
        statics);
    box(name + " wall e", c + Vec3{kRoomSize / 2, h / 2, 0}, {0.1f, h, kRoomSize}, 1, name,
        statics);
    box(name + " wall w", c + Vec3{-kRoomSize / 2, h / 2, 0}, {0.1f, h, kRoomSize}, 1, name,
        statics);
    for (int i = 0; i < 14; ++i) {
      float px = -1.8f + (i % 5) * 0.9f, pz = -1.5f + (i / 5) * 1.5f;
      box(name + " prop " + std::to_string(i), c + Vec3{px, 0.3f, pz}, {0.5f, 0.6f, 0.5f},
          3 + i % 3, name, props_static);
    }
    auto& lamp = world.create_object(name + " lamp");
    lamp.transform().set_position(c + Vec3{0, 2.2f, 0});
    auto& l = lamp.add_component<engine::Light>();
    l.set_light_type(engine::LightType::Point);
    l.set_range(4);
    l.set_rooms({name});
  }

  std::unique_ptr<engine::Material> materials[6];
};

struct Gl {
  Gl() {
    platform::WindowOptions options;
    options.vsync = false;
    options.width = kWidth;
    options.height = kHeight;
    window = platform::Window::open(options, error);
    if (window) renderer = platform::GlRenderer::create(window->dialect(), {}, error);
  }
  std::string error;
  std::unique_ptr<platform::Window> window;
  std::unique_ptr<platform::GlRenderer> renderer;
};

void frame(benchmark::State& state, bool finish) {
  Gl gl;
  if (!gl.renderer) {
    state.SkipWithError(("no window (run under xvfb-run): " + gl.error).c_str());
    return;
  }
  House house(static_cast<int>(state.range(0)));
  gl.renderer->render(house.world, kWidth, kHeight);  // uploads textures and batches
  platform::gl::Finish();
  for (auto _ : state) {
    gl.renderer->render(house.world, kWidth, kHeight);
    if (finish) {
      platform::gl::Finish();
      gl.window->swap_buffers();
    }
    if (!finish) {
      // The submitted work is finished outside the timing, so it does not pile up.
      state.PauseTiming();
      platform::gl::Finish();
      state.ResumeTiming();
    }
  }
  const platform::RenderStats& stats = gl.renderer->stats();
  state.counters["renderers"] = house.renderers;
  state.counters["draw_calls"] = stats.draw_calls;
  state.counters["batches"] = stats.batches;
  state.counters["shadow_casters"] = stats.shadow_casters;
  state.counters["moon_casters"] = stats.sun_shadow_casters;
  state.counters["instanced_calls"] = stats.instanced_calls;
  state.counters["instances"] = stats.instances;
  if (finish)
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_HouseFrameSubmit(benchmark::State& state) { frame(state, false); }
BENCHMARK(BM_HouseFrameSubmit)->Arg(1)->Arg(2)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_HouseFrameFinished(benchmark::State& state) { frame(state, true); }
BENCHMARK(BM_HouseFrameFinished)
    ->Arg(1)
    ->Arg(2)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The engine's side alone, without GL: the camera's draw list (into storage kept from frame to
// frame, as the renderer keeps it) and the static batches.
void BM_HouseDrawList(benchmark::State& state) {
  House house(static_cast<int>(state.range(0)));
  auto& scene = house.world.system<engine::RenderSystem>();
  engine::Camera* camera = scene.view_camera();
  std::vector<engine::DrawItem> items;
  for (auto _ : state) {
    scene.draw_list(*camera, items, false);
    benchmark::DoNotOptimize(items.data());
    benchmark::DoNotOptimize(scene.static_batches().data());
  }
}
BENCHMARK(BM_HouseDrawList)->Arg(1)->Arg(2)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace

// One frame of the animation system with 50 characters of 12 bones each, walking, or
// cross-fading between a walk and a run, and how many heap allocations a frame of it makes
// (the figure should read 0).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "engine/animation/animator.h"
#include "engine/animation/register_types.h"
#include "engine/core/world.h"
#include "tests/support/counting_new.h"

namespace {
// Builds a world of characters that share one controller, lets it settle for a few frames, then
// times the animation system's post_update on its own rather than whole engine frames. run() does
// the set-up, the loop and the closing check for both benchmarks, and its flag decides whether a
// cross-fade is triggered before the timing. The allocation hook bumps one global counter, which
// the loop reads before and after each update, so that allocations made in set-up stay out of the
// figure.
std::atomic<long> g_allocations{0};
}

// Relaxed order is enough: only the total matters, and no other data is published through the
// counter.
void creak_test::on_allocation() noexcept { g_allocations.fetch_add(1, std::memory_order_relaxed); }

using namespace engine;

namespace {

// A figure's 12 bones, by path from the character's root.
const char* const kBones[] = {"Hips",       "Hips/LegL",         "Hips/LegL/KneeL",
                              "Hips/LegR",  "Hips/LegR/KneeR",   "Torso",
                              "Torso/Head", "Torso/ArmL",        "Torso/ArmL/ElbowL",
                              "Torso/ArmR", "Torso/ArmR/ElbowR", "Torso/Neck"};

// A swing of every bone (smooth rotation keys), a bob of the hips and torso, and two footsteps.
void make_gait(AnimationClip& clip, float length, float swing) {
  clip.length = length;
  clip.loop = true;
  for (int b = 0; b < 12; ++b) {
    AnimationCurve c;
    c.path = kBones[b];
    c.property = "localRotation";
    c.interpolation = KeyInterpolation::Smooth;
    // Neighbouring bones swing in opposite directions, and the swing grows by a tenth per index.
    // With a swing of 22, bone 0 gets -22, bone 1 gets 24.2 and bone 11 gets 46.2.
    float s = (b % 2 ? swing : -swing) * (1 + 0.1f * static_cast<float>(b));
    // The last key equals the first, so the looping clip wraps round without a jump.
    c.keys = {{0, {s, 0, 0}, {}},
              {length / 4, {0, 0, s / 4}, {}},
              {length / 2, {-s, 0, 0}, {}},
              {length * 3 / 4, {0, 0, -s / 4}, {}},
              {length, {s, 0, 0}, {}}};
    clip.curves.push_back(c);
  }
  // These two position curves join the twelve rotation curves to make the 14 tracks that run()
  // checks for.
  for (const char* bone : {"Hips", "Torso"}) {
    AnimationCurve c;
    c.path = bone;
    c.property = "localPosition";
    c.interpolation = KeyInterpolation::Smooth;
    c.keys = {{0, {0, 1, 0}, {}},
              {length / 4, {0, 1.05f, 0}, {}},
              {length / 2, {0, 1, 0}, {}},
              {length * 3 / 4, {0, 1.05f, 0}, {}},
              {length, {0, 1, 0}, {}}};
    clip.curves.push_back(c);
  }
  // The name is the one under which Feet registers its method. The steps fall at the low points of
  // the bob, which peaks at a quarter and three quarters of the clip.
  clip.events = {{0, "Footstep", ""}, {length / 2, "Footstep", ""}};
}

struct Feet : Behaviour {
  int steps = 0;
  void Footstep() { ++steps; }
  static void describe(TypeBuilder<Feet>& t) { t.method("Footstep", &Feet::Footstep); }
};

// Relies on kBones listing a parent before its children, since the parent is looked up among the
// objects already made. For "Hips/LegL/KneeL" the last slash is at 9, so the parent is "Hips/LegL"
// and the new object is "KneeL"; a path with no slash hangs straight from the root.
void build_bones(World& world, GameObject& root) {
  for (const char* path : kBones) {
    std::string p = path;
    std::size_t slash = p.rfind('/');
    Transform* parent =
        slash == std::string::npos ? &root.transform() : root.transform().find(p.substr(0, slash));
    world.create_object(p.substr(slash == std::string::npos ? 0 : slash + 1), parent);
  }
}

void run(benchmark::State& state, bool fading) {
  animation::register_types(types());
  types().add<Feet>("Feet");
  World world;
  AnimationClip walk, run;
  walk.set_name("walk");
  run.set_name("run");
  make_gait(walk, 1.1f, 22);
  make_gait(run, 0.62f, 42);
  AnimatorController controller;
  AnimatorState w, r;
  w.name = "Walk";
  w.clip = &walk;
  r.name = "Run";
  r.clip = &run;
  controller.states = {w, r};
  // Cross-fades of 1000 s: every measured frame blends two clips.
  AnimatorTransition to_run, to_walk;
  to_run.to = "Run";
  to_run.trigger = "run";
  to_run.duration = 1000;
  to_walk.to = "Walk";
  to_walk.trigger = "walk";
  to_walk.duration = 1000;
  controller.any_state_transitions = {to_run, to_walk};
  const auto n = static_cast<int>(state.range(0));
  std::vector<Animator*> animators;
  for (int i = 0; i < n; ++i) {
    GameObject& character = world.create_object("Clown");
    character.transform().set_position({static_cast<float>(i), 0, 0});
    build_bones(world, character);
    character.add_component<Feet>();
    auto& a = character.add_component<Animator>();
    a.set_controller(&controller);
    // Speeds differ by a hundredth per character, from 1 to 1.49 for 50 of them, so they drift out
    // of step instead of all sampling the same moment.
    a.set_speed(1 + 0.01f * static_cast<float>(i));
    animators.push_back(&a);
  }
  world.run_frames(3);
  if (fading)
    for (Animator* a : animators) a->set_trigger("run");
  // One more frame after the trigger, so that the fade starts before the timed loop.
  world.frame();
  auto& system = world.system<AnimationSystem>();
  long allocations = 0;
  for (auto _ : state) {
    long before = g_allocations.load(std::memory_order_relaxed);
    system.post_update(world);
    allocations += g_allocations.load(std::memory_order_relaxed) - before;
  }
  // Guards the figures: animators with unbound tracks, or with no fade running, would do less work
  // and look faster than they are. It runs after the loop, so it costs no measured time.
  for (Animator* a : animators)
    if (a->bound_tracks() != 14 || (fading && !a->in_transition()))
      state.SkipWithError("an animator is not posing all its bones");
  // A rate divides the count by the time, and the inversion turns that into time per bone. With 50
  // characters an iteration counts 600 bones, so a 60 microsecond update reads as 100 ns.
  state.counters["ns_per_bone"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * n * 12,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["allocations_per_frame"] =
      static_cast<double>(allocations) / static_cast<double>(state.iterations());
}

void BM_AnimationFrame_Walking(benchmark::State& state) { run(state, false); }
void BM_AnimationFrame_CrossFading(benchmark::State& state) { run(state, true); }
BENCHMARK(BM_AnimationFrame_Walking)->Arg(50)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AnimationFrame_CrossFading)->Arg(50)->Unit(benchmark::kMicrosecond);

}  // namespace

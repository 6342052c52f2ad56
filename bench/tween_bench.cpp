// The tween step of one frame with many running tweens, and how many heap allocations a frame
// of it makes (the figure should read 0).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>
#include <vector>

#include "engine/core/world.h"
#include "engine/tween/tween.h"
#include "tests/support/counting_new.h"

namespace {
// Running total that the benchmarks read before and after the measured work. Only the difference
// is reported, so allocations made while setting up do not count.
std::atomic<long> g_allocations{0};
}

// Relaxed order is enough because the counter orders no other data; the increment itself is still
// atomic when several threads allocate.
void creak_test::on_allocation() noexcept { g_allocations.fetch_add(1, std::memory_order_relaxed); }

using namespace engine;

namespace {

// The order matters: Mixed turns i % 4 into a Kind, so the four concrete kinds must keep the
// values 0 to 3 and Mixed must stay outside that range, or start would call itself without end.
enum class Kind { Scale, LocalX, LocalRotation, Closure, Mixed };

class Dial : public Behaviour {
 public:
  float value = 0;
};

Tween start(Kind kind, Transform& t, int i) {
  switch (kind) {
    case Kind::Mixed:
      // Tween 6 gives 6 % 4 = 2, so it starts as LocalRotation; the recursion is one level deep.
      return start(static_cast<Kind>(i % 4), t, i);
    case Kind::Scale:
      return tween::scale(t, 2.0f, 2.0f).ease(Ease::OutBounce);
    case Kind::LocalX:
      return tween::local_move_x(t, -450.0f, 2.0f);
    case Kind::LocalRotation:
      return tween::local_rotate(t, {0, 90, 0}, 2.0f);
    case Kind::Closure: {
      auto& dial = t.game_object().add_component<Dial>();
      // Both closures hold a reference to the component, so it must stay in place for as long as
      // the tween runs.
      return tween::to(
          dial, [&dial] { return dial.value; }, [&dial](float v) { dial.value = v; }, 1.0f, 2.0f);
    }
  }
  return {};
}

// Every tween loops without end, so each measured frame advances all of them.
void run(benchmark::State& state, Kind kind) {
  World world;
  const auto n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i) {
    Transform& t = world.create_object("Tweened").transform();
    // Even tweens ignore the time scale. Under Mixed that parity coincides with the kind: Scale
    // and LocalRotation ignore it, LocalX and Closure follow it.
    start(kind, t, i).loops(kInfiniteLoops, LoopType::Yoyo).ignore_time_scale(i % 2 == 0);
  }
  // This frame runs before timing, which keeps one-off work of the first step out of the figures.
  world.frame();
  auto& tweens = TweenSystem::of(world);
  long allocations = 0;
  for (auto _ : state) {
    long before = g_allocations.load(std::memory_order_relaxed);
    tweens.post_update(world);
    allocations += g_allocations.load(std::memory_order_relaxed) - before;
  }
  // The per-tween figure divides by n, so it only holds if no tween has ended.
  if (tweens.running() != n) state.SkipWithError("tweens stopped running");
  // The rate is tweens per second and kInvert turns it into seconds per tween: 100 iterations of
  // 10,000 tweens in 0.05 s give 5e-8 s, or 50 ns.
  state.counters["ns_per_tween"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * n,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["allocations_per_frame"] =
      static_cast<double>(allocations) / static_cast<double>(state.iterations());
}

void BM_TweenStep_Scale(benchmark::State& state) { run(state, Kind::Scale); }
void BM_TweenStep_LocalX(benchmark::State& state) { run(state, Kind::LocalX); }
void BM_TweenStep_LocalRotation(benchmark::State& state) { run(state, Kind::LocalRotation); }
void BM_TweenStep_Closure(benchmark::State& state) { run(state, Kind::Closure); }
void BM_TweenStep_Mixed(benchmark::State& state) { run(state, Kind::Mixed); }
BENCHMARK(BM_TweenStep_Scale)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TweenStep_LocalX)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TweenStep_LocalRotation)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TweenStep_Closure)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TweenStep_Mixed)->Arg(10000)->Unit(benchmark::kMicrosecond);

// A whole frame with 10,000 tweens of which a tenth complete and start their next step.
void BM_FrameWithChainingTweens(benchmark::State& state) {
  World world;
  const auto n = static_cast<int>(state.range(0));
  std::vector<Transform*> targets;
  for (int i = 0; i < n; ++i) targets.push_back(&world.create_object("Card").transform());
  // 10 frames long, staggered: each frame about n / 10 of them end and start again.
  std::function<void(Transform&, int)> chain = [&](Transform& t, int phase) {
    float to = phase % 2 ? 1.0f : 0.0f;
    tween::scale(t, to, 10.0f / 60.0f).on_complete([&chain, &t, phase] { chain(t, phase + 1); });
  };
  for (int i = 0; i < n; ++i) {
    // The first durations run from 0 to 9 sixtieths of a second, which spreads the completions;
    // the equal durations in chain then keep that spread.
    tween::scale(*targets[static_cast<std::size_t>(i)], 0.5f, static_cast<float>(i % 10) / 60.0f)
        .on_complete([&chain, t = targets[static_cast<std::size_t>(i)]] { chain(*t, 0); });
  }
  world.run_frames(20);
  // Unlike run, this counts across whole frames, including the start of each follow-up tween.
  long before = g_allocations.load();
  for (auto _ : state) world.frame();
  state.counters["allocations_per_frame"] =
      static_cast<double>(g_allocations.load() - before) /
      static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
  state.counters["ns_per_tween"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * n,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameWithChainingTweens)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

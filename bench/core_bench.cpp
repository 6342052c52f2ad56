// One frame of the engine loop with many behaviours and many waiting sequences.
#include <benchmark/benchmark.h>

#include "engine/core/world.h"

using namespace engine;

namespace {

// Measures what World::frame costs per item, for behaviours with an empty update and for suspended
// sequences. Both benchmarks fill a fresh world, run one frame untimed to keep first-frame work
// out of the loop, then time whole frames.
struct Empty : Behaviour {
  void update() override {}
};

struct Waiter : Behaviour {
  // Long enough that no wait ends during the run, so the loop meets only waiting sequences.
  Sequence wait_long() { co_await wait_seconds(1e9); }
};

void BM_FrameOfEmptyUpdates(benchmark::State& state) {
  World world;
  const auto n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i) world.create_object("B").add_component<Empty>();
  world.frame();
  for (auto _ : state) world.frame();
  // Inverted rate: time per behaviour, with n of them counted per frame.
  state.counters["ns_per_behaviour"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * n,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameOfEmptyUpdates)->Arg(10000);

void BM_FrameOfWaitingSequences(benchmark::State& state) {
  World world;
  auto& owner = world.create_object("S").add_component<Waiter>();
  const auto n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i) owner.start_sequence(owner.wait_long());
  world.frame();
  for (auto _ : state) world.frame();
  state.counters["ns_per_sequence"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * n,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameOfWaitingSequences)->Arg(10000);

}  // namespace

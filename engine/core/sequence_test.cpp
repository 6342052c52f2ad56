/*
 * Runs coroutines and delayed calls on a component in a world whose clock advances 0.1 s a frame,
 * so waits can be checked as exact frame numbers. Timed's sequences append to marks as they get
 * past a step, mostly the frame count; a test starts one, runs frames and reads from marks which
 * steps ran and when. Other tests end a sequence early, through its owner's state or an exception.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"

using namespace engine;

namespace {

class Timed : public Behaviour {
 public:
  std::vector<double> marks;  // frame counts at which steps ran
  bool flag = false;
  int calls = 0;

  Sequence scaled(double s) {
    marks.push_back(static_cast<double>(time().frame_count));
    co_await wait_seconds(s);
    marks.push_back(static_cast<double>(time().frame_count));
  }
  Sequence realtime(double s) {
    co_await wait_realtime(s);
    marks.push_back(static_cast<double>(time().frame_count));
  }
  Sequence until() {
    // The condition is kept in the coroutine's promise and reads flag through this, so it must not
    // be called once the component is gone.
    co_await wait_until([this] { return flag; });
    marks.push_back(static_cast<double>(time().frame_count));
  }
  Sequence child() { co_await wait_seconds(0.1); }
  Sequence parent() {
    co_await child();
    marks.push_back(static_cast<double>(time().frame_count));
  }
  Sequence self_deactivating() {
    game_object().set_active(false);
    marks.push_back(1);  // runs on to the next wait
    co_await next_frame();
    marks.push_back(2);
  }
  void Tick() { ++calls; }
  static void describe(TypeBuilder<Timed>& t) { t.method("Tick", &Timed::Tick); }
};

class SequenceTest : public ::testing::Test {
 protected:
  SequenceTest() : world(std::make_unique<FixedStepClock>(0.1)) {
    types().add<Timed>("SequenceTest.Timed");
    timed = &world.create_object("T").add_component<Timed>();
  }
  World world;
  Timed* timed;
};

TEST_F(SequenceTest, RunsSynchronouslyToFirstWait) {
  timed->start_sequence(timed->scaled(1));
  EXPECT_EQ(timed->marks.size(), 1u);
}

struct ScaleCase {
  float scale;
  double wait;
  int expected_frame;  // -1: never within 50 frames
};

class SequenceScaleTest : public SequenceTest, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(SequenceScaleTest, ScaledWaitsStretchWithTimeScale) {
  auto [scale, wait, expected] = GetParam();
  world.set_time_scale(scale);
  timed->start_sequence(timed->scaled(wait));
  world.run_frames(50);
  if (expected < 0) {
    EXPECT_EQ(timed->marks.size(), 1u);
  } else {
    ASSERT_EQ(timed->marks.size(), 2u);
    EXPECT_EQ(timed->marks[1], expected);
  }
}

// With 0.1 s frames, 1 s takes 10 frames at full scale and 20 at half, and never passes at scale
// 0. A wait of 0 still takes one frame, even at scale 0.
INSTANTIATE_TEST_SUITE_P(Scales, SequenceScaleTest,
                         ::testing::Values(ScaleCase{1.0f, 1.0, 10}, ScaleCase{0.5f, 1.0, 20},
                                           ScaleCase{0.0f, 1.0, -1}, ScaleCase{1.0f, 0.0, 1},
                                           ScaleCase{0.0f, 0.0, 1}));

TEST_F(SequenceTest, RealtimeWaitsIgnoreTimeScale) {
  for (float scale : {1.0f, 0.5f, 0.0f}) {
    timed->marks.clear();
    world.set_time_scale(scale);
    // The world runs on through the loop, so each round counts from its own start: 0, 12 and 24,
    // resuming at 10, 22 and 34.
    std::int64_t start = world.time().frame_count;
    timed->start_sequence(timed->realtime(1));
    world.run_frames(12);
    ASSERT_EQ(timed->marks.size(), 1u) << scale;
    EXPECT_EQ(timed->marks[0], static_cast<double>(start + 10)) << scale;
  }
}

TEST_F(SequenceTest, WaitUntilAndChildSequences) {
  timed->start_sequence(timed->until());
  world.run_frames(3);
  EXPECT_TRUE(timed->marks.empty());
  timed->flag = true;
  world.frame();
  EXPECT_EQ(timed->marks, std::vector<double>{4});
  timed->marks.clear();
  // The parent resumes one frame after its child ends, hence the mark at 6.
  timed->start_sequence(timed->parent());  // at frame 4; the child ends at frame 5
  world.run_frames(3);
  EXPECT_EQ(timed->marks, std::vector<double>{6});
}

TEST_F(SequenceTest, StopsWhenOwnerDisabledOrDestroyed) {
  auto id = timed->start_sequence(timed->scaled(0.5));
  EXPECT_TRUE(timed->is_running(id));
  timed->set_enabled(false);
  EXPECT_FALSE(timed->is_running(id));
  timed->set_enabled(true);
  world.run_frames(10);
  // Only the mark from before the wait: enabling the owner again doesn't revive the sequence,
  // though ten frames are twice what 0.5 s needs.
  EXPECT_EQ(timed->marks.size(), 1u);

  Ref<Timed> ref(timed);
  timed->start_sequence(timed->scaled(0.5));
  world.destroy(timed->game_object());
  world.run_frames(10);  // no crash resuming a dead owner's sequence
  EXPECT_FALSE(ref);
}

TEST_F(SequenceTest, SequenceThatDeactivatesItsOwnerRunsToItsNextWaitThenEnds) {
  timed->start_sequence(timed->self_deactivating());
  world.run_frames(3);
  // Deactivation doesn't cut the running step short; the sequence ends at next_frame(), so mark 2
  // is missing.
  EXPECT_EQ(timed->marks, std::vector<double>{1});
}

TEST_F(SequenceTest, StartingOnInactiveOwnerIsAnError) {
  log::Capture capture;
  timed->game_object().set_active(false);
  // Id 0 means nothing was started. The coroutine is created suspended, so passing it in runs none
  // of its body.
  EXPECT_EQ(timed->start_sequence(timed->scaled(1)), 0u);
  EXPECT_EQ(capture.texts(log::Level::Error).size(), 1u);
}

TEST_F(SequenceTest, InvokeRepeatingFirstCallAndInterval) {
  timed->invoke_repeating("Tick", 0.3f, 0.5f);  // frames of 0.1 s: calls at 0.3, 0.8, 1.3
  std::vector<int> calls;
  for (int i = 0; i < 14; ++i) {
    world.frame();
    calls.push_back(timed->calls);
  }
  // Entry i is the count after frame i + 1, so the rises at indices 2, 7 and 12 are the calls in
  // frames 3, 8 and 13.
  EXPECT_EQ(calls, (std::vector<int>{0, 0, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3}));
  timed->cancel_invoke("Tick");
  world.run_frames(10);
  EXPECT_EQ(timed->calls, 3);
}

TEST_F(SequenceTest, InvokeStandsStillAtTimeScaleZeroAndUnknownNameIsLogged) {
  log::Capture capture;
  timed->invoke("Tick", 0.2f);
  timed->invoke("NoSuchMethod", 0.1f);
  // The unknown name is reported by invoke() itself, before any frame has run.
  EXPECT_EQ(capture.texts(log::Level::Error).size(), 1u);
  world.set_time_scale(0);
  world.run_frames(5);
  EXPECT_EQ(timed->calls, 0);
  world.set_time_scale(1);
  world.run_frames(2);
  EXPECT_EQ(timed->calls, 1);
  EXPECT_FALSE(timed->is_invoking("Tick"));
}

TEST_F(SequenceTest, ExceptionInsideSequenceIsLoggedAndEndsIt) {
  struct Bad : Behaviour {
    Sequence run() {
      co_await next_frame();
      throw std::runtime_error("broken step");
    }
  };
  log::Capture capture;
  auto& bad = world.create_object("B").add_component<Bad>();
  auto id = bad.start_sequence(bad.run());
  // Frame 1 resumes the coroutine, which throws; unhandled_exception() stores the exception in the
  // promise, so it does not escape from the resume.
  world.run_frames(2);
  EXPECT_FALSE(bad.is_running(id));
  ASSERT_EQ(capture.texts(log::Level::Error).size(), 1u);
  EXPECT_NE(capture.texts(log::Level::Error)[0].find("broken step"), std::string::npos);
}

}  // namespace

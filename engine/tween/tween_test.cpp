/*
 * Steps a real World frame by frame and compares the tweened values, the completion frames and the
 * handles' alive() with numbers worked out by hand. The arithmetic rests on a clock of 1/60 s a
 * frame, so 1 s is 60 frames, save in the one test that installs its own clock. Within a frame,
 * update() runs first, then resumed sequences, then the tweens, and many expected numbers depend
 * on that order. Completions report through test locals captured by reference, so frames may only
 * be run while those locals exist.
 */
#include "engine/tween/tween.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"

using namespace engine;

namespace {

// Tolerances and expected first steps use this, so it has to agree with the world's default clock.
constexpr float kFrame = 1.0f / 60.0f;

// Runs a function in its update() of one chosen frame: a tween started from game code.
class AtFrame : public Behaviour {
 public:
  // The default matches no frame the tests reach, so the action stays idle until a test picks a
  // frame.
  std::int64_t frame = -1;
  std::function<void()> action;
  void update() override {
    if (game_object().world().time().frame_count == frame && action) action();
  }
};

// A float on a component of its own, so that tween::to has a target that is neither a Transform
// nor the game object and can be removed separately.
class Gauge : public Behaviour {
 public:
  float value = 0;
};

class TweenTest : public ::testing::Test {
 protected:
  // Hands back the Transform because that is what the tweens target; the object itself belongs to
  // the world.
  Transform& object(const std::string& name, Transform* parent = nullptr) {
    return world.create_object(name, parent).transform();
  }
  int frame() const { return static_cast<int>(world.time().frame_count); }
  // Runs frames until `done` is set or `limit` frames have passed; returns the frame number.
  int run_until(const bool& done, int limit = 1000) {
    // The flag is a reference to the caller's variable, so a completion that sets it inside
    // world.frame() ends the loop before another frame runs. If it is already set, no frame runs
    // at all; if it is never set, the limit ends the loop.
    for (int i = 0; i < limit && !done; ++i) world.frame();
    return frame();
  }

  // The fixture is built anew for each test, so frame numbers start over and no tween carries
  // across.
  World world;
};

TEST_F(TweenTest, MovesFromTheNextFrameAndCompletesInTheFrameItsDurationEnds) {
  Transform& card = object("Card");
  int completed_at = -1;
  int calls = 0;
  Tween t = tween::scale(card, 2.0f, 1.0f).ease(Ease::Linear).on_complete([&] {
    completed_at = frame();
    ++calls;
  });
  EXPECT_EQ(card.local_scale(), Vec3::one());  // nothing moves before a frame runs
  world.frame();
  EXPECT_NEAR(card.local_scale().x, 1 + kFrame, 1e-5f);
  // Frame 59: the tween stands at 59/60 of its way, one step short of its end.
  world.run_frames(58);
  EXPECT_EQ(completed_at, -1);
  EXPECT_LT(card.local_scale().x, 2.0f);
  EXPECT_TRUE(t.alive());
  world.frame();
  EXPECT_EQ(completed_at, 60);
  // Compared exactly, not nearly: the last step has to land on the target itself and not on a
  // rounded sum of steps.
  EXPECT_EQ(card.local_scale(), (Vec3{2, 2, 2}));
  EXPECT_FALSE(t.alive());
  // Running on past the end would expose a completion that fires twice.
  world.run_frames(10);
  EXPECT_EQ(calls, 1);
}

TEST_F(TweenTest, ATweenStartedInUpdateMovesFirstInTheNextFrame) {
  Transform& card = object("Card");
  auto& starter = card.game_object().add_component<AtFrame>();
  int completed_at = -1;
  starter.frame = 5;
  starter.action = [&] {
    tween::local_move_x(card, 1.0f, 1.0f).ease(Ease::Linear).on_complete([&] {
      completed_at = frame();
    });
  };
  // The fifth frame runs the action in its update(), and the tween step later in that same frame
  // must leave the new tween alone, hence the exact 0 below.
  world.run_frames(5);
  EXPECT_EQ(card.local_position().x, 0.0f);
  world.frame();
  EXPECT_NEAR(card.local_position().x, kFrame, 1e-5f);
  // Frame 6 was the first step, so 59 more make 60 steps and end in frame 65.
  world.run_frames(59);
  EXPECT_EQ(completed_at, 65);  // 1 s after the frame that started it
}

// Started together, a tween and a wait of the same length end in the same frame; the sequence
// resumes first (step 6), the tween writes its end value after it (step 7).
class WaitsBesideATween : public Behaviour {
 public:
  Transform* card = nullptr;
  int resumed_at = -1;
  float seen = -1;
  int completed_at = -1;
  // Runs in the first frame, so the tween first moves in frame 2 and makes its 60th step in frame
  // 61.
  void start() override { start_sequence(run()); }

 private:
  Sequence run() {
    tween::local_move_x(*card, 1.0f, 1.0f).ease(Ease::Linear).on_complete([this] {
      completed_at = static_cast<int>(game_object().world().time().frame_count);
    });
    co_await wait_seconds(1.0);
    resumed_at = static_cast<int>(game_object().world().time().frame_count);
    // Has to be read right after resuming: the tween has made 59 steps by now (frames 2 to 60) and
    // writes its end value only later in this frame.
    seen = card->local_position().x;
  }
};

TEST_F(TweenTest, AWaitOfTheSameLengthResumesInTheFrameTheTweenCompletes) {
  Transform& card = object("Card");
  auto& waiter = card.game_object().add_component<WaitsBesideATween>();
  waiter.card = &card;
  world.run_frames(61);
  EXPECT_EQ(waiter.resumed_at, 61);
  EXPECT_EQ(waiter.completed_at, 61);
  EXPECT_NEAR(waiter.seen, 59.0f / 60, 1e-4f);
  EXPECT_EQ(card.local_position().x, 1.0f);
}

TEST_F(TweenTest, TheDefaultEaseIsOutQuad) {
  Transform& card = object("Card");
  tween::local_move_x(card, 1.0f, 1.0f);
  world.run_frames(30);
  // OutQuad at half time is 1 - 0.5 * 0.5 = 0.75, where a linear tween would stand at 0.5.
  EXPECT_NEAR(card.local_position().x, 0.75f, 1e-4f);
}

TEST_F(TweenTest, BackAndElasticCurvesOvershootTheirEndsOnTheWay) {
  Transform& card = object("Card");
  tween::scale(card, 2.0f, 1.0f).ease(Ease::OutBack);  // from 1
  world.run_frames(45);                                // OutBack(0.75) = 1.064
  EXPECT_NEAR(card.local_scale().x, 1 + evaluate(Ease::OutBack, 0.75f), 1e-4f);
  // The scale goes from 1 to 2, so a curve value of 1.064 gives 2.064; clamping the curve to 1
  // would fail here.
  EXPECT_GT(card.local_scale().x, 2.0f);
  world.run_frames(15);
  EXPECT_EQ(card.local_scale().x, 2.0f);

  Transform& other = object("Other");
  tween::local_rotate(other, {0, 90, 0}, 1.0f).ease(Ease::InBack);  // dips below 0 first
  world.run_frames(15);
  // InBack mirrors OutBack, so at 0.25 it gives about -0.064, which is -5.8 degrees of the 90. The
  // angle reads back as about 354, hence the test for a large value.
  EXPECT_GT(other.local_euler_angles().y, 300.0f);  // turned slightly the other way
}

// One row of the table: which time base the tween uses, how fast scaled time runs, and the frame
// in which a 1 s tween must complete.
struct TimeBaseCase {
  const char* name;
  bool ignore_time_scale;
  float time_scale;
  int completes_at;  // -1: never
};
// GoogleTest finds this overload by argument lookup and prints the case's name in failures instead
// of its raw bytes.
void PrintTo(const TimeBaseCase& c, std::ostream* os) { *os << c.name; }

class TweenTimeBase : public TweenTest, public ::testing::WithParamInterface<TimeBaseCase> {};

TEST_P(TweenTimeBase, CompletesAfterItsDurationOnItsOwnTimeBase) {
  const TimeBaseCase& c = GetParam();
  // Set before the tween starts, so its whole length runs at this scale. At 0.5 a frame adds 1/120
  // s of scaled time, and 1 s takes 120 frames.
  world.set_time_scale(c.time_scale);
  Transform& card = object("Card");
  bool done = false;
  int completed_at = -1;
  tween::scale(card, 0.0f, 1.0f).ignore_time_scale(c.ignore_time_scale).on_complete([&] {
    done = true;
    completed_at = frame();
  });
  // The limit lies well beyond the slowest finishing case (120 frames), so a completed_at still at
  // -1 afterwards means that the tween stood still.
  run_until(done, 300);
  EXPECT_EQ(completed_at, c.completes_at);
  // A tween that stands still must also not have written anything, so the scale is exactly its
  // initial one.
  if (c.completes_at < 0) {
    EXPECT_EQ(card.local_scale(), Vec3::one());
  } else {
    EXPECT_EQ(card.local_scale(), Vec3::zero());
  }
}

// The lambda turns each row's name into the test's name, so the names must be unique and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Tween, TweenTimeBase,
    ::testing::Values(TimeBaseCase{"ScaledAtOne", false, 1.0f, 60},
                      TimeBaseCase{"ScaledAtHalfTakesTwiceAsLong", false, 0.5f, 120},
                      TimeBaseCase{"ScaledAtZeroStandsStill", false, 0.0f, -1},
                      TimeBaseCase{"UnscaledAtZeroFinishes", true, 0.0f, 60},
                      TimeBaseCase{"UnscaledIgnoresSlowMotion", true, 0.5f, 60}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TweenTest, AScaledAndAnUnscaledTweenAtTimeScaleZero) {
  world.set_time_scale(0);
  Transform& paused = object("Paused");
  Transform& menu = object("Menu");
  tween::scale(paused, 2.0f, 0.25f);
  tween::scale(menu, 2.0f, 0.25f).ignore_time_scale();
  // 15 frames are 0.25 s of real time: just enough for the unscaled tween to finish, while scaled
  // time has not advanced.
  world.run_frames(15);
  EXPECT_EQ(paused.local_scale(), Vec3::one());
  EXPECT_EQ(menu.local_scale(), (Vec3{2, 2, 2}));
  // The paused tween kept its place at zero, so it needs its full 15 frames from here.
  world.set_time_scale(1);
  world.run_frames(15);
  EXPECT_EQ(paused.local_scale(), (Vec3{2, 2, 2}));
}

TEST_F(TweenTest, YoyoGoesThereAndBackForEver) {
  Transform& arrow = object("Arrow");
  bool completed = false;
  Tween t = tween::local_move_x(arrow, 1.0f, 1.0f)
                .ease(Ease::Linear)
                .loops(kInfiniteLoops, LoopType::Yoyo)
                .on_complete([&] { completed = true; });
  const float expected[] = {0.5f, 1.0f, 0.5f, 0.0f};  // every 30 frames
  // 50 laps of 120 frames are 100 s; the tolerance stays the same throughout, so an error that
  // builds up from loop to loop would show.
  for (int lap = 0; lap < 50; ++lap) {
    for (float x : expected) {
      world.run_frames(30);
      ASSERT_NEAR(arrow.local_position().x, x, 1e-3f) << "at frame " << frame();
    }
  }
  // On the way out the value rises, on the way back it falls.
  float before = arrow.local_position().x;
  // The laps end at the start value, so ten frames later the arrow is at about 0.167 and rising.
  world.run_frames(10);
  EXPECT_GT(arrow.local_position().x, before);
  // Now 70 frames into the lap, ten past the turn: about 0.833 and falling, then about 0.667 after
  // the next ten.
  world.run_frames(60);
  before = arrow.local_position().x;
  world.run_frames(10);
  EXPECT_LT(arrow.local_position().x, before);
  EXPECT_FALSE(completed);
  EXPECT_TRUE(t.alive());
}

// The way back must run the same curve in reverse, not ease afresh from the far end. OutQuad(0.25)
// is 0.4375, so the scale is 0.5625 on the way out and must be so again at 1.75 s. Easing afresh
// would give OutQuad(0.75) = 0.9375 there.
TEST_F(TweenTest, YoyoRetracesItsCurveOnTheWayBack) {
  Transform& pulse = object("PlayButton");
  tween::scale(pulse, 0.0f, 1.0f).ease(Ease::OutQuad).loops(kInfiniteLoops, LoopType::Yoyo);
  world.run_frames(15);
  float out_at_quarter = pulse.local_scale().x;
  world.run_frames(90);  // 1.75 s: a quarter before the end of the way back
  EXPECT_NEAR(pulse.local_scale().x, out_at_quarter, 1e-4f);
}

// One row of the table: the loop settings, the value expected in the middle of the second second,
// and the value and frame of the end.
struct LoopCase {
  const char* name;
  int loops;
  LoopType type;
  float at_1_5s;
  float at_end;
  int completes_at;
};
void PrintTo(const LoopCase& c, std::ostream* os) { *os << c.name; }

class TweenLoops : public TweenTest, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(TweenLoops, PlaysItsCountThenCompletes) {
  const LoopCase& c = GetParam();
  Transform& card = object("Card");
  bool done = false;
  int completed_at = -1;
  tween::local_move_x(card, 1.0f, 1.0f).ease(Ease::Linear).loops(c.loops, c.type).on_complete([&] {
    done = true;
    completed_at = frame();
  });
  // Frame 90 is halfway through the second play: a restarted play is at 0.5 going up, a yoyo at
  // 0.5 coming back. The single play ended at frame 60 and rests at 1.
  world.run_frames(90);
  EXPECT_NEAR(card.local_position().x, c.at_1_5s, 1e-3f);
  // For the single play the flag is already set, so this runs no frames and completed_at keeps its
  // 60.
  run_until(done);
  EXPECT_EQ(completed_at, c.completes_at);
  // An even number of yoyo plays ends at the start value, an odd number at the target; both must
  // be hit exactly.
  EXPECT_EQ(card.local_position().x, c.at_end);
}

INSTANTIATE_TEST_SUITE_P(
    Tween, TweenLoops,
    ::testing::Values(LoopCase{"RestartThrice", 3, LoopType::Restart, 0.5f, 1.0f, 180},
                      LoopCase{"YoyoTwiceEndsWhereItBegan", 2, LoopType::Yoyo, 0.5f, 0.0f, 120},
                      LoopCase{"YoyoThriceEndsAtTheTarget", 3, LoopType::Yoyo, 0.5f, 1.0f, 180},
                      LoopCase{"OneLoopIsOnePlay", 1, LoopType::Yoyo, 1.0f, 1.0f, 60}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TweenTest, RestartLoopsJumpBackToTheStartValue) {
  Transform& card = object("Card");
  // No loop type is given, so this also pins down Restart as the default.
  tween::local_move_x(card, 1.0f, 1.0f).ease(Ease::Linear).loops(kInfiniteLoops);
  world.run_frames(59);
  EXPECT_GT(card.local_position().x, 0.95f);
  // Frame 61 is the first step of the second play, at 1/60; in frame 59 the value was 59/60.
  world.run_frames(2);
  EXPECT_LT(card.local_position().x, 0.05f);
}

// Each step starts in the completion of the one before, as the panels chain their buttons.
TEST_F(TweenTest, AChainOfThreeEndsAtTheSumOfItsDurations) {
  Transform& card = object("Card");
  auto& starter = card.game_object().add_component<AtFrame>();
  std::vector<int> completions;
  std::vector<float> first_values;
  starter.frame = 7;
  starter.action = [&] {
    // Each step reads its start value when it is created, so the three run from 1 to 2, 2 to 3 and
    // 3 to 4 without being told where the last one stopped.
    tween::scale(card, 2.0f, 1.0f).ease(Ease::Linear).on_complete([&] {
      completions.push_back(frame());
      tween::scale(card, 3.0f, 1.0f).ease(Ease::Linear).on_complete([&] {
        completions.push_back(frame());
        tween::scale(card, 4.0f, 1.0f).ease(Ease::Linear).on_complete([&] {
          completions.push_back(frame());
        });
      });
    });
  };
  world.run_frames(67);
  ASSERT_EQ(completions, (std::vector<int>{67}));
  // Started inside the completion of frame 67, the second step has not moved yet...
  EXPECT_EQ(card.local_scale().x, 2.0f);
  world.frame();
  // ...and in frame 68 it moves on from where the first one left the value.
  EXPECT_NEAR(card.local_scale().x, 2.0f + kFrame, 1e-5f);
  // Runs well past frame 187, so a surplus completion would lengthen the list and fail the
  // comparison.
  world.run_frames(200);
  EXPECT_EQ(completions, (std::vector<int>{67, 127, 187}));  // 3 s after frame 7
  EXPECT_EQ(card.local_scale().x, 4.0f);
}

TEST_F(TweenTest, AChainKeepsTheFrameTimeLeftOverByEachStep) {
  // At 24 frames a second a 0.1 s step ends 1/120 s into its third frame; the next step
  // counts that time as its own, so three steps end in the frame that reaches 0.3 s
  // (frame 8, at 0.333 s) and not in the ninth frame that rounding each step up would give.
  world.set_clock(std::make_unique<FixedStepClock>(1.0 / 24.0));
  Transform& card = object("Card");
  bool done = false;
  std::vector<int> completions;
  tween::local_move_x(card, 1.0f, 0.1f).on_complete([&] {
    completions.push_back(frame());
    // The middle step runs on unscaled time, so the leftover has to be handed over between tweens
    // of different time bases too. At time scale 1 both bases advance alike and the sums stay
    // simple.
    tween::local_move_x(card, 2.0f, 0.1f).ignore_time_scale().on_complete([&] {
      completions.push_back(frame());
      tween::local_move_x(card, 3.0f, 0.1f).on_complete([&] {
        completions.push_back(frame());
        done = true;
      });
    });
  });
  run_until(done);
  // The ends fall at 0.1, 0.2 and 0.3 s. Frame 3 is at 0.125 s, frame 5 at 0.208 s and frame 8 at
  // 0.333 s, while frame 7 at 0.292 s is still too early.
  EXPECT_EQ(completions, (std::vector<int>{3, 5, 8}));
  EXPECT_EQ(card.local_position().x, 3.0f);
}

TEST_F(TweenTest, AZeroDurationCompletesOnItsFirstUpdate) {
  // With scaled time stopped, the completion cannot come from time passing: a zero duration must
  // count as over even when the step is 0.
  world.set_time_scale(0);
  Transform& panel = object("SettingPannel");
  panel.set_local_scale(Vec3::zero());
  int completed_at = -1;
  tween::scale(panel, 1.0f, 0.0f).on_complete([&] { completed_at = frame(); });
  // Even an instant tween writes nothing at the call; its value and its completion come with the
  // next frame.
  EXPECT_EQ(panel.local_scale(), Vec3::zero());
  world.frame();
  EXPECT_EQ(completed_at, 1);
  EXPECT_EQ(panel.local_scale(), Vec3::one());
}

TEST_F(TweenTest, AZeroDurationStepTakesNoTimeFromTheChain) {
  Transform& panel = object("SettingPannel");
  bool done = false;
  int completed_at = -1;
  tween::scale(panel, 1.0f, 0.0f).on_complete([&] {
    tween::local_move_x(panel, -580.0f, 1.0f).on_complete([&] {
      completed_at = frame();
      done = true;
    });
  });
  run_until(done);
  // The first step ends in frame 1 having used none of it, so all of that frame counts towards the
  // second step. Were it lost, the end would be frame 61.
  EXPECT_EQ(completed_at, 60);
}

struct RotationCase {
  const char* name;
  bool world_space;
};
void PrintTo(const RotationCase& c, std::ostream* os) { *os << c.name; }

class TweenRotation : public TweenTest, public ::testing::WithParamInterface<RotationCase> {};

TEST_P(TweenRotation, TakesTheShortestPathFrom350To10) {
  const bool world_space = GetParam().world_space;
  Transform& base = object("Base");
  // The turned parent makes the door's local and world rotations differ by 30 degrees, so a tween
  // that reads or writes the wrong space fails.
  base.set_local_rotation(Quat::euler(0, 30, 0));
  Transform& door = object("Door", &base);
  const Quat start = Quat::euler(0, 350, 0);
  const Quat end = Quat::euler(0, 10, 0);
  // Reads the rotation in the same space as the tween under test.
  auto current = [&] { return world_space ? door.rotation() : door.local_rotation(); };
  if (world_space) {
    door.set_rotation(start);
    tween::rotate(door, {0, 10, 0}, 1.0f).ease(Ease::Linear);
  } else {
    door.set_local_rotation(start);
    tween::local_rotate(door, {0, 10, 0}, 1.0f).ease(Ease::Linear);
  }
  for (int i = 1; i <= 60; ++i) {
    world.frame();
    // The short way is 20 degrees, a third of a degree a frame. The long way round is 340 degrees
    // and would break the bounds within the first frames.
    ASSERT_NEAR(angle(start, current()), 20.0f * static_cast<float>(i) / 60, 0.05f) << i;
    ASSERT_LE(angle(current(), end), 20.05f);
    if (i == 30) {
      // Halfway, the yaw crosses from 359 to 0; wrapping keeps a reading just below 360 close to
      // 0.
      float yaw = wrap_degrees(current().euler_angles().y);
      EXPECT_NEAR(yaw, 0.0f, 0.05f);
    }
  }
  EXPECT_NEAR(angle(current(), end), 0.0f, 0.05f);
}

INSTANTIATE_TEST_SUITE_P(Tween, TweenRotation,
                         ::testing::Values(RotationCase{"Local", false},
                                           RotationCase{"World", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Between its ends, and past them where the curve overshoots, a rotation tween stays on the
// shortest arc from its start to its end, at unit length, at the angle the curve gives.
TEST_F(TweenTest, ARotationFollowsTheArcBetweenItsEndsWhateverTheCurve) {
  const Quat start = Quat::euler(10, 20, 30);
  const Quat end = Quat::euler(-40, 100, 5);
  // The full length of the arc; the curve's value times this is the angle expected from the start.
  const float total = angle(start, end);
  for (Ease ease : {Ease::Linear, Ease::InOutSine, Ease::OutBack, Ease::InBack, Ease::OutElastic}) {
    SCOPED_TRACE(ease_name(ease));
    // A fresh object for each curve, so no earlier rotation tween can write to the one being
    // measured.
    Transform& t = object("Turner");
    t.set_local_rotation(start);
    tween::local_rotate(t, {-40, 100, 5}, 1.0f).ease(ease);
    for (int i = 1; i <= 60; ++i) {
      world.frame();
      const Quat q = t.local_rotation();
      // Can be negative (InBack early on) or greater than the total (OutBack near its end).
      // angle() gives only a size, hence the absolute values below.
      const float along = evaluate(ease, static_cast<float>(i) / 60) * total;
      ASSERT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-5f) << i;
      // (angle() reads about 0.1 degrees as 0: it takes the arc cosine of a float.)
      ASSERT_NEAR(angle(start, q), std::fabs(along), 0.1f) << i;
      ASSERT_NEAR(angle(q, end), std::fabs(total - along), 0.1f) << i;
    }
    EXPECT_EQ(t.local_rotation(), end) << "exactly its end";
  }
}

TEST_F(TweenTest, ARotationReachesTheGivenEulerAngles) {
  Transform& camera = object("CameraMovingPart");
  tween::rotate(camera, {-4.8f, 50, -31.43f}, 6.0f);
  world.run_frames(360);
  // Compared as rotations, since different Euler triples can describe the same one. 6 s are 360
  // frames.
  EXPECT_NEAR(angle(camera.rotation(), Quat::euler(-4.8f, 50, -31.43f)), 0.0f, 0.05f);
}

// The ways a target can go: at once, at the end of the frame, along with its parent, or as a
// single component while its object lives on.
enum class Death { DestroyImmediate, DestroyAtEndOfFrame, ParentDestroyed, ComponentRemoved };

struct DeathCase {
  const char* name;
  Death death;
};
void PrintTo(const DeathCase& c, std::ostream* os) { *os << c.name; }

class TweenTargetDeath : public TweenTest, public ::testing::WithParamInterface<DeathCase> {};

TEST_P(TweenTargetDeath, DiesSilentlyWithItsTarget) {
  Transform& root = object("Panel");
  Transform& card = object("Card", &root);
  auto& gauge = card.game_object().add_component<Gauge>();
  log::Capture capture;
  int completions = 0;
  // The two tweens sit on different targets of one object, the Transform and the Gauge, so that
  // removing the component can end one without the other.
  Tween moving = tween::local_move_x(card, 100.0f, 1.0f).on_complete([&] { ++completions; });
  Tween filling = tween::to(
      gauge, [&] { return gauge.value; }, [&](float v) { gauge.value = v; }, 1.0f, 1.0f);
  filling.on_complete([&] { ++completions; });
  // Halfway through both tweens, so each is still running when its target goes.
  world.run_frames(30);
  switch (GetParam().death) {
    case Death::DestroyImmediate:
      world.destroy_immediate(card.game_object());
      break;
    case Death::DestroyAtEndOfFrame:
      world.destroy(card.game_object());
      break;
    case Death::ParentDestroyed:
      world.destroy_immediate(root.game_object());
      break;
    case Death::ComponentRemoved:
      world.destroy(gauge);
      // The removal takes effect during a frame, so one has to run before looking at what is left.
      world.frame();
      EXPECT_TRUE(moving.alive());  // only the gauge's tween has gone
      // The card goes as well, so that the checks after the switch hold for all four cases.
      world.destroy_immediate(card.game_object());
      break;
  }
  // Past the frame in which both would have completed, so a late completion would be counted.
  world.run_frames(60);
  EXPECT_EQ(completions, 0);
  EXPECT_FALSE(moving.alive());
  EXPECT_FALSE(filling.alive());
  EXPECT_EQ(TweenSystem::of(world).running(), 0);
  EXPECT_TRUE(capture.texts(log::Level::Error).empty());
}

INSTANTIATE_TEST_SUITE_P(Tween, TweenTargetDeath,
                         ::testing::Values(DeathCase{"DestroyImmediate", Death::DestroyImmediate},
                                           DeathCase{"DestroyAtEndOfFrame",
                                                     Death::DestroyAtEndOfFrame},
                                           DeathCase{"ParentDestroyed", Death::ParentDestroyed},
                                           DeathCase{"ComponentRemoved", Death::ComponentRemoved}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TweenTest, ALinkedTweenDiesWithItsOwner) {
  Transform& card = object("Card");
  Transform& handler = object("Handler");
  int completions = 0;
  // The tween changes the card but is tied to the handler's life as well: either one going ends
  // it.
  tween::scale(card, 2.0f, 1.0f).link(handler.game_object()).on_complete([&] { ++completions; });
  world.run_frames(30);
  world.destroy_immediate(handler.game_object());
  // Taken after the handler is gone, while the card still lives; from here on the scale must not
  // change.
  const Vec3 left = card.local_scale();
  world.run_frames(60);
  EXPECT_EQ(card.local_scale(), left);
  EXPECT_EQ(completions, 0);
}

TEST_F(TweenTest, TweensRunOnInactiveObjects) {
  Transform& message = object("Message");
  message.game_object().set_active(false);
  tween::scale(message, 0.0f, 0.25f);
  // 0.25 s are 15 frames, so the tween has to advance in each of them although its object is
  // inactive.
  world.run_frames(15);
  EXPECT_EQ(message.local_scale(), Vec3::zero());
}

TEST_F(TweenTest, TheLastStartedOfTwoTweensOnOnePropertyWinsEachFrame) {
  Transform& door = object("Door");
  auto& presser = door.game_object().add_component<AtFrame>();
  tween::local_move_x(door, 10.0f, 1.0f).ease(Ease::Linear);
  float pressed_at = 0;
  presser.frame = 30;  // a press halfway: the first tween keeps running underneath
  presser.action = [&] {
    pressed_at = door.local_position().x;
    tween::local_move_x(door, 0.0f, 1.0f).ease(Ease::Linear);
  };
  world.run_frames(30);
  // The press happens in update(), before the tweens of frame 30 step, so the door has made only
  // 29 steps: about 4.83.
  EXPECT_NEAR(pressed_at, 10.0f * 29 / 60, 1e-3f);
  for (int i = 1; i <= 60; ++i) {
    world.frame();
    // Both tweens write in each of these frames until the first ends in frame 60. In frame 31 the
    // first would leave about 5.17, so a match with the second one's value shows that it writes
    // last.
    const float second = pressed_at * (1 - static_cast<float>(i) / 60);
    ASSERT_NEAR(door.local_position().x, second, 1e-3f) << i;
  }
  EXPECT_EQ(door.local_position().x, 0.0f);
}

TEST_F(TweenTest, StartValuesAreReadWhenTheTweenStarts) {
  // A fade-out that snaps to opaque first runs from 1, even with the fade-in still running.
  Transform& image = object("FadeImage");
  auto& alpha = image.game_object().add_component<Gauge>();
  auto get = [&] { return alpha.value; };
  auto set = [&](float v) { alpha.value = v; };
  tween::to(alpha, get, set, 1.0f, 2.0f).ease(Ease::Linear);
  world.run_frames(60);
  EXPECT_NEAR(alpha.value, 0.5f, 1e-3f);
  // Set by hand between frames; the new tween takes this 1 as its start, and the older one's next
  // write does not alter that start.
  alpha.value = 1;
  tween::to(alpha, get, set, 0.0f, 2.0f).ease(Ease::Linear);
  world.frame();
  EXPECT_NEAR(alpha.value, 1.0f - kFrame / 2, 1e-4f);
  // Ends in frame 180, 2 s after frame 60. The fade-in ended at 1 in frame 120 and must not have
  // left that value behind.
  world.run_frames(119);
  EXPECT_EQ(alpha.value, 0.0f);
}

TEST_F(TweenTest, ADelayWaitsOnTheTweensTimeBaseAndReadsTheStartValueAfterwards) {
  Transform& card = object("Card");
  auto& mover = card.game_object().add_component<AtFrame>();
  int completed_at = -1;
  tween::local_move_x(card, 10.0f, 1.0f).ease(Ease::Linear).delay(0.5f).on_complete([&] {
    completed_at = frame();
  });
  // Frame 10 falls inside the 30 frames of delay, so the tween must start from the 4 set here.
  mover.frame = 10;
  mover.action = [&] { card.set_local_position({4, 0, 0}); };
  world.run_frames(30);
  EXPECT_EQ(card.local_position().x, 4.0f);
  world.run_frames(30);
  // Halfway from 4 to 10. A start value read at the call would be 0 and give 5.
  EXPECT_NEAR(card.local_position().x, 7.0f, 1e-3f);
  world.run_frames(30);
  // 30 frames of delay and 60 of movement.
  EXPECT_EQ(completed_at, 90);
  EXPECT_EQ(card.local_position().x, 10.0f);
}

TEST_F(TweenTest, ADelayOnScaledTimeWaitsWhileTheGameIsStopped) {
  world.set_time_scale(0);
  Transform& scaled = object("Scaled");
  Transform& unscaled = object("Unscaled");
  tween::scale(scaled, 2.0f, 0.5f).delay(0.5f);
  tween::scale(unscaled, 2.0f, 0.5f).delay(0.5f).ignore_time_scale();
  // 60 frames cover the delay and the duration of the unscaled tween, 30 each; the scaled one is
  // still at the start of its delay.
  world.run_frames(60);
  EXPECT_EQ(scaled.local_scale(), Vec3::one());
  EXPECT_EQ(unscaled.local_scale(), (Vec3{2, 2, 2}));
}

TEST_F(TweenTest, KillStopsOneTweenWhereItIs) {
  Transform& card = object("Card");
  Transform& other = object("Other");
  int completions = 0;
  Tween t = tween::scale(card, 2.0f, 1.0f).on_complete([&] { ++completions; });
  tween::scale(other, 2.0f, 1.0f);
  world.run_frames(30);
  t.kill();
  // Read after the kill: the value stays where the last step left it, neither rewound nor moved to
  // the end.
  const Vec3 left = card.local_scale();
  world.run_frames(60);
  EXPECT_EQ(card.local_scale(), left);
  EXPECT_EQ(other.local_scale(), (Vec3{2, 2, 2}));
  EXPECT_EQ(completions, 0);
  EXPECT_FALSE(t.alive());
}

TEST_F(TweenTest, KillAllOfATargetTakesItsComponentsTweensToo) {
  Transform& card = object("Card");
  auto& gauge = card.game_object().add_component<Gauge>();
  Transform& other = object("Other");
  tween::scale(card, 2.0f, 1.0f);
  tween::local_move_x(card, 2.0f, 1.0f);
  tween::to(
      gauge, [&] { return gauge.value; }, [&](float v) { gauge.value = v; }, 1.0f, 1.0f);
  tween::scale(other, 2.0f, 1.0f);
  world.frame();
  EXPECT_EQ(tween::kill(card), 2);  // the transform's tweens only
  // Asking by game object also reaches tweens on its components. The two on the transform are gone
  // already, so only the gauge's is counted.
  EXPECT_EQ(tween::kill(card.game_object()), 1);
  EXPECT_EQ(TweenSystem::of(world).running(), 1);
  const float gauge_left = gauge.value;
  world.run_frames(60);
  EXPECT_EQ(gauge.value, gauge_left);
  EXPECT_EQ(other.local_scale(), (Vec3{2, 2, 2}));
}

TEST_F(TweenTest, ACompletionMayKillTweensAheadOfAndBehindIt) {
  Transform& a = object("A");
  Transform& b = object("B");
  Transform& c = object("C");
  Tween before = tween::local_move_x(a, 10.0f, 2.0f);
  // Declared empty first, because the completion refers to t and after, which get their values
  // only once the tweens are created. It runs in frame 60, when both are set.
  Tween t;
  Tween after;
  t = tween::local_move_x(b, 1.0f, 1.0f).on_complete([&] {
    before.kill();
    after.kill();
    EXPECT_FALSE(t.alive());  // a tween is over inside its own completion
  });
  after = tween::local_move_x(c, 10.0f, 2.0f);
  world.run_frames(59);
  const float c_left = c.local_position().x;
  // Tweens step in the order they were started: the first still moves in this frame, then the
  // middle one completes and kills both of its neighbours.
  world.frame();
  EXPECT_EQ(c.local_position().x, c_left);  // killed before its turn in frame 60
  // Reaches frame 120, where the first tween would have arrived at 10 had it lived.
  world.run_frames(60);
  EXPECT_LT(a.local_position().x, 10.0f);
  EXPECT_EQ(TweenSystem::of(world).running(), 0);
}

TEST_F(TweenTest, AStaleHandleNeverReachesTheTweenThatReusedItsSlot) {
  Transform& card = object("Card");
  Tween first = tween::scale(card, 2.0f, 0.1f);
  // 0.1 s is six frames, so the first tween is over and its slot is free for the next one.
  world.run_frames(10);
  ASSERT_FALSE(first.alive());
  Tween second = tween::local_move_x(card, 5.0f, 1.0f);
  first.kill();
  // If these calls reached the second tween, endless loops would keep it alive past its 60 frames
  // and the checks below would fail.
  first.ease(Ease::InBounce).loops(kInfiniteLoops);
  EXPECT_NE(first, second);
  EXPECT_TRUE(second.alive());
  world.run_frames(60);
  EXPECT_EQ(card.local_position().x, 5.0f);
  EXPECT_FALSE(second.alive());
  EXPECT_FALSE(Tween{}.alive());
  Tween{}.ease(Ease::Linear).kill();  // an empty handle is harmless
}

TEST_F(TweenTest, AThrowingCompletionIsLoggedAndTheFrameGoesOn) {
  Transform& card = object("Card");
  Transform& other = object("Other");
  log::Capture capture;
  tween::scale(card, 2.0f, 0.5f).on_complete([] { throw std::runtime_error("boom"); });
  int later = 0;
  // Started later and ending in the same frame, so its completion comes after the one that throws
  // and must still run.
  tween::scale(other, 2.0f, 0.5f).on_complete([&] { ++later; });
  world.run_frames(30);
  auto errors = capture.texts(log::Level::Error);
  ASSERT_EQ(errors.size(), 1u);
  // The message has to name the kind of callback, the object concerned and the exception's own
  // text, so a log line can be traced to its source.
  EXPECT_NE(errors[0].find("Exception in a tween completion of "), std::string::npos);
  EXPECT_NE(errors[0].find("'Card'"), std::string::npos);
  EXPECT_NE(errors[0].find("boom"), std::string::npos);
  EXPECT_EQ(later, 1);
}

TEST_F(TweenTest, AThrowingSetterEndsItsTweenOnly) {
  Transform& card = object("Card");
  auto& gauge = card.game_object().add_component<Gauge>();
  log::Capture capture;
  int completions = 0;
  // The setter throws at the first write. Exactly one error in 60 frames shows that the tween was
  // dropped then and not tried again.
  tween::to(
      gauge, [] { return 0.0f; }, [](float) { throw std::runtime_error("bad setter"); }, 1.0f, 1.0f)
      .on_complete([&] { ++completions; });
  tween::scale(card, 2.0f, 1.0f);
  world.run_frames(60);
  auto errors = capture.texts(log::Level::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("bad setter"), std::string::npos);
  EXPECT_EQ(completions, 0);
  EXPECT_EQ(card.local_scale(), (Vec3{2, 2, 2}));
}

TEST_F(TweenTest, PositionTweensMoveInTheirOwnSpace) {
  Transform& parent = object("Parent");
  parent.set_local_position({100, 0, 0});
  Transform& arrow = object("Arrow", &parent);
  Transform& card = object("Card", &parent);
  card.set_local_position({0, 7, 3});
  // The target is a world position: with the parent at 100 the arrow ends at 10 in local space,
  // and a tween in the wrong space would miss by 100.
  tween::move(arrow, {110, 5, 0}, 0.5f);
  tween::local_move_x(card, -450.0f, 0.5f);
  world.run_frames(15);
  // Another writer of y and z meanwhile: the one-axis tween keeps off them.
  card.set_local_position({card.local_position().x, 1, 2});
  world.run_frames(15);
  EXPECT_NEAR(distance(arrow.position(), {110, 5, 0}), 0.0f, 1e-4f);
  // The y and z of the other writer survive, so the tween writes back its own axis and not a whole
  // position remembered from its start.
  EXPECT_EQ(card.local_position(), (Vec3{-450, 1, 2}));
}

// Derives straight from Object and belongs to no game object, so there is no world to be found
// through it.
struct Loose : Object {
  std::string_view object_name() const override { return "Loose"; }
};

TEST_F(TweenTest, ATweenOfAnObjectOutsideTheScenesRunsInTheCurrentWorld) {
  Loose loose;
  // The tween has only the current world to run in, so the fixture's world must be that one.
  ASSERT_EQ(World::current(), &world);
  float v = 0;
  tween::to(
      loose, [&] { return v; }, [&](float x) { v = x; }, 1.0f, 0.5f);
  world.run_frames(30);
  EXPECT_EQ(v, 1.0f);
}

TEST(TweenWithoutWorld, IsRefused) {
  // A plain TEST has no fixture world, and no other may be current, or the call below would find a
  // place to run and not throw.
  ASSERT_EQ(World::current(), nullptr);
  Loose loose;
  EXPECT_THROW(tween::to(
                   loose, [] { return 0.0f; }, [](float) {}, 1.0f, 1.0f),
               std::logic_error);
}

}  // namespace

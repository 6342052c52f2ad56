/*
 * Runs animators inside a real World and checks the state they reach, the triggers they keep, the
 * events they fire and the pose they report. Most tests build a small controller, put an animator
 * on a new object through the fixture, set triggers or parameters, then advance the world and
 * compare. Setting a trigger moves nothing by itself: the state changes when a frame steps the
 * animator. Times are chosen against frames of 1/60 s, so the number of frames run before each
 * check matters.
 */
#include "engine/animation/animator.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/animation/register_types.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

using namespace engine;

namespace {

// Builds a transition on a trigger. The arguments run trigger, target, source, unlike the struct's
// own field order; the source is left out for any-state transitions.
AnimatorTransition on(std::string trigger, std::string to, std::string from = {}) {
  AnimatorTransition t;
  t.trigger = std::move(trigger);
  t.to = std::move(to);
  t.from = std::move(from);
  return t;
}

AnimatorState state(std::string name, float length = 1, bool loop = true) {
  AnimatorState s;
  s.name = std::move(name);
  s.length = length;
  s.loop = loop;
  return s;
}

// Counts the animation events it receives.
struct EventReceiver : Behaviour {
  // Calls in the order they arrived, so tests can check order as well as count.
  std::vector<std::string> heard;
  void Hit() { heard.push_back("Hit"); }
  void Say(const std::string& s) { heard.push_back("Say " + s); }
  static void describe(TypeBuilder<EventReceiver>& t) {
    t.method("Hit", &EventReceiver::Hit).method("Say", &EventReceiver::Say);
  }
};

class AnimatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    animation::register_types(types());
    types().add<EventReceiver>("AnimatorTest.EventReceiver");
    // A chaser's controller: every trigger leads to its state from anywhere; the attack plays
    // once and falls back to running.
    clown.set_name("Clown");
    clown.default_state = "Idle";
    clown.states = {state("Idle"), state("Walk"), state("Run", 0.5f), state("Attack", 1, false),
                    state("Dead", 2, false)};
    // Tests rely on this order: "walk" must stand before "run", and index 2 must lead to Run,
    // which is also index 2 among the states.
    clown.any_state_transitions = {on("idle", "Idle"), on("walk", "Walk"), on("run", "Run"),
                                   on("attack", "Attack"), on("dead", "Dead")};
    // Has no trigger, so the exit time alone takes it: the attack lasts 1 s and is left once
    // normalised time reaches 1.
    AnimatorTransition back;
    back.from = "Attack";
    back.to = "Run";
    back.has_exit_time = true;
    back.exit_time = 1;
    clown.transitions = {back};
  }

  // The controller is passed by address, not copied, so a test sets up its data before calling
  // this.
  Animator& animator(AnimatorController& c) {
    auto& a = world.create_object("Enemy").add_component<Animator>();
    a.set_controller(&c);
    return a;
  }

  World world;  // 1/60 s frames
  AnimatorController clown;
};

TEST_F(AnimatorTest, MovesThroughStatesOnTriggers) {
  Animator& a = animator(clown);
  EXPECT_EQ(a.current_state(), "Idle");
  struct Step {
    const char* trigger;  // null: no trigger, just time
    double seconds;
    const char* expect;
  };
  // Each row starts from the state the row before left. Attack is entered on its own frame, then
  // 0.9 s and 0.1 s add up to its full second and it falls back to Run. The second "run" finds Run
  // already playing and stays there. Dead has no transition of its own, so 5 s change nothing
  // until "idle" arrives.
  const Step steps[] = {
      {"walk", 0, "Walk"},   {"run", 0, "Run"},   {"attack", 0, "Attack"}, {nullptr, 0.9, "Attack"},
      {nullptr, 0.1, "Run"},  // the attack ends after its second
      {"run", 0, "Run"},     {"dead", 0, "Dead"}, {nullptr, 5, "Dead"},    {"idle", 0, "Idle"},
  };
  for (const Step& s : steps) {
    if (s.trigger) a.set_trigger(s.trigger);
    // Zero seconds still runs one frame, since a trigger needs a step to take effect.
    if (s.seconds > 0)
      world.run_for(s.seconds);
    else
      world.frame();
    EXPECT_EQ(a.current_state(), s.expect) << "after " << (s.trigger ? s.trigger : "waiting");
  }
}

TEST_F(AnimatorTest, TriggerSetOnEveryFrameOfItsStateDoesNotLinger) {
  Animator& a = animator(clown);
  // The first pass moves Idle to Walk. The other four lead into the state already playing, which
  // may not re-enter itself, so each trigger is used up without a transition.
  for (int i = 0; i < 5; ++i) {
    a.set_trigger("walk");
    world.frame();
  }
  EXPECT_EQ(a.current_state(), "Walk");
  EXPECT_FALSE(a.is_trigger_set("walk"));
  a.set_trigger("run");
  // Runs more than one frame because a leftover "walk" would act only on a frame after the one
  // that enters Run.
  world.run_frames(3);
  EXPECT_EQ(a.current_state(), "Run");  // no stale "walk" pulls it back
}

TEST_F(AnimatorTest, OneTransitionPerFrameInTheOrderTheDataGivesThem) {
  Animator& a = animator(clown);
  // Set in the opposite order to the data, to show that the order of the transitions decides and
  // not the order of the calls. The loser stays pending and is taken on the next frame.
  a.set_trigger("run");
  a.set_trigger("walk");
  world.frame();
  EXPECT_EQ(a.current_state(), "Walk");  // "walk" comes first among the transitions
  EXPECT_TRUE(a.is_trigger_set("run"));
  world.frame();
  EXPECT_EQ(a.current_state(), "Run");
}

TEST_F(AnimatorTest, TriggerWithoutATransitionHereWaitsUntilOneCanTakeIt) {
  AnimatorController c;
  c.states = {state("Idle"), state("Walk"), state("Sit")};
  // "sit" leaves only from Walk, so while Idle plays no transition can take it or use it up.
  c.transitions = {on("go", "Walk", "Idle"), on("sit", "Sit", "Walk")};
  Animator& a = animator(c);
  a.set_trigger("sit");
  world.run_frames(3);
  EXPECT_EQ(a.current_state(), "Idle");
  EXPECT_TRUE(a.is_trigger_set("sit"));
  a.set_trigger("go");
  world.frame();
  EXPECT_EQ(a.current_state(), "Walk");
  world.frame();
  EXPECT_EQ(a.current_state(), "Sit");  // the pending trigger was used as soon as it could be

  a.play("Idle");
  // Set and reset before any frame runs, so the step finds nothing pending and Idle stays.
  a.set_trigger("go");
  a.reset_trigger("go");
  world.frame();
  EXPECT_EQ(a.current_state(), "Idle");
}

TEST_F(AnimatorTest, RecordsEveryTriggerSetWithItsFrame) {
  Animator& a = animator(clown);
  a.set_trigger("walk");
  world.run_frames(2);
  a.set_trigger("run");
  a.set_trigger("run");
  // The first trigger was set before any frame and carries frame 0; the other two follow two
  // frames and carry frame 2. Setting the same trigger twice gives two records, even though it is
  // pending only once.
  EXPECT_EQ(a.triggers_set(),
            (std::vector<TriggerRecord>{
                {"walk", 0, 0.0}, {"run", 2, world.time().time}, {"run", 2, world.time().time}}));
  // Cutting three records to two drops the oldest, "walk", and leaves the two "run" entries.
  a.set_trigger_record_limit(2);
  EXPECT_EQ(a.triggers_set().front().name, "run");
  a.set_enabled(false);  // a switched-off animator still hears triggers but does not move
  a.set_trigger("attack");
  world.frame();
  EXPECT_EQ(a.triggers_set().back().name, "attack");
  // No frame ran between setting "run" and switching off, so Walk is still current although "run"
  // and "attack" have both been set.
  EXPECT_EQ(a.current_state(), "Walk");
}

// One row of the table below: the test for parameter "p", the bool and number stored under that
// name, and whether A should give way to B.
struct ConditionCase {
  AnimatorConditionMode mode;
  float threshold;
  bool flag;
  float value;
  bool moves;
};
// GoogleTest finds this by argument lookup and uses it to print the case when a test fails, so it
// must stay in the namespace of ConditionCase.
void PrintTo(const ConditionCase& c, std::ostream* os) {
  *os << "mode " << static_cast<int>(c.mode) << " threshold " << c.threshold << " flag " << c.flag
      << " value " << c.value;
}

class AnimatorConditions : public AnimatorTest,
                           public ::testing::WithParamInterface<ConditionCase> {};

TEST_P(AnimatorConditions, GuardTransitionsOnParameters) {
  const ConditionCase& k = GetParam();
  AnimatorController c;
  c.states = {state("A"), state("B")};
  // Without a trigger or exit time, the condition is all that can hold the transition back.
  AnimatorTransition t;
  t.from = "A";
  t.to = "B";
  t.conditions = {{"p", k.mode, k.threshold}};
  c.transitions = {t};
  Animator& a = animator(c);
  // Bools and numbers are kept in separate maps, so both can be set under "p" and the mode decides
  // which one is read.
  a.set_bool("p", k.flag);
  a.set_float("p", k.value);
  world.frame();
  EXPECT_EQ(a.current_state(), k.moves ? "B" : "A");
}

using M = AnimatorConditionMode;
// The rows with value 3 against threshold 3 pin Greater and Less as strict: equality moves
// neither.
INSTANTIATE_TEST_SUITE_P(Modes, AnimatorConditions,
                         ::testing::Values(ConditionCase{M::If, 0, true, 0, true},
                                           ConditionCase{M::If, 0, false, 0, false},
                                           ConditionCase{M::IfNot, 0, false, 0, true},
                                           ConditionCase{M::Greater, 3, false, 3, false},
                                           ConditionCase{M::Greater, 3, false, 3.1f, true},
                                           ConditionCase{M::Less, 3, false, 2.9f, true},
                                           ConditionCase{M::Less, 3, false, 3, false},
                                           ConditionCase{M::Equals, 2, false, 2, true},
                                           ConditionCase{M::NotEqual, 2, false, 2, false}));

TEST_F(AnimatorTest, ExitTimeOnALoopCountsLaps) {
  AnimatorController c;
  c.states = {state("Walk", 0.5f), state("Idle")};
  AnimatorTransition t;
  t.from = "Walk";
  t.to = "Idle";
  t.has_exit_time = true;
  t.exit_time = 2;  // two laps
  c.transitions = {t};
  Animator& a = animator(c);
  world.run_for(0.95);
  EXPECT_EQ(a.current_state(), "Walk");
  // 0.95 s over a lap of 0.5 s is 1.9 laps. One frame is about 0.033 laps, so the tolerance of
  // 0.01 would show a single frame too many or too few. The last 0.05 s brings it to 2.0 and the
  // exit.
  EXPECT_NEAR(a.normalized_time(), 1.9, 0.01);
  world.run_for(0.05);
  EXPECT_EQ(a.current_state(), "Idle");
}

TEST_F(AnimatorTest, FollowsScaledTimeUnlessToldOtherwise) {
  Animator& a = animator(clown);
  a.play("Attack");
  world.set_time_scale(0);
  // Twice the attack's length, so it would have ended if scaled time had moved at all. The state
  // time is still 0 afterwards, which is why one unscaled second is just enough to finish it.
  world.run_for(2);
  EXPECT_EQ(a.current_state(), "Attack");
  EXPECT_EQ(a.state_time(), 0.0f);
  a.set_update_mode(AnimatorUpdateMode::UnscaledTime);
  world.run_for(1);
  EXPECT_EQ(a.current_state(), "Run");
}

TEST_F(AnimatorTest, StateEventsCallMethodsOnTheObjectOncePerLap) {
  AnimatorController c;
  AnimatorState swing = state("Swing", 1, true);
  // Listed out of time order on purpose of the check below: "Say" at 0 is heard before "Hit" at
  // 0.5.
  swing.events = {{0.5f, "Hit", ""}, {0.0f, "Say", "start"}};
  c.states = {swing};
  Animator& a = animator(c);
  // Added before the first frame, so it is there to hear the event at time 0.
  auto& r = a.game_object().add_component<EventReceiver>();
  world.run_for(0.5);
  EXPECT_EQ(r.heard, (std::vector<std::string>{"Say start", "Hit"}));
  // Runs from 0.5 s to 1.5 s, passing the start of the second lap at 1.0 and its "Hit" at 1.5, so
  // each event is heard once more.
  world.run_for(1.0);
  EXPECT_EQ(r.heard, (std::vector<std::string>{"Say start", "Hit", "Say start", "Hit"}));
}

TEST_F(AnimatorTest, CrossFadeGivesTheRendererBothPosesAndTheBlend) {
  clown.any_state_transitions[2].duration = 0.5f;  // into Run
  clown.states[2].pose = "sprint";
  Animator& a = animator(clown);
  a.set_trigger("run");
  // Idle plays this frame before the trigger is taken, so the fade starts with no time elapsed.
  // After 0.25 s of a 0.5 s fade the blend is 0.5.
  world.frame();
  world.run_for(0.25);  // the fade began at the end of the first frame
  AnimatorPose p = a.pose();
  EXPECT_EQ(p.state, "Run");
  EXPECT_EQ(p.pose, "sprint");
  EXPECT_EQ(p.from_state, "Idle");
  EXPECT_EQ(p.from_pose, "Idle");
  EXPECT_NEAR(p.blend, 0.5, 0.01);
  // Idle had played one frame before the fade and plays on while it fades.
  EXPECT_NEAR(p.from_normalized_time, 0.25 + 1.0 / 60, 1e-4);
  EXPECT_TRUE(a.in_transition());
  // Completes the 0.5 s fade: the new pose takes full weight and the old state is no longer
  // reported.
  world.run_for(0.25);
  EXPECT_FALSE(a.in_transition());
  EXPECT_EQ(a.pose().blend, 1.0f);
  EXPECT_TRUE(a.pose().from_state.empty());
}

TEST_F(AnimatorTest, WithoutAControllerThereIsNoStateButTriggersAreKept) {
  auto& a = world.create_object("Empty").add_component<Animator>();
  a.set_trigger("walk");
  world.frame();
  EXPECT_EQ(a.current_state(), "");
  EXPECT_EQ(a.triggers_set().size(), 1u);
}

TEST_F(AnimatorTest, BrokenControllerDataIsReported) {
  AnimatorController c;
  c.default_state = "Nowhere";
  c.states = {state("A"), state("A")};
  c.transitions = {on("x", "B", "A")};
  c.any_state_transitions = {on("y", "C")};
  // The four are the second "A", the default "Nowhere", and the missing targets "B" and "C".
  EXPECT_EQ(c.problems().size(), 4u);
  // Opened before the animator gets its controller, so messages logged on binding or on stepping
  // are both caught.
  log::Capture capture;
  Animator& a = animator(c);
  EXPECT_EQ(a.current_state(), "A");  // an unknown default falls back to the first state
  // Both triggers name transitions whose target does not exist, so neither may move the animator
  // out of "A".
  a.set_trigger("x");
  a.set_trigger("y");
  world.frame();
  EXPECT_EQ(a.current_state(), "A");
  EXPECT_FALSE(capture.records().empty());
}

// Builds the same kind of controller using only type and field names, as a scene loader would,
// with no direct access to its members.
TEST_F(AnimatorTest, SceneDataBuildsTheControllerThroughTheRegistry) {
  const TypeInfo* type = types().find("AnimatorController");
  ASSERT_NE(type, nullptr);
  std::unique_ptr<Asset> asset = type->create_asset();
  auto& c = static_cast<AnimatorController&>(*asset);
  auto field = [](const TypeInfo& t, void* owner, const char* name) {
    return t.find_field(name)->address(owner);
  };
  const FieldInfo* states = type->find_field("states");
  void* arr = type->field_address(c, *states);
  // The array must be resized before its elements are addressed, as the names are written straight
  // into them.
  states->type->resize(arr, 2);
  const TypeInfo* st = types().find(states->type->element->cpp_type);
  ASSERT_NE(st, nullptr);
  *static_cast<std::string*>(field(*st, states->type->at(arr, 0), "name")) = "Patrol";
  *static_cast<std::string*>(field(*st, states->type->at(arr, 1), "name")) = "Chase";
  const FieldInfo* any = type->find_field("any_state_transitions");
  void* tarr = type->field_address(c, *any);
  any->type->resize(tarr, 1);
  const TypeInfo* tt = types().find(any->type->element->cpp_type);
  *static_cast<std::string*>(field(*tt, any->type->at(tarr, 0), "to")) = "Chase";
  *static_cast<std::string*>(field(*tt, any->type->at(tarr, 0), "trigger")) = "run";

  const TypeInfo* at = types().find("Animator");
  auto& go = world.create_object("Enemy");
  auto* a = static_cast<Animator*>(at->add_to(go));
  // Writes the reference's id without calling set_controller. The animator checks its binding
  // lazily, so the current_state() call below already finds the new controller and its first
  // state, Patrol.
  static_cast<RefBase*>(at->field_address(*a, *at->find_field("controller")))->reset(c.id());
  EXPECT_EQ(a->current_state(), "Patrol");
  // Calls by the described name, as scene events do; it only sets the trigger, and the frame after
  // it makes the move to Chase.
  EXPECT_TRUE(call_method(*a, "SetTrigger", std::string("run")));
  world.frame();
  EXPECT_EQ(a->current_state(), "Chase");
}

}  // namespace

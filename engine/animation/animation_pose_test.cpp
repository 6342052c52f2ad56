// Animators posing objects from clips: keyed curves on children, cross-fades, events, scaled
// and unscaled time, and the point of the frame at which the pose is written.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/animation/animator.h"
#include "engine/animation/register_types.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/register_types.h"
#include "engine/render/render_system.h"

using namespace engine;

namespace {

// The keys come by value so their number lists can be moved out. Each key is left at Default,
// which lets `mode` decide for the whole curve.
AnimationCurve curve(std::string path, std::string property,
                     std::vector<std::pair<float, std::vector<float>>> keys,
                     KeyInterpolation mode = KeyInterpolation::Linear) {
  AnimationCurve c;
  c.path = std::move(path);
  c.property = std::move(property);
  c.interpolation = mode;
  for (auto& [t, v] : keys) c.keys.push_back({t, std::move(v), KeyInterpolation::Default});
  return c;
}

// The state refers to the caller's clip by address, so the clip must stay in scope while frames
// run.
AnimatorState plays(std::string name, AnimationClip& clip) {
  AnimatorState s;
  s.name = std::move(name);
  s.clip = &clip;
  return s;
}

// Hears animation events, and notes where the leg is when update() and late_update() run.
struct Listener : Behaviour {
  std::vector<std::string> heard;
  // While this is null nothing is recorded and the listener just hears events.
  Transform* leg = nullptr;
  std::vector<float> in_update, in_late_update;
  void Hit() { heard.push_back("Hit"); }
  void Say(const std::string& s) { heard.push_back("Say " + s); }
  void update() override {
    if (leg) in_update.push_back(leg->local_position().x);
  }
  void late_update() override {
    if (leg) in_late_update.push_back(leg->local_position().x);
  }
  // Events find their methods by these registered names; without them "Hit" and "Say" would have
  // no receiver.
  static void describe(TypeBuilder<Listener>& t) {
    t.method("Hit", &Listener::Hit).method("Say", &Listener::Say);
  }
};

class AnimationPoseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    animation::register_types(types());
    render::register_types(types());
    types().add<Listener>("AnimationPoseTest.Listener");
    // Steps of a quarter second add up exactly.
    world.set_clock(std::make_unique<FixedStepClock>(0.25));
    // Leaves room for the longest single step used here, the 3 s case of KeyedPose, which a
    // smaller limit would cut short.
    world.set_maximum_delta_time(5);
    // Curve paths start below the figure, so the leg is "Hips/LegL" and the empty path is the
    // figure itself.
    figure = &world.create_object("Figure");
    hips = &world.create_object("Hips", &figure->transform());
    leg = &world.create_object("LegL", &hips->transform());
  }

  // The animator sits on the figure. Children that a clip names are created before this call,
  // since one added after binding needs rebind().
  Animator& animate(AnimationClip& clip) {
    auto& a = figure->add_component<Animator>();
    a.set_clip(&clip);
    return a;
  }
  Animator& animate(AnimatorController& c) {
    auto& a = figure->add_component<Animator>();
    a.set_controller(&c);
    return a;
  }
  // The cast is unchecked and relies on SetUp() having installed a FixedStepClock. The new step
  // applies to the frames that follow.
  void step_clock(double seconds) { static_cast<FixedStepClock&>(world.clock()).set_step(seconds); }

  World world;
  // The world creates these objects and the fixture just points at them.
  GameObject* figure = nullptr;
  GameObject* hips = nullptr;
  GameObject* leg = nullptr;
};

void expect_near(Vec3 got, Vec3 want, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, 1e-4) << what;
  EXPECT_NEAR(got.y, want.y, 1e-4) << what;
  EXPECT_NEAR(got.z, want.z, 1e-4) << what;
}

// One sample: `time` is both the length of the single frame and the clip time it reaches.
struct KeyCase {
  KeyInterpolation mode;
  float time;
  Vec3 position;
};

class KeyedPose : public AnimationPoseTest, public ::testing::WithParamInterface<KeyCase> {};

// Keys at 0, 1 and 2 s: (0, 0, 0), (2, 0, 0), (2, 4, 0). A smooth curve eases out of and into
// each key here, since every key ends a flat stretch on one axis or the other.
TEST_P(KeyedPose, PosesTheChildAtItsKeysAndBetweenThem) {
  const KeyCase& k = GetParam();
  AnimationClip clip;
  clip.length = 2;
  // Looping would start another pass in the 3 s case, where the last key's (2, 4, 0) is expected
  // to hold.
  clip.loop = false;
  clip.curves = {curve("Hips/LegL", "localPosition",
                       {{0, {0, 0, 0}}, {1, {2, 0, 0}}, {2, {2, 4, 0}}}, k.mode)};
  animate(clip);
  // One frame of this length takes the animator from 0 straight to the time under test.
  step_clock(k.time);
  world.frame();
  expect_near(leg->transform().local_position(), k.position, "at " + std::to_string(k.time) + " s");
  EXPECT_EQ(hips->transform().local_position(), Vec3{});  // only the named child moves
}

using I = KeyInterpolation;
// At 1.75 s the smooth case is u = 0.75 into the second segment, and 3u^2 - 2u^3 = 0.84375 of 4
// gives y = 3.375. The constant cases sit on both sides of a key, to show that the value changes
// exactly at the key's time.
INSTANTIATE_TEST_SUITE_P(
    Interpolations, KeyedPose,
    ::testing::Values(KeyCase{I::Linear, 1, {2, 0, 0}}, KeyCase{I::Linear, 0.25f, {0.5f, 0, 0}},
                      KeyCase{I::Linear, 1.5f, {2, 2, 0}}, KeyCase{I::Linear, 3, {2, 4, 0}},
                      KeyCase{I::Constant, 0.75f, {0, 0, 0}}, KeyCase{I::Constant, 1, {2, 0, 0}},
                      KeyCase{I::Constant, 1.75f, {2, 0, 0}}, KeyCase{I::Constant, 2, {2, 4, 0}},
                      // h01(0.25) = 3u^2 - 2u^3 = 0.15625 of the way
                      KeyCase{I::Smooth, 0.25f, {0.3125f, 0, 0}}, KeyCase{I::Smooth, 1, {2, 0, 0}},
                      KeyCase{I::Smooth, 1.5f, {2, 2, 0}},
                      KeyCase{I::Smooth, 1.75f, {2, 3.375f, 0}}));

// Samples the curves directly, without an animator. The property "x.y" is a placeholder that
// evaluate() does not read.
TEST_F(AnimationPoseTest, SmoothKeysFollowTheirNeighboursWithoutOvershooting) {
  // A steady climb keeps its pace through the middle key; a swing back stops at its peak.
  AnimationCurve climb = curve("", "x.y", {{0, {0}}, {1, {1}}, {2, {2}}}, I::Smooth);
  // The rise of 10 and the fall of 1 have opposite signs, so the slope at the middle key is 0 and
  // the curve turns there without passing 10.
  AnimationCurve swing = curve("", "x.y", {{0, {0}}, {1, {10}}, {2, {9}}}, I::Smooth);
  // An eighth adds up exactly in a float, so the loop lands on the keys at 1 and 2.
  for (float t = 0; t <= 2; t += 0.125f) {
    float c = 0, s = 0;
    climb.evaluate(t, &c);
    swing.evaluate(t, &s);
    // The climb is close to a straight line just around the middle key, since its slopes at the
    // ends are 0. At 0.75 it is 0.703, within the 0.06 allowed.
    if (t >= 0.75f && t <= 1.25f) {
      EXPECT_NEAR(c, t, 0.06f) << t;
    }
    EXPECT_LE(s, 10.0f) << t;
    EXPECT_GE(s, 0.0f) << t;
  }
  // Despite its name `rate` holds the value at 1 s; the slope is the difference to the value 0.01
  // s later, about 1.01 here.
  float rate = 0, later = 0;
  climb.evaluate(1, &rate);
  climb.evaluate(1.01f, &later);
  EXPECT_NEAR((later - rate) / 0.01f, 1.0f, 0.02f);  // the slope through a middle key
}

TEST_F(AnimationPoseTest, RotationScaleColourLightAndActiveFlagFollowTheirCurves) {
  auto& renderer = leg->add_component<MeshRenderer>();
  auto& lamp = world.create_object("Lamp", &figure->transform()).add_component<Light>();
  GameObject& knife = world.create_object("Knife", &figure->transform());
  AnimationClip clip;
  clip.length = 1;
  clip.curves = {
      curve("Hips", "localRotation", {{0, {0, 0, 0}}, {1, {0, 90, 0}}}),
      curve("Hips", "localScale", {{0, {1, 1, 1}}, {1, {3, 1, 1}}}),
      curve("Hips/LegL", "material._Color", {{0, {1, 1, 1, 1}}, {1, {0, 0, 1, 1}}}),
      curve("Lamp", "Light.intensity", {{0, {0}}, {1, {4}}}),
      curve("Knife", "active", {{0, {0}}, {0.5f, {1}}}, I::Constant),
  };
  animate(clip);
  // This frame reaches 0.25 s, before the knife's key at 0.5 s, so its constant curve still holds
  // 0 and switches the knife off.
  world.frame();
  EXPECT_FALSE(knife.active_self());
  world.frame();  // half a second in
  expect_near(hips->transform().local_euler_angles(), {0, 45, 0}, "rotation");
  expect_near(hips->transform().local_scale(), {2, 1, 1}, "scale");
  // Without a drawn material the fallback is white, so the check for a red of 0.5 fails instead of
  // a null pointer being read.
  Color c = renderer.drawn_material() ? renderer.drawn_material()->color() : Color::white();
  EXPECT_NEAR(c.r, 0.5f, 1e-4);
  EXPECT_NEAR(c.b, 1.0f, 1e-4);
  EXPECT_NEAR(lamp.intensity(), 2.0f, 1e-4);
  // The knife is inactive by now, so this also shows that the animator can switch a child back on.
  EXPECT_TRUE(knife.active_self());
}

TEST_F(AnimationPoseTest, RotationKeysAreEulerAnglesAsTransformsReadThem) {
  // Includes a pitch of -90, half turns and a pitch beyond 90, where different angles can describe
  // the same rotation.
  const Vec3 angles[] = {{30, -50, 70}, {-90, 0, 0}, {0, 180, 0}, {10, 20, 30}, {170, -170, 5}};
  AnimationClip clip;
  for (int i = 0; i < 5; ++i) {
    GameObject& bone = world.create_object("Bone" + std::to_string(i), &figure->transform());
    (void)bone;
    Vec3 e = angles[i];
    // A curve with one key gives that key's value at whatever time it is sampled.
    clip.curves.push_back(
        curve("Bone" + std::to_string(i), "localRotation", {{0, {e.x, e.y, e.z}}}));
  }
  animate(clip);
  world.frame();
  for (int i = 0; i < 5; ++i) {
    Quat got = figure->transform().find("Bone" + std::to_string(i))->local_rotation();
    // Compared as quaternions because equal rotations may read back as other angles. The absolute
    // value is needed since q and -q are the same rotation.
    EXPECT_GT(std::abs(dot(got, Quat::euler(angles[i]))), 0.99999f) << i;
  }
  // A held key turned away by code between frames is put back.
  Transform& bone = *figure->transform().find("Bone0");
  bone.set_local_rotation(Quat{});
  world.frame();
  EXPECT_GT(std::abs(dot(bone.local_rotation(), Quat::euler(angles[0]))), 0.99999f);
}

// Both states drive the leg, but just Stand drives the scale of the hips, so the fade has to blend
// that with the scale from before animation, (1, 1, 1).
TEST_F(AnimationPoseTest, CrossFadeAtHalfItsDurationGivesTheBlendedPose) {
  AnimationClip stand, lunge;
  stand.curves = {curve("Hips/LegL", "localPosition", {{0, {0, 0, 0}}}),
                  curve("Hips/LegL", "localRotation", {{0, {0, 0, 0}}}),
                  curve("Hips", "localScale", {{0, {3, 3, 3}}})};
  lunge.curves = {curve("Hips/LegL", "localPosition", {{0, {2, 0, 4}}}),
                  curve("Hips/LegL", "localRotation", {{0, {0, 90, 0}}})};
  AnimatorController c;
  c.states = {plays("Stand", stand), plays("Lunge", lunge)};
  Animator& a = animate(c);
  // Stand has to be posed first, so that the fade starts from a scale of 3.
  world.frame();
  expect_near(hips->transform().local_scale(), {3, 3, 3}, "standing");
  a.cross_fade("Lunge", 1);
  // Two quarter-second frames are half of the fade: the leg is midway between (0, 0, 0) and (2, 0,
  // 4), and the scale midway between 3 and 1.
  world.run_frames(2);
  ASSERT_TRUE(a.in_transition());
  EXPECT_FLOAT_EQ(a.transition_progress(), 0.5f);
  expect_near(leg->transform().local_position(), {1, 0, 2}, "position");
  expect_near(leg->transform().local_euler_angles(), {0, 45, 0}, "rotation");
  // The new state does not drive the scale: it fades back to where it was before animating.
  expect_near(hips->transform().local_scale(), {2, 2, 2}, "scale");
  world.run_frames(2);
  EXPECT_FALSE(a.in_transition());
  expect_near(leg->transform().local_position(), {2, 0, 4}, "faded in");
  expect_near(hips->transform().local_scale(), {1, 1, 1}, "rest");
}

TEST_F(AnimationPoseTest, EventFiresOnceAtItsTime) {
  AnimationClip clip;
  clip.length = 1;
  clip.loop = false;
  // Listed out of time order on purpose: "Say" at 0 is still heard in the first frame and "Hit" in
  // the second, which ends exactly at 0.5 s.
  clip.events = {{0.5f, "Hit", ""}, {0.0f, "Say", "go"}};
  animate(clip);
  auto& r = figure->add_component<Listener>();
  world.frame();
  EXPECT_EQ(r.heard, std::vector<std::string>{"Say go"});
  world.frame();
  EXPECT_EQ(r.heard, (std::vector<std::string>{"Say go", "Hit"}));
  world.run_frames(8);  // past the end of a clip that plays once
  EXPECT_EQ(r.heard, (std::vector<std::string>{"Say go", "Hit"}));
}

// The clip loops by default, so its event comes round at 0.5, 1.5, 2.5 and 3.5 s of playing time.
// The count must rise by 1, then by 2, then not at all.
TEST_F(AnimationPoseTest, LongFramesFireEachPassTheyJumpOver) {
  AnimationClip clip;
  clip.length = 1;
  clip.events = {{0.5f, "Hit", ""}};
  animate(clip);
  auto& r = figure->add_component<Listener>();
  step_clock(0.9);
  world.frame();  // 0 to 0.9: over 0.5
  EXPECT_EQ(r.heard.size(), 1u);
  step_clock(2.2);
  world.frame();  // 0.9 to 3.1: over 1.5 and 2.5
  EXPECT_EQ(r.heard.size(), 3u);
  step_clock(0.3);
  world.frame();  // 3.1 to 3.4
  EXPECT_EQ(r.heard.size(), 3u);
}

TEST_F(AnimationPoseTest, LeavingTheStateBeforeAnEventSkipsIt) {
  AnimationClip swing, rest;
  swing.length = 1;
  swing.events = {{0.75f, "Hit", ""}};
  AnimatorController c;
  c.states = {plays("Swing", swing), plays("Rest", rest)};
  AnimatorTransition t;
  t.to = "Rest";
  t.trigger = "stop";
  c.any_state_transitions = {t};
  Animator& a = animate(c);
  auto& r = figure->add_component<Listener>();
  // Reaches 0.25 s, so the swing is under way but still short of its event at 0.75 s.
  world.frame();
  a.set_trigger("stop");
  // Four more frames would have carried the swing to 1.25 s, well past the event.
  world.run_frames(4);
  // Shows that the transition was taken, so the silence checked next comes from leaving the state.
  EXPECT_EQ(a.current_state(), "Rest");
  EXPECT_TRUE(r.heard.empty());
}

// No Listener is added, so the event at 0.25 s, exactly where the first frame ends, finds no
// method to call.
TEST_F(AnimationPoseTest, AnEventNobodyHearsIsALoggedError) {
  AnimationClip clip;
  clip.events = {{0.25f, "Vanish", ""}};
  animate(clip);
  log::Capture capture;
  world.frame();
  EXPECT_EQ(capture.texts(log::Level::Error),
            std::vector<std::string>{"SendMessage Vanish has no receiver!"});
}

// Two animators share one clip that moves one unit per second, and each keeps its own time.
TEST_F(AnimationPoseTest, UnscaledAnimatorMovesAtTimeScaleZeroAndAScaledOneStandsStill) {
  AnimationClip clip;
  clip.length = 2;
  clip.curves = {curve("", "localPosition", {{0, {0, 0, 0}}, {2, {2, 0, 0}}})};
  GameObject& other = world.create_object("Other");
  auto& scaled = other.add_component<Animator>();
  scaled.set_clip(&clip);
  Animator& unscaled = animate(clip);
  unscaled.set_update_mode(AnimatorUpdateMode::UnscaledTime);
  world.set_time_scale(0);
  world.run_frames(3);
  // Three frames of 0.25 s count in full for the unscaled animator.
  EXPECT_NEAR(figure->transform().local_position().x, 0.75f, 1e-5);
  EXPECT_EQ(other.transform().local_position().x, 0.0f);
  world.set_time_scale(0.5f);
  world.run_frames(2);
  // Two more frames add 0.5 s here whatever the scale, while the scaled animator gains half of
  // that, 0.25 s.
  EXPECT_NEAR(figure->transform().local_position().x, 1.25f, 1e-5);
  EXPECT_NEAR(other.transform().local_position().x, 0.25f, 1e-5);
}

TEST_F(AnimationPoseTest, AnAnimatorStandingStillWritesNothingUntilItMovesOrChangesState) {
  AnimationClip walk, stand;
  walk.length = 2;
  walk.curves = {curve("Hips", "localPosition", {{0, {0, 0, 0}}, {2, {2, 0, 0}}})};
  stand.curves = {curve("Hips", "localPosition", {{0, {0, 5, 0}}})};
  AnimatorController c;
  c.states = {plays("Walk", walk), plays("Stand", stand)};
  Animator& a = animate(c);
  world.frame();
  // The frame at scale 0 comes before the script's move, so the animator is already standing still
  // when the position changes.
  world.set_time_scale(0);
  world.frame();
  // Paused, the pose is not written again over what a script does.
  hips->transform().set_local_position({9, 9, 9});
  world.run_frames(3);
  expect_near(hips->transform().local_position(), {9, 9, 9}, "paused");
  a.play("Stand");  // a new state is posed at once, even at time scale 0
  world.frame();
  expect_near(hips->transform().local_position(), {0, 5, 0}, "new state");
  a.play("Walk");
  world.frame();
  world.set_time_scale(1);
  world.frame();
  // Walk was at 0.25 s before the pause. Reading 0.25 and not 0.5 after one moving frame shows
  // that play() started it again from 0.
  expect_near(hips->transform().local_position(), {0.25f, 0, 0}, "moving again");
}

TEST_F(AnimationPoseTest, PoseIsWrittenAfterUpdateAndBeforeLateUpdate) {
  AnimationClip clip;
  clip.length = 4;
  clip.curves = {curve("Hips/LegL", "localPosition", {{0, {0, 0, 0}}, {4, {4, 0, 0}}})};
  animate(clip);
  auto& r = figure->add_component<Listener>();
  // Set before the first frame, so that all three frames are recorded.
  r.leg = &leg->transform();
  world.run_frames(3);
  // update() still sees the pose of the frame before, and late_update() the one just written.
  // Exact comparison works because quarters have no rounding error at one unit per second.
  EXPECT_EQ(r.in_update, (std::vector<float>{0, 0.25f, 0.5f}));
  EXPECT_EQ(r.in_late_update, (std::vector<float>{0.25f, 0.5f, 0.75f}));
}

TEST_F(AnimationPoseTest, StillPoseHoldsItsObjectsAndMissingTargetsAreReported) {
  AnimationClip clip;
  clip.curves = {curve("Hips", "localPosition", {{0, {0, 1, 0}}}),
                 curve("Hips/Tail", "localPosition", {{0, {0, 0, 0}}}),
                 curve("Hips", "Light.intensity", {{0, {1}}})};
  // Opened before the clip is set, so that warnings from binding are caught.
  log::Capture capture;
  Animator& a = animate(clip);
  // Of three curves just the position of the hips binds: there is no Tail yet, and the hips have
  // no Light.
  EXPECT_EQ(a.bound_tracks(), 1u);
  EXPECT_EQ(
      capture.texts(log::Level::Warning),
      (std::vector<std::string>{"Animator on 'Figure': there is no child 'Hips/Tail' to animate.",
                                "Animator on 'Figure': 'Figure/Hips' has no number, flag or colour "
                                "'Light.intensity' to animate."}));
  world.frame();
  // Code may move an animated object between frames; a still pose puts it back.
  hips->transform().set_local_position({5, 5, 5});
  world.frame();
  expect_near(hips->transform().local_position(), {0, 1, 0}, "held");
  // A child added later is found once the animator binds again.
  GameObject& tail = world.create_object("Tail", &hips->transform());
  // Moved away from zero first; otherwise the final check would pass even if the curve never wrote
  // to the tail.
  tail.transform().set_local_position({1, 1, 1});
  a.rebind();
  // The Light curve still has no target, so two of the three curves are bound.
  EXPECT_EQ(a.bound_tracks(), 2u);
  world.frame();
  expect_near(tail.transform().local_position(), {}, "tail");
}

TEST_F(AnimationPoseTest, CopiesOfAnAnimatedFigurePoseTheirOwnChildren) {
  AnimationClip clip;
  clip.length = 2;
  clip.curves = {curve("Hips/LegL", "localPosition", {{0, {0, 0, 0}}, {2, {2, 0, 0}}})};
  animate(clip);
  world.frame();
  // Copied after one frame, when the original is at 0.25 s. Two frames later the original is at
  // 0.75 s and the copy, which started from 0, at 0.5 s.
  GameObject& copy = world.instantiate(*figure);
  Transform* copied_leg = copy.transform().find("Hips/LegL");
  // Stops the test here if the copy has no such child, since the pointer is read below.
  ASSERT_NE(copied_leg, nullptr);
  world.run_frames(2);
  EXPECT_NEAR(leg->transform().local_position().x, 0.75f, 1e-5);
  EXPECT_NEAR(copied_leg->local_position().x, 0.5f, 1e-5);  // its own clock, from the start
}

TEST_F(AnimationPoseTest, CutSceneRigTakesOverTheViewAlongItsPathAndHandsItBack) {
  world.set_maximum_delta_time(0.5);
  auto& player_cam = world.create_object("PlayerCam").add_component<Camera>();
  // The rig: a camera above the player's and an animator playing its path.
  GameObject& rig = world.create_object("CutCams");
  // Switched off before the camera and the animator are added, so the rig neither takes the view
  // nor plays until it is activated.
  rig.set_active(false);
  GameObject& shot = world.create_object("Shot", &rig.transform());
  shot.add_component<Camera>().set_depth(1);
  CameraPath path;  // plays once unless told to loop
  path.target = "Shot";
  // The last stop is at 4 s, and building the curves raises the clip's length from 1 to 4, which
  // puts the event at 4 s inside the clip.
  path.points = {{0, {0, 2, -6}, {0, 1, 0}}, {2, {6, 2, 0}, {0, 1, 0}}, {4, {0, 4, 6}, {0, 0, 0}}};
  path.events = {{4, "Hit", ""}};
  rig.add_component<Animator>().set_clip(&path);
  auto& ears = rig.add_component<Listener>();
  RenderSystem& rs = world.system<RenderSystem>();
  EXPECT_EQ(rs.view_camera(), &player_cam);

  rig.set_active(true);
  // Checked before any frame has run: activating the rig is enough to change the view.
  EXPECT_EQ(rs.view_camera(), shot.get_component<Camera>());
  // Both directions have length 1, so a dot product above 0.9999 means they differ by less than
  // one degree.
  auto looks_at = [&](Vec3 from, Vec3 target, const char* when) {
    expect_near(shot.transform().position(), from, when);
    Vec3 want = (target - from).normalized();
    EXPECT_GT(dot(shot.transform().forward(), want), 0.9999f) << when;
  };
  world.frame();
  world.frame();  // 0.5 s
  // At a quarter of the way to the second stop the smooth curve has covered 0.15625 of 6, so x is
  // about 0.94. The wide limits show that it is moving without fixing the exact shape.
  Vec3 between = shot.transform().position();
  EXPECT_GT(between.x, 0.1f);
  EXPECT_LT(between.x, 3.0f);
  world.run_frames(6);  // 2 s
  looks_at({6, 2, 0}, {0, 1, 0}, "at the second stop");
  world.run_frames(8);  // 4 s
  looks_at({0, 4, 6}, {0, 0, 0}, "at the last stop");
  EXPECT_EQ(ears.heard, std::vector<std::string>{"Hit"});
  // One second past the end, the camera must stay at its last stop, as a path does not loop by
  // default.
  world.run_frames(4);
  looks_at({0, 4, 6}, {0, 0, 0}, "held after the end");

  rig.set_active(false);
  EXPECT_EQ(rs.view_camera(), &player_cam);
  // Activated again, it plays from the start.
  rig.set_active(true);
  world.frame();
  EXPECT_LT(shot.transform().position().x, between.x);
  EXPECT_EQ(rs.view_camera(), shot.get_component<Camera>());
}

}  // namespace

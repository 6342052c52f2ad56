// The state machine an animator runs, as data: named states (each playing a clip, or with only a
// pose name and a length), transitions between them on triggers and parameter conditions, and "any
// state" transitions that apply whatever the current state is. One controller asset may drive
// any number of animators.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/animation_clip.h"
#include "engine/core/asset.h"
#include "engine/core/reflection.h"

namespace engine {

struct AnimatorState {
  std::string name;
  std::string pose;  // what the renderer shows; the state's name when empty
  // The clip the state plays ("anim:NAME" in data), or none. A clip's length and loop stand in
  // for the state's own, and its events fire with the state's.
  Ref<AnimationClip> clip;
  float length = 1;  // seconds of one lap at speed 1 (without a clip)
  bool loop = true;
  float speed = 1;
  std::vector<AnimatorEvent> events;

  const std::string& pose_name() const { return pose.empty() ? name : pose; }
  static void describe(TypeBuilder<AnimatorState>& t);
};

enum class AnimatorConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };

// A test of a bool (If, IfNot) or number (the others) parameter against `threshold`.
struct AnimatorCondition {
  std::string parameter;
  AnimatorConditionMode mode = AnimatorConditionMode::If;
  float threshold = 0;
  static void describe(TypeBuilder<AnimatorCondition>& t);
};

struct AnimatorTransition {
  std::string from;  // ignored for "any state" transitions
  std::string to;
  std::string trigger;  // when set, the trigger must be pending; taking the transition consumes it
  std::vector<AnimatorCondition> conditions;
  // Waits until the source state's normalised time reaches exit_time (each lap for loops).
  bool has_exit_time = false;
  float exit_time = 1;
  float duration = 0;  // seconds of cross-fade from the old pose to the new
  // Any-state transitions only: whether one may re-enter the state it leads to.
  bool can_transition_to_self = false;
  static void describe(TypeBuilder<AnimatorTransition>& t);
};

class AnimatorController : public Asset {
 public:
  std::string default_state;  // the first state when empty
  std::vector<AnimatorState> states;
  std::vector<AnimatorTransition> transitions;
  std::vector<AnimatorTransition> any_state_transitions;

  // Index of the named state, or -1.
  int state_index(std::string_view name) const;
  int default_state_index() const;
  // Plain sentences about data that cannot work: duplicate or unnamed states, transitions to
  // or from states that do not exist, an unknown default state.
  std::vector<std::string> problems() const;

  static void describe(TypeBuilder<AnimatorController>& t);
};

}  // namespace engine

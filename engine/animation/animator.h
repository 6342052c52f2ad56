// The animator component: holds named triggers and parameters, runs its controller's state
// machine once per frame (after update(), before late_update()), fires the states' events and
// tells the renderer which pose to show. It keeps a record of the triggers set, newest last.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/animator_controller.h"
#include "engine/core/game_object.h"
#include "engine/core/world.h"

namespace engine {

enum class AnimatorUpdateMode { Normal, UnscaledTime };

struct TriggerRecord {
  std::string name;
  std::int64_t frame = 0;
  double time = 0;  // scaled time when it was set
  bool operator==(const TriggerRecord&) const = default;
};

// What a renderer needs to pose a model: the state being shown, how far into it, and the
// state being faded out with the weight of the new one.
struct AnimatorPose {
  std::string_view state;
  std::string_view pose;
  float normalized_time = 0;
  std::string_view from_state;  // empty unless cross-fading
  std::string_view from_pose;
  float from_normalized_time = 0;
  float blend = 1;  // weight of `pose`; 1 - blend goes to `from_pose`
};

class AnimationSystem;

class Animator final : public Component {
 public:
  ~Animator() override;

  Ref<AnimatorController> controller() const { return controller_; }
  // Starts the new controller at its default state.
  void set_controller(Ref<AnimatorController> controller);
  float speed() const { return speed_; }
  void set_speed(float speed) { speed_ = speed < 0 ? 0 : speed; }
  AnimatorUpdateMode update_mode() const { return update_mode_; }
  void set_update_mode(AnimatorUpdateMode mode) { update_mode_ = mode; }

  // A trigger stays pending until a transition that names it is taken, or it is reset. A
  // trigger whose any-state transition leads into the state already playing (and may not
  // re-enter it) is consumed without a transition, so a trigger set on every frame of a state
  // does not linger and fire later.
  void set_trigger(std::string_view name);
  void reset_trigger(std::string_view name);
  bool is_trigger_set(std::string_view name) const;

  void set_bool(std::string_view name, bool value);
  bool get_bool(std::string_view name) const;
  void set_float(std::string_view name, float value);
  float get_float(std::string_view name) const;
  void set_integer(std::string_view name, int value) { set_float(name, static_cast<float>(value)); }
  int get_integer(std::string_view name) const { return static_cast<int>(get_float(name)); }

  // The current state's name; empty without a controller or states.
  const std::string& current_state() const;
  bool is_in_state(std::string_view name) const { return current_state() == name; }
  float state_time() const { return state_time_; }  // seconds since the state was entered
  float normalized_time() const;                    // laps of the current state; may exceed 1
  bool in_transition() const;
  const std::string& previous_state() const;  // the state fading out, while in_transition()
  float transition_progress() const;          // 0 to 1; 1 when not in a transition
  AnimatorPose pose() const;

  // Jumps to a state at once, or fades into it over `duration` seconds. An unknown name is
  // logged and changes nothing.
  void play(std::string_view state);
  void cross_fade(std::string_view state, float duration);

  // Triggers set, oldest first; the newest `trigger_record_limit` are kept.
  const std::deque<TriggerRecord>& triggers_set() const { return record_; }
  void clear_trigger_record() { record_.clear(); }
  void set_trigger_record_limit(std::size_t limit);

  // Advances the state machine by `dt` seconds (the animation system calls it each frame).
  void step(float dt);

  static void describe(TypeBuilder<Animator>& t);

 protected:
  void engine_enabled() override;
  void engine_disabled() override;

 private:
  friend class AnimationSystem;
  // What scene events and buttons call by name.
  void set_trigger_by_name(const std::string& name);
  void reset_trigger_by_name(const std::string& name);
  void play_by_name(const std::string& state);

  const AnimatorController* bound() const;
  void enter(int state, float fade);
  bool conditions_hold(const AnimatorTransition& t, float before, float after, bool loop) const;
  void fire_events(const AnimatorState& state, float before, float after);
  bool try_transitions(const AnimatorController& c, float before, float after);

  Ref<AnimatorController> controller_;
  float speed_ = 1;
  AnimatorUpdateMode update_mode_ = AnimatorUpdateMode::Normal;

  // Binding to the controller is checked lazily, so a controller set by scene data after the
  // component was made (or swapped later) starts at its default state.
  mutable ObjectId bound_;
  mutable int current_ = -1;
  mutable int previous_ = -1;
  float state_time_ = 0;
  float previous_time_ = 0;
  float fade_elapsed_ = 0;
  float fade_duration_ = 0;
  bool fresh_ = true;  // the state was just entered: events at time 0 are still due

  std::set<std::string, std::less<>> triggers_;
  std::map<std::string, float, std::less<>> numbers_;
  std::map<std::string, bool, std::less<>> bools_;
  std::deque<TriggerRecord> record_;
  std::size_t record_limit_ = 256;
  AnimationSystem* system_ = nullptr;
};

// Steps every switched-on animator after update() and the frame's sequences.
class AnimationSystem final : public System {
 public:
  ~AnimationSystem() override;
  void post_update(World& world) override;
  const std::vector<Animator*>& animators() const { return animators_; }

 private:
  friend class Animator;
  std::vector<Animator*> animators_;
};

}  // namespace engine

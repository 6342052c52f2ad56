// The animator component: holds named triggers and parameters, runs its controller's state
// machine once per frame (after update(), before late_update()), fires the states' and clips'
// events and writes the pose of the clips it plays, cross-fading between them, onto its object
// and its children. It keeps a record of the triggers set, newest last.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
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
  // Without a controller the animator plays this clip alone, as one state named after it.
  Ref<AnimationClip> clip() const { return clip_; }
  void set_clip(Ref<AnimationClip> clip);
  // Finds the animated objects again (after children were added, renamed or moved) and takes
  // their present values as the rest pose.
  void rebind();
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
  std::vector<TriggerRecord> triggers_set() const;
  void clear_trigger_record() {
    record_.clear();
    record_oldest_ = 0;
  }
  void set_trigger_record_limit(std::size_t limit);

  // Advances the state machine by `dt` seconds and writes the pose (the animation system calls
  // it each frame).
  void step(float dt);

  // Curves bound to a live target, over all the controller's clips.
  std::size_t bound_tracks() const;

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

  // One animated property of one object, shared by every clip of the controller that drives it.
  // A state whose clip does not drive it leaves it at its rest value (what it was when the
  // animator bound), fading towards it during a cross-fade.
  struct Track {
    CurveTarget target = CurveTarget::Unknown;
    std::string path;
    std::string property;
    Ref<GameObject> object;
    Ref<Component> component;          // Material: the mesh renderer; Field: the component
    const TypeInfo* type = nullptr;    // Field: the component's type
    const FieldInfo* field = nullptr;  // Field
    int dims = 0;
    std::array<float, 4> rest{};
    std::array<float, 4> to{};    // this frame's value from the state playing
    std::array<float, 4> from{};  // and from the one fading out
    std::uint8_t marks = 0;       // which of the two set a value this frame
    bool posed = false;           // holds a value from a clip rather than its rest value
    // LocalRotation: the angles last written unblended and the rotation they gave.
    bool angles_written = false;
    std::array<float, 4> angles{};
    Quat rotation;
  };
  struct CurveBinding {
    int track = -1;  // -1: the curve drives nothing
    int hint = 0;    // key segment of the last sample
  };

  const AnimatorController* source() const;
  const AnimatorController* bound() const;
  void bind_tracks(const AnimatorController& c);
  int bind_curve(const AnimationCurve& curve);
  void read_value(Track& t, std::array<float, 4>& out) const;
  void write_value(Track& t, const std::array<float, 4>& v, const std::array<float, 4>* from,
                   float blend);
  void sample(const AnimatorController& c, int state, float time, bool fading);
  void apply_pose(const AnimatorController& c);
  void enter(int state, float fade);
  bool conditions_hold(const AnimatorTransition& t, float before, float after, bool loop) const;
  void fire_events(const AnimatorState& state, float before, float after);
  void call_receivers(const std::string& method, const MethodArg& arg);
  bool try_transitions(const AnimatorController& c, float before, float after);

  Ref<AnimatorController> controller_;
  Ref<AnimationClip> clip_;
  mutable std::unique_ptr<AnimatorController> own_;  // the one-state controller of clip_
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
  bool fresh_ = true;          // the state was just entered: events at time 0 are still due
  std::uint64_t entries_ = 0;  // states entered so far; events stop when one is entered
  bool stepped_ = false;       // has moved since it was last switched on
  bool pose_due_ = true;       // a state was entered or the curves bound since the last pose

  std::vector<Track> tracks_;
  std::vector<std::vector<CurveBinding>> bindings_;  // per state, per curve of its clip

  // Every trigger name ever set, with whether it is set now: a trigger set and used up every
  // frame flips its flag instead of coming and going as a node.
  struct Trigger {
    std::string name;
    bool set = false;
  };
  Trigger* find_trigger(std::string_view name);
  const Trigger* find_trigger(std::string_view name) const;
  std::vector<Trigger> triggers_;
  std::map<std::string, float, std::less<>> numbers_;
  std::map<std::string, bool, std::less<>> bools_;
  // A ring of the newest triggers set; once full, the oldest entry is written over in place.
  std::vector<TriggerRecord> record_;
  std::size_t record_oldest_ = 0;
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
  std::vector<Ref<Animator>> stepping_;  // this frame's list, kept to save allocating it
};

}  // namespace engine

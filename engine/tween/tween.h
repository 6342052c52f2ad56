// Tweens: one property of an object (scale, position, rotation, a colour, any float) carried
// from its current value to a target over a duration, on scaled or unscaled time, with an
// easing curve, loops and a completion callback. The world's TweenSystem advances them.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "engine/core/inline_function.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/tween/ease.h"

namespace engine {

enum class LoopType : std::uint8_t {
  Restart,  // every play runs from the start value to the target
  Yoyo,     // every second play runs back from the target to the start value
};

inline constexpr int kInfiniteLoops = -1;

// Reads and writes the animated property of a target. Plain function pointers: the target is
// passed in, so no capture (and no allocation) is needed for a property of a known type.
template <class V>
struct Accessor {
  V (*get)(Object& target) = nullptr;
  void (*set)(Object& target, V value) = nullptr;
};

class TweenSystem;

// A weak handle to a tween, like Ref: once the tween has completed, been killed or died with
// its target, every call on the handle does nothing and alive() is false. The setters return
// the handle so that a tween reads as one chain of calls. A handle must not outlive its world.
class Tween {
 public:
  Tween() = default;

  Tween ease(Ease ease) const;
  // Runs on unscaled time: on at time scale 0, unaffected by slow motion.
  Tween ignore_time_scale(bool ignore = true) const;
  // `count` plays in all (kInfiniteLoops: without end; 0 counts as 1). A tween with loops
  // completes after its last play; an endless one never completes.
  Tween loops(int count, LoopType type = LoopType::Restart) const;
  // Seconds of the tween's own time base before it starts moving. The start value is read
  // when the delay is over rather than when the tween is made.
  Tween delay(float seconds) const;
  // Runs once, in the frame the tween reaches its end, inside the engine's fault boundary.
  // The callback is kept inline (no allocation) when its captures fit in 48 bytes.
  Tween on_complete(InlineFunction<void()> callback) const;
  // The tween also dies, silently, when `owner` is destroyed: for completions that reach into
  // an object other than the target.
  Tween link(const Object& owner) const;

  bool alive() const;
  explicit operator bool() const { return alive(); }
  // Stops the tween where it is; its completion never runs.
  void kill() const;

  friend bool operator==(const Tween&, const Tween&) = default;

 private:
  friend class TweenSystem;
  Tween(TweenSystem* system, std::uint32_t slot, std::uint32_t generation)
      : system_(system), slot_(slot), generation_(generation) {}

  TweenSystem* system_ = nullptr;
  std::uint32_t slot_ = 0;
  std::uint32_t generation_ = 0;
};

// Runs every tween of a world at frame step 7 (post_update), in the order the tweens were
// started, so that of two tweens on one property the later one writes last. See README.md for
// exactly when a tween moves and completes.
class TweenSystem final : public System {
 public:
  TweenSystem();
  ~TweenSystem() override;

  // The world's tween system, created on first use.
  static TweenSystem& of(World& world);

  // A tween of `target` towards `to`. The start value is read now (or when a delay ends); the
  // tween first moves in the next frame's tween step. Quaternion tweens take the shortest way.
  Tween start(Object& target, Accessor<float> accessor, float to, float duration);
  Tween start(Object& target, Accessor<Vec3> accessor, Vec3 to, float duration);
  Tween start(Object& target, Accessor<Quat> accessor, Quat to, float duration);
  Tween start(Object& target, Accessor<Color> accessor, Color to, float duration);
  // Any float through a getter and a setter; the tween lives while `target` does.
  Tween start(Object& target, std::function<float()> get, std::function<void(float)> set, float to,
              float duration);

  // Kills the tweens whose target is `target` or, for a game object, one of its components.
  // Returns how many were killed.
  int kill_all(const Object& target);
  void kill_all();
  // Tweens neither completed nor killed (a tween whose target has died counts until the next
  // tween step notices).
  int running() const;

  void post_update(World& world) override;

 private:
  friend class Tween;
  friend struct TransformTweens;
  struct Record;
  struct Extra;
  enum class Property : std::uint8_t;

  Record* live(const Tween& handle);
  const Record* live(const Tween& handle) const;
  std::uint32_t allocate(Object& target, float duration);
  Tween handle(std::uint32_t slot);
  void release(std::uint32_t slot);
  void kill(std::uint32_t slot);
  bool step(std::uint32_t slot, Object& target, double delta, double& overshoot);

  World* world_ = nullptr;
  std::vector<Record> records_;
  // Callbacks, apart so that the stepped data stays dense; a deque so that a closure that starts
  // a tween while it runs is not moved out from under itself.
  std::deque<Extra> extras_;
  std::vector<std::uint32_t> order_;  // live slots in starting order
  std::vector<std::uint32_t> free_;
  // While a completion runs: how far past its end the completed tween got this frame, in
  // frames, handed to the tweens it starts so that chained durations add up exactly.
  double completion_overshoot_ = 0;
  bool in_completion_ = false;
};

namespace tween {

// Uniform or per-axis local scale.
Tween scale(Transform& target, float to, float duration);
Tween scale(Transform& target, Vec3 to, float duration);
// World position, local position, one axis of the local position.
Tween move(Transform& target, Vec3 to, float duration);
Tween local_move(Transform& target, Vec3 to, float duration);
Tween local_move_x(Transform& target, float to, float duration);
Tween local_move_y(Transform& target, float to, float duration);
Tween local_move_z(Transform& target, float to, float duration);
// World or local rotation to Euler angles (degrees), along the shortest path.
Tween rotate(Transform& target, Vec3 euler_degrees, float duration);
Tween local_rotate(Transform& target, Vec3 euler_degrees, float duration);
// Any float through a getter and a setter, living while `target` does.
Tween to(Object& target, std::function<float()> get, std::function<void(float)> set, float end,
         float duration);
// A property of a known type through plain accessors (float, Vec3, Quat or Color).
template <class V>
Tween to(Object& target, Accessor<V> accessor, V end, float duration);

// Kills every tween of `target` (for a game object: of its components too).
int kill(const Object& target);

// The world a tween of `target` runs in: the target's own for objects and components,
// otherwise the current one. Throws std::logic_error when there is none.
World& world_of(const Object& target);

template <class V>
Tween to(Object& target, Accessor<V> accessor, V end, float duration) {
  return TweenSystem::of(world_of(target)).start(target, accessor, end, duration);
}

}  // namespace tween

}  // namespace engine

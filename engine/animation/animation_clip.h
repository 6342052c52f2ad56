// Animation clips: shared assets ("anim:NAME") holding keyed curves over time on an object's
// own transform and its children's (found by a relative path), on float and colour properties
// of their components, and events that call methods by name. An animator state names a clip;
// the animator samples it and writes the pose.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/asset.h"
#include "engine/core/math.h"
#include "engine/core/reflection.h"

namespace engine {

// How a curve moves from one key to the next. `Default` (keys only) takes the curve's setting.
enum class KeyInterpolation { Default, Constant, Linear, Smooth };

// A value at a time. `value` has as many numbers as the property needs: 3 for positions,
// scales and rotations (Euler angles in degrees), 3 or 4 for colours (r, g, b, a), 1 for
// floats and the active flag (on when >= 0.5).
struct AnimationKey {
  float time = 0;  // seconds from the start of the clip
  std::vector<float> value;
  // The segment from this key to the next: held (Constant), straight (Linear) or a cubic
  // through the neighbouring keys that comes to rest at the curve's ends (Smooth).
  KeyInterpolation interpolation = KeyInterpolation::Default;
  static void describe(TypeBuilder<AnimationKey>& t);
};

// What a curve drives on its target, parsed from `AnimationCurve::property`.
enum class CurveTarget {
  Unknown,
  LocalPosition,  // "localPosition"
  LocalRotation,  // "localRotation", Euler degrees
  LocalScale,     // "localScale"
  Active,         // "active": the object's own active flag
  Material,  // "material.<name>": a colour (3-4 values) or float (1) of the renderer's material
  Field,     // "<Component>.<field>": a float, int, bool or colour field, e.g. "Light.intensity"
};

struct AnimationCurve {
  // The animated object relative to the animator's: "" is itself, "Body/LegL" a grandchild by
  // names, as Transform::find reads them.
  std::string path;
  std::string property;
  KeyInterpolation interpolation = KeyInterpolation::Linear;
  std::vector<AnimationKey> keys;  // in increasing time

  CurveTarget target() const;
  // For Material and Field: the part after the dot; for Field also the component type before.
  std::string_view component() const;
  std::string_view member() const;
  // Numbers per key the target takes (0 for Unknown; 1 or 4 for Material and Field, which
  // depend on the keys).
  int dimension() const;

  // The value at `time` (clamped to the first and last key) into out[0..dimension). `hint` is
  // a key index from the previous call, which makes steady playback O(1); may be null.
  void evaluate(float time, float* out, int* hint = nullptr) const;
  // Works out what sampling needs (the smooth slopes) ahead of the first sample, which would
  // otherwise do it; animators call it when they bind. Call keys_changed() after changing the
  // keys of a curve that has been prepared or sampled.
  void prepare() const;
  void keys_changed() { slopes_.clear(); }

  static void describe(TypeBuilder<AnimationCurve>& t);

 private:
  // The smooth slopes of every key, 4 numbers per key, made on first use.
  mutable std::vector<float> slopes_;
};

// A method called by name on every component of the animator's object that has it, when the
// playing time passes `time`: in seconds from the start for a clip's events, normalised (0 the
// start, 1 the end) for a state's own. Loops fire once per lap; an argument is passed as a
// string when not empty. An unknown method is a logged error.
struct AnimatorEvent {
  float time = 0;
  std::string function;
  std::string argument;
  static void describe(TypeBuilder<AnimatorEvent>& t);
};
using AnimationEvent = AnimatorEvent;

class AnimationClip : public Asset {
 public:
  float length = 1;  // seconds of one pass
  bool loop = true;
  std::vector<AnimationCurve> curves;
  std::vector<AnimationEvent> events;

  // Plain sentences about data that cannot work: unknown properties, keys out of order or of
  // the wrong size, events outside the clip.
  std::vector<std::string> problems() const;
  // Clips made from another description (a camera path) build their curves here; the animator
  // calls it before it first samples the clip.
  virtual void prepare() {}

  static void describe(TypeBuilder<AnimationClip>& t);
};

// ---- camera paths ----

// A stop of a camera on its path: where it is and the point it looks at.
struct CameraPathPoint {
  float time = 0;
  Vec3 position;
  Vec3 look_at{0, 0, 1};
  static void describe(TypeBuilder<CameraPathPoint>& t);
};

// The curves that move an object (by `path`) through the points, facing each look-at point:
// localPosition and localRotation, with angles unwrapped so the camera turns the short way.
std::vector<AnimationCurve> camera_path_curves(const std::vector<CameraPathPoint>& points,
                                               KeyInterpolation interpolation,
                                               const std::string& path = {});

// A clip written as a camera path (asset type "CameraPath", also "anim:NAME"):
//   {"type": "CameraPath", "name": "intro", "loop": false, "interpolation": "Smooth",
//    "points": [{"time": 0, "position": [0, 2, -6], "look_at": [0, 1, 0]}, ...],
//    "events": [{"time": 28.7, "function": "EndCutScene"}]}
// Its length is the last point's time unless set. `target` is the path of the camera from
// the animator's object ("" when they share an object).
class CameraPath final : public AnimationClip {
 public:
  // A path plays once and holds its last stop unless told to loop.
  CameraPath() { loop = false; }
  std::vector<CameraPathPoint> points;
  KeyInterpolation interpolation = KeyInterpolation::Smooth;
  std::string target;

  void prepare() override;
  static void describe(TypeBuilder<CameraPath>& t);

 private:
  bool built_ = false;
};

}  // namespace engine

/*
 * Samples keyed curves at a given time, checks clip data for mistakes and turns a list of camera
 * stops into curves. The property string decides what a curve drives: target() parses it, and
 * dimension() and problems() build on the result, while evaluate() works from the keys. Smooth
 * segments need slopes, which prepare() computes once and keeps in slopes_ until the number of
 * keys changes or keys_changed() clears them. A CameraPath gets the curves for its points from its
 * own prepare(), so that call has to come before sampling.
 */
#include "engine/animation/animation_clip.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Also the stride of slopes_, so it must match the four numbers per key stated where slopes_ is
// declared.
constexpr int kMaxDimension = 4;

// Numbers past the fourth are ignored, which bounds what evaluate() writes to `out`.
int key_size(const AnimationKey& k) {
  return std::min(static_cast<int>(k.value.size()), kMaxDimension);
}

// The slope at key k of a smooth curve: through its neighbours, flat at the ends and at a
// key that is a peak, a trough or the end of a flat stretch, and never steep enough to carry
// the curve past a neighbour (so a swing between two poses never overshoots either).
float tangent(const std::vector<AnimationKey>& keys, std::size_t k, int d) {
  if (k == 0 || k + 1 >= keys.size()) return 0;
  const AnimationKey& a = keys[k - 1];
  const AnimationKey& m = keys[k];
  const AnimationKey& b = keys[k + 1];
  // A key too short for this dimension gives a flat slope instead of a read past its end.
  if (key_size(a) <= d || key_size(m) <= d || key_size(b) <= d) return 0;
  float left = m.time - a.time, right = b.time - m.time;
  // Keys at equal times would divide by zero, and keys out of order would turn the slope round.
  if (left <= 0 || right <= 0) return 0;
  float in = (m.value[d] - a.value[d]) / left;
  float out = (b.value[d] - m.value[d]) / right;
  if (in * out <= 0) return 0;
  float slope = (b.value[d] - a.value[d]) / (left + right);
  // Values 0, 1, 11 one second apart give in = 1 and out = 10; the slope through the neighbours is
  // 5.5 and is cut to 3.
  float limit = 3 * std::min(std::abs(in), std::abs(out));
  return std::clamp(slope, -limit, limit);
}

std::string format_time(float t) {
  // std::to_string writes six decimals: "1.500000" becomes "1.5", and "2.000000" stops at "2."
  // before the point goes too.
  std::string s = std::to_string(t);
  while (s.size() > 1 && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

}  // namespace

void AnimationKey::describe(TypeBuilder<AnimationKey>& t) {
  t.field("time", &AnimationKey::time)
      .field("value", &AnimationKey::value)
      .field("interpolation", &AnimationKey::interpolation);
}

void AnimatorEvent::describe(TypeBuilder<AnimatorEvent>& t) {
  t.field("time", &AnimatorEvent::time)
      .field("function", &AnimatorEvent::function)
      .field("argument", &AnimatorEvent::argument);
}

void AnimationCurve::describe(TypeBuilder<AnimationCurve>& t) {
  t.field("path", &AnimationCurve::path)
      .field("property", &AnimationCurve::property)
      .field("interpolation", &AnimationCurve::interpolation)
      .field("keys", &AnimationCurve::keys);
}

CurveTarget AnimationCurve::target() const {
  if (property == "localPosition") return CurveTarget::LocalPosition;
  if (property == "localRotation") return CurveTarget::LocalRotation;
  if (property == "localScale") return CurveTarget::LocalScale;
  if (property == "active") return CurveTarget::Active;
  std::size_t dot = property.find('.');
  // A name needs text on both sides of its first dot: "Light." and ".intensity" are Unknown, and
  // so is a bare "material".
  if (dot == std::string::npos || dot == 0 || dot + 1 == property.size())
    return CurveTarget::Unknown;
  if (property.compare(0, dot, "material") == 0) return CurveTarget::Material;
  return CurveTarget::Field;
}

// Returns a view into `property`, so it must not be kept after that string changes or the curve
// goes away.
std::string_view AnimationCurve::component() const {
  std::size_t dot = property.find('.');
  return dot == std::string::npos ? std::string_view{} : std::string_view(property).substr(0, dot);
}

std::string_view AnimationCurve::member() const {
  std::size_t dot = property.find('.');
  return dot == std::string::npos ? std::string_view{} : std::string_view(property).substr(dot + 1);
}

int AnimationCurve::dimension() const {
  switch (target()) {
    case CurveTarget::Unknown:
      return 0;
    case CurveTarget::LocalPosition:
    case CurveTarget::LocalRotation:
    case CurveTarget::LocalScale:
      return 3;
    case CurveTarget::Active:
      return 1;
    case CurveTarget::Material:
    case CurveTarget::Field:
      break;
  }
  // The shortest key decides: keys of 4 and 3 numbers give 3.
  int n = kMaxDimension;
  for (const AnimationKey& k : keys) n = std::min(n, key_size(k));
  return keys.empty() ? 0 : n;
}

void AnimationCurve::evaluate(float time, float* out, int* hint) const {
  // With no keys `out` is left as the caller had it.
  if (keys.empty()) return;
  const std::size_t n = keys.size();
  auto copy = [&](const AnimationKey& k) {
    for (int d = 0; d < key_size(k); ++d) out[d] = k.value[d];
  };
  // Times outside the keys are settled here and just below, so the search further down has at
  // least two keys and a time strictly between the first and the last.
  if (n == 1 || time <= keys.front().time) {
    if (hint) *hint = 0;
    return copy(keys.front());
  }
  if (time >= keys.back().time) {
    if (hint) *hint = static_cast<int>(n - 1);
    return copy(keys.back());
  }
  // The segment [i, i + 1] holding `time`: try the last one and its successor first.
  std::size_t i = 0;
  // Without a usable hint h is n, which fails both range tests below and leads to the search.
  std::size_t h = hint && *hint >= 0 ? static_cast<std::size_t>(*hint) : n;
  if (h + 1 < n && keys[h].time <= time && time < keys[h + 1].time) {
    i = h;
  } else if (h + 2 < n && keys[h + 1].time <= time && time < keys[h + 2].time) {
    i = h + 1;
  } else {
    // A time exactly on a key belongs to the segment that key starts: with keys at 0, 1 and 2 s,
    // time 1 finds index 2 here, so i is 1.
    auto it = std::upper_bound(keys.begin(), keys.end(), time,
                               [](float t, const AnimationKey& k) { return t < k.time; });
    i = static_cast<std::size_t>(it - keys.begin()) - 1;
  }
  if (hint) *hint = static_cast<int>(i);
  const AnimationKey& a = keys[i];
  const AnimationKey& b = keys[i + 1];
  KeyInterpolation mode =
      a.interpolation == KeyInterpolation::Default ? interpolation : a.interpolation;
  float span = b.time - a.time;
  if (mode == KeyInterpolation::Constant || span <= 0) return copy(a);
  float u = (time - a.time) / span;
  int dims = std::min(key_size(a), key_size(b));
  // A curve whose own setting is Default is drawn straight.
  if (mode == KeyInterpolation::Linear || mode == KeyInterpolation::Default) {
    for (int d = 0; d < dims; ++d) out[d] = a.value[d] + (b.value[d] - a.value[d]) * u;
    return;
  }
  // Cubic Hermite with the keys' slopes, worked out once for all keys.
  prepare();
  const float* sa = &slopes_[i * kMaxDimension];
  const float* sb = sa + kMaxDimension;
  float u2 = u * u, u3 = u2 * u;
  // The slopes are per second and u runs from 0 to 1, so both slope weights are scaled by the
  // span. At u = 0.5 over one second the weights are 0.5, 0.125, 0.5 and -0.125.
  float h00 = 2 * u3 - 3 * u2 + 1, h10 = (u3 - 2 * u2 + u) * span;
  float h01 = -2 * u3 + 3 * u2, h11 = (u3 - u2) * span;
  for (int d = 0; d < dims; ++d)
    out[d] = h00 * a.value[d] + h10 * sa[d] + h01 * b.value[d] + h11 * sb[d];
}

void AnimationCurve::prepare() const {
  const std::size_t n = keys.size();
  // The size is the only sign that the slopes are current. Editing values or times in place leaves
  // it unchanged, which is why keys_changed() has to be called.
  if (slopes_.size() == n * kMaxDimension) return;
  slopes_.assign(n * kMaxDimension, 0.0f);
  for (std::size_t k = 0; k < n; ++k)
    for (int d = 0; d < kMaxDimension; ++d) slopes_[k * kMaxDimension + d] = tangent(keys, k, d);
}

void AnimationClip::describe(TypeBuilder<AnimationClip>& t) {
  t.field("length", &AnimationClip::length)
      .field("loop", &AnimationClip::loop)
      .field("curves", &AnimationClip::curves)
      .field("events", &AnimationClip::events);
}

std::vector<std::string> AnimationClip::problems() const {
  std::vector<std::string> out;
  const std::string who = "Clip '" + name() + "'";
  if (length <= 0) out.push_back(who + " has no length.");
  for (const AnimationCurve& c : curves) {
    const std::string curve = who + ", curve '" + c.property + "' of '" + c.path + "'";
    CurveTarget target = c.target();
    if (target == CurveTarget::Unknown) {
      out.push_back(curve + ": there is no property '" + c.property +
                    "' (localPosition, localRotation, localScale, active, material.<name> or "
                    "<Component>.<field>).");
      // Without a known target there is no key size to check against.
      continue;
    }
    if (c.keys.empty()) out.push_back(curve + " has no keys.");
    int wanted = c.dimension();
    for (std::size_t k = 0; k < c.keys.size(); ++k) {
      const AnimationKey& key = c.keys[k];
      // Equal times pass; going back in time is what gets reported, as the search in evaluate()
      // needs sorted keys.
      if (k > 0 && key.time < c.keys[k - 1].time)
        out.push_back(curve + ": key " + std::to_string(k) + " comes before the one ahead of it.");
      int size = static_cast<int>(key.value.size());
      // Two numbers are neither a plain value nor a colour.
      bool fits = target == CurveTarget::Material || target == CurveTarget::Field
                      ? (size >= 1 && size <= kMaxDimension && size != 2)
                      : size == wanted;
      if (!fits || (size != static_cast<int>(c.keys.front().value.size())))
        out.push_back(curve + ": key " + std::to_string(k) + " has " + std::to_string(size) +
                      " numbers" +
                      (target == CurveTarget::Material || target == CurveTarget::Field
                           ? " (1 for a number, 3 or 4 for a colour, the same in "
                             "every key)."
                           : ", not " + std::to_string(wanted) + "."));
    }
  }
  for (const AnimationEvent& e : events) {
    if (e.function.empty()) out.push_back(who + " has an event without a function.");
    if (e.time < 0 || e.time > length)
      out.push_back(who + ": event '" + e.function + "' at " + format_time(e.time) +
                    " s lies outside the clip.");
  }
  return out;
}

// ---- camera paths ----

void CameraPathPoint::describe(TypeBuilder<CameraPathPoint>& t) {
  t.field("time", &CameraPathPoint::time)
      .field("position", &CameraPathPoint::position)
      .field("look_at", &CameraPathPoint::look_at);
}

std::vector<AnimationCurve> camera_path_curves(const std::vector<CameraPathPoint>& points,
                                               KeyInterpolation interpolation,
                                               const std::string& path) {
  AnimationCurve position;
  position.path = path;
  position.property = "localPosition";
  position.interpolation = interpolation;
  // Copied while `position` has no keys yet, so it takes over just the path and the interpolation.
  AnimationCurve rotation = position;
  rotation.property = "localRotation";
  Vec3 last{};
  for (std::size_t i = 0; i < points.size(); ++i) {
    const CameraPathPoint& p = points[i];
    // The empty braces make the key's interpolation Default, so the curve's setting applies.
    position.keys.push_back({p.time, {p.position.x, p.position.y, p.position.z}, {}});
    Vec3 forward = p.look_at - p.position;
    // A stop that looks at its own position has no direction; it keeps the previous angles, or
    // zero at the first stop.
    Vec3 e = forward.length() > 1e-6f ? Quat::look_rotation(forward).euler_angles() : last;
    // Each angle within half a turn of the one before, so keys between them turn the short way.
    if (i > 0) {
      // After 170 degrees, an angle of -170 becomes 190, a turn of 20 degrees instead of 340.
      auto near = [](float a, float ref) {
        while (a - ref > 180) a -= 360;
        while (a - ref < -180) a += 360;
        return a;
      };
      e = {near(e.x, last.x), near(e.y, last.y), near(e.z, last.z)};
    }
    // Kept unwrapped, so a camera circling on can pass 360 degrees without jumping back.
    last = e;
    rotation.keys.push_back({p.time, {e.x, e.y, e.z}, {}});
  }
  return {position, rotation};
}

void CameraPath::describe(TypeBuilder<CameraPath>& t) {
  t.base<AnimationClip>()
      .field("points", &CameraPath::points)
      .field("interpolation", &CameraPath::interpolation)
      .field("target", &CameraPath::target);
}

void CameraPath::prepare() {
  if (built_) return;
  // Set once, so a repeated call does not add the curves twice; points changed afterwards have no
  // effect.
  built_ = true;
  std::vector<AnimationCurve> made = camera_path_curves(points, interpolation, target);
  curves.insert(curves.begin(), made.begin(), made.end());
  // The length only grows: a last point at 4 s raises the default of 1 to 4, one at 0.5 s leaves
  // it at 1.
  if (!points.empty()) length = std::max(length, points.back().time);
}

}  // namespace engine

/*
 * Runs a state machine over animation clips and writes the blended result to transforms, active
 * flags, materials and component fields. Each frame the system steps its enabled animators: a step
 * advances time, fires the events it passed, tries transitions and applies the pose. Nearly
 * everything first goes through bound(), which restarts the machine when its controller has
 * changed, so that the state indices fit the controller in use. Curves of different states that
 * drive the same property share one track, which is what lets a fade blend them. `entries_` counts
 * state entries, so code that calls out can tell whether the state was changed meanwhile.
 */
#include "engine/animation/animator.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/render/mesh_renderer.h"

namespace engine {

namespace {

// The name getters return references, so the "no state" answer needs a string that outlives the
// call.
const std::string kNoState;
// State times are divided by the lap length and wrapped with fmod, so a length of zero has to be
// ruled out.
constexpr float kMinLength = 1e-3f;

// A clip's own length takes precedence over the one written on the state, which counts only for
// states without a clip.
float lap_length(const AnimatorState& s) {
  const AnimationClip* clip = s.clip.get();
  return std::max(clip ? clip->length : s.length, kMinLength);
}
bool loops(const AnimatorState& s) {
  const AnimationClip* clip = s.clip.get();
  return clip ? clip->loop : s.loop;
}
// Where in its clip a state is after `t` seconds of playing.
float clip_time(const AnimatorState& s, float t) {
  float length = lap_length(s);
  // A state that does not loop stays at its end: after 3 s of a 2 s clip the result is 2.
  if (!loops(s)) return std::min(t, length);
  // fmod keeps the sign of its first argument, so time running backwards needs the correction
  // below: with length 2, t = 5 gives 1, and t = -0.5 gives -0.5 and then 1.5.
  float r = std::fmod(t, length);
  return r < 0 ? r + length : r;
}

// Frame deltas are floats: sixty of 1/60 s may sum to a hair under a second. Both ends of
// each step's window move by the same slack, so a mark still falls in exactly one step.
constexpr float kSlack = 1e-5f;

// Quat::euler (yaw about Y, then pitch about X, then roll about Z) in one go: a pose writes
// one per animated rotation each frame.
Quat euler_rotation(float x_deg, float y_deg, float z_deg) {
  // Quaternions are built from half angles, so the factor converts to radians and halves in one
  // multiplication.
  const float h = kDegToRad * 0.5f;
  float sx = std::sin(x_deg * h), cx = std::cos(x_deg * h);
  float sy = std::sin(y_deg * h), cy = std::cos(y_deg * h);
  float sz = std::sin(z_deg * h), cz = std::cos(z_deg * h);
  return {cz * cy * sx + sz * cx * sy, cz * cx * sy - sz * cy * sx, cy * cx * sz - cz * sy * sx,
          cy * cx * cz + sy * sx * sz};
}

// Blending poses: the normalised straight line between the two, the short way round. Close to
// slerp at a fraction of its cost; both ends are met exactly.
Quat blend_rotation(Quat a, Quat b, float t) {
  // A quaternion and its negative are the same rotation. Flipping one when they point apart makes
  // the blend take the shorter arc.
  if (dot(a, b) < 0) b = {-b.x, -b.y, -b.z, -b.w};
  return Quat{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
              a.w + (b.w - a.w) * t}
      .normalized();
}

// A frame never fires one event more often than this, however far it jumps.
constexpr int kMaxPassesPerStep = 64;

// How many of mark `m`'s laps m + k (k = 0, 1, ...; only m itself unless `loop`) lie in
// (before, after].
int passes(float before, float after, float m, bool loop) {
  // With a mark at 1 and a step ending at 0.999995, the slack lifts the end to 1.000005 and the
  // mark counts now. The next step starts from that same lifted value, so it does not count the
  // mark again.
  before += kSlack;
  after += kSlack;
  if (!loop) return before < m && m <= after ? 1 : 0;
  if (after <= before) return 0;
  // These are the last and first lap numbers inside the window. For before = 0.9, after = 2.3 and
  // m = 0.25 they are 2 and 1, which makes two passes, at 1.25 and 2.25. The max() leaves out laps
  // before the first one, which matters when `before` is -1.
  float last = std::floor(after - m);
  float first = std::max(0.0f, std::floor(before - m) + 1);
  return last < first ? 0 : static_cast<int>(std::min(last - first + 1, float(kMaxPassesPerStep)));
}
bool crossed(float before, float after, float m, bool loop) {
  return passes(before, after, m, loop) > 0;
}

}  // namespace

Animator::~Animator() {
  // The system holds plain pointers, so an animator must take itself off the list before it goes
  // away.
  if (system_) std::erase(system_->animators_, this);
}

void Animator::set_controller(Ref<AnimatorController> controller) {
  controller_ = controller;
  // Forgetting the bound id makes the bound() call below start over even when the same controller
  // is assigned again. Binding at once also reads the rest values now instead of at the next
  // frame.
  bound_ = {};
  bound();
}

void Animator::set_clip(Ref<AnimationClip> clip) {
  clip_ = clip;
  bound_ = {};
  bound();
}

void Animator::rebind() {
  // This renews the tracks but keeps the current state and its time. Rest values are read again
  // too, so whatever the objects show at this moment becomes their rest.
  if (const AnimatorController* c = bound()) bind_tracks(*c);
}

const AnimatorController* Animator::source() const {
  // A controller takes precedence; the clip is used only when there is none.
  if (AnimatorController* c = controller_.get()) return c;
  AnimationClip* clip = clip_.get();
  if (!clip) return nullptr;
  // The one-state wrapper is kept for as long as the clip is the same. Building a new controller
  // on every call would look like a change of controller to bound() and restart the animation each
  // time.
  if (!own_ || own_->states[0].clip.get() != clip) {
    own_ = std::make_unique<AnimatorController>();
    own_->set_name(clip->name());
    AnimatorState s;
    s.name = clip->name().empty() ? "Clip" : clip->name();
    s.clip = clip;
    own_->states = {std::move(s)};
  }
  return own_.get();
}

const AnimatorController* Animator::bound() const {
  const AnimatorController* c = source();
  if (!c) {
    current_ = previous_ = -1;
    return nullptr;
  }
  // The id does not change when states are removed from a controller. With two states left, a
  // current index of 2 would read past the end, so that case counts as a change as well.
  bool stale = current_ >= static_cast<int>(c->states.size()) ||
               previous_ >= static_cast<int>(c->states.size());
  if (bound_ != c->id() || stale) {
    bound_ = c->id();
    auto* self = const_cast<Animator*>(this);
    // The function is const so that plain getters can trigger the binding; the members not
    // declared mutable are reached through this cast.
    self->state_time_ = self->previous_time_ = self->fade_elapsed_ = self->fade_duration_ = 0;
    self->fresh_ = true;
    // Counting the restart as an entry makes a fire_events() that is still running notice it and
    // stop.
    ++self->entries_;
    previous_ = -1;
    current_ = c->default_state_index();
    for (const std::string& p : c->problems())
      log::warning("Animator on '" + game_object().path() + "': " + p);
    self->bind_tracks(*c);
  }
  return c;
}

std::size_t Animator::bound_tracks() const {
  bound();
  // A track that could not be bound stays in the list with a null object, and an object destroyed
  // later reads as null too, so only the live ones are counted.
  return static_cast<std::size_t>(
      std::count_if(tracks_.begin(), tracks_.end(), [](const Track& t) { return t.object.get(); }));
}

// ---- pose -------------------------------------------------------------------------------

void Animator::bind_tracks(const AnimatorController& c) {
  // Makes the next step write a pose even if no time passes in it.
  pose_due_ = true;
  tracks_.clear();
  bindings_.assign(c.states.size(), {});
  // Several states may use the same clip; its problems are logged once for each binding, not once
  // for each state.
  std::vector<const AnimationClip*> warned;
  for (std::size_t i = 0; i < c.states.size(); ++i) {
    AnimationClip* clip = c.states[i].clip.get();
    if (!clip) continue;
    // This has to come before the curve count is read, because preparing a clip may build its
    // curves, as it does for a camera path.
    clip->prepare();
    if (std::find(warned.begin(), warned.end(), clip) == warned.end()) {
      warned.push_back(clip);
      for (const std::string& p : clip->problems())
        log::warning("Animator on '" + game_object().path() + "': " + p);
    }
    auto& list = bindings_[i];
    list.resize(clip->curves.size());
    for (std::size_t k = 0; k < clip->curves.size(); ++k) {
      clip->curves[k].prepare();
      list[k].track = bind_curve(clip->curves[k]);
    }
  }
}

int Animator::bind_curve(const AnimationCurve& curve) {
  // The same path and property give the same track, whichever state asks. If the first attempt
  // failed, its track is found here and -1 is returned without a second warning.
  for (std::size_t i = 0; i < tracks_.size(); ++i)
    if (tracks_[i].path == curve.path && tracks_[i].property == curve.property)
      return tracks_[i].object.get() ? static_cast<int>(i) : -1;
  Track t;
  t.path = curve.path;
  t.property = curve.property;
  t.target = curve.target();
  t.dims = curve.dimension();
  const std::string where = "Animator on '" + game_object().path() + "'";
  // The failed track is stored as well, with its object null, so that later curves with the same
  // target stay quiet. The -1 makes sample() skip the curve.
  auto unbound = [&](const std::string& why) {
    log::warning(where + ": " + why);
    tracks_.push_back(std::move(t));
    return -1;
  };
  if (t.target == CurveTarget::Unknown || t.dims == 0)
    return unbound("cannot animate '" + curve.property + "' of '" + curve.path + "'.");
  Transform* at = transform().find(curve.path);
  if (!at) return unbound("there is no child '" + curve.path + "' to animate.");
  GameObject& object = at->game_object();
  t.object = &object;
  if (t.target == CurveTarget::Material) {
    auto* renderer = object.get_component<MeshRenderer>();
    if (!renderer) {
      t.object = nullptr;
      return unbound("'" + object.path() + "' has no MeshRenderer for '" + curve.property + "'.");
    }
    t.component = renderer;
  } else if (t.target == CurveTarget::Field) {
    const TypeInfo* wanted = types().find(curve.component());
    // The first component that is of the named type or derived from it is taken. Its actual type
    // is stored, because the field addresses are worked out from that type.
    for (auto& c : object.components()) {
      const TypeInfo* type = type_of(*c);
      if (wanted && type && type->is_a(*wanted)) {
        t.component = c.get();
        t.type = type;
        break;
      }
    }
    if (t.type)
      for (const FieldInfo* f : t.type->all_fields())
        if (f->name == curve.member()) t.field = f;
    // A missing component or field is given the kind Struct, which fits nothing below, so it ends
    // in the same warning as a field of an unsuitable kind.
    ValueKind kind = t.field ? t.field->type->kind : ValueKind::Struct;
    // A colour needs three or four channels; a number or flag needs exactly one. A three-channel
    // curve on a float is therefore refused.
    bool fits = (kind == ValueKind::Color && t.dims >= 3) ||
                (t.dims == 1 && (kind == ValueKind::Float || kind == ValueKind::Double ||
                                 kind == ValueKind::Int || kind == ValueKind::Bool));
    if (!fits) {
      t.object = nullptr;
      return unbound("'" + object.path() + "' has no number, flag or colour '" + curve.property +
                     "' to animate.");
    }
  }
  // The rest value is read last, because read_value() relies on the component and field found
  // above, and before this track has written anything.
  read_value(t, t.rest);
  tracks_.push_back(std::move(t));
  return static_cast<int>(tracks_.size() - 1);
}

void Animator::read_value(Track& t, std::array<float, 4>& out) const {
  GameObject* object = t.object.get();
  // When the object is gone, `out` keeps what it held.
  if (!object) return;
  Transform& tr = object->transform();
  auto put = [&](Vec3 v) { out = {v.x, v.y, v.z, 0}; };
  auto put_colour = [&](Color c) { out = {c.r, c.g, c.b, c.a}; };
  switch (t.target) {
    case CurveTarget::LocalPosition:
      return put(tr.local_position());
    case CurveTarget::LocalRotation:
      return put(tr.local_euler_angles());
    case CurveTarget::LocalScale:
      return put(tr.local_scale());
    case CurveTarget::Active:
      out[0] = object->active_self() ? 1.0f : 0.0f;
      return;
    case CurveTarget::Material: {
      // The plain cast relies on bind_curve(), which stores nothing but a MeshRenderer for
      // material tracks. A renderer that has since gone gives 0 or white.
      auto* r = static_cast<MeshRenderer*>(t.component.get());
      const Material* m = r ? r->drawn_material() : nullptr;
      // The material property is what follows the first dot. Without a dot, find() returns npos,
      // adding 1 wraps to 0, and the whole string is used.
      std::string_view name = std::string_view(t.property).substr(t.property.find('.') + 1);
      if (t.dims == 1)
        out[0] = m ? m->get_float(name) : 0.0f;
      else
        put_colour(m ? m->get_color(name, Color::white()) : Color::white());
      return;
    }
    case CurveTarget::Field: {
      Component* c = t.component.get();
      if (!c || !t.field) return;
      // The address is untyped, so each case has to cast it to exactly the type its kind stands
      // for; write_value() must use the same pairs.
      void* at = t.type->field_address(*c, *t.field);
      switch (t.field->type->kind) {
        case ValueKind::Float:
          out[0] = *static_cast<float*>(at);
          break;
        case ValueKind::Double:
          out[0] = static_cast<float>(*static_cast<double*>(at));
          break;
        case ValueKind::Int:
          out[0] = static_cast<float>(*static_cast<int*>(at));
          break;
        case ValueKind::Bool:
          out[0] = *static_cast<bool*>(at) ? 1.0f : 0.0f;
          break;
        case ValueKind::Color:
          put_colour(*static_cast<Color*>(at));
          break;
        default:
          break;
      }
      return;
    }
    case CurveTarget::Unknown:
      return;
  }
}

void Animator::write_value(Track& t, const std::array<float, 4>& v,
                           const std::array<float, 4>* from, float blend) {
  GameObject* object = t.object.get();
  if (!object) return;
  std::array<float, 4> x = v;
  // Rotations are left out because blending raw angles can go the long way: from 350 to 10
  // degrees, the halfway point would be 180. They are blended as quaternions below, which passes
  // through 0.
  if (from && t.target != CurveTarget::LocalRotation)
    for (int d = 0; d < 4; ++d) x[d] = (*from)[d] + (v[d] - (*from)[d]) * blend;
  Transform& tr = object->transform();
  Vec3 vec{x[0], x[1], x[2]};
  // Values are written only when they change, so a still pose leaves transforms untouched.
  switch (t.target) {
    case CurveTarget::LocalPosition:
      if (tr.local_position() != vec) tr.set_local_position(vec);
      return;
    case CurveTarget::LocalRotation: {
      // The same angles as last time, still in place: nothing to work out (a held key).
      if (!from && t.angles_written && t.angles == v && tr.local_rotation() == t.rotation) return;
      // Unit already (the blend keeps it so); the transform normalises what it stores.
      Quat q = euler_rotation(vec.x, vec.y, vec.z);
      if (from) q = blend_rotation(euler_rotation((*from)[0], (*from)[1], (*from)[2]), q, blend);
      if (tr.local_rotation() != q) tr.set_local_rotation(q);
      // After a blended write the stored rotation no longer matches the angles in `v`, so the
      // shortcut above must not be taken on the next plain write.
      t.angles_written = !from;
      t.angles = v;
      // Reading the rotation back, instead of keeping `q`, lets the next comparison be exact. If
      // other code turns the object in between, the comparison fails and the pose is written
      // again.
      t.rotation = tr.local_rotation();
      return;
    }
    case CurveTarget::LocalScale:
      if (tr.local_scale() != vec) tr.set_local_scale(vec);
      return;
    case CurveTarget::Active: {
      // A flag cannot be half on, so in a fade between off and on it flips at the halfway point.
      bool on = x[0] >= 0.5f;
      if (object->active_self() != on) object->set_active(on);
      return;
    }
    case CurveTarget::Material: {
      auto* r = static_cast<MeshRenderer*>(t.component.get());
      if (!r) return;
      std::string_view name = std::string_view(t.property).substr(t.property.find('.') + 1);
      const Material* drawn = r->drawn_material();
      if (t.dims == 1) {
        // The fallback x[0] + 1 differs from the wanted value, so a property the material does not
        // have yet is written and not mistaken for equal.
        if (!drawn || drawn->get_float(name, x[0] + 1) != x[0]) r->material().set_float(name, x[0]);
      } else {
        // A curve with three channels says nothing about alpha, so the alpha from the rest value
        // is kept.
        Color c{x[0], x[1], x[2], t.dims >= 4 ? x[3] : t.rest[3]};
        if (!drawn || drawn->get_color(name) != c) r->material().set_color(name, c);
      }
      return;
    }
    case CurveTarget::Field: {
      Component* c = t.component.get();
      // The component can be removed while its object lives on, so it is checked separately.
      if (!c) return;
      void* at = t.type->field_address(*c, *t.field);
      switch (t.field->type->kind) {
        case ValueKind::Float:
          *static_cast<float*>(at) = x[0];
          break;
        case ValueKind::Double:
          *static_cast<double*>(at) = x[0];
          break;
        // Integers are rounded, not cut off: half way through a fade from 1 to 4 the value is 2.5,
        // which is stored as 3.
        case ValueKind::Int:
          *static_cast<int*>(at) = static_cast<int>(std::lround(x[0]));
          break;
        case ValueKind::Bool:
          *static_cast<bool*>(at) = x[0] >= 0.5f;
          break;
        case ValueKind::Color:
          *static_cast<Color*>(at) = {x[0], x[1], x[2], t.dims >= 4 ? x[3] : t.rest[3]};
          break;
        default:
          break;
      }
      return;
    }
    case CurveTarget::Unknown:
      return;
  }
}

// Samples a state's clip into its tracks' `to` (or `from`, for the state fading out).
void Animator::sample(const AnimatorController& c, int state, float time, bool fading) {
  if (state < 0 || static_cast<std::size_t>(state) >= bindings_.size()) return;
  const AnimatorState& s = c.states[state];
  const AnimationClip* clip = s.clip.get();
  if (!clip) return;
  auto& list = bindings_[state];
  if (list.size() != clip->curves.size()) return;  // the clip changed since binding
  float t = clip_time(s, time);
  for (std::size_t k = 0; k < list.size(); ++k) {
    CurveBinding& b = list[k];
    if (b.track < 0) continue;
    Track& track = tracks_[b.track];
    auto& out = fading ? track.from : track.to;
    clip->curves[k].evaluate(t, out.data(), &b.hint);
    // Bit 1 says that the current state drives the track, bit 2 that the state fading out does.
    // apply_pose() reads both bits and clears them.
    track.marks |= fading ? 2 : 1;
  }
}

void Animator::apply_pose(const AnimatorController& c) {
  if (tracks_.empty()) return;
  bool fading = previous_ >= 0;
  sample(c, current_, state_time_, false);
  if (fading) sample(c, previous_, previous_time_, true);
  // Without a fade this is 1, and it is then not used for the blend.
  float blend = transition_progress();
  for (Track& t : tracks_) {
    if (!t.marks) {
      // Nothing drives it now: once the state that did is gone (also after a fade), it goes
      // back to rest.
      if (t.posed) {
        write_value(t, t.rest, nullptr, 1);
        t.posed = false;
      }
      continue;
    }
    if (!fading) {
      write_value(t, t.to, nullptr, 1);
    } else {
      // A side that does not drive the track holds it at rest.
      if (!(t.marks & 1)) t.to = t.rest;
      // With a rest position of 0 and an incoming value of 4, a track driven only by the new state
      // stands at 1 when the blend is 0.25, so it eases in instead of jumping.
      if (!(t.marks & 2)) t.from = t.rest;
      write_value(t, t.to, &t.from, blend);
    }
    t.posed = true;
    t.marks = 0;
  }
}

Animator::Trigger* Animator::find_trigger(std::string_view name) {
  for (Trigger& t : triggers_)
    if (t.name == name) return &t;
  return nullptr;
}

const Animator::Trigger* Animator::find_trigger(std::string_view name) const {
  for (const Trigger& t : triggers_)
    if (t.name == name) return &t;
  return nullptr;
}

void Animator::set_trigger(std::string_view name) {
  // A name keeps its entry once it has been used, so the list grows only with new names and
  // setting a known trigger adds nothing.
  if (Trigger* t = find_trigger(name))
    t->set = true;
  else
    triggers_.push_back({std::string(name), true});
  const Time& t = game_object().world().time();
  // A limit of 0 switches off only the record; the trigger itself has already been set.
  if (record_limit_ == 0) return;
  if (record_.size() < record_limit_) {
    record_.push_back({std::string(name), t.frame_count, t.time});
    return;
  }
  // Once full, the record works as a ring. With three entries and the oldest at 0, the new one
  // overwrites slot 0 and the oldest moves to 1, so the reading order becomes 1, 2, 0.
  TriggerRecord& oldest = record_[record_oldest_];
  oldest.name.assign(name);
  oldest.frame = t.frame_count;
  oldest.time = t.time;
  record_oldest_ = (record_oldest_ + 1) % record_.size();
}

void Animator::reset_trigger(std::string_view name) {
  if (Trigger* t = find_trigger(name)) t->set = false;
}

bool Animator::is_trigger_set(std::string_view name) const {
  const Trigger* t = find_trigger(name);
  return t && t->set;
}

std::vector<TriggerRecord> Animator::triggers_set() const {
  std::vector<TriggerRecord> out;
  out.reserve(record_.size());
  // Starting from the oldest slot and wrapping round gives the entries in the order they were set,
  // also while the ring is not yet full.
  for (std::size_t i = 0; i < record_.size(); ++i)
    out.push_back(record_[(record_oldest_ + i) % record_.size()]);
  return out;
}

void Animator::set_bool(std::string_view name, bool value) {
  bools_.insert_or_assign(std::string(name), value);
}

bool Animator::get_bool(std::string_view name) const {
  auto it = bools_.find(name);
  return it != bools_.end() && it->second;
}

void Animator::set_float(std::string_view name, float value) {
  numbers_.insert_or_assign(std::string(name), value);
}

float Animator::get_float(std::string_view name) const {
  auto it = numbers_.find(name);
  // Conditions rely on this default: a number never set compares as 0.
  return it == numbers_.end() ? 0.0f : it->second;
}

const std::string& Animator::current_state() const {
  const AnimatorController* c = bound();
  return c && current_ >= 0 ? c->states[current_].name : kNoState;
}

float Animator::normalized_time() const {
  const AnimatorController* c = bound();
  // The result counts laps and is not wrapped: 1.5 s into a looping clip of 1 s gives 1.5.
  return c && current_ >= 0 ? state_time_ / lap_length(c->states[current_]) : 0.0f;
}

bool Animator::in_transition() const {
  bound();
  return previous_ >= 0;
}

const std::string& Animator::previous_state() const {
  const AnimatorController* c = bound();
  return c && previous_ >= 0 ? c->states[previous_].name : kNoState;
}

float Animator::transition_progress() const {
  // The answer 1 means that the current state has the whole weight. It also keeps a fade duration
  // of zero out of the division.
  if (!in_transition() || fade_duration_ <= 0) return 1;
  return std::clamp(fade_elapsed_ / fade_duration_, 0.0f, 1.0f);
}

AnimatorPose Animator::pose() const {
  AnimatorPose p;
  const AnimatorController* c = bound();
  if (!c || current_ < 0) return p;
  const AnimatorState& s = c->states[current_];
  p.state = s.name;
  p.pose = s.pose_name();
  p.normalized_time = normalized_time();
  // The `from` fields are filled only during a fade; otherwise they keep their defaults.
  if (previous_ >= 0) {
    const AnimatorState& f = c->states[previous_];
    p.from_state = f.name;
    p.from_pose = f.pose_name();
    p.from_normalized_time = previous_time_ / lap_length(f);
    p.blend = transition_progress();
  }
  return p;
}

void Animator::play(std::string_view state) { cross_fade(state, 0); }

void Animator::cross_fade(std::string_view state, float duration) {
  const AnimatorController* c = bound();
  int i = c ? c->state_index(state) : -1;
  // An unknown name leaves the running state alone. Naming the current state is allowed and starts
  // it again from time 0.
  if (i < 0) {
    log::warning("Animator on '" + game_object().path() + "' has no state '" + std::string(state) +
                 "'");
    return;
  }
  enter(i, duration);
}

void Animator::set_trigger_record_limit(std::size_t limit) {
  record_limit_ = limit;
  // The copy comes out oldest first, so entries beyond the new limit can be cut from the front: a,
  // b, c with limit 2 becomes b, c. As the result starts with its oldest entry, the ring position
  // goes back to 0.
  std::vector<TriggerRecord> kept = triggers_set();
  if (kept.size() > limit)
    kept.erase(kept.begin(), kept.end() - static_cast<std::ptrdiff_t>(limit));
  record_ = std::move(kept);
  record_oldest_ = 0;
}

void Animator::enter(int state, float fade) {
  // Only the state being left is kept for blending. If a fade is interrupted, the state that was
  // still fading out is dropped. Without a duration or a current state the change is a hard cut.
  if (fade > 0 && current_ >= 0) {
    previous_ = current_;
    previous_time_ = state_time_;
    fade_duration_ = fade;
    fade_elapsed_ = 0;
  } else {
    previous_ = -1;
    fade_duration_ = fade_elapsed_ = 0;
  }
  current_ = state;
  state_time_ = 0;
  fresh_ = true;
  pose_due_ = true;
  // Entering the current state again counts as well, so comparing this counter notices changes
  // that comparing state indices would miss.
  ++entries_;
}

bool Animator::conditions_hold(const AnimatorTransition& t, float before, float after,
                               bool loop) const {
  if (!t.trigger.empty() && !is_trigger_set(t.trigger)) return false;
  for (const AnimatorCondition& c : t.conditions) {
    // Flags and numbers are stored apart, so the same name can exist in both; this value matters
    // only to the four numeric modes.
    float v = get_float(c.parameter);
    bool ok = false;
    switch (c.mode) {
      case AnimatorConditionMode::If:
        ok = get_bool(c.parameter);
        break;
      case AnimatorConditionMode::IfNot:
        ok = !get_bool(c.parameter);
        break;
      case AnimatorConditionMode::Greater:
        ok = v > c.threshold;
        break;
      case AnimatorConditionMode::Less:
        ok = v < c.threshold;
        break;
      case AnimatorConditionMode::Equals:
        ok = v == c.threshold;
        break;
      case AnimatorConditionMode::NotEqual:
        ok = v != c.threshold;
        break;
    }
    if (!ok) return false;
  }
  // Exit times are measured in laps. A looping state must cross the mark in this very step: 0.75
  // is met by a step from 0.7 to 0.8, and again in the next lap. A state that does not loop keeps
  // meeting it from then on, so its other conditions may come true later.
  if (t.has_exit_time)
    return loop ? crossed(before, after, t.exit_time, true) : after + kSlack >= t.exit_time;
  return true;
}

bool Animator::try_transitions(const AnimatorController& c, float before, float after) {
  const AnimatorState& s = c.states[current_];
  // Transitions from any state are tried before the state's own, each list in its written order.
  // The first that holds is taken, so a step makes at most one change here.
  for (const AnimatorTransition& t : c.any_state_transitions) {
    int to = c.state_index(t.to);
    if (to < 0 || !conditions_hold(t, before, after, loops(s))) continue;
    if (to == current_ && !t.can_transition_to_self) {
      // The trigger is used up although nothing is entered. Left set, it would restart this state
      // later, after the animator had moved on to another.
      if (!t.trigger.empty()) reset_trigger(t.trigger);
      continue;
    }
    if (!t.trigger.empty()) reset_trigger(t.trigger);
    enter(to, t.duration);
    return true;
  }
  for (const AnimatorTransition& t : c.transitions) {
    if (t.from != s.name) continue;
    int to = c.state_index(t.to);
    if (to < 0 || !conditions_hold(t, before, after, loops(s))) continue;
    if (!t.trigger.empty()) reset_trigger(t.trigger);
    enter(to, t.duration);
    return true;
  }
  return false;
}

void Animator::fire_events(const AnimatorState& state, float before, float after) {
  const AnimationClip* clip = state.clip.get();
  if (state.events.empty() && (!clip || clip->events.empty())) return;
  // This reference reads as null once the animator is destroyed, so it can be tested after each
  // call without touching a member first.
  Ref<Animator> self(this);
  const std::uint64_t entered = entries_;
  const bool loop = loops(state);
  // The loop flag and length are taken once, before any event runs, so all marks of this step are
  // judged by the same values.
  const float length = lap_length(state);
  // Events may change the state or destroy the object; stop as soon as they do.
  auto fire = [&](const AnimatorEvent& e, float mark) {
    // A long step can pass the same mark several times, and the event then fires once for each
    // pass.
    for (int n = passes(before, after, mark, loop); n > 0; --n) {
      MethodArg arg;
      if (!e.argument.empty()) arg = e.argument;
      call_receivers(e.function, arg);
      if (!self || entries_ != entered) return false;
    }
    return true;
  };
  for (std::size_t i = 0; i < state.events.size(); ++i)
    if (!fire(state.events[i], state.events[i].time)) return;
  // State events are already given in laps, while clip events are in seconds and are converted:
  // 0.5 s in a clip of 0.8 s is mark 0.625.
  if (clip)
    for (std::size_t i = 0; i < clip->events.size(); ++i)
      if (!fire(clip->events[i], clip->events[i].time / length)) return;
}

// What World::send_message does (every component of the object that has the method, each
// call guarded, an error when none has it), without building a callback on the heap for each.
void Animator::call_receivers(const std::string& method, const MethodArg& arg) {
  GameObject& object = game_object();
  World& world = object.world();
  Ref<GameObject> keep(object);
  bool any = false;
  // The receiver may destroy the object or change its component list, so both are looked at again
  // before each round.
  for (std::size_t i = 0; keep && i < object.components().size(); ++i) {
    Component& c = *object.components()[i];
    if (!c.type() || !c.type()->find_method(method)) continue;
    any = true;
    // The arguments sit on the stack and the lambda captures a single pointer to them, which keeps
    // it small. This works only as long as guarded() runs the callback before it returns.
    struct Call {
      Component* component;
      const std::string* method;
      const MethodArg* arg;
    } call{&c, &method, &arg};
    world.guarded(&c, method, [p = &call] { call_method(*p->component, *p->method, *p->arg); });
  }
  if (!any) log::error("SendMessage " + method + " has no receiver!");
}

void Animator::step(float dt) {
  const AnimatorController* c = bound();
  if (!c || current_ < 0) return;
  stepped_ = true;
  // A negative frame time counts as zero, but a negative speed is kept and plays backwards.
  float advance = std::max(0.0f, dt) * speed_;
  const AnimatorState& s = c->states[current_];
  float length = lap_length(s);
  // A state just entered counts its time-0 marks as ahead of it.
  float before = fresh_ ? -1.0f : state_time_ / length;
  fresh_ = false;
  state_time_ += advance * s.speed;
  float after = state_time_ / length;
  if (previous_ >= 0) {
    // The state fading out keeps playing at its own speed. The fade itself runs on the animator's
    // time, so a state's speed does not change how long a blend lasts.
    previous_time_ += advance * c->states[previous_].speed;
    fade_elapsed_ += advance;
    if (fade_elapsed_ >= fade_duration_) previous_ = -1;
  }
  Ref<Animator> self(this);
  std::uint64_t entered = entries_;
  fire_events(s, before, after);
  // An event may have destroyed the animator or given it another controller, so the reference is
  // tested before any member, and the controller is fetched again.
  if (!self || !(c = bound()) || current_ < 0) return;
  // A state chosen by an event takes precedence. The time window belongs to the old state and
  // would be wrong for judging exits from the new one.
  if (entries_ == entered) try_transitions(*c, before, after);
  // Standing still (time scale 0, speed 0) the pose is what it was: nothing to write.
  if (advance > 0 || pose_due_) {
    pose_due_ = false;
    apply_pose(*c);
  }
}

void Animator::engine_enabled() {
  // Switched on again, it starts over from its default state, as a rig activated a second
  // time plays its path from the start.
  if (const AnimatorController* c = bound(); c && stepped_) {
    enter(c->default_state_index(), 0);
    previous_time_ = 0;
  }
  // Cleared on each enabling, so a state chosen with play() before the first step is not thrown
  // away by the restart above.
  stepped_ = false;
  auto& sys = game_object().world().system<AnimationSystem>();
  // Being registered already means being on the list; adding it again would step the animator
  // twice a frame.
  if (system_) return;
  system_ = &sys;
  sys.animators_.push_back(this);
}

void Animator::engine_disabled() {
  // A null pointer means that it is not on the list, or that the system has already gone.
  if (!system_) return;
  std::erase(system_->animators_, this);
  system_ = nullptr;
}

// These three turn a std::string into the string_view versions, to give the registration below one
// plain signature.
void Animator::set_trigger_by_name(const std::string& name) { set_trigger(name); }
void Animator::reset_trigger_by_name(const std::string& name) { reset_trigger(name); }
void Animator::play_by_name(const std::string& state) { play(state); }

void Animator::describe(TypeBuilder<Animator>& t) {
  // Scene files and event calls use these names as strings, so renaming one breaks the data that
  // mentions it.
  t.field("controller", &Animator::controller_)
      .field("clip", &Animator::clip_)
      .field("speed", &Animator::speed_)
      .field("update_mode", &Animator::update_mode_)
      .method("SetTrigger", &Animator::set_trigger_by_name)
      .method("ResetTrigger", &Animator::reset_trigger_by_name)
      .method("Play", &Animator::play_by_name);
}

// ---- system -----------------------------------------------------------------------------

AnimationSystem::~AnimationSystem() {
  // An animator may outlive the system; with its pointer cleared, its destructor and
  // engine_disabled() do not reach into a list that is gone.
  for (Animator* a : animators_) a->system_ = nullptr;
}

void AnimationSystem::post_update(World& world) {
  // Animators switched on or off by events during the loop take effect next frame.
  stepping_.assign(animators_.begin(), animators_.end());
  const Time& t = world.time();
  // Events fired by one animator can destroy or disable another that is still waiting in the
  // copied list, so each entry is checked when its turn comes.
  for (auto& r : stepping_) {
    Animator* a = r.get();
    if (!a || !a->is_active_and_enabled()) continue;
    // Unscaled animators keep moving when the time scale is 0, which suits menus shown over a
    // paused game.
    float dt =
        a->update_mode() == AnimatorUpdateMode::UnscaledTime ? t.unscaled_delta_time : t.delta_time;
    // The guard is set around each animator separately, so each update is its own guarded call
    // carrying the animator it belongs to.
    world.guarded(a, "Animator update", [&] { a->step(dt); });
  }
}

}  // namespace engine

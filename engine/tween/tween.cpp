#include "engine/tween/tween.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>
#include <utility>

#include "engine/core/game_object.h"

namespace engine {

namespace {

// Frame deltas are floats summed into doubles: a 1 s tween at 1/60 s frames must end on its
// 60th frame whichever way the sum rounds.
constexpr double kTimeEpsilon = 1e-6;

enum class Kind : std::uint8_t { Float, Vec3, Quat, Color, Closure };
enum class State : std::uint8_t { Free, Live, Dead };

// Accessors of every value type share one slot, as a type-erased function pointer that is
// cast back to its own type before each call.
using AnyFn = void (*)();

struct Value {
  float v[4] = {0, 0, 0, 0};
};

Value pack(float f) { return {{f, 0, 0, 0}}; }
Value pack(Vec3 p) { return {{p.x, p.y, p.z, 0}}; }
Value pack(Quat q) { return {{q.x, q.y, q.z, q.w}}; }
Value pack(Color c) { return {{c.r, c.g, c.b, c.a}}; }
Vec3 as_vec3(const Value& v) { return {v.v[0], v.v[1], v.v[2]}; }
Quat as_quat(const Value& v) { return {v.v[0], v.v[1], v.v[2], v.v[3]}; }
Color as_color(const Value& v) { return {v.v[0], v.v[1], v.v[2], v.v[3]}; }

// The ends are written exactly (a + (b - a) * 1 may round off b). Between them the eased value
// may leave 0..1 — Back and Elastic overshoot — and the value goes past its ends with it.
template <class V>
V mix(const V& a, const V& b, float p) {
  return p == 1 ? b : (p == 0 ? a : lerp(a, b, p));
}

template <class V>
V call_get(AnyFn fn, Object& target) {
  return reinterpret_cast<V (*)(Object&)>(fn)(target);
}

template <class V>
void call_set(AnyFn fn, Object& target, V value) {
  reinterpret_cast<void (*)(Object&, V)>(fn)(target, value);
}

Transform& as_transform(Object& o) { return static_cast<Transform&>(o); }

Vec3 get_local_scale(Object& o) { return as_transform(o).local_scale(); }
void set_local_scale(Object& o, Vec3 v) { as_transform(o).set_local_scale(v); }
Vec3 get_position(Object& o) { return as_transform(o).position(); }
void set_position(Object& o, Vec3 v) { as_transform(o).set_position(v); }
Vec3 get_local_position(Object& o) { return as_transform(o).local_position(); }
void set_local_position(Object& o, Vec3 v) { as_transform(o).set_local_position(v); }
Quat get_rotation(Object& o) { return as_transform(o).rotation(); }
void set_rotation(Object& o, Quat q) { as_transform(o).set_rotation(q); }
Quat get_local_rotation(Object& o) { return as_transform(o).local_rotation(); }
void set_local_rotation(Object& o, Quat q) { as_transform(o).set_local_rotation(q); }

template <int Axis>
float get_local_axis(Object& o) {
  return as_transform(o).local_position()[Axis];
}
template <int Axis>
void set_local_axis(Object& o, float v) {
  Transform& t = as_transform(o);
  Vec3 p = t.local_position();
  p[Axis] = v;
  t.set_local_position(p);
}

}  // namespace

// Properties of a Transform are written straight through it, inlined, rather than through the
// accessor's function pointers: most tweens are of transforms.
enum class TweenSystem::Property : std::uint8_t {
  Accessor,
  LocalScale,
  Position,
  LocalPosition,
  LocalX,
  LocalY,
  LocalZ,
  Rotation,
  LocalRotation,
};

struct TweenSystem::Record {
  ObjectId target;
  ObjectId link;
  AnyFn get = nullptr;
  AnyFn set = nullptr;
  Value from;
  Value to;
  // Rotations turn from `from` about a fixed axis: the rotation at half angle h along the
  // way is cos(h) from + sin(h) turn, with turn = from * (axis, 0).
  Value turn;
  double clock = 0;       // seconds of the tween's time base since it was made, delay included
  double per_second = 0;  // 1 / duration: plays per second
  float delay = 0;
  float duration = 0;
  // Time a tween started inside a completion inherits from the part of that frame after the
  // completed tween's end, one figure per time base (the base may be chosen after creation).
  float carry_scaled = 0;
  float carry_unscaled = 0;
  float half_angle = 0;  // rotations: half the angle from `from` to `to`
  std::int64_t born_frame = 0;
  std::int32_t loops = 1;  // plays in all; negative: endless
  std::uint32_t generation = 1;
  Kind kind = Kind::Float;
  Property property = Property::Accessor;
  Ease ease = kDefaultEase;
  LoopType loop_type = LoopType::Restart;
  State state = State::Free;
  bool ignore_time_scale = false;
  bool has_from = false;
  bool has_link = false;
  bool fresh = true;  // not yet stepped

  void read_from(Object& target, Extra& extra);
  // `extra` is looked at only by closures: most tweens never touch it.
  void apply(Object& target, std::deque<Extra>& extras, std::uint32_t slot, float progress);
};

struct TweenSystem::Extra {
  InlineFunction<void()> on_complete;
  std::function<float()> get;
  std::function<void(float)> set;
};

void TweenSystem::Record::read_from(Object& object, Extra& extra) {
  switch (kind) {
    case Kind::Float:
      from = pack(call_get<float>(get, object));
      break;
    case Kind::Vec3:
      from = pack(call_get<Vec3>(get, object));
      break;
    case Kind::Color:
      from = pack(call_get<Color>(get, object));
      break;
    case Kind::Closure:
      from = pack(extra.get());
      break;
    case Kind::Quat: {
      Quat start = call_get<Quat>(get, object).normalized();
      Quat end = as_quat(to).normalized();
      // q and -q are one rotation; the end on the start's side of the sphere is the short way.
      if (dot(start, end) < 0) end = {-end.x, -end.y, -end.z, -end.w};
      // The turn from start to end as an axis and an angle, so that a frame of it costs one
      // sine and cosine and a blend of two quaternions (and Back or Elastic overshoot simply
      // turns a little further).
      Quat rel = start.conjugate() * end;
      Vec3 v{rel.x, rel.y, rel.z};
      float s = v.length();  // sin of the half angle, exact also for tiny turns
      Vec3 axis = s > 0 ? v / s : Vec3{};
      from = pack(start);
      turn = pack(start * Quat{axis.x, axis.y, axis.z, 0});
      half_angle = std::atan2(s, rel.w);
      break;
    }
  }
  has_from = true;
}

[[gnu::always_inline]] inline void TweenSystem::Record::apply(Object& object,
                                                              std::deque<Extra>& extras,
                                                              std::uint32_t slot, float p) {
  switch (kind) {
    case Kind::Float: {
      float v = mix(from.v[0], to.v[0], p);
      switch (property) {
        case Property::LocalX:
          set_local_axis<0>(object, v);
          break;
        case Property::LocalY:
          set_local_axis<1>(object, v);
          break;
        case Property::LocalZ:
          set_local_axis<2>(object, v);
          break;
        default:
          call_set<float>(set, object, v);
          break;
      }
      break;
    }
    case Kind::Vec3: {
      Vec3 v = mix(as_vec3(from), as_vec3(to), p);
      switch (property) {
        case Property::LocalScale:
          as_transform(object).set_local_scale(v);
          break;
        case Property::Position:
          as_transform(object).set_position(v);
          break;
        case Property::LocalPosition:
          as_transform(object).set_local_position(v);
          break;
        default:
          call_set<Vec3>(set, object, v);
          break;
      }
      break;
    }
    case Kind::Quat: {
      Quat q = as_quat(to);
      if (p != 1) {
        const float half = half_angle * p;
        const float s = std::sin(half);
        const float c = std::cos(half);
        Value v;
        for (int i = 0; i < 4; ++i) v.v[i] = c * from.v[i] + s * turn.v[i];
        q = as_quat(v);
      }
      switch (property) {
        case Property::Rotation:
          as_transform(object).set_rotation(q);
          break;
        case Property::LocalRotation:
          as_transform(object).set_unit_local_rotation(q);
          break;
        default:
          call_set<Quat>(set, object, q);
          break;
      }
      break;
    }
    case Kind::Color:
      call_set<Color>(set, object, mix(as_color(from), as_color(to), p));
      break;
    case Kind::Closure:
      extras[slot].set(mix(from.v[0], to.v[0], p));
      break;
  }
}

// ---- Tween ----------------------------------------------------------------------------------

Tween Tween::ease(Ease ease) const {
  if (auto* r = system_ ? system_->live(*this) : nullptr) r->ease = ease;
  return *this;
}

Tween Tween::ignore_time_scale(bool ignore) const {
  if (auto* r = system_ ? system_->live(*this) : nullptr) r->ignore_time_scale = ignore;
  return *this;
}

Tween Tween::loops(int count, LoopType type) const {
  if (auto* r = system_ ? system_->live(*this) : nullptr) {
    r->loops = count < 0 ? -1 : std::max(count, 1);
    r->loop_type = type;
  }
  return *this;
}

Tween Tween::delay(float seconds) const {
  auto* r = system_ ? system_->live(*this) : nullptr;
  if (r && r->fresh) {
    r->delay = seconds > 0 ? seconds : 0;
    // The value to start from is the one found when the delay is over.
    if (r->delay > 0) r->has_from = false;
  }
  return *this;
}

Tween Tween::on_complete(InlineFunction<void()> callback) const {
  if (system_ && system_->live(*this)) system_->extras_[slot_].on_complete = std::move(callback);
  return *this;
}

Tween Tween::link(const Object& owner) const {
  if (auto* r = system_ ? system_->live(*this) : nullptr) {
    r->link = owner.id();
    r->has_link = true;
  }
  return *this;
}

bool Tween::alive() const { return system_ && system_->live(*this); }

void Tween::kill() const {
  if (system_ && system_->live(*this)) system_->kill(slot_);
}

// ---- TweenSystem ----------------------------------------------------------------------------

TweenSystem::TweenSystem() = default;
TweenSystem::~TweenSystem() = default;

TweenSystem& TweenSystem::of(World& world) {
  auto& system = world.system<TweenSystem>();
  system.world_ = &world;
  return system;
}

TweenSystem::Record* TweenSystem::live(const Tween& handle) {
  if (handle.system_ != this || handle.slot_ >= records_.size()) return nullptr;
  Record& r = records_[handle.slot_];
  return r.generation == handle.generation_ && r.state == State::Live ? &r : nullptr;
}

const TweenSystem::Record* TweenSystem::live(const Tween& handle) const {
  return const_cast<TweenSystem*>(this)->live(handle);
}

Tween TweenSystem::handle(std::uint32_t slot) {
  return Tween(this, slot, records_[slot].generation);
}

std::uint32_t TweenSystem::allocate(Object& target, float duration) {
  std::uint32_t slot;
  if (!free_.empty()) {
    slot = free_.back();
    free_.pop_back();
  } else {
    slot = static_cast<std::uint32_t>(records_.size());
    records_.emplace_back();
    extras_.emplace_back();
  }
  Record& r = records_[slot];
  std::uint32_t generation = r.generation;
  r = Record{};
  r.generation = generation;
  r.state = State::Live;
  r.target = target.id();
  r.duration = duration > 0 ? duration : 0;
  r.per_second = duration > 0 ? 1.0 / duration : 0;
  // A system reached through World::system rather than of() learns its world at its first step.
  if (World* world = world_ ? world_ : World::current()) {
    const Time& time = world->time();
    r.born_frame = time.frame_count;
    if (in_completion_) {
      r.carry_scaled = static_cast<float>(completion_overshoot_ * time.delta_time);
      r.carry_unscaled = static_cast<float>(completion_overshoot_ * time.unscaled_delta_time);
    }
  }
  order_.push_back(slot);
  return slot;
}

void TweenSystem::release(std::uint32_t slot) {
  Record& r = records_[slot];
  r.state = State::Free;
  if (++r.generation == 0) r.generation = 1;
  extras_[slot] = Extra{};
  free_.push_back(slot);
}

void TweenSystem::kill(std::uint32_t slot) {
  // The slot stays in order_ until the next tween step releases it, so that a kill from inside
  // a completion never hands a slot that the running step has yet to visit to a new tween.
  records_[slot].state = State::Dead;
  extras_[slot].on_complete = nullptr;
}

namespace {

template <class V>
struct KindOf;
template <>
struct KindOf<float> {
  static constexpr Kind value = Kind::Float;
};
template <>
struct KindOf<Vec3> {
  static constexpr Kind value = Kind::Vec3;
};
template <>
struct KindOf<Quat> {
  static constexpr Kind value = Kind::Quat;
};
template <>
struct KindOf<Color> {
  static constexpr Kind value = Kind::Color;
};

}  // namespace

#define CREAK_TWEEN_START(V)                                                             \
  Tween TweenSystem::start(Object& target, Accessor<V> accessor, V to, float duration) { \
    std::uint32_t slot = allocate(target, duration);                                     \
    Record& r = records_[slot];                                                          \
    r.kind = KindOf<V>::value;                                                           \
    r.get = reinterpret_cast<AnyFn>(accessor.get);                                       \
    r.set = reinterpret_cast<AnyFn>(accessor.set);                                       \
    r.to = pack(to);                                                                     \
    r.read_from(target, extras_[slot]);                                                  \
    return handle(slot);                                                                 \
  }

CREAK_TWEEN_START(float)
CREAK_TWEEN_START(Vec3)
CREAK_TWEEN_START(Quat)
CREAK_TWEEN_START(Color)
#undef CREAK_TWEEN_START

Tween TweenSystem::start(Object& target, std::function<float()> get, std::function<void(float)> set,
                         float to, float duration) {
  std::uint32_t slot = allocate(target, duration);
  Record& r = records_[slot];
  r.kind = Kind::Closure;
  r.to = pack(to);
  Extra& x = extras_[slot];
  x.get = std::move(get);
  x.set = std::move(set);
  try {
    r.read_from(target, x);
  } catch (...) {
    // The getter belongs to the caller: its failure is the caller's, and leaves no tween.
    kill(slot);
    throw;
  }
  return handle(slot);
}

int TweenSystem::kill_all(const Object& target) {
  const auto* game_object = dynamic_cast<const GameObject*>(&target);
  int killed = 0;
  for (std::uint32_t slot : order_) {
    Record& r = records_[slot];
    if (r.state != State::Live) continue;
    bool match = r.target == target.id();
    if (!match && game_object) {
      auto* component = dynamic_cast<Component*>(Object::find(r.target));
      match = component && &component->game_object() == game_object;
    }
    if (match) {
      kill(slot);
      ++killed;
    }
  }
  return killed;
}

void TweenSystem::kill_all() {
  for (std::uint32_t slot : order_)
    if (records_[slot].state == State::Live) kill(slot);
}

int TweenSystem::running() const {
  int n = 0;
  for (std::uint32_t slot : order_) n += records_[slot].state == State::Live ? 1 : 0;
  return n;
}

// The step of one tween and its write are inlined into the frame's loop over the tweens: the
// calls and their register saves cost as much as the step itself.
[[gnu::always_inline]] inline bool TweenSystem::step(std::uint32_t slot, Object& target,
                                                     double delta, double& overshoot) {
  Record* r = &records_[slot];
  if (r->fresh) {
    r->clock += r->ignore_time_scale ? r->carry_unscaled : r->carry_scaled;
    r->fresh = false;
  }
  r->clock += delta;
  double played = r->clock - r->delay;
  if (played + kTimeEpsilon < 0) return false;
  if (played < 0) played = 0;
  if (!r->has_from) {
    r->read_from(target, extras_[slot]);
    r = &records_[slot];  // a closure getter may have started tweens and moved the records
  }

  bool done = false;
  bool backwards = false;
  double position = 1;  // within the current play, 0 to 1
  if (r->loops >= 0 && played + kTimeEpsilon >= static_cast<double>(r->duration) * r->loops) {
    done = true;
    overshoot = std::max(0.0, played - static_cast<double>(r->duration) * r->loops);
    backwards = r->loop_type == LoopType::Yoyo && r->loops % 2 == 0;
  } else if (r->duration > 0) {
    const double p = played * r->per_second;
    const auto play = static_cast<std::int64_t>(p);
    position = p - static_cast<double>(play);
    backwards = r->loop_type == LoopType::Yoyo && (play & 1) != 0;
  }
  // A yoyo's way back plays the way out in reverse, curve included.
  float t = static_cast<float>(backwards ? 1 - position : position);
  r->apply(target, extras_, slot, evaluate(r->ease, t));
  return done;
}

void TweenSystem::post_update(World& world) {
  world_ = &world;
  const Time& time = world.time();
  const double scaled = time.delta_time;
  const double unscaled = time.unscaled_delta_time;
  const std::int64_t frame = time.frame_count;

  // Tweens started by completions are appended behind `count` and first step next frame; the
  // survivors are packed to the front in their order, and the tail closed up at the end.
  const std::size_t count = order_.size();
  std::size_t kept = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t slot = order_[i];
    const Record& r = records_[slot];
    if (r.state != State::Live) {
      release(slot);
      continue;
    }
    if (r.born_frame == frame) {
      order_[kept++] = slot;
      continue;
    }
    const ObjectId target_id = r.target;
    Object* target = Object::find(target_id);
    if (!target || (r.has_link && !Object::find(r.link))) {
      release(slot);
      continue;
    }
    const double delta = r.ignore_time_scale ? unscaled : scaled;
    double overshoot = 0;
    bool done = false;
    try {
      done = step(slot, *target, delta, overshoot);
    } catch (...) {
      // A throwing closure ends its tween, reported like any other callback.
      release(slot);
      world.guarded(Object::find(target_id), "a tween",
                    [error = std::current_exception()] { std::rethrow_exception(error); });
      continue;
    }
    if (!done) {
      order_[kept++] = slot;
      continue;
    }
    const Record& finished = records_[slot];
    if (finished.state != State::Live) {  // killed from inside its own closure
      release(slot);
      continue;
    }
    const Object* context = Object::find(finished.has_link ? finished.link : target_id);
    InlineFunction<void()> callback = std::move(extras_[slot].on_complete);
    release(slot);  // the handle reads as finished inside its own completion
    if (callback) {
      completion_overshoot_ = delta > 0 ? overshoot / delta : 0;
      in_completion_ = true;
      world.guarded(context, "a tween completion", [&callback] { callback(); });
      in_completion_ = false;
      completion_overshoot_ = 0;
    }
  }
  order_.erase(order_.begin() + static_cast<std::ptrdiff_t>(kept),
               order_.begin() + static_cast<std::ptrdiff_t>(count));
}

struct TransformTweens {
  using Property = TweenSystem::Property;
  template <class V>
  static Tween start(Transform& target, Property property, Accessor<V> accessor, V to,
                     float duration) {
    TweenSystem& system = TweenSystem::of(target.game_object().world());
    Tween t = system.start(target, accessor, to, duration);
    system.live(t)->property = property;
    return t;
  }
};

// ---- the tween functions ----------------------------------------------------------------

namespace tween {

World& world_of(const Object& target) {
  if (auto* c = dynamic_cast<const Component*>(&target)) return c->game_object().world();
  if (auto* g = dynamic_cast<const GameObject*>(&target)) return g->world();
  if (World* w = World::current()) return *w;
  throw std::logic_error("A tween needs a world to run in, and there is none.");
}

Tween scale(Transform& target, float to, float duration) {
  return scale(target, Vec3{to, to, to}, duration);
}

Tween scale(Transform& target, Vec3 to, float duration) {
  return TransformTweens::start(target, TransformTweens::Property::LocalScale,
                                Accessor<Vec3>{&get_local_scale, &set_local_scale}, to, duration);
}

Tween move(Transform& target, Vec3 to, float duration) {
  return TransformTweens::start(target, TransformTweens::Property::Position,
                                Accessor<Vec3>{&get_position, &set_position}, to, duration);
}

Tween local_move(Transform& target, Vec3 to, float duration) {
  return TransformTweens::start(target, TransformTweens::Property::LocalPosition,
                                Accessor<Vec3>{&get_local_position, &set_local_position}, to,
                                duration);
}

Tween local_move_x(Transform& target, float to, float duration) {
  return TransformTweens::start(target, TransformTweens::Property::LocalX,
                                Accessor<float>{&get_local_axis<0>, &set_local_axis<0>}, to,
                                duration);
}

Tween local_move_y(Transform& target, float to, float duration) {
  return TransformTweens::start(target, TransformTweens::Property::LocalY,
                                Accessor<float>{&get_local_axis<1>, &set_local_axis<1>}, to,
                                duration);
}

Tween local_move_z(Transform& target, float to, float duration) {
  return TransformTweens::start(target, TransformTweens::Property::LocalZ,
                                Accessor<float>{&get_local_axis<2>, &set_local_axis<2>}, to,
                                duration);
}

Tween rotate(Transform& target, Vec3 euler_degrees, float duration) {
  return TransformTweens::start(target, TransformTweens::Property::Rotation,
                                Accessor<Quat>{&get_rotation, &set_rotation},
                                Quat::euler(euler_degrees), duration);
}

Tween local_rotate(Transform& target, Vec3 euler_degrees, float duration) {
  return TransformTweens::start(target, TransformTweens::Property::LocalRotation,
                                Accessor<Quat>{&get_local_rotation, &set_local_rotation},
                                Quat::euler(euler_degrees), duration);
}

Tween to(Object& target, std::function<float()> get, std::function<void(float)> set, float end,
         float duration) {
  return TweenSystem::of(world_of(target))
      .start(target, std::move(get), std::move(set), end, duration);
}

int kill(const Object& target) {
  World* world = nullptr;
  if (auto* c = dynamic_cast<const Component*>(&target))
    world = &c->game_object().world();
  else if (auto* g = dynamic_cast<const GameObject*>(&target))
    world = &g->world();
  else
    world = World::current();
  if (!world) return 0;
  auto* system = world->find_system<TweenSystem>();
  return system ? system->kill_all(target) : 0;
}

}  // namespace tween

}  // namespace engine

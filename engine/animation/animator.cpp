#include "engine/animation/animator.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"

namespace engine {

namespace {

const std::string kNoState;
constexpr float kMinLength = 1e-3f;

float lap_length(const AnimatorState& s) { return std::max(s.length, kMinLength); }

// Frame deltas are floats: sixty of 1/60 s may sum to a hair under a second. Both ends of
// each step's window move by the same slack, so a mark still falls in exactly one step.
constexpr float kSlack = 1e-5f;

// Whether (before, after] holds mark `m`, or for loops one of its laps m + k (k = 0, 1, ...).
bool crossed(float before, float after, float m, bool loop) {
  before += kSlack;
  after += kSlack;
  if (!loop) return before < m && m <= after;
  if (after <= before) return false;
  float last = std::floor(after - m);
  float first = std::max(0.0f, std::floor(before - m) + 1);
  return last >= first;
}

}  // namespace

Animator::~Animator() {
  if (system_) std::erase(system_->animators_, this);
}

void Animator::set_controller(Ref<AnimatorController> controller) {
  controller_ = controller;
  bound_ = {};
  bound();
}

const AnimatorController* Animator::bound() const {
  const AnimatorController* c = controller_.get();
  if (!c) {
    current_ = previous_ = -1;
    return nullptr;
  }
  bool stale = current_ >= static_cast<int>(c->states.size()) ||
               previous_ >= static_cast<int>(c->states.size());
  if (bound_ != c->id() || stale) {
    bound_ = c->id();
    auto* self = const_cast<Animator*>(this);
    self->state_time_ = self->previous_time_ = self->fade_elapsed_ = self->fade_duration_ = 0;
    self->fresh_ = true;
    previous_ = -1;
    current_ = c->default_state_index();
    for (const std::string& p : c->problems())
      log::warning("Animator on '" + game_object().path() + "': " + p);
  }
  return c;
}

void Animator::set_trigger(std::string_view name) {
  triggers_.emplace(name);
  const Time& t = game_object().world().time();
  if (record_limit_ == 0) return;
  if (record_.size() >= record_limit_) record_.pop_front();
  record_.push_back({std::string(name), t.frame_count, t.time});
}

void Animator::reset_trigger(std::string_view name) {
  if (auto it = triggers_.find(name); it != triggers_.end()) triggers_.erase(it);
}

bool Animator::is_trigger_set(std::string_view name) const { return triggers_.contains(name); }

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
  return it == numbers_.end() ? 0.0f : it->second;
}

const std::string& Animator::current_state() const {
  const AnimatorController* c = bound();
  return c && current_ >= 0 ? c->states[current_].name : kNoState;
}

float Animator::normalized_time() const {
  const AnimatorController* c = bound();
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
  if (i < 0) {
    log::warning("Animator on '" + game_object().path() + "' has no state '" + std::string(state) +
                 "'");
    return;
  }
  enter(i, duration);
}

void Animator::set_trigger_record_limit(std::size_t limit) {
  record_limit_ = limit;
  while (record_.size() > record_limit_) record_.pop_front();
}

void Animator::enter(int state, float fade) {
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
}

bool Animator::conditions_hold(const AnimatorTransition& t, float before, float after,
                               bool loop) const {
  if (!t.trigger.empty() && !is_trigger_set(t.trigger)) return false;
  for (const AnimatorCondition& c : t.conditions) {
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
  if (t.has_exit_time)
    return loop ? crossed(before, after, t.exit_time, true) : after + kSlack >= t.exit_time;
  return true;
}

bool Animator::try_transitions(const AnimatorController& c, float before, float after) {
  const AnimatorState& s = c.states[current_];
  for (const AnimatorTransition& t : c.any_state_transitions) {
    int to = c.state_index(t.to);
    if (to < 0 || !conditions_hold(t, before, after, s.loop)) continue;
    if (to == current_ && !t.can_transition_to_self) {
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
    if (to < 0 || !conditions_hold(t, before, after, s.loop)) continue;
    if (!t.trigger.empty()) reset_trigger(t.trigger);
    enter(to, t.duration);
    return true;
  }
  return false;
}

void Animator::fire_events(const AnimatorState& state, float before, float after) {
  if (state.events.empty()) return;
  Ref<Animator> self(this);
  int entered = current_;
  // Events may change the state or destroy the object; stop as soon as they do.
  std::vector<AnimatorEvent> events = state.events;
  for (const AnimatorEvent& e : events) {
    if (!crossed(before, after, e.time, state.loop)) continue;
    MethodArg arg;
    if (!e.argument.empty()) arg = e.argument;
    game_object().world().send_message(game_object(), e.function, arg);
    if (!self || current_ != entered) return;
  }
}

void Animator::step(float dt) {
  const AnimatorController* c = bound();
  if (!c || current_ < 0) return;
  float advance = std::max(0.0f, dt) * speed_;
  const AnimatorState& s = c->states[current_];
  float length = lap_length(s);
  // A state just entered counts its time-0 marks as ahead of it.
  float before = fresh_ ? -1.0f : state_time_ / length;
  fresh_ = false;
  state_time_ += advance * s.speed;
  float after = state_time_ / length;
  if (previous_ >= 0) {
    previous_time_ += advance * c->states[previous_].speed;
    fade_elapsed_ += advance;
    if (fade_elapsed_ >= fade_duration_) previous_ = -1;
  }
  Ref<Animator> self(this);
  int was = current_;
  fire_events(s, before, after);
  if (!self || current_ != was || !(c = bound())) return;
  try_transitions(*c, before, after);
}

void Animator::engine_enabled() {
  bound();
  auto& sys = game_object().world().system<AnimationSystem>();
  if (system_) return;
  system_ = &sys;
  sys.animators_.push_back(this);
}

void Animator::engine_disabled() {
  if (!system_) return;
  std::erase(system_->animators_, this);
  system_ = nullptr;
}

void Animator::set_trigger_by_name(const std::string& name) { set_trigger(name); }
void Animator::reset_trigger_by_name(const std::string& name) { reset_trigger(name); }
void Animator::play_by_name(const std::string& state) { play(state); }

void Animator::describe(TypeBuilder<Animator>& t) {
  t.field("controller", &Animator::controller_)
      .field("speed", &Animator::speed_)
      .field("update_mode", &Animator::update_mode_)
      .method("SetTrigger", &Animator::set_trigger_by_name)
      .method("ResetTrigger", &Animator::reset_trigger_by_name)
      .method("Play", &Animator::play_by_name);
}

// ---- system -----------------------------------------------------------------------------

AnimationSystem::~AnimationSystem() {
  for (Animator* a : animators_) a->system_ = nullptr;
}

void AnimationSystem::post_update(World& world) {
  std::vector<Ref<Animator>> list(animators_.begin(), animators_.end());
  const Time& t = world.time();
  for (auto& r : list) {
    Animator* a = r.get();
    if (!a || !a->is_active_and_enabled()) continue;
    float dt =
        a->update_mode() == AnimatorUpdateMode::UnscaledTime ? t.unscaled_delta_time : t.delta_time;
    world.guarded(a, "Animator update", [&] { a->step(dt); });
  }
}

}  // namespace engine

/*
 * Turns input into a first-person rig's heading, stance, movement, noise and footsteps. An update
 * decides whether the controls are live, takes or frees the cursor, adopts any outside turn, then
 * looks, crouches and moves, in that order, because movement reads the heading just applied. The
 * fields yaw, pitch and crouching hold the wanted state; apply_view and apply_crouch carry it to
 * the transforms and the body. Noise and footsteps follow from the distance really covered.
 * Enabled rigs are kept in one list shared by all worlds, which the static look-ups filter by
 * world.
 */
#include "kit/first_person_controller.h"

#include <algorithm>
#include <cmath>

#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/physics/physics_system.h"
#include "engine/settings/settings_store.h"
#include "engine/ui/rect_transform.h"
#include "kit/noise.h"

namespace kit {

namespace {

// Plain pointers in the order of enabling, owning nothing. A rig enters in on_enable and must
// leave in on_disable, or the look-ups would follow a dead pointer.
std::vector<FirstPersonController*>& rigs() {
  static std::vector<FirstPersonController*> list;
  return list;
}

// The kit's own footstep clips, used when scene data gives none.
constexpr const char* kFootstepClips[] = {"clip:kit_footstep_1", "clip:kit_footstep_2",
                                          "clip:kit_footstep_3"};

}  // namespace

void FirstPersonController::describe(engine::TypeBuilder<FirstPersonController>& t) {
  t.field("walk_speed", &FirstPersonController::walk_speed)
      .field("run_speed", &FirstPersonController::run_speed)
      .field("crouch_speed", &FirstPersonController::crouch_speed)
      .field("standing_height", &FirstPersonController::standing_height)
      .field("crouching_height", &FirstPersonController::crouching_height)
      .field("eye_height", &FirstPersonController::eye_height)
      .field("crouch_eye_height", &FirstPersonController::crouch_eye_height)
      .field("crouch_time", &FirstPersonController::crouch_time)
      .field("head", &FirstPersonController::head)
      .field("min_pitch", &FirstPersonController::min_pitch)
      .field("max_pitch", &FirstPersonController::max_pitch)
      .field("mouse_degrees_per_pixel", &FirstPersonController::mouse_degrees_per_pixel)
      .field("pad_degrees_per_pixel", &FirstPersonController::pad_degrees_per_pixel)
      .field("lock_cursor", &FirstPersonController::lock_cursor)
      .field("stick", &FirstPersonController::stick)
      .field("look_pad", &FirstPersonController::look_pad)
      .field("controls_canvas", &FirstPersonController::controls_canvas)
      .field("footstep_source", &FirstPersonController::footstep_source)
      .field("footstep_clips", &FirstPersonController::footstep_clips)
      .field("step_length", &FirstPersonController::step_length)
      .field("run_step_length", &FirstPersonController::run_step_length)
      .field("walk_noise", &FirstPersonController::walk_noise)
      .field("run_noise", &FirstPersonController::run_noise)
      .field("crouch_noise", &FirstPersonController::crouch_noise)
      .field("torch", &FirstPersonController::torch)
      .field("crouching", &FirstPersonController::crouching)
      .field("running", &FirstPersonController::running)
      .field("yaw", &FirstPersonController::yaw)
      .field("pitch", &FirstPersonController::pitch)
      .field("look_sensitivity", &FirstPersonController::look_sensitivity)
      .field("invert_look", &FirstPersonController::invert_look)
      .method("Crouch", &FirstPersonController::Crouch)
      .method("StandUp", &FirstPersonController::StandUp)
      .method("ToggleCrouch", &FirstPersonController::ToggleCrouch)
      .method("ToggleTorch", &FirstPersonController::ToggleTorch)
      .method("reload_look_settings", &FirstPersonController::reload_look_settings);
}

// The result is a copy, so a rig that switches on or off during a loop over it does not disturb
// the loop.
std::vector<FirstPersonController*> FirstPersonController::enabled_rigs(
    const engine::World& world) {
  std::vector<FirstPersonController*> out;
  for (FirstPersonController* r : rigs())
    if (&r->game_object().world() == &world) out.push_back(r);
  return out;
}

// Gives the rig of this world that has been enabled longest, or null. A rig that is disabled and
// enabled again goes to the back of the list and may lose this place.
FirstPersonController* FirstPersonController::main(const engine::World& world) {
  // Several worlds may live at once (tests, tools): each sees only its own rigs.
  for (FirstPersonController* r : rigs())
    if (&r->game_object().world() == &world) return r;
  return nullptr;
}

void FirstPersonController::awake() {
  body_ = get_component<engine::CharacterController>();
  // The rig starts facing where its object faces.
  yaw = engine::wrap_degrees(transform().euler_angles().y);
  if (engine::Transform* h = head.get()) pitch = engine::wrap_degrees(h->local_euler_angles().x);
  // Starting at the end of the blend lets a rig set up as crouching begin low instead of sinking
  // in the first frames.
  crouch_blend_ = crouching ? 1.0f : 0.0f;
}

void FirstPersonController::on_enable() {
  rigs().push_back(this);
  reload_look_settings();
}

void FirstPersonController::on_disable() {
  std::erase(rigs(), this);
  // The cursor is freed only if this rig locked it; a lock taken elsewhere stays.
  if (locked_cursor_) {
    if (auto* in = game_object().world().find_system<engine::Input>()) in->set_cursor_locked(false);
    locked_cursor_ = false;
  }
  // No update runs while disabled, so the movement state is cleared here or it would keep its last
  // values.
  running = false;
  moving_ = false;
  noise_radius_ = 0;
}

void FirstPersonController::reload_look_settings() {
  const engine::SettingsStore& s = engine::settings();
  float sensitivity = 1;
  // The number may be stored as a float or an int, so both are accepted; a value of another kind
  // leaves the default of 1.
  if (auto it = s.values().find(kLookSensitivityKey); it != s.values().end()) {
    if (auto* f = std::get_if<float>(&it->second)) sensitivity = *f;
    if (auto* i = std::get_if<int>(&it->second)) sensitivity = static_cast<float>(*i);
  }
  // A bad stored value must not freeze or spin the view.
  if (!std::isfinite(sensitivity) || sensitivity <= 0) sensitivity = 1;
  // Zero, negative and non-finite values are already 1 here. The rest are limited: 50 becomes 20
  // and 0.01 becomes 0.05.
  look_sensitivity = std::clamp(sensitivity, 0.05f, 20.0f);
  invert_look = s.get_int(kLookInvertKey, 0) != 0;
}

// An explicit canvas wins, then the root canvas of the stick, then that of the look pad. Null
// means that none of them can be reached.
engine::Canvas* FirstPersonController::gate_canvas() const {
  if (engine::Canvas* c = controls_canvas.get()) return c;
  if (engine::Joystick* j = stick.get()) return engine::root_canvas_of(j->game_object());
  if (engine::LookPad* p = look_pad.get()) return engine::root_canvas_of(p->game_object());
  return nullptr;
}

bool FirstPersonController::controls_live() const {
  if (!is_active_and_enabled()) return false;
  // The ids are tested, not the pointers, to tell a control that was set and has gone from one
  // that was never set. With none set there is no canvas to wait for, and an enabled rig is live.
  if (controls_canvas.id() || stick.id() || look_pad.id()) {
    engine::Canvas* c = gate_canvas();
    // The controls were set but are gone (destroyed with their HUD): nothing drives the rig.
    if (!c) return false;
    return engine::canvas_shown(c->game_object());
  }
  return true;
}

engine::Vec2 FirstPersonController::move_input() const {
  if (!controls_live()) return {};
  engine::Vec2 a;
  if (engine::Joystick* j = stick.get()) {
    a = j->axis();  // the stick reads the keyboard itself while no finger holds it
  } else if (auto* in = game_object().world().find_system<engine::Input>()) {
    a = in->keyboard_axis();
  }
  float l = a.length();
  // Keeps diagonals from being faster: (1, 1) has length 1.41 and becomes (0.71, 0.71). Shorter
  // input stays as it is, so a half-tilted stick gives half speed.
  if (l > 1) a = a / l;
  return a;
}

// Reports just the key; update also asks for forward input and an upright stance before it sets
// running.
bool FirstPersonController::wants_run() const {
  if (!controls_live()) return false;
  auto* in = game_object().world().find_system<engine::Input>();
  return in && (in->key_held("LeftShift") || in->key_held("RightShift"));
}

// At 0.1 degrees per pixel and a sensitivity of 2, ten pixels sideways turn the view by 2 degrees.
// Inversion affects the vertical sign alone.
engine::Vec2 FirstPersonController::mouse_degrees_per_pixel_xy() const {
  float d = mouse_degrees_per_pixel * look_sensitivity;
  return {d, invert_look ? d : -d};
}

engine::Vec3 FirstPersonController::eye_position() const {
  if (engine::Transform* h = head.get()) return h->position();
  return transform().position() + engine::Vec3{0, eye_height, 0};
}

engine::Vec3 FirstPersonController::view_direction() const {
  if (engine::Transform* h = head.get()) return h->forward();
  return transform().forward();
}

// Changes the fields only; the transforms follow in apply_view. Yaw wraps round while pitch stops
// at its limits, and min_pitch must not exceed max_pitch, as std::clamp requires.
void FirstPersonController::look(engine::Vec2 degrees) {
  yaw = engine::wrap_degrees(yaw + degrees.x);
  pitch = std::clamp(pitch + degrees.y, min_pitch, max_pitch);
}

void FirstPersonController::update() {
  engine::World& world = game_object().world();
  const float dt = world.time().delta_time;
  auto* in = world.find_system<engine::Input>();
  const bool live = controls_live();

  // Mouse look holds the cursor while the rig takes input; panels and cut-scenes free it.
  if (in && lock_cursor) {
    // The flag limits the calls to changes of state and records that the lock is this rig's own,
    // which on_disable relies on.
    if (live && !locked_cursor_) {
      in->set_cursor_locked(true);
      locked_cursor_ = true;
    } else if (!live && locked_cursor_) {
      in->set_cursor_locked(false);
      locked_cursor_ = false;
    }
  }

  // Someone else turned the rig (a level placing the player): that is the new heading.
  if (view_applied_ && std::fabs(engine::dot(transform().rotation(), applied_body_)) < 0.99999f)
    yaw = engine::wrap_degrees(transform().euler_angles().y);

  // ---- look ----
  if (live) {
    // Pad and mouse add up in one turn. Their movement is multiplied by degrees per pixel and not
    // by dt, since it is a distance and not a rate.
    engine::Vec2 turn;
    if (engine::LookPad* pad = look_pad.get(); pad && pad->is_active_and_enabled()) {
      // The pad's own sensitivity and inversion (scene data) come on top of the stored ones.
      engine::Vec2 d = pad->axis();
      float k = pad_degrees_per_pixel * look_sensitivity;
      turn = turn + engine::Vec2{d.x * k, (invert_look ? d.y : -d.y) * k};
    }
    // A free cursor is pointing at something on the screen, so its movement must not turn the
    // view.
    if (in && in->cursor_locked() && in->touch_count() == 0) {
      engine::Vec2 d = in->mouse().delta;
      engine::Vec2 k = mouse_degrees_per_pixel_xy();
      turn = turn + engine::Vec2{d.x * k.x, d.y * k.y};
    }
    if (in && in->key_pressed("F")) ToggleTorch();
    if (in && in->key_pressed("C")) ToggleCrouch();
    look(turn);
  }
  // Runs even when the controls are off, so a yaw or pitch set from outside still shows. It must
  // come before the move, which takes its directions from the transform.
  apply_view();

  // ---- crouch ----
  apply_crouch(dt);

  // ---- move ----
  engine::Vec2 axis = move_input();
  // Crouching overrules the run key, and pure sideways or backward movement stays at walking
  // speed.
  running = !crouching && wants_run() && axis.y > 0.1f;
  float speed = crouching ? crouch_speed : (running ? run_speed : walk_speed);
  engine::Vec3 forward = transform().forward();
  engine::Vec3 right = transform().right();
  // Flattened and then normalised, so a tilted object neither pushes the rig up or down nor slows
  // it.
  forward.y = right.y = 0;
  engine::Vec3 wish = (forward.normalized() * axis.y + right.normalized() * axis.x) * speed;
  engine::Vec3 before = transform().position();
  if (engine::CharacterController* b = body_.get(); b && b->is_active_and_enabled() && dt > 0)
    b->simple_move(wish);
  // The distance covered is measured, not assumed from the wish: a rig pressed against a wall
  // counts as standing still. Height is dropped so that falling is not taken for walking.
  engine::Vec3 moved = transform().position() - before;
  moved.y = 0;
  float travelled = moved.length();
  // At least a twentieth of the expected step must be exceeded: at speed 2 and a dt of 0.02 the
  // full step is 0.04, so the threshold is 0.002. Input is required too, so being pushed along
  // makes no footsteps.
  moving_ = dt > 0 && travelled > 0.05f * speed * dt && axis.length() > 0.05f;
  // Has to precede the choice of noise radius and footstep length, which both read running.
  if (!moving_) running = false;
  noise_radius_ = !moving_ ? 0 : (crouching ? crouch_noise : (running ? run_noise : walk_noise));
  if (noise_radius_ > 0) make_noise(transform().position(), noise_radius_, &game_object());
  footsteps(moving_ ? travelled : 0);
}

void FirstPersonController::apply_view() {
  if (!view_applied_ || yaw != applied_yaw_) {
    transform().set_rotation(engine::Quat::euler(0, yaw, 0));
    applied_yaw_ = yaw;
    // Read back after writing, so that update compares against what the transform really holds and
    // takes a difference as a turn made by someone else. It compares the size of the dot product
    // because a quaternion and its negative are the same rotation.
    applied_body_ = transform().rotation();
  }
  // The head is compared as well, so a newly assigned one receives the pitch even if the angle has
  // not changed.
  if (engine::Transform* h = head.get();
      h && (!view_applied_ || pitch != applied_pitch_ || h != applied_head_)) {
    h->set_local_rotation(engine::Quat::euler(pitch, 0, 0));
    applied_pitch_ = pitch;
    applied_head_ = h;
  }
  view_applied_ = true;
}

void FirstPersonController::apply_crouch(float dt) {
  float target = crouching ? 1.0f : 0.0f;
  if (crouch_blend_ != target) {
    // The blend runs from 0 to 1 over crouch_time: with 0.25 s and a dt of 0.05 it moves 0.2 a
    // frame and takes five frames. A time of zero or less switches at once. Reversing midway
    // continues from the current blend.
    float rate = crouch_time > 0 ? dt / crouch_time : 1.0f;
    crouch_blend_ =
        crouching ? std::min(1.0f, crouch_blend_ + rate) : std::max(0.0f, crouch_blend_ - rate);
  }
  float eye = engine::lerp(eye_height, crouch_eye_height, crouch_blend_);
  if (engine::Transform* h = head.get()) {
    // Only a change moves the head: an unchanged transform is not marked for the systems
    // that mirror it.
    engine::Vec3 p = h->local_position();
    if (p.y != eye) h->set_local_position({p.x, eye, p.z});
  }
  if (engine::CharacterController* b = body_.get()) {
    float height = engine::lerp(standing_height, crouching_height, crouch_blend_);
    // Small differences are ignored, which spares the physics system a collider update in frames
    // where the stance is steady.
    if (std::fabs(b->height - height) > 1e-4f) {
      b->height = height;
      // The centre stays at half the height so the feet keep their place: shrinking from 1.8 to
      // 1.0 moves it from 0.9 to 0.5.
      b->centre = {b->centre.x, height * 0.5f, b->centre.z};
      if (b->is_active_and_enabled())
        engine::PhysicsSystem::of(game_object().world()).sync_collider(*b);
    }
  }
}

bool FirstPersonController::room_to_stand() const {
  engine::CharacterController* b = body_.get();
  if (!b || !b->is_active_and_enabled()) return true;
  engine::Vec3 feet = transform().position();
  // Slightly slimmer than the body, so a wall the rig merely touches does not keep it down.
  float r = b->radius * 0.95f;
  // The space between the crouched top and the standing top must be free of solid colliders.
  engine::Vec3 low = feet + engine::Vec3{0, std::max(crouching_height - r, r), 0};
  // These are the centres of the capsule's end spheres, hence one radius below each top. With r
  // 0.285 and heights of 1.0 and 1.8 they lie at 0.715 and 1.515, so the test covers 0.43 to 1.8
  // and clears the floor. The max keeps a centre from sinking below one radius.
  engine::Vec3 high = feet + engine::Vec3{0, std::max(standing_height - r, r), 0};
  auto& physics = engine::PhysicsSystem::of(game_object().world());
  for (engine::Collider* c : physics.overlap(engine::physics::Capsule{low, high, r},
                                             engine::physics::kAllLayers, false)) {
    if (&c->game_object() == &game_object()) continue;
    // Walks up the parents, so colliders on things attached to the rig do not count as a ceiling.
    bool carried = false;
    for (const engine::GameObject* g = &c->game_object(); g; g = g->parent())
      if (g == &game_object()) carried = true;
    if (!carried) return false;
  }
  return true;
}

void FirstPersonController::Crouch() { crouching = true; }

// Under a low ceiling the request is dropped, not remembered: the rig stays crouched until it is
// asked again with room above.
void FirstPersonController::StandUp() {
  if (crouching && room_to_stand()) crouching = false;
}

void FirstPersonController::ToggleCrouch() {
  if (crouching)
    StandUp();
  else
    Crouch();
}

void FirstPersonController::ToggleTorch() {
  if (engine::Light* l = torch.get()) l->set_enabled(!l->enabled());
}

void FirstPersonController::footsteps(float moved) {
  // Standing still leaves the distance gathered so far in place, so the stride resumes where it
  // stopped.
  if (moved <= 0) return;
  step_travel_ += moved;
  float length = running ? run_step_length : step_length;
  if (length <= 0 || step_travel_ < length) return;
  // The remainder carries over to keep the rhythm even: at a length of 1.5, a travel of 1.6 leaves
  // 0.1. A long frame covering several lengths still plays one step.
  step_travel_ = std::fmod(step_travel_, length);
  engine::AudioSource* source = footstep_source.get();
  if (!source) source = get_component<engine::AudioSource>();
  if (!source) return;
  const engine::AudioClip* clip = nullptr;
  if (!footstep_clips.empty()) {
    // The index is reduced here too, because the list may have become shorter since the last step.
    clip = footstep_clips[static_cast<std::size_t>(next_clip_) % footstep_clips.size()].get();
    next_clip_ = (next_clip_ + 1) % static_cast<int>(footstep_clips.size());
  } else {
    clip = game_object().world().assets().find<engine::AudioClip>(kFootstepClips[next_clip_ % 3]);
    next_clip_ = (next_clip_ + 1) % 3;
  }
  // The index has already moved on, so a missing clip costs one silent step and does not block the
  // ones after it.
  if (clip) source->play_one_shot(*clip, crouching ? 0.3f : (running ? 1.0f : 0.6f));
}

}  // namespace kit

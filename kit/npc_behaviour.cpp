/*
 * Runs a character that patrols waypoints, notices a target by sight or sound, chases and strikes
 * it, searches once it is lost, and stops on death. Each update senses first: a sighting or a
 * noise goes through alert, which resets time_since_noticed and enters Chase, and the state switch
 * then acts on that result in the same frame. Walking is left to the NavMeshAgent, while damage
 * and death arrive as HitPoints events that call on_hurt and die. The light at the target scales
 * how far it can be seen.
 */
#include "kit/npc_behaviour.h"

#include <algorithm>
#include <cmath>

#include "engine/core/world.h"
#include "engine/physics/physics_system.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_settings.h"
#include "engine/render/render_system.h"
#include "kit/first_person_controller.h"
#include "kit/noise.h"

namespace kit {

namespace {

// Whether one object is the other or sits above or below it (a rig and its weapon holder).
bool same_body(const engine::GameObject* a, const engine::GameObject* b) {
  // Null matches nothing, so a noise without a source belongs to nobody.
  if (!a || !b) return false;
  // Both chains are climbed because either object may be the upper one. Siblings do not match:
  // neither is above the other.
  for (const engine::GameObject* g = a; g; g = g->parent())
    if (g == b) return true;
  for (const engine::GameObject* g = b; g; g = g->parent())
    if (g == a) return true;
  return false;
}

// Rec. 709 weights; they add up to 1, so white at intensity 1 gives 1.
float luminance(engine::Color c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }

engine::Vec3 flat(engine::Vec3 v) { return {v.x, 0, v.z}; }

bool inside(const engine::Bounds& b, engine::Vec3 p) {
  return p.x >= b.min.x && p.x <= b.max.x && p.y >= b.min.y && p.y <= b.max.y && p.z >= b.min.z &&
         p.z <= b.max.z;
}

// Whether the ray from `from` along the unit `dir` meets the box within `length`.
bool ray_meets(const engine::Bounds& b, engine::Vec3 from, engine::Vec3 dir, float length) {
  // t0 to t1 is the stretch of the ray inside every pair of box faces handled so far. For a box
  // from x = 2 to 3 and a ray from 0 along +x, x narrows it to 2..3; with a length of 1 it becomes
  // 2..1, which is empty, so the box is missed.
  float t0 = 0, t1 = length;
  const float o[3] = {from.x, from.y, from.z}, d[3] = {dir.x, dir.y, dir.z};
  const float lo[3] = {b.min.x, b.min.y, b.min.z}, hi[3] = {b.max.x, b.max.y, b.max.z};
  for (int k = 0; k < 3; ++k) {
    // A ray parallel to these faces never crosses them, and dividing by a near-zero d[k] would
    // give infinity or NaN. It only matters whether the start lies between them.
    if (std::fabs(d[k]) < 1e-8f) {
      if (o[k] < lo[k] || o[k] > hi[k]) return false;
      continue;
    }
    float a = (lo[k] - o[k]) / d[k], c = (hi[k] - o[k]) / d[k];
    // Against the axis the far face comes first, so the two are put in order.
    if (a > c) std::swap(a, c);
    t0 = std::max(t0, a);
    t1 = std::min(t1, c);
    if (t0 > t1) return false;
  }
  return true;
}

// Whether something that throws the light's shadow stands between the light and `point`, as
// the drawn shadows show it: the moon reaches a room only through its windows and doors. What
// holds the point (the body whose eyes are there) or the lamp itself shades neither.
bool shaded(const engine::RenderSystem& rs, const engine::Light& l, engine::Vec3 point) {
  // A directional light has no position to stop at, so its ray ends after this many units;
  // blockers farther away do not shade.
  constexpr float kMoonDistance = 1000;
  engine::Vec3 dir;
  float length = kMoonDistance;
  const engine::Vec3 at = l.transform().position();
  const bool directional = l.light_type() == engine::LightType::Directional;
  if (directional) {
    dir = -l.direction();
  } else {
    dir = at - point;
    length = dir.length();
    // A point at the lamp itself has no direction to normalise and counts as unshaded.
    if (length < 1e-4f) return false;
    dir = dir / length;
  }
  const std::uint32_t layers = l.culling_mask();
  for (const engine::MeshRenderer* r : rs.renderers()) {
    if (!r->cast_shadows() || !l.lights_rooms(r->room_mask())) continue;
    const int layer = r->game_object().layer();
    // The range check must come first: shifting by a negative count or by 32 and more is
    // undefined.
    if (layer < 0 || layer >= 32 || !(layers & (1u << layer))) continue;
    const engine::Material* m = r->drawn_material();
    // Anything even slightly see-through lets the light pass; a renderer without a material counts
    // as opaque.
    if (m && m->color().a < 0.999f) continue;
    const engine::Bounds b = r->bounds();
    if (inside(b, point) || (!directional && inside(b, at))) continue;
    if (ray_meets(b, point, dir, length)) return true;
  }
  return false;
}

}  // namespace

float light_level(engine::World& world, engine::Vec3 point) {
  auto* rs = world.find_system<engine::RenderSystem>();
  engine::RenderSettings* settings = rs ? rs->active_settings() : nullptr;
  // A scene that says nothing about its lighting counts as lit.
  if (!settings) return 1;
  float level = settings->ambient_intensity() * luminance(settings->ambient_color());
  for (const engine::Light* l : rs->lights()) {
    // The result is clamped to 1, so further lights need no shadow tests.
    if (level >= 1) break;
    if (!l->is_active_and_enabled() || !l->reaches(point)) continue;
    // Comes after the reach test because shaded may walk through all the renderers.
    if (l->shadows() != engine::LightShadows::None && shaded(*rs, *l, point)) continue;
    float falloff = 1;
    // Fades in a straight line to 0 at the range; directional lights and lights without a positive
    // range keep the full 1.
    if (l->light_type() != engine::LightType::Directional && l->range() > 0)
      falloff = 1 - engine::distance(l->transform().position(), point) / l->range();
    level += l->intensity() * luminance(l->color()) * std::max(0.0f, falloff);
  }
  return engine::clamp01(level);
}

void NpcBehaviour::describe(engine::TypeBuilder<NpcBehaviour>& t) {
  t.field("waypoints", &NpcBehaviour::waypoints)
      .field("target", &NpcBehaviour::target)
      .field("patrol_speed", &NpcBehaviour::patrol_speed)
      .field("chase_speed", &NpcBehaviour::chase_speed)
      .field("waypoint_tolerance", &NpcBehaviour::waypoint_tolerance)
      .field("sight_range", &NpcBehaviour::sight_range)
      .field("sight_angle", &NpcBehaviour::sight_angle)
      .field("dark_sight_factor", &NpcBehaviour::dark_sight_factor)
      .field("eye_height", &NpcBehaviour::eye_height)
      .field("hearing", &NpcBehaviour::hearing)
      .field("attack_range", &NpcBehaviour::attack_range)
      .field("attack_damage", &NpcBehaviour::attack_damage)
      .field("attack_interval", &NpcBehaviour::attack_interval)
      .field("lose_time", &NpcBehaviour::lose_time)
      .field("search_time", &NpcBehaviour::search_time)
      .field("animator", &NpcBehaviour::animator)
      .field("speed_parameter", &NpcBehaviour::speed_parameter)
      .field("attack_trigger", &NpcBehaviour::attack_trigger)
      .field("death_trigger", &NpcBehaviour::death_trigger)
      .field("on_noticed", &NpcBehaviour::on_noticed)
      .field("on_death", &NpcBehaviour::on_death)
      .field("state", &NpcBehaviour::state)
      .field("waypoint_index", &NpcBehaviour::waypoint_index)
      .field("sees_target", &NpcBehaviour::sees_target)
      .field("hears_target", &NpcBehaviour::hears_target)
      .field("last_known_position", &NpcBehaviour::last_known_position)
      .field("time_since_noticed", &NpcBehaviour::time_since_noticed);
}

void NpcBehaviour::awake() {
  agent_ = get_component<engine::NavMeshAgent>();
  hit_points_ = get_component<HitPoints>();
}

void NpcBehaviour::on_enable() {
  // Without HitPoints there is nothing to listen to. Death may also have come while this component
  // was disabled and deaf to the events, so it is caught up here; died_ keeps a later enable from
  // repeating it.
  if (HitPoints* hp = hit_points_.get()) {
    died_listener_ = hp->on_died.add_listener([this] { die(); });
    hurt_listener_ = hp->on_damaged.add_listener([this] { on_hurt(); });
    if (hp->is_dead() && !died_) die();
  }
}

// The listeners capture this, and on_enable adds new ones each time, so leaving them would make
// every hit react twice.
void NpcBehaviour::on_disable() {
  if (HitPoints* hp = hit_points_.get()) {
    hp->on_died.remove_listener(died_listener_);
    hp->on_damaged.remove_listener(hurt_listener_);
  }
}

engine::Animator* NpcBehaviour::anim() const {
  if (engine::Animator* a = animator.get()) return a;
  return game_object().get_component_in_children<engine::Animator>();
}

engine::GameObject* NpcBehaviour::current_target() const {
  // An assigned target that is inactive yields null; it does not fall back to the player rig.
  if (engine::GameObject* t = target.get()) return t->active_in_hierarchy() ? t : nullptr;
  FirstPersonController* rig = FirstPersonController::main(game_object().world());
  return rig ? &rig->game_object() : nullptr;
}

// Starts the route from its first point and drops any chase or search. A dead character stores the
// route but stays dead; a disabled one gets its destination from patrol once it updates again.
void NpcBehaviour::set_route(engine::Ref<WaypointGroup> group) {
  waypoints = group;
  waypoint_index = 0;
  direction_ = 1;
  wait_left_ = 0;
  if (state == NpcState::Dead) return;
  state = NpcState::Patrol;
  if (is_active_and_enabled()) go_to_point();
}

void NpcBehaviour::alert(engine::Vec3 where) {
  if (state == NpcState::Dead) return;
  last_known_position = where;
  time_since_noticed = 0;
  // on_noticed marks the start of a hunt, so being alerted again during Chase or Attack only
  // refreshes the position and the timer.
  if (state != NpcState::Chase && state != NpcState::Attack) {
    state = NpcState::Chase;
    on_noticed.invoke();
  }
}

// HitPoints raises on_damaged before on_died, so even a fatal hit alerts first and can raise
// on_noticed before on_death. With no known source the character is alerted to its own position.
void NpcBehaviour::on_hurt() {
  if (state == NpcState::Dead) return;
  HitPoints* hp = hit_points_.get();
  engine::GameObject* by = hp ? hp->last_damage_source().get() : nullptr;
  alert(by ? by->transform().position() : transform().position());
}

float NpcBehaviour::effective_sight_range(engine::Vec3 at) const {
  float light = light_level(game_object().world(), at);
  // With a dark_sight_factor of 0.25 and light of 0.5, k is 0.625, so a sight_range of 16 shrinks
  // to 10.
  float k = engine::lerp(std::clamp(dark_sight_factor, 0.0f, 1.0f), 1.0f, light);
  return sight_range * k;
}

bool NpcBehaviour::can_see(const engine::GameObject& who) const {
  const engine::Vec3 eye = transform().position() + engine::Vec3{0, eye_height, 0};
  // Aims one unit above the target's origin, or at the head for a player rig, so cover that hides
  // the head hides the player.
  engine::Vec3 seen = who.transform().position() + engine::Vec3{0, 1, 0};
  if (auto* rig = who.get_component<FirstPersonController>()) seen = rig->eye_position();
  const engine::Vec3 to = seen - eye;
  const float d = to.length();
  if (d < 1e-4f) return true;
  // Cheapest first: the full-light range, the cone, then the light there, then the ray.
  if (d > sight_range) return false;
  const engine::Vec3 dir = to / d;
  const engine::Vec3 level = flat(dir);
  // The cone is about the horizontal heading; a target right above or below is out of it.
  if (level.length() <= 1e-4f) return false;
  const engine::Vec3 forward = flat(transform().forward()).normalized();
  // sight_angle is the full cone, half to each side: 120 degrees gives cos 60 = 0.5, and a smaller
  // dot product is outside.
  if (engine::dot(forward, level.normalized()) < std::cos(sight_angle * 0.5f * engine::kDegToRad))
    return false;
  if (d > effective_sight_range(seen)) return false;
  // Its own limbs do not block its view, but what stands behind them does: look on past them.
  engine::Vec3 from = eye;
  float left = d;
  for (int pass = 0; pass < 4; ++pass) {
    auto hit =
        engine::physics::raycast(from, dir, left, engine::physics::default_raycast_mask(), false);
    // No hit within the remaining distance means that nothing stands in between.
    if (!hit || same_body(hit->game_object, &who)) return true;
    if (!same_body(hit->game_object, &game_object())) return false;
    // Restarts just behind the surface, so the next ray does not meet the same spot again; left
    // shrinks by the same amount to keep the end at the target.
    const float past = hit->distance + 0.01f;
    from = from + dir * past;
    left -= past;
    if (left <= 0) return true;
  }
  // Four hits in a row on its own body count as a blocked view.
  return false;
}

// Goes through the noises itself, since Hearing::heard wants the exact source and the plain
// radius. Here a noise from a weapon under the rig counts as the rig's, and hearing scales the
// reach: a radius of 14 at 0.5 carries 7 units.
bool NpcBehaviour::can_hear(const engine::GameObject& who) const {
  const engine::Vec3 here = transform().position();
  for (const Noise& n : Hearing::of(game_object().world()).recent()) {
    if (!same_body(n.source.get(), &who)) continue;
    float r = n.radius * hearing;
    if ((n.position - here).length_squared() <= r * r) return true;
  }
  return false;
}

void NpcBehaviour::go_to_point() {
  WaypointGroup* group = waypoints.get();
  engine::NavMeshAgent* a = agent_.get();
  // An empty group must stop here, as the clamp below would get an upper bound of -1, below its
  // lower one, which is undefined.
  if (!group || !a || group->point_count() == 0) return;
  waypoint_index = std::clamp(waypoint_index, 0, group->point_count() - 1);
  a->is_stopped = false;
  a->speed = patrol_speed;
  a->set_destination(group->point(waypoint_index));
}

void NpcBehaviour::patrol(float dt) {
  WaypointGroup* group = waypoints.get();
  engine::NavMeshAgent* a = agent_.get();
  if (!group || group->point_count() == 0) {
    state = NpcState::Idle;
    return;
  }
  a->speed = patrol_speed;
  a->is_stopped = false;
  // Checked before the path, so a character waiting at a point is not sent to it again. The index
  // moves on only when the wait runs out.
  if (wait_left_ > 0) {
    wait_left_ -= dt;
    if (wait_left_ <= 0) {
      waypoint_index = group->next_index(waypoint_index, direction_);
      go_to_point();
    }
    return;
  }
  engine::Vec3 goal = group->point(std::clamp(waypoint_index, 0, group->point_count() - 1));
  // Picks up the route when the agent has no path or is heading elsewhere, for example after a
  // route change.
  if (!a->has_path() || engine::distance(a->destination(), goal) > 0.01f) {
    go_to_point();
    return;
  }
  // Height is left out, so a waypoint placed above or below the character's origin can still be
  // reached.
  engine::Vec3 off = flat(goal - transform().position());
  if (off.length() <= waypoint_tolerance || a->remaining_distance() <= waypoint_tolerance) {
    if (state == NpcState::Return) state = NpcState::Patrol;
    if (group->wait_time > 0) {
      wait_left_ = group->wait_time;
    } else {
      waypoint_index = group->next_index(waypoint_index, direction_);
      go_to_point();
    }
  }
}

void NpcBehaviour::chase(engine::GameObject& who, float dt) {
  engine::NavMeshAgent* a = agent_.get();
  // The target may be any part of a character, so its hit points are looked for below it and then
  // above.
  HitPoints* their = who.get_component_in_children<HitPoints>();
  if (!their) their = who.get_component_in_parent<HitPoints>();
  if (their && their->is_dead()) {
    // Nothing left to hunt.
    state = NpcState::Search;
    search_left_ = search_time;
    a->reset_path();
    return;
  }
  // The timer grows only while the target is neither seen nor heard, so until lose_time the chase
  // goes on to the last known position.
  if (time_since_noticed >= lose_time) {
    state = NpcState::Search;
    search_left_ = search_time;
    a->reset_path();
    return;
  }
  engine::Vec3 at = who.transform().position();
  float d = flat(at - transform().position()).length();
  // Being heard is not enough to strike: without sight the character keeps closing in.
  if (d <= attack_range && sees_target) {
    if (state != NpcState::Attack) {
      state = NpcState::Attack;
      // Set only on entering Attack, so stepping out of reach and back starts a new wind-up. With
      // an interval of 1.5 the first blow falls after 0.4 seconds and the next ones 1.5 apart.
      attack_timer_ = std::min(attack_interval, 0.4f);  // a short wind-up
    }
    a->is_stopped = true;
    a->reset_path();
    engine::Vec3 face = flat(at - transform().position());
    // Standing on the same spot gives no direction to face, so the rotation is kept.
    if (face.length() > 1e-3f)
      transform().set_rotation(engine::Quat::look_rotation(face.normalized()));
    attack_timer_ -= dt;
    if (attack_timer_ <= 0) {
      // Restarts from the full interval, so a long frame deals one blow, not several.
      attack_timer_ = attack_interval;
      if (engine::Animator* an = anim(); an && !attack_trigger.empty())
        an->set_trigger(attack_trigger);
      if (their) their->take_damage(attack_damage, &game_object());
    }
    return;
  }
  state = NpcState::Chase;
  a->is_stopped = false;
  a->speed = chase_speed;
  // A path query per frame for a target that moved a hand's breadth is waste: re-aim once
  // it has gone a quarter unit from where the path leads.
  const engine::Vec3 goal = sees_target || hears_target ? at : last_known_position;
  if (!a->has_path() || (a->destination() - goal).length_squared() > 0.25f * 0.25f)
    a->set_destination(goal);
}

void NpcBehaviour::die() {
  // Both the on_died event and on_enable lead here; the flag lets the animation and on_death
  // happen once.
  if (died_) return;
  died_ = true;
  state = NpcState::Dead;
  sees_target = hears_target = false;
  if (engine::NavMeshAgent* a = agent_.get()) {
    a->is_stopped = true;
    a->reset_path();
  }
  if (engine::Animator* an = anim(); an && !death_trigger.empty()) an->set_trigger(death_trigger);
  // The body stops blocking and being hit; triggers under it fall silent too.
  for (engine::Collider* c : game_object().get_components_in_children<engine::Collider>(true))
    c->set_enabled(false);
  // Raised last, so listeners find the state already Dead and the colliders off.
  on_death.invoke();
}

void NpcBehaviour::update() {
  if (state == NpcState::Dead) return;
  engine::NavMeshAgent* a = agent_.get();
  if (!a) return;
  const float dt = game_object().world().time().delta_time;
  // With no time passing, as in a pause, senses and timers stand still.
  if (dt <= 0) return;

  engine::GameObject* who = current_target();
  sees_target = who && can_see(*who);
  // Hearing is tried only when sight fails, so the two flags are never both set.
  hears_target = who && !sees_target && can_hear(*who);
  if (sees_target || hears_target)
    alert(who->transform().position());
  else
    time_since_noticed += dt;

  switch (state) {
    case NpcState::Idle:
      if (WaypointGroup* g = waypoints.get(); g && g->point_count() > 0) {
        state = NpcState::Patrol;
        go_to_point();
      }
      break;
    case NpcState::Patrol:
    case NpcState::Return:
      patrol(dt);
      break;
    case NpcState::Chase:
    case NpcState::Attack:
      if (who)
        chase(*who, dt);
      else
        time_since_noticed = lose_time;
      if (!who) {
        state = NpcState::Search;
        search_left_ = search_time;
        a->reset_path();
      }
      break;
    case NpcState::Search:
      // A fresh alert has already moved the state to Chase before the switch, so this countdown
      // runs only while nothing is noticed.
      search_left_ -= dt;
      a->is_stopped = true;
      if (search_left_ <= 0) {
        a->is_stopped = false;
        if (WaypointGroup* g = waypoints.get(); g && g->point_count() > 0) {
          state = NpcState::Return;
          // Rejoins the route at the point nearest to where the search ended, not at the one it
          // left.
          waypoint_index = g->nearest(transform().position());
          // A wait cut short by the chase would otherwise hold it here before it walks.
          wait_left_ = 0;
          go_to_point();
        } else {
          state = NpcState::Idle;
        }
      }
      break;
    case NpcState::Dead:
      break;
  }
  // Uses the agent's actual velocity, not the set speed, so the animation follows its starts and
  // stops.
  if (engine::Animator* an = anim(); an && !speed_parameter.empty())
    an->set_float(speed_parameter, a->velocity().length());
}

}  // namespace kit

#include "engine/physics/character_motion.h"

#include <algorithm>
#include <cmath>

namespace engine::physics {

namespace {

enum class Pass { Up, Side, Down };

// One move in three passes: lift by the step height, slide sideways, then come down by the
// lift plus whatever the move asked for downwards. The lift lets the side pass clear anything
// lower than a step; the descent lands on top of it.
class Mover {
 public:
  Mover(const CollisionWorld& world, const MoveSettings& settings, const Capsule& capsule,
        Vec3 delta, std::vector<ColliderId>& candidates, MoveResult& result)
      : world_(world),
        settings_(settings),
        capsule_(capsule),
        cos_slope_(std::cos(std::clamp(settings.slope_limit, 0.0f, 90.0f) * kDegToRad)),
        move_direction_(delta.normalized()),
        move_length_(delta.length()),
        candidates_(candidates),
        result_(result) {
    candidates_.clear();
    result_.contacts.clear();
    result_.flags = CollidedNone;
    result_.displacement = {};
    gather(move_length_ + settings.step_offset);
  }

  const Capsule& capsule() const { return capsule_; }
  MoveResult& result() { return result_; }

  void depenetrate() {
    for (int iter = 0; iter < 4; ++iter) {
      bool pushed = false;
      for (ColliderId id : candidates_) {
        auto c = capsule_contact(capsule_, world_.shape(id), 0);
        if (!c || c->depth <= 1e-5f) continue;
        capsule_ = capsule_.translated(c->normal * c->depth);
        pushed = true;
      }
      if (!pushed) break;
    }
  }

  // Returns the normal of the surface the pass stopped on, if any.
  // `report` false keeps the pass out of the flags and contacts (the lift of a step is the
  // controller's own doing, so a low ceiling it bumps into is not news to the caller).
  std::optional<Vec3> slide(Vec3 motion, Pass pass, bool report = true) {
    Vec3 remaining = motion;
    Vec3 planes[8];
    int plane_count = 0;
    std::optional<Vec3> stopped_on;
    for (int iter = 0; iter < 8; ++iter) {
      if (remaining.length_squared() < 1e-12f) break;
      ColliderId hit_id = kNoCollider;
      std::optional<SweepHit> hit;
      for (ColliderId id : candidates_) {
        auto h = sweep_capsule(capsule_, remaining, world_.shape(id), settings_.skin_width);
        if (h && (!hit || h->fraction < hit->fraction)) {
          hit = h;
          hit_id = id;
        }
      }
      if (!hit) {
        capsule_ = capsule_.translated(remaining);
        break;
      }
      capsule_ = capsule_.translated(remaining * hit->fraction);
      Vec3 n = hit->normal;
      if (report) record(hit_id, hit->point, n, classify(pass, n));
      stopped_on = n;
      remaining = remaining * (1 - hit->fraction);
      if (pass != Pass::Side) {
        // Coming down on walkable ground or going up into anything ends the pass; a surface too
        // steep to stand on lets the character slide down it, unless what it met is the edge of
        // walkable ground (the nosing of a tread narrower than the capsule).
        if (pass == Pass::Up || n.y >= cos_slope_) break;
        if (pass == Pass::Down && n.y > 0 && on_ledge(hit->point, n)) {
          landed_on_ledge_ = true;
          break;
        }
      } else if (n.y < cos_slope_) {
        // Walls and slopes too steep to climb only stop the horizontal part of the move.
        Vec3 flat{n.x, 0, n.z};
        if (flat.length_squared() > 1e-8f) n = flat.normalized();
      }
      remaining -= n * dot(remaining, n);
      for (int k = 0; k < plane_count; ++k) {
        if (dot(remaining, planes[k]) >= -1e-6f) continue;
        // Pushed back into an earlier surface: only the crease between the two remains.
        Vec3 crease = cross(planes[k], n);
        float len = crease.length();
        if (len < 1e-5f) {
          remaining = {};
        } else {
          crease = crease / len;
          remaining = crease * dot(remaining, crease);
        }
        for (int j = 0; j < plane_count; ++j) {
          if (dot(remaining, planes[j]) < -1e-6f) remaining = {};
        }
        break;
      }
      if (plane_count < 8) planes[plane_count++] = n;
      // Never let sliding turn the move backwards: that is how characters jitter in corners.
      if (dot(remaining, motion) <= 0) break;
    }
    return stopped_on;
  }

  // Whether the last downward pass came to rest on the edge of walkable ground.
  bool landed_on_ledge() const { return landed_on_ledge_; }

 private:
  // Whether `point`, where the capsule touched something along `normal`, is the edge of a
  // surface flat enough to stand on: just past the point, away from the capsule, a short look
  // down finds that surface at the point's height. On a slope it finds the slope again.
  bool on_ledge(Vec3 point, Vec3 normal) const {
    Vec3 away{-normal.x, 0, -normal.z};
    if (away.length_squared() < 1e-10f) return false;
    constexpr float kPast = 0.02f, kAbove = 0.05f, kBelow = 0.03f;
    const Vec3 from = point + away.normalized() * kPast + Vec3{0, kAbove, 0};
    std::optional<RayHit> best;
    for (ColliderId id : candidates_) {
      auto h = raycast(world_.shape(id), from, {0, -1, 0}, kAbove + kBelow);
      if (h && (!best || h->distance < best->distance)) best = h;
    }
    return best && best->normal.y >= cos_slope_ && best->distance > 1e-4f;
  }

  void gather(float reach) {
    Aabb box = bounds(capsule_).expanded(reach + 2 * settings_.skin_width);
    world_.query_bounds(box, [&](ColliderId id) {
      bool own = id == settings_.ignore ||
                 std::find(settings_.also_ignore.begin(), settings_.also_ignore.end(), id) !=
                     settings_.also_ignore.end();
      if (!own && !world_.is_trigger(id) && (settings_.layer_mask & layer_bit(world_.layer(id)))) {
        candidates_.push_back(id);
      }
      return true;
    });
    // Tree order depends on insertion history; sorting keeps ties between equal hits stable.
    std::sort(candidates_.begin(), candidates_.end());
  }

  CollisionFlags classify(Pass pass, Vec3 n) const {
    switch (pass) {
      case Pass::Up:
        return CollidedAbove;
      case Pass::Down:
        return n.y > 0 ? CollidedBelow : CollidedSides;
      case Pass::Side:
        break;
    }
    if (n.y >= cos_slope_) return CollidedBelow;
    if (n.y <= -cos_slope_) return CollidedAbove;
    return CollidedSides;
  }

  void record(ColliderId id, Vec3 point, Vec3 normal, CollisionFlags flag) {
    result_.flags |= flag;
    for (const MoveContact& c : result_.contacts) {
      if (c.collider == id) return;
    }
    result_.contacts.push_back({id, point, normal, move_direction_, move_length_});
  }

  const CollisionWorld& world_;
  const MoveSettings& settings_;
  Capsule capsule_;
  float cos_slope_;
  Vec3 move_direction_;
  float move_length_;
  std::vector<ColliderId>& candidates_;
  MoveResult& result_;
  bool landed_on_ledge_ = false;
};

void run(const CollisionWorld& world, const Capsule& start, Vec3 delta,
         const MoveSettings& settings, bool allow_step, bool& stepped_onto_steep,
         MoveScratch& scratch, MoveResult& result) {
  Mover m(world, settings, start, delta, scratch.candidates, result);
  m.depenetrate();
  Vec3 horizontal{delta.x, 0, delta.z};
  bool moves_sideways = horizontal.length_squared() > 1e-12f;
  float step = allow_step && moves_sideways && settings.was_grounded && delta.y <= 0
                   ? std::max(settings.step_offset, 0.0f)
                   : 0.0f;
  float lift = step + std::max(delta.y, 0.0f);
  float lifted = 0;
  if (lift > 0) {
    float before = m.capsule().a.y;
    m.slide({0, lift, 0}, Pass::Up, delta.y > 0);
    lifted = m.capsule().a.y - before;
  }
  if (moves_sideways) m.slide(horizontal, Pass::Side);
  // Give back the part of the lift that was the step, plus any requested descent.
  float step_lifted = std::min(lifted, step);
  float descent = step_lifted + std::max(-delta.y, 0.0f);
  stepped_onto_steep = false;
  if (descent > 0) {
    auto ground = m.slide({0, -descent, 0}, Pass::Down);
    float cos_slope = std::cos(std::clamp(settings.slope_limit, 0.0f, 90.0f) * kDegToRad);
    stepped_onto_steep = step > 0 && ground && ground->y < cos_slope && !m.landed_on_ledge();
  }
  result.displacement = m.capsule().a - start.a;
}

}  // namespace

void move_capsule(const CollisionWorld& world, const Capsule& capsule, Vec3 delta,
                  const MoveSettings& settings, MoveScratch& scratch, MoveResult& result) {
  bool steep = false;
  run(world, capsule, delta, settings, true, steep, scratch, result);
  // A step that ends on a slope too steep to stand on was no step: move again without it.
  if (steep) run(world, capsule, delta, settings, false, steep, scratch, result);
}

MoveResult move_capsule(const CollisionWorld& world, const Capsule& capsule, Vec3 delta,
                        const MoveSettings& settings) {
  MoveScratch scratch;
  MoveResult result;
  move_capsule(world, capsule, delta, settings, scratch, result);
  return result;
}

}  // namespace engine::physics

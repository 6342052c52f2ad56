/*
 * Builds world-space boxes, spheres and capsules from a pose and computes their bounds, ray hits,
 * overlaps, contacts and sweeps. A sphere or capsule is treated as a core, a point or segment,
 * with a radius around it, and a box as its own core, so most pair tests reduce to the distance
 * from a segment to a core. Contacts add a normal and depth to that distance, and the sweep
 * measures it repeatedly along the motion. Two boxes are compared on separating axes instead. Ray
 * directions must have unit length, as the shape tests do not normalise them.
 */
#include "engine/physics/geometry.h"

#include <array>
#include <cmath>
#include <limits>

namespace engine::physics {

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kParallel = 1e-8f;
// What safe_inverse puts for a zero direction component.
constexpr float kParallelInverse = 1e20f;

Vec3 abs3(Vec3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

// A unit vector perpendicular to `v` (any one), for degenerate contacts.
Vec3 any_perpendicular(Vec3 v) {
  // Crossing with a nearly parallel vector would give almost zero, so a `v` close to vertical is
  // crossed with right instead of up.
  Vec3 p = std::fabs(v.y) < 0.9f ? cross(v, Vec3::up()) : cross(v, Vec3::right());
  return p.normalized();
}

// Solves t² + 2bt + c = 0 for the smaller root. A sphere of radius 0.5 centred 4 ahead gives b =
// -4, c = 15.75 and a discriminant of 0.25, so t = 4 - 0.5 = 3.5. From inside the sphere the
// result is negative, which callers have to reject.
std::optional<float> ray_sphere_entry(Vec3 centre, float radius, Vec3 origin, Vec3 dir) {
  Vec3 m = origin - centre;
  float b = dot(m, dir);
  float c = dot(m, m) - radius * radius;
  // The origin is outside and the ray heads away from the centre.
  if (c > 0 && b > 0) return std::nullopt;
  float disc = b * b - c;
  if (disc < 0) return std::nullopt;
  return -b - std::sqrt(disc);
}

// A box has no rounding: its core is the whole solid, so it adds nothing to a core distance.
float shape_radius(const Shape& s) {
  if (auto* sp = std::get_if<Sphere>(&s)) return sp->radius;
  if (auto* c = std::get_if<Capsule>(&s)) return c->radius;
  return 0;
}

// Closest points between a segment and the core of `s`.
SegmentClosest closest_to_core(Vec3 p0, Vec3 p1, const Shape& s) {
  if (auto* sp = std::get_if<Sphere>(&s)) {
    Vec3 q = closest_point_on_segment(sp->centre, p0, p1);
    return {q, sp->centre, distance(q, sp->centre)};
  }
  if (auto* c = std::get_if<Capsule>(&s)) return closest_segment_segment(p0, p1, c->a, c->b);
  return closest_segment_box(p0, p1, std::get<Box>(s));
}

// Separating axis test: the boxes are apart if, on one of 15 axes (three face normals of each and
// nine edge cross products), their centres are further apart than their projected half sizes plus
// the margin. r[i][j] is b's axis j seen along a's axis i, so everything is worked out in a's
// frame.
bool box_box_overlap(const Box& a, const Box& b, float margin) {
  float r[3][3], abs_r[3][3];
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      r[i][j] = dot(a.axes[i], b.axes[j]);
      // With nearly parallel edges the cross product axes shrink to almost nothing and rounding
      // could report a false gap; the small addition keeps the projected sizes ahead of that
      // error.
      abs_r[i][j] = std::fabs(r[i][j]) + 1e-6f;
    }
  }
  Vec3 d = b.centre - a.centre;
  float t[3] = {dot(d, a.axes[0]), dot(d, a.axes[1]), dot(d, a.axes[2])};
  const Vec3& ea = a.half_extents;
  const Vec3& eb = b.half_extents;
  for (int i = 0; i < 3; ++i) {
    float ra = ea[i];
    float rb = eb[0] * abs_r[i][0] + eb[1] * abs_r[i][1] + eb[2] * abs_r[i][2];
    if (std::fabs(t[i]) > ra + rb + margin) return false;
  }
  for (int j = 0; j < 3; ++j) {
    float ra = ea[0] * abs_r[0][j] + ea[1] * abs_r[1][j] + ea[2] * abs_r[2][j];
    float rb = eb[j];
    float tj = t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j];
    if (std::fabs(tj) > ra + rb + margin) return false;
  }
  // Edge-edge axes a_i x b_j; their length scales the margin so it stays a distance.
  for (int i = 0; i < 3; ++i) {
    int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
    for (int j = 0; j < 3; ++j) {
      int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      float ra = ea[i1] * abs_r[i2][j] + ea[i2] * abs_r[i1][j];
      float rb = eb[j1] * abs_r[i][j2] + eb[j2] * abs_r[i][j1];
      float dist = std::fabs(t[i2] * r[i1][j] - t[i1] * r[i2][j]);
      // The cross product of two unit vectors is as long as the sine of their angle, got here from
      // the cosine r[i][j]. The max stops rounding from putting a negative number under the root.
      float len = std::sqrt(std::max(0.0f, 1.0f - r[i][j] * r[i][j]));
      if (dist > ra + rb + margin * len) return false;
    }
  }
  return true;
}

}  // namespace

Box Box::from_rotation(Vec3 centre, Quat rotation, Vec3 half_extents) {
  Box b;
  b.centre = centre;
  b.axes[0] = rotation * Vec3::right();
  b.axes[1] = rotation * Vec3::up();
  b.axes[2] = rotation * Vec3::forward();
  // Later code clamps between -half and +half, which needs half extents that are not negative.
  b.half_extents = abs3(half_extents);
  return b;
}

Box make_box(const Pose& pose, Vec3 local_centre, Vec3 size) {
  // The centre takes the signed scale, so a mirrored object mirrors the offset, while the size
  // takes its magnitude. With x scale -2, local centre x 1 and size 1, the box sits at -2 along
  // its x axis with a half extent of 1.
  Vec3 centre = pose.position + pose.rotation * scale(pose.scale, local_centre);
  return Box::from_rotation(centre, pose.rotation, scale(abs3(pose.scale), abs3(size)) * 0.5f);
}

Sphere make_sphere(const Pose& pose, Vec3 local_centre, float radius) {
  // A sphere cannot become an ellipsoid, so the largest of the three scales sets its radius.
  Vec3 s = abs3(pose.scale);
  return {pose.position + pose.rotation * scale(pose.scale, local_centre),
          std::fabs(radius) * std::max({s.x, s.y, s.z})};
}

Capsule make_capsule(const Pose& pose, Vec3 local_centre, float radius, float height,
                     int direction) {
  // Keeps the indexing below within the vector: values under 0 act as X, values over 2 as Z.
  direction = std::clamp(direction, 0, 2);
  Vec3 s = abs3(pose.scale);
  Vec3 local_axis;
  local_axis[direction] = 1;
  float axis_scale = s[direction];
  float radius_scale = std::max(s[(direction + 1) % 3], s[(direction + 2) % 3]);
  float r = std::fabs(radius) * radius_scale;
  // Height counts the round ends, so it cannot be less than the diameter. Radius 0.5 and height 2
  // leave a core reaching 0.5 either side of the centre; height 0.5 is raised to 1 and the core
  // shrinks to a point, making a sphere.
  float h = std::max(std::fabs(height) * axis_scale, 2 * r);
  Vec3 centre = pose.position + pose.rotation * scale(pose.scale, local_centre);
  Vec3 axis = pose.rotation * local_axis;
  float half_segment = h * 0.5f - r;
  return {centre - axis * half_segment, centre + axis * half_segment, r};
}

Aabb bounds(const Box& b) {
  // Each box axis adds its reach along the world axes. A cube of half size 1 turned 45 degrees
  // about Y reaches about 1.414 in x and z.
  Vec3 e;
  for (int i = 0; i < 3; ++i) {
    e = e + abs3(b.axes[i]) * b.half_extents[i];
  }
  return {b.centre - e, b.centre + e};
}

Aabb bounds(const Sphere& s) {
  Vec3 r{s.radius, s.radius, s.radius};
  return {s.centre - r, s.centre + r};
}

Aabb bounds(const Capsule& c) {
  Vec3 r{c.radius, c.radius, c.radius};
  return {min(c.a, c.b) - r, max(c.a, c.b) + r};
}

Aabb bounds(const Shape& s) {
  return std::visit([](const auto& v) { return bounds(v); }, s);
}

Shape translated(const Shape& s, Vec3 d) {
  if (auto* b = std::get_if<Box>(&s)) {
    Box m = *b;
    m.centre += d;
    return m;
  }
  if (auto* sp = std::get_if<Sphere>(&s)) return Sphere{sp->centre + d, sp->radius};
  return std::get<Capsule>(s).translated(d);
}

// Slab test in the box's own frame: the ray is inside the box between the last slab entry and the
// first slab exit. The axis entered last is the face that was hit and supplies the normal.
std::optional<RayHit> raycast(const Box& b, Vec3 origin, Vec3 direction, float max_distance) {
  Vec3 o = b.to_local(origin);
  Vec3 d{dot(direction, b.axes[0]), dot(direction, b.axes[1]), dot(direction, b.axes[2])};
  const Vec3& h = b.half_extents;
  if (std::fabs(o.x) <= h.x && std::fabs(o.y) <= h.y && std::fabs(o.z) <= h.z) return std::nullopt;
  float t_enter = -kInf, t_exit = kInf;
  int enter_axis = -1;
  float enter_sign = 0;
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(d[i]) < kParallel) {
      // A ray running parallel to a pair of faces never gets between them if it starts outside; if
      // it starts between them, the axis sets no limit.
      if (std::fabs(o[i]) > h[i]) return std::nullopt;
      continue;
    }
    float inv = 1.0f / d[i];
    float t1 = (-h[i] - o[i]) * inv;
    float t2 = (h[i] - o[i]) * inv;
    float sign = -1;  // entering through the -h face
    // Moving towards negative values, the ray meets the +h face first, so the times swap and the
    // normal flips.
    if (t1 > t2) {
      std::swap(t1, t2);
      sign = 1;
    }
    if (t1 > t_enter) {
      t_enter = t1;
      enter_axis = i;
      enter_sign = sign;
    }
    t_exit = std::min(t_exit, t2);
    if (t_enter > t_exit) return std::nullopt;
  }
  // No axis was entered when the direction is zero, and a negative entry time puts the box behind
  // the ray.
  if (enter_axis < 0 || t_enter < 0 || t_enter > max_distance) return std::nullopt;
  return RayHit{t_enter, origin + direction * t_enter, b.axes[enter_axis] * enter_sign};
}

std::optional<RayHit> raycast(const Sphere& s, Vec3 origin, Vec3 direction, float max_distance) {
  if ((origin - s.centre).length_squared() <= s.radius * s.radius) return std::nullopt;
  auto t = ray_sphere_entry(s.centre, s.radius, origin, direction);
  if (!t || *t < 0 || *t > max_distance) return std::nullopt;
  Vec3 p = origin + direction * *t;
  return RayHit{*t, p, (p - s.centre).normalized()};
}

// Tests the cylinder side and a sphere at each end and keeps the nearest entry. The side's
// quadratic is multiplied through by the squared axis length `baba`, which avoids normalising the
// axis.
std::optional<RayHit> raycast(const Capsule& c, Vec3 origin, Vec3 direction, float max_distance) {
  float r2 = c.radius * c.radius;
  if ((origin - closest_point_on_segment(origin, c.a, c.b)).length_squared() <= r2) {
    return std::nullopt;
  }
  float best = kInf;
  Vec3 normal;
  Vec3 ba = c.b - c.a;
  Vec3 oa = origin - c.a;
  float baba = dot(ba, ba);
  if (baba > 1e-12f) {
    float bard = dot(ba, direction);
    float baoa = dot(ba, oa);
    float rdoa = dot(direction, oa);
    float oaoa = dot(oa, oa);
    float qa = baba - bard * bard;
    float qb = baba * rdoa - baoa * bard;
    float qc = baba * oaoa - baoa * baoa - r2 * baba;
    float h = qb * qb - qa * qc;
    // qa is near zero when the ray runs along the axis; it can then enter only through an end
    // sphere.
    if (qa > 1e-12f && h >= 0) {
      float t = (-qb - std::sqrt(h)) / qa;
      float y = baoa + t * bard;
      // y is the hit's position along the axis, scaled to run from 0 at c.a to baba at c.b. Beyond
      // that range the cylinder is not part of the capsule and the end spheres decide.
      if (t >= 0 && y > 0 && y < baba) {
        best = t;
        // Taking away the axis point level with the hit leaves a purely radial vector, one radius
        // long.
        normal = (oa + direction * t - ba * (y / baba)) / c.radius;
      }
    }
  }
  for (Vec3 end : {c.a, c.b}) {
    auto t = ray_sphere_entry(end, c.radius, origin, direction);
    if (t && *t >= 0 && *t < best) {
      best = *t;
      normal = (origin + direction * *t - end) / c.radius;
    }
  }
  if (best > max_distance) return std::nullopt;
  return RayHit{best, origin + direction * best, normal.normalized()};
}

std::optional<RayHit> raycast(const Shape& s, Vec3 origin, Vec3 direction, float max_distance) {
  return std::visit([&](const auto& v) { return raycast(v, origin, direction, max_distance); }, s);
}

// `inv_direction` has to come from safe_inverse, whose marker for a zero component is recognised
// below. Unlike the shape ray casts, a start inside the box counts, with distance 0, because t0
// begins there.
std::optional<float> raycast(const Aabb& b, Vec3 origin, Vec3 inv_direction, float max_distance) {
  float t0 = 0, t1 = max_distance;
  const float lo[3] = {b.min.x, b.min.y, b.min.z}, hi[3] = {b.max.x, b.max.y, b.max.z};
  const float o[3] = {origin.x, origin.y, origin.z};
  const float inv[3] = {inv_direction.x, inv_direction.y, inv_direction.z};
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(inv[i]) >= kParallelInverse) {
      // Parallel to this slab: inside it for the whole ray or never.
      if (o[i] < lo[i] || o[i] > hi[i]) return std::nullopt;
      continue;
    }
    float ta = (lo[i] - o[i]) * inv[i];
    float tb = (hi[i] - o[i]) * inv[i];
    t0 = std::max(t0, std::min(ta, tb));
    t1 = std::min(t1, std::max(ta, tb));
  }
  if (t0 > t1) return std::nullopt;
  return t0;
}

Vec3 safe_inverse(Vec3 direction) {
  Vec3 inv;
  for (int i = 0; i < 3; ++i) {
    float d = direction[i];
    inv[i] = std::fabs(d) > 1e-20f ? 1.0f / d : std::copysign(kParallelInverse, d);
  }
  return inv;
}

Vec3 closest_point_on_segment(Vec3 p, Vec3 a, Vec3 b) {
  Vec3 ab = b - a;
  float len2 = dot(ab, ab);
  // A segment of almost no length is treated as its first point, which avoids dividing by zero.
  if (len2 <= 1e-12f) return a;
  float t = std::clamp(dot(p - a, ab) / len2, 0.0f, 1.0f);
  return a + ab * t;
}

Vec3 closest_point_on_box(const Box& b, Vec3 p) {
  Vec3 l = b.to_local(p);
  // A point already inside the box is not altered by the clamp, so it comes back as its own
  // closest point.
  for (int i = 0; i < 3; ++i) l[i] = std::clamp(l[i], -b.half_extents[i], b.half_extents[i]);
  return b.to_world(l);
}

// s and t are the positions along the first and second segment, each kept in 0..1. The closest s
// on the endless lines is clamped first and t follows from it; if t then falls outside, it is
// clamped and s is worked out again for that end.
SegmentClosest closest_segment_segment(Vec3 p0, Vec3 p1, Vec3 q0, Vec3 q1) {
  Vec3 d1 = p1 - p0, d2 = q1 - q0, r = p0 - q0;
  float a = dot(d1, d1), e = dot(d2, d2), f = dot(d2, r);
  float s = 0, t = 0;
  constexpr float kEps = 1e-12f;
  if (a <= kEps && e <= kEps) {
    // both degenerate
  } else if (a <= kEps) {
    t = std::clamp(f / e, 0.0f, 1.0f);
  } else {
    float c = dot(d1, r);
    if (e <= kEps) {
      s = std::clamp(-c / a, 0.0f, 1.0f);
    } else {
      float b = dot(d1, d2);
      float denom = a * e - b * b;
      // Parallel segments have no single closest pair, so s starts at 0 and the steps below
      // correct it if t leaves its range.
      s = denom > kEps ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
      t = (b * s + f) / e;
      if (t < 0) {
        t = 0;
        s = std::clamp(-c / a, 0.0f, 1.0f);
      } else if (t > 1) {
        t = 1;
        s = std::clamp((b - c) / a, 0.0f, 1.0f);
      }
    }
  }
  Vec3 cp = p0 + d1 * s, cq = q0 + d2 * t;
  return {cp, cq, distance(cp, cq)};
}

// The squared distance from a point moving along the segment to the box is convex and
// piecewise quadratic, with pieces bounded by where the point crosses a face plane; each piece
// is minimised exactly.
SegmentClosest closest_segment_box(Vec3 p0, Vec3 p1, const Box& b) {
  Vec3 o = b.to_local(p0);
  Vec3 d = b.to_local(p1) - o;
  const Vec3& h = b.half_extents;
  // Room for both ends of the segment and two plane crossings on each of three axes.
  std::array<float, 8> cuts{};
  int n = 0;
  cuts[n++] = 0;
  for (int i = 0; i < 3; ++i) {
    // The point hardly moves along this axis, so it crosses neither face plane and the division
    // would blow up.
    if (std::fabs(d[i]) < kParallel) continue;
    for (float plane : {-h[i], h[i]}) {
      float s = (plane - o[i]) / d[i];
      if (s > 0 && s < 1) cuts[n++] = s;
    }
  }
  cuts[n++] = 1;
  // At most eight values: an insertion sort (std::sort here trips GCC's bounds analysis).
  for (int i = 1; i < n; ++i) {
    for (int j = i; j > 0 && cuts[j - 1] > cuts[j]; --j) std::swap(cuts[j - 1], cuts[j]);
  }
  float best_s = 0, best_f = kInf;
  auto eval = [&](float s) {
    float f = 0;
    for (int i = 0; i < 3; ++i) {
      float p = o[i] + d[i] * s;
      float e = p - std::clamp(p, -h[i], h[i]);
      f += e * e;
    }
    return f;
  };
  for (int k = 0; k + 1 < n; ++k) {
    float s0 = cuts[k], s1 = cuts[k + 1];
    // No plane is crossed within a piece, so its midpoint tells which axes are outside the box for
    // the whole of it.
    float mid = 0.5f * (s0 + s1);
    // Sum of (o_i + d_i s - bound_i)^2 over the axes outside the slab on this piece.
    float qa = 0, qb = 0;
    for (int i = 0; i < 3; ++i) {
      float p = o[i] + d[i] * mid;
      float bound = p > h[i] ? h[i] : (p < -h[i] ? -h[i] : p);
      // Between the two faces this axis contributes no distance.
      if (bound == p) continue;
      float c = o[i] - bound;
      qa += d[i] * d[i];
      qb += 2 * d[i] * c;
    }
    // The parabola's lowest point, kept within the piece. When qa is almost zero the distance does
    // not change along the piece, and its start serves as well as any other point.
    float s = qa > 1e-12f ? std::clamp(-qb / (2 * qa), s0, s1) : s0;
    for (float cand : {s, s0, s1}) {
      float f = eval(cand);
      if (f < best_f) {
        best_f = f;
        best_s = cand;
      }
    }
  }
  Vec3 local = o + d * best_s;
  Vec3 clamped = local;
  for (int i = 0; i < 3; ++i) clamped[i] = std::clamp(local[i], -h[i], h[i]);
  // When the segment passes through the box, both points coincide and the distance is 0, so
  // callers cannot take a normal from it.
  return {b.to_world(local), b.to_world(clamped), std::sqrt(best_f)};
}

bool overlaps(const Shape& a, const Shape& b, float margin) {
  if (auto* ba = std::get_if<Box>(&a)) {
    if (auto* bb = std::get_if<Box>(&b)) return box_box_overlap(*ba, *bb, margin);
  }
  // Every other pair reduces to a distance between a core (point, segment or box) and the
  // other shape's core, minus the radii.
  auto core_segment = [](const Shape& s, Vec3& p0, Vec3& p1) {
    if (auto* sp = std::get_if<Sphere>(&s)) {
      p0 = p1 = sp->centre;
      return true;
    }
    if (auto* c = std::get_if<Capsule>(&s)) {
      p0 = c->a;
      p1 = c->b;
      return true;
    }
    return false;
  };
  Vec3 p0, p1;
  const Shape* other = &b;
  const Shape* round = &a;
  if (!core_segment(a, p0, p1)) {
    // Two boxes have already returned, so if `a` has no segment core then `b` must, and the result
    // need not be checked.
    core_segment(b, p0, p1);
    round = &b;
    other = &a;
  }
  SegmentClosest c = closest_to_core(p0, p1, *other);
  return c.distance <= shape_radius(*round) + shape_radius(*other) + margin;
}

// The normal points from `other` towards the capsule. Depth is positive when they penetrate and
// negative for a gap within the margin: 0.02 apart gives -0.02.
std::optional<Contact> capsule_contact(const Capsule& capsule, const Shape& other, float margin) {
  SegmentClosest c = closest_to_core(capsule.a, capsule.b, other);
  float other_radius = shape_radius(other);
  float gap = c.distance - capsule.radius - other_radius;
  if (gap > margin) return std::nullopt;
  // Below this distance the difference of the two points is too short to give a reliable
  // direction, and the cases further down choose one.
  if (c.distance > 1e-6f) {
    Vec3 n = (c.on_segment - c.on_shape) / c.distance;
    return Contact{n, -gap, c.on_shape + n * other_radius};
  }
  if (const Box* b = std::get_if<Box>(&other)) {
    // The capsule's core is inside the box: push out through the face that needs the least.
    Vec3 l0 = b->to_local(capsule.a), l1 = b->to_local(capsule.b);
    float best = kInf;
    int axis = 1;
    float sign = 1;
    for (int i = 0; i < 3; ++i) {
      // `up` is the push along +axis that lifts the lower end a radius clear of the face, and
      // `down` the same the other way. With half extent 1, radius 0.5 and ends at 0.2 and 0.8, up
      // is 1.3 and down 2.3, so +axis wins.
      float up = b->half_extents[i] + capsule.radius - std::min(l0[i], l1[i]);
      float down = b->half_extents[i] + capsule.radius + std::max(l0[i], l1[i]);
      if (up < best) best = up, axis = i, sign = 1;
      if (down < best) best = down, axis = i, sign = -1;
    }
    Vec3 n = b->axes[axis] * sign;
    // The contact point comes from the end lying deepest against the push, moved onto the chosen
    // face.
    Vec3 local = sign > 0 ? (l0[axis] < l1[axis] ? l0 : l1) : (l0[axis] > l1[axis] ? l0 : l1);
    local[axis] = b->half_extents[axis] * sign;
    return Contact{n, best, b->to_world(local)};
  }
  // Coincident cores of round shapes: any direction away works; prefer one across the
  // capsule's axis so the capsule is pushed sideways, not along itself.
  Vec3 axis = (capsule.b - capsule.a).normalized();
  // A capsule whose core is a point has no axis to be perpendicular to, so up is used.
  Vec3 n = axis.length_squared() > 0 ? any_perpendicular(axis) : Vec3::up();
  return Contact{n, -gap, c.on_shape + n * other_radius};
}

// Finds the fraction t of `motion`, from 0 up to but not including 1, at which the gap to `other`
// has shrunk to `skin`. No result means that the motion ends first or does not close the gap.
std::optional<SweepHit> sweep_capsule(const Capsule& capsule, Vec3 motion, const Shape& other,
                                      float skin) {
  float len = motion.length();
  if (len < 1e-9f) return std::nullopt;
  float other_radius = shape_radius(other);
  // Closing in on the skin distance can take ever smaller steps, so arriving within a twentieth of
  // it counts as contact, with a floor for tiny or zero skins.
  float tolerance = std::max(1e-5f, skin * 0.05f);
  float t = 0;
  SweepHit last;
  // Newton steps on the gap, which is convex in t: the tangent's root never passes the true
  // root, so each step is safe and the iteration converges quickly even at grazing angles.
  for (int iter = 0; iter < 48; ++iter) {
    Vec3 offset = motion * t;
    Vec3 a = capsule.a + offset, b = capsule.b + offset;
    SegmentClosest c = closest_to_core(a, b, other);
    Vec3 n;
    float gap;
    Vec3 point;
    if (c.distance > 1e-6f) {
      n = (c.on_segment - c.on_shape) / c.distance;
      gap = c.distance - capsule.radius - other_radius;
      point = c.on_shape + n * other_radius;
    } else {
      // An infinite margin means capsule_contact cannot reject the pair, so the result may be
      // dereferenced unchecked.
      auto contact = capsule_contact({a, b, capsule.radius}, other, kInf);
      n = contact->normal;
      gap = -contact->depth;
      point = contact->point;
    }
    float rate = dot(motion, n);  // d(gap)/dt
    if (gap - skin <= tolerance) {
      // Already within the skin but sliding along the surface or leaving it: reporting a hit would
      // hold a touching capsule in place.
      if (rate >= -1e-6f * len) return std::nullopt;
      return SweepHit{t, n, point};
    }
    // The gap is not shrinking, and being convex it will not start to later.
    if (rate >= -1e-9f * len) return std::nullopt;
    last = {t, n, point};
    // With a gap of 1, skin 0.1 and a motion of 2 straight at a wall, the rate is -2 and t becomes
    // 0.9 / 2 = 0.45, which leaves exactly the skin.
    t += (gap - skin) / -rate;
    if (t >= 1) return std::nullopt;
  }
  // Not converged: every step so far was safe, so stopping at the last one is too.
  return last;
}

}  // namespace engine::physics

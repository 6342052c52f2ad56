// World-space collision shapes (oriented box, sphere, capsule) and the exact queries on them:
// ray casts, closest points, overlap tests, penetration and swept-capsule time of impact.
// Everything here is pure geometry so that colliders, the character controller and the
// navigation baker share one set of tested primitives.
#pragma once

#include <optional>
#include <variant>

#include "engine/core/math.h"

namespace engine::physics {

struct Aabb {
  Vec3 min;
  Vec3 max;

  Vec3 centre() const { return (min + max) * 0.5f; }
  Vec3 extents() const { return (max - min) * 0.5f; }
  float surface_area() const {
    Vec3 d = max - min;
    return 2.0f * (d.x * d.y + d.y * d.z + d.z * d.x);
  }
  bool contains(const Aabb& o) const {
    return min.x <= o.min.x && min.y <= o.min.y && min.z <= o.min.z && max.x >= o.max.x &&
           max.y >= o.max.y && max.z >= o.max.z;
  }
  bool overlaps(const Aabb& o) const {
    return min.x <= o.max.x && max.x >= o.min.x && min.y <= o.max.y && max.y >= o.min.y &&
           min.z <= o.max.z && max.z >= o.min.z;
  }
  Aabb expanded(float margin) const {
    Vec3 m{margin, margin, margin};
    return {min - m, max + m};
  }
  static Aabb merge(const Aabb& a, const Aabb& b) {
    return {engine::min(a.min, b.min), engine::max(a.max, b.max)};
  }
};

// Oriented box: centre, unit axes (columns of its rotation) and half extents along them.
struct Box {
  Vec3 centre;
  Vec3 axes[3] = {Vec3::right(), Vec3::up(), Vec3::forward()};
  Vec3 half_extents{0.5f, 0.5f, 0.5f};

  static Box from_rotation(Vec3 centre, Quat rotation, Vec3 half_extents);
  Vec3 to_local(Vec3 p) const {
    Vec3 d = p - centre;
    return {dot(d, axes[0]), dot(d, axes[1]), dot(d, axes[2])};
  }
  Vec3 to_world_vector(Vec3 v) const { return axes[0] * v.x + axes[1] * v.y + axes[2] * v.z; }
  Vec3 to_world(Vec3 p) const { return centre + to_world_vector(p); }
};

struct Sphere {
  Vec3 centre;
  float radius = 0.5f;
};

// Capsule as the segment between the centres of its end spheres, and the radius.
struct Capsule {
  Vec3 a;
  Vec3 b;
  float radius = 0.5f;

  Vec3 centre() const { return (a + b) * 0.5f; }
  Capsule translated(Vec3 d) const { return {a + d, b + d, radius}; }
};

using Shape = std::variant<Box, Sphere, Capsule>;

// Object placement as colliders see it: world position, rotation and lossy scale.
struct Pose {
  Vec3 position;
  Quat rotation = Quat::identity();
  Vec3 scale = Vec3::one();
};

// Collider definitions in the object's local space, placed by a pose. A negative scale counts
// by its magnitude; the capsule keeps its height at least its diameter.
Box make_box(const Pose& pose, Vec3 local_centre, Vec3 size);
Sphere make_sphere(const Pose& pose, Vec3 local_centre, float radius);
// `direction` is the local axis the capsule runs along: 0 = X, 1 = Y, 2 = Z.
Capsule make_capsule(const Pose& pose, Vec3 local_centre, float radius, float height,
                     int direction);

Aabb bounds(const Box& b);
Aabb bounds(const Sphere& s);
Aabb bounds(const Capsule& c);
Aabb bounds(const Shape& s);
Shape translated(const Shape& s, Vec3 d);

// A ray cast hit: distance along the unit direction, the point and the outward surface normal.
struct RayHit {
  float distance = 0;
  Vec3 point;
  Vec3 normal;
};

// Rays that start inside a shape do not hit it: a probe from inside a body sees past it.
// `direction` must be unit length.
std::optional<RayHit> raycast(const Box& b, Vec3 origin, Vec3 direction, float max_distance);
std::optional<RayHit> raycast(const Sphere& s, Vec3 origin, Vec3 direction, float max_distance);
std::optional<RayHit> raycast(const Capsule& c, Vec3 origin, Vec3 direction, float max_distance);
std::optional<RayHit> raycast(const Shape& s, Vec3 origin, Vec3 direction, float max_distance);
// Slab test; returns the entry distance (0 when the origin is inside). `inv_direction` comes
// from safe_inverse, which turns zero direction components into a huge marker value so the
// test can handle rays parallel to a slab without NaNs.
std::optional<float> raycast(const Aabb& b, Vec3 origin, Vec3 inv_direction, float max_distance);
Vec3 safe_inverse(Vec3 direction);

Vec3 closest_point_on_segment(Vec3 p, Vec3 a, Vec3 b);
Vec3 closest_point_on_box(const Box& b, Vec3 p);

// Closest points between a segment and a shape's core (the box itself, the sphere centre, the
// capsule segment). `distance` is between the two points; 0 when the segment enters a box.
struct SegmentClosest {
  Vec3 on_segment;
  Vec3 on_shape;
  float distance = 0;
};
SegmentClosest closest_segment_segment(Vec3 p0, Vec3 p1, Vec3 q0, Vec3 q1);
SegmentClosest closest_segment_box(Vec3 p0, Vec3 p1, const Box& b);

// Boolean overlap with an optional margin added to the gap (touching counts as overlapping).
bool overlaps(const Shape& a, const Shape& b, float margin = 0);

// How far and along which unit normal (pointing from `other` towards the capsule) the capsule
// must move to stop overlapping `other`. Empty when the gap is larger than `margin`; `depth` is
// negative for a gap inside the margin.
struct Contact {
  Vec3 normal;
  float depth = 0;
  Vec3 point;  // on the surface of `other`
};
std::optional<Contact> capsule_contact(const Capsule& capsule, const Shape& other,
                                       float margin = 0);

// First contact of a capsule moving by `motion` against a shape: the fraction of the motion at
// which the gap falls to `skin`, with the contact normal. Touching or overlapping contacts that
// the motion does not push further in are ignored, so sliding along a surface is not a hit.
struct SweepHit {
  float fraction = 0;
  Vec3 normal;
  Vec3 point;
};
std::optional<SweepHit> sweep_capsule(const Capsule& capsule, Vec3 motion, const Shape& other,
                                      float skin);

}  // namespace engine::physics

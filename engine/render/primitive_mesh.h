// The built-in meshes that renderers draw: box, sphere, capsule, cylinder, plane and quad, as
// vertex and index data in object space, with their bounds. Sizes are the usual ones: a unit
// box and sphere (diameter 1), a capsule and cylinder 2 tall and 1 across, a 10 × 10 plane
// facing +Y and a unit quad facing -Z (towards a camera behind it looking along +Z).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/math.h"

namespace engine {

enum class MeshKind { Box, Sphere, Capsule, Cylinder, Plane, Quad };

struct Bounds {
  Vec3 min;
  Vec3 max;
  Vec3 centre() const { return (min + max) * 0.5f; }
  Vec3 size() const { return max - min; }
  // The box around this one after `m` (a transform with any rotation and scale).
  Bounds transformed(const Mat4& m) const;
  bool operator==(const Bounds&) const = default;
};

// Triangles list three indices each. Seen from outside, each triangle (a, b, c) has
// cross(b - a, c - a) pointing along the outward normal; a renderer picks its front-face
// winding from that.
struct MeshData {
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;
  std::vector<Vec2> uvs;
  // Per vertex, the direction in which u grows, at right angles to the normal (xyz), and w the
  // sign that makes w * cross(normal, tangent) the direction in which v grows: the frame a
  // normal map's slopes are read in.
  std::vector<Vec4> tangents;
  std::vector<std::uint32_t> indices;
  Bounds bounds;
};

// Built once on first use and shared; safe to call from any thread.
const MeshData& primitive_mesh(MeshKind kind);

}  // namespace engine

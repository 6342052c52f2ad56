/*
 * Generates the built-in meshes in code and hands them out as shared constant data. Each make
 * function feeds vertices and then triangles or quads to a Builder, which settles the winding and
 * drops empty triangles. Its finish() then derives tangents and bounds from what was collected.
 * primitive_mesh() keeps the results for the life of the program, and Bounds::transformed()
 * carries their boxes into other spaces.
 */
#include "engine/render/primitive_mesh.h"

#include <cmath>
#include <cstdlib>

namespace engine {

namespace {

// Steps of 15°. Loops run to kSegments inclusive, giving 25 columns: the last repeats the first
// position with u = 1 instead of 0, so the texture does not run backwards across the seam.
constexpr int kSegments = 24;  // around the Y axis
constexpr int kRings = 16;     // pole to pole (even, so capsules split at the equator)

class Builder {
 public:
  std::uint32_t vertex(Vec3 p, Vec3 n, Vec2 uv) {
    mesh_.positions.push_back(p);
    mesh_.normals.push_back(n.normalized());
    mesh_.uvs.push_back(uv);
    return static_cast<std::uint32_t>(mesh_.positions.size() - 1);
  }

  // Adds the triangle facing the way its vertex normals do; a triangle with no area (at a
  // pole) is left out.
  void triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    const auto& p = mesh_.positions;
    // The length of this cross product is twice the triangle's area. The test uses a small
    // threshold, not zero, because sin(kPi) in floats is not exactly 0 and the vertices at a
    // bottom pole lie a hair apart.
    Vec3 face = cross(p[b] - p[a], p[c] - p[a]);
    if (face.length_squared() < 1e-14f) return;
    const auto& n = mesh_.normals;
    // Swapping two corners reverses the winding, so callers may list corners in either direction
    // as long as the normals are right.
    if (dot(face, n[a] + n[b] + n[c]) < 0) std::swap(b, c);
    mesh_.indices.insert(mesh_.indices.end(), {a, b, c});
  }

  // Corners must go round the rim in order, either way; the split runs along the diagonal from a
  // to c.
  void quad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    triangle(a, b, c);
    triangle(a, c, d);
  }

  MeshData finish() {
    // Needs the complete index list, so it runs last. The mesh is moved out below, which makes a
    // Builder good for one finish().
    add_tangents();
    if (!mesh_.positions.empty()) {
      // Starts from a real vertex, so the box does not take in the origin unless the mesh does.
      mesh_.bounds = {mesh_.positions[0], mesh_.positions[0]};
      for (Vec3 p : mesh_.positions) {
        mesh_.bounds.min = min(mesh_.bounds.min, p);
        mesh_.bounds.max = max(mesh_.bounds.max, p);
      }
    }
    return std::move(mesh_);
  }

 private:
  // Each triangle's directions of growing u and v, summed at its corners, then made square to
  // the normal (Gram-Schmidt); a corner no triangle gives a direction keeps one square to it.
  void add_tangents() {
    const auto& p = mesh_.positions;
    const auto& uv = mesh_.uvs;
    const auto& n = mesh_.normals;
    std::vector<Vec3> tu(p.size()), tv(p.size());
    const auto& idx = mesh_.indices;
    for (std::size_t t = 0; t + 2 < idx.size(); t += 3) {
      std::uint32_t a = idx[t], b = idx[t + 1], c = idx[t + 2];
      Vec3 e1 = p[b] - p[a], e2 = p[c] - p[a];
      Vec2 d1 = uv[b] - uv[a], d2 = uv[c] - uv[a];
      // Twice the signed area of the triangle in texture space. Near zero, u and v have no
      // distinct directions and the division below would blow up.
      float det = d1.x * d2.y - d2.x * d1.y;
      if (std::abs(det) < 1e-12f) continue;
      float r = 1.0f / det;
      // Solves e1 = d1.x * su + d1.y * sv and e2 = d2.x * su + d2.y * sv. For a quad triangle with
      // e1 = (1, 1, 0), e2 = (1, 0, 0), d1 = (1, 1) and d2 = (1, 0), det is -1, su is (1, 0, 0)
      // and sv is (0, 1, 0).
      Vec3 su = (e1 * d2.y - e2 * d1.y) * r;
      Vec3 sv = (e2 * d1.x - e1 * d2.x) * r;
      for (std::uint32_t i : {a, b, c}) {
        tu[i] = tu[i] + su;
        tv[i] = tv[i] + sv;
      }
    }
    mesh_.tangents.resize(p.size());
    for (std::size_t i = 0; i < p.size(); ++i) {
      Vec3 t = tu[i] - n[i] * dot(n[i], tu[i]);
      // Nothing usable is left when no triangle contributed or the sums cancel. The 0.9 limit
      // below avoids an axis nearly parallel to the normal, which would leave almost nothing again
      // after the projection.
      if (t.length_squared() < 1e-12f) {
        // Any direction square to the normal.
        Vec3 axis = std::abs(n[i].x) < 0.9f ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
        t = axis - n[i] * dot(n[i], axis);
      }
      t = t.normalized();
      // On the quad, normal (0, 0, -1) and tangent (1, 0, 0) cross to (0, -1, 0), while v grows
      // along +Y, so w is -1.
      float w = dot(cross(n[i], t), tv[i]) < 0 ? -1.0f : 1.0f;
      mesh_.tangents[i] = {t.x, t.y, t.z, w};
    }
  }

  MeshData mesh_;
};

MeshData make_box() {
  Builder b;
  struct Face {
    Vec3 n, u, v;
  };
  // Each face has its own four vertices, 24 in all, so edges stay sharp and every face spans the
  // whole 0 to 1 texture range. u and v are the directions in which the texture coordinates grow.
  const Face faces[] = {
      {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
      {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
      {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
  };
  for (const Face& f : faces) {
    Vec3 c = f.n * 0.5f;
    Vec3 u = f.u * 0.5f, v = f.v * 0.5f;
    auto i0 = b.vertex(c - u - v, f.n, {0, 0});
    auto i1 = b.vertex(c + u - v, f.n, {1, 0});
    auto i2 = b.vertex(c + u + v, f.n, {1, 1});
    auto i3 = b.vertex(c - u + v, f.n, {0, 1});
    b.quad(i0, i1, i2, i3);
  }
  return b.finish();
}

// Rows of a latitude-longitude grid from the top pole down. Each row has a polar angle and a
// vertical offset (capsules split the sphere and push the halves apart); neighbouring rows are
// joined by quads.
MeshData make_round(const std::vector<std::pair<float, float>>& rows) {
  Builder b;
  const float r = 0.5f;
  std::vector<std::uint32_t> grid;
  // v follows height, not the polar angle. On the capsule, which runs from -1 to 1, the row at y =
  // 0.5 gets v = 0.75.
  float top = rows.front().second + r, bottom = rows.back().second - r;
  for (auto [theta, offset] : rows) {
    for (int j = 0; j <= kSegments; ++j) {
      float phi = 2 * kPi * static_cast<float>(j) / kSegments;
      Vec3 n{std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
      Vec3 p = n * r + Vec3{0, offset, 0};
      float v = (p.y - bottom) / (top - bottom);
      grid.push_back(b.vertex(p, n, {static_cast<float>(j) / kSegments, v}));
    }
  }
  const int stride = kSegments + 1;
  for (std::size_t i = 0; i + 1 < rows.size(); ++i)
    for (int j = 0; j < kSegments; ++j) {
      auto at = [&](std::size_t row, int col) { return grid[row * stride + col]; };
      // At a pole a whole row shares one position, so one triangle of each quad has no area and
      // triangle() drops it.
      b.quad(at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1));
    }
  return b.finish();
}

MeshData make_sphere() {
  std::vector<std::pair<float, float>> rows;
  for (int i = 0; i <= kRings; ++i) rows.emplace_back(kPi * static_cast<float>(i) / kRings, 0.0f);
  return make_round(rows);
}

// The equator row is listed twice, at offsets 0.5 and -0.5. The quads between those two rows form
// the straight side, 1 tall, and the two half spheres of radius 0.5 bring the height to 2.
MeshData make_capsule() {
  std::vector<std::pair<float, float>> rows;
  for (int i = 0; i <= kRings / 2; ++i)
    rows.emplace_back(kPi * static_cast<float>(i) / kRings, 0.5f);
  for (int i = kRings / 2; i <= kRings; ++i)
    rows.emplace_back(kPi * static_cast<float>(i) / kRings, -0.5f);
  return make_round(rows);
}

MeshData make_cylinder() {
  Builder b;
  const float r = 0.5f;
  std::vector<std::uint32_t> side;
  for (int j = 0; j <= kSegments; ++j) {
    float phi = 2 * kPi * static_cast<float>(j) / kSegments;
    Vec3 n{std::cos(phi), 0, std::sin(phi)};
    float u = static_cast<float>(j) / kSegments;
    side.push_back(b.vertex(n * r + Vec3{0, -1, 0}, n, {u, 0}));
    side.push_back(b.vertex(n * r + Vec3{0, 1, 0}, n, {u, 1}));
  }
  // Vertices were added in pairs, bottom at 2j and top at 2j + 1, so this order goes round the rim
  // instead of crossing it.
  for (int j = 0; j < kSegments; ++j)
    b.quad(side[2 * j], side[2 * j + 1], side[2 * j + 3], side[2 * j + 2]);
  // The caps repeat the rim positions with vertical normals; sharing the side's vertices would
  // shade the edge as if it were round.
  for (float y : {1.0f, -1.0f}) {
    Vec3 n{0, y, 0};
    auto centre = b.vertex({0, y, 0}, n, {0.5f, 0.5f});
    std::vector<std::uint32_t> ring;
    for (int j = 0; j <= kSegments; ++j) {
      float phi = 2 * kPi * static_cast<float>(j) / kSegments;
      float c = std::cos(phi), s = std::sin(phi);
      ring.push_back(b.vertex({c * r, y, s * r}, n, {0.5f + c * 0.5f, 0.5f + s * 0.5f}));
    }
    for (int j = 0; j < kSegments; ++j) b.triangle(centre, ring[j], ring[j + 1]);
  }
  return b.finish();
}

MeshData make_plane() {
  Builder b;
  const int cells = 10;
  for (int i = 0; i <= cells; ++i)
    for (int j = 0; j <= cells; ++j) {
      float x = -5 + static_cast<float>(j), z = -5 + static_cast<float>(i);
      b.vertex({x, 0, z}, {0, 1, 0},
               {static_cast<float>(j) / cells, static_cast<float>(i) / cells});
    }
  // Relies on the grid being the first thing added, row by row with 11 vertices each: at(2, 3) is
  // 25.
  auto at = [&](int i, int j) { return static_cast<std::uint32_t>(i * (cells + 1) + j); };
  for (int i = 0; i < cells; ++i)
    for (int j = 0; j < cells; ++j) b.quad(at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1));
  return b.finish();
}

MeshData make_quad() {
  Builder b;
  Vec3 n{0, 0, -1};
  auto a = b.vertex({-0.5f, -0.5f, 0}, n, {0, 0});
  auto c = b.vertex({0.5f, -0.5f, 0}, n, {1, 0});
  auto d = b.vertex({0.5f, 0.5f, 0}, n, {1, 1});
  auto e = b.vertex({-0.5f, 0.5f, 0}, n, {0, 1});
  b.quad(a, c, d, e);
  return b.finish();
}

}  // namespace

Bounds Bounds::transformed(const Mat4& m) const {
  Bounds out;
  for (int i = 0; i < 8; ++i) {
    // The three low bits of i choose min or max per axis: i = 5 gives max.x, min.y, max.z. All
    // eight corners are needed, since a rotation can make any of them the extreme one.
    Vec3 corner{(i & 1) ? max.x : min.x, (i & 2) ? max.y : min.y, (i & 4) ? max.z : min.z};
    Vec3 p = m.transform_point(corner);
    if (i == 0) out = {p, p};
    out.min = engine::min(out.min, p);
    out.max = engine::max(out.max, p);
  }
  return out;
}

// The first call builds all six meshes, whichever kind is asked for. Initialisation of local
// statics is thread-safe in C++, and the returned references stay valid until the program exits.
const MeshData& primitive_mesh(MeshKind kind) {
  static const MeshData box = make_box();
  static const MeshData sphere = make_sphere();
  static const MeshData capsule = make_capsule();
  static const MeshData cylinder = make_cylinder();
  static const MeshData plane = make_plane();
  static const MeshData quad = make_quad();
  switch (kind) {
    case MeshKind::Box:
      return box;
    case MeshKind::Sphere:
      return sphere;
    case MeshKind::Capsule:
      return capsule;
    case MeshKind::Cylinder:
      return cylinder;
    case MeshKind::Plane:
      return plane;
    case MeshKind::Quad:
      return quad;
  }
  // Reached only by a value outside the enum, which draws as a box.
  return box;
}

}  // namespace engine

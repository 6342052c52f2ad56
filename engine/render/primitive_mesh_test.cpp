#include "engine/render/primitive_mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <ostream>
#include <string>
#include <tuple>

using namespace engine;

namespace {

struct MeshCase {
  const char* name;
  MeshKind kind;
  Bounds bounds;
  bool closed;  // a solid: every edge is shared by two triangles running opposite ways
};
void PrintTo(const MeshCase& c, std::ostream* os) { *os << c.name; }

class PrimitiveMesh : public ::testing::TestWithParam<MeshCase> {};

TEST_P(PrimitiveMesh, HasItsUsualSize) {
  const MeshCase& c = GetParam();
  const MeshData& m = primitive_mesh(c.kind);
  for (int axis = 0; axis < 3; ++axis) {
    EXPECT_NEAR(m.bounds.min[axis], c.bounds.min[axis], 1e-5) << axis;
    EXPECT_NEAR(m.bounds.max[axis], c.bounds.max[axis], 1e-5) << axis;
  }
}

TEST_P(PrimitiveMesh, AttributesLineUpAndIndicesStayInRange) {
  const MeshData& m = primitive_mesh(GetParam().kind);
  ASSERT_FALSE(m.positions.empty());
  EXPECT_EQ(m.normals.size(), m.positions.size());
  EXPECT_EQ(m.uvs.size(), m.positions.size());
  ASSERT_EQ(m.indices.size() % 3, 0u);
  for (auto i : m.indices) ASSERT_LT(i, m.positions.size());
  for (Vec3 n : m.normals) EXPECT_NEAR(n.length(), 1, 1e-5);
  for (Vec2 uv : m.uvs) {
    EXPECT_GE(uv.x, -1e-6f);
    EXPECT_LE(uv.x, 1 + 1e-6f);
    EXPECT_GE(uv.y, -1e-6f);
    EXPECT_LE(uv.y, 1 + 1e-6f);
  }
}

// Solids are convex and centred on the origin: each triangle's winding normal must point away
// from the centre. Flat meshes must face their stated way.
TEST_P(PrimitiveMesh, TrianglesFaceOutwards) {
  const MeshCase& c = GetParam();
  const MeshData& m = primitive_mesh(c.kind);
  for (std::size_t t = 0; t < m.indices.size(); t += 3) {
    Vec3 a = m.positions[m.indices[t]], b = m.positions[m.indices[t + 1]],
         d = m.positions[m.indices[t + 2]];
    Vec3 face = cross(b - a, d - a);
    ASSERT_GT(face.length(), 0) << "degenerate triangle " << t / 3;
    if (c.kind == MeshKind::Plane)
      EXPECT_GT(face.y, 0) << t / 3;
    else if (c.kind == MeshKind::Quad)
      EXPECT_LT(face.z, 0) << t / 3;
    else
      EXPECT_GT(dot(face, (a + b + d) / 3), 0) << "triangle " << t / 3;
  }
}

// The tangent frame is square to the normal, of unit length, and points where u grows on each
// triangle (and w * cross(normal, tangent) where v grows), so a normal map's slopes come out
// the right way round.
TEST_P(PrimitiveMesh, TangentsFollowTheTextureCoordinates) {
  const MeshData& m = primitive_mesh(GetParam().kind);
  ASSERT_EQ(m.tangents.size(), m.positions.size());
  for (std::size_t i = 0; i < m.tangents.size(); ++i) {
    Vec3 t{m.tangents[i].x, m.tangents[i].y, m.tangents[i].z};
    EXPECT_NEAR(t.length(), 1, 1e-4) << i;
    EXPECT_NEAR(dot(t, m.normals[i]), 0, 1e-4) << i;
    EXPECT_EQ(std::abs(m.tangents[i].w), 1) << i;
  }
  int checked = 0;
  for (std::size_t k = 0; k + 2 < m.indices.size(); k += 3) {
    std::uint32_t a = m.indices[k], b = m.indices[k + 1], c = m.indices[k + 2];
    Vec3 e1 = m.positions[b] - m.positions[a], e2 = m.positions[c] - m.positions[a];
    Vec2 d1 = m.uvs[b] - m.uvs[a], d2 = m.uvs[c] - m.uvs[a];
    float det = d1.x * d2.y - d2.x * d1.y;
    if (std::abs(det) < 1e-6f) continue;
    Vec3 du = (e1 * d2.y - e2 * d1.y) * (1 / det), dv = (e2 * d1.x - e1 * d2.x) * (1 / det);
    for (std::uint32_t i : {a, b, c}) {
      Vec3 t{m.tangents[i].x, m.tangents[i].y, m.tangents[i].z};
      Vec3 bt = cross(m.normals[i], t) * m.tangents[i].w;
      EXPECT_GT(dot(t, du.normalized()), 0.5f) << "vertex " << i;
      EXPECT_GT(dot(bt, dv.normalized()), 0.5f) << "vertex " << i;
    }
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

TEST_P(PrimitiveMesh, SolidsAreWatertightAndFlatMeshesOpen) {
  const MeshCase& c = GetParam();
  const MeshData& m = primitive_mesh(c.kind);
  // Seams and poles repeat positions under different indices, so edges are matched by
  // position.
  auto key = [](Vec3 p) {
    return std::make_tuple(std::lround(p.x * 1e4), std::lround(p.y * 1e4), std::lround(p.z * 1e4));
  };
  using Key = decltype(key(Vec3{}));
  std::map<std::pair<Key, Key>, int> edges;
  for (std::size_t t = 0; t < m.indices.size(); t += 3)
    for (int e = 0; e < 3; ++e) {
      Vec3 from = m.positions[m.indices[t + e]], to = m.positions[m.indices[t + (e + 1) % 3]];
      ++edges[{key(from), key(to)}];
    }
  std::size_t open = 0;
  for (auto& [edge, count] : edges) {
    auto reverse = edges.find({edge.second, edge.first});
    if (reverse == edges.end())
      ++open;
    else
      EXPECT_EQ(reverse->second, count);
  }
  // Flat meshes are open only along their rim.
  EXPECT_EQ(open == 0, c.closed) << open << " open edges";
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, PrimitiveMesh,
    ::testing::Values(
        MeshCase{"Box", MeshKind::Box, {{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}}, true},
        MeshCase{"Sphere", MeshKind::Sphere, {{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}}, true},
        MeshCase{"Capsule", MeshKind::Capsule, {{-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}}, true},
        MeshCase{"Cylinder", MeshKind::Cylinder, {{-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}}, true},
        MeshCase{"Plane", MeshKind::Plane, {{-5, 0, -5}, {5, 0, 5}}, false},
        MeshCase{"Quad", MeshKind::Quad, {{-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BoundsTest, TransformedBoxEnclosesTheRotatedCorners) {
  Bounds unit{{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}};
  Mat4 m = Mat4::trs({10, 0, 0}, Quat::euler(0, 45, 0), {2, 1, 1});
  Bounds b = unit.transformed(m);
  // The long side (2) turned by 45° about Y spans (2 + 1)/√2 across X and Z.
  float half = 1.5f / std::sqrt(2.0f);
  EXPECT_NEAR(b.min.x, 10 - half, 1e-4);
  EXPECT_NEAR(b.max.x, 10 + half, 1e-4);
  EXPECT_NEAR(b.max.z, half, 1e-4);
  EXPECT_NEAR(b.max.y, 0.5f, 1e-4);
}

}  // namespace

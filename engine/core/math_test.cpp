/*
 * Pins the conventions of the math types to results known by hand: axis directions, Euler
 * conversion, matrix inversion, clip depth and angle wrapping. Comparisons allow a tolerance
 * because sines and square roots round.
 */
#include "engine/core/math.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

void expect_near(Vec3 a, Vec3 b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

TEST(MathTest, EulerAxesFollowLeftHandedYUp) {
  expect_near(Quat::euler(0, 90, 0) * Vec3::forward(), Vec3::right());
  expect_near(Quat::euler(90, 0, 0) * Vec3::forward(), -Vec3::up());
  expect_near(Quat::euler(0, 0, 90) * Vec3::right(), Vec3::up());
}

TEST(MathTest, EulerRoundTrip) {
  for (Vec3 e : {Vec3{10, 20, 30}, Vec3{0, 270, 0}, Vec3{350, 10, 0}, Vec3{45, 180, 90}}) {
    Vec3 back = Quat::euler(e).euler_angles();
    // Compares rotations, not triples, since two triples can name one turn: (45, 180, 90) is also
    // (135, 0, 270).
    EXPECT_LT(angle(Quat::euler(back), Quat::euler(e)), 0.01f) << e.x << " " << e.y << " " << e.z;
  }
  expect_near(Quat::euler(10, 20, 30).euler_angles(), {10, 20, 30}, 1e-3f);
}

TEST(MathTest, MatrixInverseAndPerspective) {
  Mat4 m = Mat4::trs({1, 2, 3}, Quat::euler(10, 40, 5), {2, 3, 4});
  expect_near(m.inverse().transform_point(m.transform_point({5, -1, 2})), {5, -1, 2});
  Mat4 p = Mat4::perspective(90, 1, 1, 100);
  // A point on the near plane, z = 1, must land at depth -1 after the divide by w.
  Vec4 c = p * Vec4{0, 0, 1, 1};
  EXPECT_NEAR(c.z / c.w, -1, 1e-5);
  c = p * Vec4{0, 0, 100, 1};
  EXPECT_NEAR(c.z / c.w, 1, 1e-4);
}

TEST(MathTest, LookRotationAndWrap) {
  Quat q = Quat::look_rotation({1, 0, 0});
  expect_near(q * Vec3::forward(), {1, 0, 0});
  expect_near(q * Vec3::up(), {0, 1, 0});
  EXPECT_FLOAT_EQ(wrap_degrees(350), -10);
  EXPECT_FLOAT_EQ(wrap_degrees(-190), 170);
}

}  // namespace

/*
 * Implements rotations as quaternions and transforms as 4x4 matrices, with x right, y up and z
 * forward. Mat4 is indexed `m[column][row]` and multiplies column vectors, so translation sits in
 * `m[3]`, while the local Mat3 is indexed by row first. Mat3 is the bridge between quaternions,
 * Euler angles and Mat4. The builders fill in just the entries that differ from a default Mat4,
 * and so rely on that being the identity.
 */
#include "engine/core/math.h"

namespace engine {

namespace {

struct Mat3 {
  float r[3][3];  // r[row][col]
};

Mat3 to_mat3(Quat q) {
  float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
  float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  return {{{1 - 2 * (yy + zz), 2 * (xy - wz), 2 * (xz + wy)},
           {2 * (xy + wz), 1 - 2 * (xx + zz), 2 * (yz - wx)},
           {2 * (xz - wy), 2 * (yz + wx), 1 - 2 * (xx + yy)}}};
}

// Expects a pure rotation. In each branch `s` is four times one quaternion component, and the
// branch is chosen to keep that divisor well away from zero. The identity has trace 3, so s = 4
// and w = 1; a half turn about x has trace -1, takes the second branch and gets x = 1.
Quat from_mat3(const Mat3& m) {
  float trace = m.r[0][0] + m.r[1][1] + m.r[2][2];
  Quat q;
  if (trace > 0) {
    float s = std::sqrt(trace + 1.0f) * 2;
    q = {(m.r[2][1] - m.r[1][2]) / s, (m.r[0][2] - m.r[2][0]) / s, (m.r[1][0] - m.r[0][1]) / s,
         0.25f * s};
  } else if (m.r[0][0] > m.r[1][1] && m.r[0][0] > m.r[2][2]) {
    float s = std::sqrt(1.0f + m.r[0][0] - m.r[1][1] - m.r[2][2]) * 2;
    q = {0.25f * s, (m.r[0][1] + m.r[1][0]) / s, (m.r[0][2] + m.r[2][0]) / s,
         (m.r[2][1] - m.r[1][2]) / s};
  } else if (m.r[1][1] > m.r[2][2]) {
    float s = std::sqrt(1.0f + m.r[1][1] - m.r[0][0] - m.r[2][2]) * 2;
    q = {(m.r[0][1] + m.r[1][0]) / s, 0.25f * s, (m.r[1][2] + m.r[2][1]) / s,
         (m.r[0][2] - m.r[2][0]) / s};
  } else {
    float s = std::sqrt(1.0f + m.r[2][2] - m.r[0][0] - m.r[1][1]) * 2;
    q = {(m.r[0][2] + m.r[2][0]) / s, (m.r[1][2] + m.r[2][1]) / s, 0.25f * s,
         (m.r[1][0] - m.r[0][1]) / s};
  }
  return q.normalized();
}

float positive_degrees(float rad) {
  float d = std::fmod(rad * kRadToDeg, 360.0f);
  if (d < 0) d += 360.0f;
  // A tiny negative angle plus 360 can round to exactly 360 in float; this keeps the result below
  // 360.
  if (d >= 360.0f) d -= 360.0f;
  return d;
}

}  // namespace

// The product turns about z first, then x, then y; `euler_angles` undoes this same order, so the
// two must change together.
Quat Quat::euler(float x_deg, float y_deg, float z_deg) {
  return angle_axis(y_deg, Vec3::up()) * angle_axis(x_deg, Vec3::right()) *
         angle_axis(z_deg, Vec3::forward());
}

Vec3 Quat::euler_angles() const {
  Mat3 m = to_mat3(normalized());
  // Rounding can push the entry slightly past 1, where asin would return NaN.
  float s = std::clamp(-m.r[1][2], -1.0f, 1.0f);
  float pitch = std::asin(s);
  float yaw, roll;
  if (std::fabs(s) < 0.99999f) {
    yaw = std::atan2(m.r[0][2], m.r[2][2]);
    roll = std::atan2(m.r[1][0], m.r[1][1]);
  } else {
    // Looking almost straight up or down, yaw and roll turn about the same axis and the usual
    // terms vanish. Roll is set to 0 and yaw takes the combined turn: euler(90, 50, 20) comes back
    // as pitch 90, yaw 30.
    yaw = std::atan2(-m.r[2][0], m.r[0][0]);
    roll = 0;
  }
  return {positive_degrees(pitch), positive_degrees(yaw), positive_degrees(roll)};
}

Quat Quat::look_rotation(Vec3 forward, Vec3 up) {
  Vec3 f = forward.normalized();
  // A zero direction has no rotation, so the identity is returned.
  if (f.length_squared() == 0) return identity();
  Vec3 r = cross(up, f);
  // When `up` is parallel to `forward` their cross product vanishes, so the z axis stands in for
  // `up`. If `forward` lies along z as well, the x axis is used directly.
  if (r.length_squared() < 1e-12f) r = cross(Vec3::forward(), f);
  if (r.length_squared() < 1e-12f) r = Vec3::right();
  r = r.normalized();
  Vec3 u = cross(f, r);
  // The columns are where x, y and z end up: right, up and forward.
  Mat3 m{{{r.x, u.x, f.x}, {r.y, u.y, f.y}, {r.z, u.z, f.z}}};
  return from_mat3(m);
}

Quat slerp(Quat a, Quat b, float t) {
  float d = dot(a, b);
  // q and -q are the same rotation; flipping one makes the blend take the shorter arc.
  if (d < 0) {
    b = {-b.x, -b.y, -b.z, -b.w};
    d = -d;
  }
  // For nearly equal rotations sin(theta) approaches zero and the division below would lose
  // precision, so a normalized linear blend is used.
  if (d > 0.9995f) {
    return Quat{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
                a.w + (b.w - a.w) * t}
        .normalized();
  }
  float theta = std::acos(d);
  float s = std::sin(theta);
  float wa = std::sin((1 - t) * theta) / s, wb = std::sin(t * theta) / s;
  return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
}

// The absolute value treats q and -q as equal, so the result lies between 0 and 180. The dot
// product is the cosine of half the angle, hence the factor 2.
float angle(Quat a, Quat b) {
  float d = std::min(std::fabs(dot(a.normalized(), b.normalized())), 1.0f);
  return 2.0f * std::acos(d) * kRadToDeg;
}

// The range is above -180 up to and including 180: 270 becomes -90, and -180 becomes 180.
float wrap_degrees(float deg) {
  float d = std::fmod(deg, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  if (d <= -180.0f) d += 360.0f;
  return d;
}

Mat4 Mat4::translation(Vec3 t) {
  Mat4 r;
  r.m[3][0] = t.x;
  r.m[3][1] = t.y;
  r.m[3][2] = t.z;
  return r;
}

Mat4 Mat4::rotation(Quat q) {
  Mat3 m3 = to_mat3(q);
  Mat4 r;
  for (int c = 0; c < 3; ++c)
    for (int row = 0; row < 3; ++row) r.m[c][row] = m3.r[row][c];
  return r;
}

Mat4 Mat4::scaling(Vec3 s) {
  Mat4 r;
  r.m[0][0] = s.x;
  r.m[1][1] = s.y;
  r.m[2][2] = s.z;
  return r;
}

// Equals translation * rotation * scaling without the two products: scaling first means
// multiplying each rotation column by its axis's factor.
Mat4 Mat4::trs(Vec3 t, Quat q, Vec3 s) {
  Mat4 r = rotation(q);
  for (int row = 0; row < 3; ++row) {
    r.m[0][row] *= s.x;
    r.m[1][row] *= s.y;
    r.m[2][row] *= s.z;
  }
  r.m[3][0] = t.x;
  r.m[3][1] = t.y;
  r.m[3][2] = t.z;
  return r;
}

// Looks along +z: `m[2][3]` copies view z into w for the later divide, and depth runs from -1 at
// `near` to 1 at `far`. With near 1 and far 3 the z row is 2z - 3, so z = 1 gives -1/1 and z = 3
// gives 3/3. `near` and `far` must differ.
Mat4 Mat4::perspective(float fov_y_deg, float aspect, float near, float far) {
  float f = 1.0f / std::tan(fov_y_deg * kDegToRad * 0.5f);
  Mat4 r;
  r.m[0][0] = f / aspect;
  r.m[1][1] = f;
  r.m[2][2] = (far + near) / (far - near);
  r.m[2][3] = 1.0f;
  r.m[3][2] = -2.0f * far * near / (far - near);
  r.m[3][3] = 0.0f;
  return r;
}

// Maps world to view space: the camera axes become rows, which inverts the rotation, and the dot
// products move `eye` to the origin. From (0, 0, -5) towards the origin, the origin lands at z =
// 5. `up` must not be parallel to the view direction.
Mat4 Mat4::look_at(Vec3 eye, Vec3 target, Vec3 up) {
  Vec3 f = (target - eye).normalized();
  Vec3 r = cross(up, f).normalized();
  Vec3 u = cross(f, r);
  Mat4 v;
  v.m[0][0] = r.x;
  v.m[1][0] = r.y;
  v.m[2][0] = r.z;
  v.m[0][1] = u.x;
  v.m[1][1] = u.y;
  v.m[2][1] = u.z;
  v.m[0][2] = f.x;
  v.m[1][2] = f.y;
  v.m[2][2] = f.z;
  v.m[3][0] = -dot(r, eye);
  v.m[3][1] = -dot(u, eye);
  v.m[3][2] = -dot(f, eye);
  return v;
}

// The product applies `b` first, then this matrix.
Mat4 Mat4::operator*(const Mat4& b) const {
  Mat4 r;
  for (int c = 0; c < 4; ++c)
    for (int row = 0; row < 4; ++row) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += m[k][row] * b.m[c][k];
      r.m[c][row] = s;
    }
  return r;
}

Vec4 Mat4::operator*(Vec4 v) const {
  return {m[0][0] * v.x + m[1][0] * v.y + m[2][0] * v.z + m[3][0] * v.w,
          m[0][1] * v.x + m[1][1] * v.y + m[2][1] * v.z + m[3][1] * v.w,
          m[0][2] * v.x + m[1][2] * v.y + m[2][2] * v.z + m[3][2] * v.w,
          m[0][3] * v.x + m[1][3] * v.y + m[2][3] * v.z + m[3][3] * v.w};
}

// Drops w without dividing, so it suits affine matrices, not a perspective one.
Vec3 Mat4::transform_point(Vec3 p) const {
  Vec4 r = *this * Vec4{p.x, p.y, p.z, 1};
  return {r.x, r.y, r.z};
}

// With w = 0 the translation has no effect, as befits directions and offsets.
Vec3 Mat4::transform_vector(Vec3 v) const {
  Vec4 r = *this * Vec4{v.x, v.y, v.z, 0};
  return {r.x, r.y, r.z};
}

// Divides the transposed cofactors by the determinant, reading the matrix as 16 floats in a row.
// The layout does not matter to the formula, because inverting a transposed matrix gives the
// transposed inverse.
Mat4 Mat4::inverse() const {
  const float* a = &m[0][0];
  float inv[16];
  inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
           a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
  inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] -
           a[8] * a[7] * a[14] - a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
  inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
           a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
  inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] -
            a[8] * a[6] * a[13] - a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
  inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] -
           a[9] * a[3] * a[14] - a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
  inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
           a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
  inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
           a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
  inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
            a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
  inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
           a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
  inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
           a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
  inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
            a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
  inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
            a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
  inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
           a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
  inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
           a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
  inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
            a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
  inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
            a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
  float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
  Mat4 r;
  // A nearly singular matrix yields the default Mat4 instead of huge values. The limit is
  // absolute: a uniform scale of 1e-7 has determinant 1e-21 and already falls under it.
  if (std::fabs(det) < 1e-20f) return r;
  float* o = &r.m[0][0];
  for (int i = 0; i < 16; ++i) o[i] = inv[i] / det;
  return r;
}

}  // namespace engine

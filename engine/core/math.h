// Vector, quaternion, matrix and colour types of the engine.
// The world is left-handed with Y up, X right and Z forward; Euler angles are in degrees and
// apply Z first, then X, then Y (roll, pitch, yaw), so a yaw never tilts the horizon.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace engine {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDegToRad = kPi / 180.0f;
constexpr float kRadToDeg = 180.0f / kPi;

struct Vec2 {
  float x = 0, y = 0;
  constexpr Vec2() = default;
  constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
  constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
  constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
  constexpr Vec2 operator-() const { return {-x, -y}; }
  constexpr Vec2& operator+=(Vec2 o) { return *this = *this + o; }
  constexpr Vec2& operator-=(Vec2 o) { return *this = *this - o; }
  constexpr bool operator==(const Vec2&) const = default;
  float length() const { return std::sqrt(x * x + y * y); }
};

struct Vec3 {
  float x = 0, y = 0, z = 0;
  constexpr Vec3() = default;
  constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
  constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
  constexpr Vec3 operator-() const { return {-x, -y, -z}; }
  constexpr Vec3& operator+=(Vec3 o) { return *this = *this + o; }
  constexpr Vec3& operator-=(Vec3 o) { return *this = *this - o; }
  constexpr Vec3& operator*=(float s) { return *this = *this * s; }
  constexpr bool operator==(const Vec3&) const = default;
  // Index 0 gives x, 1 gives y and any other value gives z, with no range check.
  constexpr float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
  constexpr float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }

  static constexpr Vec3 zero() { return {0, 0, 0}; }
  static constexpr Vec3 one() { return {1, 1, 1}; }
  static constexpr Vec3 up() { return {0, 1, 0}; }
  static constexpr Vec3 right() { return {1, 0, 0}; }
  static constexpr Vec3 forward() { return {0, 0, 1}; }

  float length() const { return std::sqrt(x * x + y * y + z * z); }
  constexpr float length_squared() const { return x * x + y * y + z * z; }
  // A length of 1e-12 or less gives the zero vector instead of a division by almost nothing, so
  // the result has a length of about 1 or exactly 0.
  Vec3 normalized() const {
    float l = length();
    return l > 1e-12f ? *this / l : Vec3{};
  }
};

constexpr Vec3 operator*(float s, Vec3 v) { return v * s; }
constexpr float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// Operand order matters: up x forward is right, from (1*1 - 0*0, 0, 0), and swapping the two flips
// the sign.
constexpr Vec3 cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
constexpr Vec3 scale(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
inline float distance(Vec3 a, Vec3 b) { return (a - b).length(); }
// t is not clamped: 0.5 gives the midpoint, and 2 runs past b by the whole distance between them.
constexpr Vec3 lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
constexpr float lerp(float a, float b, float t) { return a + (b - a) * t; }
// Works per component, so the result can be neither input: (1, 5, 2) and (3, 4, 2) give (1, 4, 2).
constexpr Vec3 min(Vec3 a, Vec3 b) {
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
}
constexpr Vec3 max(Vec3 a, Vec3 b) {
  return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
}

struct Vec4 {
  float x = 0, y = 0, z = 0, w = 0;
  constexpr bool operator==(const Vec4&) const = default;
};

struct Quat {
  float x = 0, y = 0, z = 0, w = 1;
  // Exact comparison per component; q and -q turn a vector the same way yet compare unequal.
  constexpr bool operator==(const Quat&) const = default;

  static constexpr Quat identity() { return {0, 0, 0, 1}; }
  // Stores the axis times the sine of half the angle, with the cosine in w: 90 degrees about up
  // gives about (0, 0.707, 0, 0.707). The axis need not be unit length, but a zero axis leaves
  // only w, which is in general not a unit quaternion.
  static Quat angle_axis(float degrees, Vec3 axis) {
    Vec3 n = axis.normalized();
    float h = degrees * kDegToRad * 0.5f;
    float s = std::sin(h);
    return {n.x * s, n.y * s, n.z * s, std::cos(h)};
  }
  // Rotation that applies z, then x, then y (degrees).
  static Quat euler(float x_deg, float y_deg, float z_deg);
  static Quat euler(Vec3 deg) { return euler(deg.x, deg.y, deg.z); }
  // Rotation whose forward is `forward` and whose up is as close to `up` as possible.
  static Quat look_rotation(Vec3 forward, Vec3 up = Vec3::up());

  // Euler angles in degrees, each in [0, 360).
  Vec3 euler_angles() const;

  // Applies b first and then this one: for unit quaternions (a * b) * v equals a * (b * v).
  constexpr Quat operator*(Quat b) const {
    return {w * b.x + x * b.w + y * b.z - z * b.y, w * b.y - x * b.z + y * b.w + z * b.x,
            w * b.z + x * b.y - y * b.x + z * b.w, w * b.w - x * b.x - y * b.y - z * b.z};
  }
  // Rotates v with two cross products and needs a unit quaternion, as nothing divides by the
  // length. For 90 degrees about up and v = (0, 0, 1), t is (1.414, 0, 0), t * w adds (1, 0, 0)
  // and cross(q, t) cancels the old z, leaving (1, 0, 0).
  constexpr Vec3 operator*(Vec3 v) const {
    Vec3 q{x, y, z};
    Vec3 t = cross(q, v) * 2.0f;
    return v + t * w + cross(q, t);
  }
  // Undoes the rotation only for a unit quaternion; inverse also handles other lengths.
  constexpr Quat conjugate() const { return {-x, -y, -z, w}; }
  // Divides by the squared length, so the product with the original is the identity even when the
  // length is not 1. An all-zero quaternion gives the identity.
  Quat inverse() const {
    float n = x * x + y * y + z * z + w * w;
    return n > 0 ? Quat{-x / n, -y / n, -z / n, w / n} : identity();
  }
  Quat normalized() const {
    float n = std::sqrt(x * x + y * y + z * z + w * w);
    return n > 0 ? Quat{x / n, y / n, z / n, w / n} : identity();
  }
};

// For unit quaternions this is the cosine of half the angle from one to the other; when it is
// negative, negating one operand gives the shorter way round.
constexpr float dot(Quat a, Quat b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
Quat slerp(Quat a, Quat b, float t);
// Angle in degrees between two rotations.
float angle(Quat a, Quat b);

// Column-major 4x4 matrix (m[column][row]), as GL expects it.
struct Mat4 {
  float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

  static Mat4 identity() { return {}; }
  static Mat4 translation(Vec3 t);
  static Mat4 rotation(Quat q);
  static Mat4 scaling(Vec3 s);
  static Mat4 trs(Vec3 t, Quat r, Vec3 s);
  // Left-handed perspective mapping view-space z in [near, far] to clip depth [-1, 1].
  static Mat4 perspective(float fov_y_deg, float aspect, float near, float far);
  static Mat4 look_at(Vec3 eye, Vec3 target, Vec3 up);

  Mat4 operator*(const Mat4& b) const;
  Vec4 operator*(Vec4 v) const;
  Vec3 transform_point(Vec3 p) const;
  Vec3 transform_vector(Vec3 v) const;
  Mat4 inverse() const;
};

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  constexpr bool operator==(const Color&) const = default;
  static constexpr Color white() { return {1, 1, 1, 1}; }
  static constexpr Color black() { return {0, 0, 0, 1}; }
  static constexpr Color clear() { return {0, 0, 0, 0}; }
};

// Blends alpha like the other channels, without weighting the colour by it: halfway from clear to
// white is (0.5, 0.5, 0.5, 0.5).
constexpr Color lerp(Color a, Color b, float t) {
  return {lerp(a.r, b.r, t), lerp(a.g, b.g, t), lerp(a.b, b.b, t), lerp(a.a, b.a, t)};
}

// NaN fails both comparisons and comes back unchanged.
constexpr float clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

// Wraps an angle in degrees to (-180, 180].
float wrap_degrees(float deg);

}  // namespace engine

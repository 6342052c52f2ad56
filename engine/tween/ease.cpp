/*
 * Turns a tween's progress t into eased progress with one formula per Ease value, and converts
 * between Ease values and their names. Power and bounce curves come from small helpers: an out
 * curve is its in curve turned round, 1 - f(1 - t), and an in-out curve joins the two at half
 * size. The name table is indexed by the enum's number, so its order must match the declaration of
 * Ease.
 */
#include "engine/tween/ease.h"

#include <array>
#include <cmath>

namespace engine {

namespace {

constexpr float kPiF = 3.14159265358979323846f;
constexpr float kBack = 1.70158f;               // 10% overshoot
constexpr float kBackInOut = kBack * 1.525f;    // the same overshoot over each half
constexpr float kElastic = 2.0f * kPiF / 3.0f;  // period 0.3
// Multiplied by 20t in the formula, this gives a period of 4.5 / 20 = 0.225 in t.
constexpr float kElasticInOut = 2.0f * kPiF / 4.5f;

// Four parabolas that meet at height 1, where t is 1/d, 2/d and 2.5/d, with the last ending at 1.
// For t = 0.5 the second applies: t becomes about -0.0455, and 7.5625 * t * t + 0.75 = 0.765625.
float out_bounce(float t) {
  constexpr float n = 7.5625f;
  constexpr float d = 2.75f;
  if (t < 1.0f / d) return n * t * t;
  if (t < 2.0f / d) {
    t -= 1.5f / d;
    return n * t * t + 0.75f;
  }
  if (t < 2.5f / d) {
    t -= 2.25f / d;
    return n * t * t + 0.9375f;
  }
  t -= 2.625f / d;
  return n * t * t + 0.984375f;
}

float pow_int(float base, int n) {
  float r = 1;
  for (int i = 0; i < n; ++i) r *= base;
  return r;
}

float in_pow(float t, int n) { return pow_int(t, n); }
float out_pow(float t, int n) { return 1 - pow_int(1 - t, n); }
float in_out_pow(float t, int n) {
  // The factor 2^(n-1) makes the halves meet at 0.5: for n = 3, 4 * 0.125. With n = 2, t = 0.25
  // gives 0.125 and t = 0.75 gives 0.875.
  return t < 0.5f ? pow_int(2.0f, n - 1) * pow_int(t, n) : 1 - pow_int(-2 * t + 2, n) / 2;
}

constexpr std::array<std::string_view, kEaseCount> kNames = {
    "Linear",      "InSine",    "OutSine",    "InOutSine",    "InQuad",   "OutQuad",
    "InOutQuad",   "InCubic",   "OutCubic",   "InOutCubic",   "InQuart",  "OutQuart",
    "InOutQuart",  "InQuint",   "OutQuint",   "InOutQuint",   "InExpo",   "OutExpo",
    "InOutExpo",   "InCirc",    "OutCirc",    "InOutCirc",    "InBack",   "OutBack",
    "InOutBack",   "InElastic", "OutElastic", "InOutElastic", "InBounce", "OutBounce",
    "InOutBounce",
};

}  // namespace

float evaluate(Ease ease, float t) {
  // Exact ends, so a finished tween sits exactly on its target whatever the curve's rounding.
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  switch (ease) {
    case Ease::Linear:
      return t;
    case Ease::InSine:
      return 1 - std::cos(t * kPiF / 2);
    case Ease::OutSine:
      return std::sin(t * kPiF / 2);
    case Ease::InOutSine:
      return -(std::cos(kPiF * t) - 1) / 2;
    case Ease::InQuad:
      return in_pow(t, 2);
    case Ease::OutQuad:
      return out_pow(t, 2);
    case Ease::InOutQuad:
      return in_out_pow(t, 2);
    case Ease::InCubic:
      return in_pow(t, 3);
    case Ease::OutCubic:
      return out_pow(t, 3);
    case Ease::InOutCubic:
      return in_out_pow(t, 3);
    case Ease::InQuart:
      return in_pow(t, 4);
    case Ease::OutQuart:
      return out_pow(t, 4);
    case Ease::InOutQuart:
      return in_out_pow(t, 4);
    case Ease::InQuint:
      return in_pow(t, 5);
    case Ease::OutQuint:
      return out_pow(t, 5);
    case Ease::InOutQuint:
      return in_out_pow(t, 5);
    case Ease::InExpo:
      // Near t = 0 this tends to 2^-10, about 0.001, not to 0; the early return above supplies the
      // exact start.
      return std::exp2(10 * t - 10);
    case Ease::OutExpo:
      return 1 - std::exp2(-10 * t);
    case Ease::InOutExpo:
      return t < 0.5f ? std::exp2(20 * t - 10) / 2 : (2 - std::exp2(-20 * t + 10)) / 2;
    case Ease::InCirc:
      return 1 - std::sqrt(1 - t * t);
    case Ease::OutCirc:
      return std::sqrt(1 - (t - 1) * (t - 1));
    case Ease::InOutCirc:
      return t < 0.5f ? (1 - std::sqrt(1 - 4 * t * t)) / 2
                      : (std::sqrt(1 - (-2 * t + 2) * (-2 * t + 2)) + 1) / 2;
    case Ease::InBack:
      // Dips below zero before rising: t = 0.5 gives about -0.088. Callers must accept results
      // outside 0 to 1.
      return (kBack + 1) * t * t * t - kBack * t * t;
    case Ease::OutBack: {
      float u = t - 1;
      return 1 + (kBack + 1) * u * u * u + kBack * u * u;
    }
    case Ease::InOutBack: {
      constexpr float c = kBackInOut;
      if (t < 0.5f) return (4 * t * t * ((c + 1) * 2 * t - c)) / 2;
      float u = 2 * t - 2;
      return (u * u * ((c + 1) * u + c) + 2) / 2;
    }
    case Ease::InElastic:
      return -std::exp2(10 * t - 10) * std::sin((t * 10 - 10.75f) * kElastic);
    case Ease::OutElastic:
      return std::exp2(-10 * t) * std::sin((t * 10 - 0.75f) * kElastic) + 1;
    case Ease::InOutElastic: {
      // Both halves share this sine. At t = 0.5 its argument is -1.125 * 2π / 4.5 = -π/2, so s =
      // -1 and either branch gives 0.5.
      float s = std::sin((20 * t - 11.125f) * kElasticInOut);
      return t < 0.5f ? -(std::exp2(20 * t - 10) * s) / 2 : (std::exp2(-20 * t + 10) * s) / 2 + 1;
    }
    case Ease::InBounce:
      return 1 - out_bounce(1 - t);
    case Ease::OutBounce:
      return out_bounce(t);
    case Ease::InOutBounce:
      return t < 0.5f ? (1 - out_bounce(1 - 2 * t)) / 2 : (1 + out_bounce(2 * t - 1)) / 2;
  }
  // Reached only by a value that matches no case, which then behaves as linear.
  return t;
}

std::string_view ease_name(Ease ease) {
  auto i = static_cast<std::size_t>(ease);
  // A number outside the table gives an empty view instead of reading past its end.
  return i < kNames.size() ? kNames[i] : std::string_view{};
}

// Compares exactly, including case, and an unknown name gives nullopt. The index found is the
// enum's number, the reverse of ease_name().
std::optional<Ease> parse_ease(std::string_view name) {
  for (std::size_t i = 0; i < kNames.size(); ++i)
    if (kNames[i] == name) return static_cast<Ease>(i);
  return std::nullopt;
}

}  // namespace engine

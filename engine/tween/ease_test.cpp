/*
 * Checks the easing curves against a table of precomputed values and checks the conversion between
 * curves and their names. The table drives both halves: each row becomes one parameterised test of
 * evaluate, and a plain test walks the same rows through ease_name and parse_ease. Rows also take
 * their test names from ease_name, so a wrong name shows up in the test listing too.
 */
#include "engine/tween/ease.h"

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>

using namespace engine;

namespace {

struct Case {
  Ease ease;
  // The four times fall one in each arc of OutBounce, whose arcs meet at about 0.364, 0.727 and
  // 0.909, so each branch of it is sampled.
  std::array<float, 4> at;  // values at 0.25, 0.5, 0.75 and 0.95
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case;
// without it a failure prints raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << ease_name(c.ease); }

// Values of the textbook formulas, worked out apart from this code (in double precision).
const Case kCases[] = {
    {Ease::Linear, {0.25f, 0.5f, 0.75f, 0.95f}},
    {Ease::InSine, {0.076120467f, 0.29289322f, 0.61731657f, 0.9215409f}},
    {Ease::OutSine, {0.38268343f, 0.70710678f, 0.92387953f, 0.99691733f}},
    {Ease::InOutSine, {0.14644661f, 0.5f, 0.85355339f, 0.99384417f}},
    {Ease::InQuad, {0.0625f, 0.25f, 0.5625f, 0.9025f}},
    {Ease::OutQuad, {0.4375f, 0.75f, 0.9375f, 0.9975f}},
    {Ease::InOutQuad, {0.125f, 0.5f, 0.875f, 0.995f}},
    {Ease::InCubic, {0.015625f, 0.125f, 0.421875f, 0.857375f}},
    {Ease::OutCubic, {0.578125f, 0.875f, 0.984375f, 0.999875f}},
    {Ease::InOutCubic, {0.0625f, 0.5f, 0.9375f, 0.9995f}},
    {Ease::InQuart, {0.00390625f, 0.0625f, 0.31640625f, 0.81450625f}},
    {Ease::OutQuart, {0.68359375f, 0.9375f, 0.99609375f, 0.99999375f}},
    {Ease::InOutQuart, {0.03125f, 0.5f, 0.96875f, 0.99995f}},
    {Ease::InQuint, {0.0009765625f, 0.03125f, 0.23730469f, 0.77378094f}},
    {Ease::OutQuint, {0.76269531f, 0.96875f, 0.99902344f, 0.99999969f}},
    {Ease::InOutQuint, {0.015625f, 0.5f, 0.984375f, 0.999995f}},
    {Ease::InExpo, {0.0055242717f, 0.03125f, 0.1767767f, 0.70710678f}},
    {Ease::OutExpo, {0.8232233f, 0.96875f, 0.99447573f, 0.99861893f}},
    {Ease::InOutExpo, {0.015625f, 0.5f, 0.984375f, 0.99902344f}},
    {Ease::InCirc, {0.031754163f, 0.1339746f, 0.33856217f, 0.6877501f}},
    {Ease::OutCirc, {0.66143783f, 0.8660254f, 0.96824584f, 0.99874922f}},
    {Ease::InOutCirc, {0.066987298f, 0.5f, 0.9330127f, 0.99749372f}},
    {Ease::InBack, {-0.064136563f, -0.0876975f, 0.18259031f, 0.7805912f}},
    {Ease::OutBack, {0.81740969f, 1.0876975f, 1.0641366f, 1.0039163f}},
    {Ease::InOutBack, {-0.099681844f, 0.5f, 1.0996818f, 1.0111771f}},
    {Ease::InElastic, {-0.0055242717f, -0.015625f, 0.088388348f, 0.35355339f}},
    {Ease::OutElastic, {0.91161165f, 1.015625f, 1.0055243f, 0.99930947f}},
    {Ease::InOutElastic, {0.011969444f, 0.5f, 0.98803056f, 0.99902344f}},
    {Ease::InBounce, {0.02734375f, 0.234375f, 0.52734375f, 0.98109375f}},
    {Ease::OutBounce, {0.47265625f, 0.765625f, 0.97265625f, 0.98453125f}},
    {Ease::InOutBounce, {0.1171875f, 0.5f, 0.8828125f, 0.9940625f}},
};

class EaseCurve : public ::testing::TestWithParam<Case> {};

TEST_P(EaseCurve, MatchesTheTextbookFormulaAndEndsExactly) {
  const Case& c = GetParam();
  // Exact equality is meant: the bare InExpo formula gives 2^-10, about 0.00098, at 0, which would
  // make a tween jump at its start.
  EXPECT_EQ(evaluate(c.ease, 0.0f), 0.0f);
  EXPECT_EQ(evaluate(c.ease, 1.0f), 1.0f);
  // Same order as Case::at, since the two are paired by index.
  const float ts[] = {0.25f, 0.5f, 0.75f, 0.95f};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(evaluate(c.ease, ts[i]), c.at[i], 2e-6f) << "t=" << ts[i];
  // Progress outside [0, 1] (a tween before its start or past its end) pins to the ends.
  EXPECT_EQ(evaluate(c.ease, -0.5f), 0.0f);
  EXPECT_EQ(evaluate(c.ease, 1.5f), 1.0f);
}

// GoogleTest accepts only unique names of letters, digits and underscores here, which binds what
// ease_name may return.
INSTANTIATE_TEST_SUITE_P(Penner, EaseCurve, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(ease_name(info.param.ease)); });

TEST(EaseNames, EveryCurveHasItsStandardNameAndParsesBack) {
  // A curve added to the enum without a row fails here, as long as InOutBounce stays last, because
  // kEaseCount is derived from it.
  EXPECT_EQ(std::size(kCases), static_cast<std::size_t>(kEaseCount));
  // An empty optional never equals a curve, so a failed parse fails too.
  for (const Case& c : kCases) EXPECT_EQ(parse_ease(ease_name(c.ease)), c.ease);
  // The round trip would accept any consistent spelling; these literals pin the real one.
  EXPECT_EQ(ease_name(Ease::OutBounce), "OutBounce");
  EXPECT_EQ(ease_name(Ease::InOutBack), "InOutBack");
  // Matching is case-sensitive, and an unknown name yields nullopt rather than the default curve.
  EXPECT_FALSE(parse_ease("outbounce").has_value());
  EXPECT_FALSE(parse_ease("").has_value());
}

TEST(EaseNames, TheDefaultIsOutQuad) { EXPECT_EQ(kDefaultEase, Ease::OutQuad); }

}  // namespace

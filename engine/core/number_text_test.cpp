// The snprintf/strtod fallback held to the standard library's to_chars/from_chars answers.
#include "engine/core/number_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <limits>
#include <random>

namespace {

// to_chars writes no terminating zero, so the returned end pointer sets the length of the string.
std::string std_text(double v) {
  char buf[64];
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}
// Needs its own overload: 0.1f is "0.1" as a float, but widened to double it would need many more
// digits to read back.
std::string std_text(float v) {
  char buf[64];
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}
// The whole text must be used up: "1 " parses as 1 but leaves a space over, so it counts as
// malformed.
std::optional<double> std_parse(std::string_view s) {
  double v = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
  return v;
}

TEST(NumberText, WritesWhatToCharsWritesForChosenValues) {
  using L = std::numeric_limits<double>;
  // Includes values on both sides of the switch in notation: 0.0001 becomes "1e-04" because that
  // is one character shorter, while 0.00012 ties with "1.2e-04" at seven characters and stays
  // plain.
  const double doubles[] = {1,
                            10,
                            100,
                            0.5,
                            0.1,
                            1.0 / 3,
                            123456789,
                            1e15,
                            1e16,
                            1e17,
                            1e21,
                            1e22,
                            1e23,
                            123.456,
                            1e-5,
                            0.0001,
                            0.00012,
                            5e-324,
                            L::min(),
                            L::max(),
                            L::lowest(),
                            -0.0,
                            0.0,
                            -2.5,
                            9007199254740993.0,
                            4.35,
                            299792458,
                            1.5e300,
                            2e-300,
                            L::infinity(),
                            -L::infinity(),
                            L::quiet_NaN()};
  for (double v : doubles) {
    EXPECT_EQ(engine::fallback::number_text(v), std_text(v)) << v;
    // Also checks the public function, whichever implementation the build selected for it.
    EXPECT_EQ(engine::number_text(v), std_text(v)) << v;
  }
  using F = std::numeric_limits<float>;
  // 16777217 is 2^24 + 1, which a float cannot hold; it rounds to 16777216, so both entries expect
  // the same text.
  const float floats[] = {0.1f,     1.0f / 3, 100.0f,   16777216.0f,   16777217.0f,     1e10f,
                          3.14159f, 1e-7f,    F::min(), F::max(),      F::denorm_min(), -0.0f,
                          2.5f,     0.3f,     -1e38f,   F::infinity(), F::quiet_NaN()};
  for (float v : floats) EXPECT_EQ(engine::fallback::number_text(v), std_text(v)) << v;
}

// Random bit patterns cover every exponent, subnormals, and the powers of two where the gap to
// the next smaller number is half the gap to the next larger.
TEST(NumberText, WritesWhatToCharsWritesForRandomBitPatterns) {
  // The fixed seed draws the same values on each run, so a failure can be repeated.
  std::mt19937_64 random(7);
  int mismatches = 0;
  // EXPECT_EQ does not stop the test, so the mismatch count ends the loop before a broken fallback
  // floods the log.
  for (int i = 0; i < 4000 && mismatches < 5; ++i) {
    const auto d = std::bit_cast<double>(random());
    const auto f = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
    // A NaN in either number skips the pair; about 1 in 256 random floats is one, against 1 in
    // 2048 doubles.
    if (std::isnan(d) || std::isnan(f)) continue;  // NaN payloads and signs are not numbers
    const std::string want_d = std_text(d), got_d = engine::fallback::number_text(d);
    const std::string want_f = std_text(f), got_f = engine::fallback::number_text(f);
    if (got_d != want_d) ++mismatches;
    if (got_f != want_f) ++mismatches;
    EXPECT_EQ(got_d, want_d);
    EXPECT_EQ(got_f, want_f);
    // Checks the round trip by itself, without relying on to_chars.
    EXPECT_EQ(std::strtod(got_d.c_str(), nullptr), d) << got_d;
  }
  // From the smallest subnormal, 2^-1074, to the largest finite power of two, so each of the 2098
  // powers a double can hold is tried; ldexp makes them exactly.
  for (int e = -1074; e <= 1023; ++e) {
    const double d = std::ldexp(1.0, e);
    EXPECT_EQ(engine::fallback::number_text(d), std_text(d)) << "2^" << e;
  }
  // The same for float, whose powers of two run from 2^-149 to 2^127.
  for (int e = -149; e <= 127; ++e) {
    const float f = std::ldexp(1.0f, e);
    EXPECT_EQ(engine::fallback::number_text(f), std_text(f)) << "2^" << e;
  }
}

TEST(NumberText, ReadsWhatFromCharsReads) {
  // Each text is judged by what from_chars does with it, so the groups only guide the reader. The
  // last entry is split into two literals because a hex escape would otherwise take in the digit 1
  // that follows.
  const char* const texts[] = {
      // well formed
      "0", "-0", "1", "-1", "0.5", ".5", "5.", "1e5", "1E5", "1e+5", "1e-5", "-2.5e-3",
      "123456789012345678901234567890", "0.000000000000000000000000000000000000000000000001",
      "1.7976931348623157e308", "4.9406564584124654e-324", "2.2250738585072014e-308", "007", "inf",
      "-inf", "infinity", "INF", "nan", "NaN", "-nan", "nan(123)",
      // out of range
      "1e400", "-1e400", "1e-400", "-1e-400", "1.8e308",
      // malformed
      "", "-", "+1", " 1", "1 ", "\t1", "1\n", "1e", "1e+", "e5", ".", "-.", "1..2", "1.2.3",
      "0x10", "0X1p3", "-0x1", "1,5", "1_000", "--1", "-+1", "abc", "in", "infinit", "nan(", "1e5x",
      "12a",
      "\xe2\x88\x92"
      "1"};
  for (const char* t : texts) {
    const std::optional<double> want = std_parse(t);
    const std::optional<double> got = engine::fallback::parse_number(t);
    // Has to be an ASSERT: the lines below dereference got, which must hold a value whenever want
    // does.
    ASSERT_EQ(got.has_value(), want.has_value()) << '"' << t << '"';
    if (!want) continue;
    // NaN compares unequal even to itself, so only being NaN is checked.
    if (std::isnan(*want)) {
      EXPECT_TRUE(std::isnan(*got)) << t;
    } else {
      // Comparing bits tells -0 from 0, which == would treat as equal.
      EXPECT_EQ(std::bit_cast<std::uint64_t>(*got), std::bit_cast<std::uint64_t>(*want)) << t;
    }
    EXPECT_EQ(engine::parse_number(t).has_value(), want.has_value()) << t;
  }
  // Only the given characters count, with no terminating zero after them.
  const std::string_view part = std::string_view("2.5e3", 3);
  // The view covers only "2.5"; reading on into the literal would give 2500.
  EXPECT_EQ(engine::fallback::parse_number(part), std::optional<double>(2.5));
  // A zero byte inside the view ends strtod after the 1, short of the three characters given, so
  // the text is refused. The literal is split because "\05" would be read as one octal escape.
  EXPECT_EQ(engine::fallback::parse_number(std::string_view("1\0"
                                                            "5",
                                                            3)),
            std::nullopt);
}

TEST(NumberText, WrittenNumbersReadBack) {
  std::mt19937_64 random(11);
  for (int i = 0; i < 2000; ++i) {
    const auto d = std::bit_cast<double>(random());
    // Infinities and NaN are left out; a NaN's payload bits would not survive the text.
    if (!std::isfinite(d)) continue;
    const std::optional<double> back =
        engine::fallback::parse_number(engine::fallback::number_text(d));
    ASSERT_TRUE(back.has_value()) << d;
    // Bits rather than values, so a lost sign on zero would also show.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(*back), std::bit_cast<std::uint64_t>(d));
  }
}

}  // namespace

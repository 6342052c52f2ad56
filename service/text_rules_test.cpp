/*
 * Pins down the text checks at their edges. A table of byte sequences drives utf8_length, with
 * valid forms of one to four bytes beside ill-formed neighbours; the other tests cover control
 * characters and the exact messages of check_text, including which complaint wins.
 */
#include "service/text_rules.h"

#include <gtest/gtest.h>

namespace service {
namespace {

struct Utf8Case {
  const char* name;
  std::string text;
  std::optional<std::size_t> length;
};

TEST(TextRules, CountsCodePointsAndRejectsIllFormedUtf8) {
  const Utf8Case cases[] = {
      {"empty", "", 0},
      {"ascii", "Creak", 5},
      {"two-byte", "J\xC3\xBCrgen", 6},               // Jürgen
      {"three-byte", "\xE6\x97\xA5\xE6\x9C\xAC", 2},  // 日本
      {"four-byte", "\xF0\x9F\x91\xBB", 1},           // ghost emoji
      {"highest code point", "\xF4\x8F\xBF\xBF", 1},  // U+10FFFF
      {"past highest code point", "\xF4\x90\x80\x80", std::nullopt},
      {"overlong slash", "\xC0\xAF", std::nullopt},
      {"overlong three-byte", "\xE0\x80\xAF", std::nullopt},
      {"surrogate", "\xED\xA0\x80", std::nullopt},
      {"lone continuation", "a\x80", std::nullopt},
      {"truncated", "\xE6\x97", std::nullopt},
      {"bad continuation", "\xC3\x28", std::nullopt},
  };
  for (const auto& c : cases) {
    // The case name tells which row failed, as the loop shares one expectation.
    EXPECT_EQ(utf8_length(c.text), c.length) << c.name;
  }
}

TEST(TextRules, FindsC0DelAndC1Controls) {
  EXPECT_FALSE(has_control_characters("Night Watch \xC3\xA9"));
  EXPECT_TRUE(has_control_characters("tab\there"));
  // The explicit length of 8 keeps the embedded NUL and what follows; without it the string would
  // end after "nul".
  EXPECT_TRUE(has_control_characters(std::string("nul\0here", 8)));
  EXPECT_TRUE(has_control_characters("del\x7F"));
  EXPECT_TRUE(has_control_characters("c1\xC2\x85"));  // NEXT LINE
  // C2 A0 is U+00A0, the first code point past the C1 range that ends at U+009F.
  EXPECT_FALSE(has_control_characters("nbsp\xC2\xA0"));
}

TEST(TextRules, ExplainsWhatIsWrong) {
  EXPECT_EQ(check_text("Ann", "Display name", 1, 25), std::nullopt);
  EXPECT_EQ(check_text("", "Display name", 1, 25),
            "Display name must be 1 to 25 characters long, not 0");
  // Three characters fit the length, so the control character check is reached.
  EXPECT_EQ(check_text("a\nb", "Display name", 1, 25),
            "Display name must not contain control characters");
  EXPECT_EQ(check_text("\xFF", "Display name", 1, 25), "Display name is not valid UTF-8");
}

}  // namespace
}  // namespace service

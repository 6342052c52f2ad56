/*
 * Runs the decoder over a table of byte strings and checks both the characters it yields and the
 * verdict of valid() on the whole string.
 */
#include "engine/core/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Utf8Case {
  std::string text;
  std::u32string decoded;  // U+FFFD where a byte starts no character
  bool valid;
};

TEST(Utf8Test, DecodesWellFormedTextAndSkipsOneByteAtEachFault) {
  const Utf8Case cases[] = {
      {"abc", U"abc", true},
      {"\xC3\xA9t\xC3\xA9", U"\u00E9t\u00E9", true},
      {"\xF0\x9F\x91\xBB", U"\U0001F47B", true},
      {"\xE2\x82", U"\uFFFD\uFFFD", false},  // truncated
      {"\x80"
       "a",
       U"\uFFFDa", false},                                       // stray continuation byte
      {"\xC0\xAF", U"\uFFFD\uFFFD", false},                      // overlong '/'
      {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD", false},            // a surrogate
      {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD", false},  // past U+10FFFF
  };
  for (const auto& c : cases) {
    std::u32string out;
    char32_t cp;
    // next() moves i on failure too, so the loop ends. "\xE2\x82" yields two U+FFFD: E2 lacks its
    // third byte, then 82 cannot start a character.
    for (std::size_t i = 0; i < c.text.size();)
      out.push_back(engine::utf8::next(c.text, i, cp) ? cp : U'\uFFFD');
    EXPECT_EQ(out, c.decoded) << c.text;
    EXPECT_EQ(engine::utf8::valid(c.text), c.valid) << c.text;
  }
}

}  // namespace

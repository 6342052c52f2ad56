// UTF-8 decoding shared by everything that walks text one character at a time.
#pragma once

#include <cstddef>
#include <string_view>

namespace engine::utf8 {

// Decodes the character at s[i]. On success stores it in `cp`, moves `i` past it and returns
// true. A byte that does not start a well-formed character (a stray continuation byte, a
// truncated sequence, an overlong form, a surrogate, a value past U+10FFFF) returns false and
// moves `i` past that one byte only, so decoding can go on from the next.
inline bool next(std::string_view s, std::size_t& i, char32_t& cp) {
  auto c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) {
    cp = c;
    ++i;
    return true;
  }
  std::size_t extra;
  if ((c & 0xE0) == 0xC0) {
    extra = 1;
    cp = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    extra = 2;
    cp = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    extra = 3;
    cp = c & 0x07;
  } else {
    ++i;
    return false;
  }
  for (std::size_t k = 1; k <= extra; ++k) {
    if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) {
      ++i;
      return false;
    }
    cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  }
  static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
  if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return false;
  }
  i += extra + 1;
  return true;
}

inline bool valid(std::string_view s) {
  char32_t cp;
  for (std::size_t i = 0; i < s.size();)
    if (!next(s, i, cp)) return false;
  return true;
}

}  // namespace engine::utf8

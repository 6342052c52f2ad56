// UTF-8 decoding after the Unicode standard's table of well-formed byte sequences.
#include "service/text_rules.h"

#include <cstdint>

namespace service {
namespace {

// Decodes the code point at text[i], advancing i; returns nullopt on an ill-formed sequence.
std::optional<char32_t> decode(std::string_view text, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[k]); };
  // Needs i < text.size(), which both calling loops check.
  const std::uint8_t lead = byte(i);
  if (lead < 0x80) {
    ++i;
    return lead;
  }
  std::size_t extra;
  char32_t value;
  std::uint8_t low = 0x80, high = 0xBF;  // allowed range of the first continuation byte
  // 0xC0 and 0xC1 are left out because they could only start overlong forms; 0x80 to 0xBF cannot
  // lead at all.
  if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2;
    value = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3;
    value = lead & 0x07;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // past U+10FFFF
  } else {
    return std::nullopt;
  }
  // i still stands on the lead byte, so the lead counts among the bytes left: E6 97 leaves 2 with
  // extra = 2 and is refused before byte(i + 2) could read past the end.
  if (text.size() - i <= extra) return std::nullopt;
  for (std::size_t k = 1; k <= extra; ++k) {
    const std::uint8_t b = byte(i + k);
    if (b < (k == 1 ? low : 0x80) || b > (k == 1 ? high : 0xBF)) return std::nullopt;
    // Each continuation byte adds six bits: C3 BC gives 0x03, then 0x03 << 6 | 0x3C = 0xFC, which
    // is ü.
    value = (value << 6) | (b & 0x3F);
  }
  // Moves only on success; after nullopt i is unchanged, so a caller that went on would loop
  // forever.
  i += extra + 1;
  return value;
}

}  // namespace

std::optional<std::size_t> utf8_length(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++count) {
    if (!decode(text, i)) return std::nullopt;
  }
  return count;
}

bool has_control_characters(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto c = decode(text, i);
    // An ill-formed sequence also answers true, which ends the loop.
    if (!c || *c < 0x20 || (*c >= 0x7F && *c <= 0x9F)) return true;
  }
  return false;
}

std::optional<std::string> check_text(std::string_view text, std::string_view what,
                                      std::size_t min_length, std::size_t max_length) {
  const std::string name(what);
  // Validity comes first, since has_control_characters relies on it and a length in characters
  // exists only for valid text. Both bounds are inclusive.
  const auto length = utf8_length(text);
  if (!length) return name + " is not valid UTF-8";
  if (*length < min_length || *length > max_length) {
    return name + " must be " +
           (min_length == max_length
                ? std::to_string(min_length)
                : std::to_string(min_length) + " to " + std::to_string(max_length)) +
           " characters long, not " + std::to_string(*length);
  }
  if (has_control_characters(text)) return name + " must not contain control characters";
  return std::nullopt;
}

}  // namespace service

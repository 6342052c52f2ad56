// Numbers to and from text in the shortest form that reads back exactly, the same on every
// standard library: where floating-point to_chars/from_chars are missing (emscripten's), the
// fallback below builds the same answers from snprintf and strtod. The fallback is always
// compiled, so tests on the desktop hold it to the standard library's answers; defining
// CREAK_NUMBER_TEXT_FALLBACK makes the plain functions use it everywhere.
#pragma once

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace engine {

namespace fallback {

namespace detail {

// The fewest significant digits (and the decimal exponent) of `value` that read back as it
// through `read_back`: "15" and 2 for 150. At each length the nearest decimal comes first; at a
// power of two the gap below is half the gap above, so its neighbour may read back where it
// does not.
template <class T, class ReadBack>
void shortest_digits(T value, int max_digits, ReadBack read_back, std::string& digits,
                     int& exponent) {
  char buf[64];
  unsigned long long mantissa = 0;
  int scale = 0;  // value ~ mantissa * 10^scale
  for (int count = 1; count <= max_digits; ++count) {
    std::snprintf(buf, sizeof buf, "%.*e", count - 1, static_cast<double>(value));
    mantissa = 0;
    const char* p = buf;
    for (; *p != 'e'; ++p)
      if (*p != '.') mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
    scale = std::atoi(p + 1) - (count - 1);
    if (count == max_digits) break;  // enough digits always read back
    bool found = false;
    for (unsigned long long candidate : {mantissa, mantissa + 1, mantissa - 1}) {
      std::snprintf(buf, sizeof buf, "%llue%d", candidate, scale);
      if (read_back(buf) == value) {
        mantissa = candidate;
        found = true;
        break;
      }
    }
    if (found) break;
  }
  digits = std::to_string(mantissa);
  while (digits.size() > 1 && digits.back() == '0') {
    digits.pop_back();
    ++scale;
  }
  exponent = scale + static_cast<int>(digits.size()) - 1;
}

// The digits in plain or scientific notation, whichever is shorter (plain on a tie), as
// std::to_chars writes a number without a format.
// A whole number in plain notation is written to its units: of the texts of that length the
// one nearest the value, 2199023255552 rather than 2199023300000.
inline std::string place(bool negative, double magnitude, const std::string& digits, int exponent) {
  const int count = static_cast<int>(digits.size());
  std::string fixed;
  if (exponent >= count - 1) {
    char whole[400];
    std::snprintf(whole, sizeof whole, "%.0f", magnitude);
    fixed = whole;
  } else if (exponent >= 0) {
    fixed = digits.substr(0, static_cast<std::size_t>(exponent + 1)) + "." +
            digits.substr(static_cast<std::size_t>(exponent + 1));
  } else {
    fixed = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  }
  std::string scientific = digits.substr(0, 1);
  if (count > 1) scientific += "." + digits.substr(1);
  char exp[16];
  std::snprintf(exp, sizeof exp, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
  scientific += exp;
  std::string out = negative ? "-" : "";
  return out + (fixed.size() <= scientific.size() ? fixed : scientific);
}

template <class T>
std::string special(T value) {
  if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  return std::signbit(value) ? "-0" : "0";
}

}  // namespace detail

// The shortest text that reads back as `value`, as std::to_chars(first, last, value) writes it.
inline std::string number_text(double value) {
  if (!std::isfinite(value) || value == 0) return detail::special(value);
  std::string digits;
  int exponent = 0;
  detail::shortest_digits(
      std::fabs(value), 17, [](const char* s) { return std::strtod(s, nullptr); }, digits,
      exponent);
  return detail::place(value < 0, std::fabs(static_cast<double>(value)), digits, exponent);
}

inline std::string number_text(float value) {
  if (!std::isfinite(value) || value == 0) return detail::special(value);
  std::string digits;
  int exponent = 0;
  detail::shortest_digits(
      std::fabs(value), 9, [](const char* s) { return std::strtof(s, nullptr); }, digits, exponent);
  return detail::place(value < 0, std::fabs(static_cast<double>(value)), digits, exponent);
}

// The whole of `text` as a number, on std::from_chars's rules: a leading '-' but no '+', no
// white space, no hexadecimal, "inf" and "nan" allowed; nothing for malformed text or for a
// number out of the double's range.
inline std::optional<double> parse_number(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::string_view body = text[0] == '-' ? text.substr(1) : text;
  if (body.empty()) return std::nullopt;
  const char c = body[0];
  const bool digit_or_point = (c >= '0' && c <= '9') || c == '.';
  const bool word = c == 'i' || c == 'I' || c == 'n' || c == 'N';
  if (!digit_or_point && !word) return std::nullopt;  // white space, signs, anything else
  // from_chars reads "0x1p3" as the 0 before the x, which leaves text over.
  if (body.size() > 1 && c == '0' && (body[1] == 'x' || body[1] == 'X')) return std::nullopt;
  const std::string copy(text);  // strtod needs the terminating zero
  char* end = nullptr;
  errno = 0;
  const double value = std::strtod(copy.c_str(), &end);
  if (end != copy.c_str() + copy.size()) return std::nullopt;
  if (errno == ERANGE && (std::isinf(value) || value == 0)) return std::nullopt;
  return value;
}

}  // namespace fallback

#if defined(__cpp_lib_to_chars) && !defined(CREAK_NUMBER_TEXT_FALLBACK)

inline std::string number_text(double value) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}

inline std::string number_text(float value) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}

inline std::optional<double> parse_number(std::string_view text) {
  double value = 0;
  auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

#else

inline std::string number_text(double value) { return fallback::number_text(value); }
inline std::string number_text(float value) { return fallback::number_text(value); }
inline std::optional<double> parse_number(std::string_view text) {
  return fallback::parse_number(text);
}

#endif

}  // namespace engine

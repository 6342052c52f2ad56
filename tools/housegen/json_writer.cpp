/*
 * Lays out JSON by trying the compact form first: a container that fits between the current column
 * and the width stays flat, otherwise it opens and its members are tried in turn. Scalars and
 * empty containers stay flat.
 */
#include "tools/housegen/json_writer.h"

namespace housegen {

namespace {

void write(const Json& v, std::string& out, std::size_t indent, std::size_t column,
           std::size_t width) {
  std::string flat = v.dump();
  if (!v.is_structured() || v.empty() || column + flat.size() <= width) {
    out += flat;
    return;
  }
  const std::string pad(indent + 2, ' ');
  const bool object = v.is_object();
  out += object ? "{\n" : "[\n";
  std::size_t i = 0;
  for (auto it = v.begin(); it != v.end(); ++it, ++i) {
    out += pad;
    std::size_t at = indent + 2;
    if (object) {
      std::string key = Json(it.key()).dump() + ": ";
      out += key;
      // The key uses up width too: "long": two levels' worth of indent in moves its value from
      // column 2 to 10.
      at += key.size();
    }
    write(*it, out, indent + 2, at, width);
    out += i + 1 < v.size() ? ",\n" : "\n";
  }
  out += std::string(indent, ' ');
  out += object ? "}" : "]";
}

}  // namespace

std::string write_json(const Json& value, std::size_t width) {
  std::string out;
  write(value, out, 0, 0, width);
  out += "\n";
  return out;
}

}  // namespace housegen

// The house description a designer edits: one entry per line, a kind, an optional name and
// key=value attributes. This file reads that text into entries with their line numbers so the
// builder can say exactly where a problem lies.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace housegen {

struct SourceProblem {
  std::string file;
  int line = 0;
  std::string message;
  std::string text() const;
};

// One line of a house file: `kind [name] [key=value | flag]...`. Values keep their text; the
// accessors below read them as numbers, vectors or point lists and record a problem when the
// text does not fit.
struct Entry {
  std::string file;
  int line = 0;
  std::string kind;
  std::string name;  // empty when the line has none
  std::map<std::string, std::string> attrs;
  std::vector<std::string> flags;

  bool has(const std::string& key) const { return attrs.count(key) != 0; }
  bool flag(std::string_view word) const;
};

class Reader {
 public:
  explicit Reader(std::vector<SourceProblem>& problems) : problems_(&problems) {}

  std::string text(const Entry& e, const std::string& key, std::string fallback = "") const;
  double number(const Entry& e, const std::string& key, double fallback) const;
  double number(const Entry& e, const std::string& key) const;  // required
  // "x,y,z"; a two-number value "x,z" puts `y` in the middle.
  std::array<double, 3> vec3(const Entry& e, const std::string& key, double y = 0) const;
  std::array<double, 3> vec3(const Entry& e, const std::string& key,
                             std::array<double, 3> fallback) const;
  // "x,z"
  std::array<double, 2> vec2(const Entry& e, const std::string& key) const;
  // "x,z x,z ..." separated by ";"; each point may carry a height "x,y,z".
  std::vector<std::array<double, 3>> points(const Entry& e, const std::string& key,
                                            double y = 0) const;
  void problem(const Entry& e, std::string message) const;

 private:
  std::optional<std::vector<double>> numbers(const Entry& e, const std::string& key,
                                             const std::string& text) const;
  std::vector<SourceProblem>* problems_;
};

// Splits the text into entries. Blank lines and lines starting with '#' are skipped; a value
// may be a double-quoted string with \" and \\ escapes.
std::vector<Entry> parse_source(std::string_view text, const std::string& file,
                                std::vector<SourceProblem>& problems);

}  // namespace housegen

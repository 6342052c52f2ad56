/*
 * Turns the text of a house description into entries, then converts their attribute values when
 * asked. parse_source walks the lines and next_token cuts each one into words, so every attribute
 * is still plain text when parsing ends. Reader does the conversion later: number, vec2, vec3 and
 * points all go through numbers, which splits at commas, and then check how many numbers came
 * back. Bad text stops neither stage. It adds a problem to the caller's list and a fallback takes
 * its place, so one run can report several mistakes.
 */
#include "tools/housegen/house_source.h"

#include <charconv>
#include <sstream>

namespace housegen {

std::string SourceProblem::text() const {
  // A line number of 0, the default, is left out of the text: "t.house: ..." instead of
  // "t.house:5: ...".
  if (line <= 0) return file + ": " + message;
  return file + ":" + std::to_string(line) + ": " + message;
}

bool Entry::flag(std::string_view word) const {
  for (const auto& f : flags)
    if (f == word) return true;
  return false;
}

namespace {

// Reads one token starting at `i`; quoted parts are unescaped. False on an unclosed quote.
bool next_token(std::string_view line, std::size_t& i, std::string& out, bool& ok, bool& quoted) {
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  // A '#' opens a comment only where a token would start; in a=1#2 it belongs to the value.
  if (i >= line.size() || line[i] == '#') return false;
  out.clear();
  ok = true;
  // Only a leading quote counts: name="Test House" is not quoted in this sense, though the loop
  // below still strips its quotes and keeps its space.
  quoted = line[i] == '"';
  while (i < line.size() && line[i] != ' ' && line[i] != '\t') {
    if (line[i] == '"') {
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char c = line[i++];
        if (c == '"') {
          closed = true;
          break;
        }
        if (c == '\\' && i < line.size()) c = line[i++];
        out += c;
      }
      if (!closed) ok = false;
    } else {
      out += line[i++];
    }
  }
  return true;
}

}  // namespace

std::vector<Entry> parse_source(std::string_view text, const std::string& file,
                                std::vector<SourceProblem>& problems) {
  std::vector<Entry> entries;
  int number = 0;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++number;
    start = end + 1;

    Entry e;
    e.file = file;
    e.line = number;
    std::size_t i = 0;
    std::string token;
    bool ok = true;
    bool first = true;
    bool quoted = false;
    while (next_token(line, i, token, ok, quoted)) {
      // The rest of the line is dropped, but the entry keeps what was read before the open quote,
      // provided its kind was among it.
      if (!ok) {
        problems.push_back({file, number, "a quoted value is not closed"});
        break;
      }
      if (first) {
        e.kind = token;
        first = false;
        continue;
      }
      // A token that starts with a quote is a name or flag even when it holds "=".
      std::size_t eq = quoted ? std::string::npos : token.find('=');
      // With eq > 0 a token such as "=x" has no key and becomes a name or flag.
      if (eq != std::string::npos && eq > 0) {
        std::string key = token.substr(0, eq);
        if (e.attrs.count(key))
          problems.push_back({file, number, "\"" + key + "\" is given twice"});
        // After a duplicate is reported, the later value replaces the earlier one.
        e.attrs[key] = token.substr(eq + 1);
      } else if (e.name.empty() && e.attrs.empty() && e.flags.empty()) {
        // A name has to come before any attribute or flag: in "prop lever at=0,0 interactable" the
        // last word is a flag, not a name.
        e.name = token;
      } else {
        e.flags.push_back(token);
      }
    }
    if (!e.kind.empty()) entries.push_back(std::move(e));
    // A text that ends in a newline takes one more pass with an empty line, which adds no entry.
    if (end == text.size()) break;
  }
  return entries;
}

void Reader::problem(const Entry& e, std::string message) const {
  // problems_ points at the list given to the constructor, so that list must outlive the Reader.
  problems_->push_back(
      {e.file, e.line, e.kind + (e.name.empty() ? "" : " " + e.name) + ": " + std::move(message)});
}

std::string Reader::text(const Entry& e, const std::string& key, std::string fallback) const {
  auto it = e.attrs.find(key);
  return it == e.attrs.end() ? fallback : it->second;
}

std::optional<std::vector<double>> Reader::numbers(const Entry& e, const std::string& key,
                                                   const std::string& text) const {
  std::vector<double> out;
  std::size_t i = 0;
  // The <= lets a trailing comma reach an empty part, so "1,2," is rejected instead of passing as
  // two numbers.
  while (i <= text.size()) {
    std::size_t comma = text.find(',', i);
    if (comma == std::string::npos) comma = text.size();
    std::string part = text.substr(i, comma - i);
    double v = 0;
    auto [p, ec] = std::from_chars(part.data(), part.data() + part.size(), v);
    // from_chars stops at the first character it cannot use, so without the end check "1x" would
    // read as 1.
    if (part.empty() || ec != std::errc() || p != part.data() + part.size()) {
      problem(e, "\"" + key + "\" must be numbers separated by commas, not \"" + text + "\"");
      return std::nullopt;
    }
    out.push_back(v);
    if (comma == text.size()) break;
    i = comma + 1;
  }
  return out;
}

double Reader::number(const Entry& e, const std::string& key, double fallback) const {
  auto it = e.attrs.find(key);
  if (it == e.attrs.end()) return fallback;
  auto v = numbers(e, key, it->second);
  if (!v) return fallback;
  if (v->size() != 1) {
    problem(e, "\"" + key + "\" must be one number, not \"" + it->second + "\"");
    return fallback;
  }
  return (*v)[0];
}

double Reader::number(const Entry& e, const std::string& key) const {
  if (!e.has(key)) problem(e, "\"" + key + "\" is missing");
  // The missing key is already reported; this lookup returns 0 without a second problem.
  return number(e, key, 0.0);
}

std::array<double, 3> Reader::vec3(const Entry& e, const std::string& key,
                                   std::array<double, 3> fallback) const {
  auto it = e.attrs.find(key);
  if (it == e.attrs.end()) return fallback;
  auto v = numbers(e, key, it->second);
  if (!v) return fallback;
  // Two numbers are x and z, and the height comes from the fallback: 6,2 with a fallback height of
  // 0.5 gives 6,0.5,2.
  if (v->size() == 2) return {(*v)[0], fallback[1], (*v)[1]};
  if (v->size() == 3) return {(*v)[0], (*v)[1], (*v)[2]};
  problem(e, "\"" + key + "\" must be x,z or x,y,z, not \"" + it->second + "\"");
  return fallback;
}

std::array<double, 3> Reader::vec3(const Entry& e, const std::string& key, double y) const {
  if (!e.has(key)) problem(e, "\"" + key + "\" is missing");
  return vec3(e, key, std::array<double, 3>{0, y, 0});
}

std::array<double, 2> Reader::vec2(const Entry& e, const std::string& key) const {
  auto it = e.attrs.find(key);
  if (it == e.attrs.end()) {
    problem(e, "\"" + key + "\" is missing");
    return {0, 0};
  }
  auto v = numbers(e, key, it->second);
  if (!v) return {0, 0};
  if (v->size() != 2) {
    problem(e, "\"" + key + "\" must be x,z, not \"" + it->second + "\"");
    return {0, 0};
  }
  return {(*v)[0], (*v)[1]};
}

std::vector<std::array<double, 3>> Reader::points(const Entry& e, const std::string& key,
                                                  double y) const {
  std::vector<std::array<double, 3>> out;
  auto it = e.attrs.find(key);
  if (it == e.attrs.end()) {
    problem(e, "\"" + key + "\" is missing");
    return out;
  }
  std::stringstream in(it->second);
  std::string part;
  while (std::getline(in, part, ';')) {
    auto v = numbers(e, key, part);
    // One bad point discards the whole list, so a caller gets either all the points or none.
    if (!v) return {};
    if (v->size() == 2)
      out.push_back({(*v)[0], y, (*v)[1]});
    else if (v->size() == 3)
      out.push_back({(*v)[0], (*v)[1], (*v)[2]});
    else {
      problem(e, "each point of \"" + key + "\" must be x,z or x,y,z, not \"" + part + "\"");
      return {};
    }
  }
  // Reached with an empty value. A trailing ';' is harmless, since getline yields no part after
  // it.
  if (out.empty()) problem(e, "\"" + key + "\" names no point");
  return out;
}

}  // namespace housegen

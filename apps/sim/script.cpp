/*
 * Turns one line of script text into a Command, or into a message saying why it can't be one. The
 * comment is cut first, then the first word picks a branch, and that branch takes the remaining
 * text either as separate words or, for values, as one piece of JSON. The helpers share a view
 * that shrinks as words are taken from its front, so the order of reads is the order of the
 * arguments. An error string left empty means that the text simply ended, which lets each branch
 * give its own usage message. Nothing here runs a command or checks that a scene, object or type
 * exists.
 */
#include "apps/sim/script.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

namespace engine::sim {

namespace {

// Carriage return counts as blank, so lines from a file with CRLF endings parse the same as
// others.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

// Reads the next word: a run of non-blank characters, or a JSON string in double quotes.
bool next_word(std::string_view& rest, std::string& word, std::string& error) {
  // Leading blanks go first, so an empty view here means the line has ended: the result is false
  // with `error` untouched. Callers tell that apart from a quoting mistake, which also returns
  // false but sets `error`.
  rest = trim(rest);
  word.clear();
  if (rest.empty()) return false;
  if (rest[0] == '"') {
    std::size_t i = 1;
    for (; i < rest.size(); ++i) {
      // The character after a backslash is skipped, so \" does not end the name. A backslash at
      // the very end pushes i past the size, which the check below reports as not closed.
      if (rest[i] == '\\') {
        ++i;
        continue;
      }
      if (rest[i] == '"') break;
    }
    if (i >= rest.size()) {
      error = "a quoted name is not closed";
      return false;
    }
    // The slice includes both quotes, so the JSON parser handles the escapes. With exceptions off,
    // a bad escape gives a discarded value, which is not a string and fails the next check.
    Json parsed = Json::parse(rest.substr(0, i + 1), nullptr, false);
    if (!parsed.is_string()) {
      error = "a quoted name is not a valid JSON string";
      return false;
    }
    word = parsed.get<std::string>();
    rest.remove_prefix(i + 1);
    // Without this, "A"B would be read as two words, A and B.
    if (!rest.empty() && !is_space(rest[0])) {
      error = "a quoted name must be followed by a space";
      return false;
    }
    return true;
  }
  std::size_t end = 0;
  while (end < rest.size() && !is_space(rest[end])) ++end;
  word = std::string(rest.substr(0, end));
  rest.remove_prefix(end);
  return true;
}

bool parse_number(const std::string& word, double& out) {
  if (word.empty()) return false;
  char* end = nullptr;
  out = std::strtod(word.c_str(), &end);
  // The whole word must be used up, so "2x" fails, and so do "inf", "nan" and an overflow such as
  // 1e999, which strtod turns into infinity.
  return end == word.c_str() + word.size() && std::isfinite(out);
}

bool parse_count(const std::string& word, std::int64_t& out) {
  auto r = std::from_chars(word.data(), word.data() + word.size(), out);
  // "1.5" fails because reading stops at the dot, before the end of the word; a number past 64
  // bits fails through r.ec. A negative number is stored in `out` but still returns false.
  return r.ec == std::errc() && r.ptr == word.data() + word.size() && out >= 0;
}

// "[OBJECT:]TYPE.MEMBER" or "asset:NAME.MEMBER".
bool parse_member_target(const std::string& word, Target& t, std::string& error) {
  // Splitting at the last dot, and below at the last colon, lets object names hold both. "Main
  // Camera:Door.SetLevel" gives the member SetLevel, then the object "Main Camera" and the type
  // Door.
  auto dot = word.rfind('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == word.size()) {
    error = "expected [OBJECT:]TYPE.MEMBER or asset:NAME.FIELD, not \"" + word + "\"";
    return false;
  }
  t.member = word.substr(dot + 1);
  std::string head = word.substr(0, dot);
  if (head.rfind("asset:", 0) == 0) {
    if (head.size() == 6) {
      error = "an asset needs a name after \"asset:\"";
      return false;
    }
    t.kind = Target::Kind::Asset;
    // The key keeps its "asset:" prefix, the form that Target::asset holds.
    t.asset = head;
    return true;
  }
  // With no colon the object stays empty, which stands for any object; an empty name written out,
  // as in ":Door.Open", is an error instead.
  auto colon = head.rfind(':');
  t.kind = Target::Kind::Component;
  if (colon != std::string::npos) {
    t.object = head.substr(0, colon);
    t.type = head.substr(colon + 1);
    if (t.object.empty() || t.type.empty()) {
      error = "expected [OBJECT:]TYPE.MEMBER, not \"" + word + "\"";
      return false;
    }
  } else {
    t.type = head;
  }
  return true;
}

bool parse_json(std::string_view text, Json& out, std::string& error) {
  try {
    out = Json::parse(text);
  } catch (const Json::exception& e) {  // parse_error, or out_of_range for a number past double
    std::string what = e.what();
    // The library's messages open with a bracketed exception id; the text after "] " is what a
    // script writer can use.
    if (auto close = what.find("] "); close != std::string::npos) what = what.substr(close + 2);
    error = "the value is not valid JSON: " + what;
    return false;
  }
  return true;
}

bool up_or_down(const std::string& word, bool& down) {
  if (word == "down")
    down = true;
  else if (word == "up")
    down = false;
  else
    return false;
  return true;
}

}  // namespace

// A '#' inside a word, as in "click Button#2", stays. An escaped quote does not end a string, and
// a string that is never closed keeps the rest of the line, so that parse_line can report it. The
// result is a view into `line` and must not outlive it.
std::string_view strip_comment(std::string_view line) {
  bool in_string = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (in_string) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '#' && (i == 0 || is_space(line[i - 1]))) {
      return line.substr(0, i);
    }
  }
  return line;
}

// Each branch fills the local `c`, which reaches the result only at the end. A failure halfway
// therefore returns no command, however much of `c` was set.
ParsedLine parse_line(std::string_view raw, int number) {
  ParsedLine out;
  std::string_view rest = trim(strip_comment(raw));
  std::string word, error;
  if (!next_word(rest, word, error)) {
    out.error = error;
    return out;  // blank or comment
  }
  Command c;
  c.line = number;
  auto fail = [&](std::string message) {
    out.error = std::move(message);
    return out;
  };
  // Reads all the words that are left, even past `max`, so that a quoting error late in the line
  // is still found. It checks only the upper limit; callers test for too few themselves, before
  // they touch args[0].
  auto words = [&](std::size_t max, std::vector<std::string>& into) {
    std::string w;
    while (next_word(rest, w, error)) into.push_back(w);
    return error.empty() && into.size() <= max;
  };
  // A copy, because `word` is used again below for the target or the key.
  const std::string name = word;
  std::vector<std::string> args;

  if (name == "start") {
    c.kind = Command::Kind::Start;
    if (!words(1, args)) return fail(error.empty() ? "start takes at most one scene name" : error);
    if (!args.empty()) c.text = args[0];
  } else if (name == "run") {
    c.kind = Command::Kind::Run;
    if (!words(1, args) || args.size() != 1 || !parse_number(args[0], c.seconds) || c.seconds < 0)
      return fail(error.empty() ? "run takes one number of seconds, 0 or more" : error);
  } else if (name == "frames") {
    c.kind = Command::Kind::Frames;
    if (!words(1, args) || args.size() != 1 || !parse_count(args[0], c.frames))
      return fail(error.empty() ? "frames takes one whole number, 0 or more" : error);
  } else if (name == "click") {
    c.kind = Command::Kind::Click;
    if (!words(1, args) || args.size() != 1)
      return fail(error.empty() ? "click takes one object name (in quotes if it has spaces)"
                                : error);
    c.text = args[0];
  } else if (name == "goto") {
    c.kind = Command::Kind::Goto;
    // The default limit, overwritten only when a second argument is given.
    c.seconds = 30;
    if (!words(2, args) || args.empty() ||
        (args.size() == 2 && (!parse_number(args[1], c.seconds) || c.seconds < 0)))
      return fail(error.empty() ? "goto takes one object name and at most a number of seconds"
                                : error);
    c.text = args[0];
  } else if (name == "face") {
    c.kind = Command::Kind::Face;
    if (!words(1, args) || args.size() != 1)
      return fail(error.empty() ? "face takes one object name (in quotes if it has spaces)"
                                : error);
    c.text = args[0];
  } else if (name == "call" || name == "set") {
    c.kind = name == "call" ? Command::Kind::Call : Command::Kind::Set;
    if (!next_word(rest, word, error))
      return fail(error.empty() ? name + " needs a target [OBJECT:]TYPE.MEMBER" : error);
    if (!parse_member_target(word, c.target, error)) return fail(error);
    // The value is the raw rest of the line, not words, so JSON with blanks inside needs no extra
    // quoting.
    std::string_view value = trim(rest);
    if (c.kind == Command::Kind::Call) {
      if (c.target.kind == Target::Kind::Asset) return fail("call works on components, not assets");
      if (!value.empty()) {
        Json arg = Json::parse(value, nullptr, false);
        // "call A.B two words" passes the string "two words", since that text is not JSON. Text
        // that does parse keeps its JSON type: 3 is a number, while null and [1] are refused
        // below.
        if (arg.is_discarded()) arg = std::string(value);  // a bare word is a string argument
        if (!(arg.is_boolean() || arg.is_number() || arg.is_string()))
          return fail("a method argument must be true, false, a number or a string");
        c.value = std::move(arg);
      }
    } else {
      if (value.empty()) return fail("set needs a JSON value after the target");
      Json v;
      if (!parse_json(value, v, error)) return fail(error);
      c.value = std::move(v);
    }
  } else if (name == "setting") {
    c.kind = Command::Kind::Setting;
    if (!next_word(rest, word, error))
      return fail(error.empty() ? "setting needs a key and a JSON value" : error);
    c.text = word;
    std::string_view value = trim(rest);
    if (value.empty()) return fail("setting needs a JSON value after the key");
    Json v;
    if (!parse_json(value, v, error)) return fail(error);
    // 3000000000 is an integer but above 2147483647, so it is refused; a number with a fraction or
    // exponent counts as a float and skips this range check.
    bool fits_int = v.is_number_integer() && v >= std::numeric_limits<int>::min() &&
                    v <= std::numeric_limits<int>::max();
    if (!(v.is_string() || fits_int || v.is_number_float()))
      return fail("a setting is a JSON string, a whole number that fits 32 bits, or a number");
    c.value = std::move(v);
  } else if (name == "settings") {
    c.kind = Command::Kind::Settings;
    if (!words(0, args)) return fail(error.empty() ? "settings takes nothing" : error);
  } else if (name == "dump") {
    c.kind = Command::Kind::Dump;
    if (!words(2, args) || args.empty())
      return fail(error.empty() ? "dump takes [OBJECT:]TYPE, asset:NAME or object NAME" : error);
    // Tested before the other forms, so "object" as the first word can't name a component type.
    if (args[0] == "object") {
      if (args.size() != 2) return fail("dump object takes one object name");
      c.target.kind = Target::Kind::Object;
      c.target.object = args[1];
    } else if (args.size() != 1) {
      return fail("dump takes [OBJECT:]TYPE, asset:NAME or object NAME");
    } else if (args[0].rfind("asset:", 0) == 0 && args[0].size() > 6) {
      c.target.kind = Target::Kind::Asset;
      c.target.asset = args[0];
    } else {
      const std::string& target_text = args[0];
      auto colon = target_text.rfind(':');
      if (colon != std::string::npos) {
        c.target.object = target_text.substr(0, colon);
        c.target.type = target_text.substr(colon + 1);
      } else {
        c.target.type = target_text;
      }
      if (c.target.type.empty() || (colon != std::string::npos && c.target.object.empty()))
        return fail("dump takes [OBJECT:]TYPE, asset:NAME or object NAME");
    }
  } else if (name == "key") {
    c.kind = Command::Kind::Key;
    if (!words(2, args) || args.size() != 2 || !up_or_down(args[0], c.down))
      return fail(error.empty() ? "key takes down or up and a key name" : error);
    c.text = args[1];
  } else if (name == "pointer") {
    c.kind = Command::Kind::Pointer;
    double x = 0, y = 0;
    if (!words(3, args) || args.size() != 3 || !up_or_down(args[0], c.down) ||
        !parse_number(args[1], x) || !parse_number(args[2], y))
      return fail(error.empty() ? "pointer takes down or up and two numbers, X and Y in pixels"
                                : error);
    c.point = {static_cast<float>(x), static_cast<float>(y)};
  } else if (name == "until") {
    c.kind = Command::Kind::Until;
    c.seconds = 60;
    // An empty text is refused because any log line contains it, so the wait would mean nothing.
    if (!words(2, args) || args.empty() || args[0].empty() ||
        (args.size() == 2 && (!parse_number(args[1], c.seconds) || c.seconds < 0)))
      return fail(error.empty()
                      ? "until takes a text (in quotes if it has spaces) and at most a number of "
                        "seconds, 0 or more"
                      : error);
    c.text = args[0];
  } else if (name == "play") {
    c.kind = Command::Kind::Play;
    // The level travels in `frames`. The upper bound also keeps it within the int that Hooks::play
    // takes.
    if (!words(1, args) || args.size() != 1 || !parse_count(args[0], c.frames) || c.frames < 1 ||
        c.frames > 1000000)
      return fail(error.empty() ? "play takes one level number, 1 or more" : error);
  } else if (name == "quit") {
    c.kind = Command::Kind::Quit;
    if (!words(0, args)) return fail(error.empty() ? "quit takes nothing" : error);
  } else {
    return fail("unknown command \"" + name + "\"");
  }
  out.command = std::move(c);
  return out;
}

}  // namespace engine::sim

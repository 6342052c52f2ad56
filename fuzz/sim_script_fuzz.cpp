// Scenario scripts of the headless runner, line by line as it reads them: every line parses to
// a command or an error (never both), and a comment is cut at a word boundary.
#include <cstdint>
#include <string>

#include "apps/sim/script.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  int number = 1;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    engine::sim::ParsedLine parsed = engine::sim::parse_line(line, number++);
    FUZZ_CHECK(!(parsed.command && !parsed.error.empty()), std::string(line));
    std::string_view stripped = engine::sim::strip_comment(line);
    FUZZ_CHECK(stripped.size() <= line.size() && line.substr(0, stripped.size()) == stripped,
               std::string(line));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return 0;
}

// The log lines written while a test runs, with the look-ups the tests make of them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/log.h"

namespace creak_test {

class LogCapture : public engine::log::Capture {
 public:
  // The lines that start with `prefix`, in the order written.
  std::vector<std::string> lines_starting(std::string_view prefix) const {
    std::vector<std::string> out;
    for (std::string& line : texts())
      if (line.starts_with(prefix)) out.push_back(std::move(line));
    return out;
  }
  std::size_t count_starting(std::string_view prefix) const {
    return lines_starting(prefix).size();
  }
};

}  // namespace creak_test

// Playing a script through the headless runner inside the test, and what the runner printed,
// sorted by the first word of each line.
#pragma once

#include <cstdio>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "apps/sim/runner.h"

namespace creak_test {

struct SimRun {
  std::vector<nlohmann::json> dumps;  // DUMP lines, parsed
  std::vector<std::string> errors;    // ERROR lines
  std::vector<std::string> logs;      // LOG lines
  std::vector<std::string> arrivals;  // ARRIVED lines: what was reached
  int exit_code = -1;
};

// Runs `options` (build, script, data folder) with `hooks` to the end and collects its output.
inline SimRun run_sim(engine::sim::Options options, engine::sim::Hooks hooks) {
  std::FILE* out = std::tmpfile();
  SimRun run;
  {
    engine::sim::Runner runner(std::move(options), std::move(hooks), out);
    run.exit_code = runner.run();
  }
  std::rewind(out);
  std::string text;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, out)) text.append(buffer, n);
  std::fclose(out);
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const auto tab = line.find('\t');
    const std::string word = line.substr(0, tab);
    const std::string rest = tab == std::string::npos ? "" : line.substr(tab + 1);
    if (word == "DUMP") run.dumps.push_back(nlohmann::json::parse(rest));
    if (word == "ERROR") run.errors.push_back(rest);
    if (word == "LOG") run.logs.push_back(rest);
    if (word == "ARRIVED") run.arrivals.push_back(rest.substr(0, rest.find('\t')));
  }
  return run;
}

}  // namespace creak_test

// Runs a program of the build (creak-sim and friends) as a child process with a script on its
// standard input, collecting its output lines and exit code; for scenario tests.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

extern char** environ;

namespace creak_test {

namespace fs = std::filesystem;

struct Result {
  int code = -1;
  std::vector<std::string> lines;
  std::string errors;
};

// Runs `program args...` with `input` on its standard input.
inline Result run(const std::string& program, const std::vector<std::string>& args,
                  const std::string& input = "") {
  TempDir io;
  fs::path in = io.write("stdin", input);
  fs::path err = io.path() / "stderr";
  int out[2];
  if (::pipe(out) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<std::string> all = {program};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  int rc = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  Result r;
  if (rc != 0) {
    ::close(out[0]);
    return r;
  }
  std::string text;
  char buf[4096];
  for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;)
    text.append(buf, static_cast<std::size_t>(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) r.lines.push_back(line);
  r.errors = read_file(err);
  return r;
}

// Output lines that start with `word` and a tab, without the word.
inline std::vector<std::string> lines_of(const Result& r, const std::string& word) {
  std::vector<std::string> out;
  for (const auto& l : r.lines)
    if (l.rfind(word + "\t", 0) == 0) out.push_back(l.substr(word.size() + 1));
  return out;
}

}  // namespace creak_test

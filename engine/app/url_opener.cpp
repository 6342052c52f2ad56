/*
 * Decides which links may be opened and carries out the opening. CheckedUrlOpener::open runs
 * url_refusal first and calls the subclass's launch() only for a link that passes. SystemUrlOpener
 * starts a child process and keeps its pid until the child has been collected, which happens at
 * the next launch, on destruction or in wait_for_children. LoggingUrlOpener just records and logs.
 */
#include "engine/app/url_opener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/core/log.h"

extern char** environ;

namespace engine::app {

std::vector<std::string> default_url_schemes() {
  return {"http", "https", "fb", "twitter", "market", "itms-apps"};
}

std::optional<std::string> url_scheme(std::string_view url) {
  auto colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  std::string scheme;
  for (std::size_t i = 0; i < colon; ++i) {
    char c = url[i];
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    // Digits, plus, minus and dot count only after the first character: "1http" fails at index 0,
    // while "itms-apps" passes with its minus at index 4.
    if (!letter && !(i > 0 && other)) return std::nullopt;
    scheme += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  return scheme;
}

std::optional<std::string> url_refusal(std::string_view url,
                                       const std::vector<std::string>& schemes) {
  // Checked before the scheme, so this reason wins when both apply. The cast matters where char is
  // signed: UTF-8 bytes from 0x80 up would be negative and count as below 0x20.
  for (char c : url)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
      return "a link cannot contain control characters";
  auto scheme = url_scheme(url);
  if (!scheme) return "it is not a link";
  if (std::find(schemes.begin(), schemes.end(), *scheme) == schemes.end()) {
    std::string allowed;
    for (std::size_t i = 0; i < schemes.size(); ++i) allowed += (i ? ", " : "") + schemes[i];
    return "links of the kind \"" + *scheme + ":\" are not opened (allowed: " + allowed + ")";
  }
  return std::nullopt;
}

namespace {

// Control characters in a logged link would break the log's one-line records.
std::string printable(std::string_view url) {
  std::string out;
  for (char c : url) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\x";
      out += kHex[(static_cast<unsigned char>(c) >> 4) & 15];
      out += kHex[static_cast<unsigned char>(c) & 15];
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

bool CheckedUrlOpener::open(std::string_view url) {
  if (auto why = url_refusal(url, schemes_)) {
    log::warning("Refused to open \"" + printable(url) + "\": " + *why + ".");
    return false;
  }
  return launch(std::string(url));
}

SystemUrlOpener::SystemUrlOpener(std::string program, std::vector<std::string> schemes)
    : CheckedUrlOpener(std::move(schemes)), program_(std::move(program)) {}

SystemUrlOpener::~SystemUrlOpener() { reap_finished(); }

bool SystemUrlOpener::launch(const std::string& url) {
  reap_finished();
  std::string program = program_;
  // The argument vector needs writable char pointers, hence the local copies.
  std::string argument = url;
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = 0;
  int rc = ::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
  // posix_spawnp returns the error number itself, so strerror gets rc and not errno.
  if (rc != 0) {
    log::error("Could not start " + program_ + " to open \"" + url + "\": " + std::strerror(rc) +
               ".");
    return false;
  }
  children_.push_back(pid);
  return true;
}

void SystemUrlOpener::reap_finished() {
  std::erase_if(children_, [](pid_t pid) {
    int status = 0;
    pid_t r = ::waitpid(pid, &status, WNOHANG);
    // waitpid with WNOHANG gives 0 for a child still running, which stays listed. ECHILD means
    // there is no such child left to collect, so its pid is dropped too.
    return r == pid || (r < 0 && errno == ECHILD);
  });
}

void SystemUrlOpener::wait_for_children() {
  for (pid_t pid : children_) {
    int status = 0;
    // A signal can interrupt the wait before the child ends, so EINTR tries again.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  children_.clear();
}

bool LoggingUrlOpener::launch(const std::string& url) {
  opened_.push_back(url);
  log::info("Opening URL: " + url);
  return true;
}

}  // namespace engine::app

// Opening links through the system. The game hands a URL to the installed opener; the desktop
// opener starts the system's opener program with an argument vector (never a shell) and only
// for web links and the app-link schemes the game uses. Everything else is refused and logged.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::app {

class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  // Returns whether the link was handed on.
  virtual bool open(std::string_view url) = 0;
};

// http, https and the app links the game opens: fb, twitter, market, itms-apps.
std::vector<std::string> default_url_schemes();

// The lower-cased scheme of `url` ("https" for "HTTPS://x"), or nothing when it has none.
std::optional<std::string> url_scheme(std::string_view url);

// Why `url` must not be opened with these schemes allowed, or nothing when it may.
std::optional<std::string> url_refusal(std::string_view url,
                                       const std::vector<std::string>& schemes);

// Checks each link against the allowed schemes, logs a refusal, and hands the rest to launch().
class CheckedUrlOpener : public UrlOpener {
 public:
  explicit CheckedUrlOpener(std::vector<std::string> schemes = default_url_schemes())
      : schemes_(std::move(schemes)) {}
  bool open(std::string_view url) final;
  const std::vector<std::string>& schemes() const { return schemes_; }

 protected:
  virtual bool launch(const std::string& url) = 0;

 private:
  std::vector<std::string> schemes_;
};

// The desktop opener: runs `program url` (xdg-open by default) as a child process.
class SystemUrlOpener final : public CheckedUrlOpener {
 public:
  explicit SystemUrlOpener(std::string program = "xdg-open",
                           std::vector<std::string> schemes = default_url_schemes());
  ~SystemUrlOpener() override;
  // Waits for every child started so far (tests use it; the game never needs to).
  void wait_for_children();

 protected:
  bool launch(const std::string& url) override;

 private:
  void reap_finished();
  std::string program_;
  std::vector<pid_t> children_;
};

// Opens nothing: records and logs each allowed link ("Opening URL: <url>"). For headless runs.
class LoggingUrlOpener final : public CheckedUrlOpener {
 public:
  using CheckedUrlOpener::CheckedUrlOpener;
  const std::vector<std::string>& opened() const { return opened_; }

 protected:
  bool launch(const std::string& url) override;

 private:
  std::vector<std::string> opened_;
};

// Records every link it is given, allowed or not. For tests of code that opens links.
class RecordingUrlOpener final : public UrlOpener {
 public:
  bool open(std::string_view url) override {
    opened.emplace_back(url);
    return true;
  }
  std::vector<std::string> opened;
};

}  // namespace engine::app

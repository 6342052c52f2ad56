// The engine log: info, warning and error lines fanned out to sinks (console, file, an in-memory
// capture for tests). Each line carries the frame and times of the world it was written in.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine::log {

enum class Level { Info, Warning, Error };

std::string_view level_name(Level level);

struct Record {
  Level level = Level::Info;
  std::string text;
  std::int64_t frame = 0;
  double time = 0;
  double realtime = 0;
};

class Sink {
 public:
  virtual ~Sink() = default;
  virtual void write(const Record& record) = 0;
  virtual void flush() {}
};

// Sinks are shared: a sink stays attached until removed.
void add_sink(std::shared_ptr<Sink> sink);
void remove_sink(const Sink* sink);
void flush();

void write(Level level, std::string_view text);
inline void info(std::string_view text) { write(Level::Info, text); }
inline void warning(std::string_view text) { write(Level::Warning, text); }
inline void error(std::string_view text) { write(Level::Error, text); }

// Where the frame and time stamps of a record come from (the running world sets it).
struct Stamp {
  std::int64_t frame = 0;
  double time = 0;
  double realtime = 0;
};
using StampSource = Stamp (*)();
void set_stamp_source(StampSource source);

// Writes "level: text" lines to a stdio stream, buffered until flush() or until the buffer is
// large, so a line logged every frame costs a memcpy, not a system call.
class StreamSink : public Sink {
 public:
  explicit StreamSink(std::FILE* stream, std::size_t buffer_limit = 64 * 1024);
  ~StreamSink() override;
  void write(const Record& record) override;
  void flush() override;

 private:
  std::FILE* stream_;
  std::size_t limit_;
  std::string buffer_;
};

// Appends to a file; the file is opened on construction and closed with the sink.
class FileSink : public StreamSink {
 public:
  explicit FileSink(const std::string& path);
  ~FileSink() override;
  bool ok() const { return file_ != nullptr; }

 private:
  FileSink(std::FILE* file);
  std::FILE* file_;
};

// Collects records in memory while it lives; for tests.
class Capture {
 public:
  Capture();
  ~Capture();
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  const std::vector<Record>& records() const;
  std::vector<std::string> texts() const;
  std::vector<std::string> texts(Level level) const;
  bool contains(std::string_view text) const;
  std::size_t count(std::string_view text) const;
  void clear();

 private:
  class Store;
  std::shared_ptr<Store> store_;
};

}  // namespace engine::log

/*
 * Stamps log records and hands them to the attached sinks, under one process-wide mutex that also
 * guards the sink list. StreamSink collects text before writing it out, FileSink adds ownership of
 * the file, and Capture attaches an in-memory store for as long as it lives.
 */
#include "engine/core/log.h"

#include <algorithm>

namespace engine::log {

namespace {

struct State {
  std::mutex mutex;
  std::vector<std::shared_ptr<Sink>> sinks;
  StampSource stamp = nullptr;
};

// Built on first use, so logging works even from another file's static initializers.
State& state() {
  static State s;
  return s;
}

}  // namespace

std::string_view level_name(Level level) {
  switch (level) {
    case Level::Info:
      return "info";
    case Level::Warning:
      return "warning";
    case Level::Error:
      return "error";
  }
  return "info";
}

void add_sink(std::shared_ptr<Sink> sink) {
  std::lock_guard lock(state().mutex);
  state().sinks.push_back(std::move(sink));
}

// Matches by address; other holders of the shared pointer keep the sink alive.
void remove_sink(const Sink* sink) {
  std::lock_guard lock(state().mutex);
  auto& sinks = state().sinks;
  sinks.erase(std::remove_if(sinks.begin(), sinks.end(), [&](auto& s) { return s.get() == sink; }),
              sinks.end());
}

void flush() {
  std::lock_guard lock(state().mutex);
  for (auto& s : state().sinks) s->flush();
}

void set_stamp_source(StampSource source) { state().stamp = source; }

// The mutex stays locked while the stamp source and sinks run, so neither may log or add or remove
// sinks: std::mutex is not recursive. Without a stamp source, frame and times stay 0.
void write(Level level, std::string_view text) {
  Record record;
  record.level = level;
  record.text = std::string(text);
  std::lock_guard lock(state().mutex);
  if (state().stamp) {
    Stamp st = state().stamp();
    record.frame = st.frame;
    record.time = st.time;
    record.realtime = st.realtime;
  }
  for (auto& s : state().sinks) s->write(record);
}

StreamSink::StreamSink(std::FILE* stream, std::size_t buffer_limit)
    : stream_(stream), limit_(buffer_limit) {}

StreamSink::~StreamSink() { flush(); }

void StreamSink::write(const Record& record) {
  buffer_ += level_name(record.level);
  buffer_ += ": ";
  buffer_ += record.text;
  buffer_ += '\n';
  // Errors go out at once, so they are not left in the buffer if the program dies soon after.
  if (buffer_.size() >= limit_ || record.level == Level::Error) flush();
}

void StreamSink::flush() {
  if (!stream_ || buffer_.empty()) return;
  std::fwrite(buffer_.data(), 1, buffer_.size(), stream_);
  std::fflush(stream_);
  buffer_.clear();
}

FileSink::FileSink(const std::string& path) : FileSink(std::fopen(path.c_str(), "a")) {}
FileSink::FileSink(std::FILE* file) : StreamSink(file), file_(file) {}
// Flushes before closing, because the base destructor runs after fclose; by then the buffer is
// empty and its flush does not touch the stream.
FileSink::~FileSink() {
  flush();
  if (file_) std::fclose(file_);
}

class Capture::Store : public Sink {
 public:
  void write(const Record& record) override { records.push_back(record); }
  std::vector<Record> records;
};

// The sink list and this object share the store, so records stay readable here.
Capture::Capture() : store_(std::make_shared<Store>()) { add_sink(store_); }
Capture::~Capture() { remove_sink(store_.get()); }

const std::vector<Record>& Capture::records() const { return store_->records; }

std::vector<std::string> Capture::texts() const {
  std::vector<std::string> out;
  for (auto& r : store_->records) out.push_back(r.text);
  return out;
}

std::vector<std::string> Capture::texts(Level level) const {
  std::vector<std::string> out;
  for (auto& r : store_->records)
    if (r.level == level) out.push_back(r.text);
  return out;
}

bool Capture::contains(std::string_view text) const { return count(text) > 0; }

// Compares whole texts: "boom" does not count a record reading "boom again".
std::size_t Capture::count(std::string_view text) const {
  return static_cast<std::size_t>(std::count_if(store_->records.begin(), store_->records.end(),
                                                [&](const Record& r) { return r.text == text; }));
}

void Capture::clear() { store_->records.clear(); }

}  // namespace engine::log

/*
 * Checks the stamps that a World gives to log records, and that StreamSink holds text back until
 * it is flushed.
 */
#include "engine/core/log.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "engine/core/world.h"

using namespace engine;

namespace {

TEST(LogTest, RecordsCarryFrameAndTimes) {
  World world(std::make_unique<FixedStepClock>(0.25));
  log::Capture capture;
  world.run_frames(2);
  log::warning("glued  text  kept");
  ASSERT_EQ(capture.records().size(), 1u);
  const auto& r = capture.records()[0];
  EXPECT_EQ(r.text, "glued  text  kept");
  EXPECT_EQ(r.level, log::Level::Warning);
  EXPECT_EQ(r.frame, 2);
  // Two frames of 0.25 make 0.5.
  EXPECT_DOUBLE_EQ(r.time, 0.5);
}

TEST(LogTest, StreamSinkBuffersUntilFlush) {
  std::FILE* f = std::tmpfile();
  auto sink = std::make_shared<log::StreamSink>(f);
  log::add_sink(sink);
  log::info("one");
  // "info: one" is far below the default buffer limit, so nothing has been written yet.
  EXPECT_EQ(std::ftell(f), 0);
  log::flush();
  EXPECT_GT(std::ftell(f), 0);
  // Detached before the file closes, so no later log call reaches it.
  log::remove_sink(sink.get());
  std::fclose(f);
}

}  // namespace

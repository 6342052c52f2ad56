/*
 * Checks that a pump runs one batch in posting order, leaves tasks posted meanwhile for the next,
 * and loses none when several threads post at once.
 */
#include "sdk/backend/main_thread_queue.h"

#include <gtest/gtest.h>

#include <thread>

namespace sdk::backend {
namespace {

TEST(ManualQueue, RunsPostedTasksInOrderOnlyWhenPumped) {
  ManualQueue queue;
  std::vector<int> ran;
  queue.post([&] { ran.push_back(1); });
  queue.post([&] {
    ran.push_back(2);
    queue.post([&] { ran.push_back(3); });  // waits for the next pump
  });
  EXPECT_TRUE(ran.empty());
  EXPECT_EQ(queue.pump(), 2u);
  EXPECT_EQ(ran, (std::vector{1, 2}));
  EXPECT_EQ(queue.pending(), 1u);
  EXPECT_EQ(queue.pump(), 1u);
  EXPECT_EQ(ran, (std::vector{1, 2, 3}));
  EXPECT_EQ(queue.pump(), 0u);
}

TEST(ManualQueue, AcceptsTasksFromManyThreads) {
  ManualQueue queue;
  int count = 0;  // touched only by pumped tasks, on this thread
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 1000; ++i) queue.post([&] { ++count; });
    });
  }
  // Pumping begins while the threads may still be posting, so the two overlap; the loop ends once
  // 4 x 1000 tasks have run.
  std::size_t pumped = 0;
  while (pumped < 4000) pumped += queue.pump();
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(count, 4000);
}

}  // namespace
}  // namespace sdk::backend

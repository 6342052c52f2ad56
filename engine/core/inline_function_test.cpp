/*
 * Checks ownership and emptiness of InlineFunction with callables that count their live copies.
 * One body runs for both an inline and a heap-stored callable, so the two storage paths must
 * behave alike.
 */
#include "engine/core/inline_function.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>

namespace engine {
namespace {

// Counts live copies of itself, so a test sees every callable destroyed exactly once.
struct Counted {
  static inline int live = 0;
  // Copies and moves share this counter, so the test can read it through its own handle after the
  // callable is gone.
  std::shared_ptr<int> calls = std::make_shared<int>(0);
  std::array<char, 8> pad{};
  Counted() { ++live; }
  Counted(const Counted& o) : calls(o.calls) { ++live; }
  Counted(Counted&& o) noexcept : calls(o.calls) { ++live; }
  ~Counted() { --live; }
  int operator()(int x) const { return ++*calls + x; }
};

struct Big : Counted {
  std::array<char, 200> more{};  // too big to keep inline
};

TEST(InlineFunctionTest, CallsMovesAndDestroysSmallAndLargeCallables) {
  for (bool big : {false, true}) {
    SCOPED_TRACE(big ? "on the heap" : "inline");
    Counted::live = 0;
    std::shared_ptr<int> calls;
    {
      InlineFunction<int(int)> f;
      EXPECT_FALSE(f);
      if (big) {
        Big b;
        calls = b.calls;
        f = InlineFunction<int(int)>(b);
      } else {
        Counted c;
        calls = c.calls;
        f = InlineFunction<int(int)>(c);
      }
      // The local and the temporary are gone by now, which leaves the stored copy.
      EXPECT_EQ(Counted::live, 1);
      ASSERT_TRUE(f);
      // The first call raises the counter to 1, and 1 + 10 = 11; after the move the same counter
      // gives 2 + 10 = 12.
      EXPECT_EQ(f(10), 11);
      InlineFunction<int(int)> g = std::move(f);
      EXPECT_FALSE(f);
      EXPECT_EQ(g(10), 12);
      EXPECT_EQ(Counted::live, 1);
      g = nullptr;
      EXPECT_FALSE(g);
      EXPECT_EQ(Counted::live, 0);
      g = InlineFunction<int(int)>(Counted{});
      EXPECT_EQ(Counted::live, 1);
    }
    EXPECT_EQ(Counted::live, 0);
    // Still 2, because the last Counted made its own counter.
    EXPECT_EQ(*calls, 2);
  }
}

TEST(InlineFunctionTest, EmptySourcesGiveAnEmptyFunction) {
  std::function<void()> none;
  void (*no_pointer)() = nullptr;
  EXPECT_FALSE(InlineFunction<void()>(none));
  EXPECT_FALSE(InlineFunction<void()>(no_pointer));
  EXPECT_FALSE(InlineFunction<void()>(nullptr));
  int hits = 0;
  std::function<void()> some = [&hits] { ++hits; };
  InlineFunction<void()> f(some);
  f();
  EXPECT_EQ(hits, 1);
}

}  // namespace
}  // namespace engine

/*
 * Checks how events behave when handlers change the listener list, are bound by name, or throw.
 * Bindings find their methods through the type registry, so tests that use them register Target
 * before adding the component.
 */
#include "engine/core/event.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/world.h"

using namespace engine;

namespace {

// The names given in describe are the ones bindings look up. The starting value -1 shows whether
// Take ran.
struct Target : Behaviour {
  int got = -1;
  void Take(int v) { got = v; }
  void Fail() { throw std::runtime_error("broken handler"); }
  static void describe(TypeBuilder<Target>& t) {
    t.method("Take", &Target::Take).method("Fail", &Target::Fail);
  }
};

TEST(EventTest, ListenersAddedOrRemovedDuringInvokeAreSafe) {
  World world;
  Event e;
  std::vector<int> order;
  Event::ListenerId second = 0;
  e.add_listener([&] {
    order.push_back(1);
    e.remove_listener(second);
    e.add_listener([&] { order.push_back(3); });
  });
  second = e.add_listener([&] { order.push_back(2); });
  e.invoke();
  // The first listener removed the second before its turn, and the one it added waits for the next
  // invoke.
  EXPECT_EQ(order, std::vector<int>{1});
  order.clear();
  e.invoke();
  // The first listener adds another copy here too, but that one is not in this invoke's list, so 3
  // appears once.
  EXPECT_EQ(order, (std::vector<int>{1, 3}));
}

TEST(EventTest, BindingsCallMethodsByNameWithArgument) {
  types().add<Target>("EventTest.Target");
  World world;
  auto& t = world.create_object("T").add_component<Target>();
  Event e;
  e.bindings.push_back({RefBase(t.id()), "Take", MethodArg(5)});
  // Invoking the copy proves that copying an event carries its bindings.
  Event copy = e;
  copy.invoke();
  EXPECT_EQ(t.got, 5);
}

TEST(EventTest, AThrowingHandlerIsReportedAsAFaultNotAsAMissingMethod) {
  types().add<Target>("EventTest.Target");
  World world;
  log::Capture capture;
  auto& t = world.create_object("T").add_component<Target>();
  Event e;
  e.bindings.push_back({RefBase(t.id()), "Fail", {}});
  e.bindings.push_back({RefBase(t.id()), "Nope", {}});
  e.invoke();
  auto errors = capture.texts(log::Level::Error);
  // The throw does not stop the invoke: the second binding is still tried and logs its own error.
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_NE(errors[0].find("broken handler"), std::string::npos);
  EXPECT_EQ(errors[1], "'T' has no method Nope.");
}

}  // namespace

#include "engine/core/event.h"

#include <gtest/gtest.h>

#include "engine/core/world.h"

using namespace engine;

namespace {

struct Target : Behaviour {
  int got = -1;
  void Take(int v) { got = v; }
  static void describe(TypeBuilder<Target>& t) { t.method("Take", &Target::Take); }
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
  EXPECT_EQ(order, std::vector<int>{1});
  order.clear();
  e.invoke();
  EXPECT_EQ(order, (std::vector<int>{1, 3}));
}

TEST(EventTest, BindingsCallMethodsByNameWithArgument) {
  types().add<Target>("EventTest.Target");
  World world;
  auto& t = world.create_object("T").add_component<Target>();
  Event e;
  e.bindings.push_back({RefBase(t.id()), "Take", MethodArg(5)});
  Event copy = e;
  copy.invoke();
  EXPECT_EQ(t.got, 5);
}

}  // namespace

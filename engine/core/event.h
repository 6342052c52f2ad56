// A parameterless listener list. Listeners added from code are functions; listeners bound in
// scene data name a method on a target object, with at most one argument.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/core/object.h"

namespace engine {

// The one argument a button, a delayed call or a message can pass to a method.
using MethodArg = std::variant<std::monostate, bool, int, float, std::string>;

struct EventBinding {
  RefBase target;  // a game object (every component that has the method) or one component
  std::string method;
  MethodArg arg;
};

// Calls one binding's method with `arg`, on every component of a target game object that has it
// or on a target component, inside the current world's fault boundary; a missing target or
// method is logged. Event::invoke passes the binding's own argument.
void invoke_binding(const EventBinding& binding, const MethodArg& arg);

// Runs `fn` inside the current world's fault boundary (directly when no world is current).
void run_guarded(const Object* context, std::string_view what, const std::function<void()>& fn);

class Event {
 public:
  using ListenerId = std::uint64_t;

  Event() = default;
  // Copies carry the bindings of scene data, not listeners added from code.
  Event(const Event& other) : bindings(other.bindings) {}
  Event& operator=(const Event& other) {
    bindings = other.bindings;
    return *this;
  }

  ListenerId add_listener(std::function<void()> listener);
  void remove_listener(ListenerId id);
  void remove_all_listeners();
  std::size_t listener_count() const;

  // Calls the bindings, then the listeners, in the order they were added. Adding or removing a
  // listener from inside a listener is safe: an added one first runs on the next invoke, a
  // removed one that has not run yet does not run.
  void invoke();

  std::vector<EventBinding> bindings;

 private:
  struct Listener {
    ListenerId id;
    std::function<void()> fn;
    bool removed = false;
  };
  std::vector<std::shared_ptr<Listener>> listeners_;
  ListenerId next_id_ = 1;
};

}  // namespace engine

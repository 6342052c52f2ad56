// An event that carries a value (a slider's new value, an input field's text). Scene data binds
// it like any Event: a binding without an argument of its own passes the event's value to the
// method, one with an argument passes that argument. Code listeners receive the value.
//
// It is stored as an Event (its first and only base), so scene loading and copying handle its
// bindings exactly as they handle an Event's.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/reflection.h"

namespace engine {

namespace detail {
// Calls the bindings as Event::invoke does, each with `value` when it has no argument.
void invoke_value_bindings(const std::vector<EventBinding>& bindings, const MethodArg& value);
}  // namespace detail

template <class T>
class ValueEvent : private Event {
  static_assert(std::is_same_v<T, float> || std::is_same_v<T, std::string>,
                "a value event carries a float or a string");

 public:
  using ListenerId = Event::ListenerId;
  using Event::bindings;

  ValueEvent() = default;
  // Copies carry the bindings of scene data, not listeners added from code.
  ValueEvent(const ValueEvent& other) : Event(other) {}
  ValueEvent& operator=(const ValueEvent& other) {
    Event::operator=(other);
    return *this;
  }

  ListenerId add_listener(std::function<void(const T&)> listener) {
    ListenerId id = next_id_++;
    listeners_.push_back(std::make_shared<Listener>(Listener{id, std::move(listener)}));
    return id;
  }
  void remove_listener(ListenerId id) {
    std::erase_if(listeners_, [&](const auto& l) {
      if (l->id != id) return false;
      l->removed = true;
      return true;
    });
  }
  void remove_all_listeners() {
    for (auto& l : listeners_) l->removed = true;
    listeners_.clear();
  }
  std::size_t listener_count() const { return listeners_.size() + bindings.size(); }

  // The bindings, then the listeners, in the order they were added; changes to the listeners
  // made by a listener take effect as they do for Event.
  void invoke(const T& value) {
    detail::invoke_value_bindings(bindings, MethodArg(value));
    auto now = listeners_;
    for (auto& l : now)
      if (!l->removed) run_guarded(nullptr, "an event listener", [&] { l->fn(value); });
  }

 private:
  struct Listener {
    ListenerId id;
    std::function<void(const T&)> fn;
    bool removed = false;
  };
  std::vector<std::shared_ptr<Listener>> listeners_;
  ListenerId next_id_ = 1;
};

// Value events are Events to scene data and to copies.
template <class T>
struct ValueTypeOf<ValueEvent<T>> {
  static const ValueType& get() {
    static const ValueType vt{ValueKind::Event, typeid(ValueEvent<T>),
                              &detail::copy_value<ValueEvent<T>>};
    return vt;
  }
};

}  // namespace engine

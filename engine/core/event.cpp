#include "engine/core/event.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace engine {

Event::ListenerId Event::add_listener(std::function<void()> listener) {
  ListenerId id = next_id_++;
  listeners_.push_back(std::make_shared<Listener>(Listener{id, std::move(listener)}));
  return id;
}

void Event::remove_listener(ListenerId id) {
  auto it = std::find_if(listeners_.begin(), listeners_.end(),
                         [&](const auto& l) { return l->id == id; });
  if (it == listeners_.end()) return;
  (*it)->removed = true;
  listeners_.erase(it);
}

void Event::remove_all_listeners() {
  for (auto& l : listeners_) l->removed = true;
  listeners_.clear();
}

std::size_t Event::listener_count() const { return listeners_.size() + bindings.size(); }

void Event::invoke() {
  World* world = World::current();
  auto guard = [&](const Object* context, std::string_view what, const std::function<void()>& fn) {
    if (world)
      world->guarded(context, what, fn);
    else
      fn();
  };
  auto bindings_now = bindings;
  for (auto& b : bindings_now) {
    Object* target = b.target.object();
    if (!target) {
      log::error("An event binding to " + b.method + " has no target.");
      continue;
    }
    if (auto* go = dynamic_cast<GameObject*>(target)) {
      bool any = false;
      for (std::size_t i = 0; i < go->components().size(); ++i) {
        Component& c = *go->components()[i];
        if (c.type() && c.type()->find_method(b.method)) {
          any = true;
          guard(&c, b.method, [&] { call_method(c, b.method, b.arg); });
        }
      }
      if (!any) log::error("No component of '" + go->path() + "' has a method " + b.method + ".");
    } else {
      bool called = false;
      guard(target, b.method, [&] { called = call_method(*target, b.method, b.arg); });
      if (!called && Object::find(b.target.id()))
        log::error("'" + std::string(target->object_name()) + "' has no method " + b.method + ".");
    }
  }
  auto listeners_now = listeners_;
  for (auto& l : listeners_now) {
    if (l->removed) continue;
    guard(nullptr, "an event listener", l->fn);
  }
}

}  // namespace engine

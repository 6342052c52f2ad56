/*
 * Keeps code listeners and scene-data bindings, and calls both through the current world's fault
 * boundary. An invoke works on copies of both lists, bindings first, so handlers may change the
 * originals while it runs. Listeners are shared between the list and those copies, which lets a
 * removal reach an invoke already under way.
 */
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
  // The flag is set before erasing, since a running invoke may still hold this listener in its
  // copy.
  listeners_.erase(it);
}

void Event::remove_all_listeners() {
  for (auto& l : listeners_) l->removed = true;
  listeners_.clear();
}

std::size_t Event::listener_count() const { return listeners_.size() + bindings.size(); }

void run_guarded(const Object* context, std::string_view what, const std::function<void()>& fn) {
  if (World* world = World::current())
    world->guarded(context, what, fn);
  else
    fn();
}

void invoke_binding(const EventBinding& b, const MethodArg& arg) {
  Object* target = b.target.object();
  if (!target) {
    log::error("An event binding to " + b.method + " has no target.");
    return;
  }
  // A game object target fans out to each component that has the method; any other target is
  // called directly.
  if (auto* go = dynamic_cast<GameObject*>(target)) {
    bool any = false;
    // The size is read on each pass because a called method may add components to this object.
    for (std::size_t i = 0; i < go->components().size(); ++i) {
      Component& c = *go->components()[i];
      if (c.type() && c.type()->find_method(b.method)) {
        any = true;
        run_guarded(&c, b.method, [&] { call_method(c, b.method, arg); });
      }
    }
    // Logged once per object, and only if no component matched.
    if (!any) log::error("No component of '" + go->path() + "' has a method " + b.method + ".");
  } else {
    const TypeInfo* type = type_of(*target);
    if (!type || !type->find_method(b.method)) {
      log::error("'" + std::string(target->object_name()) + "' has no method " + b.method + ".");
      return;
    }
    run_guarded(target, b.method, [&] { call_method(*target, b.method, arg); });
  }
}

void Event::invoke() {
  auto bindings_now = bindings;
  for (auto& b : bindings_now) invoke_binding(b, b.arg);
  // Copies the pointers, not the listeners, so a removed flag set during the loop is seen below.
  auto listeners_now = listeners_;
  for (auto& l : listeners_now) {
    if (l->removed) continue;
    run_guarded(nullptr, "an event listener", l->fn);
  }
}

}  // namespace engine

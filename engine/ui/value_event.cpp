#include "engine/ui/value_event.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace engine::detail {

namespace {

void guarded(const Object* context, std::string_view what, const std::function<void()>& fn) {
  if (World* world = World::current())
    world->guarded(context, what, fn);
  else
    fn();
}

}  // namespace

void guarded_listener(const std::function<void()>& fn) {
  guarded(nullptr, "an event listener", fn);
}

void invoke_value_bindings(const std::vector<EventBinding>& bindings, const MethodArg& value) {
  auto now = bindings;
  for (auto& b : now) {
    const MethodArg& arg = std::holds_alternative<std::monostate>(b.arg) ? value : b.arg;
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
          guarded(&c, b.method, [&] { call_method(c, b.method, arg); });
        }
      }
      if (!any) log::error("No component of '" + go->path() + "' has a method " + b.method + ".");
    } else {
      bool called = false;
      guarded(target, b.method, [&] { called = call_method(*target, b.method, arg); });
      if (!called && Object::find(b.target.id()))
        log::error("'" + std::string(target->object_name()) + "' has no method " + b.method + ".");
    }
  }
}

}  // namespace engine::detail

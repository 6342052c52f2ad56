/*
 * Calls a copy of the bindings, so a bound method may change the event's own list.
 */
#include "engine/ui/value_event.h"

namespace engine::detail {

void invoke_value_bindings(const std::vector<EventBinding>& bindings, const MethodArg& value) {
  auto now = bindings;
  for (auto& b : now)
    invoke_binding(b, std::holds_alternative<std::monostate>(b.arg) ? value : b.arg);
}

}  // namespace engine::detail

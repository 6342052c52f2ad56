/*
 * Forwards a behaviour's sequences and delayed calls to its world, which keeps and runs them,
 * passing the behaviour along as owner where one is needed. Everything goes through game_object(),
 * so none of it works before the component is attached, for instance in a constructor.
 */
#include "engine/core/behaviour.h"

#include "engine/core/world.h"

namespace engine {

void Behaviour::engine_enabled() { game_object().world().component_enabled(*this); }
void Behaviour::engine_disabled() { game_object().world().component_disabled(*this); }

SequenceId Behaviour::start_sequence(Sequence sequence) {
  return game_object().world().start_sequence(*this, std::move(sequence));
}

void Behaviour::stop_sequence(SequenceId id) { game_object().world().stop_sequence(id); }

void Behaviour::stop_all_sequences() {
  if (sequence_count_ > 0) game_object().world().stop_sequences_of(*this);
}

bool Behaviour::is_running(SequenceId id) const {
  return game_object().world().is_sequence_running(id);
}

void Behaviour::invoke(std::string_view method, float delay) {
  // An interval of -1 marks a call that does not repeat.
  game_object().world().invoke(*this, method, delay, -1);
}

void Behaviour::invoke_repeating(std::string_view method, float first, float interval) {
  // Negative intervals mean "once" to the world, so -2 is raised to 0 to keep the call repeating.
  game_object().world().invoke(*this, method, first, interval < 0 ? 0 : interval);
}

void Behaviour::cancel_invoke() { game_object().world().cancel_invoke(*this, {}); }

void Behaviour::cancel_invoke(std::string_view method) {
  // An empty name means every call to the world, as the overload above uses it, so it is ignored
  // here.
  if (!method.empty()) game_object().world().cancel_invoke(*this, method);
}

bool Behaviour::is_invoking(std::string_view method) const {
  return game_object().world().is_invoking(*this, method);
}

// Awaiting a sequence starts it as a separate one with the same owner. Returning false resumes the
// parent without suspending.
bool Sequence::await_suspend(Handle parent) {
  Behaviour* owner = parent.promise().owner;
  World& world = owner->game_object().world();
  SequenceId child = world.start_sequence(*owner, std::move(*this));
  if (!world.is_sequence_running(child)) return false;  // it ended at once: carry on
  // The parent polls by id, because the sequence itself has been moved into the world.
  parent.promise().wait =
      Wait{WaitKind::Until, 0, [&world, child] { return !world.is_sequence_running(child); }};
  return true;
}

}  // namespace engine

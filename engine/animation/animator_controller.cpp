/*
 * Describes the controller's data types to reflection and answers questions about that data by
 * name. The describe functions bind each field to the string under which data and tools find it.
 * Transitions refer to states by name, so state_index is the one place where a name becomes an
 * index, and both the default state and the data check go through it. Nothing here changes a
 * controller.
 */
#include "engine/animation/animator_controller.h"

#include <set>

namespace engine {

void AnimatorState::describe(TypeBuilder<AnimatorState>& t) {
  t.field("name", &AnimatorState::name)
      .field("pose", &AnimatorState::pose)
      .field("clip", &AnimatorState::clip)
      .field("length", &AnimatorState::length)
      .field("loop", &AnimatorState::loop)
      .field("speed", &AnimatorState::speed)
      .field("events", &AnimatorState::events);
}

void AnimatorCondition::describe(TypeBuilder<AnimatorCondition>& t) {
  t.field("parameter", &AnimatorCondition::parameter)
      .field("mode", &AnimatorCondition::mode)
      .field("threshold", &AnimatorCondition::threshold);
}

void AnimatorTransition::describe(TypeBuilder<AnimatorTransition>& t) {
  t.field("from", &AnimatorTransition::from)
      .field("to", &AnimatorTransition::to)
      .field("trigger", &AnimatorTransition::trigger)
      .field("conditions", &AnimatorTransition::conditions)
      .field("has_exit_time", &AnimatorTransition::has_exit_time)
      .field("exit_time", &AnimatorTransition::exit_time)
      .field("duration", &AnimatorTransition::duration)
      .field("can_transition_to_self", &AnimatorTransition::can_transition_to_self);
}

void AnimatorController::describe(TypeBuilder<AnimatorController>& t) {
  t.field("default_state", &AnimatorController::default_state)
      .field("states", &AnimatorController::states)
      .field("transitions", &AnimatorController::transitions)
      .field("any_state_transitions", &AnimatorController::any_state_transitions);
}

// Searches in order and returns the first match, so with two states named "A" at 0 and 1 the name
// gives 0 and the second cannot be reached by name.
int AnimatorController::state_index(std::string_view name) const {
  for (std::size_t i = 0; i < states.size(); ++i)
    if (states[i].name == name) return static_cast<int>(i);
  return -1;
}

// Gives -1 only when there are no states; an unknown default name falls back to index 0, so a
// controller with states can start.
int AnimatorController::default_state_index() const {
  if (states.empty()) return -1;
  if (default_state.empty()) return 0;
  int i = state_index(default_state);
  return i < 0 ? 0 : i;
}

std::vector<std::string> AnimatorController::problems() const {
  std::vector<std::string> out;
  // Names met so far. Each repeat adds a sentence, so three states named "A" give two; unnamed
  // states are not entered.
  std::set<std::string, std::less<>> seen;
  for (const AnimatorState& s : states) {
    if (s.name.empty())
      out.push_back("A state has no name.");
    else if (!seen.insert(s.name).second)
      out.push_back("State '" + s.name + "' appears twice.");
    if (s.length <= 0) out.push_back("State '" + s.name + "' has no length.");
  }
  // An empty default is valid, since it means the first state.
  if (!default_state.empty() && state_index(default_state) < 0)
    out.push_back("The default state '" + default_state + "' does not exist.");
  for (const AnimatorTransition& t : transitions) {
    if (state_index(t.from) < 0)
      out.push_back("A transition leaves state '" + t.from + "', which does not exist.");
    if (state_index(t.to) < 0)
      out.push_back("A transition leads to state '" + t.to + "', which does not exist.");
  }
  // Only the target is checked, because `from` is ignored for any-state transitions.
  for (const AnimatorTransition& t : any_state_transitions)
    if (state_index(t.to) < 0)
      out.push_back("An any-state transition leads to state '" + t.to + "', which does not exist.");
  return out;
}

}  // namespace engine

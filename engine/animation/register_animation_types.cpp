/*
 * Adds the animator's two enums and its six types to a TypeRegistry under fixed text names, all in
 * one call. The names are plain strings typed beside the C++ ones, so renaming a C++ type leaves
 * its registered name as it was.
 */
#include "engine/animation/register_animation_types.h"

#include "engine/animation/animator.h"

namespace engine {

void register_animation_types(TypeRegistry& registry) {
  // Enumerators are paired with their text by hand; a new mode stays unnamed here until it gets a
  // pair.
  registry.add_enum<AnimatorConditionMode>("AnimatorConditionMode",
                                           {{"If", AnimatorConditionMode::If},
                                            {"IfNot", AnimatorConditionMode::IfNot},
                                            {"Greater", AnimatorConditionMode::Greater},
                                            {"Less", AnimatorConditionMode::Less},
                                            {"Equals", AnimatorConditionMode::Equals},
                                            {"NotEqual", AnimatorConditionMode::NotEqual}});
  registry.add_enum<AnimatorUpdateMode>(
      "AnimatorUpdateMode",
      {{"Normal", AnimatorUpdateMode::Normal}, {"UnscaledTime", AnimatorUpdateMode::UnscaledTime}});
  registry.add<AnimatorEvent>("AnimatorEvent");
  registry.add<AnimatorState>("AnimatorState");
  registry.add<AnimatorCondition>("AnimatorCondition");
  registry.add<AnimatorTransition>("AnimatorTransition");
  registry.add<AnimatorController>("AnimatorController");
  registry.add<Animator>("Animator");
}

}  // namespace engine

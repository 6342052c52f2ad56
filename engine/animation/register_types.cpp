/*
 * Adds the animation enums and types to a TypeRegistry in one pass: the animator set, plus key
 * interpolation, curves, clips and camera paths. It registers every name that
 * register_animation_types does, with the same text, and six more. The enums go in ahead of the
 * types.
 */
#include "engine/animation/register_types.h"

#include "engine/animation/animator.h"

namespace engine::animation {

void register_types(TypeRegistry& registry) {
  // These pairs repeat the list in register_animation_types, so a change to a mode's name or a new
  // mode has to be made in both places to keep them equal.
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
  // KeyInterpolation is named only here; register_animation_types does not add it.
  registry.add_enum<KeyInterpolation>("KeyInterpolation", {{"Default", KeyInterpolation::Default},
                                                           {"Constant", KeyInterpolation::Constant},
                                                           {"Linear", KeyInterpolation::Linear},
                                                           {"Smooth", KeyInterpolation::Smooth}});
  registry.add<AnimatorEvent>("AnimatorEvent");
  registry.add<AnimationKey>("AnimationKey");
  registry.add<AnimationCurve>("AnimationCurve");
  registry.add<AnimationClip>("AnimationClip");
  registry.add<CameraPathPoint>("CameraPathPoint");
  registry.add<CameraPath>("CameraPath");
  registry.add<AnimatorState>("AnimatorState");
  registry.add<AnimatorCondition>("AnimatorCondition");
  registry.add<AnimatorTransition>("AnimatorTransition");
  registry.add<AnimatorController>("AnimatorController");
  registry.add<Animator>("Animator");
}

}  // namespace engine::animation

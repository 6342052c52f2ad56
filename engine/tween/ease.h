// Easing curves by their standard names (Penner's set plus Linear): the shape of a tween's
// progress over its duration. A curve maps 0 to 0 and 1 to 1; Back and Elastic leave [0, 1]
// on the way.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace engine {

enum class Ease : std::uint8_t {
  Linear,
  InSine,
  OutSine,
  InOutSine,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InQuart,
  OutQuart,
  InOutQuart,
  InQuint,
  OutQuint,
  InOutQuint,
  InExpo,
  OutExpo,
  InOutExpo,
  InCirc,
  OutCirc,
  InOutCirc,
  InBack,
  OutBack,
  InOutBack,
  InElastic,
  OutElastic,
  InOutElastic,
  InBounce,
  OutBounce,
  InOutBounce,
};

inline constexpr int kEaseCount = static_cast<int>(Ease::InOutBounce) + 1;
// What a tween uses when none is chosen.
inline constexpr Ease kDefaultEase = Ease::OutQuad;

// The eased progress at `t` in [0, 1]; t at or below 0 gives exactly 0, at or above 1 exactly 1.
float evaluate(Ease ease, float t);

// "OutBounce" and so on; parse_ease takes the same names.
std::string_view ease_name(Ease ease);
std::optional<Ease> parse_ease(std::string_view name);

}  // namespace engine

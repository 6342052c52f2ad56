// The common base of the UI components. The UI keeps a flat copy of each canvas's tree to hit
// test and draw it quickly; creating or destroying any UI component bumps one counter, which
// tells those copies that the set of components they know has changed. Each component also
// says which UI roles it plays, so a copy is built with one cast per component.
#pragma once

#include <cstdint>

#include "engine/core/game_object.h"

namespace engine {

class UiElement : public Component {
 public:
  ~UiElement() override { ++structure_version_; }
  // Changes whenever a UI component is created or destroyed.
  static std::uint64_t structure_version() { return structure_version_; }

  // Roles, as bits: a Slider is a kPointerTarget, a kSelectable and a kSlider.
  static constexpr std::uint16_t kRectTransform = 1 << 0;
  static constexpr std::uint16_t kGraphic = 1 << 1;
  static constexpr std::uint16_t kPointerTarget = 1 << 2;
  static constexpr std::uint16_t kSelectable = 1 << 3;
  static constexpr std::uint16_t kCanvasGroup = 1 << 4;
  static constexpr std::uint16_t kCanvas = 1 << 5;
  static constexpr std::uint16_t kSlider = 1 << 6;
  static constexpr std::uint16_t kInputField = 1 << 7;
  std::uint16_t ui_roles() const { return roles_; }

 protected:
  explicit UiElement(std::uint16_t role) : roles_(role) { ++structure_version_; }
  void add_role(std::uint16_t role) { roles_ |= role; }

 private:
  static inline std::uint64_t structure_version_ = 0;
  std::uint16_t roles_;
};

}  // namespace engine

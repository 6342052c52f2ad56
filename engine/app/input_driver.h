// What a scripted run (the headless runner, later the window app's script mode) needs from the
// input and UI modules to press keys, move the pointer and click buttons the way a player
// would. The input and UI modules implement it; the runner only talks to this interface.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/math.h"

namespace engine {
class GameObject;
}

namespace engine::app {

class InputDriver {
 public:
  virtual ~InputDriver() = default;

  // The primary pointer (mouse button 0 or the first touch) goes down or up at `pixels`
  // (screen pixels, as the camera's world-to-screen gives them). Takes effect at the next
  // frame's input step.
  virtual void pointer(bool down, Vec2 pixels) = 0;
  // A named key ("Escape" is the device's back key) goes down or up.
  virtual void key(std::string_view name, bool down) = 0;

  // Whether the object carries a button that a click would press.
  virtual bool has_button(const GameObject& object) const = 0;
  // The screen point at the centre of the object's button, if a press there would reach that
  // button through hit testing. When it would not (hidden, covered by another element, not
  // interactable), returns false and says why in a plain sentence.
  virtual bool click_point(const GameObject& object, Vec2& pixels, std::string& why_not) = 0;
};

}  // namespace engine::app

// Window input into the engine: GLFW's mouse, keyboard, typed text and focus events become the
// engine's injected pointer, keys and text, in screen pixels with y up. GLFW reports no touches,
// so on the desktop the mouse is the one pointer. F11 and Alt+Enter switch fullscreen and are
// not passed on.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/math.h"

namespace engine {
class Input;
}

namespace platform {

class Window;

// The engine's name for a GLFW key code ("A", "Escape", "Left", "F5", ...), or "" for keys the
// engine has no name for.
std::string_view key_name(int glfw_key);

// A position in window coordinates (origin top-left) as framebuffer pixels with y up.
engine::Vec2 to_screen_pixels(double window_x, double window_y, int window_width, int window_height,
                              int framebuffer_width, int framebuffer_height);

// UTF-8 for one code point.
std::string utf8(char32_t codepoint);

class InputBridge {
 public:
  // Takes over the window's input callbacks for as long as it lives.
  explicit InputBridge(Window& window);
  ~InputBridge();
  InputBridge(const InputBridge&) = delete;
  InputBridge& operator=(const InputBridge&) = delete;

  // Where events go from now on (null: nowhere).
  void attach(engine::Input* input) { input_ = input; }

  // Called by the GLFW callbacks.
  void on_key(int key, int action, int mods);
  void on_char(unsigned codepoint);
  void on_mouse_button(int button, int action);
  void on_cursor(double x, double y);
  void on_focus(bool focused);

 private:
  Window& window_;
  engine::Input* input_ = nullptr;
  engine::Vec2 cursor_;
};

}  // namespace platform

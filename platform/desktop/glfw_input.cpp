/*
 * Turns GLFW callbacks for one window into calls on an attached engine input. GLFW calls a
 * captureless lambda, which finds the bridge through the window's user pointer and forwards to an
 * on_ method. That method translates the raw values with the free functions key_name,
 * to_screen_pixels or utf8 and injects the result. The cursor position is remembered between
 * events, because button events arrive without one. With no input attached, events are dropped,
 * though the fullscreen shortcut and cursor tracking go on working.
 */
#include "platform/desktop/glfw_input.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <array>

#include "engine/input/input.h"
#include "platform/desktop/window.h"

namespace platform {

// The range tests rely on GLFW numbering letters, digits and function keys consecutively, so the
// offset from the first key is the table index: GLFW_KEY_W is 22 past GLFW_KEY_A and gives
// kLetters[22], "W". The views point at string literals, so callers may keep them.
std::string_view key_name(int key) {
  static const std::array<std::string_view, 26> kLetters = {
      "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
      "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z"};
  static const std::array<std::string_view, 10> kDigits = {"0", "1", "2", "3", "4",
                                                           "5", "6", "7", "8", "9"};
  static const std::array<std::string_view, 12> kFunctions = {
      "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12"};
  if (key >= GLFW_KEY_A && key <= GLFW_KEY_Z) return kLetters[key - GLFW_KEY_A];
  if (key >= GLFW_KEY_0 && key <= GLFW_KEY_9) return kDigits[key - GLFW_KEY_0];
  // Keypad digits and keypad Enter share names with the main keys, so the engine can't tell them
  // apart.
  if (key >= GLFW_KEY_KP_0 && key <= GLFW_KEY_KP_9) return kDigits[key - GLFW_KEY_KP_0];
  if (key >= GLFW_KEY_F1 && key <= GLFW_KEY_F12) return kFunctions[key - GLFW_KEY_F1];
  switch (key) {
    case GLFW_KEY_ESCAPE:
      return "Escape";
    case GLFW_KEY_SPACE:
      return "Space";
    case GLFW_KEY_ENTER:
    case GLFW_KEY_KP_ENTER:
      return "Enter";
    case GLFW_KEY_TAB:
      return "Tab";
    case GLFW_KEY_BACKSPACE:
      return "Backspace";
    case GLFW_KEY_DELETE:
      return "Delete";
    case GLFW_KEY_UP:
      return "Up";
    case GLFW_KEY_DOWN:
      return "Down";
    case GLFW_KEY_LEFT:
      return "Left";
    case GLFW_KEY_RIGHT:
      return "Right";
    case GLFW_KEY_LEFT_SHIFT:
      return "LeftShift";
    case GLFW_KEY_RIGHT_SHIFT:
      return "RightShift";
    case GLFW_KEY_LEFT_CONTROL:
      return "LeftControl";
    case GLFW_KEY_RIGHT_CONTROL:
      return "RightControl";
    case GLFW_KEY_LEFT_ALT:
      return "LeftAlt";
    case GLFW_KEY_RIGHT_ALT:
      return "RightAlt";
    default:
      return {};
  }
}

// Scales by the ratio of framebuffer to window, then flips y. With a 640x360 window on a 1280x720
// framebuffer, (100, 100) scales to (200, 200) and becomes (200, 720 - 200) = (200, 520). A window
// side of zero uses scale 1 instead of dividing by zero.
engine::Vec2 to_screen_pixels(double x, double y, int window_width, int window_height,
                              int framebuffer_width, int framebuffer_height) {
  double sx = window_width > 0 ? static_cast<double>(framebuffer_width) / window_width : 1.0;
  double sy = window_height > 0 ? static_cast<double>(framebuffer_height) / window_height : 1.0;
  return {static_cast<float>(x * sx), static_cast<float>(framebuffer_height - y * sy)};
}

// The lead byte carries the length and top bits, and each later byte carries six more. U+00E9
// takes the two-byte branch: 0xC0 | 3 is 0xC3 and 0x80 | 0x29 is 0xA9. Values above 0x10FFFF match
// no branch and give an empty string.
std::string utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    // Surrogate halves are not characters and have no valid UTF-8 form.
    if (c >= 0xD800 && c <= 0xDFFF) return {};
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c <= 0x10FFFF) {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

namespace {

InputBridge* bridge_of(GLFWwindow* w) {
  return static_cast<InputBridge*>(glfwGetWindowUserPointer(w));
}

}  // namespace

// GLFW takes plain function pointers, so the lambdas can't capture this and go through the user
// pointer instead. The window therefore holds this object's address, which must stay fixed until
// the destructor clears it.
InputBridge::InputBridge(Window& window) : window_(window) {
  GLFWwindow* w = window.handle();
  glfwSetWindowUserPointer(w, this);
  glfwSetKeyCallback(w, [](GLFWwindow* win, int key, int, int action, int mods) {
    if (auto* b = bridge_of(win)) b->on_key(key, action, mods);
  });
  glfwSetCharCallback(w, [](GLFWwindow* win, unsigned codepoint) {
    if (auto* b = bridge_of(win)) b->on_char(codepoint);
  });
  glfwSetMouseButtonCallback(w, [](GLFWwindow* win, int button, int action, int) {
    if (auto* b = bridge_of(win)) b->on_mouse_button(button, action);
  });
  glfwSetCursorPosCallback(w, [](GLFWwindow* win, double x, double y) {
    if (auto* b = bridge_of(win)) b->on_cursor(x, y);
  });
  glfwSetWindowFocusCallback(w, [](GLFWwindow* win, int focused) {
    if (auto* b = bridge_of(win)) b->on_focus(focused != 0);
  });
}

// Uses the window's handle, so the Window must outlive the bridge.
InputBridge::~InputBridge() {
  GLFWwindow* w = window_.handle();
  glfwSetKeyCallback(w, nullptr);
  glfwSetCharCallback(w, nullptr);
  glfwSetMouseButtonCallback(w, nullptr);
  glfwSetCursorPosCallback(w, nullptr);
  glfwSetWindowFocusCallback(w, nullptr);
  glfwSetWindowUserPointer(w, nullptr);
}

void InputBridge::on_key(int key, int action, int mods) {
  // Auto-repeat is dropped, so a held key reaches the engine as one press.
  if (action == GLFW_REPEAT) return;
  const bool down = action == GLFW_PRESS;
  // Handled before input_ is looked at, so fullscreen can be switched with nothing attached. The
  // modifier is a bit test: Alt+Shift+Enter also counts.
  if (down && (key == GLFW_KEY_F11 || (key == GLFW_KEY_ENTER && (mods & GLFW_MOD_ALT)))) {
    window_.toggle_fullscreen();
    return;
  }
  std::string_view name = key_name(key);
  if (input_ && !name.empty()) input_->inject_key(name, down);
}

void InputBridge::on_char(unsigned codepoint) {
  if (input_) input_->inject_text(utf8(codepoint));
}

void InputBridge::on_mouse_button(int button, int action) {
  if (button != GLFW_MOUSE_BUTTON_LEFT || !input_) return;
  // Anything but a press is passed as up, at the position the last on_cursor stored.
  input_->inject_pointer(action == GLFW_PRESS, cursor_);
}

void InputBridge::on_cursor(double x, double y) {
  // Both sizes are read again for each event, so a resize or fullscreen switch takes effect at the
  // next movement.
  Size win = window_.window_size(), fb = window_.framebuffer_size();
  // Stored even when nothing is attached, so a click after attach already has a position.
  cursor_ = to_screen_pixels(x, y, win.width, win.height, fb.width, fb.height);
  if (input_) input_->inject_pointer_position(cursor_);
}

void InputBridge::on_focus(bool focused) {
  if (!focused && input_) input_->release_all();
}

}  // namespace platform

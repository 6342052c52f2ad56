// The desktop window: a GLFW window with an OpenGL 3.3 core context (or OpenGL ES 3.0, the
// context the web build gets), vsync, resizing and a fullscreen switch. One per process.
#pragma once

#include <memory>
#include <string>

#include "platform/desktop/gl.h"

struct GLFWwindow;

namespace platform {

struct WindowOptions {
  int width = 1280;
  int height = 720;
  std::string title = "Creak";
  bool vsync = true;
  bool gles = false;  // ask for OpenGL ES 3.0 instead of OpenGL 3.3 core
  bool visible = true;
};

struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};

class Window {
 public:
  // Null, with the reason in `error`, when there is no display or no suitable GL context.
  static std::unique_ptr<Window> open(const WindowOptions& options, std::string& error);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  GLFWwindow* handle() const { return window_; }
  gl::Dialect dialect() const { return dialect_; }
  // The GL implementation, such as "llvmpipe (LLVM 15.0.6, 256 bits)".
  const std::string& renderer_name() const { return renderer_name_; }

  // Drawing size in pixels; differs from the window size on high-density screens.
  Size framebuffer_size() const;
  // Size in the window system's coordinates, which cursor positions use.
  Size window_size() const;

  bool should_close() const;
  void set_should_close(bool close);
  void swap_buffers();
  void poll_events();

  // Holds the mouse pointer to the window and hides it (mouse look), or frees it.
  void set_cursor_locked(bool locked);

  bool fullscreen() const { return fullscreen_; }
  // Between a window and the whole of the monitor it is on; the windowed place is kept.
  void toggle_fullscreen();

 private:
  Window() = default;
  GLFWwindow* window_ = nullptr;
  gl::Dialect dialect_ = gl::Dialect::Desktop330;
  std::string renderer_name_;
  bool fullscreen_ = false;
  bool cursor_locked_ = false;
  bool vsync_ = true;
  int windowed_x_ = 0, windowed_y_ = 0, windowed_w_ = 0, windowed_h_ = 0;
};

}  // namespace platform

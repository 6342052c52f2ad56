/*
 * Opens a GLFW window, makes its GL context current and loads the GL functions through it, then
 * passes size, closing, cursor and fullscreen requests on to GLFW. Window::open is the way in:
 * GLFW start-up, window hints, window creation, context and function loading must run in that
 * order, as each step relies on the one before. GLFW reports failures through a callback, so their
 * text is kept in a static string that open reads back into its error message. The fields filled
 * by open are what toggle_fullscreen later uses to return to the windowed place.
 */
#include "platform/desktop/window.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace platform {

namespace {

// The string is a function-local static because GLFW's error callback has no user pointer to carry
// a destination.
std::string& last_glfw_error() {
  static std::string text;
  return text;
}

void on_glfw_error(int, const char* description) { last_glfw_error() = description; }

}  // namespace

std::unique_ptr<Window> Window::open(const WindowOptions& options, std::string& error) {
  // GLFW allows this before glfwInit, and it has to come first so that a failed start leaves its
  // reason in the string.
  glfwSetErrorCallback(on_glfw_error);
  last_glfw_error().clear();
  if (!glfwInit()) {
    error = "no display (" +
            (last_glfw_error().empty() ? std::string("GLFW could not start") : last_glfw_error()) +
            ")";
    return nullptr;
  }
  std::unique_ptr<Window> w(new Window());
  // Hints persist between window creations, so they are reset before this window's own are set.
  glfwDefaultWindowHints();
  if (options.gles) {
    glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_ES_API);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    w->dialect_ = gl::Dialect::Es300;
  } else {
    glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_API);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
  }
  glfwWindowHint(GLFW_RESIZABLE, GLFW_TRUE);
  glfwWindowHint(GLFW_VISIBLE, options.visible ? GLFW_TRUE : GLFW_FALSE);
  glfwWindowHint(GLFW_DEPTH_BITS, 24);
  glfwWindowHint(GLFW_SAMPLES, 0);
  w->window_ =
      glfwCreateWindow(options.width, options.height, options.title.c_str(), nullptr, nullptr);
  if (!w->window_) {
    error = std::string("no ") + (options.gles ? "OpenGL ES 3.0" : "OpenGL 3.3") +
            " window could be made (" + last_glfw_error() + ")";
    return nullptr;
  }
  // Both glfwGetProcAddress and glfwSwapInterval need a current context, so this precedes them.
  glfwMakeContextCurrent(w->window_);
  if (!gl::load(glfwGetProcAddress, error)) {
    glfwDestroyWindow(w->window_);
    // Cleared because w is destroyed on return and its destructor would otherwise destroy the
    // window a second time.
    w->window_ = nullptr;
    return nullptr;
  }
  w->vsync_ = options.vsync;
  glfwSwapInterval(options.vsync ? 1 : 0);
  if (const GLubyte* name = gl::GetString(GL_RENDERER))
    w->renderer_name_ = reinterpret_cast<const char*>(name);
  glfwGetWindowPos(w->window_, &w->windowed_x_, &w->windowed_y_);
  glfwGetWindowSize(w->window_, &w->windowed_w_, &w->windowed_h_);
  return w;
}

Window::~Window() {
  if (window_) glfwDestroyWindow(window_);
  // GLFW stays initialised until the process ends: tearing it down unloads the GL driver,
  // which leaves its start-up allocations behind where leak checkers report them as ours.
  // Nothing is lost by not doing so, as the window's monitor mode is never changed.
}

Size Window::framebuffer_size() const {
  Size s;
  glfwGetFramebufferSize(window_, &s.width, &s.height);
  return s;
}

Size Window::window_size() const {
  Size s;
  glfwGetWindowSize(window_, &s.width, &s.height);
  return s;
}

bool Window::should_close() const { return glfwWindowShouldClose(window_) != 0; }
void Window::set_should_close(bool close) {
  glfwSetWindowShouldClose(window_, close ? GLFW_TRUE : GLFW_FALSE);
}
void Window::swap_buffers() { glfwSwapBuffers(window_); }
void Window::poll_events() { glfwPollEvents(); }

void Window::set_cursor_locked(bool locked) {
  // WindowBackend::render calls this every frame, so an unchanged state returns before reaching
  // GLFW.
  if (locked == cursor_locked_) return;
  cursor_locked_ = locked;
  glfwSetInputMode(window_, GLFW_CURSOR, locked ? GLFW_CURSOR_DISABLED : GLFW_CURSOR_NORMAL);
}

void Window::toggle_fullscreen() {
  if (!fullscreen_) {
    GLFWmonitor* monitor = glfwGetPrimaryMonitor();
    const GLFWvidmode* mode = monitor ? glfwGetVideoMode(monitor) : nullptr;
    if (!mode) return;
    // Saved before the switch, since afterwards GLFW would report the fullscreen place and size.
    glfwGetWindowPos(window_, &windowed_x_, &windowed_y_);
    glfwGetWindowSize(window_, &windowed_w_, &windowed_h_);
    glfwSetWindowMonitor(window_, monitor, 0, 0, mode->width, mode->height, mode->refreshRate);
    fullscreen_ = true;
  } else {
    glfwSetWindowMonitor(window_, nullptr, windowed_x_, windowed_y_, windowed_w_, windowed_h_, 0);
    fullscreen_ = false;
  }
  // Some systems forget the swap interval when the window changes monitor.
  glfwSwapInterval(vsync_ ? 1 : 0);
}

}  // namespace platform

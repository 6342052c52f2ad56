// Joins a world to the window: at each frame's render step it draws the world, lets the app
// look at the finished frame (screenshots), shows it, then gathers the window's input for the
// next frame and gives the engine the window's current size.
#pragma once

#include <functional>
#include <memory>

#include "engine/core/world.h"
#include "engine/render/render_system.h"
#include "platform/desktop/gl_renderer.h"
#include "platform/desktop/glfw_input.h"
#include "platform/desktop/window.h"

namespace platform {

class WindowBackend final : public engine::RenderBackend {
 public:
  // Runs after a frame is drawn and before it is shown, with the frame's size.
  using AfterDraw = std::function<void(engine::World&, GlRenderer&, Size)>;

  WindowBackend(Window& window, InputBridge& input, std::unique_ptr<GlRenderer> renderer);
  ~WindowBackend() override;

  void render(engine::World& world, engine::RenderSystem& scene) override;
  void set_after_draw(AfterDraw after) { after_draw_ = std::move(after); }
  GlRenderer& renderer() { return *renderer_; }
  // Frames drawn so far.
  long frames() const { return frames_; }

 private:
  Window& window_;
  InputBridge& input_;
  std::unique_ptr<GlRenderer> renderer_;
  AfterDraw after_draw_;
  long frames_ = 0;
};

// Makes the window the world's screen and input, and its renderer the world's: sets the screen
// size now, sends the window's input to the world's Input, and installs a WindowBackend
// (returned; the world's RenderSystem owns it).
WindowBackend& attach_window(engine::World& world, Window& window, InputBridge& input,
                             std::unique_ptr<GlRenderer> renderer);

}  // namespace platform

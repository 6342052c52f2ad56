/*
 * Runs the per-frame exchange between a world and its window. Each render draws, calls the hook,
 * swaps buffers, applies the cursor lock and polls events, then writes the new size or a quit
 * request back to the world. attach_window does the set-up, and the backend's destructor detaches
 * the input bridge again.
 */
#include "platform/desktop/window_backend.h"

#include "engine/input/input.h"

namespace platform {

WindowBackend::WindowBackend(Window& window, InputBridge& input,
                             std::unique_ptr<GlRenderer> renderer)
    : window_(window), input_(input), renderer_(std::move(renderer)) {}

WindowBackend::~WindowBackend() { input_.attach(nullptr); }

void WindowBackend::render(engine::World& world, engine::RenderSystem&) {
  // The frame is laid out for the world's screen, so it is drawn at that size; a resize shows
  // from the next frame on.
  Size size{world.screen().width, world.screen().height};
  renderer_->render(world, size.width, size.height);
  // The hook runs before the swap because the back buffer's contents are undefined after it.
  if (after_draw_) after_draw_(world, *renderer_, size);
  window_.swap_buffers();
  ++frames_;
  window_.set_cursor_locked(world.system<engine::Input>().cursor_locked());
  window_.poll_events();
  Size fb = window_.framebuffer_size();
  // A minimised window can report 0 by 0; the world then keeps its last usable size.
  if (fb.width > 0 && fb.height > 0) world.screen() = {fb.width, fb.height};
  if (window_.should_close()) world.request_quit();
}

WindowBackend& attach_window(engine::World& world, Window& window, InputBridge& input,
                             std::unique_ptr<GlRenderer> renderer) {
  // render updates the size only after drawing, so the first frame needs it set here.
  Size fb = window.framebuffer_size();
  if (fb.width > 0 && fb.height > 0) world.screen() = {fb.width, fb.height};
  input.attach(&world.system<engine::Input>());
  auto backend = std::make_unique<WindowBackend>(window, input, std::move(renderer));
  WindowBackend& ref = *backend;
  world.system<engine::RenderSystem>().set_backend(std::move(backend));
  return ref;
}

}  // namespace platform

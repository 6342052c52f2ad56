/*
 * Turns the browser's touch events on a canvas into engine touches, and the back gesture into an
 * Escape press. on_touch collects the fingers still down, on_touches converts them to framebuffer
 * pixels, and the engine receives the list in one call. back and after_frame work as a pair: the
 * key goes down in one and up in the other, so a frame must run between them.
 */
#include "platform/web/touch_input.h"

#include <emscripten/html5.h>

namespace platform {

engine::Vec2 css_to_screen_pixels(double css_x, double css_y, double css_width, double css_height,
                                  int framebuffer_width, int framebuffer_height) {
  // With a 400 by 300 CSS canvas and an 800 by 600 framebuffer both scales are 2, so (100, 50)
  // becomes (200, 500). A canvas with no CSS size uses a scale of 1, avoiding a division by zero.
  const double sx = css_width > 0 ? framebuffer_width / css_width : 1;
  const double sy = css_height > 0 ? framebuffer_height / css_height : 1;
  return {static_cast<float>(css_x * sx), static_cast<float>(framebuffer_height - css_y * sy)};
}

namespace {

EM_BOOL on_touch(int type, const EmscriptenTouchEvent* event, void* user) {
  auto* bridge = static_cast<TouchBridge*>(user);
  TouchBridge::Finger fingers[32];
  int count = 0;
  for (int i = 0; i < event->numTouches && count < 32; ++i) {
    const EmscriptenTouchPoint& t = event->touches[i];
    // A finger that lifted or was cancelled in this event is no longer down.
    if ((type == EMSCRIPTEN_EVENT_TOUCHEND || type == EMSCRIPTEN_EVENT_TOUCHCANCEL) && t.isChanged)
      continue;
    fingers[count++] = {static_cast<int>(t.identifier), static_cast<double>(t.targetX),
                        static_cast<double>(t.targetY)};
  }
  bridge->on_touches(fingers, count);
  return EM_TRUE;  // no scrolling, zooming or emulated mouse events
}

}  // namespace

// Only the pointer is stored and the destructor uses it again, so the selector string must outlive
// the bridge.
TouchBridge::TouchBridge(const char* canvas) : canvas_(canvas) {
  points_.reserve(32);
  emscripten_set_touchstart_callback(canvas_, this, EM_TRUE, on_touch);
  emscripten_set_touchmove_callback(canvas_, this, EM_TRUE, on_touch);
  emscripten_set_touchend_callback(canvas_, this, EM_TRUE, on_touch);
  emscripten_set_touchcancel_callback(canvas_, this, EM_TRUE, on_touch);
}

TouchBridge::~TouchBridge() {
  // Null callbacks unregister the handlers, which hold this object's address and must not run
  // after it is gone.
  emscripten_set_touchstart_callback(canvas_, nullptr, EM_TRUE, nullptr);
  emscripten_set_touchmove_callback(canvas_, nullptr, EM_TRUE, nullptr);
  emscripten_set_touchend_callback(canvas_, nullptr, EM_TRUE, nullptr);
  emscripten_set_touchcancel_callback(canvas_, nullptr, EM_TRUE, nullptr);
}

void TouchBridge::on_touches(const Finger* fingers, int count) {
  if (!input_) return;
  double css_w = 0, css_h = 0;
  // Both sizes are read on every event, so a resized canvas needs no notification here.
  emscripten_get_element_css_size(canvas_, &css_w, &css_h);
  int fb_w = 0, fb_h = 0;
  emscripten_get_canvas_element_size(canvas_, &fb_w, &fb_h);
  points_.clear();
  for (int i = 0; i < count; ++i)
    points_.push_back({fingers[i].id,
                       css_to_screen_pixels(fingers[i].x, fingers[i].y, css_w, css_h, fb_w, fb_h)});
  input_->inject_touches(points_);
}

void TouchBridge::release_all() {
  points_.clear();
  if (input_) input_->release_all();
  // Cleared so that after_frame does not send a second release for Escape.
  back_held_ = false;
}

void TouchBridge::back() {
  if (!input_) return;
  input_->inject_key("Escape", true);
  back_held_ = true;
}

void TouchBridge::after_frame() {
  // A frame has seen the back key down: the next one sees it let go, as a pressed key.
  if (back_held_ && input_) {
    input_->inject_key("Escape", false);
    back_held_ = false;
  }
}

}  // namespace platform

// Fingers on the page's canvas into the engine: every touch event gives the engine the whole
// list of fingers now down (so the stick, the look pad and a button can be held at once), in
// framebuffer pixels with y up. The page's back gesture or key arrives as the Escape key.
#pragma once

#include <vector>

#include "engine/input/input.h"

namespace platform {

// A point in CSS pixels from the canvas's top-left as framebuffer pixels with y up.
engine::Vec2 css_to_screen_pixels(double css_x, double css_y, double css_width, double css_height,
                                  int framebuffer_width, int framebuffer_height);

class TouchBridge {
 public:
  // Listens on the canvas (a CSS selector such as "#canvas") for as long as it lives.
  explicit TouchBridge(const char* canvas);
  ~TouchBridge();
  TouchBridge(const TouchBridge&) = delete;
  TouchBridge& operator=(const TouchBridge&) = delete;

  // Where fingers go from now on (null: nowhere).
  void attach(engine::Input* input) { input_ = input; }
  // The back gesture: Escape down now, up once a frame has seen it.
  void back();
  // Called after each frame.
  void after_frame();

  // Called by the event handlers: the fingers now down, in CSS pixels on the canvas.
  struct Finger {
    int id;
    double x, y;
  };
  void on_touches(const Finger* fingers, int count);
  // The tab was hidden: lift everything.
  void release_all();

 private:
  const char* canvas_;
  engine::Input* input_ = nullptr;
  std::vector<engine::TouchPoint> points_;  // kept between events, so no event allocates
  bool back_held_ = false;
};

}  // namespace platform

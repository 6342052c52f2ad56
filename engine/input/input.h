// The input state of one frame: the primary pointer, the mouse, touches, keys and typed text.
// Platforms, tests and the headless runner inject raw events between frames; the snapshot
// taken at the frame's input step is what game code and the UI read for the rest of the frame.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/world.h"

namespace engine {

// Screen positions are pixels with the origin at the bottom-left corner and y up, the same
// space that canvases and cameras use. Platforms whose windows count from the top flip y.

// One pointer (the mouse or one finger) as seen by this frame.
struct PointerState {
  int id = 0;             // Input::kMousePointer or a touch id
  bool held = false;      // down at the end of this frame's input step
  bool pressed = false;   // went down this frame
  bool released = false;  // went up this frame
  Vec2 position;          // where it is now (for a release: where it went up)
  Vec2 press_position;    // where the current or last press began
  Vec2 delta;             // movement since the previous frame
};

enum class TouchPhase { Began, Moved, Stationary, Ended };

struct Touch {
  int id = 0;
  Vec2 position;
  Vec2 delta;
  TouchPhase phase = TouchPhase::Began;
};

// What a platform reports for one finger on the screen.
struct TouchPoint {
  int id = 0;
  Vec2 position;
};

class Input final : public System {
 public:
  static constexpr int kMousePointer = -1;

  // ---- injection (main thread, between frames or from callbacks during one) ----
  // Mouse button 0 going down or up, or moving, at `position`.
  void inject_pointer(bool down, Vec2 position);
  void inject_pointer_position(Vec2 position);
  // The complete list of fingers on the screen now; fingers that are missing have lifted.
  void inject_touches(const std::vector<TouchPoint>& touches);
  // A key by name ("Escape", "W", "Space", ...; see the module README for the names).
  void inject_key(std::string_view name, bool down);
  // Characters typed (UTF-8), for input fields.
  void inject_text(std::string_view utf8);
  // Lifts every held button, key and finger (the window lost focus, the app was paused).
  void release_all();

  // ---- the primary pointer: mouse button 0, or the touches when there are any ----
  bool pointer_held() const { return primary_held_; }
  bool pointer_pressed() const { return primary_pressed_; }
  bool pointer_released() const { return primary_released_; }
  Vec2 pointer_position() const { return primary_position_; }
  Vec2 pointer_delta() const { return primary_delta_; }

  const PointerState& mouse() const { return mouse_; }
  // Fingers of this frame in the order they touched down; one that lifted this frame is
  // listed once more with phase Ended.
  const std::vector<Touch>& touches() const { return touches_; }
  int touch_count() const { return static_cast<int>(touches_.size()); }
  // Every pointer of this frame, the mouse first (once it has been used), then each touch:
  // what the UI hit-tests, one press per pointer.
  const std::vector<PointerState>& pointers() const { return pointers_; }

  // ---- keys ----
  bool key_held(std::string_view name) const;
  bool key_pressed(std::string_view name) const;
  bool key_released(std::string_view name) const;
  bool any_key_held() const;
  // Takes a held key away from every later reader until it is released: a layer over the game
  // (a full-screen ad, say) that has answered the key keeps the game behind from answering it
  // too. A key that is not held is left alone.
  void claim_key(std::string_view name);
  // Text typed since the previous frame.
  const std::string& typed_text() const { return typed_text_; }
  // W/A/S/D and the arrow keys as a movement axis, x right and y forward, length at most 1.
  Vec2 keyboard_axis() const;

  // Whether the pointer is held to the window for mouse look (and hidden). Game code sets it;
  // the platform applies it to its window each frame.
  bool cursor_locked() const { return cursor_locked_; }
  void set_cursor_locked(bool locked) { cursor_locked_ = locked; }

  void input(World& world) override;

 private:
  bool cursor_locked_ = false;
  enum class Kind { Down, Up, Move, Text };
  // Sources: the mouse, a touch id, or a key name. A source changes between down and up at
  // most once per frame; a later change waits for the next frame, so a press and a release
  // that arrive between the same two frames show as a press, then a release a frame later,
  // as they would on a device.
  enum class Source { Mouse, Touch, Key, Text };
  struct RawEvent {
    Source source;
    Kind kind;
    int id = 0;
    std::string key;  // key name, or text
    Vec2 position;
  };
  struct KeyState {
    bool held = false;
    bool pressed = false;
    bool released = false;
    bool claimed = false;  // reads as up until released
  };
  struct TouchTrack {
    int id = 0;
    Vec2 position;
    Vec2 previous;
    Vec2 start;
    bool held = true;
    bool began = false;
    bool ended = false;
    long order = 0;
  };

  static PointerState mouse_state() {
    PointerState p;
    p.id = kMousePointer;
    return p;
  }
  void apply(const RawEvent& event, bool& deferred);
  void rebuild_views();

  std::vector<RawEvent> pending_;
  std::vector<TouchPoint> reported_touches_;  // the last list given to inject_touches

  PointerState mouse_ = mouse_state();
  Vec2 mouse_previous_;
  bool mouse_used_ = false;
  std::vector<TouchTrack> tracks_;
  long touch_order_ = 0;
  std::map<std::string, KeyState, std::less<>> keys_;
  std::string typed_text_;

  std::vector<Touch> touches_;
  std::vector<PointerState> pointers_;
  bool primary_held_ = false;
  bool primary_pressed_ = false;
  bool primary_released_ = false;
  int primary_source_ = kMousePointer;
  Vec2 primary_position_;
  Vec2 primary_delta_;
};

// The input of the current world (created on first use).
inline Input& input() { return World::current()->system<Input>(); }

}  // namespace engine

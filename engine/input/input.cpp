/*
 * Turns raw mouse, touch, key and text events into input state that holds still for a frame. The
 * inject calls only append to pending_; readers see no effect until the input step clears the last
 * frame's edges, replays the queue through apply() and derives the touch, pointer and primary
 * views in rebuild_views(). An event that would change a source twice in one step goes back to
 * pending_, so a quick tap spans two frames. claim_key() is different: it affects key readers at
 * once.
 */
#include "engine/input/input.h"

#include <algorithm>

namespace engine {

namespace {

template <class T>
bool contains(const std::vector<T>& list, const T& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

// ---- injection ------------------------------------------------------------------------------

void Input::inject_pointer(bool down, Vec2 position) {
  pending_.push_back({Source::Mouse, down ? Kind::Down : Kind::Up, kMousePointer, {}, position});
}

void Input::inject_pointer_position(Vec2 position) {
  pending_.push_back({Source::Mouse, Kind::Move, kMousePointer, {}, position});
}

// Turns full finger lists into events by comparing with the last list given, not with tracks_,
// which lags behind while events are queued. If fingers 1 and 2 were reported and the list now
// holds 1 at a new position and 3, this queues Move 1, Down 3, Up 2.
void Input::inject_touches(const std::vector<TouchPoint>& touches) {
  for (const TouchPoint& now : touches) {
    auto before = std::find_if(reported_touches_.begin(), reported_touches_.end(),
                               [&](const TouchPoint& t) { return t.id == now.id; });
    if (before == reported_touches_.end())
      pending_.push_back({Source::Touch, Kind::Down, now.id, {}, now.position});
    else if (!(before->position == now.position))
      pending_.push_back({Source::Touch, Kind::Move, now.id, {}, now.position});
  }
  for (const TouchPoint& old : reported_touches_) {
    bool still = std::any_of(touches.begin(), touches.end(),
                             [&](const TouchPoint& t) { return t.id == old.id; });
    // The new list has no position for a lifted finger, so it goes up where it was last reported.
    if (!still) pending_.push_back({Source::Touch, Kind::Up, old.id, {}, old.position});
  }
  reported_touches_ = touches;
}

void Input::inject_key(std::string_view name, bool down) {
  pending_.push_back({Source::Key, down ? Kind::Down : Kind::Up, 0, std::string(name), {}});
}

void Input::inject_text(std::string_view utf8) {
  if (!utf8.empty()) pending_.push_back({Source::Text, Kind::Text, 0, std::string(utf8), {}});
}

void Input::release_all() {
  // An Up for something that is not down changes nothing, so queueing one for everything that
  // is or may be down by the time the queue is applied is safe.
  pending_.push_back({Source::Mouse, Kind::Up, kMousePointer, {}, mouse_.position});
  // The empty list queues an Up for each reported finger and also clears reported_touches_, so a
  // finger reported again later counts as a new Down.
  inject_touches({});
  // Names are gathered before anything is queued, since appending to pending_ while looping over
  // it would invalidate the loop. Keys found only in the queue count too: their Down may not have
  // been applied yet.
  std::vector<std::string> names;
  for (auto& [name, state] : keys_) names.push_back(name);
  for (auto& e : pending_)
    if (e.source == Source::Key && !contains(names, e.key)) names.push_back(e.key);
  for (auto& name : names) pending_.push_back({Source::Key, Kind::Up, 0, name, {}});
}

// ---- the snapshot ---------------------------------------------------------------------------

void Input::input(World&) {
  mouse_.pressed = mouse_.released = false;
  // Saved before the queue is replayed, so the delta covers all moves of this step: from (100,50)
  // to (130,50) gives (30,0).
  mouse_previous_ = mouse_.position;
  // A lifted track lives for one frame so that readers see it end. It must go before the replay,
  // or a waiting Down with the same id would be put off again.
  std::erase_if(tracks_, [](const TouchTrack& t) { return t.ended; });
  for (auto& t : tracks_) {
    t.began = false;
    t.previous = t.position;
  }
  for (auto it = keys_.begin(); it != keys_.end();) {
    it->second.pressed = it->second.released = false;
    // Dropping the entry also drops its claim, so the next press of the key starts unclaimed.
    if (!it->second.held)
      it = keys_.erase(it);
    else
      ++it;
  }
  typed_text_.clear();

  std::vector<RawEvent> queue = std::move(pending_);
  // A moved-from vector has no guaranteed content, so it is emptied explicitly.
  pending_.clear();
  std::vector<RawEvent> later;
  bool mouse_blocked = false;
  std::vector<int> touches_blocked;
  std::vector<std::string> keys_blocked;
  for (RawEvent& e : queue) {
    // Blocking is per finger and per key but covers the mouse as a whole; text never waits. Down,
    // Up, Down of one key in a single queue takes three frames: the first step applies the Down,
    // the second the Up, the third the last Down.
    bool blocked = (e.source == Source::Mouse && mouse_blocked) ||
                   (e.source == Source::Touch && contains(touches_blocked, e.id)) ||
                   (e.source == Source::Key && contains(keys_blocked, e.key));
    bool deferred = blocked;
    if (!blocked) apply(e, deferred);
    if (!deferred) continue;
    // Everything after a deferred change of the same source waits with it, in order.
    if (e.source == Source::Mouse) mouse_blocked = true;
    if (e.source == Source::Touch && !blocked) touches_blocked.push_back(e.id);
    // The name is copied here because the event is moved away just below.
    if (e.source == Source::Key && !blocked) keys_blocked.push_back(e.key);
    later.push_back(std::move(e));
  }
  // Deferred events go to the front of the next queue, ahead of whatever is injected after this
  // step.
  pending_ = std::move(later);
  rebuild_views();
}

// Applies one event; sets `deferred` instead when it would change a source a second time.
void Input::apply(const RawEvent& e, bool& deferred) {
  deferred = false;
  switch (e.source) {
    case Source::Mouse: {
      mouse_used_ = true;
      // A Move, a repeated Down or a stray Up is no change: it updates the position but sets no
      // edge and is not deferred for its own sake.
      bool changes = (e.kind == Kind::Down && !mouse_.held) || (e.kind == Kind::Up && mouse_.held);
      if (changes && (mouse_.pressed || mouse_.released)) {
        deferred = true;
        return;
      }
      mouse_.position = e.position;
      if (!changes) return;
      if (e.kind == Kind::Down) {
        mouse_.held = mouse_.pressed = true;
        mouse_.press_position = e.position;
      } else {
        mouse_.held = false;
        mouse_.released = true;
      }
      return;
    }
    case Source::Touch: {
      auto it = std::find_if(tracks_.begin(), tracks_.end(),
                             [&](const TouchTrack& t) { return t.id == e.id; });
      if (e.kind == Kind::Down) {
        // A Down for a finger already held counts as a move and keeps its start and order.
        if (it != tracks_.end() && it->held) {
          it->position = e.position;
        } else if (it != tracks_.end()) {
          deferred = true;  // lifted this frame; the new touch with this id starts next frame
        } else {
          TouchTrack t;
          t.id = e.id;
          // With previous set to the landing point, a new touch has no delta unless it also moves
          // in this step: landing at (10,10) and moving to (14,10) gives phase Began with delta
          // (4,0).
          t.position = t.previous = e.position;
          t.began = true;
          t.order = ++touch_order_;
          t.start = e.position;
          tracks_.push_back(t);
        }
      } else if (it != tracks_.end() && it->held) {
        if (e.kind == Kind::Up && it->began) {
          deferred = true;  // began this frame: it lifts next frame
          return;
        }
        it->position = e.position;
        if (e.kind == Kind::Up) {
          it->held = false;
          it->ended = true;
        }
      }
      return;
    }
    case Source::Key: {
      auto it = keys_.find(e.key);
      bool held = it != keys_.end() && it->second.held;
      // Repeated Downs of a held key stop here, so key repeat never sets pressed again.
      bool changes = (e.kind == Kind::Down) != held;
      if (!changes) return;
      if (it != keys_.end() && (it->second.pressed || it->second.released)) {
        deferred = true;
        return;
      }
      KeyState& k = keys_[e.key];
      k.held = e.kind == Kind::Down;
      (k.held ? k.pressed : k.released) = true;
      return;
    }
    case Source::Text:
      typed_text_ += e.key;
      return;
  }
}

void Input::rebuild_views() {
  mouse_.delta = mouse_.position - mouse_previous_;

  std::sort(tracks_.begin(), tracks_.end(),
            [](const TouchTrack& a, const TouchTrack& b) { return a.order < b.order; });
  touches_.clear();
  pointers_.clear();
  if (mouse_used_) pointers_.push_back(mouse_);
  for (const TouchTrack& t : tracks_) {
    Touch touch;
    touch.id = t.id;
    touch.position = t.position;
    touch.delta = t.position - t.previous;
    // Began and Ended win over movement, so such a touch can still carry a delta. Both cannot be
    // set at once, because apply() defers the Up of a touch that began in the same step.
    if (t.began)
      touch.phase = TouchPhase::Began;
    else if (t.ended)
      touch.phase = TouchPhase::Ended;
    else if (touch.delta.x != 0 || touch.delta.y != 0)
      touch.phase = TouchPhase::Moved;
    else
      touch.phase = TouchPhase::Stationary;
    touches_.push_back(touch);

    PointerState p;
    p.id = t.id;
    p.held = t.held;
    p.pressed = t.began;
    p.released = t.ended;
    p.position = t.position;
    p.press_position = t.start;
    p.delta = touch.delta;
    pointers_.push_back(p);
  }

  bool was_held = primary_held_;
  bool any_touch_held =
      std::any_of(tracks_.begin(), tracks_.end(), [](const TouchTrack& t) { return t.held; });
  // Mouse and fingers count as one button. A second finger landing while the first is held gives
  // no new press, and the release comes only when the last of them is up.
  primary_held_ = mouse_.held || any_touch_held;
  primary_pressed_ = primary_held_ && !was_held;
  primary_released_ = !primary_held_ && was_held;

  // The first finger that is still down leads; with none down, the first that lifted this
  // frame; with no fingers at all, the mouse.
  int source = kMousePointer;
  Vec2 position = mouse_.position;
  const TouchTrack* lead = nullptr;
  for (const TouchTrack& t : tracks_)
    if (t.held) {
      lead = &t;
      break;
    }
  // With no finger held, the remaining tracks all ended in this step, and the front one has the
  // lowest order.
  if (!lead && !tracks_.empty()) lead = &tracks_.front();
  if (lead) {
    source = lead->id;
    position = lead->position;
  }
  // When the lead passes to another finger or to the mouse, the delta is zero, so the gap between
  // the two positions is not read as a drag.
  primary_delta_ = source == primary_source_ ? position - primary_position_ : Vec2{};
  primary_source_ = source;
  primary_position_ = position;
}

// ---- reading ----------------------------------------------------------------------------------

bool Input::key_held(std::string_view name) const {
  auto it = keys_.find(name);
  return it != keys_.end() && it->second.held && !it->second.claimed;
}

bool Input::key_pressed(std::string_view name) const {
  auto it = keys_.find(name);
  // A claim hides the press and release edges as well as the held state, including a press made in
  // this same frame.
  return it != keys_.end() && it->second.pressed && !it->second.claimed;
}

bool Input::key_released(std::string_view name) const {
  auto it = keys_.find(name);
  return it != keys_.end() && it->second.released && !it->second.claimed;
}

bool Input::any_key_held() const {
  return std::any_of(keys_.begin(), keys_.end(),
                     [](const auto& k) { return k.second.held && !k.second.claimed; });
}

void Input::claim_key(std::string_view name) {
  auto it = keys_.find(name);
  // A key released in this step is no longer held, so its release stays readable.
  if (it != keys_.end() && it->second.held) it->second.claimed = true;
}

Vec2 Input::keyboard_axis() const {
  // Reading through key_held() means claimed keys do not move the axis.
  auto held = [&](std::string_view a, std::string_view b) { return key_held(a) || key_held(b); };
  Vec2 axis{(held("D", "Right") ? 1.0f : 0.0f) - (held("A", "Left") ? 1.0f : 0.0f),
            (held("W", "Up") ? 1.0f : 0.0f) - (held("S", "Down") ? 1.0f : 0.0f)};
  float length = axis.length();
  // Opposite keys cancel to zero. W with D gives (1,1), length about 1.41, scaled to about
  // (0.71,0.71) so diagonals are no faster; the test also avoids dividing by zero.
  return length > 1 ? axis / length : axis;
}

}  // namespace engine

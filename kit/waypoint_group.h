// A patrol route: the children of this object, in order, are its points. NPCs walk them one
// after another and start again at the first (or, with ping_pong, turn back at the ends).
#pragma once

#include "engine/core/behaviour.h"

namespace kit {

class WaypointGroup : public engine::Component {
 public:
  // Walk back along the points at the end instead of starting over at the first.
  bool ping_pong = false;
  // Seconds an NPC stands at each point before it walks on.
  float wait_time = 0;

  static void describe(engine::TypeBuilder<WaypointGroup>& t);

  // Inactive children count too: a route is a list of places, not of things shown.
  int point_count() const;
  engine::Vec3 point(int index) const;
  // The index that follows `index` for a walker going in `direction` (+1 or -1), which the
  // call turns round at the ends of a ping-pong route.
  int next_index(int index, int& direction) const;
  // The point nearest `position`, or -1 for an empty route.
  int nearest(engine::Vec3 position) const;
};

}  // namespace kit

/*
 * Turns the order of an object's children into a route for a walker, which passes in its own index
 * and direction, so the group itself holds no progress.
 */
#include "kit/waypoint_group.h"

#include <limits>

namespace kit {

void WaypointGroup::describe(engine::TypeBuilder<WaypointGroup>& t) {
  t.field("ping_pong", &WaypointGroup::ping_pong).field("wait_time", &WaypointGroup::wait_time);
}

int WaypointGroup::point_count() const { return transform().child_count(); }

engine::Vec3 WaypointGroup::point(int index) const { return transform().child(index).position(); }

int WaypointGroup::next_index(int index, int& direction) const {
  const int n = point_count();
  if (n <= 1) return 0;
  if (direction == 0) direction = 1;
  // The second modulo brings a negative index into range: with three points, -2 gives -1, then 2.
  if (!ping_pong) return ((index + 1) % n + n) % n;
  int next = index + direction;
  // With three points, 2 going +1 turns round and gives 1.
  if (next >= n || next < 0) {
    direction = -direction;
    next = index + direction;
  }
  return next < 0 ? 0 : (next >= n ? n - 1 : next);
}

int WaypointGroup::nearest(engine::Vec3 position) const {
  int best = -1;
  float best_d = std::numeric_limits<float>::max();
  for (int i = 0; i < point_count(); ++i) {
    float d = (point(i) - position).length_squared();
    if (d < best_d) {
      best_d = d;
      best = i;
    }
  }
  return best;
}

}  // namespace kit

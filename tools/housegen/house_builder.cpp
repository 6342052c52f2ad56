/*
 * Turns the parsed lines of each house file and the props library into scene JSON, materials,
 * camera paths and level records. generate() drives it: it reads the library, builds one Level per
 * house file, sorts the levels, checks each against the rules for its number, and returns texts
 * keyed by path without writing them to disk. A Builder makes one level. It collects the rooms
 * first, then takes the entries in file order and appends objects to the geometry or actors array,
 * so a route must stand above the enemy that names it. Problems found on the way go into one list
 * shared by all steps.
 */
#include "tools/housegen/house_builder.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

namespace housegen {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Opening heights count from the wall's own base, not from the ground of the house, and wall()
// caps the tops at the wall's height.
constexpr double kDoorTop = 2.35;  // the clown stands 2.2 tall
constexpr double kSillTop = 0.9;
constexpr double kWindowTop = 2.0;

using V3 = std::array<double, 3>;

// Keeps generated numbers short and stable: millimetres are enough for a house.
double tidy(double v) {
  // 1.23456 becomes 1.235.
  double r = std::round(v * 1000.0) / 1000.0;
  // Rounding -0.0001 gives negative zero, which would be written as "-0.0"; it compares equal to
  // 0, so this returns the plain zero.
  return r == 0 ? 0.0 : r;
}

Json vec(const V3& v) { return Json::array({tidy(v[0]), tidy(v[1]), tidy(v[2])}); }

// Angles are in degrees, written as pitch, yaw, roll with roll at 0. Rotation and scale are left
// out when they would say nothing, which keeps the scene files short.
Json transform(const V3& pos, double yaw = 0, const V3* scale = nullptr, double pitch = 0) {
  Json t = Json::object();
  t["position"] = vec(pos);
  if (yaw != 0 || pitch != 0) t["rotation"] = vec({pitch, yaw, 0});
  if (scale) t["scale"] = vec(*scale);
  return t;
}

// The prefix has to match the "house_" that build_materials() puts before each material's name, or
// the reference finds no asset.
std::string material_key(const std::string& name) { return "material:house_" + name; }

// The number must reach to the end of the text: "1.5" passes, "1.5m" and the empty string do not.
// wall() and substitute() rely on this before they call std::stod, which would accept "1.5m" and
// throw on a word.
bool is_number_text(const std::string& s) {
  if (s.empty()) return false;
  char* end = nullptr;
  std::strtod(s.c_str(), &end);
  return end == s.c_str() + s.size();
}

// The attributes and flags each fixed kind of line reads; props, items and enemies also pass
// their attributes to their template, so any key is theirs.
struct Known {
  std::set<std::string> keys, flags;
};
// Built once, on the first call. An attribute or flag newly read by one of the Builder methods
// must be added here too, or check_known() reports every line that uses it.
const std::map<std::string, Known>& known_entries() {
  static const std::map<std::string, Known> k = {
      {"level", {{"name", "origin", "time", "ambient", "moon"}, {}}},
      {"describe", {{}, {}}},
      {"objective", {{}, {}}},
      {"room", {{"from", "to", "y", "height", "floor", "ceiling"}, {"noceiling"}}},
      {"wall", {{"from", "to", "y", "height", "thick", "mat", "doors", "windows"}, {}}},
      {"door", {{"at", "y", "rot", "kind"}, {"open", "locked", "interactable"}}},
      {"stairs", {{"at", "rot", "width", "steps", "rise", "run", "mat"}, {}}},
      {"light",
       {{"at", "type", "color", "intensity", "range", "angle", "rot", "pitch"},
        {"inactive", "interactable"}}},
      {"route", {{"points", "tag", "kind"}, {"special"}}},
      {"player", {{"at", "rot"}, {}}},
      {"clown", {{"at", "rot"}, {}}},
      {"cutcam", {{"path", "look", "kind", "time"}, {}}},
      {"endcam", {{"path", "look", "kind", "time"}, {}}},
  };
  return k;
}

// A misspelt key would otherwise be dropped without a word.
void check_known(const Entry& e, const Reader& read) {
  auto it = known_entries().find(e.kind);
  // Props, items and enemies leave here, and so do unknown kinds, which build() reports itself.
  if (it == known_entries().end()) return;
  for (const auto& [key, value] : e.attrs)
    if (!it->second.keys.count(key))
      read.problem(e, "\"" + key + "\" means nothing to a " + e.kind);
  for (const auto& f : e.flags)
    if (!it->second.flags.count(f)) read.problem(e, "\"" + f + "\" means nothing to a " + e.kind);
}

// Holds everything gathered for one level, so each level needs a fresh one. The library and the
// problem list are kept by reference and must outlive it.
class Builder {
 public:
  Builder(const Library& library, std::vector<SourceProblem>& problems)
      : lib_(library), problems_(problems), read_(problems) {}

  Level build(const std::vector<Entry>& entries);

 private:
  // The prefix carries the level number, so the same local id in two houses stays distinct once
  // both are included in one scene: "Bed" in level 3 is "l3_Bed". build() sets the prefix before
  // any id is made.
  std::string id(const std::string& local) const { return prefix_ + local; }
  std::string unique_local(const Entry& e, const std::string& base);
  Json box_part(const std::string& name, const V3& centre, const V3& size, double yaw,
                const std::string& material, bool solid) const;
  Json instantiate(const Entry& e, const std::string& kind, const std::string& local,
                   const std::string& name, bool active);
  Json substitute(const Json& value, const Entry& e, const std::string& full_id,
                  const std::string& name) const;
  Json parts(const Json& list, const Entry& e, const std::string& full_id) const;
  void check_material(const Entry& e, const std::string& name) const;

  void room(const Entry& e);
  void wall(const Entry& e);
  void door(const Entry& e);
  void stairs(const Entry& e);
  void light(const Entry& e);
  void route(const Entry& e);
  void thing(const Entry& e);
  void camera_rig(const Entry& e, bool closing);

  // The rooms, read before anything else so that every line may name the room it stands in
  // whatever the order of the file.
  struct RoomBox {
    std::string name;
    // The sides are sorted, x0 <= x1 and z0 <= z1, whichever corners the line gives. The bottom
    // lies 0.1 under the floor, so a point exactly on the floor counts as inside.
    double x0, x1, z0, z1, bottom, top;
  };
  void collect_rooms(const std::vector<Entry>& entries);
  // The room a point of the house lies in: the smallest that holds it (a hall inside the yard
  // is the hall); empty outside every room.
  std::string room_at(const V3& p) const;
  // The rooms any of the points lie in, in the order the file declares them.
  Json rooms_at(const std::vector<V3>& points) const;

  const Library& lib_;
  std::vector<SourceProblem>& problems_;
  Reader read_;
  std::string prefix_;
  Level level_;
  Json root_;
  Json* geometry_ = nullptr;  // children of the house's static part
  Json* actors_ = nullptr;    // children of the level's switched parts
  // Every local id handed out by unique_local(). substitute() also looks here to resolve a
  // reference to something declared earlier.
  std::set<std::string> locals_;
  std::map<std::string, std::string> kinds_;      // local id -> line kind
  std::map<std::string, std::string> route_ids_;  // route name -> local id
  // enemies_, enemy_starts_ and enemy_routes_ run in parallel: thing() adds one entry to each per
  // enemy, and the record pairs them by index.
  std::vector<std::string> items_, interactables_, enemies_, enemy_starts_, enemy_routes_;
  // Local ids of the single objects of a level. Empty means no line gave one, and the record then
  // holds null.
  std::string player_, special_pos_, special_way_, cut_cams_, end_cam_;
  std::vector<std::string> objectives_;
  double level_time_ = 0;
  std::vector<RoomBox> rooms_;
};

// Gives every renderer and light of an object (and of everything under it) the rooms it
// belongs to; a fixed object's renderers are also marked static, to be merged at load.
void mark(Json& o, const Json& rooms, bool fixed) {
  // Walks the whole tree below the object, so parts and children nested in a template are reached
  // too.
  if (o.contains("components") && o["components"].is_array())
    for (Json& c : o["components"]) {
      const std::string type = c.value("type", "");
      if (type != "MeshRenderer" && type != "Light") continue;
      // Outside every room the list is empty and the field is left off rather than written as an
      // empty array.
      if (!rooms.empty()) c["rooms"] = rooms;
      if (fixed && type == "MeshRenderer") c["static"] = true;
    }
  if (o.contains("children") && o["children"].is_array())
    for (Json& child : o["children"]) mark(child, rooms, fixed);
}

// A point of an object turned by `yaw` degrees about the vertical and placed at `at`.
V3 place(const V3& at, double yaw, const V3& local) {
  // The local z axis turns towards x: with a yaw of 90, the local point (0, 0, 1) lands at (1, 0,
  // 0) from `at`. stairs() and door() use this to find the rooms around an object that is turned.
  const double r = yaw * kPi / 180, c = std::cos(r), s = std::sin(r);
  return {at[0] + local[0] * c + local[2] * s, at[1] + local[1],
          at[2] - local[0] * s + local[2] * c};
}

// Makes an id from a free name and reserves it. "sleeping bag" gives "sleeping_bag", the next one
// "sleeping_bag_2", then "sleeping_bag_3". The numbering follows the order of the lines, so moving
// a line can change the ids of its namesakes.
std::string Builder::unique_local(const Entry& e, const std::string& base) {
  std::string clean;
  // isalnum is undefined for negative values, which a plain char can hold for letters outside
  // ASCII, hence the cast.
  for (char c : base) clean += (std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
  if (clean.empty()) clean = e.kind;
  std::string local = clean;
  for (int n = 2; locals_.count(local); ++n) local = clean + "_" + std::to_string(n);
  locals_.insert(local);
  return local;
}

// Fills rooms_ for the whole file before any object is built. wall() cuts at the edges of these
// boxes, and room_at() searches them.
void Builder::collect_rooms(const std::vector<Entry>& entries) {
  std::vector<SourceProblem> ignored;  // the room line itself reports them
  Reader quiet(ignored);
  for (const Entry& e : entries) {
    if (e.kind != "room") continue;
    V3 a = quiet.vec3(e, "from"), b = quiet.vec3(e, "to");
    double y = quiet.number(e, "y", 0.0), h = quiet.number(e, "height", 3.0);
    // An unnamed room is named after its line. room() builds the same name for its slabs, and the
    // two must stay alike for the floor and the lamps above it to share a room.
    std::string name = e.name.empty() ? "Room_" + std::to_string(e.line) : e.name;
    // A name given twice is one room (two boxes of an L-shaped room, say). Open to the sky,
    // a room reaches as high as anything stands in it (a lamp on a pole in the yard).
    rooms_.push_back({name, std::min(a[0], b[0]), std::max(a[0], b[0]), std::min(a[2], b[2]),
                      std::max(a[2], b[2]), y - 0.1, e.flag("noceiling") ? 1e9 : y + h});
  }
}

// Tests the point against every box, with a millimetre of slack sideways, and keeps the one with
// the smallest floor area. A point in a 4 by 5 hall (area 20) inside a 20 by 20 yard (area 400)
// gets the hall.
std::string Builder::room_at(const V3& p) const {
  constexpr double kSlack = 1e-3;
  const RoomBox* best = nullptr;
  double best_area = 0;
  for (const RoomBox& r : rooms_) {
    if (p[0] < r.x0 - kSlack || p[0] > r.x1 + kSlack || p[2] < r.z0 - kSlack ||
        p[2] > r.z1 + kSlack || p[1] < r.bottom || p[1] > r.top)
      continue;
    double area = (r.x1 - r.x0) * (r.z1 - r.z0);
    // The comparison is strict, so of two rooms with equal areas the one declared first wins.
    if (!best || area < best_area) best = &r, best_area = area;
  }
  return best ? best->name : std::string();
}

Json Builder::rooms_at(const std::vector<V3>& points) const {
  std::set<std::string> found;
  for (const V3& p : points)
    if (std::string r = room_at(p); !r.empty()) found.insert(r);
  Json out = Json::array();
  // A room made of several boxes has several entries in rooms_; this set lets its name through
  // once.
  std::set<std::string> listed;
  for (const RoomBox& r : rooms_)
    if (found.count(r.name) && listed.insert(r.name).second) out.push_back(r.name);
  return out;
}

// Reports the name and nothing more; the caller goes on with it, so the remaining problems of the
// line are still found.
void Builder::check_material(const Entry& e, const std::string& name) const {
  if (!lib_.materials.contains(name))
    read_.problem(e, "the props library has no material \"" + name + "\"");
}

// Makes one box, with its size given as the scale. The collider is therefore a unit cube in the
// object's own space, not a second copy of the size.
Json Builder::box_part(const std::string& name, const V3& centre, const V3& size, double yaw,
                       const std::string& material, bool solid) const {
  Json o = Json::object();
  o["name"] = name;
  o["transform"] = transform(centre, yaw, &size);
  Json comps = Json::array();
  comps.push_back(
      {{"type", "MeshRenderer"}, {"mesh", "Box"}, {"material", material_key(material)}});
  if (solid) comps.push_back({{"type", "BoxCollider"}, {"size", Json::array({1, 1, 1})}});
  o["components"] = comps;
  return o;
}

// Builds the floor and ceiling slabs of a room; its walls are lines of their own.
void Builder::room(const Entry& e) {
  V3 a = read_.vec3(e, "from"), b = read_.vec3(e, "to");
  double y = read_.number(e, "y", 0.0), h = read_.number(e, "height", 3.0);
  std::string floor = read_.text(e, "floor", "floorboards");
  std::string ceiling = read_.text(e, "ceiling", "ceiling");
  check_material(e, floor);
  // The corners may come in any order. From (0, 0) to (4, 6) the room is 4 wide and 6 deep, with
  // its centre at (2, 3).
  double w = std::abs(b[0] - a[0]), d = std::abs(b[2] - a[2]);
  if (w <= 0 || d <= 0) read_.problem(e, "a room needs a width and a depth");
  // The group sits at the middle of the floor, at floor height, and its slabs are placed relative
  // to that. The floor slab is 0.2 thick and centred at -0.1, so its upper face is level with y.
  V3 c{(a[0] + b[0]) / 2, y, (a[2] + b[2]) / 2};
  std::string name = e.name.empty() ? "Room" : e.name;
  Json group = {{"name", name}, {"transform", transform(c)}, {"children", Json::array()}};
  // Its slabs belong to it alone, even where a smaller room stands on it (a house in a yard).
  const Json rooms = Json::array({e.name.empty() ? "Room_" + std::to_string(e.line) : e.name});
  // Floors reach under the walls around them, so neighbouring rooms join without a seam.
  group["children"].push_back(
      box_part("Floor", {0, -0.1, 0}, {w + 0.2, 0.2, d + 0.2}, 0, floor, true));
  // The ceiling is 0.1 thick and centred at h + 0.05, which puts its underside exactly at the
  // room's height. It has no collider.
  if (!e.flag("noceiling")) {
    check_material(e, ceiling);
    group["children"].push_back(
        box_part("Ceiling", {0, h + 0.05, 0}, {w, 0.1, d}, 0, ceiling, false));
  }
  mark(group, rooms, true);
  geometry_->push_back(std::move(group));
}

// Builds a wall as a group at its first end, turned so that local x runs along the wall, y up from
// its base and z through its thickness. The openings divide it into upright pieces, and each piece
// is divided again where the rooms beside it change.
void Builder::wall(const Entry& e) {
  V3 a = read_.vec3(e, "from"), b = read_.vec3(e, "to");
  double y = read_.number(e, "y", 0.0), h = read_.number(e, "height", 3.0);
  double t = read_.number(e, "thick", 0.2);
  std::string mat = read_.text(e, "mat", "plaster");
  check_material(e, mat);
  double dx = b[0] - a[0], dz = b[2] - a[2];
  double len = std::sqrt(dx * dx + dz * dz);
  // The code below divides by the length, so a wall without one stops here.
  if (len <= 0) {
    read_.problem(e, "a wall needs two different ends");
    return;
  }
  // Turns local x onto the line from the first end to the second. A wall running along +z has dx =
  // 0 and dz > 0, which gives -90.
  double yaw = std::atan2(-dz, dx) * 180 / kPi;
  struct Gap {
    // from and to are distances along the wall from its first end; bottom and top are heights
    // above its base.
    double from, to, bottom, top;
  };
  std::vector<Gap> gaps;
  // Reads a list such as "2/1;5/0.8". The offset is the middle of the opening, so 2/1 runs from
  // 1.5 to 2.5 along the wall.
  auto read_gaps = [&](const std::string& key, double bottom, double top) {
    if (!e.has(key)) return;
    std::stringstream in(read_.text(e, key));
    std::string part;
    while (std::getline(in, part, ';')) {
      auto slash = part.find('/');
      if (slash == std::string::npos || !is_number_text(part.substr(0, slash)) ||
          !is_number_text(part.substr(slash + 1))) {
        read_.problem(e, "each opening of \"" + key + "\" is offset/width, not \"" + part + "\"");
        // A malformed part is dropped alone, and the rest of the list is still read.
        continue;
      }
      double at = std::stod(part.substr(0, slash)), w = std::stod(part.substr(slash + 1));
      // An opening past an end is reported but kept. The stretches cover just 0 to len, so piece()
      // cuts off whatever lies beyond them.
      if (at - w / 2 < 0 || at + w / 2 > len)
        read_.problem(e, "the opening at " + part + " does not fit in the wall");
      // In a wall 2.1 high a door ends at 2.1 instead of 2.35, which leaves nothing to fill above
      // it.
      gaps.push_back({at - w / 2, at + w / 2, bottom, std::min(top, h)});
    }
  };
  // A door starts at the base; a window leaves 0.9 of wall below it. Both kinds end up in the same
  // list.
  read_gaps("doors", 0, kDoorTop);
  read_gaps("windows", kSillTop, kWindowTop);
  // Doors and windows were read one after the other. The check for overlaps compares neighbours,
  // and the loop that lays the pieces moves from left to right, so both need this order.
  std::sort(gaps.begin(), gaps.end(), [](const Gap& l, const Gap& r) { return l.from < r.from; });
  for (std::size_t i = 1; i < gaps.size(); ++i)
    if (gaps[i].from < gaps[i - 1].to) read_.problem(e, "two openings of the wall overlap");

  std::string name = e.name.empty() ? "Wall" : e.name;
  Json group = {
      {"name", name}, {"transform", transform({a[0], y, a[2]}, yaw)}, {"children", Json::array()}};
  // Stretches of the wall by the rooms on its two sides: a wall between two rooms belongs to
  // both, and a long wall along several rooms is cut where the rooms beside it change, so a
  // lamp lights only its own room's stretch.
  struct Stretch {
    double from, to;
    Json rooms;
  };
  // The stretches follow one another from 0 to len without gaps, apart from slivers too thin to
  // matter.
  std::vector<Stretch> stretches;
  {
    // Both ends are in the list from the start, so a wall that no room edge crosses still yields
    // one interval.
    std::vector<double> cuts = {0, len};
    auto cut_at = [&](double u) {
      if (u > 1e-6 && u < len - 1e-6) cuts.push_back(u);
    };
    // Finds where the wall's line crosses the planes of each room's sides, as a distance from the
    // first end. For a wall from x = 10 to x = 0, a room edge at x = 4 gives (4 - 10) * 10 / -10 =
    // 6. A wall running along an axis never crosses the planes parallel to it, and skipping those
    // also avoids a division by zero. Rooms far away may add cuts too; these vanish when equal
    // stretches are joined.
    for (const RoomBox& r : rooms_) {
      if (std::abs(dx) > 1e-9)
        for (double x : {r.x0, r.x1}) cut_at((x - a[0]) * len / dx);
      if (std::abs(dz) > 1e-9)
        for (double z : {r.z0, r.z1}) cut_at((z - a[2]) * len / dz);
    }
    // Cuts come in the order of the rooms, but the intervals below are formed from neighbours.
    std::sort(cuts.begin(), cuts.end());
    // Probes stand 5 cm clear of each face: 0.15 from the middle of a wall 0.2 thick.
    const double side = t / 2 + 0.05;
    // The horizontal unit vector across the wall; a wall along +x gives (0, 1).
    const double nx = -dz / len, nz = dx / len;
    // One probe height near the base, at 1.0 or at half the height of a wall under 2. A wall
    // taller than 3.5 is also probed 1.0 below its top, so it finds the rooms of an upper floor: a
    // height of 6 gives probes at 1 and 5.
    std::vector<double> heights = {y + std::min(1.0, h / 2)};
    if (h > 3.5) heights.push_back(y + h - 1.0);
    for (std::size_t i = 1; i < cuts.size(); ++i) {
      // Two rooms sharing an edge put the same cut in the list twice; the empty interval between
      // them is skipped.
      if (cuts[i] - cuts[i - 1] < 1e-6) continue;
      // No room edge crosses the middle line between neighbouring cuts, so the midpoint can speak
      // for the whole interval.
      const double u = (cuts[i - 1] + cuts[i]) / 2;
      const double px = a[0] + u * dx / len, pz = a[2] + u * dz / len;
      std::vector<V3> probes;
      for (double py : heights)
        for (double k : {side, -side}) probes.push_back({px + nx * k, py, pz + nz * k});
      Json rooms = rooms_at(probes);
      // Joins an interval to the one before when the rooms are the same, so the wall is not split
      // into more panels than the lighting needs.
      if (!stretches.empty() && stretches.back().rooms == rooms)
        stretches.back().to = cuts[i];
      else
        stretches.push_back({cuts[i - 1], cuts[i], rooms});
    }
  }
  // Adds the rectangle given by two distances and two heights, as one panel for each stretch it
  // touches. Empty rectangles are dropped here, so the callers need not test for a door without a
  // sill or for openings that touch.
  auto piece = [&](double from, double to, double bottom, double top) {
    if (to - from < 1e-6 || top - bottom < 1e-6) return;
    for (const Stretch& s : stretches) {
      const double l = std::max(from, s.from), r = std::min(to, s.to);
      if (r - l < 1e-6) continue;
      // The panel is centred on z = 0, so half the thickness lies on each side of the line between
      // the wall's ends.
      Json panel = box_part("Panel", {(l + r) / 2, (bottom + top) / 2, 0}, {r - l, top - bottom, t},
                            0, mat, true);
      mark(panel, s.rooms, true);
      group["children"].push_back(std::move(panel));
    }
  };
  // Marks how far the wall is filled. For a wall 6 long and 3 high with a door at 2/1, the pieces
  // are 0 to 1.5 at full height, 1.5 to 2.5 from 2.35 up to 3, and 2.5 to 6 at full height.
  double at = 0;
  for (const Gap& g : gaps) {
    piece(at, g.from, 0, h);
    piece(g.from, g.to, 0, g.bottom);
    piece(g.from, g.to, g.top, h);
    at = g.to;
  }
  // What remains after the last opening, or the whole wall when it has none.
  piece(at, len, 0, h);
  geometry_->push_back(std::move(group));
}

// Builds a flight that starts at `at` and climbs along its local z axis.
void Builder::stairs(const Entry& e) {
  V3 at = read_.vec3(e, "at");
  double yaw = read_.number(e, "rot", 0.0);
  double width = read_.number(e, "width", 1.0);
  // A fraction is cut off, not rounded: 10.7 steps are 10.
  int steps = static_cast<int>(read_.number(e, "steps", 10.0));
  double rise = read_.number(e, "rise", 0.3), run = read_.number(e, "run", 0.3);
  std::string mat = read_.text(e, "mat", "floorboards");
  check_material(e, mat);
  if (steps < 1 || steps > 40) read_.problem(e, "\"steps\" must be 1 to 40");
  Json group = {{"name", e.name.empty() ? "Stairs" : e.name},
                {"transform", transform(at, yaw)},
                {"children", Json::array()}};
  // The treads are what one sees; what one walks on is a ramp along their front edges, since a
  // walking capsule meets each riser edge-on and cannot step onto a tread narrower than itself.
  // The top tread stays solid, level with the floor the flight leads to.
  for (int i = 0; i < steps; ++i) {
    // Each step is a block from the ground up to its tread. With a rise and run of 0.3, the third
    // step (i = 2) is 0.9 tall, with its centre at height 0.45 and depth 0.75.
    double top = (i + 1) * rise;
    group["children"].push_back(
        box_part("Step", {0, top / 2, (i + 0.5) * run}, {width, top, run}, 0, mat, i == steps - 1));
  }
  // The ramp's upper face passes through the front edge of every tread. It therefore starts one
  // run before the first riser and ends at the front edge of the top step. Its centre is moved
  // half a thickness along the slope's normal, so that the face and not the middle of the slab
  // lies on that line. With the default 10 steps it climbs 3 over 3, a slope of 45 degrees; the
  // pitch is negative because that lifts the far end.
  const double climb = steps * rise, length = steps * run;
  const double slope = std::atan2(climb, length), thick = 0.1;
  Json ramp = {{"name", "Ramp"},
               {"transform", transform({0, climb / 2 - thick / 2 * std::cos(slope),
                                        length / 2 - run + thick / 2 * std::sin(slope)},
                                       0, nullptr, -slope * 180 / kPi)},
               {"components", Json::array()}};
  // The ramp has a collider and no renderer, so it is felt but not seen. Its length is the slanted
  // one: about 4.243 for a climb of 3 over 3.
  ramp["components"].push_back(
      {{"type", "BoxCollider"},
       {"size", Json::array({width, thick, std::sqrt(climb * climb + length * length)})}});
  group["children"].push_back(std::move(ramp));
  // A flight joins the room at its foot to the one at its head.
  mark(group,
       rooms_at(
           {place(at, yaw, {0, 0.5, 0.2}), place(at, yaw, {0, steps * rise + 0.5, steps * run})}),
       true);
  geometry_->push_back(std::move(group));
}

// Makes an object holding a single light. A light the level switches goes among the actors; a
// plain one stays with the geometry.
void Builder::light(const Entry& e) {
  V3 at = read_.vec3(e, "at", 2.6);
  Json l = {{"type", "Light"},
            {"light_type", read_.text(e, "type", "Point")},
            {"color", read_.text(e, "color", "#ffd9a0")},
            {"intensity", tidy(read_.number(e, "intensity", 0.8))},
            {"range", tidy(read_.number(e, "range", 6.0))}};
  if (e.has("angle")) l["spot_angle"] = tidy(read_.number(e, "angle", 60.0));
  std::string local = unique_local(e, e.name.empty() ? "light" : e.name);
  Json o = {{"id", id(local)},
            {"name", e.name.empty() ? "Light" : e.name},
            {"transform",
             transform(at, read_.number(e, "rot", 0.0), nullptr, read_.number(e, "pitch", 0.0))},
            {"components", Json::array({l})}};
  // An interactable light starts off even without the "inactive" flag.
  if (e.flag("inactive") || e.flag("interactable")) o["active"] = false;
  // A lamp belongs to the one room its own position lies in.
  mark(o, rooms_at({at}), false);
  kinds_[local] = "light";
  if (e.flag("interactable")) interactables_.push_back(local);
  (e.flag("interactable") ? actors_ : geometry_)->push_back(std::move(o));
}

// Makes a route from its template with one child per waypoint, and registers its name for the
// enemies and references further down the file.
void Builder::route(const Entry& e) {
  if (e.name.empty()) {
    read_.problem(e, "a route needs a name");
    return;
  }
  auto pts = read_.points(e, "points", 0.0);
  // The id gets its own "route_" start, so a route and a prop may share a name. route_ids_ leads
  // from the name in the file to this id.
  std::string local = unique_local(e, "route_" + e.name);
  kinds_[e.name] = "route";
  route_ids_[e.name] = local;
  std::string tag = read_.text(e, "tag", "Untagged");
  Json group = instantiate(e, read_.text(e, "kind", "route"), local, e.name, true);
  // instantiate() may have placed the group somewhere; it goes back to zero because the waypoints
  // are given in the coordinates of the house.
  group["transform"] = transform({0, 0, 0});
  Json& kids = group["children"];
  // instantiate() leaves "children" out when the template has none, and the access above then
  // yields null.
  if (!kids.is_array()) kids = Json::array();
  for (std::size_t i = 0; i < pts.size(); ++i) {
    kids.push_back({{"id", id(local + "_" + std::to_string(i + 1))},
                    {"name", "Waypoint" + std::to_string(i + 1)},
                    {"tag", tag},
                    {"transform", transform(pts[i])}});
  }
  // A clown route ("Way") only exists while its level runs: the orchestrator switches it on.
  if (e.flag("special")) {
    group["active"] = false;
    special_way_ = local;
  }
  actors_->push_back(std::move(group));
}

// Copies a piece of a template with its ${...} variables filled in from the line. It goes down
// through objects and arrays. Object keys, numbers and booleans are copied as they are.
Json Builder::substitute(const Json& value, const Entry& e, const std::string& full_id,
                         const std::string& name) const {
  if (value.is_object()) {
    Json out = Json::object();
    for (auto it = value.begin(); it != value.end(); ++it)
      out[it.key()] = substitute(*it, e, full_id, name);
    return out;
  }
  if (value.is_array()) {
    Json out = Json::array();
    for (const auto& v : value) out.push_back(substitute(v, e, full_id, name));
    return out;
  }
  if (!value.is_string()) return value;
  const std::string& s = value.get_ref<const std::string&>();
  // Finds the value of one variable. "id" and "name" come before the attributes, so an attribute
  // of that name on the line does not replace them. `ok` turns false when nothing matches, and the
  // caller reports it.
  auto lookup = [&](const std::string& var, bool& ok) -> Json {
    ok = true;
    if (var == "id") return full_id;
    if (var == "name") return name;
    // "ref:route" on a line with route=hall gives the full id of the route hall, such as
    // "l2_route_hall". Route names are tried before other local ids, and only what has been
    // declared by then can be found.
    if (var.rfind("ref:", 0) == 0) {
      std::string key = var.substr(4);
      std::string target = read_.text(e, key);
      auto r = route_ids_.find(target);
      if (r != route_ids_.end()) return id(r->second);
      if (!target.empty() && locals_.count(target)) return id(target);
      ok = false;
      return nullptr;
    }
    auto it = e.attrs.find(var);
    if (it == e.attrs.end()) {
      ok = false;
      return nullptr;
    }
    // Text that is a number becomes one in the JSON as well, rounded like every other: "2.50"
    // gives 2.5.
    if (is_number_text(it->second)) return tidy(std::stod(it->second));
    if (it->second.find(',') != std::string::npos) {
      // "x,y,z": a vector, when every part is a number.
      Json v = Json::array();
      // "1,0,2" becomes [1, 0, 2]. As soon as one part is not a number, the whole attribute is
      // returned as text, so a list of words survives.
      std::stringstream in(it->second);
      std::string part;
      while (std::getline(in, part, ','))
        if (is_number_text(part))
          v.push_back(tidy(std::stod(part)));
        else
          return it->second;
      return v;
    }
    if (it->second == "true" || it->second == "false") return it->second == "true";
    return it->second;
  };
  // A string that is exactly one ${var} takes the variable's type (a number stays a number).
  if (s.size() > 3 && s.rfind("${", 0) == 0 && s.find('}') == s.size() - 1) {
    bool ok = false;
    // Strips the "${" and the "}": "${swing}" has 8 characters, and the 5 from position 2 on are
    // "swing".
    Json v = lookup(s.substr(2, s.size() - 3), ok);
    if (!ok) read_.problem(e, "the template needs \"" + s.substr(2, s.size() - 3) + "\"");
    return v;
  }
  // The string mixes text and variables, so the result is text: "${id}_leaf" on the door l1_Door
  // becomes "l1_Door_leaf".
  std::string out;
  std::size_t i = 0;
  while (i < s.size()) {
    auto open = s.find("${", i);
    if (open == std::string::npos) {
      out += s.substr(i);
      break;
    }
    auto close = s.find('}', open);
    // A "${" that is not closed is ordinary text and is copied to the end.
    if (close == std::string::npos) {
      out += s.substr(i);
      break;
    }
    out += s.substr(i, open - i);
    bool ok = false;
    Json v = lookup(s.substr(open + 2, close - open - 2), ok);
    if (!ok)
      read_.problem(e, "the template needs \"" + s.substr(open + 2, close - open - 2) + "\"");
    // dump() would put quotes around a string, so strings are taken raw and other values in their
    // JSON form.
    out += v.is_string() ? v.get<std::string>() : v.dump();
    // Goes on behind the brace; the text just inserted is not searched for variables again.
    i = close + 1;
  }
  return out;
}

// Turns the short part list of a template into scene objects, each with a renderer and, unless
// "solid" is false, a box collider.
Json Builder::parts(const Json& list, const Entry& e, const std::string& full_id) const {
  Json out = Json::array();
  for (const Json& p : list) {
    std::string mesh = p.value("mesh", "Box");
    V3 at = p.value("at", V3{0, 0, 0});
    V3 size = p.value("size", V3{1, 1, 1});
    // The line's "mat" repaints just the parts that the template marks with "paint"; the others
    // keep their own material, or "wood" if none is given.
    std::string mat = e.has("mat") && p.value("paint", false) ? read_.text(e, "mat")
                                                              : p.value("material", "wood");
    check_material(e, mat);
    // Cylinders and capsules are 2 tall at scale 1; sizes in the library are whole sizes.
    V3 scale = size;
    Json collider_size = Json::array({1, 1, 1});
    if (mesh == "Cylinder" || mesh == "Capsule") {
      // A cylinder 1.2 tall gets a scale of 0.6, as its mesh is 2 tall. The collider's 2 in its
      // own space comes out at the same 1.2.
      scale[1] = size[1] / 2;
      collider_size = Json::array({1, 2, 1});
    }
    Json o = Json::object();
    // Part ids continue the id of their object, which keeps them apart between two props of the
    // same kind.
    if (p.contains("id")) o["id"] = full_id + "_" + p["id"].get<std::string>();
    o["name"] = p.value("name", "Part");
    if (p.contains("tag")) o["tag"] = p["tag"];
    if (p.contains("layer")) o["layer"] = p["layer"];
    o["transform"] = transform(at, p.value("rot", 0.0), &scale);
    Json comps = Json::array();
    comps.push_back({{"type", "MeshRenderer"}, {"mesh", mesh}, {"material", material_key(mat)}});
    // Parts are solid unless the template says otherwise.
    if (p.value("solid", true)) comps.push_back({{"type", "BoxCollider"}, {"size", collider_size}});
    o["components"] = comps;
    out.push_back(std::move(o));
  }
  return out;
}

// Makes the scene object for one line from the template `kind`, filled in and placed. An unknown
// kind is reported and returns an object with an id and a name but no transform; thing() and
// door() test for that before they read its position.
Json Builder::instantiate(const Entry& e, const std::string& kind, const std::string& local,
                          const std::string& name, bool active) {
  Json o = Json::object();
  o["id"] = id(local);
  o["name"] = name;
  auto it = lib_.templates.find(kind);
  if (it == lib_.templates.end()) {
    read_.problem(e, "the props library has no \"" + kind + "\"");
    return o;
  }
  const Json& t = *it;
  // check_rules() later reads these counts to see whether a level has the zones and objects it
  // needs.
  ++level_.kinds[kind];
  for (const char* key : {"tag", "layer"})
    if (t.contains(key)) o[key] = substitute(t[key], e, id(local), name);
  if (!active) o["active"] = false;
  V3 at = read_.vec3(e, "at", V3{0, read_.number(e, "y", 0.0), 0});
  o["transform"] = transform(at, read_.number(e, "rot", 0.0));
  // A template drawn by a renderer of its own (not by parts) gives its size as a scale.
  if (t.contains("scale")) o["transform"]["scale"] = t["scale"];
  if (t.contains("components")) o["components"] = substitute(t["components"], e, id(local), name);
  // Parts come first, then the template's own children. Variables are filled in for the children,
  // while parts() reads its list as it stands.
  Json kids = Json::array();
  if (t.contains("parts")) kids = parts(t["parts"], e, id(local));
  if (t.contains("children"))
    for (const Json& c : substitute(t["children"], e, id(local), name)) kids.push_back(c);
  // Left out when empty, so callers that add children must be ready to create the array.
  if (!kids.empty()) o["children"] = kids;
  return o;
}

// Handles props, items and enemies, which share their templates and differ in what the level
// record keeps of them.
void Builder::thing(const Entry& e) {
  const bool item = e.kind == "item", enemy = e.kind == "enemy";
  // A prop may use its name as its kind, as in "prop bed"; an item or enemy has to give one.
  std::string kind = read_.text(e, "kind", e.kind == "prop" ? e.name : "");
  if (kind.empty()) {
    read_.problem(e, "\"kind\" is missing");
    return;
  }
  // A prop is named after its kind unless the line names it otherwise: "prop bed" and
  // "prop lever kind=lever" take the template's name, "prop tree1 kind=pillar" is tree1.
  std::string name =
      e.kind == "prop" && (!e.has("kind") || e.name == kind) ? std::string() : e.name;
  if (name.empty()) {
    auto t = lib_.templates.find(kind);
    name =
        t != lib_.templates.end() && t->contains("name") ? (*t)["name"].get<std::string>() : kind;
  }
  // route_ids_ fills up as the lines are read, so a route further down is still unknown here.
  if (e.has("route") && !route_ids_.count(read_.text(e, "route"))) {
    read_.problem(e, "no route \"" + read_.text(e, "route") + "\" is declared above");
    return;
  }
  // An "id" attribute replaces the name as the base of the id. It still goes through
  // unique_local(), so it can gain a number if it is already taken.
  std::string local = unique_local(e, e.has("id") ? read_.text(e, "id") : name);
  kinds_[local] = e.kind;
  const bool interactable = e.flag("interactable");
  // Whatever the running level turns on starts inactive and goes among the actors instead of the
  // geometry.
  const bool switched = item || enemy || interactable || e.flag("inactive");
  Json o = instantiate(e, kind, local, name, !switched);
  if (item) {
    // The record refers to items by id, while check_rules() looks at their names and kinds, so all
    // three are kept.
    items_.push_back(local);
    level_.item_names.push_back(name);
    level_.item_kinds.push_back(kind);
  }
  if (interactable) {
    interactables_.push_back(local);
    level_.interactable_names.push_back(name);
  }
  // Furniture stays where it stands in its room: its renderers are merged at load unless the
  // template gives it behaviour of its own or the level switches it. Items are carried off
  // and enemies walk between rooms, so they take light from every room they pass.
  if (!item && !enemy && o.contains("transform")) {
    auto t = lib_.templates.find(kind);
    const bool behaviour = t != lib_.templates.end() && t->contains("components");
    // The room is looked up 0.3 above the object's base. A chair on an upper floor at height 3
    // would otherwise also lie in the room below, whose top is at 3.
    V3 at = o["transform"]["position"].get<V3>();
    mark(o, rooms_at({{at[0], at[1] + 0.3, at[2]}}), !switched && !behaviour);
  }
  if (enemy) {
    enemies_.push_back(local);
    // The orchestrator places each enemy on its start transform.
    std::string start = unique_local(e, local + "_start");
    actors_->push_back(
        {{"id", id(start)}, {"name", name + " Start"}, {"transform", o["transform"]}});
    // An enemy without a route still adds an empty entry. It becomes null in the record and keeps
    // the lists of enemies, starts and routes in step.
    enemy_starts_.push_back(start);
    auto rid = route_ids_.find(read_.text(e, "route"));
    enemy_routes_.push_back(rid == route_ids_.end() ? std::string() : rid->second);
  }
  (switched || enemy ? actors_ : geometry_)->push_back(std::move(o));
}

// Works on a copy of the line, whose flags are turned into attributes because templates can read
// only those.
void Builder::door(const Entry& e) {
  // The template reads "open" (0 or 1) and "locked" (true or false) as plain attributes.
  Entry copy = e;
  copy.attrs["open"] = e.flag("open") ? "1" : "0";
  copy.attrs["locked"] = e.flag("locked") ? "true" : "false";
  // An open door starts swung on its hinge, as its open rotation says.
  copy.attrs["swing"] = e.flag("open") ? "-100" : "0";
  if (copy.name.empty()) copy.name = "Door";
  std::string kind = read_.text(copy, "kind", "door");
  std::string local = unique_local(copy, copy.name);
  kinds_[local] = "door";
  const bool interactable = e.flag("interactable");
  Json o = instantiate(copy, kind, local, copy.name, !interactable);
  // A leaf swings between the rooms on its two sides and is lit from both.
  if (o.contains("transform")) {
    // Probes 0.4 in front of and behind the door, 1.0 up, turned with it: at a yaw of 90 they lie
    // on either side along x. The leaf moves, so its renderers are not marked static.
    V3 at = o["transform"]["position"].get<V3>();
    double yaw = read_.number(e, "rot", 0.0);
    mark(o, rooms_at({place(at, yaw, {0, 1.0, 0.4}), place(at, yaw, {0, 1.0, -0.4})}), false);
  }
  if (interactable) {
    interactables_.push_back(local);
    level_.interactable_names.push_back(copy.name);
  }
  (interactable ? actors_ : geometry_)->push_back(std::move(o));
}

// Builds the camera of the opening cut-scene, or of the closing shot when `closing` is set. It
// starts inactive at the first stop, facing the point given by "look".
void Builder::camera_rig(const Entry& e, bool closing) {
  auto path = read_.points(e, "path", 1.7);
  V3 look = read_.vec3(e, "look", 1.0);
  if (path.empty()) return;
  std::string local = unique_local(e, closing ? "EndCam" : "CutCams");
  Entry copy = e;
  // instantiate() reads its position from "at", which a camera line does not have, so the first
  // stop is handed over under that name.
  copy.attrs["at"] = std::to_string(path[0][0]) + "," + std::to_string(path[0][1]) + "," +
                     std::to_string(path[0][2]);
  Json o = instantiate(copy, read_.text(e, "kind", closing ? "end_cam" : "cut_cams"), local,
                       closing ? "EndCam" : "CutCams", false);
  double dx = look[0] - path[0][0], dy = look[1] - path[0][1], dz = look[2] - path[0][2];
  // Looking along +z is a yaw of 0, along +x one of 90.
  double yaw = std::atan2(dx, dz) * 180 / kPi;
  // Looking up is a negative pitch: a target 1 higher at a flat distance of 1 gives -45.
  double pitch = -std::atan2(dy, std::sqrt(dx * dx + dz * dz)) * 180 / kPi;
  o["transform"] = transform(path[0], yaw, nullptr, pitch);
  // A rig with more than one stop moves along them over `time` seconds: a camera path asset
  // that the rig's animator plays from the moment the rig is switched on.
  if (path.size() > 1) {
    double seconds = read_.number(e, "time", 0.0);
    // Kept for check_rules(), which compares it with the time the level allows for its cut-scene.
    if (!closing) level_.cut_seconds = seconds;
    if (seconds <= 0) read_.problem(e, "a camera path of several stops needs \"time\" in seconds");
    // The level number keeps clip names apart, since the paths of all levels go into one asset
    // file.
    std::string clip = "house_l" + std::to_string(level_.number) + (closing ? "_end" : "_cut");
    Json points = Json::array();
    // The stops share the time evenly: three stops over 10 seconds are reached at 0, 5 and 10.
    // There are at least two here, so the divisor is not zero.
    for (std::size_t i = 0; i < path.size(); ++i)
      points.push_back({{"time", tidy(seconds * static_cast<double>(i) / (path.size() - 1))},
                        {"position", vec(path[i])},
                        {"look_at", vec(look)}});
    level_.paths.push_back({{"type", "CameraPath"},
                            {"name", clip},
                            {"loop", false},
                            {"interpolation", "Smooth"},
                            {"points", points}});
    Json& comps = o["components"];
    if (!comps.is_array()) comps = Json::array();
    // The clip name must equal the name of the path asset added above.
    comps.push_back({{"type", "Animator"}, {"clip", "anim:" + clip}});
  }
  (closing ? end_cam_ : cut_cams_) = local;
  actors_->push_back(std::move(o));
}

// Runs the whole level: finds its head line, sets up the root, handles the other lines in order,
// then writes the record from the ids gathered. It is meant to run once per Builder.
Level Builder::build(const std::vector<Entry>& entries) {
  const Entry* head = nullptr;
  for (const Entry& e : entries)
    if (e.kind == "level") head = &e;
  if (!head) {
    problems_.push_back(
        {entries.empty() ? "" : entries[0].file, 1, "a house file starts with a \"level N\" line"});
    return level_;
  }
  // A name that is not a number gives 0, which the next line reports.
  level_.number = static_cast<int>(is_number_text(head->name) ? std::stod(head->name) : 0);
  if (level_.number < 1) read_.problem(*head, "the level number must be 1 or more");
  level_.name = read_.text(*head, "name", "House");
  // Must come before the first call of id(), or the ids made until then would lack the level's
  // prefix.
  prefix_ = "l" + std::to_string(level_.number) + "_";
  level_time_ = read_.number(*head, "time", 600.0);
  V3 origin = read_.vec3(*head, "origin", V3{0, 0, 0});

  root_ = Json::object();
  root_["id"] = id("house");
  root_["name"] = "Level" + std::to_string(level_.number);
  root_["transform"] = transform(origin);
  auto site = lib_.templates.find("house");
  Entry head_vars = *head;
  // The house template may use ${level} and ${ambient}. The level is always set here, while
  // emplace adds the ambient colour only if the line has none.
  head_vars.attrs["level"] = std::to_string(level_.number);
  head_vars.attrs.emplace("ambient", "#1a1c24");
  Json comps = site != lib_.templates.end() && site->contains("components")
                   ? substitute((*site)["components"], head_vars, id("house"),
                                root_["name"].get<std::string>())
                   : Json::array();
  root_["components"] = comps;
  root_["children"] =
      Json::array({{{"id", id("geometry")}, {"name", level_.name}, {"children", Json::array()}},
                   {{"id", id("actors")}, {"name", "Actors"}, {"children", Json::array()}}});
  // These pointers lead into root_, so its list of children must not grow or be replaced from here
  // on. Adding to the two inner arrays is fine, as it does not move the arrays themselves.
  geometry_ = &root_["children"][0]["children"];
  actors_ = &root_["children"][1]["children"];
  // A low moon over every house, so its outline reads in the dark. It reaches every room; its
  // shadows keep it out of them but through the windows and doors.
  geometry_->push_back(
      {{"name", "Moon"},
       {"transform", transform({0, 30, 0}, read_.number(*head, "moon", -30.0), nullptr, 40)},
       {"components", Json::array({{{"type", "Light"},
                                    {"light_type", "Directional"},
                                    {"color", "#7f8fc0"},
                                    {"intensity", 0.35},
                                    {"shadows", "Soft"}}})}});

  // Has to come before the loop: walls, lights and props ask for their rooms while they are being
  // built.
  collect_rooms(entries);
  check_known(*head, read_);
  for (const Entry& e : entries) {
    // Compared by address, so a second "level" line is still reached and reported below.
    if (&e == head) continue;
    check_known(e, read_);
    const std::string& k = e.kind;
    if (k == "level")
      read_.problem(e, "a house file holds one level");
    else if (k == "describe")
      level_.description += (level_.description.empty() ? "" : " ") + e.name;
    else if (k == "objective")
      objectives_.push_back(e.name);
    else if (k == "room")
      room(e);
    else if (k == "wall")
      wall(e);
    else if (k == "door")
      door(e);
    else if (k == "stairs")
      stairs(e);
    else if (k == "light")
      light(e);
    else if (k == "route")
      route(e);
    else if (k == "prop" || k == "item" || k == "enemy")
      thing(e);
    else if (k == "player") {
      player_ = unique_local(e, "PlayerPos");
      actors_->push_back(
          {{"id", id(player_)},
           {"name", "PlayerPos"},
           {"transform", transform(read_.vec3(e, "at", 0.0), read_.number(e, "rot", 0.0))}});
    } else if (k == "clown") {
      special_pos_ = unique_local(e, "SpecialEnemyPos");
      actors_->push_back(
          {{"id", id(special_pos_)},
           {"name", "SpecialEnemyPos"},
           {"transform", transform(read_.vec3(e, "at", 0.0), read_.number(e, "rot", 0.0))}});
    } else if (k == "cutcam")
      camera_rig(e, false);
    else if (k == "endcam")
      camera_rig(e, true);
    else
      read_.problem(e, "\"" + k + "\" is not a kind of house entry");
  }
  if (player_.empty()) read_.problem(*head, "the level has no \"player\" line");
  if (objectives_.empty()) read_.problem(*head, "the level has no \"objective\" line");
  if (level_.description.empty()) read_.problem(*head, "the level has no \"describe\" line");

  // A reference is "@" and the full id, such as "@l1_PlayerPos", or null when the level has no
  // such object.
  auto ref = [&](const std::string& local) -> Json {
    return local.empty() ? Json(nullptr) : Json("@" + id(local));
  };
  // An empty id becomes null instead of being skipped, so that lists read side by side keep their
  // positions.
  auto refs = [&](const std::vector<std::string>& locals, const std::string& type = "") {
    Json a = Json::array();
    for (const auto& l : locals) a.push_back(l.empty() ? Json(nullptr) : Json("@" + id(l) + type));
    return a;
  };
  Json& r = level_.record;
  r = Json::object();
  r["LevelTime"] = tidy(level_time_);
  r["PlayerPos"] = ref(player_);
  // Entry i of Enemies, EnemyPosition and WayPoints belongs to the same enemy.
  r["Enemies"] = refs(enemies_);
  r["EnemyPosition"] = refs(enemy_starts_);
  r["WayPoints"] = refs(enemy_routes_);
  r["SpecialEnemyPos"] = ref(special_pos_);
  r["SpecialEnemyWay"] = ref(special_way_);
  r["itemsToSteal"] = refs(items_);
  r["interactables"] = refs(interactables_);
  r["CutCams"] = ref(cut_cams_);
  r["ExtraCam"] = nullptr;
  r["InGameCam"] = nullptr;
  r["EndCam"] = ref(end_cam_);
  r["ObjectiveTasks"] = objectives_;
  r["EnemiesToKill"] = static_cast<int>(enemies_.size());
  level_.enemies = static_cast<int>(enemies_.size());
  level_.cut_scene = !cut_cams_.empty();
  level_.closing_shot = !end_cam_.empty();
  // The clown counts as present only with both its starting place and its special route.
  level_.clown = !special_pos_.empty() && !special_way_.empty();
  level_.file = head->file;
  // Copies root_, so every object must have been added by now.
  level_.scene = {{"objects", Json::array({root_})}};
  return level_;
}

}  // namespace

// Checks the outer shape and splits the library in two. On a wrong shape it returns an empty
// library, and the materials and kinds that the houses use are then reported as unknown.
Library read_library(const Json& json, const std::string& file,
                     std::vector<SourceProblem>& problems) {
  Library lib;
  if (!json.is_object() || !json.contains("materials") || !json.contains("templates")) {
    problems.push_back(
        {file, 1, "the props library is an object with \"materials\" and \"templates\""});
    return lib;
  }
  lib.materials = json["materials"];
  lib.templates = json["templates"];
  return lib;
}

Level build_level(const std::vector<Entry>& entries, const Library& library,
                  std::vector<SourceProblem>& problems) {
  return Builder(library, problems).build(entries);
}

void check_rules(const Level& l, std::vector<SourceProblem>& problems) {
  auto need = [&](bool ok, const std::string& what) {
    if (!ok) problems.push_back({l.file, 1, "level " + std::to_string(l.number) + " " + what});
  };
  // Counts templates used, whatever line they came from, and not the names of the objects.
  auto has = [&](const std::string& kind) {
    auto it = l.kinds.find(kind);
    return it != l.kinds.end() && it->second > 0;
  };
  auto named = [](const std::vector<std::string>& names, const std::string& n) {
    return std::find(names.begin(), names.end(), n) != names.end();
  };
  // Items the probe counts: the grab button takes them by these names.
  auto probe_items = [&] {
    // Without any items the answer is no: a level that needs items to steal cannot pass with none.
    if (l.item_names.empty()) return false;
    for (const auto& n : l.item_names)
      if (n != "Doll" && n != "Bear" && n != "Ammo_AK47" && n != "Pickup") return false;
    return true;
  };
  const int n = l.number;
  need(l.clown, "needs the clown: a \"clown\" line and a \"special\" route tagged Way");
  need(has("clown_wake"), "needs a clown_wake zone that sends the clown out");
  // Levels whose closing camera waits before the panel show the house once more.
  if (n >= 1 && n <= 6) need(l.closing_shot, "needs an \"endcam\" for its closing shot");
  if (n == 5)
    need(!l.cut_scene, "has no cut-scene: its \"cutcam\" would stay on for the whole level");
  else if (n >= 1 && n <= 7)
    need(l.cut_scene, "needs a \"cutcam\" for its opening cut-scene");
  // The opening flight lasts as long as the orchestrator holds the cut-scene for the level.
  static const double kCutScene[] = {28.7, 16.2, 13, 5.3, 0, 4.3, 10};
  // A cutcam with a single stop sets no time in camera_rig(), so this compares moving ones. On
  // level 2 a "time" of 16 is reported because 16.2 is expected.
  if (n >= 1 && n <= 7 && l.cut_scene && l.cut_seconds > 0 &&
      std::abs(l.cut_seconds - kCutScene[n - 1]) > 1e-6) {
    // The stream prints 28.7, where std::to_string would print 28.700000.
    std::ostringstream seconds;
    seconds << kCutScene[n - 1];
    need(false, "has a cut-scene of " + seconds.str() + " s: its cutcam's \"time\" must match");
  }
  switch (n) {
    case 1:
      // The lever powers the interactables, so it cannot be one of them.
      need(has("lever") && !named(l.interactable_names, "Lever"),
           "needs a \"Lever\" that is not among its interactables, to power the house");
      need(named(l.interactable_names, "sleeping bag"),
           "needs an interactable \"sleeping bag\" that ends the night");
      need(has("first_enter"), "needs a first_enter zone that advances the objective");
      need(probe_items(), "needs items to steal that the grab button takes (Doll, Bear, ...)");
      break;
    case 2:
      need(l.enemies > 0, "needs enemies: the last one's death completes it");
      need(has("strongbox"), "needs a strongbox pick-up that wakes the enemies and ends it");
      break;
    case 3:
      need(has("marker"), "needs a marker zone");
      need(has("first_catch"), "needs a first_catch zone");
      need(probe_items(), "needs items to steal that the grab button takes (Doll, Bear, ...)");
      break;
    case 4:
      for (const char* item : {"Doll", "Bear", "Ammo_AK47"})
        need(named(l.item_names, item), std::string("needs the item \"") + item + "\"");
      need(probe_items(), "takes only items the grab button counts");
      break;
    case 5:
      need(l.enemies > 0, "needs enemies to kill");
      need(std::find(l.item_kinds.begin(), l.item_kinds.end(), "cashbox") != l.item_kinds.end(),
           "needs a cashbox item taken by walking up to it");
      break;
    case 6:
      need(l.enemies > 0, "needs enemies to kill");
      need(has("first_enter"), "needs a first_enter zone that starts the closing shot");
      break;
    case 7:
      need(has("trap"), "needs a trap zone that ends the clown");
      break;
    // Levels of other numbers have just the demands made above the switch.
    default:
      break;
  }
}

// Makes one material asset for each entry of the library, named as material_key() refers to it.
Json build_materials(const Library& library) {
  Json assets = Json::array();
  for (auto it = library.materials.begin(); it != library.materials.end(); ++it) {
    const std::string shader = it->value("shader", "Standard");
    Json m = {{"type", "Material"}, {"name", "house_" + it.key()}, {"shader", shader}};
    Json colors = Json::array(), floats = Json::array(), textures = Json::array();
    // A sky has its own set of properties and takes no texture here.
    if (shader == "Skybox") {
      // A sky: its tint, and the rotation the houses turn it by.
      colors.push_back({{"name", "_Tint"}, {"value", it->value("color", "#ffffff")}});
      floats.push_back({{"name", "_Rotation"}, {"value", 0}});
      floats.push_back({{"name", "_Exposure"}, {"value", it->value("exposure", 1.0)}});
    } else {
      // A textured material carries its colour in the texture, which the renderer multiplies
      // by _Color: the picture keeps the colour the library gives.
      const Json* texture = it->contains("texture") ? &(*it)["texture"] : nullptr;
      colors.push_back(
          {{"name", "_Color"}, {"value", texture ? "#ffffff" : it->value("color", "#ffffff")}});
      floats.push_back({{"name", "_Glossiness"}, {"value", it->value("gloss", 0.1)}});
      if (it->contains("emission"))
        colors.push_back({{"name", "_EmissionColor"}, {"value", (*it)["emission"]}});
      if (texture) {
        // A texture without a colour of its own uses the material's, and white if that is missing
        // as well.
        Json recipe = {{"kind", texture->value("kind", "Noise")},
                       {"color", texture->value("color", it->value("color", "#ffffff"))}};
        for (const char* key : {"color2", "size", "count", "seed"})
          if (texture->contains(key)) recipe[key] = (*texture)[key];
        // Repeats per metre on the faces' own planes, so walls and floors of every size (and
        // the static batches they are merged into) keep one grain.
        Json tiling = texture->value("tiling", Json(1.0));
        // A single number repeats equally both ways: 2 becomes [2, 2].
        if (!tiling.is_array()) tiling = Json::array({tiling, tiling});
        textures.push_back(
            {{"name", "_MainTex"}, {"recipe", recipe}, {"tiling", tiling}, {"world_space", true}});
        // Relief: the same picture read as heights, its dark seams and grout sunk into the
        // surface, so the torch and the moon catch their edges.
        if (texture->value("relief", 0.0) > 0)
          textures.push_back({{"name", "_BumpMap"},
                              {"recipe", recipe},
                              {"tiling", tiling},
                              {"world_space", true},
                              {"strength", (*texture)["relief"]}});
      }
    }
    m["colors"] = colors;
    m["floats"] = floats;
    if (!textures.empty()) m["textures"] = textures;
    assets.push_back(std::move(m));
  }
  return {{"assets", assets}};
}

// Writes the level records and descriptions into a scene, wherever their two handlers sit in the
// tree. Both lists follow the order of `levels`, so the caller sorts them first.
void splice_records(Json& scene, const std::vector<Level>& levels) {
  Json records = Json::array(), descriptions = Json::array();
  for (const Level& l : levels) {
    records.push_back(l.record);
    descriptions.push_back(l.description);
  }
  // A std::function, because the lambda has to call itself for nested children.
  std::function<void(Json&)> visit = [&](Json& objects) {
    if (!objects.is_array()) return;
    for (Json& o : objects) {
      if (!o.is_object()) continue;
      if (o.contains("components") && o["components"].is_array())
        for (Json& c : o["components"]) {
          // Replaces the whole list, so records from an earlier run do not linger; the component's
          // other fields stay untouched.
          if (c.value("type", "") == "GamePlayHandler") {
            c["GameLevel"] = records;
          } else if (c.value("type", "") == "ObjectiveHandler") {
            c["ObjectiveDescriptions"] = descriptions;
          }
        }
      if (o.contains("children")) visit(o["children"]);
    }
  };
  if (scene.contains("objects")) visit(scene["objects"]);
}

// Refreshes the gameplay scene in place: the records, and the includes of the levels. It returns
// false and leaves the scene alone when there is no list of objects.
bool splice_gameplay(Json& gameplay, const std::vector<Level>& levels, bool with_stage) {
  if (!gameplay.contains("objects") || !gameplay["objects"].is_array()) return false;
  splice_records(gameplay, levels);
  Json& objects = gameplay["objects"];
  // The stage and one include per house, where they stood before (at the end the first time).
  Json kept = Json::array();
  std::size_t at = std::string::npos;
  for (Json& o : objects) {
    if (o.is_object() && o.size() == 1 && o.contains("include") && o["include"].is_string() &&
        o["include"].get<std::string>().rfind("levels/", 0) == 0) {
      // The place is counted among the objects that are kept. With A, two old level includes and
      // B, kept becomes A, B and the place is 1, so the new includes again stand between them.
      if (at == std::string::npos) at = kept.size();
      continue;
    }
    kept.push_back(std::move(o));
  }
  if (at == std::string::npos) at = kept.size();
  Json out = Json::array();
  // Runs one past the last object, so that includes placed at the very end are still written; the
  // test further down guards the access.
  for (std::size_t i = 0; i <= kept.size(); ++i) {
    if (i == at) {
      if (with_stage) out.push_back({{"include", "levels/stage.json"}});
      for (const Level& l : levels)
        out.push_back({{"include", "levels/level_" + std::to_string(l.number) + ".json"}});
    }
    if (i < kept.size()) out.push_back(std::move(kept[i]));
  }
  objects = std::move(out);
  return true;
}

// Produces every generated file as text, keyed by its path relative to the content folder. Saving
// them is up to the caller, who should look at `problems` first, as files are returned even when
// some were found.
std::map<std::string, std::string> generate(const std::string& content_dir,
                                            std::vector<SourceProblem>& problems) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> out;
  const fs::path root(content_dir);
  const fs::path houses = root / "houses";
  // A file that cannot be opened gives empty text. That is not valid JSON, so a missing props.json
  // ends up in the catch below like a broken one.
  auto slurp = [](const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  };
  Json library_json;
  try {
    library_json = Json::parse(slurp(houses / "props.json"));
  } catch (const std::exception& ex) {
    problems.push_back({"houses/props.json", 1, std::string("not readable JSON: ") + ex.what()});
    return out;
  }
  Library lib = read_library(library_json, "houses/props.json", problems);

  std::vector<fs::path> files;
  if (fs::is_directory(houses))
    for (const auto& f : fs::directory_iterator(houses))
      if (f.path().extension() == ".house") files.push_back(f.path());
  // The directory is listed in no particular order; sorting keeps the problems in the same order
  // from run to run.
  std::sort(files.begin(), files.end());

  std::vector<Level> levels;
  for (const fs::path& f : files) {
    std::string display = "houses/" + f.filename().string();
    auto entries = parse_source(slurp(f), display, problems);
    Level level = build_level(entries, lib, problems);
    // A level without a usable number has no file name to go to, so it is left out; build() has
    // already reported why.
    if (level.number < 1) continue;
    out["scenes/levels/level_" + std::to_string(level.number) + ".json"] = write_json(level.scene);
    levels.push_back(std::move(level));
  }
  // File names need not follow the numbers: "level10.house" sorts before "level2.house".
  std::sort(levels.begin(), levels.end(),
            [](const Level& a, const Level& b) { return a.number < b.number; });
  for (const Level& l : levels) check_rules(l, problems);
  // Levels 1, 2 and 4 fail at the third place, with the message that level 3 is missing or
  // doubled.
  for (std::size_t i = 0; i < levels.size(); ++i)
    if (levels[i].number != static_cast<int>(i + 1))
      problems.push_back({"houses", 0,
                          "levels must run 1, 2, 3 ... without gaps; level " +
                              std::to_string(i + 1) + " is missing or doubled"});
  out["assets/house_materials.json"] = write_json(build_materials(lib));
  Json paths = Json::array();
  for (const Level& l : levels)
    for (const Json& p : l.paths) paths.push_back(p);
  out["assets/house_paths.json"] = write_json({{"assets", paths}});

  // The part of the gameplay scene that runs the levels (orchestrator, player rig), written
  // by hand with the level records left to the generator.
  const fs::path stage_path = houses / "stage.json";
  // Stays false when the stage is absent or unreadable, so the gameplay scene does not include a
  // stage that was not produced.
  bool with_stage = false;
  if (fs::exists(stage_path)) {
    try {
      Json stage = Json::parse(slurp(stage_path));
      splice_records(stage, levels);
      out["scenes/levels/stage.json"] = write_json(stage);
      with_stage = true;
    } catch (const std::exception& ex) {
      problems.push_back({"houses/stage.json", 1, std::string("not readable JSON: ") + ex.what()});
    }
  }

  const fs::path gameplay_path = root / "scenes" / "gameplay.json";
  if (fs::exists(gameplay_path)) {
    try {
      Json gameplay = Json::parse(slurp(gameplay_path));
      // Written as the gameplay scene has always been written, so only the two fields change.
      if (splice_gameplay(gameplay, levels, with_stage))
        out["scenes/gameplay.json"] = gameplay.dump(2) + "\n";
    } catch (const std::exception& ex) {
      problems.push_back(
          {"scenes/gameplay.json", 1, std::string("not readable JSON: ") + ex.what()});
    }
  }
  return out;
}

}  // namespace housegen

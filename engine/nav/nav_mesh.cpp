#include "engine/nav/nav_mesh.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>

namespace engine::nav {

namespace {

constexpr int kDx[4] = {1, -1, 0, 0};
constexpr int kDz[4] = {0, 0, 1, -1};
constexpr float kInf = std::numeric_limits<float>::infinity();
// Grids larger than this get coarser cells rather than eat the memory of a huge bake.
constexpr long long kMaxColumns = 8'000'000;

float cross2(float ax, float az, float bx, float bz) { return ax * bz - az * bx; }

struct RawSpan {
  int column;
  float lo, hi;
  bool walkable_top;
};

// A candidate cell while baking: a span top with room above it.
struct BakeCell {
  float y;
  float ceiling;
  int nb[4] = {-1, -1, -1, -1};
  int dist = 0;
  int poly = -1;
  bool walkable = false;
};

}  // namespace

// Builds a NavMesh in the steps the header describes; each step is a member so the state
// they share stays in one place.
class NavMeshBuilder {
 public:
  NavMeshBuilder(std::span<const physics::Shape> geometry, const BuildSettings& settings)
      : geometry_(geometry) {
    mesh_.settings_ = settings;
  }

  NavMesh run() {
    if (!set_up_grid()) return std::move(mesh_);
    rasterise();
    make_cells();
    link_cells();
    erode();
    make_polys();
    link_polys();
    make_edges();
    label_components();
    find_pockets();
    store_cells();
    return std::move(mesh_);
  }

 private:
  bool set_up_grid() {
    const BuildSettings& s = mesh_.settings_;
    float cs = s.cell_size > 0 ? s.cell_size : std::clamp(s.agent_radius / 3, 0.05f, 0.5f);
    if (geometry_.empty()) return false;
    physics::Aabb box = physics::bounds(geometry_[0]);
    for (const auto& g : geometry_) box = physics::Aabb::merge(box, physics::bounds(g));
    for (;;) {
      float ox = std::floor(box.min.x / cs) * cs, oz = std::floor(box.min.z / cs) * cs;
      long long w = static_cast<long long>(std::ceil((box.max.x - ox) / cs)) + 1;
      long long d = static_cast<long long>(std::ceil((box.max.z - oz) / cs)) + 1;
      if (w * d <= kMaxColumns) {
        mesh_.cell_ = cs;
        mesh_.origin_ = {ox, 0, oz};
        mesh_.width_ = static_cast<int>(w);
        mesh_.depth_ = static_cast<int>(d);
        top_ = box.max.y + 1;
        bottom_ = box.min.y - 1;
        cos_slope_ = std::cos(std::clamp(s.max_slope, 0.0f, 90.0f) * kDegToRad);
        return true;
      }
      cs *= 1.5f;
    }
  }

  int column(int cx, int cz) const { return cz * mesh_.width_ + cx; }

  // Cell range [lo, hi] covered by the world interval [a, b] along one axis; touching a cell
  // boundary does not cover the cell beyond it.
  void cell_range(float a, float b, float origin, int count, int& lo, int& hi) const {
    constexpr float kTouch = 1e-4f;
    lo = std::max(0, static_cast<int>(std::floor((a - origin) / mesh_.cell_ + kTouch)));
    hi = std::min(count - 1, static_cast<int>(std::ceil((b - origin) / mesh_.cell_ - kTouch)) - 1);
  }

  void rasterise() {
    for (const auto& shape : geometry_) {
      if (const auto* box = std::get_if<physics::Box>(&shape)) {
        int up = -1;
        for (int k = 0; k < 3; ++k) {
          if (std::fabs(box->axes[k].y) > 0.9999f) up = k;
        }
        if (up >= 0) {
          rasterise_upright_box(*box, up);
          continue;
        }
      }
      rasterise_by_rays(shape);
    }
  }

  // Boxes standing upright (walls, floors, furniture turned about Y): the footprint is exact
  // and conservative, so walls thinner than a cell still block.
  void rasterise_upright_box(const physics::Box& b, int up) {
    const float cs = mesh_.cell_;
    const float lo_y = b.centre.y - b.half_extents[up];
    const float hi_y = b.centre.y + b.half_extents[up];
    int u = (up + 1) % 3, v = (up + 2) % 3;
    Vec3 au = b.axes[u], av = b.axes[v];
    float hu = b.half_extents[u], hv = b.half_extents[v];
    physics::Aabb bounds = physics::bounds(b);
    int x0, x1, z0, z1;
    cell_range(bounds.min.x, bounds.max.x, mesh_.origin_.x, mesh_.width_, x0, x1);
    cell_range(bounds.min.z, bounds.max.z, mesh_.origin_.z, mesh_.depth_, z0, z1);
    bool axis_aligned = std::fabs(au.x) > 0.9999f || std::fabs(au.z) > 0.9999f;
    for (int cz = z0; cz <= z1; ++cz) {
      for (int cx = x0; cx <= x1; ++cx) {
        if (!axis_aligned) {
          float px = mesh_.origin_.x + (cx + 0.5f) * cs - b.centre.x;
          float pz = mesh_.origin_.z + (cz + 0.5f) * cs - b.centre.z;
          float half = cs * 0.5f - 1e-4f;
          if (std::fabs(px * au.x + pz * au.z) > hu + half * (std::fabs(au.x) + std::fabs(au.z)))
            continue;
          if (std::fabs(px * av.x + pz * av.z) > hv + half * (std::fabs(av.x) + std::fabs(av.z)))
            continue;
        }
        spans_.push_back({column(cx, cz), lo_y, hi_y, true});
      }
    }
  }

  // Anything else: a vertical line per cell, through the cell point nearest the shape's
  // centre, gives the span and the slope of the top it meets.
  void rasterise_by_rays(const physics::Shape& shape) {
    const float cs = mesh_.cell_;
    physics::Aabb bounds = physics::bounds(shape);
    Vec3 c = bounds.centre();
    int x0, x1, z0, z1;
    cell_range(bounds.min.x, bounds.max.x, mesh_.origin_.x, mesh_.width_, x0, x1);
    cell_range(bounds.min.z, bounds.max.z, mesh_.origin_.z, mesh_.depth_, z0, z1);
    float height = top_ - bottom_;
    for (int cz = z0; cz <= z1; ++cz) {
      for (int cx = x0; cx <= x1; ++cx) {
        float cell_x = mesh_.origin_.x + cx * cs, cell_z = mesh_.origin_.z + cz * cs;
        float x = std::clamp(c.x, cell_x, cell_x + cs);
        float z = std::clamp(c.z, cell_z, cell_z + cs);
        auto top = physics::raycast(shape, {x, top_, z}, {0, -1, 0}, height);
        if (!top) continue;
        auto bottom = physics::raycast(shape, {x, bottom_, z}, {0, 1, 0}, height);
        float lo = bottom ? bottom->point.y : top->point.y;
        spans_.push_back({column(cx, cz), lo, top->point.y, top->normal.y >= cos_slope_});
      }
    }
  }

  void make_cells() {
    std::sort(spans_.begin(), spans_.end(), [](const RawSpan& a, const RawSpan& b) {
      return a.column != b.column ? a.column < b.column : a.lo < b.lo;
    });
    const int columns = mesh_.width_ * mesh_.depth_;
    start_.assign(columns + 1, 0);
    constexpr float kJoin = 1e-3f;
    std::size_t i = 0;
    for (int col = 0; col < columns; ++col) {
      start_[col] = static_cast<int>(cells_.size());
      // Merge this column's spans into solid runs; each run's top is a candidate floor whose
      // ceiling is the bottom of the next run.
      std::vector<RawSpan> merged;
      while (i < spans_.size() && spans_[i].column == col) {
        const RawSpan& s = spans_[i++];
        if (!merged.empty() && s.lo <= merged.back().hi + kJoin) {
          RawSpan& m = merged.back();
          if (s.hi > m.hi + kJoin) {
            // A steep face that rises no more than a climb over walkable ground (the end of a
            // ramp, the edge of a low box) can be stepped onto.
            bool low = m.walkable_top && s.hi - m.hi <= mesh_.settings_.max_climb;
            m.hi = s.hi;
            m.walkable_top = s.walkable_top || low;
          } else if (s.hi >= m.hi - kJoin) {
            m.hi = std::max(m.hi, s.hi);
            m.walkable_top = m.walkable_top || s.walkable_top;
          }
        } else {
          merged.push_back(s);
        }
      }
      for (std::size_t k = 0; k < merged.size(); ++k) {
        float ceiling = k + 1 < merged.size() ? merged[k + 1].lo : kInf;
        if (!merged[k].walkable_top) continue;
        if (ceiling - merged[k].hi < mesh_.settings_.agent_height) continue;
        cells_.push_back({merged[k].hi, ceiling});
      }
    }
    start_[columns] = static_cast<int>(cells_.size());
    spans_.clear();
    spans_.shrink_to_fit();
  }

  void link_cells() {
    const BuildSettings& s = mesh_.settings_;
    for (int cz = 0; cz < mesh_.depth_; ++cz) {
      for (int cx = 0; cx < mesh_.width_; ++cx) {
        int col = column(cx, cz);
        for (int c = start_[col]; c < start_[col + 1]; ++c) {
          BakeCell& cell = cells_[c];
          for (int d = 0; d < 4; ++d) {
            int nx = cx + kDx[d], nz = cz + kDz[d];
            if (nx < 0 || nz < 0 || nx >= mesh_.width_ || nz >= mesh_.depth_) continue;
            int ncol = column(nx, nz);
            float best = kInf;
            for (int n = start_[ncol]; n < start_[ncol + 1]; ++n) {
              const BakeCell& o = cells_[n];
              float climb = std::fabs(o.y - cell.y);
              if (climb > s.max_climb) continue;
              if (std::min(o.ceiling, cell.ceiling) - std::max(o.y, cell.y) < s.agent_height)
                continue;
              if (climb < best) {
                best = climb;
                cell.nb[d] = n;
              }
            }
          }
        }
      }
    }
  }

  // Distance in half cells (two passes over the grid) from every cell to the nearest edge of
  // the walkable area; cells closer than the agent radius are dropped.
  void erode() {
    constexpr int kFar = 1 << 28;
    // Diagonal steps cost as much as straight ones: the kept area keeps square corners around
    // boxes, a little more room than needed there, and far fewer sliver rectangles.
    constexpr int kDiagonal = 2;
    for (BakeCell& c : cells_) {
      bool edge = false;
      for (int d = 0; d < 4; ++d) edge = edge || c.nb[d] < 0;
      // A cell whose diagonal neighbour is missing (the corner of a box) counts as an edge too,
      // so the margin round a corner stays square rather than losing its outermost cell.
      for (int dx = 0; dx < 2 && !edge; ++dx) {
        for (int dz = 2; dz < 4 && !edge; ++dz) {
          edge = cells_[c.nb[dx]].nb[dz] < 0 || cells_[c.nb[dz]].nb[dx] < 0;
        }
      }
      c.dist = edge ? 0 : kFar;
    }
    auto relax = [&](BakeCell& c, int first, int second) {
      if (c.nb[first] < 0) return;
      BakeCell& a = cells_[c.nb[first]];
      c.dist = std::min(c.dist, a.dist + 2);
      if (a.nb[second] >= 0) c.dist = std::min(c.dist, cells_[a.nb[second]].dist + kDiagonal);
    };
    for (int cz = 0; cz < mesh_.depth_; ++cz) {
      for (int cx = 0; cx < mesh_.width_; ++cx) {
        int col = column(cx, cz);
        for (int c = start_[col]; c < start_[col + 1]; ++c) {
          relax(cells_[c], 1, 3);  // -x, then (-x, -z)
          relax(cells_[c], 3, 0);  // -z, then (+x, -z)
        }
      }
    }
    for (int cz = mesh_.depth_ - 1; cz >= 0; --cz) {
      for (int cx = mesh_.width_ - 1; cx >= 0; --cx) {
        int col = column(cx, cz);
        for (int c = start_[col + 1] - 1; c >= start_[col]; --c) {
          relax(cells_[c], 0, 2);  // +x, then (+x, +z)
          relax(cells_[c], 2, 1);  // +z, then (-x, +z)
        }
      }
    }
    int radius_cells =
        static_cast<int>(std::ceil(mesh_.settings_.agent_radius / mesh_.cell_ - 1e-4f));
    int threshold = radius_cells * 2;
    for (BakeCell& c : cells_) c.walkable = c.dist >= threshold;
  }

  bool free_cell(int c) const { return c >= 0 && cells_[c].walkable && cells_[c].poly < 0; }

  // Size of the rectangle grown from `seed` along `first` (0 = +x, 2 = +z), then widened along
  // the other axis while whole rows of free, connected cells follow. Fills `rows` with it.
  int grow(int seed, int first, std::vector<std::vector<int>>& rows) const {
    int second = first == 0 ? 2 : 0;
    rows.clear();
    std::vector<int> row{seed};
    // Links only ever step to the next column, so these walks cannot loop.
    while (free_cell(cells_[row.back()].nb[first])) row.push_back(cells_[row.back()].nb[first]);
    rows.push_back(row);
    for (;;) {
      const std::vector<int>& last = rows.back();
      std::vector<int> next;
      next.reserve(last.size());
      for (std::size_t k = 0; k < last.size(); ++k) {
        int n = cells_[last[k]].nb[second];
        if (!free_cell(n)) break;
        if (k > 0 && cells_[next.back()].nb[first] != n) break;
        next.push_back(n);
      }
      if (next.size() != last.size()) break;
      rows.push_back(std::move(next));
    }
    return static_cast<int>(rows.size() * rows[0].size());
  }

  void make_polys() {
    std::vector<std::vector<int>> along_x, along_z;
    std::vector<int> cell_x(cells_.size()), cell_z(cells_.size());
    for (int cz = 0; cz < mesh_.depth_; ++cz) {
      for (int cx = 0; cx < mesh_.width_; ++cx) {
        int col = column(cx, cz);
        for (int c = start_[col]; c < start_[col + 1]; ++c) {
          cell_x[c] = cx;
          cell_z[c] = cz;
        }
      }
    }
    for (int cz = 0; cz < mesh_.depth_; ++cz) {
      for (int cx = 0; cx < mesh_.width_; ++cx) {
        int col = column(cx, cz);
        for (int c = start_[col]; c < start_[col + 1]; ++c) {
          if (!free_cell(c)) continue;
          // Of the two greedy shapes, keep the bigger: fewer, larger polygons make shorter
          // searches.
          int ax = grow(c, 0, along_x);
          int az = grow(c, 2, along_z);
          const auto& rows = ax >= az ? along_x : along_z;
          int id = static_cast<int>(mesh_.polys_.size());
          NavMesh::Poly p;
          p.x0 = p.x1 = cell_x[c];
          p.z0 = p.z1 = cell_z[c];
          p.y_min = kInf;
          p.y_max = -kInf;
          for (const auto& r : rows) {
            for (int cell : r) {
              cells_[cell].poly = id;
              p.x0 = std::min(p.x0, cell_x[cell]);
              p.x1 = std::max(p.x1, cell_x[cell]);
              p.z0 = std::min(p.z0, cell_z[cell]);
              p.z1 = std::max(p.z1, cell_z[cell]);
              p.y_min = std::min(p.y_min, cells_[cell].y);
              p.y_max = std::max(p.y_max, cells_[cell].y);
            }
          }
          p.x1 += 1;
          p.z1 += 1;
          mesh_.polys_.push_back(p);
        }
      }
    }
  }

  int cell_of(int cx, int cz, int poly) const {
    int col = column(cx, cz);
    for (int c = start_[col]; c < start_[col + 1]; ++c) {
      if (cells_[c].poly == poly) return c;
    }
    return -1;
  }

  void link_polys() {
    const float cs = mesh_.cell_;
    const Vec3 o = mesh_.origin_;
    for (int pi = 0; pi < static_cast<int>(mesh_.polys_.size()); ++pi) {
      NavMesh::Poly& p = mesh_.polys_[pi];
      p.first_link = static_cast<int>(mesh_.links_.size());
      for (int side = 0; side < 4; ++side) {
        // Walk the edge cells of this side; runs that face the same neighbour make one portal.
        bool along_z = side < 2;
        int fixed = side == 0 ? p.x1 - 1 : side == 1 ? p.x0 : side == 2 ? p.z1 - 1 : p.z0;
        int from = along_z ? p.z0 : p.x0, to = along_z ? p.z1 : p.x1;
        int run_poly = -1, run_start = 0;
        float run_y0 = 0, run_y1 = 0;
        auto close_run = [&](int end) {
          if (run_poly < 0) return;
          float edge = along_z ? (side == 0 ? o.x + p.x1 * cs : o.x + p.x0 * cs)
                               : (side == 2 ? o.z + p.z1 * cs : o.z + p.z0 * cs);
          Vec3 a, b;
          if (along_z) {
            a = {edge, run_y0, o.z + run_start * cs};
            b = {edge, run_y1, o.z + end * cs};
          } else {
            a = {o.x + run_start * cs, run_y0, edge};
            b = {o.x + end * cs, run_y1, edge};
          }
          NavMesh::Link link;
          link.to = run_poly;
          link.side = side;
          float dx = static_cast<float>(kDx[side]), dz = static_cast<float>(kDz[side]);
          bool a_left = cross2(dx, dz, a.x - b.x, a.z - b.z) > 0;
          link.left = a_left ? a : b;
          link.right = a_left ? b : a;
          mesh_.links_.push_back(link);
          run_poly = -1;
        };
        for (int t = from; t < to; ++t) {
          int cx = along_z ? fixed : t, cz = along_z ? t : fixed;
          int c = cell_of(cx, cz, pi);
          int n = c >= 0 ? cells_[c].nb[side] : -1;
          int np = n >= 0 && cells_[n].walkable ? cells_[n].poly : -1;
          float y = np >= 0 ? 0.5f * (cells_[c].y + cells_[n].y) : 0;
          if (np != run_poly) {
            close_run(t);
            if (np >= 0) {
              run_poly = np;
              run_start = t;
              run_y0 = y;
            }
          }
          if (np >= 0) run_y1 = y;
        }
        close_run(to);
      }
      p.link_count = static_cast<int>(mesh_.links_.size()) - p.first_link;
    }
  }

  // Whether grid point (gx, gz), a corner of cell `c` at (cx, cz), touches the edge of the
  // walkable area: some of the four cells around it is missing or not joined to the others.
  bool corner_point(int c, int cx, int cz, int gx, int gz) const {
    auto walk = [&](int from, int dir) {
      int n = from >= 0 ? cells_[from].nb[dir] : -1;
      return n >= 0 && cells_[n].walkable ? n : -1;
    };
    int dx = gx == cx ? 1 : 0, dz = gz == cz ? 3 : 2;
    int n1 = walk(c, dx), n2 = walk(c, dz);
    if (n1 < 0 || n2 < 0) return true;
    int d1 = walk(n1, dz), d2 = walk(n2, dx);
    return d1 < 0 || d1 != d2;
  }

  // Each polygon's boundary, counter-clockwise, cut where the neighbour across it changes; the
  // edges on both sides of a portal are tied together and their corner points get shared ids.
  void make_edges() {
    const float cs = mesh_.cell_;
    const Vec3 o = mesh_.origin_;
    const float bucket = std::max(mesh_.settings_.agent_height, 1e-3f);
    std::unordered_map<std::uint64_t, int> vertex_ids;
    constexpr int kOrder[4] = {3, 0, 2, 1};  // -z, +x, +z, -x: counter-clockwise
    for (int pi = 0; pi < static_cast<int>(mesh_.polys_.size()); ++pi) {
      NavMesh::Poly& p = mesh_.polys_[pi];
      p.first_edge = static_cast<int>(mesh_.edges_.size());
      for (int side : kOrder) {
        int len = side == 3 || side == 2 ? p.x1 - p.x0 : p.z1 - p.z0;
        int prev = -2;
        for (int k = 0; k < len; ++k) {
          // The k-th cell along this side, and the grid point where it starts.
          int cx, cz, gx, gz;
          switch (side) {
            case 3:
              cx = p.x0 + k, cz = p.z0, gx = cx, gz = p.z0;
              break;
            case 0:
              cx = p.x1 - 1, cz = p.z0 + k, gx = p.x1, gz = cz;
              break;
            case 2:
              cx = p.x1 - 1 - k, cz = p.z1 - 1, gx = cx + 1, gz = p.z1;
              break;
            default:
              cx = p.x0, cz = p.z1 - 1 - k, gx = p.x0, gz = cz + 1;
              break;
          }
          int c = cell_of(cx, cz, pi);
          int n = c >= 0 ? cells_[c].nb[side] : -1;
          int np = n >= 0 && cells_[n].walkable ? cells_[n].poly : -1;
          if (np == prev) continue;
          prev = np;
          NavMesh::Edge e;
          float y = c >= 0 ? cells_[c].y : p.y_min;
          e.start = {o.x + gx * cs, y, o.z + gz * cs};
          e.to = np;
          e.side = side;
          e.corner = c < 0 || corner_point(c, cx, cz, gx, gz);
          auto level = static_cast<std::int64_t>(std::floor(y / bucket));
          std::uint64_t key = (static_cast<std::uint64_t>(gx) << 40) ^
                              (static_cast<std::uint64_t>(gz) << 20) ^
                              static_cast<std::uint64_t>(level & 0xfffff);
          auto [it, added] = vertex_ids.try_emplace(key, static_cast<int>(vertex_ids.size()));
          e.vertex = it->second;
          mesh_.edges_.push_back(e);
        }
      }
      p.edge_count = static_cast<int>(mesh_.edges_.size()) - p.first_edge;
    }
    mesh_.vertex_count_ = static_cast<int>(vertex_ids.size());
    auto same_point = [](Vec3 a, Vec3 b) {
      return std::fabs(a.x - b.x) < 1e-4f && std::fabs(a.z - b.z) < 1e-4f;
    };
    auto end_of = [&](const NavMesh::Poly& p, int i) {
      int next = i + 1 == p.first_edge + p.edge_count ? p.first_edge : i + 1;
      return mesh_.edges_[next].start;
    };
    for (int pi = 0; pi < static_cast<int>(mesh_.polys_.size()); ++pi) {
      const NavMesh::Poly& p = mesh_.polys_[pi];
      for (int i = p.first_edge; i < p.first_edge + p.edge_count; ++i) {
        NavMesh::Edge& e = mesh_.edges_[i];
        if (e.to < 0) continue;
        const NavMesh::Poly& q = mesh_.polys_[e.to];
        Vec3 a = e.start, b = end_of(p, i);
        for (int j = q.first_edge; j < q.first_edge + q.edge_count; ++j) {
          const NavMesh::Edge& f = mesh_.edges_[j];
          if (f.to == pi && same_point(f.start, b) && same_point(end_of(q, j), a)) {
            e.back = j;
            break;
          }
        }
      }
    }
  }

  void label_components() {
    auto& polys = mesh_.polys_;
    std::vector<int> label(polys.size(), -1);
    std::vector<int> stack;
    int next = 0;
    for (int i = 0; i < static_cast<int>(polys.size()); ++i) {
      if (label[i] >= 0) continue;
      label[i] = next;
      stack.push_back(i);
      while (!stack.empty()) {
        int p = stack.back();
        stack.pop_back();
        for (const auto& l : mesh_.links(p)) {
          if (label[l.to] < 0) {
            label[l.to] = next;
            stack.push_back(l.to);
          }
        }
      }
      ++next;
    }
    for (std::size_t i = 0; i < polys.size(); ++i) polys[i].component = label[i];
    mesh_.component_count_ = next;
  }

  // The parts of the mesh that hang off a single polygon (the blocks below a cut vertex of
  // the graph of polygons and their shared edges), found by one depth-first walk that also
  // gives each polygon its place. The walk keeps its own stack, so large meshes cannot
  // overflow it.
  void find_pockets() {
    auto& polys = mesh_.polys_;
    auto& edges = mesh_.edges_;
    const std::size_t n = polys.size();
    std::vector<int> low(n, 0), place(n, -1), last(n, 0), parent(n, -1), next_edge(n, 0);
    std::vector<int> stack;
    std::vector<std::vector<int>> children(n);
    int timer = 0;
    auto enter = [&](int p, int from) {
      const auto i = static_cast<std::size_t>(p);
      place[i] = low[i] = timer++;
      parent[i] = from;
      next_edge[i] = polys[i].first_edge;
      stack.push_back(p);
      if (from >= 0) children[static_cast<std::size_t>(from)].push_back(p);
    };
    for (int root = 0; root < static_cast<int>(n); ++root) {
      if (place[static_cast<std::size_t>(root)] >= 0) continue;
      enter(root, -1);
      while (!stack.empty()) {
        const auto u = static_cast<std::size_t>(stack.back());
        const NavMesh::Poly& p = polys[u];
        if (next_edge[u] < p.first_edge + p.edge_count) {
          const NavMesh::Edge& edge = edges[static_cast<std::size_t>(next_edge[u]++)];
          if (edge.to < 0 || edge.back < 0) continue;
          const auto v = static_cast<std::size_t>(edge.to);
          if (place[v] < 0) {
            enter(edge.to, static_cast<int>(u));
          } else {
            low[u] = std::min(low[u], place[v]);
          }
          continue;
        }
        stack.pop_back();
        last[u] = timer - 1;
        if (parent[u] >= 0) {
          const auto up = static_cast<std::size_t>(parent[u]);
          low[up] = std::min(low[up], low[u]);
        }
      }
    }
    for (std::size_t u = 0; u < n; ++u) {
      polys[u].order = place[u];
      const NavMesh::Poly& p = polys[u];
      for (int e = p.first_edge; e < p.first_edge + p.edge_count; ++e) {
        NavMesh::Edge& edge = edges[static_cast<std::size_t>(e)];
        if (edge.to < 0 || edge.back < 0) continue;
        const int w = place[static_cast<std::size_t>(edge.to)];
        if (w <= place[u] || w > last[u]) continue;  // not below this polygon in the walk
        // The child of this polygon whose part holds the polygon across the edge.
        const auto& kids = children[u];
        auto it = std::upper_bound(kids.begin(), kids.end(), w, [&](int at, int kid) {
          return at < place[static_cast<std::size_t>(kid)];
        });
        if (it == kids.begin()) continue;
        const auto kid = static_cast<std::size_t>(*(it - 1));
        if (low[kid] < place[u]) continue;  // that part has another way out
        edge.pocket_begin = place[kid];
        edge.pocket_end = last[kid];
      }
    }
  }

  void store_cells() {
    const int columns = mesh_.width_ * mesh_.depth_;
    mesh_.column_start_.assign(columns + 1, 0);
    for (int col = 0; col < columns; ++col) {
      mesh_.column_start_[col] = static_cast<int>(mesh_.cells_.size());
      for (int c = start_[col]; c < start_[col + 1]; ++c) {
        const BakeCell& bc = cells_[c];
        if (!bc.walkable) continue;
        NavMesh::Cell cell;
        cell.y = bc.y;
        cell.poly = bc.poly;
        for (int d = 0; d < 4; ++d) {
          if (bc.nb[d] >= 0 && cells_[bc.nb[d]].walkable) cell.connected |= 1 << d;
        }
        mesh_.cells_.push_back(cell);
      }
    }
    mesh_.column_start_[columns] = static_cast<int>(mesh_.cells_.size());
  }

  std::span<const physics::Shape> geometry_;
  NavMesh mesh_;
  float top_ = 0, bottom_ = 0, cos_slope_ = 0;
  std::vector<RawSpan> spans_;
  std::vector<int> start_;
  std::vector<BakeCell> cells_;
};

NavMesh NavMesh::build(std::span<const physics::Shape> geometry, const BuildSettings& settings) {
  return NavMeshBuilder(geometry, settings).run();
}

int NavMesh::column_of(float x, float z) const {
  if (width_ == 0) return kNone;
  float fx = std::floor((x - origin_.x) / cell_), fz = std::floor((z - origin_.z) / cell_);
  if (!(fx >= 0 && fz >= 0 && fx < width_ && fz < depth_)) return kNone;
  return static_cast<int>(fz) * width_ + static_cast<int>(fx);
}

int NavMesh::cell_in(int cx, int cz, int poly) const {
  if (cx < 0 || cz < 0 || cx >= width_ || cz >= depth_) return kNone;
  int col = cz * width_ + cx;
  for (int c = column_start_[col]; c < column_start_[col + 1]; ++c) {
    if (cells_[c].poly == poly) return c;
  }
  return kNone;
}

int NavMesh::neighbour(int cell, int cx, int cz, int dir) const {
  if (!(cells_[cell].connected & (1 << dir))) return kNone;
  int nx = cx + kDx[dir], nz = cz + kDz[dir];
  int col = nz * width_ + nx;
  int best = kNone;
  float best_climb = kInf;
  for (int c = column_start_[col]; c < column_start_[col + 1]; ++c) {
    float climb = std::fabs(cells_[c].y - cells_[cell].y);
    if (climb <= settings_.max_climb && climb < best_climb) {
      best_climb = climb;
      best = c;
    }
  }
  return best;
}

std::optional<NavPoint> NavMesh::locate(Vec3 p, float below, float above) const {
  int col = column_of(p.x, p.z);
  if (col == kNone) return std::nullopt;
  int best = kNone;
  float best_d = kInf;
  for (int c = column_start_[col]; c < column_start_[col + 1]; ++c) {
    float dy = cells_[c].y - p.y;
    if (dy > above || -dy > below) continue;
    if (std::fabs(dy) < best_d) {
      best_d = std::fabs(dy);
      best = c;
    }
  }
  if (best == kNone) return std::nullopt;
  return NavPoint{{p.x, cells_[best].y, p.z}, cells_[best].poly};
}

bool NavMesh::is_walkable(Vec3 p) const {
  return locate(p, settings_.max_climb, settings_.max_climb).has_value();
}

float NavMesh::height_at(int poly, Vec3 p) const {
  const Poly& q = polys_[poly];
  int cx = std::clamp(static_cast<int>(std::floor((p.x - origin_.x) / cell_)), q.x0, q.x1 - 1);
  int cz = std::clamp(static_cast<int>(std::floor((p.z - origin_.z) / cell_)), q.z0, q.z1 - 1);
  int c = cell_in(cx, cz, poly);
  return c == kNone ? q.y_min : cells_[c].y;
}

NavPoint NavMesh::point_in(int poly, Vec3 p) const {
  // Clamp a hair inside so the point's column belongs to the polygon.
  constexpr float kInset = 1e-3f;
  Vec3 lo = poly_min(poly), hi = poly_max(poly);
  float x = std::clamp(p.x, lo.x + kInset, hi.x - kInset);
  float z = std::clamp(p.z, lo.z + kInset, hi.z - kInset);
  Vec3 q{x, 0, z};
  q.y = height_at(poly, q);
  return {q, poly};
}

std::optional<NavPoint> NavMesh::nearest(Vec3 p, float max_distance, int component) const {
  if (auto here = locate(p, settings_.agent_height, settings_.max_climb)) {
    if (component == kNone || polys_[here->poly].component == component) return here;
  }
  float best = max_distance * max_distance;
  std::optional<NavPoint> found;
  for (int i = 0; i < poly_count(); ++i) {
    const Poly& q = polys_[i];
    if (component != kNone && q.component != component) continue;
    Vec3 lo = poly_min(i), hi = poly_max(i);
    float dx = std::max({lo.x - p.x, 0.0f, p.x - hi.x});
    float dz = std::max({lo.z - p.z, 0.0f, p.z - hi.z});
    float dy = std::max({q.y_min - p.y, 0.0f, p.y - q.y_max});
    if (dx * dx + dy * dy + dz * dz > best) continue;
    NavPoint candidate = point_in(i, p);
    float d2 = (candidate.position - p).length_squared();
    if (d2 <= best) {
      best = d2;
      found = candidate;
    }
  }
  return found;
}

NavPoint NavMesh::move_along_surface(const NavPoint& from, Vec3 to) const {
  if (!from.valid()) return from;
  Vec3 pos = from.position;
  int cx = static_cast<int>(std::floor((pos.x - origin_.x) / cell_));
  int cz = static_cast<int>(std::floor((pos.z - origin_.z) / cell_));
  int cell = cell_in(cx, cz, from.poly);
  if (cell == kNone) {
    auto snapped = nearest(pos, cell_ * 2);
    if (!snapped) return from;
    pos = snapped->position;
    cx = static_cast<int>(std::floor((pos.x - origin_.x) / cell_));
    cz = static_cast<int>(std::floor((pos.z - origin_.z) / cell_));
    cell = cell_in(cx, cz, snapped->poly);
    if (cell == kNone) return *snapped;
  }
  float dx = to.x - pos.x, dz = to.z - pos.z;
  float len = std::sqrt(dx * dx + dz * dz);
  int steps = std::max(1, static_cast<int>(std::ceil(len / (cell_ * 0.5f))));
  float sx = dx / steps, sz = dz / steps;
  // Keeps a point strictly inside its cell so floor() never lands on the wrong side.
  const float inset = cell_ * 1e-3f;
  auto try_axis = [&](int axis, float step) {
    // Moves along one axis by `step`, crossing at most into the next column.
    float& coord = axis == 0 ? pos.x : pos.z;
    float origin = axis == 0 ? origin_.x : origin_.z;
    int& c = axis == 0 ? cx : cz;
    float next = coord + step;
    int nc = static_cast<int>(std::floor((next - origin) / cell_));
    if (nc == c) {
      coord = next;
      return;
    }
    int dir = axis == 0 ? (nc > c ? 0 : 1) : (nc > c ? 2 : 3);
    int n = neighbour(cell, cx, cz, dir);
    if (n == kNone) {
      // Blocked: slide up to the cell's edge.
      coord = nc > c ? origin + (c + 1) * cell_ - inset : origin + c * cell_ + inset;
      return;
    }
    cell = n;
    c = nc;
    coord = next;
  };
  for (int i = 0; i < steps; ++i) {
    try_axis(0, sx);
    try_axis(1, sz);
  }
  pos.y = cells_[cell].y;
  return {pos, cells_[cell].poly};
}

}  // namespace engine::nav

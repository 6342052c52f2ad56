/*
 * Decides what goes into a frame: which camera has the view, which renderers it sees, which of
 * them throw a light's shadow and which are merged into static batches. The draw and shadow lists
 * apply the same batched() test as the batch builder, so a renderer left out of a list for being
 * batched is found in a batch. Batches are cached against a revision number that changes with the
 * set of static renderers. File-local helpers supply the plane tests for culling and the scene
 * order that settles ties between cameras.
 */
#include "engine/render/render_system.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace engine {

namespace {

// A point p is on the inner side when dot(n, p) + d >= 0. The normal need not have unit length, so
// only the sign counts.
struct Plane {
  Vec3 n;
  float d;
};

// The six planes of a view volume, pointing inwards, from a view-projection matrix whose
// clip space keeps -w <= x, y, z <= w.
std::array<Plane, 6> frustum_planes(const Mat4& m) {
  auto row = [&](int r) { return Vec4{m.m[0][r], m.m[1][r], m.m[2][r], m.m[3][r]}; };
  Vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
  auto plane = [](Vec4 a, Vec4 b, float s) {
    return Plane{{a.x + s * b.x, a.y + s * b.y, a.z + s * b.z}, a.w + s * b.w};
  };
  // The clip rule -w <= x is w + x >= 0, which is row 3 plus row 0; x <= w is row 3 minus row 0.
  // The other pairs do the same for y and z.
  return {plane(r3, r0, 1),  plane(r3, r0, -1), plane(r3, r1, 1),
          plane(r3, r1, -1), plane(r3, r2, 1),  plane(r3, r2, -1)};
}

bool outside(const std::array<Plane, 6>& planes, const Bounds& b) {
  for (const Plane& p : planes) {
    // The box corner farthest along the normal: if even this one is behind the plane, the whole
    // box is. A box that is outside near an edge of the volume but wholly behind no single plane
    // counts as visible, so the test errs towards drawing.
    Vec3 far{p.n.x >= 0 ? b.max.x : b.min.x, p.n.y >= 0 ? b.max.y : b.min.y,
             p.n.z >= 0 ? b.max.z : b.min.z};
    if (dot(p.n, far) + p.d < 0) return true;
  }
  return false;
}

bool on_layer(std::uint32_t mask, int layer) {
  // The range check comes first because shifting by a negative count or by 32 or more is
  // undefined.
  return layer >= 0 && layer < 32 && (mask & (1u << layer)) != 0;
}

int depth_in_tree(const GameObject* g) {
  int d = 0;
  for (; g->parent(); g = g->parent()) ++d;
  return d;
}

// Where an object's scene comes in a walk of the world: scenes in the order they were made,
// the persistent one last.
std::size_t scene_rank(const GameObject& g) {
  World& w = g.world();
  const Scene* s = g.scene();
  if (s == &w.persistent_scene()) return w.scenes().size();
  for (std::size_t i = 0; i < w.scenes().size(); ++i)
    if (w.scenes()[i].get() == s) return i;
  return w.scenes().size();
}

// Whether `a` comes before `b` in scene order: a walk of each scene from its first root down,
// a parent before its children, children in their order.
bool comes_before(const GameObject& a, const GameObject& b) {
  if (&a == &b) return false;
  if (a.scene() != b.scene()) return scene_rank(a) < scene_rank(b);
  const GameObject* x = &a;
  const GameObject* y = &b;
  int dx = depth_in_tree(x), dy = depth_in_tree(y);
  for (; dx > dy; --dx) x = x->parent();
  for (; dy > dx; --dy) y = y->parent();
  if (x == y) return x == &a;  // one holds the other; the parent comes first
  // Stops at the two siblings whose subtrees hold a and b; for objects under different roots these
  // are the roots, whose parents are both null.
  while (x->parent() != y->parent()) {
    x = x->parent();
    y = y->parent();
  }
  return x->transform().sibling_index() < y->transform().sibling_index();
}

// Of two cameras on the same object the later component comes later.
bool camera_before(const Camera& a, const Camera& b) {
  if (&a.game_object() != &b.game_object()) return comes_before(a.game_object(), b.game_object());
  for (const auto& c : a.game_object().components()) {
    if (c.get() == &a) return true;
    if (c.get() == &b) return false;
  }
  return false;
}

}  // namespace

bool outside_view(const Mat4& view_proj, const Bounds& bounds) {
  return outside(frustum_planes(view_proj), bounds);
}

Mat4 directional_shadow_matrix(const Light& light, const Camera& camera, const Bounds& casters,
                               float distance, int map_size) {
  // Only the light's rotation is used: where it stands has no effect, and light space keeps the
  // world's origin, which gives the texel grid below a fixed place.
  const Mat4 light_view = Mat4::rotation(light.transform().rotation().inverse());
  // The slice of the view from the near plane out to `distance`, as eight corners in the world.
  const float near = camera.near_plane();
  // At least 0.01 past the near plane, so a tiny distance can't reverse the slice.
  const float far = std::max(std::min(distance, camera.far_plane()), near + 0.01f);
  const float tan_half = std::tan(camera.fov() * 0.5f * kDegToRad);
  const float aspect = camera.aspect();
  const Mat4 to_world = camera.view_matrix().inverse();
  Vec3 corners[8];
  // The bits of i choose the corner: 4 for far or near, 2 for top or bottom, 1 for right or left.
  for (int i = 0; i < 8; ++i) {
    float z = (i & 4) ? far : near;
    float y = z * tan_half * ((i & 2) ? 1.0f : -1.0f);
    float x = z * tan_half * aspect * ((i & 1) ? 1.0f : -1.0f);
    corners[i] = light_view.transform_point(to_world.transform_point({x, y, z}));
  }
  // The ball round the slice: centred on the axis where its near and far rims are equally far
  // (or at the far rim's centre when that is nearer), so its radius depends only on the lens.
  const float rim2 = tan_half * tan_half * (1 + aspect * aspect);
  // Setting the squared distances to both rims equal gives (far + near) / 2 * (1 + rim2). With
  // near 0.3, far 15, a 60 degree lens and a 4:3 picture, rim2 is about 0.926 and the centre lies
  // at 14.73; a wider lens would push it past far, hence the clamp.
  float centre_z = std::clamp(0.5f * (far + near) * (1 + rim2), near, far);
  const float radius =
      std::sqrt(std::max((far - centre_z) * (far - centre_z) + far * far * rim2,
                         (centre_z - near) * (centre_z - near) + near * near * rim2));
  const Vec3 centre = light_view.transform_point(to_world.transform_point({0, 0, centre_z}));
  // A texel of margin on each side, for the moves in whole texels.
  const float texel = 2 * radius / static_cast<float>(std::max(map_size - 2, 1));

  Bounds box = casters;
  const bool have_casters = casters.min.x <= casters.max.x;
  Bounds lit{corners[0], corners[0]};
  for (const Vec3& c : corners) lit = {min(lit.min, c), max(lit.max, c)};
  if (have_casters) box = casters.transformed(light_view);
  float lo[2], hi[2];
  for (int axis = 0; axis < 2; ++axis) {
    const float c = centre[axis];
    // Moved in whole texels.
    const float snapped = std::floor(c / texel) * texel;
    // The floor can shift the centre down by almost a texel, and the margin keeps the ball
    // covered. For a map of 3 texels or more the side is exactly map_size texels, so one step of
    // the snapping moves the picture by one whole map texel.
    lo[axis] = snapped - radius - texel;
    hi[axis] = snapped + radius + texel;
    // Decided for each axis by itself. A side fitted to the casters owes nothing to the view's
    // direction, so it holds still without snapping.
    if (have_casters && box.max[axis] - box.min[axis] < hi[axis] - lo[axis]) {
      lo[axis] = box.min[axis] - texel;
      hi[axis] = box.max[axis] + texel;
    }
  }
  // Nearer the light than the nearest caster, nothing throws a shadow.
  float z_near = have_casters ? box.min.z : lit.min.z;
  // The far side takes in the view as well, since ground behind the last caster still has to
  // receive its shadow.
  float z_far = have_casters ? std::max(lit.max.z, box.max.z) : lit.max.z;
  z_near -= 0.5f;
  z_far += 0.5f;
  Mat4 ortho;
  // Maps lo to -1 and hi to 1 on each axis: for lo 2 and hi 6 the scale is 0.5 and the offset -2,
  // so 2 becomes -1 and 6 becomes 1.
  ortho.m[0][0] = 2 / (hi[0] - lo[0]);
  ortho.m[1][1] = 2 / (hi[1] - lo[1]);
  ortho.m[2][2] = 2 / (z_far - z_near);
  ortho.m[3][0] = -(hi[0] + lo[0]) / (hi[0] - lo[0]);
  ortho.m[3][1] = -(hi[1] + lo[1]) / (hi[1] - lo[1]);
  ortho.m[3][2] = -(z_far + z_near) / (z_far - z_near);
  return ortho * light_view;
}

bool RenderSystem::batched(const MeshRenderer& r) {
  const Material* m = r.drawn_material();
  return r.is_static() && !(m && m->color().a < 0.999f);
}

const std::vector<StaticBatch>& RenderSystem::static_batches() {
  // The revision starts at 1 and the built mark at 0, so the first call builds. The returned
  // reference is to the cache itself, so its contents change at a later rebuild.
  if (batches_revision_ == static_revision_) return batches_;
  batches_revision_ = static_revision_;
  batches_.clear();
  struct Key {
    const Material* material;
    std::uint64_t rooms;
    int layer;
    bool cast, receive;
    int cx, cz;
    bool operator==(const Key&) const = default;
  };
  // Runs in step with batches_: keys[i] belongs to batches_[i], so both must be appended together.
  std::vector<Key> keys;
  for (const MeshRenderer* r : renderers_) {
    if (!batched(*r)) continue;
    Bounds b = r->bounds();
    Vec3 c = b.centre();
    Key key{r->drawn_material(),
            r->room_mask(),
            r->game_object().layer(),
            r->cast_shadows(),
            r->receive_shadows(),
            0,
            0};
    // Rooms keep a batch local already; renderers in no room are split by cells of the floor.
    if (key.rooms == 0) {
      // Floor, not a plain cast, which would join the cells either side of zero: with cells of 8,
      // x = -3 falls in cell -1 and x = 3 in cell 0.
      key.cx = static_cast<int>(std::floor(c.x / kBatchCell));
      key.cz = static_cast<int>(std::floor(c.z / kBatchCell));
    }
    auto it = std::find(keys.begin(), keys.end(), key);
    if (it == keys.end()) {
      keys.push_back(key);
      StaticBatch batch;
      batch.material = key.material;
      batch.rooms = key.rooms;
      batch.layer = key.layer;
      batch.cast_shadows = key.cast;
      batch.receive_shadows = key.receive;
      batch.bounds = b;
      batches_.push_back(std::move(batch));
      // The push_back may have moved the storage, so the iterator has to be taken again.
      it = keys.end() - 1;
    }
    StaticBatch& batch = batches_[static_cast<std::size_t>(it - keys.begin())];
    batch.bounds = {min(batch.bounds.min, b.min), max(batch.bounds.max, b.max)};
    batch.members.push_back(r);
  }
  return batches_;
}

void merge_static_batch(const StaticBatch& batch, std::vector<float>& vertices,
                        std::vector<std::uint32_t>& indices) {
  vertices.clear();
  indices.clear();
  for (const MeshRenderer* r : batch.members) {
    const MeshData& mesh = primitive_mesh(r->mesh());
    const Mat4 model = r->model_matrix();
    const Mat4 inv = model.inverse();
    // Each mesh counts its own vertices from 0, so its indices are moved up by the vertices
    // already written: after a mesh of 24, index 5 becomes 29.
    const auto base = static_cast<std::uint32_t>(vertices.size() / kBatchVertexFloats);
    // A mirroring transform turns the tangent frame's handedness over.
    const float det =
        model.m[0][0] * (model.m[1][1] * model.m[2][2] - model.m[2][1] * model.m[1][2]) -
        model.m[1][0] * (model.m[0][1] * model.m[2][2] - model.m[2][1] * model.m[0][2]) +
        model.m[2][0] * (model.m[0][1] * model.m[1][2] - model.m[1][1] * model.m[0][2]);
    const float hand = det < 0 ? -1.0f : 1.0f;
    for (std::size_t i = 0; i < mesh.positions.size(); ++i) {
      Vec3 p = model.transform_point(mesh.positions[i]);
      Vec3 n = i < mesh.normals.size() ? mesh.normals[i] : Vec3{0, 1, 0};
      // Normals go through the inverse transpose, for non-uniform scale.
      Vec3 wn{inv.m[0][0] * n.x + inv.m[0][1] * n.y + inv.m[0][2] * n.z,
              inv.m[1][0] * n.x + inv.m[1][1] * n.y + inv.m[1][2] * n.z,
              inv.m[2][0] * n.x + inv.m[2][1] * n.y + inv.m[2][2] * n.z};
      wn = wn.normalized();
      Vec2 uv = i < mesh.uvs.size() ? mesh.uvs[i] : Vec2{0, 0};
      Vec4 t = i < mesh.tangents.size() ? mesh.tangents[i] : Vec4{1, 0, 0, 1};
      Vec3 wt = model.transform_vector({t.x, t.y, t.z});
      wt = wt.length_squared() > 1e-20f ? wt.normalized() : Vec3{1, 0, 0};
      vertices.insert(vertices.end(),
                      {p.x, p.y, p.z, wn.x, wn.y, wn.z, uv.x, uv.y, wt.x, wt.y, wt.z, t.w * hand});
    }
    for (std::uint32_t index : mesh.indices) indices.push_back(base + index);
  }
}

std::uint64_t RenderSystem::room_mask(const std::vector<std::string>& rooms) {
  std::uint64_t mask = 0;
  for (const std::string& room : rooms) {
    if (room.empty()) continue;
    auto it = std::find(room_names_.begin(), room_names_.end(), room);
    // For a new name this is the old table size, which is the place push_back is about to give it.
    std::size_t index = static_cast<std::size_t>(it - room_names_.begin());
    if (it == room_names_.end()) room_names_.push_back(room);
    mask |= std::uint64_t{1} << (index % 64);
  }
  return mask;
}

Camera* RenderSystem::view_camera() const {
  Camera* best = nullptr;
  for (Camera* c : cameras_) {
    if (!c->is_active_and_enabled()) continue;
    // On equal depth a camera wins only when it comes later in scene order, whatever the order of
    // switching on.
    if (!best || c->depth() > best->depth() ||
        (c->depth() == best->depth() && camera_before(*best, *c)))
      best = c;
  }
  return best;
}

std::vector<Camera*> RenderSystem::cameras_by_depth() const {
  std::vector<Camera*> out = cameras_;
  std::stable_sort(out.begin(), out.end(),
                   [](const Camera* a, const Camera* b) { return a->depth() < b->depth(); });
  return out;
}

Camera* RenderSystem::main_camera() const {
  for (Camera* c : cameras_)
    if (c->game_object().compare_tag("MainCamera")) return c;
  return cameras_.empty() ? nullptr : cameras_.front();
}

RenderSettings* RenderSystem::active_settings() const {
  if (settings_.empty()) return nullptr;
  World& w = settings_.front()->game_object().world();
  Scene* active = &w.active_scene();
  for (RenderSettings* s : settings_)
    if (s->game_object().scene() == active) return s;
  return settings_.front();
}

void RenderSystem::shadow_casters(const Light& light, std::vector<DrawItem>& out,
                                  bool with_batched) const {
  out.clear();
  const bool spot = light.light_type() == LightType::Spot;
  std::array<Plane, 6> planes{};
  if (spot) planes = frustum_planes(light.spot_view_projection());
  const Vec3 at = light.transform().position();
  const float range = light.range();
  for (const MeshRenderer* r : renderers_) {
    if (!r->cast_shadows() || !on_layer(light.culling_mask(), r->game_object().layer()) ||
        !light.lights_rooms(r->room_mask()) || (!with_batched && batched(*r)))
      continue;
    const Material* m = r->drawn_material();
    if (m && m->color().a < 0.999f) continue;
    // view_depth, layer and receive_shadows keep their defaults here, so a reader of this list
    // can't rely on them.
    DrawItem item;
    item.renderer = r;
    item.mesh = r->mesh();
    item.model = r->model_matrix();
    item.bounds = primitive_mesh(r->mesh()).bounds.transformed(item.model);
    if (spot && outside(planes, item.bounds)) continue;
    if (light.light_type() == LightType::Point) {
      // Clamping the light's position to the box gives the box's nearest point. A light inside the
      // box is its own nearest point, at distance 0.
      Vec3 nearest = max(item.bounds.min, min(at, item.bounds.max));
      if (distance(at, nearest) > range) continue;
    }
    item.material = m;
    item.rooms = r->room_mask();
    out.push_back(item);
  }
}

std::vector<DrawItem> RenderSystem::draw_list(const Camera& camera, bool with_batched) const {
  std::vector<DrawItem> out;
  draw_list(camera, out, with_batched);
  return out;
}

void RenderSystem::draw_list(const Camera& camera, std::vector<DrawItem>& out,
                             bool with_batched) const {
  out.clear();
  Mat4 view = camera.view_matrix();
  // Projection times view makes the planes world-space, to match the bounds.
  auto planes = frustum_planes(camera.projection_matrix() * view);
  std::uint32_t mask = camera.culling_mask();
  for (const MeshRenderer* r : renderers_) {
    if (!on_layer(mask, r->game_object().layer())) continue;
    if (!with_batched && batched(*r)) continue;
    DrawItem item;
    item.renderer = r;
    item.mesh = r->mesh();
    item.model = r->model_matrix();
    item.bounds = primitive_mesh(r->mesh()).bounds.transformed(item.model);
    if (outside(planes, item.bounds)) continue;
    item.material = r->drawn_material();
    item.view_depth = view.transform_point(item.bounds.centre()).z;
    item.cast_shadows = r->cast_shadows();
    item.receive_shadows = r->receive_shadows();
    item.rooms = r->room_mask();
    item.layer = r->game_object().layer();
    out.push_back(item);
  }
}

void RenderSystem::render(World& world) {
  if (backend_) backend_->render(world, *this);
}

}  // namespace engine

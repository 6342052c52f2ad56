#include <gtest/gtest.h>

#include <functional>

#include "engine/core/world.h"

namespace engine {
namespace {

// What a transform's world placement is when worked out from scratch, walking the parents.
Mat4 walked(const Transform& t) {
  const Transform* p = t.parent();
  return p ? walked(*p) * t.local_matrix() : t.local_matrix();
}

void expect_near(const Mat4& a, const Mat4& b) {
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(a.m[i][j], b.m[i][j], 1e-5f) << i << "," << j;
  }
}

class TransformTest : public ::testing::Test {
 protected:
  Transform& make(const char* name, Transform* parent, Vec3 local) {
    Transform& t = world_.create_object(name, parent).transform();
    t.set_local_position(local);
    return t;
  }
  World world_;
};

// A chain of three and a sibling: which counts each change moves, and that the cached world
// placement always equals the walked one.
TEST_F(TransformTest, ChangesReachTheDescendantsAndNothingElse) {
  Transform& root = make("root", nullptr, {1, 0, 0});
  Transform& mid = make("mid", &root, {0, 2, 0});
  Transform& leaf = make("leaf", &mid, {0, 0, 3});
  Transform& other = make("other", nullptr, {5, 5, 5});
  struct Step {
    const char* what;
    std::function<void()> change;
    bool root, mid, leaf, other;
  };
  const std::vector<Step> steps = {
      {"reading", [&] { (void)leaf.position(); }, false, false, false, false},
      {"root moved",
       [&] {
         root.set_position({2, 0, 0});
       },
       true, true, true, false},
      {"root moved again",
       [&] {
         root.translate({1, 0, 0});
       },
       true, true, true, false},
      {"mid turned", [&] { mid.set_local_rotation(Quat::euler(0, 90, 0)); }, false, true, true,
       false},
      {"leaf scaled",
       [&] {
         leaf.set_local_scale({2, 2, 2});
       },
       false, false, true, false},
      {"mid rotated by euler",
       [&] {
         mid.rotate({0, 0, 30});
       },
       false, true, true, false},
      {"leaf reparented", [&] { leaf.set_parent(&other); }, false, false, true, false},
      {"other looks somewhere",
       [&] {
         other.look_at({0, 0, 0});
       },
       false, false, true, true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    // Placements are read before the change, as a mirror of them (physics) would have.
    for (Transform* t : {&root, &mid, &leaf, &other}) (void)t->local_to_world();
    std::uint64_t before[4] = {root.change_count(), mid.change_count(), leaf.change_count(),
                               other.change_count()};
    s.change();
    EXPECT_EQ(root.change_count() != before[0], s.root);
    EXPECT_EQ(mid.change_count() != before[1], s.mid);
    EXPECT_EQ(leaf.change_count() != before[2], s.leaf);
    EXPECT_EQ(other.change_count() != before[3], s.other);
    for (Transform* t : {&root, &mid, &leaf, &other}) expect_near(t->local_to_world(), walked(*t));
  }
  EXPECT_NEAR(distance(leaf.position(), walked(leaf).transform_point({})), 0, 1e-5f);
}

// A parent moved twice before anyone looked: the children, stale since the first move, still
// come out right, and the world's counters moved with every change.
TEST_F(TransformTest, StaleDescendantsComeOutRightAfterSeveralChanges) {
  Transform& root = make("root", nullptr, {0, 0, 0});
  Transform& child = make("child", &root, {1, 0, 0});
  Transform& grandchild = make("grandchild", &child, {1, 0, 0});
  EXPECT_NEAR(grandchild.position().x, 2, 1e-6f);
  std::uint64_t world_changes = world_.transform_change_count();
  std::uint64_t hierarchy = world_.hierarchy_change_count();
  root.set_position({10, 0, 0});
  root.set_rotation(Quat::euler(0, 90, 0));
  child.set_local_position({2, 0, 0});
  EXPECT_EQ(world_.transform_change_count(), world_changes + 3);
  EXPECT_EQ(world_.hierarchy_change_count(), hierarchy);
  expect_near(grandchild.local_to_world(), walked(grandchild));
  EXPECT_NEAR(grandchild.position().x, 10, 1e-5f);
  EXPECT_NEAR(grandchild.position().z, -3, 1e-5f);
  grandchild.set_parent(nullptr);  // keeps its world placement
  EXPECT_EQ(world_.hierarchy_change_count(), hierarchy + 1);
  EXPECT_NEAR(grandchild.position().z, -3, 1e-5f);
  root.set_position({0, 0, 0});
  EXPECT_NEAR(grandchild.position().z, -3, 1e-5f) << "no longer under the root";
}

// Which transforms the world lists as moved: watched ones whose placement may have changed,
// each once, whatever moved them (themselves, an ancestor, a new parent), and never the
// unwatched or the destroyed.
TEST_F(TransformTest, WatchedTransformsThatMayHaveMovedAreListedOnce) {
  Transform& root = make("root", nullptr, {0, 0, 0});    // not watched
  Transform& mid = make("mid", &root, {1, 0, 0});        // not watched
  Transform& leaf = make("leaf", &mid, {1, 0, 0});       // watched
  Transform& other = make("other", nullptr, {5, 0, 0});  // watched
  Transform& spare = make("spare", nullptr, {9, 0, 0});  // watched
  for (Transform* t : {&leaf, &other, &spare}) t->add_watcher();
  auto taken = [&] {
    std::vector<std::string> names;
    world_.take_moved_transforms([&](Transform& t) { names.push_back(t.game_object().name()); });
    return names;
  };
  using Names = std::vector<std::string>;
  EXPECT_EQ(taken(), Names{}) << "watching lists nothing by itself";

  other.set_local_position({6, 0, 0});
  other.set_local_position({7, 0, 0});
  (void)other.position();  // read between changes: still listed once
  other.set_local_scale({2, 2, 2});
  root.set_position({0, 1, 0});  // reaches the watched leaf through the unwatched mid
  EXPECT_TRUE(world_.has_moved_transforms());
  EXPECT_EQ(taken(), (Names{"other", "leaf"}));
  EXPECT_FALSE(world_.has_moved_transforms());
  EXPECT_EQ(taken(), Names{});

  // Taking the list brings what it lists up to date, so the next move lists it again.
  mid.set_local_position({2, 0, 0});
  EXPECT_EQ(taken(), Names{"leaf"}) << "listed again after being taken";
  (void)leaf.position();
  spare.set_parent(&mid);
  EXPECT_EQ(taken(), Names{"spare"});
  (void)spare.position();
  mid.set_local_rotation(Quat::euler(0, 90, 0));
  EXPECT_EQ(taken(), (Names{"leaf", "spare"}));

  // No longer watched, or destroyed before the list was taken: left out.
  (void)other.position();
  other.remove_watcher();
  other.set_local_position({1, 1, 1});
  (void)spare.position();
  spare.set_local_position({3, 3, 3});
  world_.destroy_immediate(spare.game_object());
  EXPECT_EQ(taken(), Names{});
}

// A rotation is stored at unit length: normalised on the way in when it is not, as it is when
// it is (no rounding of its own added).
TEST_F(TransformTest, LocalRotationsAreKeptAtUnitLength) {
  Transform& t = make("t", nullptr, {});
  t.set_local_rotation({0, 0, 0, 2});
  EXPECT_EQ(t.local_rotation(), Quat::identity());
  t.set_local_rotation({0, 3, 0, 4});
  EXPECT_NEAR(t.local_rotation().y, 0.6f, 1e-6f);
  EXPECT_NEAR(t.local_rotation().w, 0.8f, 1e-6f);
  const Quat q = Quat::euler(10, 20, 30);
  t.set_local_rotation(q);
  EXPECT_EQ(t.local_rotation(), q);
  t.set_local_rotation({0, 0, 0, 0});  // no rotation at all: none
  EXPECT_EQ(t.local_rotation(), Quat::identity());
}

}  // namespace
}  // namespace engine

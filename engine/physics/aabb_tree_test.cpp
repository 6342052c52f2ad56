/*
 * Drives the tree through random and hand-built scenes and compares its answers with a brute-force
 * scan. The fixture pairs the tree with a map from proxy to tight box, and churn changes both
 * together, so a test can take its expected result from the map. Because the tree stores fattened
 * boxes, box queries are checked against the fat bounds, while the ray test narrows each visited
 * proxy down to its tight box.
 */
#include "engine/physics/aabb_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <set>

namespace engine::physics {
namespace {

Aabb cube(Vec3 c, float h) { return {c - Vec3{h, h, h}, c + Vec3{h, h, h}}; }

// A tree under random inserts, moves and removes, checked against a plain list.
class AabbTreeTest : public ::testing::Test {
 protected:
  // The fixed seed makes a failing sequence repeat on the next run, since each test gets a fresh
  // fixture.
  std::mt19937 rng_{42};
  AabbTree tree_{0.1f};
  std::map<int, Aabb> boxes_;  // proxy -> tight box

  Vec3 random_point(float range) {
    std::uniform_real_distribution<float> u(-range, range);
    return {u(rng_), u(rng_), u(rng_)};
  }

  // Of ten equally likely draws, five insert, three move and two remove, so the tree tends to
  // grow. The step number becomes the user data, which makes it unique within one call but not
  // across calls.
  void churn(int steps) {
    std::uniform_int_distribution<int> op(0, 9);
    for (int i = 0; i < steps; ++i) {
      int o = op(rng_);
      // With fewer than ten boxes it inserts whatever was drawn, which also keeps the modulo below
      // from dividing by zero.
      if (o < 5 || boxes_.size() < 10) {
        Aabb b = cube(random_point(50), 0.2f + (i % 7) * 0.3f);
        boxes_[tree_.insert(b, static_cast<std::uint32_t>(i))] = b;
      } else if (o < 8) {
        auto it = std::next(boxes_.begin(), static_cast<long>(rng_() % boxes_.size()));
        Aabb b = cube(it->second.centre() + random_point(1.5f), it->second.extents().x);
        // No displacement is passed, so a refitted box gets only the plain margin.
        tree_.move(it->first, b);
        it->second = b;
      } else {
        auto it = std::next(boxes_.begin(), static_cast<long>(rng_() % boxes_.size()));
        tree_.remove(it->first);
        boxes_.erase(it);
      }
    }
  }
};

TEST_F(AabbTreeTest, StaysBalancedAndConsistentUnderChurn) {
  churn(3000);
  ASSERT_TRUE(tree_.validate());
  EXPECT_EQ(tree_.proxy_count(), static_cast<int>(boxes_.size()));
  // An AVL-balanced tree is at most about 1.44 log2(n) high.
  EXPECT_LE(tree_.height(), 1.45 * std::log2(static_cast<double>(boxes_.size())) + 2);
  for (const auto& [proxy, box] : boxes_) {
    EXPECT_TRUE(tree_.fat_bounds(proxy).contains(box));
  }
}

TEST_F(AabbTreeTest, BoxQueryFindsExactlyTheOverlappingFatBoxes) {
  churn(2000);
  for (int q = 0; q < 50; ++q) {
    Aabb query = cube(random_point(50), 5);
    std::set<int> found;
    tree_.query(query, [&](int proxy) {
      found.insert(proxy);
      return true;
    });
    std::set<int> expected;
    for (const auto& [proxy, box] : boxes_) {
      // Fat bounds decide here because the tree tests those; a tight box may miss the query
      // although its proxy is rightly reported.
      if (tree_.fat_bounds(proxy).overlaps(query)) expected.insert(proxy);
    }
    EXPECT_EQ(found, expected);
  }
}

TEST_F(AabbTreeTest, RayQueryVisitsNearestFirstAndHonoursClipping) {
  churn(2000);
  for (int q = 0; q < 50; ++q) {
    Vec3 origin = random_point(60);
    Vec3 dir = random_point(1).normalized();
    // The nearest tight box along the ray, by brute force.
    float best = 1e9f;
    int best_proxy = -1;
    for (const auto& [proxy, box] : boxes_) {
      auto t = raycast(box, origin, safe_inverse(dir), 200);
      if (t && *t < best) best = *t, best_proxy = proxy;
    }
    float found = 1e9f;
    int found_proxy = -1;
    tree_.raycast(origin, dir, 200, [&](int proxy, float max_t) {
      auto t = raycast(boxes_.at(proxy), origin, safe_inverse(dir), max_t);
      // The ray can enter a fat box yet miss the tight one inside; handing back the old limit goes
      // on without clipping.
      if (!t) return max_t;
      if (*t < found) found = *t, found_proxy = proxy;
      return *t;
    });
    EXPECT_EQ(found_proxy, best_proxy);
    if (best_proxy >= 0) {
      EXPECT_FLOAT_EQ(found, best);
    }
  }
}

TEST_F(AabbTreeTest, RebuildKeepsEveryProxyAndAnswersTheSame) {
  churn(2000);
  std::map<std::uint32_t, Aabb> by_user;
  for (const auto& [proxy, box] : boxes_) by_user[tree_.user_data(proxy)] = box;
  std::map<int, int> renamed;
  tree_.rebuild([&](int from, int to) { renamed[from] = to; });
  ASSERT_TRUE(tree_.validate());
  ASSERT_EQ(renamed.size(), boxes_.size());
  // Filled as a separate map because old and new ids share one range, so renaming in place could
  // overwrite an entry not yet read.
  std::map<int, Aabb> moved;
  for (const auto& [proxy, box] : boxes_) {
    int now = renamed.at(proxy);
    EXPECT_EQ(by_user.at(tree_.user_data(now)).min, box.min);
    moved[now] = box;
  }
  // The later churn picks proxies by key, so the map must hold the new ids first.
  boxes_ = moved;
  for (int q = 0; q < 30; ++q) {
    Aabb query = cube(random_point(50), 6);
    std::set<int> found, expected;
    tree_.query(query, [&](int proxy) {
      found.insert(proxy);
      return true;
    });
    for (const auto& [proxy, box] : boxes_) {
      if (tree_.fat_bounds(proxy).overlaps(query)) expected.insert(proxy);
    }
    EXPECT_EQ(found, expected);
  }
  // The tree goes on working incrementally afterwards.
  churn(500);
  EXPECT_TRUE(tree_.validate());
}

TEST_F(AabbTreeTest, SmallMovesKeepTheFatBox) {
  int p = tree_.insert(cube({0, 0, 0}, 1), 7);
  Aabb fat = tree_.fat_bounds(p);
  EXPECT_FALSE(tree_.move(p, cube({0.05f, 0, 0}, 1)));
  // The first shift reaches x = 1.05, inside the fat edge at 1.1; this one reaches 1.5 and forces
  // a refit.
  EXPECT_TRUE(tree_.move(p, cube({0.5f, 0, 0}, 1)));
  EXPECT_FALSE(tree_.fat_bounds(p).contains(fat));
  // A box that shrinks a lot gets a tight fat box again.
  EXPECT_TRUE(tree_.move(p, cube({0.5f, 0, 0}, 0.1f)));
  // A refit takes the leaf out and puts it back under the same index, so its id and user data
  // survive.
  EXPECT_EQ(tree_.user_data(p), 7u);
  EXPECT_TRUE(tree_.validate());
}

// A proxy moving 0.15 a step leaves a plain fat box (margin 0.1) at every step; told how far it
// went, its fat box reaches ahead and it is re-inserted only every few steps; the fat box
// always holds the box itself.
TEST_F(AabbTreeTest, SteadyMovesReachAheadOfTheBox) {
  for (int i = 0; i < 50; ++i) tree_.insert(cube({i * 3.0f, 5, 0}, 1), i);
  int p = tree_.insert(cube({0, 0, 0}, 1), 99);
  int reinserts = 0;
  for (int step = 1; step <= 40; ++step) {
    Aabb box = cube({0.15f * static_cast<float>(step), 0, 0}, 1);
    // Each refit reaches 0.1 + 2 * 0.15 = 0.4 ahead, which covers two more steps and fails on the
    // third (0.45). Refits thus fall on steps 1, 4, 7 and so on to 40, 14 in all.
    reinserts += tree_.move(p, box, {0.15f, 0, 0});
    ASSERT_TRUE(tree_.fat_bounds(p).contains(box)) << step;
  }
  EXPECT_LE(reinserts, 20);
  EXPECT_GE(reinserts, 5);
  EXPECT_TRUE(tree_.validate());
}

TEST_F(AabbTreeTest, StopsWhenTheVisitorSaysSo) {
  for (int i = 0; i < 100; ++i) tree_.insert(cube({i * 3.0f, 0, 0}, 1), i);
  int visits = 0;
  // The query box spans x from -50 to 350 and so overlaps all 100 boxes; only the visitor's false
  // on the fifth call ends it.
  tree_.query(cube({150, 0, 0}, 200), [&](int) { return ++visits < 5; });
  EXPECT_EQ(visits, 5);
  visits = 0;
  tree_.raycast({-10, 0, 0}, {1, 0, 0}, 1000, [&](int, float) {
    ++visits;
    return -1.0f;
  });
  EXPECT_EQ(visits, 1);
}

TEST_F(AabbTreeTest, EmptiesCleanly) {
  std::vector<int> ids;
  for (int i = 0; i < 200; ++i) ids.push_back(tree_.insert(cube(random_point(20), 1), i));
  for (int id : ids) tree_.remove(id);
  EXPECT_TRUE(tree_.validate());
  EXPECT_EQ(tree_.height(), 0);
  int visits = 0;
  tree_.query(cube({}, 100), [&](int) { return ++visits > 0; });
  EXPECT_EQ(visits, 0);
  // Freed nodes are reused.
  int again = tree_.insert(cube({}, 1), 1);
  EXPECT_LT(again, 400);
}

}  // namespace
}  // namespace engine::physics

#include "engine/render/texture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "engine/render/material.h"

using namespace engine;

namespace {

TextureRecipe recipe(TextureKind kind, int size = 64) {
  TextureRecipe r;
  r.kind = kind;
  r.color = {0.6f, 0.45f, 0.3f, 1};
  r.color2 = {0.1f, 0.08f, 0.06f, 1};
  r.size = size;
  return r;
}

const std::uint8_t* pixel(const TexturePixels& t, int x, int y) {
  return t.rgba.data() + (static_cast<std::size_t>(y) * t.width + x) * 4;
}

// Mean difference of neighbouring pixels across the image's wrap-around edges, and inside it.
double edge_step(const TexturePixels& t, bool across_wrap) {
  double sum = 0;
  for (int y = 0; y < t.height; ++y) {
    int a = across_wrap ? t.width - 1 : t.width / 2 - 1, b = across_wrap ? 0 : t.width / 2;
    sum += std::abs(pixel(t, a, y)[1] - pixel(t, b, y)[1]);
  }
  for (int x = 0; x < t.width; ++x) {
    int a = across_wrap ? t.height - 1 : t.height / 2 - 1, b = across_wrap ? 0 : t.height / 2;
    sum += std::abs(pixel(t, x, a)[1] - pixel(t, x, b)[1]);
  }
  return sum / (t.width + t.height);
}

class Recipes : public ::testing::TestWithParam<TextureKind> {};

TEST_P(Recipes, GiveATileableImageThatIsNotAFlatColour) {
  TexturePixels t;
  ASSERT_TRUE(generate_texture(recipe(GetParam()), t));
  ASSERT_EQ(t.width, 64);
  ASSERT_EQ(t.rgba.size(), 64u * 64 * 4);
  int lo = 255, hi = 0;
  for (std::size_t i = 1; i < t.rgba.size(); i += 4) {
    lo = std::min<int>(lo, t.rgba[i]);
    hi = std::max<int>(hi, t.rgba[i]);
  }
  EXPECT_GT(hi - lo, 20) << "a flat image";
  EXPECT_EQ(t.rgba[3], 255);
  // Across the wrap the image changes no more than it does inside (grout and seams sit on the
  // cell edges either way).
  EXPECT_LE(edge_step(t, true), edge_step(t, false) + 12);
  // The same recipe gives the same pixels; another seed others.
  TexturePixels again, other;
  generate_texture(recipe(GetParam()), again);
  EXPECT_EQ(again.rgba, t.rgba);
  TextureRecipe r = recipe(GetParam());
  r.seed = 9;
  generate_texture(r, other);
  EXPECT_NE(other.rgba, t.rgba);
}

INSTANTIATE_TEST_SUITE_P(Kinds, Recipes,
                         ::testing::Values(TextureKind::Planks, TextureKind::Tiles,
                                           TextureKind::Wallpaper, TextureKind::Plaster,
                                           TextureKind::Noise));

TEST(Textures, SizesArePowersOfTwoInRangeAndNoneGivesNoImage) {
  const std::pair<int, int> sizes[] = {{0, 8}, {8, 8}, {100, 128}, {128, 128}, {5000, 1024}};
  for (auto [asked, got] : sizes) {
    TextureRecipe r = recipe(TextureKind::Noise, asked);
    EXPECT_EQ(texture_size(r), got) << asked;
  }
  TexturePixels t;
  t.width = 3;
  EXPECT_FALSE(generate_texture(recipe(TextureKind::None), t));
  EXPECT_EQ(t.width, 0);
  EXPECT_TRUE(t.rgba.empty());
}

TEST(Textures, TilesHaveGroutOnTheirEdges) {
  TextureRecipe r = recipe(TextureKind::Tiles, 64);
  r.count = 4;
  TexturePixels t;
  generate_texture(r, t);
  // Row 0 lies on the grout line; row 8 is inside the first row of tiles.
  EXPECT_LT(pixel(t, 8, 0)[0], 60);
  EXPECT_GT(pixel(t, 8, 8)[0], 100);
}

TEST(Textures, KeysTellApartWhatDrawsDifferently) {
  MaterialTexture a;
  a.recipe = recipe(TextureKind::Planks);
  MaterialTexture same = a;
  same.tiling = {4, 4};  // where it is drawn, not what it holds
  same.name = "_Other";
  EXPECT_EQ(texture_key(a), texture_key(same));
  MaterialTexture clamp = a, seed = a, file = a, file2 = a;
  clamp.wrap = TextureWrap::Clamp;
  seed.recipe.seed = 2;
  file.file = "a.png";
  file2.file = "b.png";
  for (const MaterialTexture* t : {&clamp, &seed, &file})
    EXPECT_NE(texture_key(*t), texture_key(a));
  EXPECT_NE(texture_key(file), texture_key(file2));
}

// A height image that rises along x (a ramp) or is flat.
TexturePixels heights(int size, bool ramp) {
  TexturePixels h;
  h.width = h.height = size;
  h.rgba.assign(static_cast<std::size_t>(size) * size * 4, 255);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      auto v = static_cast<std::uint8_t>(ramp ? x * 255 / (size - 1) : 100);
      std::uint8_t* p = h.rgba.data() + (static_cast<std::size_t>(y) * size + x) * 4;
      p[0] = p[1] = p[2] = v;
    }
  return h;
}

TEST(NormalMaps, SlopesLeanTheNormalAwayFromTheRiseAndFlatHeightsPointStraightOut) {
  TexturePixels n;
  height_to_normal_map(heights(16, false), 1, true, n);
  ASSERT_EQ(n.width, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      EXPECT_NEAR(pixel(n, x, y)[0], 128, 1);
      EXPECT_NEAR(pixel(n, x, y)[1], 128, 1);
      EXPECT_EQ(pixel(n, x, y)[2], 255);
    }
  // Rising along +u: the normal leans towards -u, not along v; steeper with more strength.
  TexturePixels soft, steep, flat;
  height_to_normal_map(heights(16, true), 1, false, soft);
  height_to_normal_map(heights(16, true), 4, false, steep);
  height_to_normal_map(heights(16, true), 0, false, flat);
  EXPECT_LT(pixel(soft, 8, 8)[0], 124);
  EXPECT_NEAR(pixel(soft, 8, 8)[1], 128, 1);
  EXPECT_LT(pixel(steep, 8, 8)[0], pixel(soft, 8, 8)[0]);
  EXPECT_NEAR(pixel(flat, 8, 8)[0], 128, 1);
  // Repeating, the ramp's drop from the last column to the first is a cliff the other way;
  // clamped, the edge columns keep the ramp's lean.
  TexturePixels wrapped;
  height_to_normal_map(heights(16, true), 1, true, wrapped);
  EXPECT_GT(pixel(wrapped, 0, 8)[0], 160);
  EXPECT_LT(pixel(soft, 0, 8)[0], 128);
}

TEST(NormalMaps, ARecipesMapIsSeamlessAndKeyedApartFromItsColours) {
  TexturePixels image, normals;
  ASSERT_TRUE(generate_texture(recipe(TextureKind::Planks), image));
  height_to_normal_map(image, 1, true, normals);
  EXPECT_LT(edge_step(normals, true), 3 * edge_step(normals, false) + 4);
  MaterialTexture base, bump, stronger;
  base.recipe = recipe(TextureKind::Planks);
  bump = base;
  bump.name = "_BumpMap";
  stronger = bump;
  stronger.strength = 3;
  EXPECT_TRUE(is_normal_map(bump));
  EXPECT_FALSE(is_normal_map(base));
  EXPECT_NE(texture_key(base), texture_key(bump));
  EXPECT_NE(texture_key(bump), texture_key(stronger));
  MaterialTexture plain = base;
  base.strength = 3;  // means nothing to a colour map
  EXPECT_EQ(texture_key(base), texture_key(plain));
}

TEST(Textures, AMaterialReplacesATextureOfTheSameNameAndCopiesThem) {
  Material m("Wall");
  EXPECT_EQ(m.base_map(), nullptr);
  MaterialTexture t;
  t.recipe = recipe(TextureKind::Wallpaper);
  auto revision = m.revision();
  m.set_texture(t);
  EXPECT_NE(m.revision(), revision);
  t.recipe.count = 9;
  m.set_texture(t);
  ASSERT_EQ(m.textures().size(), 1u);
  EXPECT_EQ(m.base_map()->recipe.count, 9);
  EXPECT_EQ(m.instantiate()->base_map()->recipe.count, 9);
}

}  // namespace

/*
 * Paints procedural textures, derives normal maps from images and computes keys that identify a
 * texture's content. generate_texture picks one shading function by kind and calls it once per
 * pixel with u and v inside the unit square. Those functions build their variation from a seeded
 * integer hash, through value_noise and fbm, so equal recipes give equal pixels and no state is
 * kept between calls. Lattices wrap at whole cell counts, which is what makes the images tile. A
 * normal map is a second pass over finished pixels, and texture_key covers the inputs of both
 * passes.
 */
#include "engine/render/texture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string_view>

namespace engine {

void TextureRecipe::describe(TypeBuilder<TextureRecipe>& t) {
  t.field("kind", &TextureRecipe::kind)
      .field("color", &TextureRecipe::color)
      .field("color2", &TextureRecipe::color2)
      .field("size", &TextureRecipe::size)
      .field("count", &TextureRecipe::count)
      .field("seed", &TextureRecipe::seed);
}

void MaterialTexture::describe(TypeBuilder<MaterialTexture>& t) {
  t.field("name", &MaterialTexture::name)
      .field("file", &MaterialTexture::file)
      .field("recipe", &MaterialTexture::recipe)
      .field("tiling", &MaterialTexture::tiling)
      .field("offset", &MaterialTexture::offset)
      .field("wrap", &MaterialTexture::wrap)
      .field("world_space", &MaterialTexture::world_space)
      .field("strength", &MaterialTexture::strength);
}

namespace {

// Unsigned arithmetic makes overflow wrap, so negative coordinates and seeds are fine after the
// casts in rand01.
std::uint32_t hash3(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
  std::uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
  h ^= h >> 15;
  h *= 0x2c1b3c6du;
  h ^= h >> 12;
  h *= 0x297a2d39u;
  h ^= h >> 15;
  return h;
}

// Keeps the top 24 bits of the hash, which a float holds exactly, and divides by 2^24, so the
// result is at least 0 and strictly below 1.
float rand01(int x, int y, int seed) {
  return static_cast<float>(hash3(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y),
                                  static_cast<std::uint32_t>(seed)) >>
                            8) /
         16777216.0f;
}

// The second modulo handles negative indices, for which % gives a negative remainder: with period
// 8, -1 becomes 7 and 8 becomes 0. The period must be positive.
int wrap_index(int i, int period) { return ((i % period) + period) % period; }

// Value noise on a lattice of `px` × `py` cells over the unit square, wrapping at its edges.
float value_noise(float u, float v, int px, int py, int seed) {
  float x = u * px, y = v * py;
  int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  float fx = x - x0, fy = y - y0;
  // Smoothstep gives the blend zero slope at lattice points, so cell borders show no creases; 0.25
  // becomes 0.15625.
  fx = fx * fx * (3 - 2 * fx);
  fy = fy * fy * (3 - 2 * fy);
  auto at = [&](int i, int j) { return rand01(wrap_index(i, px), wrap_index(j, py), seed); };
  float a = at(x0, y0), b = at(x0 + 1, y0), c = at(x0, y0 + 1), d = at(x0 + 1, y0 + 1);
  return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

// Four octaves, 0 to 1, tileable.
float fbm(float u, float v, int px, int py, int seed) {
  float sum = 0, amplitude = 0.5f, total = 0;
  for (int o = 0; o < 4; ++o) {
    // Each octave doubles the cell count, so it stays whole and still wraps at the edges. The seed
    // shift keeps octaves from repeating one pattern.
    sum += amplitude * value_noise(u, v, px << o, py << o, seed + 17 * o);
    total += amplitude;
    amplitude *= 0.5f;
  }
  // The weights add up to 0.9375, so dividing by their total restores the full 0 to 1 range.
  return sum / total;
}

Color mix_color(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1};
}
// Channels may exceed 1 here; to_byte clamps them at the end.
Color scaled(Color c, float k) { return {c.r * k, c.g * k, c.b * k, 1}; }

// How far inside a line of `width` (in cell units) around each integer `x` lies: 1 on it.
float seam(float x, float width) {
  float d = std::abs(x - std::round(x));
  return std::clamp(1 - d / width, 0.0f, 1.0f);
}

Color planks(const TextureRecipe& r, float u, float v) {
  const int boards = std::max(1, r.count);
  float y = v * boards;
  int row = static_cast<int>(std::floor(y));
  // Each board ends once across the image, at its own place.
  float end = rand01(row, 7, r.seed);
  float x = u - end;
  // Wraps the distance from the board's end back into 0 to 1: u = 0.1 with an end at 0.3 gives
  // 0.8.
  x -= std::floor(x);
  float tone = 0.8f + 0.4f * rand01(row, 3, r.seed);
  float grain = fbm(u, v, 2, boards * 8, r.seed + row);
  float streak = 0.5f + 0.5f * std::sin((v * boards * 6 + grain * 3) * 6.2831853f);
  Color c = scaled(r.color, tone * (0.85f + 0.25f * grain) * (0.92f + 0.08f * streak));
  // Doubling before the clamp makes the inner half of the line solid and fades the outer half.
  // Here y counts boards but x spans the whole image, so the two widths are in different units.
  float line = std::clamp(2 * std::max(seam(y, 0.08f), seam(x, 0.02f)), 0.0f, 1.0f);
  return mix_color(c, r.color2, line);
}

Color tiles(const TextureRecipe& r, float u, float v) {
  const int n = std::max(1, r.count);
  float x = u * n, y = v * n;
  int i = static_cast<int>(std::floor(x)), j = static_cast<int>(std::floor(y));
  float tone = 0.9f + 0.2f * rand01(i, j, r.seed);
  float speck = fbm(u, v, n * 4, n * 4, r.seed);
  Color c = scaled(r.color, tone * (0.9f + 0.15f * speck));
  float grout = std::clamp(2 * std::max(seam(x, 0.08f), seam(y, 0.08f)), 0.0f, 1.0f);
  return mix_color(c, r.color2, grout);
}

Color wallpaper(const TextureRecipe& r, float u, float v) {
  const int n = std::max(1, r.count);
  float x = u * n * 2;
  float stripe = 0.5f + 0.5f * std::cos(x * 3.14159265f);
  // Sharpens the cosine into flat stripes with short soft borders: values up to 0.375 become 0 and
  // those from 0.625 become 1.
  stripe = std::clamp((stripe - 0.5f) * 4 + 0.5f, 0.0f, 1.0f);
  Color c = mix_color(r.color2, r.color, stripe);
  // A small diamond on every stripe of the second colour.
  float cx = x - std::floor(x) - 0.5f, cy = v * n * 2 - std::floor(v * n * 2) - 0.5f;
  if (std::abs(cx) + std::abs(cy) < 0.18f) c = mix_color(c, r.color, 0.6f);
  float stain = fbm(u, v, 3, 3, r.seed);
  return scaled(c, 0.75f + 0.35f * stain);
}

Color plaster(const TextureRecipe& r, float u, float v) {
  float mottle = fbm(u, v, 4, 4, r.seed);
  float grain = value_noise(u, v, 64, 64, r.seed + 5);
  Color c = scaled(r.color, 0.85f + 0.2f * grain);
  // Stains start where the mottle passes 0.55 and would reach full color2 at 0.95.
  return mix_color(c, r.color2, std::clamp((mottle - 0.55f) * 2.5f, 0.0f, 1.0f));
}

Color noise(const TextureRecipe& r, float u, float v) {
  int n = std::max(1, r.count);
  return mix_color(r.color, r.color2, fbm(u, v, n, n, r.seed));
}

std::uint8_t to_byte(float c) {
  return static_cast<std::uint8_t>(std::lround(std::clamp(c, 0.0f, 1.0f) * 255));
}

}  // namespace

// Doubles from 8 until the request is covered, so 100 gives 128, 0 gives 8 and 5000 stops at 1024.
int texture_size(const TextureRecipe& recipe) {
  int s = 8;
  while (s < recipe.size && s < 1024) s *= 2;
  return s;
}

bool generate_texture(const TextureRecipe& r, TexturePixels& out) {
  // Clearing first means the None case returns with no stale size or pixels from an earlier use.
  out = {};
  Color (*shade)(const TextureRecipe&, float, float) = nullptr;
  switch (r.kind) {
    case TextureKind::None:
      return false;
    case TextureKind::Planks:
      shade = planks;
      break;
    case TextureKind::Tiles:
      shade = tiles;
      break;
    case TextureKind::Wallpaper:
      shade = wallpaper;
      break;
    case TextureKind::Plaster:
      shade = plaster;
      break;
    case TextureKind::Noise:
      shade = noise;
      break;
  }
  const int n = texture_size(r);
  out.width = out.height = n;
  out.rgba.resize(static_cast<std::size_t>(n) * n * 4);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      // Samples at pixel centres, so u and v never reach 0 or 1 and the first and last columns lie
      // equally far from the wrap edge.
      Color c = shade(r, (x + 0.5f) / n, (y + 0.5f) / n);
      std::uint8_t* p = out.rgba.data() + (static_cast<std::size_t>(y) * n + x) * 4;
      p[0] = to_byte(c.r);
      p[1] = to_byte(c.g);
      p[2] = to_byte(c.b);
      p[3] = 255;
    }
  return true;
}

bool is_normal_map(const MaterialTexture& texture) { return texture.name == "_BumpMap"; }

// `out` must be a different object from `height`, since its pixels are overwritten before the
// heights are read.
void height_to_normal_map(const TexturePixels& height, float strength, bool repeat,
                          TexturePixels& out) {
  const int w = height.width, h = height.height;
  out.width = w;
  out.height = h;
  out.rgba.assign(static_cast<std::size_t>(w) * h * 4, 255);
  if (w <= 0 || h <= 0) return;
  auto at = [&](int x, int y) {
    x = repeat ? wrap_index(x, w) : std::clamp(x, 0, w - 1);
    y = repeat ? wrap_index(y, h) : std::clamp(y, 0, h - 1);
    const std::uint8_t* p = height.rgba.data() + (static_cast<std::size_t>(y) * w + x) * 4;
    return (0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2]) / 255.0f;
  };
  // Central differences: the rise per pixel, scaled so that one sixteenth of the image is the
  // unit of run.
  const float kx = strength * static_cast<float>(w) / 16.0f * 0.5f;
  // The 0.5 is there because a central difference spans two pixels. With h = 64 and strength 1, ky
  // is 2; a full rise over 4 pixels is 0.25 per pixel, so the difference of 0.5 gives slope 1, or
  // 45 degrees.
  const float ky = strength * static_cast<float>(h) / 16.0f * 0.5f;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      float dx = (at(x + 1, y) - at(x - 1, y)) * kx;
      float dy = (at(x, y + 1) - at(x, y - 1)) * ky;
      // A surface rising along x has a normal leaning to -x, hence the minus signs. Flat heights
      // give (0, 0, 1), stored as 128, 128, 255.
      Vec3 n = Vec3{-dx, -dy, 1}.normalized();
      std::uint8_t* p = out.rgba.data() + (static_cast<std::size_t>(y) * w + x) * 4;
      p[0] = to_byte(0.5f + 0.5f * n.x);
      p[1] = to_byte(0.5f + 0.5f * n.y);
      p[2] = to_byte(0.5f + 0.5f * n.z);
      p[3] = 255;
    }
}

// Tiling, offset and world_space are left out because they change where a texture is drawn, not
// its pixels. A new field that affects pixels must be mixed in here. std::hash is only guaranteed
// stable within one run, so keys should not be saved.
std::uint64_t texture_key(const MaterialTexture& t) {
  std::uint64_t h = 1469598103934665603ull;
  auto mix = [&](std::uint64_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
  auto bits = [](float f) {
    std::uint32_t u = 0;
    std::memcpy(&u, &f, sizeof u);
    return u;
  };
  mix(static_cast<std::uint64_t>(t.wrap));
  // Strength counts only for normal maps, so changing it on a colour map keeps the key.
  if (is_normal_map(t)) {
    mix(3);
    mix(bits(t.strength));
  }
  if (!t.file.empty()) {
    mix(1);
    mix(std::hash<std::string_view>{}(t.file));
  } else {
    const TextureRecipe& r = t.recipe;
    mix(2);
    mix(static_cast<std::uint64_t>(r.kind));
    // Alpha is skipped because the generated pixels are always opaque.
    for (Color c : {r.color, r.color2}) {
      mix(bits(c.r));
      mix(bits(c.g));
      mix(bits(c.b));
    }
    // Mixes the resolved size, so requests for 100 and 128 share a key.
    mix(static_cast<std::uint64_t>(texture_size(r)));
    mix(static_cast<std::uint64_t>(r.count));
    mix(static_cast<std::uint64_t>(r.seed));
  }
  return h ? h : 1;
}

}  // namespace engine

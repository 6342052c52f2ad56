// Textures of materials: a PNG file or a small procedural recipe (planks, tiles, wallpaper,
// plaster, noise) that is turned into pixels at load, so content ships no binary art. Recipes
// give tileable images: they repeat without a seam.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/reflection.h"

namespace engine {

enum class TextureKind { None, Planks, Tiles, Wallpaper, Plaster, Noise };
enum class TextureWrap { Repeat, Clamp };

struct TextureRecipe {
  TextureKind kind = TextureKind::None;
  Color color = Color::white();       // the main tone
  Color color2{0.5f, 0.5f, 0.5f, 1};  // seams, grout, the second stripe, stains
  int size = 128;                     // pixels across; a power of two from 8 to 1024
  int count = 4;                      // boards, tiles or stripes across
  int seed = 1;
  static void describe(TypeBuilder<TextureRecipe>& t);
};

struct MaterialTexture {
  std::string name = "_MainTex";
  std::string file;  // a PNG below the build's assets; else the recipe
  TextureRecipe recipe;
  Vec2 tiling{1, 1};  // repeats per mesh (or per metre, in world space)
  Vec2 offset{0, 0};
  TextureWrap wrap = TextureWrap::Repeat;
  // Coordinates from the world position on the face's main plane instead of the mesh's own,
  // so walls and floors of any size (and merged static meshes) keep one texel size.
  bool world_space = false;
  // For a normal map ("_BumpMap"), made from the image read as heights (its brightness): how
  // steep the slopes are. At 1 a rise over the whole range of brightness within a sixteenth
  // of the image leans the surface by 45 degrees; 0 is flat.
  float strength = 1;
  static void describe(TypeBuilder<MaterialTexture>& t);
};

struct TexturePixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // rows from v = 0
};

// The recipe's size made a power of two in range.
int texture_size(const TextureRecipe& recipe);
// Fills `out` with the recipe's image; false (and `out` empty) for TextureKind::None.
bool generate_texture(const TextureRecipe& recipe, TexturePixels& out);
// Whether the texture is a material's normal map, made from heights ("_BumpMap").
bool is_normal_map(const MaterialTexture& texture);
// Turns `height` (its brightness as height, rows from v = 0) into a normal map of the same
// size: each pixel's xyz is the surface's normal in the frame of growing u, growing v and the
// face's own normal, stored as 0.5 + 0.5 * n. Slopes are taken between neighbouring pixels,
// across the edges for `repeat` (so a seamless image gives a seamless map), else up to them.
void height_to_normal_map(const TexturePixels& height, float strength, bool repeat,
                          TexturePixels& out);

// The same number for textures that give the same image with the same wrap; never 0.
std::uint64_t texture_key(const MaterialTexture& texture);

}  // namespace engine

// Materials: a shader name plus named colour and float properties ("_Color", "_Rotation", ...)
// that the renderer reads. A material is a shared asset; a renderer hands out its own copy
// when a script asks for its material, so one object can change colour without the others.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/asset.h"
#include "engine/core/math.h"
#include "engine/core/reflection.h"
#include "engine/render/texture.h"

namespace engine {

struct MaterialColor {
  std::string name;
  Color value;
  static void describe(TypeBuilder<MaterialColor>& t);
};

struct MaterialFloat {
  std::string name;
  float value = 0;
  static void describe(TypeBuilder<MaterialFloat>& t);
};

class Material : public Asset {
 public:
  Material() = default;
  explicit Material(std::string name, std::string shader = "Standard");

  // Which shader draws it ("Standard", "Unlit", "Skybox", ... as the renderer knows them).
  const std::string& shader() const { return shader_; }
  void set_shader(std::string shader);

  // Setting a property the material does not have yet adds it.
  void set_color(std::string_view name, Color value);
  Color get_color(std::string_view name, Color fallback = Color::clear()) const;
  void set_float(std::string_view name, float value);
  float get_float(std::string_view name, float fallback = 0) const;
  bool has_property(std::string_view name) const;

  // The main colour, "_Color" (white when the material has none).
  Color color() const { return get_color("_Color", Color::white()); }
  void set_color(Color value) { set_color("_Color", value); }

  // Texture maps by name ("_MainTex" is the base map, multiplied into the colour).
  const std::vector<MaterialTexture>& textures() const { return textures_; }
  const MaterialTexture* find_texture(std::string_view name) const;
  const MaterialTexture* base_map() const { return find_texture("_MainTex"); }
  // "_BumpMap": heights (a recipe or a PNG) made into a normal map at load.
  const MaterialTexture* normal_map() const { return find_texture("_BumpMap"); }
  // Adds the texture, or replaces the one of its name.
  void set_texture(MaterialTexture texture);

  // Whether renderers that draw this material on the same mesh, and are not static, may be
  // drawn together in one instanced call (on by default).
  bool instancing() const { return instancing_; }
  void set_instancing(bool on) {
    instancing_ = on;
    ++revision_;
  }

  const std::vector<MaterialColor>& colors() const { return colors_; }
  const std::vector<MaterialFloat>& floats() const { return floats_; }
  // Changes with every property or shader change, so a renderer can skip unchanged ones.
  std::uint32_t revision() const { return revision_; }

  // A copy with the same shader and properties, named "<name> (Instance)".
  std::unique_ptr<Material> instantiate() const;

  static void describe(TypeBuilder<Material>& t);

 private:
  std::string shader_ = "Standard";
  std::vector<MaterialColor> colors_;
  std::vector<MaterialFloat> floats_;
  std::vector<MaterialTexture> textures_;
  bool instancing_ = true;
  std::uint32_t revision_ = 0;
};

}  // namespace engine

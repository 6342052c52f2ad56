/*
 * Stores a material's colours, floats and textures as small lists searched by name. Setters
 * overwrite the entry of that name or append one, then raise the revision that tells a renderer to
 * look again. Getters return the caller's fallback when the name is absent.
 */
#include "engine/render/material.h"

namespace engine {

namespace {
// Linear search for the first match. The return type follows the list's constness, so const
// getters receive a const pointer. The pointer is into the vector and is invalid once that vector
// grows.
template <class List>
auto find_property(List& list, std::string_view name) -> decltype(&list[0]) {
  for (auto& p : list)
    if (p.name == name) return &p;
  return nullptr;
}
}  // namespace

void MaterialColor::describe(TypeBuilder<MaterialColor>& t) {
  t.field("name", &MaterialColor::name).field("value", &MaterialColor::value);
}

void MaterialFloat::describe(TypeBuilder<MaterialFloat>& t) {
  t.field("name", &MaterialFloat::name).field("value", &MaterialFloat::value);
}

Material::Material(std::string name, std::string shader) : shader_(std::move(shader)) {
  set_name(std::move(name));
  set_type(types().find<Material>());
}

void Material::set_shader(std::string shader) {
  shader_ = std::move(shader);
  ++revision_;
}

void Material::set_color(std::string_view name, Color value) {
  if (auto* p = find_property(colors_, name))
    p->value = value;
  else
    colors_.push_back({std::string(name), value});
  // Raised even when the new value equals the old one.
  ++revision_;
}

Color Material::get_color(std::string_view name, Color fallback) const {
  const MaterialColor* p = find_property(colors_, name);
  return p ? p->value : fallback;
}

void Material::set_float(std::string_view name, float value) {
  if (auto* p = find_property(floats_, name))
    p->value = value;
  else
    floats_.push_back({std::string(name), value});
  ++revision_;
}

float Material::get_float(std::string_view name, float fallback) const {
  const MaterialFloat* p = find_property(floats_, name);
  return p ? p->value : fallback;
}

const MaterialTexture* Material::find_texture(std::string_view name) const {
  return find_property(textures_, name);
}

void Material::set_texture(MaterialTexture texture) {
  // The name is read for the lookup before the texture is moved from.
  if (auto* p = find_property(textures_, texture.name))
    *p = std::move(texture);
  else
    textures_.push_back(std::move(texture));
  ++revision_;
}

// Covers colours and floats; textures are looked up through find_texture.
bool Material::has_property(std::string_view name) const {
  return find_property(colors_, name) || find_property(floats_, name);
}

// The caller owns the copy. Its lists are separate, so later changes do not reach the source, and
// its revision starts from 0 instead of being carried over.
std::unique_ptr<Material> Material::instantiate() const {
  auto copy = std::make_unique<Material>(name() + " (Instance)", shader_);
  copy->set_type(type());
  copy->colors_ = colors_;
  copy->floats_ = floats_;
  copy->textures_ = textures_;
  copy->instancing_ = instancing_;
  return copy;
}

void Material::describe(TypeBuilder<Material>& t) {
  t.field("shader", &Material::shader_)
      .field("colors", &Material::colors_)
      .field("floats", &Material::floats_)
      .field("textures", &Material::textures_)
      .field("instancing", &Material::instancing_);
}

}  // namespace engine

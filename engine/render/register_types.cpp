/*
 * Fills a type registry with the rendering enums, records, assets and components under the names
 * that scene data uses. The registry is passed in, and it must be filled before a scene that
 * mentions these types is loaded. Code elsewhere can then find a type by name, create it and set
 * its fields without knowing its C++ class.
 */
#include "engine/render/register_types.h"

#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_settings.h"

namespace engine::render {

void register_types(TypeRegistry& registry) {
  // The strings are what data files spell out, as in "mesh": "Sphere", so changing one breaks
  // existing scenes even if the enumerator keeps its name. A new enumerator can be named in data
  // only once it is listed here.
  registry.add_enum<MeshKind>("MeshKind", {{"Box", MeshKind::Box},
                                           {"Sphere", MeshKind::Sphere},
                                           {"Capsule", MeshKind::Capsule},
                                           {"Cylinder", MeshKind::Cylinder},
                                           {"Plane", MeshKind::Plane},
                                           {"Quad", MeshKind::Quad}});
  registry.add_enum<CameraClearFlags>("CameraClearFlags",
                                      {{"Skybox", CameraClearFlags::Skybox},
                                       {"SolidColor", CameraClearFlags::SolidColor},
                                       {"DepthOnly", CameraClearFlags::DepthOnly},
                                       {"Nothing", CameraClearFlags::Nothing}});
  registry.add_enum<LightType>("LightType", {{"Directional", LightType::Directional},
                                             {"Point", LightType::Point},
                                             {"Spot", LightType::Spot}});
  registry.add_enum<LightShadows>(
      "LightShadows",
      {{"None", LightShadows::None}, {"Hard", LightShadows::Hard}, {"Soft", LightShadows::Soft}});
  registry.add_enum<FogMode>("FogMode", {{"Linear", FogMode::Linear},
                                         {"Exponential", FogMode::Exponential},
                                         {"ExponentialSquared", FogMode::ExponentialSquared}});
  registry.add_enum<TextureKind>("TextureKind", {{"None", TextureKind::None},
                                                 {"Planks", TextureKind::Planks},
                                                 {"Tiles", TextureKind::Tiles},
                                                 {"Wallpaper", TextureKind::Wallpaper},
                                                 {"Plaster", TextureKind::Plaster},
                                                 {"Noise", TextureKind::Noise}});
  registry.add_enum<TextureWrap>("TextureWrap",
                                 {{"Repeat", TextureWrap::Repeat}, {"Clamp", TextureWrap::Clamp}});
  // These records are parts of other types, not things a scene creates by themselves. They still
  // need entries: filling a material's colour list, for example, looks up the element type to find
  // its "name" and "value" fields.
  registry.add<ViewportRect>("ViewportRect");
  registry.add<TextureRecipe>("TextureRecipe");
  registry.add<MaterialTexture>("MaterialTexture");
  registry.add<MaterialColor>("MaterialColor");
  registry.add<MaterialFloat>("MaterialFloat");
  // Created as an asset in its own right, which components then refer to by name; the components
  // below are added to scene objects instead.
  registry.add<Material>("Material");
  registry.add<Camera>("Camera");
  registry.add<MeshRenderer>("MeshRenderer");
  registry.add<Light>("Light");
  registry.add<RenderSettings>("RenderSettings");
}

}  // namespace engine::render

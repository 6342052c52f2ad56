/*
 * Checks materials and the renderers that draw with them, from plain property calls to values set
 * through reflection. Each test gets a fresh world with the rendering types registered, and the
 * materials are owned by the test, not by the renderers that refer to them. The middle tests
 * follow a renderer's own copy from first use to its end, watching it through a Ref that turns
 * empty when the copy dies. The last test builds a material and a renderer by type and field name,
 * then reads them back through the ordinary accessors.
 */
#include "engine/render/material.h"

#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/register_types.h"

using namespace engine;

namespace {

constexpr Color kYellow{1, 0.9215686f, 0.01568627f, 1};

class MaterialTest : public ::testing::Test {
 protected:
  void SetUp() override { render::register_types(types()); }
  World world;
};

TEST_F(MaterialTest, NamedColourAndFloatProperties) {
  Material m("Sky", "Skybox");
  EXPECT_FALSE(m.has_property("_Rotation"));
  EXPECT_EQ(m.get_float("_Rotation"), 0.0f);
  EXPECT_EQ(m.get_float("_Rotation", 7), 7.0f);
  EXPECT_EQ(m.get_color("_Tint"), Color::clear());
  EXPECT_EQ(m.color(), Color::white());  // no "_Color": drawn white

  // Compared only for inequality at the end: changes must move the revision, by whatever amount.
  auto rev = m.revision();
  m.set_float("_Rotation", 12.5f);
  m.set_float("_Rotation", 13);
  m.set_color("_Tint", kYellow);
  EXPECT_EQ(m.get_float("_Rotation"), 13.0f);
  EXPECT_EQ(m.get_color("_Tint"), kYellow);
  EXPECT_TRUE(m.has_property("_Rotation"));
  EXPECT_TRUE(m.has_property("_Tint"));
  EXPECT_EQ(m.floats().size(), 1u);  // setting again changes, does not add
  EXPECT_NE(m.revision(), rev);
}

TEST_F(MaterialTest, RendererMaterialIsItsOwnCopyMadeOnFirstUse) {
  Material bulb_glass("BulbGlass");
  bulb_glass.set_color(Color{0.5f, 0.5f, 0.5f, 1});
  auto& bulb = world.create_object("LightBulb").add_component<MeshRenderer>();
  auto& lamp = world.create_object("Lamp").add_component<MeshRenderer>();
  bulb.set_shared_material(&bulb_glass);
  lamp.set_shared_material(&bulb_glass);
  EXPECT_FALSE(bulb.has_material_instance());
  EXPECT_EQ(bulb.drawn_material(), &bulb_glass);

  // This call makes the copy, so the yellow lands there while the lamp goes on drawing the grey
  // asset.
  bulb.material().set_color("_Color", kYellow);
  EXPECT_EQ(&bulb.material(), &bulb.material());  // one copy, made once
  EXPECT_EQ(bulb.material().name(), "BulbGlass (Instance)");
  EXPECT_EQ(bulb.drawn_material()->get_color("_Color"), kYellow);
  EXPECT_EQ(bulb_glass.color(), (Color{0.5f, 0.5f, 0.5f, 1}));  // the asset is untouched
  EXPECT_EQ(lamp.drawn_material(), &bulb_glass);
  EXPECT_EQ(bulb.shared_material(), &bulb_glass);

  // A Ref does not keep its target alive, so after the reset below it shows whether the copy was
  // really destroyed and not just detached.
  Ref<Material> copy = &bulb.material();
  bulb.set_shared_material(&bulb_glass);  // a new asset replaces the copy
  EXPECT_FALSE(bulb.has_material_instance());
  EXPECT_FALSE(copy);
}

TEST_F(MaterialTest, RendererWithoutAMaterialGetsADefaultCopy) {
  auto& r = world.create_object("Box").add_component<MeshRenderer>();
  EXPECT_EQ(r.drawn_material(), nullptr);
  r.material().set_color(Color::black());
  EXPECT_EQ(r.drawn_material()->color(), Color::black());
}

TEST_F(MaterialTest, CopyDiesWithItsRenderer) {
  Material shared("Shared");
  auto& go = world.create_object("Box");
  auto& r = go.add_component<MeshRenderer>();
  r.set_shared_material(&shared);
  Ref<Material> copy = &r.material();
  // Destroys at once, so the Ref can be checked on the next line. Neither go nor r may be used
  // after this.
  world.destroy_immediate(go);
  EXPECT_FALSE(copy);
}

TEST_F(MaterialTest, SceneDataSetsPropertiesAndRendererFieldsByName) {
  const TypeInfo* mt = types().find("Material");
  ASSERT_NE(mt, nullptr);
  std::unique_ptr<Asset> asset = mt->create_asset();
  auto& m = static_cast<Material&>(*asset);
  const FieldInfo* colors = mt->find_field("colors");
  void* arr = mt->field_address(m, *colors);
  // The list is known only as a void pointer, so its type descriptor does the resizing and
  // indexing. It must be sized first, or there is no entry 0 to fill.
  colors->type->resize(arr, 1);
  const TypeInfo* ct = types().find(colors->type->element->cpp_type);
  ASSERT_NE(ct, nullptr);
  void* entry = colors->type->at(arr, 0);
  *static_cast<std::string*>(ct->find_field("name")->address(entry)) = "_Color";
  *static_cast<Color*>(ct->find_field("value")->address(entry)) = kYellow;
  EXPECT_EQ(m.color(), kYellow);

  const TypeInfo* rt = types().find("MeshRenderer");
  auto& go = world.create_object("Ball");
  auto* r = static_cast<MeshRenderer*>(rt->add_to(go));
  const FieldInfo* mesh = rt->find_field("mesh");
  ASSERT_EQ(mesh->type->kind, ValueKind::Enum);
  const EnumInfo* kinds = types().find_enum(mesh->type->cpp_type);
  ASSERT_NE(kinds, nullptr);
  mesh->type->set_int(rt->field_address(*r, *mesh), *kinds->value_of("Sphere"));
  // The field is seen here as an untyped RefBase, so it is pointed at the material by id. This
  // goes round set_shared_material(), yet drawn_material() finds m because the renderer has no
  // copy of its own.
  static_cast<RefBase*>(rt->field_address(*r, *rt->find_field("material")))->reset(m.id());
  EXPECT_EQ(r->mesh(), MeshKind::Sphere);
  EXPECT_EQ(r->drawn_material(), &m);
}

}  // namespace

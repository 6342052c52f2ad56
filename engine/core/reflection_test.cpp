/*
 * Describes a few small types to the process-wide registry and drives them through it: fields by
 * name and address, array elements by index, methods by name with a converted argument. The
 * fixture adds the shared types before each test, and a test then builds components in its own
 * world and compares what went through the registry with the C++ members themselves. View covers
 * state kept outside the component.
 */
#include "engine/core/reflection.h"

#include <gtest/gtest.h>

#include "engine/core/world.h"

using namespace engine;

namespace {

enum class Mode { Walk, Run };

// Not an Object but has a static describe(), which is what gives it ValueKind::Struct as a vector
// element.
struct Record {
  int level = 0;
  std::vector<Ref<GameObject>> items;
  static void describe(TypeBuilder<Record>& t) {
    t.field("level", &Record::level).field("items", &Record::items);
  }
};

struct Base : Behaviour {
  float speed = 1;
  int hits = 0;
  void Hit() { ++hits; }
  static void describe(TypeBuilder<Base>& t) {
    t.field("speed", &Base::speed).method("Hit", &Base::Hit);
  }
};

struct Derived : Base {
  std::string label;
  Mode mode = Mode::Walk;
  std::vector<Record> records;
  float last = 0;
  std::string said;
  void SetLevel(int v) { last = static_cast<float>(v); }
  void Say(const std::string& s) { said = s; }
  static void describe(TypeBuilder<Derived>& t) {
    t.base<Base>()
        .field("label", &Derived::label)
        .required()
        .field("mode", &Derived::mode)
        .field("records", &Derived::records)
        .method("SetLevel", &Derived::SetLevel)
        .method("Say", &Derived::Say);
  }
};

class ReflectionTest : public ::testing::Test {
 protected:
  // Base goes in before Derived: base<Base>() looks it up while Derived is being described and
  // would store null otherwise. A repeated add() returns the existing entry, but add_enum()
  // replaces its entry, so an EnumInfo pointer must not be kept across tests.
  void SetUp() override {
    types().add<Record>("ReflectionTest.Record");
    types().add<Base>("ReflectionTest.Base");
    types().add<Derived>("ReflectionTest.Derived");
    types().add_enum<Mode>("ReflectionTest.Mode", {{"Walk", Mode::Walk}, {"Run", Mode::Run}});
  }
  World world;
};

TEST_F(ReflectionTest, FieldsOfBaseAndDerivedAreReachableByName) {
  auto& d = world.create_object("D").add_component<Derived>();
  const TypeInfo* t = d.type();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->name, "ReflectionTest.Derived");
  auto fields = t->all_fields();
  // One field from Base plus three from Derived; hits, last and said are not described and don't
  // count.
  ASSERT_EQ(fields.size(), 4u);
  EXPECT_EQ(fields[0]->name, "speed");
  EXPECT_TRUE(t->find_field("label")->required);
  *static_cast<float*>(t->field_address(d, *t->find_field("speed"))) = 4.5f;
  EXPECT_EQ(d.speed, 4.5f);
  const FieldInfo* mode = t->find_field("mode");
  EXPECT_EQ(mode->type->kind, ValueKind::Enum);
  mode->type->set_int(t->field_address(d, *mode), 1);
  EXPECT_EQ(d.mode, Mode::Run);
  EXPECT_EQ(*types().find_enum(typeid(Mode))->value_of("Run"), 1);
}

TEST_F(ReflectionTest, ArraysOfRecordsResizeAndExposeElements) {
  auto& d = world.create_object("D").add_component<Derived>();
  const FieldInfo* f = d.type()->find_field("records");
  ASSERT_EQ(f->type->kind, ValueKind::Array);
  void* arr = d.type()->field_address(d, *f);
  // Resizing may move the elements, so addresses from at() are taken only afterwards.
  f->type->resize(arr, 3);
  EXPECT_EQ(d.records.size(), 3u);
  const ValueType& elem = *f->type->element;
  EXPECT_EQ(elem.kind, ValueKind::Struct);
  // The element's ValueType gives only the C++ type; the fields are in the TypeInfo registered for
  // it.
  const TypeInfo* rec = types().find(elem.cpp_type);
  ASSERT_NE(rec, nullptr);
  *static_cast<int*>(rec->find_field("level")->address(f->type->at(arr, 2))) = 9;
  EXPECT_EQ(d.records[2].level, 9);
  EXPECT_EQ(rec->find_field("items")->type->element->kind, ValueKind::Ref);
}

TEST_F(ReflectionTest, MethodsByNameWithConvertedArguments) {
  auto& d = world.create_object("D").add_component<Derived>();
  EXPECT_TRUE(call_method(d, "Hit"));
  // The float is cast to SetLevel's int parameter, so 3.9 arrives as 3.
  EXPECT_TRUE(call_method(d, "SetLevel", 3.9f));
  EXPECT_TRUE(call_method(d, "Say", std::string("hi")));
  EXPECT_FALSE(call_method(d, "Nope"));
  EXPECT_EQ(d.hits, 1);
  EXPECT_EQ(d.last, 3.0f);
  EXPECT_EQ(d.said, "hi");
}

TEST_F(ReflectionTest, MessagesReachEveryComponentOfObjectAndChildren) {
  auto& root = world.create_object("R");
  auto& a = root.add_component<Base>();
  auto& b = root.add_component<Derived>();
  auto& child = world.create_object("C", &root.transform()).add_component<Base>();
  EXPECT_TRUE(world.send_message(root, "Hit"));
  // Both components of root were hit and the child was not: 1 + 1 + 0.
  EXPECT_EQ(a.hits + b.hits + child.hits, 2);
  EXPECT_TRUE(world.broadcast_message(root, "Hit"));
  EXPECT_EQ(child.hits, 1);
  EXPECT_FALSE(world.send_message(root, "Unknown"));  // logged, no crash
}

// A component whose field shows state kept outside it, reached through an accessor.
struct Shared {
  int score = 0;
};

struct View : Behaviour {
  Shared* shared = nullptr;
  static void describe(TypeBuilder<View>& t) {
    // The plus turns the lambda into a function pointer; field() can't deduce F from the closure
    // type.
    t.field(
        "score", +[](View& v) -> int& { return v.shared->score; });
  }
};

TEST_F(ReflectionTest, AFieldReachedThroughAnAccessorReadsAndWritesWhereItIsKept) {
  const TypeInfo& info = types().add<View>("ReflectionTest.View");
  Shared shared;
  auto& view = world.create_object("v").add_component<View>();
  // Must be set before the field's address is asked for, as the accessor dereferences it.
  view.shared = &shared;
  const FieldInfo* field = info.find_field("score");
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->type->kind, ValueKind::Int);
  *static_cast<int*>(info.field_address(view, *field)) = 7;
  EXPECT_EQ(shared.score, 7);
  shared.score = 9;
  EXPECT_EQ(*static_cast<int*>(info.field_address(view, *field)), 9);
}

}  // namespace

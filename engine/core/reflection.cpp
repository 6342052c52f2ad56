/*
 * Looks up registered types, their fields, methods and enumerations at run time, and calls methods
 * by name. The registry is filled once, on the first call to types(), and name lookups in a type
 * walk from it up through its bases. Calling a method goes from the object to its TypeInfo, then
 * to the MethodInfo, and converts the object pointer to the declaring type before the call.
 */
#include "engine/core/reflection.h"

#include "engine/core/game_object.h"
#include "engine/core/register_types.h"

namespace engine {

std::string_view kind_name(ValueKind kind) {
  switch (kind) {
    case ValueKind::Bool:
      return "a boolean";
    case ValueKind::Int:
      return "an integer";
    case ValueKind::Float:
    case ValueKind::Double:
      return "a number";
    case ValueKind::String:
      return "a string";
    case ValueKind::Vec2:
      return "a 2D vector";
    case ValueKind::Vec3:
      return "a 3D vector";
    case ValueKind::Quat:
      return "a rotation";
    case ValueKind::Color:
      return "a colour";
    case ValueKind::Ref:
      return "a reference";
    case ValueKind::Enum:
      return "an enumeration value";
    case ValueKind::Event:
      return "an event";
    case ValueKind::Array:
      return "an array";
    case ValueKind::Struct:
      return "a record";
  }
  return "a value";
}

// The pointer refers into values, so it lasts only as long as that entry; if two names share a
// value, the first listed wins.
const std::string* EnumInfo::name_of(int value) const {
  for (auto& [n, v] : values)
    if (v == value) return &n;
  return nullptr;
}

const int* EnumInfo::value_of(std::string_view name) const {
  for (auto& [n, v] : values)
    if (n == name) return &v;
  return nullptr;
}

// Searches the type itself before its bases, so a derived field hides a base field of the same
// name.
const FieldInfo* TypeInfo::find_field(std::string_view field_name) const {
  for (const TypeInfo* t = this; t; t = t->base)
    for (auto& f : t->fields)
      if (f.name == field_name) return &f;
  return nullptr;
}

const MethodInfo* TypeInfo::find_method(std::string_view method_name) const {
  for (const TypeInfo* t = this; t; t = t->base)
    for (auto& m : t->methods)
      if (m.name == method_name) return &m;
  return nullptr;
}

// Base fields come first, from the root down. Unlike find_field, this keeps both fields when a
// derived type reuses a name.
std::vector<const FieldInfo*> TypeInfo::all_fields() const {
  std::vector<const FieldInfo*> out;
  if (base) out = base->all_fields();
  for (auto& f : fields) out.push_back(&f);
  return out;
}

bool TypeInfo::is_a(const TypeInfo& other) const {
  for (const TypeInfo* t = this; t; t = t->base)
    if (t == &other) return true;
  return false;
}

// The accessor expects a pointer to the type that declared the field, which may differ from this
// one for an inherited field. A field without an owner is taken as belonging to this type.
void* TypeInfo::field_address(Object& object, const FieldInfo& field) const {
  const TypeInfo* declaring = field.owner ? field.owner : this;
  return field.address(declaring->from_object(&object));
}

const TypeInfo* TypeRegistry::find(std::string_view name) const {
  auto it = by_name_.find(std::string(name));
  return it == by_name_.end() ? nullptr : it->second.get();
}

const TypeInfo* TypeRegistry::find(std::type_index type) const {
  auto it = by_type_.find(type);
  return it == by_type_.end() ? nullptr : it->second;
}

const EnumInfo* TypeRegistry::find_enum(std::type_index type) const {
  auto it = enums_.find(type);
  return it == enums_.end() ? nullptr : it->second.get();
}

std::vector<const TypeInfo*> TypeRegistry::all() const {
  std::vector<const TypeInfo*> out;
  for (auto& [n, t] : by_name_) out.push_back(t.get());
  return out;
}

// The registry is passed to register_types as a local, because calling types() from there would
// re-enter the initialisation of the static.
TypeRegistry& types() {
  static TypeRegistry registry = [] {
    TypeRegistry r;
    core::register_types(r);
    return r;
  }();
  return registry;
}

// An object that is neither a Component nor an Asset has no type here, and call_method then
// returns false.
const TypeInfo* type_of(const Object& object) {
  if (auto* c = dynamic_cast<const Component*>(&object)) return c->type();
  if (auto* a = dynamic_cast<const Asset*>(&object)) return a->type();
  return nullptr;
}

// True means the method was found and called, not that it achieved anything; an exception from it
// passes through to the caller.
bool call_method(Object& object, std::string_view method, const MethodArg& arg) {
  const TypeInfo* type = type_of(object);
  if (!type) return false;
  const MethodInfo* m = type->find_method(method);
  if (!m) return false;
  const TypeInfo* declaring = m->owner ? m->owner : type;
  m->call(declaring->from_object(&object), arg);
  return true;
}

}  // namespace engine

// The type registry: component, asset and record types by name, their fields (what scene data
// sets and dumps show) and their methods (what buttons, delayed calls and messages call).
// Each type describes itself once:
//
//   void Door::describe(engine::TypeBuilder<Door>& t) {
//     t.field("speed", &Door::speed).field("target", &Door::target).required()
//      .method("Open", &Door::Open);
//   }
//   registry.add<Door>("Door");
#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace engine {

class GameObject;
class Component;
class Asset;
class TypeInfo;
class TypeRegistry;

enum class ValueKind {
  Bool,
  Int,
  Float,
  Double,
  String,
  Vec2,
  Vec3,
  Quat,
  Color,
  Ref,     // Ref<T> to a game object, a component or an asset
  Enum,    // stored as int, written by name
  Event,   // engine::Event (bindings in data)
  Array,   // std::vector<element>
  Struct,  // a registered record type with fields of its own
};

std::string_view kind_name(ValueKind kind);

// What a value of one C++ type is, and how to handle it without knowing the type.
struct ValueType {
  ValueKind kind;
  std::type_index cpp_type;
  void (*copy)(void* dst, const void* src);
  // Ref: the referenced C++ type, and whether an object is of it.
  std::type_index target = typeid(void);
  bool (*accepts)(const Object*) = nullptr;
  // Enum values are read and written as int.
  int (*get_int)(const void*) = nullptr;
  void (*set_int)(void*, int) = nullptr;
  // Array element type and operations.
  const ValueType* element = nullptr;
  std::size_t (*size)(const void*) = nullptr;
  void (*resize)(void*, std::size_t) = nullptr;
  void* (*at)(void*, std::size_t) = nullptr;
};

template <class T>
struct ValueTypeOf;

template <class T>
const ValueType& value_type() {
  return ValueTypeOf<std::remove_cv_t<T>>::get();
}

struct FieldInfo {
  std::string name;
  const ValueType* type = nullptr;
  void* (*address_of)(void* owner, const void* member) = nullptr;
  std::shared_ptr<const void> member;  // the member pointer, type-erased
  bool required = false;
  std::string parallel_group;       // arrays of one group must have equal lengths
  const TypeInfo* owner = nullptr;  // the type that declared the field

  void* address(void* owner_ptr) const { return address_of(owner_ptr, member.get()); }
};

enum class ArgKind { None, Bool, Int, Float, String };

struct MethodInfo {
  std::string name;
  ArgKind arg = ArgKind::None;
  std::function<void(void* self, const MethodArg& arg)> call;
  const TypeInfo* owner = nullptr;
};

struct EnumInfo {
  std::string name;
  std::vector<std::pair<std::string, int>> values;
  const std::string* name_of(int value) const;
  const int* value_of(std::string_view name) const;
};

enum class TypeCategory { Component, Asset, Struct };

class TypeInfo {
 public:
  std::string name;
  std::type_index cpp_type = typeid(void);
  TypeCategory category = TypeCategory::Struct;
  const TypeInfo* base = nullptr;
  std::vector<FieldInfo> fields;  // own fields only; all_fields() walks the bases
  std::vector<MethodInfo> methods;

  // Component types: adds a new component of this type to an object.
  Component* (*add_to)(GameObject&) = nullptr;
  // Asset types: makes a new asset of this type.
  std::unique_ptr<Asset> (*create_asset)() = nullptr;
  // Converts a live object of this type (or a derived one) to a pointer to this type.
  void* (*from_object)(Object*) = nullptr;
  bool (*is_instance)(const Object*) = nullptr;

  const FieldInfo* find_field(std::string_view field_name) const;
  const MethodInfo* find_method(std::string_view method_name) const;
  std::vector<const FieldInfo*> all_fields() const;  // base fields first
  bool is_a(const TypeInfo& other) const;

  // Address of a field of this type inside `object` (which is of this type or derived).
  void* field_address(Object& object, const FieldInfo& field) const;
};

class TypeRegistry {
 public:
  template <class T>
  TypeInfo& add(std::string name);
  template <class E>
  EnumInfo& add_enum(std::string name, std::vector<std::pair<std::string, E>> values);

  const TypeInfo* find(std::string_view name) const;
  const TypeInfo* find(std::type_index type) const;
  template <class T>
  const TypeInfo* find() const {
    return find(std::type_index(typeid(T)));
  }
  const EnumInfo* find_enum(std::type_index type) const;
  std::vector<const TypeInfo*> all() const;

 private:
  std::unordered_map<std::string, std::unique_ptr<TypeInfo>> by_name_;
  std::unordered_map<std::type_index, TypeInfo*> by_type_;
  std::unordered_map<std::type_index, std::unique_ptr<EnumInfo>> enums_;
};

// The process-wide registry. Modules add their types through register_types(TypeRegistry&).
TypeRegistry& types();

// The registered type of a live object (its most derived registered type), or null.
const TypeInfo* type_of(const Object& object);

// Calls a registered method by name. Returns false (and logs nothing) when the object's type
// has no such method; an argument of the wrong kind is converted where it can be.
bool call_method(Object& object, std::string_view method, const MethodArg& arg = {});

template <class T>
class TypeBuilder {
 public:
  TypeBuilder(TypeRegistry& registry, TypeInfo& info) : registry_(registry), info_(info) {}

  template <class B>
  TypeBuilder& base() {
    static_assert(std::is_base_of_v<B, T>);
    info_.base = registry_.find<B>();
    return *this;
  }

  template <class F, class C>
  TypeBuilder& field(std::string name, F C::*member) {
    static_assert(std::is_base_of_v<C, T>, "the field must belong to the type or a base");
    FieldInfo f;
    f.name = std::move(name);
    f.type = &value_type<F>();
    f.member = std::make_shared<F C::*>(member);
    f.address_of = [](void* owner, const void* mp) -> void* {
      return &(static_cast<T*>(owner)->*(*static_cast<F C::*const*>(mp)));
    };
    f.owner = &info_;
    info_.fields.push_back(std::move(f));
    return *this;
  }

  // A field kept outside the object (a component that shows state held elsewhere): `access`
  // returns it for a given object. Scene data, dumps and copies treat it like any other field.
  template <class F>
  TypeBuilder& field(std::string name, F& (*access)(T&)) {
    using Access = F& (*)(T&);
    FieldInfo f;
    f.name = std::move(name);
    f.type = &value_type<F>();
    f.member = std::make_shared<Access>(access);
    f.address_of = [](void* owner, const void* fn) -> void* {
      return &(*static_cast<const Access*>(fn))(*static_cast<T*>(owner));
    };
    f.owner = &info_;
    info_.fields.push_back(std::move(f));
    return *this;
  }

  // Marks the last field as one that scene data must set.
  TypeBuilder& required() {
    info_.fields.back().required = true;
    return *this;
  }
  // Marks the last field (an array) as running parallel to the others of the group.
  TypeBuilder& parallel(std::string group) {
    info_.fields.back().parallel_group = std::move(group);
    return *this;
  }

  template <class R, class C>
  TypeBuilder& method(std::string name, R (C::*fn)()) {
    return add_method(std::move(name), ArgKind::None,
                      [fn](void* self, const MethodArg&) { (static_cast<T*>(self)->*fn)(); });
  }
  template <class R, class C, class A>
  TypeBuilder& method(std::string name, R (C::*fn)(A)) {
    using Arg = std::remove_cvref_t<A>;
    return add_method(std::move(name), arg_kind<Arg>(), [fn](void* self, const MethodArg& arg) {
      (static_cast<T*>(self)->*fn)(convert_arg<Arg>(arg));
    });
  }

 private:
  template <class A>
  static constexpr ArgKind arg_kind() {
    if constexpr (std::is_same_v<A, bool>)
      return ArgKind::Bool;
    else if constexpr (std::is_integral_v<A>)
      return ArgKind::Int;
    else if constexpr (std::is_floating_point_v<A>)
      return ArgKind::Float;
    else {
      static_assert(std::is_same_v<A, std::string>, "methods take bool, int, float or string");
      return ArgKind::String;
    }
  }

  template <class A>
  static A convert_arg(const MethodArg& arg) {
    if constexpr (std::is_same_v<A, std::string>) {
      if (auto* s = std::get_if<std::string>(&arg)) return *s;
      return {};
    } else {
      if (auto* b = std::get_if<bool>(&arg)) return static_cast<A>(*b);
      if (auto* i = std::get_if<int>(&arg)) return static_cast<A>(*i);
      if (auto* f = std::get_if<float>(&arg)) return static_cast<A>(*f);
      return A{};
    }
  }

  TypeBuilder& add_method(std::string name, ArgKind kind,
                          std::function<void(void*, const MethodArg&)> call) {
    MethodInfo m;
    m.name = std::move(name);
    m.arg = kind;
    m.call = std::move(call);
    m.owner = &info_;
    info_.methods.push_back(std::move(m));
    return *this;
  }

  TypeRegistry& registry_;
  TypeInfo& info_;
};

// ---- value types ------------------------------------------------------------------------

namespace detail {

template <class T>
void copy_value(void* dst, const void* src) {
  *static_cast<T*>(dst) = *static_cast<const T*>(src);
}

template <class T>
const ValueType& simple_value_type(ValueKind kind) {
  static const ValueType vt{kind, typeid(T), &copy_value<T>};
  return vt;
}

template <class T>
concept Described = requires(TypeBuilder<T>& b) {
  T::describe(b);
};

}  // namespace detail

template <>
struct ValueTypeOf<bool> {
  static const ValueType& get() { return detail::simple_value_type<bool>(ValueKind::Bool); }
};
template <>
struct ValueTypeOf<int> {
  static const ValueType& get() { return detail::simple_value_type<int>(ValueKind::Int); }
};
template <>
struct ValueTypeOf<float> {
  static const ValueType& get() { return detail::simple_value_type<float>(ValueKind::Float); }
};
template <>
struct ValueTypeOf<double> {
  static const ValueType& get() { return detail::simple_value_type<double>(ValueKind::Double); }
};
template <>
struct ValueTypeOf<std::string> {
  static const ValueType& get() {
    return detail::simple_value_type<std::string>(ValueKind::String);
  }
};
template <>
struct ValueTypeOf<Vec2> {
  static const ValueType& get() { return detail::simple_value_type<Vec2>(ValueKind::Vec2); }
};
template <>
struct ValueTypeOf<Vec3> {
  static const ValueType& get() { return detail::simple_value_type<Vec3>(ValueKind::Vec3); }
};
template <>
struct ValueTypeOf<Quat> {
  static const ValueType& get() { return detail::simple_value_type<Quat>(ValueKind::Quat); }
};
template <>
struct ValueTypeOf<Color> {
  static const ValueType& get() { return detail::simple_value_type<Color>(ValueKind::Color); }
};
template <>
struct ValueTypeOf<Event> {
  static const ValueType& get() { return detail::simple_value_type<Event>(ValueKind::Event); }
};

template <class U>
struct ValueTypeOf<Ref<U>> {
  static const ValueType& get() {
    static const ValueType vt = [] {
      ValueType v{ValueKind::Ref, typeid(Ref<U>), &detail::copy_value<Ref<U>>};
      v.target = typeid(U);
      v.accepts = [](const Object* o) { return dynamic_cast<const U*>(o) != nullptr; };
      return v;
    }();
    return vt;
  }
};

template <class U>
struct ValueTypeOf<std::vector<U>> {
  static const ValueType& get() {
    static const ValueType vt = [] {
      ValueType v{ValueKind::Array, typeid(std::vector<U>), &detail::copy_value<std::vector<U>>};
      v.element = &value_type<U>();
      v.size = [](const void* p) { return static_cast<const std::vector<U>*>(p)->size(); };
      v.resize = [](void* p, std::size_t n) { static_cast<std::vector<U>*>(p)->resize(n); };
      v.at = [](void* p, std::size_t i) -> void* { return &(*static_cast<std::vector<U>*>(p))[i]; };
      return v;
    }();
    return vt;
  }
};

template <class E>
requires std::is_enum_v<E>
struct ValueTypeOf<E> {
  static const ValueType& get() {
    static const ValueType vt = [] {
      ValueType v{ValueKind::Enum, typeid(E), &detail::copy_value<E>};
      v.get_int = [](const void* p) { return static_cast<int>(*static_cast<const E*>(p)); };
      v.set_int = [](void* p, int i) { *static_cast<E*>(p) = static_cast<E>(i); };
      return v;
    }();
    return vt;
  }
};

// Records: plain types with a static describe() that are not objects.
template <class S>
requires(std::is_class_v<S> && !std::is_base_of_v<Object, S> &&
         detail::Described<S>) struct ValueTypeOf<S> {
  static const ValueType& get() {
    static const ValueType vt{ValueKind::Struct, typeid(S), &detail::copy_value<S>};
    return vt;
  }
};

// ---- registering a type ------------------------------------------------------------------

namespace detail {

// Components and assets are only declared here; these are instantiated where the registered
// type (and so its base) is complete.
template <class T, class Owner>
Component* add_component_to(Owner& go) {
  return &go.template add_component<T>();
}

template <class T, class Base>
std::unique_ptr<Base> create_asset() {
  auto asset = std::make_unique<T>();
  asset->set_type(types().find<T>());
  return asset;
}

}  // namespace detail

template <class T>
TypeInfo& TypeRegistry::add(std::string name) {
  if (auto it = by_type_.find(typeid(T)); it != by_type_.end()) return *it->second;
  auto info = std::make_unique<TypeInfo>();
  info->name = name;
  info->cpp_type = typeid(T);
  if constexpr (std::is_base_of_v<Component, T>) {
    info->category = TypeCategory::Component;
    if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
      info->add_to = &detail::add_component_to<T, GameObject>;
  } else if constexpr (std::is_base_of_v<Asset, T>) {
    info->category = TypeCategory::Asset;
    if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
      info->create_asset = &detail::create_asset<T, Asset>;
  } else {
    info->category = TypeCategory::Struct;
  }
  if constexpr (std::is_base_of_v<Object, T>) {
    info->from_object = [](Object* o) -> void* { return static_cast<T*>(o); };
    info->is_instance = [](const Object* o) { return dynamic_cast<const T*>(o) != nullptr; };
  }
  TypeInfo& ref = *info;
  by_type_[typeid(T)] = info.get();
  by_name_[name] = std::move(info);
  if constexpr (detail::Described<T>) {
    TypeBuilder<T> builder(*this, ref);
    T::describe(builder);
  }
  return ref;
}

template <class E>
EnumInfo& TypeRegistry::add_enum(std::string name, std::vector<std::pair<std::string, E>> values) {
  auto info = std::make_unique<EnumInfo>();
  info->name = std::move(name);
  for (auto& [n, v] : values) info->values.emplace_back(n, static_cast<int>(v));
  EnumInfo& ref = *info;
  enums_[typeid(E)] = std::move(info);
  return ref;
}

}  // namespace engine

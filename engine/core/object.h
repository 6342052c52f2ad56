// The base of everything a Ref can point at (game objects, components, assets), and Ref itself:
// a weak, generational handle that reads as empty once its target is destroyed.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace engine {

struct ObjectId {
  std::uint32_t index = 0;
  std::uint32_t generation = 0;  // 0 never names a live object
  constexpr bool operator==(const ObjectId&) const = default;
  constexpr explicit operator bool() const { return generation != 0; }
};

class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  ObjectId id() const { return id_; }
  // The name shown in logs and queries: a game object's own name, a component's object name.
  virtual std::string_view object_name() const = 0;

  // Looks up a live object by id; null when it has been destroyed.
  static Object* find(ObjectId id);

 private:
  ObjectId id_;
};

// Thrown when an empty Ref is dereferenced (a reference that scene data left unset, or whose
// target has been destroyed). The engine catches it at every callback boundary.
class MissingReference : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class RefBase {
 public:
  constexpr RefBase() = default;
  explicit RefBase(ObjectId id) : id_(id) {}
  ObjectId id() const { return id_; }
  void reset(ObjectId id = {}) { id_ = id; }
  Object* object() const { return id_ ? Object::find(id_) : nullptr; }

 protected:
  [[noreturn]] static void throw_missing(const char* type_name);
  ObjectId id_;
};

template <class T>
class Ref : public RefBase {
 public:
  constexpr Ref() = default;
  constexpr Ref(std::nullptr_t) {}
  Ref(T* target) : RefBase(target ? target->id() : ObjectId{}) {}
  Ref(T& target) : RefBase(target.id()) {}
  template <class U>
  requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other)
      : RefBase(other.get() ? other.id() : ObjectId{}) {}

  T* get() const { return static_cast<T*>(object()); }
  T* operator->() const { return &**this; }
  T& operator*() const {
    T* p = get();
    if (!p) throw_missing(typeid(T).name());
    return *p;
  }
  explicit operator bool() const { return get() != nullptr; }
  bool operator!() const { return get() == nullptr; }

  friend bool operator==(const Ref& a, const Ref& b) {
    T* pa = a.get();
    T* pb = b.get();
    return pa == pb;
  }
  friend bool operator==(const Ref& a, std::nullptr_t) { return !a; }
  friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }
};

}  // namespace engine

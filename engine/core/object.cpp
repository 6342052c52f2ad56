#include "engine/core/object.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace engine {

namespace {

// Slots of live objects. A slot's generation rises each time it is freed, so an id taken
// before the object died never matches the slot again.
struct Table {
  struct Slot {
    Object* object = nullptr;
    std::uint32_t generation = 1;
  };
  std::vector<Slot> slots{Slot{}};  // slot 0 is never used
  std::vector<std::uint32_t> free;
};

Table& table() {
  static Table t;
  return t;
}

}  // namespace

Object::Object() {
  Table& t = table();
  std::uint32_t index;
  if (!t.free.empty()) {
    index = t.free.back();
    t.free.pop_back();
  } else {
    index = static_cast<std::uint32_t>(t.slots.size());
    t.slots.push_back({});
  }
  t.slots[index].object = this;
  id_ = {index, t.slots[index].generation};
}

Object::~Object() {
  Table& t = table();
  auto& slot = t.slots[id_.index];
  slot.object = nullptr;
  if (++slot.generation == 0) slot.generation = 1;
  t.free.push_back(id_.index);
}

Object* Object::find(ObjectId id) {
  Table& t = table();
  if (id.index >= t.slots.size()) return nullptr;
  const auto& slot = t.slots[id.index];
  return slot.generation == id.generation ? slot.object : nullptr;
}

void RefBase::throw_missing(const char* mangled) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> readable(
      abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  const char* type_name = status == 0 && readable ? readable.get() : mangled;
  throw MissingReference(std::string("The object of type '") + type_name +
                         "' has been destroyed or was never assigned, but it is still being "
                         "accessed.");
}

}  // namespace engine

// Reflected values to and from JSON: what scene files, shared assets, the runner's `set` and
// its dumps have in common. Reading checks kinds, ranges and references and reports every
// problem with the JSON pointer of the value and a plain sentence; writing gives the same forms
// back, so a dump can be pasted into a scene file.
#pragma once

#include <functional>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/core/reflection.h"

namespace engine {

using Json = nlohmann::ordered_json;

// How reference text in data maps to live objects, and back.
class ReferenceResolver {
 public:
  virtual ~ReferenceResolver() = default;
  // The object that `text` ("@door", "@door:Door", "clip:Door") names, or null with the
  // reason as a clause ("no object in this scene has the id \"door\"").
  virtual Object* resolve(std::string_view text, std::string& why) const = 0;
  // How data names `object`: "@id", "@id:Type", an asset key such as "clip:Door", or for an
  // object without an id {"path": "Root/Child"} (plus "type" for a component).
  virtual Json name_of(const Object& object) const = 0;
};

// True for text shaped like a reference: "@id", "@id:Type" or "kind:Name" (kind in lower case).
bool is_reference_text(std::string_view text);

struct ValueProblem {
  std::string pointer;  // JSON pointer of the offending value
  std::string message;  // one sentence
};

// JSON pointers (RFC 6901): appends a key (escaping '~' and '/') or an index.
std::string pointer_append(const std::string& pointer, std::string_view key);
std::string pointer_append(const std::string& pointer, std::size_t index);

class ValueReader {
 public:
  // `whole`: the JSON describes the whole object (scene data), so required fields must be
  // present and parallel arrays must match. A `set` of one field is not whole.
  ValueReader(const ReferenceResolver& refs, std::vector<ValueProblem>& problems, bool whole = true)
      : refs_(refs), problems_(problems), whole_(whole) {}

  // Reads `json` into `value`, of type `type`. `what` names the value in messages
  // ("\"speed\" of Door"). Returns false if any problem was found.
  bool read(const ValueType& type, void* value, const Json& json, const std::string& pointer,
            const std::string& what, bool required = false);

  // Reads the fields named in `json` into an object of `type`, reached through `address`.
  // Keys listed in `reserved` belong to the caller and are skipped.
  bool read_fields(const TypeInfo& type, const std::function<void*(const FieldInfo&)>& address,
                   const Json& json, const std::string& pointer, const std::string& what,
                   std::initializer_list<std::string_view> reserved = {});

  // Reads the fields of a live component or asset.
  bool read_object_fields(Object& object, const Json& json, const std::string& pointer,
                          std::initializer_list<std::string_view> reserved = {});

 private:
  // A place in the data: its JSON pointer and how messages name it. Both are only spelled out
  // when a problem is reported, so that reading good data builds no strings.
  struct Where {
    enum class Step { Root, Field, Entry };
    const Where* parent = nullptr;
    Step step = Step::Root;
    std::string_view name;                  // Root: the description; Field: the field's name
    const std::string* pointer_ = nullptr;  // Root only
    std::size_t index = 0;                  // Entry only
    std::string pointer() const;
    std::string what() const;
    Where field(std::string_view key) const { return {this, Step::Field, key, nullptr, 0}; }
    Where entry(std::size_t i) const { return {this, Step::Entry, {}, nullptr, i}; }
  };

  void problem(const Where& where, std::string message);
  bool read_at(const ValueType& type, void* value, const Json& json, const Where& where,
               bool required);
  bool read_fields_at(const TypeInfo& type, const std::function<void*(const FieldInfo&)>& address,
                      const Json& json, const Where& where,
                      std::initializer_list<std::string_view> reserved);
  bool read_ref(const ValueType& type, void* value, const Json& json, const Where& where,
                bool required);
  bool read_event(void* value, const Json& json, const Where& where);
  bool read_numbers(const Json& json, std::size_t min, std::size_t max, float* out,
                    const char* const* names, std::size_t& count);

  const ReferenceResolver& refs_;
  std::vector<ValueProblem>& problems_;
  bool whole_;
};

Json write_value(const ValueType& type, const void* value, const ReferenceResolver& refs);
Json write_fields(const TypeInfo& type, const std::function<const void*(const FieldInfo&)>& address,
                  const ReferenceResolver& refs);
// The registered fields of a live component or asset, in declared order (base fields first).
Json write_object_fields(Object& object, const ReferenceResolver& refs);

// What data gives a method that takes an argument of `kind`, in messages ("a whole number").
std::string arg_expected(ArgKind kind);
// The argument `j` gives such a method, or nothing when it does not fit (or the method takes
// none).
std::optional<MethodArg> method_arg_from_json(ArgKind kind, const Json& j);

// The name of a C++ type in messages: its registered name, "GameObject", or the C++ name.
std::string type_label(std::type_index type);
// "a Door", "an AudioClip".
std::string with_article(const std::string& noun);
// A name in double quotes, as messages show names.
std::string in_quotes(std::string_view s);

}  // namespace engine

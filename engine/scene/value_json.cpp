/*
 * Converts between C++ values and JSON in both directions, steered by run-time type descriptions
 * rather than by code for each class. Reading goes through read_at, which switches on the kind of
 * value and calls itself for array entries and record fields; a problem is added to a list and
 * reading goes on, so one pass can report many. Success is judged by whether that list grew, which
 * also catches failures deep inside a value. References are turned into objects, and objects back
 * into names, by a ReferenceResolver that the caller supplies. Writing walks the same descriptions
 * with write_value and write_fields and reports no problems.
 */
#include "engine/scene/value_json.h"

#include <cxxabi.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <optional>

#include "engine/core/asset.h"
#include "engine/core/game_object.h"
#include "engine/core/number_text.h"

namespace engine {

namespace {

std::string capitalised(std::string s) {
  // Changes plain a to z only. Text that opens with a quoted field name, such as "speed" of Door,
  // starts with a quotation mark and stays as it is.
  if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 'a' + 'A');
  return s;
}

// What a JSON value is, for "..., not <this>." in messages.
std::string describe(const Json& j) {
  switch (j.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      return j.dump();
    case Json::value_t::string: {
      const auto& s = j.get_ref<const std::string&>();
      // Long texts are cut after 40 characters to keep the message readable; one of exactly 40 is
      // shown whole.
      return "the text " + in_quotes(s.size() > 40 ? s.substr(0, 40) + "..." : s);
    }
    case Json::value_t::array:
      return j.empty() ? "an empty array" : "an array of " + std::to_string(j.size()) + " entries";
    case Json::value_t::object:
      return "an object";
    default:
      return "a value of another kind";
  }
}

// Joins the names as a sentence would: three values A, B and C give "A", "B" or "C", and a single
// one stands alone.
std::string enum_names(const EnumInfo& info) {
  std::string out;
  for (std::size_t i = 0; i < info.values.size(); ++i) {
    if (i) out += i + 1 == info.values.size() ? " or " : ", ";
    out += in_quotes(info.values[i].first);
  }
  return out;
}

// What a value of this type looks like in data.
std::string expected(const ValueType& type) {
  switch (type.kind) {
    case ValueKind::Bool:
      return "true or false";
    case ValueKind::Int:
      return "a whole number";
    case ValueKind::Float:
    case ValueKind::Double:
      return "a number";
    case ValueKind::String:
      return "a string";
    case ValueKind::Vec2:
      return "a 2D vector [x, y]";
    case ValueKind::Vec3:
      return "a 3D vector [x, y, z]";
    case ValueKind::Quat:
      return "a rotation (Euler angles [x, y, z] in degrees, or a quaternion [x, y, z, w])";
    case ValueKind::Color:
      return "a colour ([r, g, b], [r, g, b, a] or \"#rrggbb\")";
    case ValueKind::Ref:
      return "a reference such as \"@id\", \"@id:Type\" or \"clip:Name\", or null";
    case ValueKind::Enum:
      if (const EnumInfo* e = types().find_enum(type.cpp_type)) return "one of " + enum_names(*e);
      return "an enumeration value";
    case ValueKind::Event:
      return "a list of method bindings such as [{\"target\": \"@id\", \"method\": \"Name\"}]";
    case ValueKind::Array:
      return "an array";
    case ValueKind::Struct:
      if (const TypeInfo* t = types().find(type.cpp_type))
        return "an object with the fields of " + t->name;
      return "an object";
  }
  return "a value";
}

std::string mismatch(const std::string& what, const ValueType& type, const Json& j) {
  return capitalised(what) + " must be " + expected(type) + ", not " + describe(j) + ".";
}

// The float nearest the decimal text of `f`, as a double: 0.1f is written as 0.1.
double shortest(float f) {
  // Infinity and NaN have no decimal text to go through, so they pass unchanged.
  if (!std::isfinite(f)) return f;
  // Widening 0.1f directly would give 0.10000000149011612 in the file; going through its short
  // decimal text gives the double 0.1.
  return std::strtod(number_text(f).c_str(), nullptr);
}

// Rounds degrees to three decimals, which hides the noise of the conversion from a quaternion:
// 89.99999 is written as 90.
double rounded_angle(float deg) {
  double d = std::round(static_cast<double>(deg) * 1000.0) / 1000.0;
  // Needed after rounding, since 359.9996 becomes 360, which is the same angle as 0.
  if (d >= 360.0) d -= 360.0;
  return d == 0 ? 0.0 : d;  // no -0
}

// The position of a name is the slot its number goes to in read_numbers, so the order has to match
// the arrays used there.
const char* const kXyzw[] = {"x", "y", "z", "w"};
const char* const kRgba[] = {"r", "g", "b", "a"};

// Takes #rrggbb or #rrggbbaa and leaves c untouched on failure. For example "#ff8000" gives 1,
// 128/255 (about 0.502) and 0, with alpha staying at 1.
bool parse_hex_colour(const std::string& s, Color& c) {
  if (s.size() != 7 && s.size() != 9) return false;
  if (s[0] != '#') return false;
  float v[4] = {1, 1, 1, 1};
  // Runs three times for 7 characters and four times for 9; pair i starts at character 1 + 2 * i.
  for (std::size_t i = 0; i < (s.size() - 1) / 2; ++i) {
    unsigned value = 0;
    auto r = std::from_chars(s.data() + 1 + 2 * i, s.data() + 3 + 2 * i, value, 16);
    // from_chars stops at the first character that is no hex digit and still reports success, so
    // "1g" is caught only by the check that both characters were used.
    if (r.ec != std::errc() || r.ptr != s.data() + 3 + 2 * i) return false;
    v[i] = static_cast<float>(value) / 255.0f;
  }
  c = {v[0], v[1], v[2], v[3]};
  return true;
}

// On a game object the components are searched in order and the first with such a method wins.
// owner receives the type's name for messages; for other objects it is set even when the method is
// not found.
const MethodInfo* method_on(Object& target, std::string_view name, std::string& owner) {
  if (auto* go = dynamic_cast<GameObject*>(&target)) {
    for (auto& c : go->components())
      if (c->type())
        if (const MethodInfo* m = c->type()->find_method(name)) {
          owner = c->type()->name;
          return m;
        }
    return nullptr;
  }
  if (const TypeInfo* t = type_of(target)) {
    owner = t->name;
    return t->find_method(name);
  }
  return nullptr;
}

std::string label_of_object(const Object& o) {
  if (dynamic_cast<const GameObject*>(&o)) return "GameObject";
  if (const TypeInfo* t = type_of(o)) return t->name;
  return "object of an unregistered type";
}

}  // namespace

std::string in_quotes(std::string_view s) { return "\"" + std::string(s) + "\""; }

// Judges the form only, not whether the target exists. "@id" and "clip:Door" pass; "@" alone,
// "clip:", ":Door" and "Clip:Door" do not, since a prefix has to start with a small letter and
// have text after the colon.
bool is_reference_text(std::string_view text) {
  if (text.size() >= 2 && text[0] == '@') return true;
  auto colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0 || colon + 1 == text.size()) return false;
  if (!(text[0] >= 'a' && text[0] <= 'z')) return false;
  for (std::size_t i = 1; i < colon; ++i) {
    char c = text[i];
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_')) return false;
  }
  return true;
}

// Escapes as JSON Pointer requires, so that a key containing a slash does not look like two steps:
// the key "a/b~c" is added as "/a~1b~0c".
std::string pointer_append(const std::string& pointer, std::string_view key) {
  std::string out = pointer;
  out += '/';
  for (char c : key) {
    if (c == '~')
      out += "~0";
    else if (c == '/')
      out += "~1";
    else
      out += c;
  }
  return out;
}

std::string pointer_append(const std::string& pointer, std::size_t index) {
  return pointer + "/" + std::to_string(index);
}

// Prefers the registered name, since that is the one used in data; the C++ name is a fallback for
// messages.
std::string type_label(std::type_index type) {
  if (const TypeInfo* t = types().find(type)) return t->name;
  if (type == std::type_index(typeid(GameObject))) return "GameObject";
  int status = 0;
  // Returns a buffer from malloc that the caller has to free, or null on failure, which free
  // accepts as well.
  char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string out = status == 0 && name ? name : type.name();
  std::free(name);
  // Drops the eight characters of the namespace, which would mean nothing to someone editing a
  // scene.
  if (out.rfind("engine::", 0) == 0) out = out.substr(8);
  return out;
}

// Goes by the first letter, not by the sound, and returns an empty noun unchanged.
std::string with_article(const std::string& noun) {
  if (noun.empty()) return noun;
  char c = noun[0];
  bool vowel = c == 'A' || c == 'E' || c == 'I' || c == 'O' || c == 'U' || c == 'a' || c == 'e' ||
               c == 'i' || c == 'o' || c == 'u';
  return (vowel ? "an " : "a ") + noun;
}

// ---- reading ------------------------------------------------------------------------------

std::string ValueReader::Where::pointer() const {
  // Puts the path together from the root down by asking each parent first. This happens when a
  // problem is reported, so values that read well cost no string building; every parent has to be
  // alive at that moment.
  switch (step) {
    case Step::Root:
      return *pointer_;
    case Step::Field:
      return pointer_append(parent->pointer(), name);
    case Step::Entry:
      return pointer_append(parent->pointer(), index);
  }
  return {};
}

// Names the place from the inside out, as in: entry 2 of "names" of Door.
std::string ValueReader::Where::what() const {
  switch (step) {
    case Step::Root:
      return std::string(name);
    case Step::Field:
      return in_quotes(name) + " of " + parent->what();
    case Step::Entry:
      return "entry " + std::to_string(index) + " of " + parent->what();
  }
  return {};
}

void ValueReader::problem(const Where& where, std::string message) {
  problems_.push_back({where.pointer(), std::move(message)});
}

// Reads min to max numbers from an array, or from an object keyed by names, and puts how many
// there were in count. On failure out may be partly filled, so callers pass a local buffer and
// copy it only on success.
bool ValueReader::read_numbers(const Json& json, std::size_t min, std::size_t max, float* out,
                               const char* const* names, std::size_t& count) {
  if (json.is_array()) {
    if (json.size() < min || json.size() > max) return false;
    for (std::size_t i = 0; i < json.size(); ++i) {
      if (!json[i].is_number()) return false;
      out[i] = json[i].get<float>();
    }
    count = json.size();
    return true;
  }
  if (json.is_object()) {
    count = 0;
    for (auto& [key, value] : json.items()) {
      // max lies one past the last slot and stands for a key that matched no name.
      std::size_t slot = max;
      for (std::size_t i = 0; i < max; ++i)
        if (key == names[i]) slot = i;
      if (slot == max || !value.is_number()) return false;
      out[slot] = value.get<float>();
      count = std::max(count, slot + 1);
    }
    // count is the highest slot used plus one, so it equals the number of keys only when there is
    // no gap. An object with x, y and w has 3 keys but a count of 4 and is refused.
    return json.size() >= min && json.size() == count;
  }
  return false;
}

bool ValueReader::read(const ValueType& type, void* value, const Json& json,
                       const std::string& pointer, const std::string& what, bool required) {
  Where root{nullptr, Where::Step::Root, what, &pointer, 0};
  return read_at(type, value, json, root, required);
}

// Returns true when this value and everything inside it added no problem. A plain value that fails
// is left as it was, while arrays and records keep the parts that could be read.
bool ValueReader::read_at(const ValueType& type, void* value, const Json& json, const Where& where,
                          bool required) {
  const std::size_t before = problems_.size();
  auto fail = [&] {
    problem(where, mismatch(where.what(), type, json));
    return false;
  };
  auto say = [&](const std::string& rest) { problem(where, capitalised(where.what()) + rest); };
  switch (type.kind) {
    case ValueKind::Bool:
      if (!json.is_boolean()) return fail();
      *static_cast<bool*>(value) = json.get<bool>();
      break;
    case ValueKind::Int: {
      // One type wide enough to take signed, unsigned and floating input, so a single range check
      // serves all three.
      long double v;
      if (json.is_number_integer() || json.is_number_unsigned()) {
        v = json.is_number_unsigned() ? static_cast<long double>(json.get<std::uint64_t>())
                                      : static_cast<long double>(json.get<std::int64_t>());
      } else if (json.is_number_float() && std::floor(json.get<double>()) == json.get<double>()) {
        // A number written with a decimal point is accepted if it is whole: 3.0 reads as 3, 3.5 is
        // refused.
        v = json.get<double>();
      } else {
        return fail();
      }
      // Has to come before the cast, because converting an out-of-range floating value to int is
      // undefined behaviour.
      if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
        say(" must be a whole number from -2147483648 to 2147483647, not " + json.dump() + ".");
        return false;
      }
      *static_cast<int*>(value) = static_cast<int>(v);
      break;
    }
    case ValueKind::Float: {
      if (!json.is_number()) return fail();
      double d = json.get<double>();
      // Checked as a double first: 1e39 fits a double but not a float, and the conversion would be
      // undefined.
      if (std::fabs(d) > std::numeric_limits<float>::max()) {
        say(" is too large for a number of single precision (" + json.dump() + ").");
        return false;
      }
      *static_cast<float*>(value) = static_cast<float>(d);
      break;
    }
    case ValueKind::Double:
      if (!json.is_number()) return fail();
      *static_cast<double*>(value) = json.get<double>();
      break;
    case ValueKind::String:
      if (!json.is_string()) return fail();
      *static_cast<std::string*>(value) = json.get<std::string>();
      break;
    case ValueKind::Vec2: {
      float v[2] = {0, 0};
      std::size_t n = 0;
      if (!read_numbers(json, 2, 2, v, kXyzw, n)) return fail();
      *static_cast<Vec2*>(value) = {v[0], v[1]};
      break;
    }
    case ValueKind::Vec3: {
      float v[3] = {0, 0, 0};
      std::size_t n = 0;
      if (!read_numbers(json, 3, 3, v, kXyzw, n)) return fail();
      *static_cast<Vec3*>(value) = {v[0], v[1], v[2]};
      break;
    }
    case ValueKind::Quat: {
      float v[4] = {0, 0, 0, 1};
      std::size_t n = 0;
      if (!read_numbers(json, 3, 4, v, kXyzw, n)) return fail();
      // The number of values decides their meaning: [0, 90, 0] is Euler angles in degrees, [0, 0,
      // 0, 1] a quaternion. The same holds for an object with x, y and z, with or without w.
      if (n == 3) {
        *static_cast<Quat*>(value) = Quat::euler(v[0], v[1], v[2]);
      } else {
        Quat q{v[0], v[1], v[2], v[3]};
        // dot gives the squared length, so the limit corresponds to a length of 0.000001; dividing
        // by less would produce a meaningless rotation.
        if (dot(q, q) < 1e-12f) {
          say(" is a quaternion of length zero, which is no rotation.");
          return false;
        }
        *static_cast<Quat*>(value) = q.normalized();
      }
      break;
    }
    case ValueKind::Color: {
      Color c;
      if (json.is_string()) {
        if (!parse_hex_colour(json.get<std::string>(), c)) return fail();
      } else {
        // Starts at 1 so that a colour given with three numbers is opaque.
        float v[4] = {1, 1, 1, 1};
        std::size_t n = 0;
        if (!read_numbers(json, 3, 4, v, kRgba, n)) return fail();
        c = {v[0], v[1], v[2], v[3]};
      }
      *static_cast<Color*>(value) = c;
      break;
    }
    case ValueKind::Ref:
      return read_ref(type, value, json, where, required);
    case ValueKind::Enum: {
      const EnumInfo* info = types().find_enum(type.cpp_type);
      if (!info) {
        say(" has an enumeration type that is not registered.");
        return false;
      }
      // Only names are accepted, so a number fails here even if it is the value of one of the
      // names.
      const int* v =
          json.is_string() ? info->value_of(json.get_ref<const std::string&>()) : nullptr;
      if (!v) return fail();
      // The enumeration's C++ type is not known here, so the type description does the storing.
      type.set_int(value, *v);
      break;
    }
    case ValueKind::Event:
      return read_event(value, json, where);
    case ValueKind::Array: {
      if (!json.is_array()) return fail();
      // The length is fixed before the entries are read, so an entry that fails still keeps its
      // place and the others land at their own index.
      type.resize(value, json.size());
      // Reported without stopping, and the count of problems makes the result false. required is
      // also passed to the entries, so a null reference inside a required array is reported with
      // its index.
      if (required && json.empty()) say(" is required but empty.");
      for (std::size_t i = 0; i < json.size(); ++i)
        read_at(*type.element, type.at(value, i), json[i], where.entry(i), required);
      break;
    }
    case ValueKind::Struct: {
      const TypeInfo* info = types().find(type.cpp_type);
      if (!info) {
        say(" has a record type that is not registered.");
        return false;
      }
      if (!json.is_object()) return fail();
      read_fields_at(*info, [&](const FieldInfo& f) { return f.address(value); }, json, where, {});
      break;
    }
  }
  return problems_.size() == before;
}

bool ValueReader::read_ref(const ValueType& type, void* value, const Json& json, const Where& where,
                           bool required) {
  auto* ref = static_cast<RefBase*>(value);
  if (json.is_null()) {
    // Null clears the reference even where one is required; in that case it is reported as well.
    ref->reset();
    if (required) {
      problem(where, capitalised(where.what()) + " is required but empty.");
      return false;
    }
    return true;
  }
  // Text without the form of a reference is refused before the resolver sees it, so the message
  // explains the expected form instead of a failed lookup.
  if (!json.is_string() || !is_reference_text(json.get_ref<const std::string&>())) {
    problem(where, mismatch(where.what(), type, json));
    return false;
  }
  const std::string& text = json.get_ref<const std::string&>();
  std::string why;
  Object* target = refs_.resolve(text, why);
  if (!target) {
    problem(where,
            capitalised(where.what()) + " refers to " + in_quotes(text) + ", but " + why + ".");
    return false;
  }
  if (!type.accepts(target)) {
    // An object given where a component is wanted stands for its component of that type.
    Object* fitting = nullptr;
    // Lets "@door" fill a field that wants a Door: the first component in order that the field
    // accepts is taken. Anything other than a game object has to fit by itself.
    if (auto* go = dynamic_cast<GameObject*>(target))
      for (auto& c : go->components())
        if (type.accepts(c.get())) {
          fitting = c.get();
          break;
        }
    if (!fitting) {
      std::string wanted = with_article(type_label(type.target));
      if (dynamic_cast<GameObject*>(target))
        problem(where, capitalised(where.what()) + " takes " + wanted + ", but the object " +
                           in_quotes(text) + " has no component that is one.");
      else
        problem(where, capitalised(where.what()) + " takes " + wanted + ", but " + in_quotes(text) +
                           " is " + with_article(label_of_object(*target)) + ".");
      return false;
    }
    target = fitting;
  }
  // The reference keeps the object's id, not its address.
  ref->reset(target->id());
  return true;
}

// Replaces the event's whole list with the bindings that were read without a problem, and returns
// false if others were dropped. If the JSON is no array, the event keeps its old list.
bool ValueReader::read_event(void* value, const Json& json, const Where& where) {
  static const ValueType& event_type = value_type<Event>();
  if (!json.is_array()) {
    problem(where, mismatch(where.what(), event_type, json));
    return false;
  }
  const std::size_t before = problems_.size();
  std::vector<EventBinding> bindings;
  for (std::size_t i = 0; i < json.size(); ++i) {
    const Json& entry = json[i];
    const Where at = where.entry(i);
    auto w = [&] { return capitalised(at.what()); };
    if (!entry.is_object()) {
      problem(at, w() + " must be an object with \"target\" and \"method\", not " +
                      describe(entry) + ".");
      continue;
    }
    // An unknown key does not end the checks, so other mistakes in the same entry are reported
    // too, but the binding is not kept.
    bool ok = true;
    for (auto& [key, v] : entry.items())
      if (key != "target" && key != "method" && key != "arg") {
        problem(at.field(key), w() + " has an unknown entry " + in_quotes(key) +
                                   "; a binding has target, method and arg.");
        ok = false;
      }
    if (!entry.contains("target") || !entry.contains("method")) {
      problem(at, w() + " needs both \"target\" and \"method\".");
      continue;
    }
    const Json& target_json = entry["target"];
    const Json& method_json = entry["method"];
    if (!target_json.is_string() || !is_reference_text(target_json.get_ref<const std::string&>())) {
      problem(at.field("target"), w() + " must name its target as \"@id\" or \"@id:Type\", not " +
                                      describe(target_json) + ".");
      continue;
    }
    if (!method_json.is_string() || method_json.get_ref<const std::string&>().empty()) {
      problem(at.field("method"),
              w() + " must name its method as a string, not " + describe(method_json) + ".");
      continue;
    }
    const std::string& text = target_json.get_ref<const std::string&>();
    const std::string& method = method_json.get_ref<const std::string&>();
    std::string why;
    Object* target = refs_.resolve(text, why);
    if (!target) {
      problem(at.field("target"), w() + " refers to " + in_quotes(text) + ", but " + why + ".");
      continue;
    }
    std::string owner;
    // Looked up now so that a misspelt method is reported while the data is read, and to learn
    // which kind of argument it takes.
    const MethodInfo* m = method_on(*target, method, owner);
    if (!m) {
      if (dynamic_cast<GameObject*>(target))
        problem(at.field("method"), w() + " calls " + in_quotes(method) + ", but no component of " +
                                        in_quotes(text) + " has a method of that name.");
      else
        problem(at.field("method"), w() + " calls " + in_quotes(method) + ", but " +
                                        label_of_object(*target) + " has no method of that name.");
      continue;
    }
    EventBinding b;
    // The target stays the object that was named. For "@id" that is the game object, even though
    // the method was found on one of its components.
    b.target.reset(target->id());
    b.method = method;
    if (entry.contains("arg")) {
      const Json& arg = entry["arg"];
      // For a method without a parameter this yields nothing for any JSON, so even "arg": null is
      // refused there.
      std::optional<MethodArg> converted = method_arg_from_json(m->arg, arg);
      if (!converted) {
        problem(at.field("arg"),
                w() + " passes " + describe(arg) + " to " + owner + "." + method +
                    (m->arg == ArgKind::None ? ", which takes no argument."
                                             : ", which takes " + arg_expected(m->arg) + "."));
        continue;
      }
      b.arg = std::move(*converted);
    }
    if (ok) bindings.push_back(std::move(b));
  }
  static_cast<Event*>(value)->bindings = std::move(bindings);
  return problems_.size() == before;
}

// The address function tells where each field lives, which lets the same code fill records inside
// a value and whole objects.
bool ValueReader::read_fields(const TypeInfo& type,
                              const std::function<void*(const FieldInfo&)>& address,
                              const Json& json, const std::string& pointer, const std::string& what,
                              std::initializer_list<std::string_view> reserved) {
  Where root{nullptr, Where::Step::Root, what, &pointer, 0};
  return read_fields_at(type, address, json, root, reserved);
}

bool ValueReader::read_fields_at(const TypeInfo& type,
                                 const std::function<void*(const FieldInfo&)>& address,
                                 const Json& json, const Where& where,
                                 std::initializer_list<std::string_view> reserved) {
  const std::size_t before = problems_.size();
  if (!json.is_object()) {
    problem(where, capitalised(where.what()) + " must be an object with fields, not " +
                       describe(json) + ".");
    return false;
  }
  for (auto& [key, value] : json.items()) {
    bool skip = false;
    // Reserved keys are passed over in silence; without this they would be reported as unknown
    // fields.
    for (auto r : reserved) skip = skip || key == r;
    if (skip) continue;
    const FieldInfo* f = type.find_field(key);
    if (!f) {
      problem(where.field(key),
              capitalised(where.what()) + " has no field named " + in_quotes(key) + ".");
      continue;
    }
    read_at(*f->type, address(*f), value, where.field(f->name), f->required);
  }
  // Without whole_, only the fields present in the JSON are of interest, so missing ones and
  // unequal array lengths are not looked at.
  if (!whole_) return problems_.size() == before;

  const auto fields = type.all_fields();
  // Looks only for absent keys. A required field that is present but null or empty was already
  // reported when it was read.
  for (const FieldInfo* f : fields)
    if (f->required && !json.contains(f->name))
      problem(where, capitalised(where.what()) + " needs " + in_quotes(f->name) + " to be set.");

  // Used only as a sign that some field has a group; types without one leave before the map is
  // built.
  const FieldInfo* first_parallel = nullptr;
  for (const FieldInfo* f : fields)
    if (!f->parallel_group.empty()) first_parallel = f;
  if (!first_parallel) return problems_.size() == before;
  // An ordered map, so that several problems are reported by group name and in the same order each
  // time.
  std::map<std::string, std::vector<const FieldInfo*>> groups;
  for (const FieldInfo* f : fields)
    if (!f->parallel_group.empty() && f->type->kind == ValueKind::Array)
      groups[f->parallel_group].push_back(f);
  for (auto& [group, members] : groups) {
    const FieldInfo* first = members[0];
    // Measures the arrays in memory, not in the JSON, so one that the data leaves out counts with
    // its present length. Two names with delays omitted and still empty give 2 against 0, which is
    // a problem.
    std::size_t n = first->type->size(address(*first));
    // Each array is compared with the first of its group, so lengths 3, 2 and 2 give two messages.
    for (std::size_t i = 1; i < members.size(); ++i) {
      std::size_t m = members[i]->type->size(address(*members[i]));
      if (m == n) continue;
      problem(where, "The arrays " + in_quotes(first->name) + " (" + std::to_string(n) +
                         (n == 1 ? " entry" : " entries") + ") and " + in_quotes(members[i]->name) +
                         " (" + std::to_string(m) + (m == 1 ? " entry" : " entries") + ") of " +
                         where.what() + " run parallel and must have the same length.");
    }
  }
  return problems_.size() == before;
}

bool ValueReader::read_object_fields(Object& object, const Json& json, const std::string& pointer,
                                     std::initializer_list<std::string_view> reserved) {
  // The registered type serves twice: it finds the fields, and its name starts the wording of
  // every problem below it.
  const TypeInfo* type = type_of(object);
  if (!type) {
    problems_.push_back(
        {pointer, "The object's type is not registered, so its fields cannot be set."});
    return false;
  }
  return read_fields(
      *type, [&](const FieldInfo& f) { return type->field_address(object, f); }, json, pointer,
      type->name, reserved);
}

// ---- writing ------------------------------------------------------------------------------

Json write_value(const ValueType& type, const void* value, const ReferenceResolver& refs) {
  switch (type.kind) {
    case ValueKind::Bool:
      return *static_cast<const bool*>(value);
    case ValueKind::Int:
      return *static_cast<const int*>(value);
    case ValueKind::Float:
      return shortest(*static_cast<const float*>(value));
    case ValueKind::Double:
      return *static_cast<const double*>(value);
    case ValueKind::String:
      return *static_cast<const std::string*>(value);
    case ValueKind::Vec2: {
      auto v = *static_cast<const Vec2*>(value);
      return Json::array({shortest(v.x), shortest(v.y)});
    }
    case ValueKind::Vec3: {
      auto v = *static_cast<const Vec3*>(value);
      return Json::array({shortest(v.x), shortest(v.y), shortest(v.z)});
    }
    case ValueKind::Quat: {
      // Written as three angles in degrees, which the reader tells from a quaternion by their
      // number.
      Vec3 e = static_cast<const Quat*>(value)->euler_angles();
      return Json::array({rounded_angle(e.x), rounded_angle(e.y), rounded_angle(e.z)});
    }
    case ValueKind::Color: {
      auto c = *static_cast<const Color*>(value);
      return Json::array({shortest(c.r), shortest(c.g), shortest(c.b), shortest(c.a)});
    }
    case ValueKind::Ref: {
      // A reference whose object no longer exists gives no object here and is written as null,
      // just like one that was never set.
      Object* o = static_cast<const RefBase*>(value)->object();
      return o ? refs.name_of(*o) : Json(nullptr);
    }
    case ValueKind::Enum: {
      int v = type.get_int(value);
      if (const EnumInfo* info = types().find_enum(type.cpp_type))
        if (const std::string* name = info->name_of(v)) return *name;
      // A value without a registered name is written as its number, so that the output still shows
      // it.
      return v;
    }
    case ValueKind::Event: {
      Json out = Json::array();
      for (const EventBinding& b : static_cast<const Event*>(value)->bindings) {
        Object* o = b.target.object();
        Json entry{{"target", o ? refs.name_of(*o) : Json(nullptr)}, {"method", b.method}};
        // Each test matches one type the argument can hold; if none does, the binding has no
        // argument and the "arg" key is left out.
        if (auto* v = std::get_if<bool>(&b.arg))
          entry["arg"] = *v;
        else if (auto* i = std::get_if<int>(&b.arg))
          entry["arg"] = *i;
        else if (auto* f = std::get_if<float>(&b.arg))
          entry["arg"] = shortest(*f);
        else if (auto* s = std::get_if<std::string>(&b.arg))
          entry["arg"] = *s;
        out.push_back(std::move(entry));
      }
      return out;
    }
    case ValueKind::Array: {
      Json out = Json::array();
      // The description's accessors take a pointer to non-const; nothing is changed through it
      // here.
      void* mutable_value = const_cast<void*>(value);
      for (std::size_t i = 0, n = type.size(value); i < n; ++i)
        out.push_back(write_value(*type.element, type.at(mutable_value, i), refs));
      return out;
    }
    case ValueKind::Struct: {
      const TypeInfo* info = types().find(type.cpp_type);
      // An unregistered type has no known fields, so it comes out as an empty object rather than
      // as an error.
      if (!info) return Json::object();
      void* mutable_value = const_cast<void*>(value);
      return write_fields(
          *info, [&](const FieldInfo& f) -> const void* { return f.address(mutable_value); }, refs);
    }
  }
  return nullptr;
}

Json write_fields(const TypeInfo& type, const std::function<const void*(const FieldInfo&)>& address,
                  const ReferenceResolver& refs) {
  Json out = Json::object();
  // Writes every field, also those still at their default value.
  for (const FieldInfo* f : type.all_fields())
    out[f->name] = write_value(*f->type, address(*f), refs);
  return out;
}

// An object of an unregistered type gives an empty object, as a record does in write_value.
Json write_object_fields(Object& object, const ReferenceResolver& refs) {
  const TypeInfo* type = type_of(object);
  if (!type) return Json::object();
  return write_fields(
      *type, [&](const FieldInfo& f) -> const void* { return type->field_address(object, f); },
      refs);
}

std::string arg_expected(ArgKind kind) {
  switch (kind) {
    case ArgKind::Bool:
      return "true or false";
    case ArgKind::Int:
      return "a whole number";
    case ArgKind::Float:
      return "a number";
    case ArgKind::String:
      return "a string";
    case ArgKind::None:
      break;
  }
  return "no argument";
}

// An empty result means that the JSON does not suit the kind; read_event turns that into a message
// with arg_expected.
std::optional<MethodArg> method_arg_from_json(ArgKind kind, const Json& j) {
  switch (kind) {
    case ArgKind::Bool:
      if (j.is_boolean()) return j.get<bool>();
      break;
    case ArgKind::Int:
      // Stricter than an Int field: 2 is accepted but 2.0 is not, because only numbers written as
      // integers pass. 3000000000 is refused as too large for int.
      if (j.is_number_integer() && j >= std::numeric_limits<int>::min() &&
          j <= std::numeric_limits<int>::max())
        return j.get<int>();
      break;
    case ArgKind::Float:
      // Takes whole numbers too, so 2 is a valid argument for a method that wants a float.
      if (j.is_number()) return j.get<float>();
      break;
    case ArgKind::String:
      if (j.is_string()) return j.get<std::string>();
      break;
    case ArgKind::None:
      break;
  }
  return std::nullopt;
}

}  // namespace engine

/*
 * Turns the JSON sources under a content folder's ui directory into finished scene text.
 * generate_ui loads the shared widgets and passes each readable scene to expand_scene, which adds
 * the scene's own widgets and runs an Expander over "objects" and "templates". There objects()
 * walks a list and recurses through insert() and object(); an instance is filled in by
 * substitute(), then its children are expanded, and its "with" patch comes last. Mistakes are
 * collected in one shared problems list while expansion goes on, so a caller must read that list
 * as well as the result.
 */
#include "tools/housegen/ui_source.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace housegen {

namespace {

// Checks the half-open range [from, to). An empty range fails, and so does a leading digit: "$p1"
// names a parameter, while "$1p" stays plain text.
bool is_param_name(const std::string& s, std::size_t from, std::size_t to) {
  if (from >= to) return false;
  for (std::size_t i = from; i < to; ++i) {
    char c = s[i];
    bool ok = c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
              (i > from && c >= '0' && c <= '9');
    if (!ok) return false;
  }
  return true;
}

// "$name" standing for a whole value.
bool whole_param(const Json& v, std::string& name) {
  if (!v.is_string()) return false;
  const std::string& s = v.get_ref<const std::string&>();
  if (s.size() < 2 || s[0] != '$' || !is_param_name(s, 1, s.size())) return false;
  name = s.substr(1);
  return true;
}

// Holds references to the widgets, the reader and the problem list, so all three must outlive it.
// Output goes to the caller's `out`, which lets nested lists and inserts append to the same array.
class Expander {
 public:
  Expander(const Widgets& widgets, const InsertReader& insert, std::string file,
           std::vector<SourceProblem>& problems)
      : widgets_(widgets), insert_(insert), file_(std::move(file)), problems_(problems) {}

  // Expands a list of objects (instances, inserts and plain objects) into `out`.
  void objects(const Json& list, Json& out, const std::string& where, int depth = 0) {
    if (!list.is_array()) {
      problem(where, "must be a list of objects");
      return;
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
      const Json& item = list[i];
      const std::string at = where + "/" + std::to_string(i);
      if (item.is_array()) {
        // A widget's "$children" entry: the instance's own children, in its place.
        objects(item, out, at, depth + 1);
      } else if (!item.is_object()) {
        problem(at, "must be an object");
      } else if (item.contains("insert")) {
        insert(item, out, at, depth);
      } else {
        // An object that fails to expand has already recorded its problem and still takes its
        // place in the list, as an empty object.
        out.push_back(object(item, at, depth));
      }
    }
  }

 private:
  static constexpr int kMaxDepth = 32;

  void problem(const std::string& where, const std::string& message) {
    problems_.push_back({file_, 0, where + ": " + message});
  }

  // Splices the named file's "objects" into the same `out`, so they become siblings of the entries
  // around the insert. The rest of that file is not read here, and its objects draw on the widgets
  // of the scene being expanded.
  void insert(const Json& item, Json& out, const std::string& at, int depth) {
    if (item.size() != 1 || !item["insert"].is_string()) {
      problem(at, "an insert holds only \"insert\": \"<file>\"");
      return;
    }
    const std::string path = item["insert"].get<std::string>();
    // This limit ends a cycle of files: each insert goes one level deeper, so a file inserting
    // itself from depth 0 is read at depths 0 to 32 and refused at 33.
    if (depth > kMaxDepth) {
      problem(at, "inserts nest too deep (does " + path + " insert itself?)");
      return;
    }
    // An empty std::function throws when called, so having no reader counts as having no file.
    const Json* part = insert_ ? insert_(path) : nullptr;
    if (!part || !part->is_object() || !part->contains("objects")) {
      problem(at, "cannot insert " + path + ": no readable file with \"objects\"");
      return;
    }
    objects((*part)["objects"], out, at + "(" + path + ")", depth + 1);
  }

  Json object(const Json& item, const std::string& at, int depth) {
    if (depth > kMaxDepth) {
      problem(at, "widgets nest too deep (does a widget use itself?)");
      return Json::object();
    }
    Json o;
    if (item.contains("use")) {
      o = instance(item, at);
    } else {
      // Works on a copy, so erasing "with" leaves the source untouched.
      o = item;
      if (o.contains("with")) {
        problem(at, "\"with\" overrides a widget's fields, and this object uses no widget");
        o.erase("with");
      }
    }
    // The children may still hold "use" and "insert" entries, whether written in the scene or
    // brought in by the widget body. They are collected in a separate array because objects()
    // reads o["children"] while it appends.
    if (o.contains("children")) {
      Json kids = Json::array();
      objects(o["children"], kids, at + "/children", depth + 1);
      o["children"] = std::move(kids);
    }
    // Has to follow the expansion of the children: an id such as "ok_label" exists only once the
    // child's own widget has been filled in, and the patch finds children by id.
    if (item.contains("use") && item.contains("with")) patch(o, item["with"], at + "/with");
    return o;
  }

  Json instance(const Json& item, const std::string& at) {
    const std::string name = item["use"].is_string() ? item["use"].get<std::string>() : "";
    if (!widgets_.byName.contains(name)) {
      problem(at, "no widget named \"" + name + "\"");
      return Json::object();
    }
    const Json& w = widgets_.byName[name];
    // Arguments start from the non-null defaults and the instance's keys then overwrite them. A
    // null default declares a parameter without giving it a value. An instance's own null does
    // overwrite a default, and substitute() then leaves the value out.
    Json args = Json::object();
    for (auto it = w["params"].begin(); it != w["params"].end(); ++it)
      if (!it->is_null()) args[it.key()] = *it;
    // "children" has no special standing here: it is an argument like the others, accepted if the
    // widget declares it. Its entries go in unexpanded, and object() expands them afterwards.
    for (auto it = item.begin(); it != item.end(); ++it) {
      if (it.key() == "use" || it.key() == "with") continue;
      if (!w["params"].contains(it.key())) {
        problem(at, "widget " + name + " has no parameter \"" + it.key() + "\"");
        continue;
      }
      args[it.key()] = *it;
    }
    bool dropped = false;
    Json o = substitute(w["object"], args, at, name, dropped);
    if (dropped || !o.is_object()) return Json::object();
    return o;
  }

  // Puts the arguments in. `dropped` tells the caller to leave the value out.
  Json substitute(const Json& v, const Json& args, const std::string& at, const std::string& w,
                  bool& dropped) {
    dropped = false;
    std::string name;
    // The argument is returned as it is, keeping its JSON type, and is not searched for parameters
    // of its own.
    if (whole_param(v, name)) {
      // A parameter given as null is left out like one not given.
      if (args.contains(name) && !args[name].is_null()) return args[name];
      dropped = true;
      return nullptr;
    }
    if (v.is_string()) return interpolate(v.get<std::string>(), args, at, w);
    if (v.is_object()) {
      Json out = Json::object();
      bool any_dropped = false;
      for (auto it = v.begin(); it != v.end(); ++it) {
        bool d = false;
        Json x = substitute(*it, args, at, w, d);
        if (d)
          any_dropped = true;
        else
          out[it.key()] = std::move(x);
      }
      // An object whose every value was left out goes too ("transform": {"position": "$at"}).
      if (any_dropped && out.empty()) dropped = true;
      return out;
    }
    // Dropped entries shorten the array, but the array itself stays even when nothing is left in
    // it.
    if (v.is_array()) {
      Json out = Json::array();
      for (const Json& e : v) {
        bool d = false;
        Json x = substitute(e, args, at, w, d);
        if (!d) out.push_back(std::move(x));
      }
      return out;
    }
    // Numbers, booleans and a literal null pass through. Keeping the null matters for a nested
    // instance in a widget body, whose "with" uses it to remove a field.
    return v;
  }

  // Replaces each "${name}" and always gives a string: string arguments go in without quotes,
  // others as their JSON text. With id "ok", "${id}_label" has open 0 and close 4, so the name is
  // the 2 characters from 2, "ok" is appended, and the next pass adds "_label".
  std::string interpolate(const std::string& s, const Json& args, const std::string& at,
                          const std::string& w) {
    std::string out;
    std::size_t i = 0;
    while (i < s.size()) {
      auto open = s.find("${", i);
      // A missing "${" makes close npos too, so one test covers both that and an unclosed "${"; in
      // either case the rest of the string is copied unchanged.
      auto close = open == std::string::npos ? open : s.find('}', open);
      if (close == std::string::npos) {
        out += s.substr(i);
        break;
      }
      out += s.substr(i, open - i);
      const std::string name = s.substr(open + 2, close - open - 2);
      if (!args.contains(name)) {
        problem(at, "widget " + w + " needs \"" + name + "\" for \"" + s + "\"");
      } else {
        const Json& a = args[name];
        out += a.is_string() ? a.get<std::string>() : a.dump();
      }
      // Continues after the brace in the source string, so text that came from an argument is not
      // scanned again.
      i = close + 1;
    }
    return out;
  }

  // Field overrides: keys replace (null removes), objects merge, "components" are addressed by
  // their type and "children" by their id.
  void patch(Json& o, const Json& p, const std::string& at) {
    if (!p.is_object()) {
      problem(at, "must be an object of fields");
      return;
    }
    for (auto it = p.begin(); it != p.end(); ++it) {
      const std::string& key = it.key();
      const std::string here = at + "/" + key;
      if (key == "components" || key == "children") {
        if (!it->is_object()) {
          problem(here, "must be an object keyed by component type or child id");
          continue;
        }
        Json& list = o[key];
        if (!list.is_array()) list = Json::array();
        const char* field = key == "components" ? "type" : "id";
        for (auto c = it->begin(); c != it->end(); ++c) {
          // Takes the first entry whose type or id matches; a later duplicate is left alone.
          auto found = std::find_if(list.begin(), list.end(), [&](const Json& e) {
            return e.is_object() && e.value(field, std::string()) == c.key();
          });
          if (found != list.end()) {
            if (c->is_null())
              list.erase(found);
            else
              patch(*found, *c, here + "/" + c.key());
          } else if (key == "components" && c->is_object()) {
            // A component type not in the list yet is appended. Building it through patch() means
            // null fields are left out of it instead of being stored.
            Json fresh = {{"type", c.key()}};
            patch(fresh, *c, here + "/" + c.key());
            list.push_back(std::move(fresh));
          } else {
            problem(here, "no child with id \"" + c.key() + "\"");
          }
        }
      } else if (it->is_null()) {
        o.erase(key);
      } else if (it->is_object() && o.contains(key) && o[key].is_object()) {
        patch(o[key], *it, here);
      } else {
        // Arrays are replaced whole, not merged: a "size_delta" of [4, 4] takes the place of [10,
        // 10].
        o[key] = *it;
      }
    }
  }

  const Widgets& widgets_;
  const InsertReader& insert_;
  std::string file_;
  std::vector<SourceProblem>& problems_;
};

// Every "$param" and "${param}" a widget body names, for the check against its declaration.
void params_used(const Json& v, std::vector<std::string>& out) {
  std::string name;
  if (whole_param(v, name)) {
    out.push_back(name);
  } else if (v.is_string()) {
    const std::string& s = v.get_ref<const std::string&>();
    for (auto open = s.find("${"); open != std::string::npos; open = s.find("${", open + 2)) {
      auto close = s.find('}', open);
      if (close == std::string::npos) break;
      out.push_back(s.substr(open + 2, close - open - 2));
    }
  } else if (v.is_structured()) {
    for (const Json& e : v) params_used(e, out);
  }
}

// A file that cannot be opened gives an empty string, which Json::parse rejects, so generate_ui
// reports it like any malformed file.
std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

// Checks each definition once, whether or not a scene uses it, and keeps the first of two with the
// same name. Bodies are stored unexpanded, so a widget may use one defined after it. Unknown keys
// and undeclared parameters are reported, yet the widget is still added.
void add_widgets(Widgets& widgets, const Json& defs, const std::string& file,
                 std::vector<SourceProblem>& problems) {
  if (!defs.is_object()) {
    problems.push_back({file, 0, "\"widgets\" must be an object of widgets by name"});
    return;
  }
  for (auto it = defs.begin(); it != defs.end(); ++it) {
    const std::string& name = it.key();
    const Json& w = *it;
    if (widgets.byName.contains(name)) {
      problems.push_back({file, 0, "widget " + name + " is defined twice"});
      continue;
    }
    if (!w.is_object() || !w.contains("object") || !w["object"].is_object()) {
      problems.push_back({file, 0, "widget " + name + " needs an \"object\""});
      continue;
    }
    Json params = w.value("params", Json::object());
    if (!params.is_object()) {
      problems.push_back({file, 0, "widget " + name + ": \"params\" must be an object"});
      continue;
    }
    for (auto k = w.begin(); k != w.end(); ++k)
      if (k.key() != "params" && k.key() != "object" && k.key() != "about")
        problems.push_back({file, 0, "widget " + name + ": unknown key \"" + k.key() + "\""});
    std::vector<std::string> used;
    params_used(w["object"], used);
    for (const std::string& p : used)
      if (!params.contains(p))
        problems.push_back(
            {file, 0, "widget " + name + " uses \"" + p + "\", which is not in its params"});
    // Stores both keys even when the source gave no "params", because instance() indexes them
    // without checking.
    widgets.byName[name] = {{"params", params}, {"object", w["object"]}};
  }
}

Json expand_scene(const Json& source, const Widgets& shared, const InsertReader& insert,
                  const std::string& file, std::vector<SourceProblem>& problems) {
  // A copy, so widgets defined in one scene do not reach the next. They are added before the loop,
  // so the place of "widgets" in the source does not matter.
  Widgets widgets = shared;
  if (source.contains("widgets")) add_widgets(widgets, source["widgets"], file, problems);
  Expander x(widgets, insert, file, problems);
  Json scene = Json::object();
  for (auto it = source.begin(); it != source.end(); ++it) {
    if (it.key() == "widgets") continue;
    if (it.key() == "objects" || it.key() == "templates") {
      Json out = Json::array();
      x.objects(*it, out, it.key());
      scene[it.key()] = std::move(out);
    } else {
      problems.push_back({file, 0, "unknown key \"" + it.key() + "\" in a scene source"});
    }
  }
  return scene;
}

// Returns an empty map, with no problem recorded, when there is no ui/scenes folder. A scene that
// parses is written out even if expanding it recorded problems.
std::map<std::string, std::string> generate_ui(const std::string& content_dir,
                                               std::vector<SourceProblem>& problems) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> out;
  const fs::path ui = fs::path(content_dir) / "ui";
  if (!fs::is_directory(ui / "scenes")) return out;

  auto parse = [&](const fs::path& p, const std::string& display, Json& into) {
    try {
      into = Json::parse(slurp(p));
      return true;
    } catch (const std::exception& ex) {
      problems.push_back({display, 1, std::string("not readable JSON: ") + ex.what()});
      return false;
    }
  };

  Widgets shared;
  Json lib;
  if (fs::exists(ui / "widgets.json") && parse(ui / "widgets.json", "ui/widgets.json", lib))
    add_widgets(shared, lib.value("widgets", Json::object()), "ui/widgets.json", problems);

  // Each inserted file is loaded at most once per run. An empty pointer means not tried yet, a
  // null Json means tried and failed. The Json values stay put on the heap, so the pointers handed
  // to the Expander hold until this function returns.
  std::map<std::string, std::unique_ptr<Json>> parts;
  InsertReader insert = [&](const std::string& rel) -> const Json* {
    auto& slot = parts[rel];
    if (!slot) {
      slot = std::make_unique<Json>();
      const fs::path p = ui / rel;
      // The path tests come first, so a refused path never gets as far as being parsed. Any ".."
      // in the text is refused, even inside a file name.
      if (rel.find("..") != std::string::npos || fs::path(rel).is_absolute() || !fs::exists(p) ||
          !parse(p, "ui/" + rel, *slot))
        *slot = nullptr;
    }
    return slot->is_null() ? nullptr : slot.get();
  };

  std::vector<fs::path> files;
  for (const auto& f : fs::directory_iterator(ui / "scenes"))
    if (f.path().extension() == ".json") files.push_back(f.path());
  // directory_iterator gives no fixed order; sorting makes the problems come out in the same order
  // each run.
  std::sort(files.begin(), files.end());
  for (const fs::path& f : files) {
    const std::string display = "ui/scenes/" + f.filename().string();
    Json source;
    if (!parse(f, display, source)) continue;
    Json scene = expand_scene(source, shared, insert, display, problems);
    out["scenes/" + f.filename().string()] = write_json(scene);
  }
  return out;
}

}  // namespace housegen

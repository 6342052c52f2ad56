/*
 * Loads a build's settings and shared assets from JSON, collecting faults as LoadProblem records
 * instead of throwing, so one run can report many of them. Each loader goes through
 * read_json_file, checks the shape of what it got, and applies the good entries while it reports
 * the bad ones. For that reason a caller has to look at the problem list as well as at a returned
 * true. Shared assets are created first and filled in afterwards, which lets them name each other
 * in either direction. The prefix table in prefixes() decides the keys under which they are stored
 * and later found.
 */
#include "engine/scene/content.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "engine/scene/value_json.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

// The table is built on first use, so set_asset_prefix works even from the initialiser of a global
// object. The std::less<> comparator lets asset_prefix look up a string_view without making a
// std::string first.
std::map<std::string, std::string, std::less<>>& prefixes() {
  static std::map<std::string, std::string, std::less<>> table = {{"AudioClip", "clip"},
                                                                  {"Sprite", "sprite"},
                                                                  {"Material", "material"},
                                                                  {"AnimationClip", "anim"},
                                                                  {"CameraPath", "anim"}};
  return table;
}

}  // namespace

std::string display_path(const fs::path& file, const fs::path& root) {
  if (!root.empty()) {
    // This compares path text only and never follows links on disk. With the root "game",
    // "game/scenes/a.json" becomes "scenes/a.json", while "lib/a.json" would become
    // "../lib/a.json" and is therefore returned as given. The result is empty when one path is
    // absolute and the other relative, which also falls through to the full path.
    fs::path rel = file.lexically_normal().lexically_relative(root.lexically_normal());
    if (!rel.empty() && *rel.begin() != "..") return rel.generic_string();
  }
  return file.generic_string();
}

bool read_json_file(const fs::path& file, const std::string& display, Json& out,
                    std::vector<LoadProblem>& problems) {
  std::error_code ec;
  // The error_code overload reports failure through its result instead of throwing. A folder and a
  // missing file get the same message.
  if (!fs::is_regular_file(file, ec)) {
    problems.push_back({display, "", "The file does not exist or is not a regular file."});
    return false;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    problems.push_back({display, "", "The file cannot be read."});
    return false;
  }
  std::stringstream buffer;
  buffer << in.rdbuf();
  try {
    out = Json::parse(buffer.str());
  } catch (const Json::exception& e) {  // parse_error, or out_of_range for a number past double
    std::string what = e.what();
    // The library starts its messages with a tag such as "[json.exception.parse_error.101] ".
    // Cutting after the first "] " leaves only the readable part, and a message without that mark
    // stays whole.
    if (auto close = what.find("] "); close != std::string::npos) what = what.substr(close + 2);
    problems.push_back({display, "", "The file is not valid JSON: " + what + "."});
    return false;
  }
  return true;
}

// ---- build.json ---------------------------------------------------------------------------

int Build::index_of(std::string_view name) const {
  // The first match wins, so when two scenes share a name the later one can be reached by its
  // index only.
  for (std::size_t i = 0; i < scenes.size(); ++i)
    if (scenes[i].name == name) return static_cast<int>(i);
  return -1;
}

bool read_build(const fs::path& file, Build& build, std::vector<LoadProblem>& problems) {
  // Starting from an empty Build keeps scenes of an earlier read from surviving a failed one. The
  // file and root are set before anything can fail.
  build = Build{};
  build.file = file;
  build.root = file.parent_path();
  const std::string display = file.filename().string();
  Json doc;
  if (!read_json_file(file, display, doc, problems)) return false;
  if (!doc.is_object()) {
    problems.push_back({display, "", "A build file must be an object with \"scenes\"."});
    return false;
  }
  // A missing key is not a problem: the default name is tried, and the path stays empty if nothing
  // is there. A path that is spelled out must exist, but it is kept in `out` even when the check
  // reports it.
  auto optional_path = [&](const char* key, fs::path& out) {
    if (!doc.contains(key)) {
      std::error_code ec;
      fs::path fallback = build.root / (std::string(key) == "project" ? "project.json" : "assets");
      if (fs::exists(fallback, ec)) out = fallback;
      return;
    }
    const Json& v = doc[key];
    if (!v.is_string()) {
      problems.push_back({display, pointer_append("", key),
                          in_quotes(key) + " must be a path relative to the build file."});
      return;
    }
    out = build.root / v.get<std::string>();
    std::error_code ec;
    if (!fs::exists(out, ec))
      problems.push_back(
          {display, pointer_append("", key),
           "There is no " + in_quotes(v.get<std::string>()) + " beside the build file."});
  };
  // Unknown keys are reported, yet reading goes on so that the remaining entries are checked too.
  for (auto& [key, v] : doc.items())
    if (key != "project" && key != "assets" && key != "scenes")
      problems.push_back({display, pointer_append("", key),
                          in_quotes(key) + " is not an entry of a build; a build has scenes, "
                                           "project and assets."});
  optional_path("project", build.project);
  optional_path("assets", build.assets);
  // Without a list of scenes there is nothing to index, so this ends the read with false. Faults
  // inside single entries do not.
  if (!doc.contains("scenes") || !doc["scenes"].is_array()) {
    problems.push_back({display, "/scenes", "A build needs \"scenes\", a list of scene files."});
    return false;
  }
  const Json& scenes = doc["scenes"];
  for (std::size_t i = 0; i < scenes.size(); ++i) {
    const Json& entry = scenes[i];
    const std::string p = pointer_append("/scenes", i);
    BuildScene scene;
    // Two forms are accepted: a plain path, or an object with "file" and perhaps "name". The size
    // test turns away extra keys: two entries are allowed with a name and one without, so {"file":
    // ..., "index": 3} is refused.
    if (entry.is_string()) {
      scene.file = build.root / entry.get<std::string>();
      scene.name = scene.file.stem().string();
    } else if (entry.is_object() && entry.contains("file") && entry["file"].is_string() &&
               (!entry.contains("name") || entry["name"].is_string()) &&
               entry.size() == (entry.contains("name") ? 2u : 1u)) {
      scene.file = build.root / entry["file"].get<std::string>();
      scene.name =
          entry.contains("name") ? entry["name"].get<std::string>() : scene.file.stem().string();
    } else {
      problems.push_back(
          {display, p, "A scene entry must be a file path or {\"name\": ..., \"file\": ...}."});
      // A bad entry still takes its place in the list, because a scene's build index is its
      // position. The third entry, for example, becomes "#2". Its file stays empty, which skips
      // the existence check below.
      scene.name = "#" + std::to_string(i);
    }
    std::error_code ec;
    if (!scene.file.empty() && !fs::is_regular_file(scene.file, ec))
      problems.push_back(
          {display, p,
           "The scene file " + in_quotes(build.display(scene.file)) + " does not exist."});
    // The check has to run before push_back, or each scene would find itself. It compares final
    // names, so "a/menu.json" and "b/menu.json" clash unless one of them is given a name.
    if (build.index_of(scene.name) >= 0)
      problems.push_back(
          {display, p, "The build already has a scene named " + in_quotes(scene.name) + "."});
    build.scenes.push_back(std::move(scene));
  }
  return true;
}

// ---- project.json -------------------------------------------------------------------------

void read_project(const fs::path& file, const fs::path& root, LayerTable& layers,
                  std::vector<LoadProblem>& problems) {
  const std::string display = display_path(file, root);
  Json doc;
  if (!read_json_file(file, display, doc, problems)) return;
  if (!doc.is_object()) {
    problems.push_back({display, "", "A project file must be an object with layers and tags."});
    return;
  }
  for (auto& [key, v] : doc.items()) {
    const std::string p = pointer_append("", key);
    if (key == "layers") {
      if (!v.is_object()) {
        problems.push_back({display, p, "\"layers\" must map layer names to numbers 0 to 31."});
        continue;
      }
      // Maps each number to the layer name that claimed it, so that a clash can name both layers.
      // The first claim is kept and the later one is not applied.
      std::map<int, std::string> used;
      for (auto& [name, index] : v.items()) {
        const std::string lp = pointer_append(p, name);
        // The type test comes first so that the range test compares numbers, and 5.0 is refused
        // because it is not stored as an integer. The range is tested on the JSON value, before
        // get<int>() could narrow a huge number into range.
        if (!index.is_number_integer() || index < 0 || index > 31) {
          problems.push_back(
              {display, lp, "The layer " + in_quotes(name) + " must have a number from 0 to 31."});
          continue;
        }
        int i = index.get<int>();
        if (auto it = used.find(i); it != used.end()) {
          problems.push_back({display, lp,
                              "The layers " + in_quotes(it->second) + " and " + in_quotes(name) +
                                  " both have the number " + std::to_string(i) + "."});
          continue;
        }
        used[i] = name;
        layers.set_name(i, name);
      }
    } else if (key == "tags") {
      if (!v.is_array()) {
        problems.push_back({display, p, "\"tags\" must be a list of tag names."});
        continue;
      }
      for (std::size_t i = 0; i < v.size(); ++i) {
        // The type must be tested before get_ref, which throws when the value is not a string.
        if (!v[i].is_string() || v[i].get_ref<const std::string&>().empty()) {
          problems.push_back({display, pointer_append(p, i), "A tag must be a non-empty string."});
          continue;
        }
        layers.add_tag(v[i].get<std::string>());
      }
    } else {
      problems.push_back({display, p,
                          in_quotes(key) + " is not an entry of a project; a project "
                                           "has layers and tags."});
    }
  }
}

// ---- shared assets ------------------------------------------------------------------------

std::string asset_prefix(std::string_view type_name) {
  auto it = prefixes().find(type_name);
  return it == prefixes().end() ? "asset" : it->second;
}

// Adds or replaces a prefix for keys made from now on. Assets already in a store keep their old
// keys, so a prefix should be set before assets of that type are loaded.
void set_asset_prefix(std::string type_name, std::string prefix) {
  prefixes()[std::move(type_name)] = std::move(prefix);
}

std::string asset_key(const AssetStore& store, const Object& asset) {
  if (auto* a = dynamic_cast<const Asset*>(&asset)) {
    // Tries the key that load_shared_assets would have used, such as "clip:Door", and accepts it
    // only if this very object is stored there, since another asset may hold that key.
    if (a->type()) {
      std::string key = asset_prefix(a->type()->name) + ":" + a->name();
      if (store.find(key) == a) return key;
    }
    // An asset stored under some other key, for instance from before a prefix changed, is found by
    // searching every key.
    for (const std::string& key : store.keys())
      if (store.find(key) == a) return key;
  }
  return {};
}

Object* AssetReferences::resolve(std::string_view text, std::string& why) const {
  // A leading "@" marks a reference to a scene object, as in resolve_reference. It is turned away
  // before the store is asked, so the message gives the real reason.
  if (!text.empty() && text[0] == '@') {
    why = "a shared asset cannot refer to objects in a scene";
    return nullptr;
  }
  if (Asset* a = store_.find(text)) return a;
  why = "there is no shared asset " + in_quotes(text);
  return nullptr;
}

Json AssetReferences::name_of(const Object& object) const {
  std::string key = asset_key(store_, object);
  if (!key.empty()) return key;
  // An object with no key in the store is written as a JSON object instead of a string, so it
  // cannot be mistaken for a key.
  return Json{{"object", std::string(object.object_name())}};
}

void load_shared_assets(const fs::path& dir, const fs::path& root, AssetStore& store,
                        std::vector<LoadProblem>& problems) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) {
    problems.push_back({display_path(dir, root), "", "The shared-asset folder does not exist."});
    return;
  }
  std::vector<fs::path> files;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::end(it);
       it.increment(ec))
    if (it->is_regular_file() && it->path().extension() == ".json") files.push_back(it->path());
  // The order in which a folder is walked is unspecified. Sorting makes the order of loading
  // repeatable, and with it the choice of which of two duplicates counts as the first.
  std::sort(files.begin(), files.end());

  // An asset that exists but has no field values yet. The json pointer leads into a document owned
  // by `docs`, so `docs` must outlive the second pass.
  struct Pending {
    Asset* asset;
    const Json* json;
    std::string file;
    std::string pointer;
  };
  // Each document sits behind its own pointer, so growing this vector does not move the JSON that
  // `entries` and `pending` point into.
  std::vector<std::unique_ptr<Json>> docs;
  std::vector<Pending> pending;
  std::map<std::string, std::string> seen;  // key -> where
  for (const fs::path& path : files) {
    const std::string display = display_path(path, root);
    auto doc = std::make_unique<Json>();
    if (!read_json_file(path, display, *doc, problems)) continue;
    std::vector<std::pair<const Json*, std::string>> entries;
    // The key "assets" alone decides that a file is a list. A single asset therefore cannot have a
    // top-level field of that name.
    if (doc->is_object() && doc->contains("assets")) {
      const Json& list = (*doc)["assets"];
      if (!list.is_array() || doc->size() != 1) {
        problems.push_back({display, "", "A file of several assets must be {\"assets\": [...]}."});
        continue;
      }
      for (std::size_t i = 0; i < list.size(); ++i)
        entries.emplace_back(&list[i], pointer_append("/assets", i));
    } else {
      entries.emplace_back(doc.get(), "");
    }
    for (auto& [entry, p] : entries) {
      if (!entry->is_object() || !entry->contains("type") || !(*entry)["type"].is_string() ||
          !entry->contains("name") || !(*entry)["name"].is_string() ||
          (*entry)["name"].get_ref<const std::string&>().empty()) {
        problems.push_back({display, p,
                            "An asset must be an object with a \"type\" and a "
                            "non-empty \"name\"."});
        continue;
      }
      const std::string& type_name = (*entry)["type"].get_ref<const std::string&>();
      const std::string& name = (*entry)["name"].get_ref<const std::string&>();
      const TypeInfo* type = types().find(type_name);
      if (!type) {
        problems.push_back({display, pointer_append(p, "type"),
                            "There is no asset type named " + in_quotes(type_name) + "."});
        continue;
      }
      if (type->category != TypeCategory::Asset || !type->create_asset) {
        problems.push_back({display, pointer_append(p, "type"),
                            in_quotes(type_name) + " is not an asset type that data can create."});
        continue;
      }
      std::string key = asset_prefix(type_name) + ":" + name;
      std::string where = display + "#" + p;
      // `seen` covers this call and can say where the first definition is; the store also knows
      // assets added earlier, but not their place. Since each key in `seen` is in the store too,
      // this test must come first to give the fuller message.
      if (auto it = seen.find(key); it != seen.end()) {
        problems.push_back(
            {display, pointer_append(p, "name"),
             "The shared asset " + in_quotes(key) + " is already defined at " + it->second + "."});
        continue;
      }
      if (store.find(key)) {
        problems.push_back({display, pointer_append(p, "name"),
                            "The shared asset " + in_quotes(key) + " is already loaded."});
        continue;
      }
      seen[key] = where;
      auto asset = type->create_asset();
      asset->set_name(name);
      Asset& added = store.add(key, std::move(asset));
      pending.push_back({&added, entry, display, p});
    }
    docs.push_back(std::move(doc));
  }
  // Fields go in once every asset exists, so assets can refer to each other.
  AssetReferences refs(store);
  for (const Pending& p : pending) {
    std::vector<ValueProblem> found;
    ValueReader reader(refs, found);
    reader.read_object_fields(*p.asset, *p.json, p.pointer, {"type", "name"});
    // The reader knows only the pointer and the message, so the file name is added here.
    for (auto& f : found) problems.push_back({p.file, f.pointer, f.message});
  }
}

}  // namespace engine

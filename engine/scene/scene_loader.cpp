/*
 * Builds a scene from a JSON file and its includes in small steps, so that loading can be spread
 * over many calls to step(). Parsing reads all files and counts the work, building creates objects
 * and components from a stack of tasks, and binding fills in component fields once every id is
 * known. Root objects stay inactive until activate(), and a single problem makes finish() throw
 * the whole staged scene away. Tasks and binds hold raw pointers into the JSON owned by files_, so
 * those documents must stay unchanged and in place until the work is done.
 */
#include "engine/scene/scene_loader.h"

#include <algorithm>

#include "engine/scene/value_json.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

// Strings, arrays and objects are described in words; numbers, true, false and null appear as
// their JSON text, such as 3.5 or null.
std::string describe_briefly(const Json& j) {
  if (j.is_string()) return "the text " + in_quotes(j.get_ref<const std::string&>());
  if (j.is_array()) return "an array";
  if (j.is_object()) return "an object";
  return j.dump();
}

// An "include" key is enough to count as an include, even beside other keys. scan_array reports
// such a mix, so the entry is never built as an object.
bool is_include(const Json& entry) { return entry.is_object() && entry.contains("include"); }

// References while staging: ids of this scene's files and the shared assets.
class StagingReferences : public ReferenceResolver {
 public:
  // Keeps references, not copies, so ids added after construction are visible as well.
  StagingReferences(const SceneIds& ids, const AssetStore& assets) : ids_(ids), assets_(assets) {}

  Object* resolve(std::string_view text, std::string& why) const override {
    return resolve_reference(
        text,
        [&](const std::string& id) -> GameObject* {
          auto it = ids_.find(id);
          return it == ids_.end() ? nullptr : it->second.get();
        },
        assets_, why);
  }

  Json name_of(const Object& object) const override {
    return Json{{"object", std::string(object.object_name())}};
  }

 private:
  const SceneIds& ids_;
  const AssetStore& assets_;
};

}  // namespace

// Understands three forms: "clip:Door" is a key in the asset store, "@door" is the object with
// that id, and "@door:Door" is a component on that object. `why` is written only when the result
// is null.
Object* resolve_reference(std::string_view text,
                          const std::function<GameObject*(const std::string&)>& find_id,
                          const AssetStore& assets, std::string& why) {
  if (text.empty() || text[0] != '@') {
    if (Asset* a = assets.find(text)) return a;
    why = "there is no shared asset " + in_quotes(text);
    return nullptr;
  }
  std::string_view body = text.substr(1);
  auto colon = body.find(':');
  // Without a colon, find gives npos and substr takes the whole body as the id. Splitting at the
  // first colon is why build_one refuses ids that contain one.
  std::string id(body.substr(0, colon));
  GameObject* go = find_id(id);
  if (!go) {
    why = "no object in this scene has the id " + in_quotes(id);
    return nullptr;
  }
  if (colon == std::string_view::npos) return go;
  std::string_view type_name = body.substr(colon + 1);
  const TypeInfo* type = types().find(type_name);
  if (!type) {
    why = "there is no component type named " + in_quotes(type_name);
    return nullptr;
  }
  // The test is is_a and not equality, so the type found need not be exactly the one named. If
  // several components match, the first in the object's list is taken.
  for (auto& c : go->components())
    if (c->type() && c->type()->is_a(*type)) return c.get();
  why = "the object " + in_quotes(id) + " has no " + std::string(type_name) + " component";
  return nullptr;
}

struct SceneLoader::File {
  fs::path path;
  std::string display;
  Json json;
  // Set once the file has parsed as an object. Later problems inside the file do not clear it, so
  // its objects are still built and checked.
  bool ok = false;
  std::unordered_map<const Json*, File*> includes;  // include entry -> its file (null: broken)
};

// One object waiting to be built. The loader works from a stack of these instead of recursing,
// which lets step() stop between any two objects.
struct SceneLoader::Task {
  const Json* json;
  File* file;
  std::string pointer;
  Ref<GameObject> parent;
  // Tells a root object from one whose parent has been destroyed, since `parent` gives null in
  // both cases.
  bool has_parent;
  bool is_template;
};

// A component that has been created but whose fields are still unread.
struct SceneLoader::Bind {
  Ref<Component> component;
  const TypeInfo* type;
  const Json* json;
  File* file;
  std::string pointer;
};

SceneLoader::SceneLoader(World& world, SceneSource source)
    : world_(&world), source_(std::move(source)) {}

// A loader that goes away before activation takes its staged objects with it; after activation the
// scene is left alone.
SceneLoader::~SceneLoader() {
  if (!activated_) discard();
}

// Recording a problem also decides the outcome, because finish() discards the scene if the list is
// not empty.
void SceneLoader::problem(const File& file, const std::string& pointer, std::string message) {
  problems_.push_back({file.display, pointer, std::move(message)});
}

// The scene is created on first need, so a main file that cannot be read never adds one to the
// world.
Scene& SceneLoader::staged_scene() {
  if (!scene_) scene_ = &world_->create_scene(source_.name, source_.build_index);
  return *scene_;
}

// Holds the top-level templates under one inactive object. It is not entered in roots_, so
// activate() does not switch it on.
GameObject& SceneLoader::templates_root() {
  if (!templates_) {
    templates_ = &world_->create_object("[templates]", nullptr, &staged_scene());
    templates_->set_active(false);
  }
  return *templates_;
}

float SceneLoader::progress() const {
  if (finished()) return 1.0f;
  // The lower bound of 1 avoids dividing by zero before anything is counted. The upper bound is
  // needed because build_one counts list entries that scan_array left out: one file with the list
  // [{}, 5] has a total of 2 but reaches 3.
  return std::min(1.0f,
                  static_cast<float>(done_) / static_cast<float>(std::max<std::size_t>(total_, 1)));
}

bool SceneLoader::step(std::size_t budget) {
  while (budget > 0 && stage_ != Stage::Done) {
    switch (stage_) {
      case Stage::Parse:
        parse_all();
        // All files are parsed in one go, whatever the budget. The cost is capped because the
        // budget is unsigned: five files against a budget of 3 must leave 0, not wrap round to a
        // huge number.
        budget -= std::min(budget, std::max<std::size_t>(files_.size(), 1));
        break;
      case Stage::Build: {
        // Changing stage costs no budget, so the loop goes straight on to binding.
        if (tasks_.empty()) {
          stage_ = Stage::Bind;
          break;
        }
        // The task must be moved out before it is built: build_one pushes the children onto
        // tasks_, which may reallocate the vector.
        Task task = std::move(tasks_.back());
        tasks_.pop_back();
        build_one(task);
        --budget;
        break;
      }
      case Stage::Bind:
        // Finishing happens on a pass of its own. If the last bind uses up the budget, step()
        // still returns false, and the next call with a budget above zero finishes.
        if (next_bind_ == binds_.size()) {
          finish();
          break;
        }
        bind_one(binds_[next_bind_++]);
        --budget;
        break;
      case Stage::Done:
        break;
    }
  }
  return finished();
}

// ---- reading the files --------------------------------------------------------------------

void SceneLoader::parse_all() {
  std::vector<fs::path> chain;
  total_ = 0;
  main_ = parse_file(source_.file, chain, nullptr, "");
  // The files are already read at this point, so they count as done and are added to the total as
  // well. scan_array has counted the objects and components.
  done_ = files_.size();
  total_ += files_.size();
  stage_ = Stage::Build;
  if (main_ && main_->ok) push_file(*main_, nullptr, true, true);
}

// Never returns null: a file that fails comes back with ok still false. `from` is the including
// file, or null for the main file.
SceneLoader::File* SceneLoader::parse_file(const fs::path& path, std::vector<fs::path>& chain,
                                           const File* from, const std::string& from_pointer) {
  auto owned = std::make_unique<File>();
  File& file = *owned;
  // Stored before any check, so that even a broken file has an owner and is counted. The File
  // itself does not move, which keeps `file` valid while nested includes add more entries.
  files_.push_back(std::move(owned));
  file.path = path;
  file.display = display_path(path, source_.root);
  std::error_code ec;
  // A missing include is reported at the entry that names it, where it can be corrected. A missing
  // main file has no such place and is left to read_json_file.
  if (from && !fs::is_regular_file(path, ec)) {
    problem(*from, from_pointer,
            "The included file " + in_quotes(file.display) + " does not exist.");
    return &file;
  }
  if (!read_json_file(path, file.display, file.json, problems_)) return &file;
  if (!file.json.is_object()) {
    problem(file, "",
            "A scene file must be an object with \"objects\" and \"templates\", not " +
                describe_briefly(file.json) + ".");
    return &file;
  }
  file.ok = true;
  for (auto& [key, value] : file.json.items())
    if (key != "objects" && key != "templates")
      problem(file, pointer_append("", key),
              in_quotes(key) +
                  " is not an entry of a scene file; a "
                  "scene file has objects and templates.");
  // The chain holds only the files being read at this moment, from the main file down to this one.
  // Because the entry is removed afterwards, a file may be included twice side by side, but not
  // inside itself.
  chain.push_back(fs::weakly_canonical(path, ec));
  for (const char* key : {"objects", "templates"})
    if (file.json.contains(key)) scan_array(file.json[key], file, pointer_append("", key), chain);
  chain.pop_back();
  return &file;
}

void SceneLoader::scan_array(const Json& array, File& file, const std::string& pointer,
                             std::vector<fs::path>& chain) {
  if (!array.is_array()) {
    problem(file, pointer, "This must be a list of objects, not " + describe_briefly(array) + ".");
    return;
  }
  for (std::size_t i = 0; i < array.size(); ++i) {
    const Json& entry = array[i];
    const std::string p = pointer_append(pointer, i);
    if (is_include(entry)) {
      // Recorded as null first, so an include refused below is known to be broken and push_array
      // passes over it.
      file.includes[&entry] = nullptr;
      if (entry.size() != 1 || !entry["include"].is_string()) {
        problem(file, p,
                "An include must be {\"include\": \"path/to/file.json\"} and nothing "
                "else.");
        continue;
      }
      const std::string& name = entry["include"].get_ref<const std::string&>();
      // The path is relative to the including file, not to the build root. In "scenes/a.json",
      // "parts/door.json" means "scenes/parts/door.json".
      fs::path target = file.path.parent_path() / name;
      std::error_code ec;
      fs::path canonical = fs::weakly_canonical(target, ec);
      // If a.json includes b.json and b.json includes a.json, the chain is a, b when a turns up
      // again, and the recursion stops here. Canonical paths make different spellings of one file
      // compare equal.
      if (std::find(chain.begin(), chain.end(), canonical) != chain.end()) {
        problem(file, pointer_append(p, "include"),
                "Including " + in_quotes(name) + " here would include the file in itself.");
        continue;
      }
      file.includes[&entry] = parse_file(target, chain, &file, pointer_append(p, "include"));
      continue;
    }
    if (!entry.is_object()) continue;  // reported when it is built
    // One unit for the object and one for each component. build_one, add_components and bind_one
    // count done_ in the same units, so a change to one side needs a change to the other.
    ++total_;
    if (entry.contains("components")) {
      if (entry["components"].is_array())
        total_ += entry["components"].size();
      else
        problem(file, pointer_append(p, "components"),
                "\"components\" must be a list of components, not " +
                    describe_briefly(entry["components"]) + ".");
    }
    // Goes down through all children, so includes at any depth are loaded before building starts.
    // A "children" value that is not a list is reported by this call, and build_one relies on
    // that.
    if (entry.contains("children"))
      scan_array(entry["children"], file, pointer_append(p, "children"), chain);
  }
}

void SceneLoader::push_file(File& file, GameObject* parent, bool objects, bool templates) {
  if (!file.ok) return;
  // A stack: templates go first so that they are built after the objects.
  if (templates && file.json.contains("templates"))
    push_array(file.json["templates"], file, "/templates", nullptr, true);
  if (objects && file.json.contains("objects"))
    push_array(file.json["objects"], file, "/objects", parent, false);
}

void SceneLoader::push_array(const Json& array, File& file, const std::string& pointer,
                             GameObject* parent, bool is_template) {
  if (!array.is_array()) return;
  // Tasks are popped from the back, so pushing in reverse builds the entries in file order.
  // Testing before the decrement keeps the unsigned counter from wrapping: a size of 3 visits 2,
  // 1, 0 and an empty list visits nothing.
  for (std::size_t n = array.size(); n-- > 0;) {
    const Json& entry = array[n];
    if (is_include(entry)) {
      auto it = file.includes.find(&entry);
      if (it == file.includes.end() || !it->second || !it->second->ok) continue;
      File& inc = *it->second;
      // Templates of an included file get no parent, even when the include stands among an
      // object's children. They are pushed before its objects and so are built after them.
      if (inc.json.contains("templates"))
        push_array(inc.json["templates"], inc, "/templates", nullptr, true);
      // The included objects take the place of the include and inherit its parent. A list of A, an
      // include of B and C, and D is built as A, B, C, D.
      if (inc.json.contains("objects"))
        push_array(inc.json["objects"], inc, "/objects", parent, is_template);
      continue;
    }
    tasks_.push_back(Task{&entry, &file, pointer_append(pointer, n), Ref<GameObject>(parent),
                          parent != nullptr, is_template});
  }
}

// ---- building the objects -----------------------------------------------------------------

void SceneLoader::build_one(const Task& task) {
  const Json& j = *task.json;
  File& file = *task.file;
  const std::string& p = task.pointer;
  // Counted before any check, so entries that turn out to be bad still move the progress on.
  ++done_;
  if (!j.is_object()) {
    problem(file, p,
            "An entry of a list of objects must be an object or an include, not " +
                describe_briefly(j) + ".");
    return;
  }
  GameObject* parent = task.parent.get();
  if (task.has_parent && !parent) return;  // its parent is gone: something destroyed it
  // Only a top-level template comes here without a parent; objects below it already have one.
  if (!parent && task.is_template) parent = &templates_root();

  // The complete list of accepted keys. A new entry must be added here as well as read below, or
  // scenes that use it will be refused.
  static constexpr std::string_view kKeys[] = {"id",     "name",      "tag",        "layer",
                                               "active", "transform", "components", "children"};
  for (auto& [key, value] : j.items())
    if (std::find(std::begin(kKeys), std::end(kKeys), key) == std::end(kKeys))
      problem(file, pointer_append(p, key),
              in_quotes(key) +
                  " is not an entry of an object; an object has id, name, tag, layer, "
                  "active, transform, components and children.");

  // Stays in use when the name has the wrong type. The object is created all the same, so the rest
  // of its data can be checked in the same run.
  std::string name = "GameObject";
  if (j.contains("name")) {
    if (j["name"].is_string())
      name = j["name"].get<std::string>();
    else
      problem(file, pointer_append(p, "name"),
              "The name of an object must be a string, not " + describe_briefly(j["name"]) + ".");
  }
  bool active = true;
  if (j.contains("active")) {
    if (j["active"].is_boolean())
      active = j["active"].get<bool>();
    else
      problem(file, pointer_append(p, "active"),
              "\"active\" must be true or false, not " + describe_briefly(j["active"]) + ".");
  }

  GameObject& go = parent ? world_->create_object(name, &parent->transform())
                          : world_->create_object(name, nullptr, &staged_scene());
  if (!parent) {
    go.set_active(false);  // until the scene is activated
    // Remembers the state the file asked for, which activate() applies later. Children take their
    // own state at once, because activate() visits only roots.
    roots_.emplace_back(go, active);
  } else {
    go.set_active(active);
  }

  if (j.contains("id")) {
    const Json& id = j["id"];
    // A colon would make references ambiguous: with an id "a:b", "@a:b" would be read as the
    // component b on the object a.
    if (!id.is_string() || id.get_ref<const std::string&>().empty() ||
        id.get_ref<const std::string&>().find(':') != std::string::npos) {
      problem(file, pointer_append(p, "id"),
              "An id must be a non-empty string without \":\", not " + describe_briefly(id) + ".");
    } else {
      const std::string& key = id.get_ref<const std::string&>();
      // Ids are shared by the main file and all its includes, and the first use keeps the id. A
      // file that gives ids to its objects can therefore be included only once per scene.
      if (auto it = id_where_.find(key); it != id_where_.end()) {
        problem(file, pointer_append(p, "id"),
                "The id " + in_quotes(key) + " is already used at " + it->second + ".");
      } else {
        id_where_[key] = file.display + "#" + p;
        ids_[key] = go;
      }
    }
  }
  if (j.contains("tag")) {
    const Json& tag = j["tag"];
    if (!tag.is_string())
      problem(file, pointer_append(p, "tag"),
              "A tag must be a string, not " + describe_briefly(tag) + ".");
    else if (!world_->layers().has_tag(tag.get_ref<const std::string&>()))
      problem(file, pointer_append(p, "tag"),
              "The tag " + in_quotes(tag.get_ref<const std::string&>()) +
                  " is not one of the project's tags.");
    else
      go.set_tag(tag.get<std::string>());
  }
  if (j.contains("layer")) {
    const Json& layer = j["layer"];
    if (layer.is_string()) {
      // A negative result means that the name is unknown. Layer names and tags come from the
      // world, so they must be set there before this stage runs.
      int index = world_->layers().layer(layer.get_ref<const std::string&>());
      if (index < 0)
        problem(file, pointer_append(p, "layer"),
                "The layer " + in_quotes(layer.get_ref<const std::string&>()) +
                    " is not one of the project's layers.");
      else
        go.set_layer(index);
    } else if (layer.is_number_integer() && layer >= 0 && layer <= 31) {
      go.set_layer(layer.get<int>());
    } else {
      problem(file, pointer_append(p, "layer"),
              "A layer must be a layer name or a number from 0 to 31, not " +
                  describe_briefly(layer) + ".");
    }
  }
  if (j.contains("transform"))
    read_transform(go, j["transform"], file, pointer_append(p, "transform"));
  // A value that is not a list was already reported by scan_array, so it is passed over here
  // without a second message.
  if (j.contains("components") && j["components"].is_array())
    add_components(go, j["components"], file, pointer_append(p, "components"));
  // The children land on top of the stack and are built next, before the object's later siblings.
  // They stay templates if this object is one.
  if (j.contains("children"))
    push_array(j["children"], file, pointer_append(p, "children"), &go, task.is_template);
}

void SceneLoader::read_transform(GameObject& go, const Json& json, File& file,
                                 const std::string& pointer) {
  if (!json.is_object()) {
    problem(file, pointer,
            "The transform must be an object with position, rotation and scale, "
            "not " +
                describe_briefly(json) + ".");
    return;
  }
  StagingReferences refs(ids_, world_->assets());
  std::vector<ValueProblem> found;
  ValueReader reader(refs, found);
  Transform& t = go.transform();
  for (auto& [key, value] : json.items()) {
    const std::string p = pointer_append(pointer, key);
    if (key == "position") {
      Vec3 v;
      // The transform is changed only if the whole value was read, so a bad or missing entry
      // leaves what the new object started with.
      if (reader.read(value_type<Vec3>(), &v, value, p, "the position")) t.set_local_position(v);
    } else if (key == "rotation") {
      Quat q;
      if (reader.read(value_type<Quat>(), &q, value, p, "the rotation")) t.set_local_rotation(q);
    } else if (key == "scale") {
      Vec3 v;
      if (reader.read(value_type<Vec3>(), &v, value, p, "the scale")) t.set_local_scale(v);
    } else {
      found.push_back({p, in_quotes(key) + " is not an entry of a transform; a transform has "
                                           "position, rotation and scale."});
    }
  }
  for (auto& f : found) problem(file, f.pointer, f.message);
}

// Creates the components but leaves their fields to bind_one. A field may refer to an object
// further down the file, which does not exist yet.
void SceneLoader::add_components(GameObject& go, const Json& list, File& file,
                                 const std::string& pointer) {
  const TypeInfo* transform_type = types().find<Transform>();
  for (std::size_t i = 0; i < list.size(); ++i) {
    const Json& c = list[i];
    const std::string p = pointer_append(pointer, i);
    // A refused component never gets a Bind, so its unit of work is counted as done here.
    auto skip = [&](const std::string& where, std::string message) {
      problem(file, where, std::move(message));
      ++done_;
    };
    if (!c.is_object()) {
      skip(p, "A component must be an object with a \"type\", not " + describe_briefly(c) + ".");
      continue;
    }
    if (!c.contains("type") || !c["type"].is_string()) {
      skip(p, "A component needs a \"type\" that names its component type.");
      continue;
    }
    const std::string& name = c["type"].get_ref<const std::string&>();
    const std::string tp = pointer_append(p, "type");
    const TypeInfo* type = types().find(name);
    if (!type) {
      skip(tp, "There is no component type named " + in_quotes(name) + ".");
      continue;
    }
    if (type == transform_type) {
      skip(tp, "The transform is set by the object's \"transform\" entry, not as a component.");
      continue;
    }
    if (type->category != TypeCategory::Component) {
      skip(tp, in_quotes(name) + " is not a component type.");
      continue;
    }
    // A type without add_to and a call that returns null end in the same message.
    Component* component = type->add_to ? go.add_component(*type) : nullptr;
    if (!component) {
      skip(tp, "The component type " + in_quotes(name) + " cannot be created from data.");
      continue;
    }
    if (c.contains("enabled")) {
      if (c["enabled"].is_boolean())
        component->set_enabled(c["enabled"].get<bool>());
      else
        problem(file, pointer_append(p, "enabled"),
                "\"enabled\" must be true or false, not " + describe_briefly(c["enabled"]) + ".");
    }
    binds_.push_back(Bind{Ref<Component>(component), type, &c, &file, p});
  }
}

void SceneLoader::bind_one(const Bind& bind) {
  ++done_;
  Component* c = bind.component.get();
  // The component may have been destroyed since it was created, perhaps several steps ago. Its
  // unit has been counted already.
  if (!c) return;
  StagingReferences refs(ids_, world_->assets());
  std::vector<ValueProblem> found;
  ValueReader reader(refs, found);
  const TypeInfo& type = *bind.type;
  // The callback gives the reader the address of each field inside this component. "type" and
  // "enabled" were dealt with in add_components.
  reader.read_fields(type, [&](const FieldInfo& f) { return type.field_address(*c, f); },
                     *bind.json, bind.pointer, type.name, {"type", "enabled"});
  for (auto& f : found) problem(*bind.file, f.pointer, f.message);
}

void SceneLoader::finish() {
  stage_ = Stage::Done;
  tasks_.clear();
  binds_.clear();
  // It is all or nothing: one problem anywhere drops every staged object. The check waits until
  // the end so that a single load can report all it found.
  if (!problems_.empty()) {
    discard();
    return;
  }
  staged_scene();  // a scene without objects is still a scene
}

// ---- activation ---------------------------------------------------------------------------

void SceneLoader::activate() {
  if (!ok() || activated_) return;
  // Set before any object is switched on, so that a call leading back here returns at once, and so
  // that the destructor leaves the scene in place.
  activated_ = true;
  for (auto& [ref, active] : roots_)
    if (GameObject* go = ref.get(); go && active) go->set_active(true);
  roots_.clear();
}

void SceneLoader::discard() {
  roots_.clear();
  ids_.clear();
  templates_ = nullptr;
  if (Scene* s = scene_) {
    // Cleared before unloading, so a second call, such as the destructor's after a failed load,
    // finds nothing to unload. problems_ is kept so that the reasons can still be read.
    scene_ = nullptr;
    if (world_) world_->unload_scene(*s);
  }
}

}  // namespace engine

// Builds a scene from its JSON files without disturbing the running game. The loader stages
// the scene's objects in a new world scene, inactive, in slices of work that a background load
// spreads over frames; every problem of every file is collected. Only a staged scene without
// problems is activated; anything else is thrown away before any of its code has run.
//
// A scene file:
//   {"objects": [<object or include>...], "templates": [<object or include>...]}
// An object:
//   {"id": "door1", "name": "Door", "tag": "Untagged", "layer": "Default", "active": true,
//    "transform": {"position": [0, 0, 0], "rotation": [0, 90, 0], "scale": [1, 1, 1]},
//    "components": [{"type": "Door", "enabled": true, "<field>": <value>, ...}],
//    "children": [<object or include>...]}
// An include, anywhere an object may stand: {"include": "levels/level1.json"} (a file with its
// own "objects" and "templates", relative to the including file). Ids are shared by all files
// of a scene. Templates are built whole but stay inactive, under the root "[templates]", for
// World::instantiate.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/world.h"
#include "engine/scene/content.h"

namespace engine {

struct SceneSource {
  std::string name;
  int build_index = -1;
  std::filesystem::path file;
  std::filesystem::path root;  // problems name files relative to this folder
};

// Objects of a loaded scene by their ids in the data.
using SceneIds = std::unordered_map<std::string, Ref<GameObject>>;

// Resolves reference text: "@id" and "@id:Type" through `find_id`, anything else as the key of
// a shared asset. Null with the reason as a clause when it names nothing.
Object* resolve_reference(std::string_view text,
                          const std::function<GameObject*(const std::string&)>& find_id,
                          const AssetStore& assets, std::string& why);

class SceneLoader {
 public:
  static constexpr std::size_t kAll = std::numeric_limits<std::size_t>::max();

  SceneLoader(World& world, SceneSource source);
  ~SceneLoader();
  SceneLoader(const SceneLoader&) = delete;
  SceneLoader& operator=(const SceneLoader&) = delete;

  // Does up to `budget` units of work: reading the files (one unit each), building an object,
  // setting one component's fields. Returns true once staging is over, with or without problems.
  bool step(std::size_t budget = kAll);
  bool finished() const { return stage_ == Stage::Done; }
  bool ok() const { return finished() && problems_.empty() && scene_ != nullptr; }
  // Fraction of the staging work done, 0 to 1.
  float progress() const;

  const std::vector<LoadProblem>& problems() const { return problems_; }
  const SceneSource& source() const { return source_; }
  // The staged scene (null before the first object, and after a discard).
  Scene* scene() const { return scene_; }
  const SceneIds& ids() const { return ids_; }

  // Gives the staged roots their own active flags. Awake and on_enable run when the caller's
  // outermost World::Batch closes (or at once without one).
  void activate();
  bool activated() const { return activated_; }
  // Throws the staged scene away; none of its components ever woke.
  void discard();
  // The world unloaded the staged scene by itself (it is shutting down).
  void forget_scene() { scene_ = nullptr; }

 private:
  struct File;
  struct Task;
  struct Bind;
  enum class Stage { Parse, Build, Bind, Done };

  void parse_all();
  File* parse_file(const std::filesystem::path& path, std::vector<std::filesystem::path>& chain,
                   const File* from, const std::string& from_pointer);
  void scan_array(const Json& array, File& file, const std::string& pointer,
                  std::vector<std::filesystem::path>& chain);
  void push_array(const Json& array, File& file, const std::string& pointer, GameObject* parent,
                  bool is_template);
  void push_file(File& file, GameObject* parent, bool objects, bool templates);
  void build_one(const Task& task);
  void bind_one(const Bind& bind);
  void read_transform(GameObject& go, const Json& json, File& file, const std::string& pointer);
  void add_components(GameObject& go, const Json& json, File& file, const std::string& pointer);
  void problem(const File& file, const std::string& pointer, std::string message);
  Scene& staged_scene();
  GameObject& templates_root();
  void finish();

  World* world_;
  SceneSource source_;
  Stage stage_ = Stage::Parse;
  std::vector<std::unique_ptr<File>> files_;
  File* main_ = nullptr;
  std::vector<Task> tasks_;  // a stack: the next object to build is at the back
  std::vector<Bind> binds_;
  std::size_t next_bind_ = 0;
  std::vector<std::pair<Ref<GameObject>, bool>> roots_;  // staged roots and their own flags
  Scene* scene_ = nullptr;
  GameObject* templates_ = nullptr;
  SceneIds ids_;
  std::unordered_map<std::string, std::string> id_where_;
  std::size_t total_ = 1;
  std::size_t done_ = 0;
  bool activated_ = false;
  std::vector<LoadProblem> problems_;
};

}  // namespace engine

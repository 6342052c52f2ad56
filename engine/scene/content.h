// The content of a build as data: build.json (the scenes in build order and where the project
// settings and shared assets are), project.json (layer names and tags) and the shared assets,
// plus the problem record every loader reports with.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/asset.h"
#include "engine/core/world.h"
#include "engine/scene/value_json.h"

namespace engine {

// One thing wrong with the data: the file, the JSON pointer inside it ("" is the whole file)
// and a plain sentence.
struct LoadProblem {
  std::string file;
  std::string pointer;
  std::string message;

  // "scenes/menu.json#/objects/2/components/0/speed: \"speed\" of Door must be a number, ..."
  std::string text() const { return file + "#" + pointer + ": " + message; }
  bool operator==(const LoadProblem&) const = default;
};

// `file` relative to `root` when it lies inside it, else as given.
std::string display_path(const std::filesystem::path& file, const std::filesystem::path& root);

// Reads and parses a JSON file; on failure appends a problem and returns false.
bool read_json_file(const std::filesystem::path& file, const std::string& display, Json& out,
                    std::vector<LoadProblem>& problems);

struct BuildScene {
  std::string name;
  std::filesystem::path file;
};

struct Build {
  std::filesystem::path file;     // build.json itself
  std::filesystem::path root;     // its folder; files are shown relative to it
  std::filesystem::path project;  // project.json, or empty
  std::filesystem::path assets;   // the shared-asset folder, or empty
  std::vector<BuildScene> scenes;

  // Build index of the named scene, or -1.
  int index_of(std::string_view name) const;
  std::string display(const std::filesystem::path& path) const { return display_path(path, root); }
};

// build.json:
//   {"project": "project.json", "assets": "assets",
//    "scenes": ["scenes/splash.json", {"name": "MainMenu", "file": "scenes/main_menu.json"}]}
// Paths are relative to build.json; "project" and "assets" default to those names when present.
// A scene's name defaults to its file's stem. Returns false when the file is unusable.
bool read_build(const std::filesystem::path& file, Build& build,
                std::vector<LoadProblem>& problems);

// project.json: {"layers": {"Default": 0, "UI": 5, ...}, "tags": ["Untagged", "Player", ...]}.
// Names the layers and adds the tags to `layers`.
void read_project(const std::filesystem::path& file, const std::filesystem::path& root,
                  LayerTable& layers, std::vector<LoadProblem>& problems);

// The key prefix of an asset type: "clip" for AudioClip, "sprite" for Sprite, "material" for
// Material, "anim" for AnimationClip and CameraPath, "asset" for every other type unless set here.
std::string asset_prefix(std::string_view type_name);
void set_asset_prefix(std::string type_name, std::string prefix);

// Loads every *.json file under `dir` (sorted, recursively) into `store`. A file holds one asset
// {"type": "GameData", "name": "GameData", <fields>} or several {"assets": [...]}. Each goes in
// under "<prefix>:<name>", so "asset:GameData" and "clip:Door" name them in scenes. Assets may
// refer to other assets, never to scene objects.
void load_shared_assets(const std::filesystem::path& dir, const std::filesystem::path& root,
                        AssetStore& store, std::vector<LoadProblem>& problems);

// Names shared assets by their keys; refuses scene references.
class AssetReferences : public ReferenceResolver {
 public:
  explicit AssetReferences(const AssetStore& store) : store_(store) {}
  Object* resolve(std::string_view text, std::string& why) const override;
  Json name_of(const Object& object) const override;

 private:
  const AssetStore& store_;
};

// The key under which `asset` sits in `store`, or empty.
std::string asset_key(const AssetStore& store, const Object& asset);

}  // namespace engine

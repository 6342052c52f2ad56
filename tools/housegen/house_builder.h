// Turns house descriptions and the props library into the scene data the engine loads: one
// scene file per level (the house, its furniture, lights, enemies, items, cameras and zones
// under one root), the shared house materials, and the level records and objective
// descriptions that the gameplay scene's orchestrator and typewriter read.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tools/housegen/house_source.h"
#include "tools/housegen/json_writer.h"

namespace housegen {

// The props library: materials by name, and object templates by kind. A template is scene
// object data whose strings may hold ${var} (the line's attributes, ${id}, ${name}) and
// ${ref:attr} (the data id of the entity the attribute names); "parts" lists its geometry.
struct Library {
  Json materials = Json::object();
  Json templates = Json::object();
};

Library read_library(const Json& json, const std::string& file,
                     std::vector<SourceProblem>& problems);

struct Level {
  int number = 0;
  std::string name;
  Json scene;               // the level's scene file
  Json record;              // its LevelSetting
  std::string description;  // ObjectiveHandler.ObjectiveDescriptions entry

  // What the level holds, for the checks of its rules: props library kinds by use, and the
  // names of its items to steal and interactables in record order.
  std::map<std::string, int> kinds;
  std::vector<std::string> item_names, item_kinds, interactable_names;
  int enemies = 0;
  bool cut_scene = false, closing_shot = false, clown = false;
  double cut_seconds = 0;      // the opening camera path's length
  std::string file;            // the house file, for problems
  Json paths = Json::array();  // camera path assets of its rigs
};

Level build_level(const std::vector<Entry>& entries, const Library& library,
                  std::vector<SourceProblem>& problems);

// The game's rules for each level number, checked against what the house holds so that every
// way its rules give to win the level has the content it needs. Problems name the house file.
void check_rules(const Level& level, std::vector<SourceProblem>& problems);

// The shared-asset file of every material the library names.
Json build_materials(const Library& library);

// Writes the records and descriptions into every GamePlayHandler and ObjectiveHandler of the
// scene data, wherever they sit.
void splice_records(Json& scene, const std::vector<Level>& levels);

// Splices the records into the gameplay scene and puts the stage (when there is one) and one
// include per house among its root objects. Returns false when the data is not a scene.
bool splice_gameplay(Json& gameplay, const std::vector<Level>& levels, bool with_stage);

// Every file the sources give, by path relative to the content folder.
std::map<std::string, std::string> generate(const std::string& content_dir,
                                            std::vector<SourceProblem>& problems);

}  // namespace housegen

/*
 * Reads the table of sound recipes from JSON and fills it into clips that lack one. Reading never
 * stops at a bad entry: it is noted and the rest is kept.
 */
#include "platform/desktop/clip_recipes.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/audio/audio_clip.h"

namespace platform {

std::map<std::string, std::string> read_clip_recipes(const std::filesystem::path& file,
                                                     std::vector<std::string>& notes) {
  std::map<std::string, std::string> out;
  std::ifstream in(file);
  if (!in) {
    notes.push_back("cannot read " + file.string());
    return out;
  }
  // The false turns parse exceptions off; broken text comes back as a discarded value, tested
  // first below.
  nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
  if (j.is_discarded() || !j.is_object() || !j.contains("recipes") || !j["recipes"].is_object()) {
    notes.push_back(file.string() + " should hold {\"recipes\": {\"clip name\": \"recipe\"}}");
    return out;
  }
  for (auto& [name, recipe] : j["recipes"].items()) {
    if (!recipe.is_string()) {
      notes.push_back(file.string() + ": the recipe of \"" + name + "\" is not a string");
      continue;
    }
    out[name] = recipe.get<std::string>();
  }
  return out;
}

int apply_clip_recipes(engine::AssetStore& store,
                       const std::map<std::string, std::string>& recipes) {
  int given = 0;
  for (const std::string& key : store.keys()) {
    auto* clip = store.find<engine::AudioClip>(key);
    if (!clip || !clip->recipe().empty()) continue;
    // Matched by the clip's own name, not its store key: a clip stored as "clip:Door" but named
    // "Door" takes the "Door" recipe.
    auto it = recipes.find(clip->name());
    if (it == recipes.end()) continue;
    clip->set_recipe(it->second);
    ++given;
  }
  return given;
}

}  // namespace platform

// Recipes for the game's sound clips, kept in one content file ("clip name": "recipe") so the
// clip assets stay as they are and headless runs never make a sound. The desktop app hands them
// to the clips before the audio device makes their samples.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/core/asset.h"

namespace platform {

// Reads {"recipes": {"Door": "noise ...", ...}}. Problems go to `notes`; an unreadable file
// gives an empty table.
std::map<std::string, std::string> read_clip_recipes(const std::filesystem::path& file,
                                                     std::vector<std::string>& notes);

// Gives every clip in `store` that has no recipe of its own the table's recipe for its name.
// Returns how many clips got one.
int apply_clip_recipes(engine::AssetStore& store,
                       const std::map<std::string, std::string>& recipes);

}  // namespace platform

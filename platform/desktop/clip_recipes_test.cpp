/*
 * Checks the recipe table from file to sound. The first two tests use small made-up inputs for
 * reading and for handing out recipes. The last one joins the real recipe file with the real asset
 * files and synthesises every clip listed there, so adding a clip without a usable recipe fails
 * here.
 */
#include "platform/desktop/clip_recipes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/audio/audio_clip.h"
#include "platform/desktop/synth.h"
#include "tests/support/source_tree.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

using creak_test::source_dir;

fs::path write_temp(const std::string& name, const std::string& text) {
  // Static, so one folder serves all calls and lasts until the program ends; writing the same name
  // again reuses the path.
  static const creak_test::TempDir dir("creak-recipes");
  return dir.write(name, text);
}

TEST(ClipRecipes, ReadsTheTableAndReportsWhatItCannotUse) {
  std::vector<std::string> notes;
  auto table = read_clip_recipes(
      write_temp("good.json", R"({"recipes": {"Door": "noise", "Bad": 3}})"), notes);
  EXPECT_EQ(table, (std::map<std::string, std::string>{{"Door", "noise"}}));
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find("the recipe of \"Bad\" is not a string"), std::string::npos);

  // In turn: broken JSON, an object without "recipes", and a root that is not an object. Each must
  // give one note and no entries.
  for (const char* text : {"{not json", R"({"Door": "noise"})", "[]"}) {
    notes.clear();
    EXPECT_TRUE(read_clip_recipes(write_temp("bad.json", text), notes).empty()) << text;
    EXPECT_EQ(notes.size(), 1u) << text;
  }
  notes.clear();
  EXPECT_TRUE(read_clip_recipes("/no/such/recipes.json", notes).empty());
  EXPECT_EQ(notes.size(), 1u);
}

TEST(ClipRecipes, GivesRecipesOnlyToClipsWithoutTheirOwn) {
  engine::AssetStore store;
  auto add = [&](const char* name, const char* recipe) -> engine::AudioClip& {
    auto clip = std::make_unique<engine::AudioClip>(name, 1.0f);
    clip->set_recipe(recipe);
    return static_cast<engine::AudioClip&>(store.add(std::string("clip:") + name, std::move(clip)));
  };
  engine::AudioClip& door = add("Door", "");
  engine::AudioClip& own = add("Own", "sine");
  engine::AudioClip& other = add("Other", "");
  // Own is in the table too, yet keeps "sine"; Other is not in it and stays empty. That leaves
  // Door as the one counted.
  int given = apply_clip_recipes(store, {{"Door", "noise"}, {"Own", "square"}});
  EXPECT_EQ(given, 1);
  EXPECT_EQ(door.recipe(), "noise");
  EXPECT_EQ(own.recipe(), "sine");
  EXPECT_EQ(other.recipe(), "");
}

// Every clip the game ships has a recipe that reads and makes an audible sound of its length.
TEST(ClipRecipes, EveryClipInTheContentHasAWorkingRecipe) {
  std::vector<std::string> notes;
  auto table = read_clip_recipes(source_dir() / "content" / "audio" / "recipes.json", notes);
  EXPECT_TRUE(notes.empty()) << notes.front();

  std::map<std::string, double> clips;
  for (const auto& entry : fs::directory_iterator(source_dir() / "content" / "assets")) {
    if (entry.path().extension() != ".json") continue;
    std::ifstream in(entry.path());
    nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << entry.path();
    // An asset file holds either an "assets" list or a single asset, which is wrapped in a list of
    // one so that the loop below serves both.
    nlohmann::json list = j.contains("assets") ? j["assets"] : nlohmann::json::array({j});
    for (const auto& a : list)
      if (a.value("type", "") == "AudioClip") clips[a.value("name", "")] = a.value("duration", 0.0);
  }
  ASSERT_FALSE(clips.empty());
  for (const auto& [name, duration] : clips) {
    auto it = table.find(name);
    ASSERT_NE(it, table.end()) << "no recipe for the clip " << name;
    std::string error;
    auto recipe = parse_recipe(it->second, error);
    ASSERT_TRUE(recipe) << name << ": " << error;
    std::vector<float> samples = synthesise(*recipe, duration, 8000);
    // Length is the duration times the rate, rounded: 0.5 s at 8000 Hz must give 4000 samples.
    ASSERT_EQ(samples.size(), static_cast<std::size_t>(std::llround(duration * 8000))) << name;
    double sum = 0, peak = 0;
    for (float s : samples) {
      sum += double(s) * s;
      peak = std::max(peak, double(std::fabs(s)));
    }
    // A clip without a duration was recorded as 0 and has no samples, so this is 0 / 0, a NaN, and
    // the check below fails as it should.
    double rms = std::sqrt(sum / double(samples.size()));
    EXPECT_GT(rms, 0.01) << name << " is all but silent";
    EXPECT_GT(peak, 0.05) << name;
  }
}

}  // namespace
}  // namespace platform

// Clips and sources read from scene files by the scene loader, as the game's content is.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/register_audio_types.h"
#include "engine/scene/scene_loader.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

class AudioSceneData : public ::testing::Test {
 protected:
  void SetUp() override {
    register_audio_types(types());
    std::string tmpl = (fs::temp_directory_path() / "creak-audio-XXXXXX").string();
    dir_ = ::mkdtemp(tmpl.data());
  }
  void TearDown() override { fs::remove_all(dir_); }
  void write(const std::string& name, const std::string& text) {
    fs::create_directories((dir_ / name).parent_path());
    std::ofstream(dir_ / name, std::ios::binary) << text;
  }
  std::vector<std::string> load() {
    std::vector<LoadProblem> problems;
    load_shared_assets(dir_ / "assets", dir_, world_.assets(), problems);
    SceneLoader loader(world_, {"S", 0, dir_ / "s.json", dir_});
    loader.step();
    for (auto& p : loader.problems()) problems.push_back(p);
    if (loader.ok()) {
      World::Batch batch(world_);
      loader.activate();
    }
    std::vector<std::string> out;
    for (auto& p : problems) out.push_back(p.text());
    return out;
  }

  fs::path dir_;
  World world_;
};

TEST_F(AudioSceneData, SourcesPlayTheSharedClipsTheyName) {
  write("assets/audio.json", R"({"assets": [
    {"type": "AudioClip", "name": "Alarm", "duration": 2},
    {"type": "AudioClip", "name": "Beep", "sample_rate": 4, "samples": [0, 0.5, -0.5, 0]}]})");
  write("s.json", R"({"objects": [
    {"name": "Camera Head", "components": [
      {"type": "AudioSource", "clip": "clip:Alarm", "loop": true, "volume": 1.5,
       "play_on_awake": true}]},
    {"name": "Player", "components": [
      {"type": "AudioListener"},
      {"type": "AudioSource", "label": "steps", "clip": "clip:Beep", "enabled": false}]}]})");
  ASSERT_EQ(load(), std::vector<std::string>{});
  auto* alarm = world_.find("Camera Head")->get_component<AudioSource>();
  EXPECT_TRUE(alarm->is_playing());
  EXPECT_EQ(alarm->volume(), 1.0f);
  EXPECT_EQ(audio(world_).null_device()->events().back(),
            (AudioEvent{AudioEventKind::Play, "Camera Head", "Alarm", true, 1.0f, 0}));
  auto* steps = world_.find("Player")->get_component<AudioSource>();
  EXPECT_EQ(steps->source_name(), "steps");
  EXPECT_DOUBLE_EQ(steps->clip()->duration(), 1.0);
  steps->play();
  EXPECT_FALSE(steps->is_playing());  // switched off in the data
  EXPECT_NE(audio(world_).listener(), nullptr);
}

TEST_F(AudioSceneData, UnknownClipsAndFieldsAreReported) {
  write("assets/audio.json", R"({"type": "AudioClip", "name": "Alarm", "duration": 2})");
  write("s.json", R"({"objects": [{"name": "A", "components": [
    {"type": "AudioSource", "clip": "clip:Nope", "volum": 1}]}]})");
  auto problems = load();
  EXPECT_EQ(problems.size(), 2u);
  EXPECT_EQ(world_.find("A"), nullptr);
}

}  // namespace

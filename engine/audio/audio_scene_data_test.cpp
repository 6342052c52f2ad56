// Clips and sources read from scene files by the scene loader, as the game's content is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/register_types.h"
#include "engine/scene/scene_test_support.h"

using namespace engine;

namespace {

class AudioSceneData : public scene_test::SceneDataTest {
 protected:
  // The audio types have to be registered before load(), which looks up names such as "AudioClip"
  // in the data.
  void SetUp() override { audio::register_types(types()); }
};

TEST_F(AudioSceneData, SourcesPlayTheSharedClipsTheyName) {
  // Beep states no duration; its four samples at four per second make it 1 second long.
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
  // The data asks for 1.5, and the source holds it at 1.
  EXPECT_EQ(alarm->volume(), 1.0f);
  // play_on_awake has already started the clip during load(), so the latest event is that Play,
  // looping and at the limited volume.
  EXPECT_EQ(audio_system(world_).null_device()->events().back(),
            (AudioEvent{AudioEventKind::Play, "Camera Head", "Alarm", true, 1.0f, 0}));
  auto* steps = world_.find("Player")->get_component<AudioSource>();
  EXPECT_EQ(steps->source_name(), "steps");
  EXPECT_DOUBLE_EQ(steps->clip()->duration(), 1.0);
  // The source is disabled in the scene, so a direct call to play() must not start it either.
  steps->play();
  EXPECT_FALSE(steps->is_playing());  // switched off in the data
  EXPECT_NE(audio_system(world_).listener(), nullptr);
}

TEST_F(AudioSceneData, UnknownClipsAndFieldsAreReported) {
  write("assets/audio.json", R"({"type": "AudioClip", "name": "Alarm", "duration": 2})");
  write("s.json", R"({"objects": [{"name": "A", "components": [
    {"type": "AudioSource", "clip": "clip:Nope", "volum": 1}]}]})");
  auto problems = load();
  // One problem is for the clip name that no asset has, the other for the unknown field "volum".
  EXPECT_EQ(problems.size(), 2u);
  // Problems in a component keep the whole object out of the world, not just the component.
  EXPECT_EQ(world_.find("A"), nullptr);
}

}  // namespace

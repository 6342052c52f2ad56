/*
 * Ties each audio class to its lookup string; data naming a type must match that string exactly.
 */
#include "engine/audio/register_types.h"

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"

namespace engine::audio {

void register_types(TypeRegistry& registry) {
  registry.add<AudioClip>("AudioClip");
  registry.add<AudioSource>("AudioSource");
  registry.add<AudioListener>("AudioListener");
}

}  // namespace engine::audio

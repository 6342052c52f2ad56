#include "game/interaction/sky_rotation.h"

#include "engine/core/world.h"
#include "engine/render/render_settings.h"

namespace game {

void SkyRotation::update() {
  engine::World& world = game_object().world();
  engine::RenderSettings* settings = engine::RenderSettings::active(world);
  engine::Material* sky = settings ? settings->sky_material() : nullptr;
  // A scene drawn without a sky has nothing to turn.
  if (!sky) return;
  sky->set_float("_Rotation", static_cast<float>(world.time().time) * rotationSpeed);
}

}  // namespace game

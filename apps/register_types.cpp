/*
 * Fills one TypeRegistry by calling each module's own registration function in turn. A module's
 * types reach the registry through its line in this list, so a new module needs both an include
 * and a call here. The calls run from the engine through the kit to the game, with engine core
 * first.
 */
#include "apps/register_types.h"

#include "engine/animation/register_types.h"
#include "engine/audio/register_types.h"
#include "engine/core/register_types.h"
#include "engine/nav/register_types.h"
#include "engine/physics/register_types.h"
#include "engine/render/register_types.h"
#include "engine/ui/register_types.h"
#include "game/ads/register_types.h"
#include "game/core/register_types.h"
#include "game/enemy/register_types.h"
#include "game/gameplay_ui/register_types.h"
#include "game/houses/register_types.h"
#include "game/interaction/register_types.h"
#include "game/menu/register_types.h"
#include "game/online/register_types.h"
#include "kit/register_types.h"

// A plain list, in dependency order: engine modules, the kit, then the game.
void register_all_types(engine::TypeRegistry& registry) {
  engine::core::register_types(registry);
  engine::audio::register_types(registry);
  engine::animation::register_types(registry);
  engine::render::register_types(registry);
  engine::ui::register_types(registry);
  engine::physics::register_types(registry);
  engine::nav::register_types(registry);
  // The kit stands between the two groups: a new engine module belongs above this call, a new game
  // module below it.
  kit::register_types(registry);
  game::core::register_types(registry);
  game::ads::register_types(registry);
  game::online::register_types(registry);
  game::gameplay_ui::register_types(registry);
  game::menu::register_types(registry);
  game::enemy::register_types(registry);
  game::houses::register_types(registry);
  game::interaction::register_types(registry);
}

#include "apps/register_types.h"

#include "engine/animation/register_animation_types.h"
#include "engine/audio/register_audio_types.h"
#include "engine/core/game_object.h"
#include "engine/nav/nav_system.h"
#include "engine/physics/physics_system.h"
#include "engine/render/register_render_types.h"
#include "engine/ui/ui_types.h"
#include "game/ads/register_ads_types.h"
#include "game/core/register_core_types.h"
#include "game/enemy/register_enemy_types.h"
#include "game/gameplay_ui/register_gameplay_ui_types.h"
#include "game/houses/register_houses_types.h"
#include "game/interaction/register_interaction_types.h"
#include "game/menu/register_menu_types.h"
#include "game/online/register_online_types.h"
#include "kit/register_types.h"

// A plain list, in dependency order: engine modules, the kit, the SDK layers, then the game.
void register_all_types(engine::TypeRegistry& registry) {
  registry.add<engine::Transform>("Transform");
  engine::register_audio_types(registry);
  engine::register_animation_types(registry);
  engine::register_render_types(registry);
  engine::register_ui_types(registry);
  engine::physics::register_types(registry);
  engine::nav::register_types(registry);
  kit::register_types(registry);
  game::register_core_types(registry);
  game::register_ads_types(registry);
  game::register_online_types(registry);
  game::register_gameplay_ui_types(registry);
  game::register_menu_types(registry);
  game::register_enemy_types(registry);
  game::register_houses_types(registry);
  game::register_interaction_types(registry);
}

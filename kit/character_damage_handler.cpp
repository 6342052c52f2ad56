/*
 * Looks up the hit points afresh in each update, so a reference set or cleared at run time counts
 * from the next frame. If neither the reference nor this object supplies any, the update does
 * nothing.
 */
#include "kit/character_damage_handler.h"

#include "engine/core/log.h"

namespace kit {

void CharacterDamageHandler::describe(engine::TypeBuilder<CharacterDamageHandler>& t) {
  t.field("hit_points", &CharacterDamageHandler::hit_points)
      .field("on_out_of_hit_points", &CharacterDamageHandler::on_out_of_hit_points);
}

HitPoints* CharacterDamageHandler::watched() const {
  if (HitPoints* hp = hit_points.get()) return hp;
  return get_component<HitPoints>();
}

void CharacterDamageHandler::update() {
  HitPoints* hp = watched();
  if (!hp || hp->hit_points > 0) return;
  engine::log::info("levelFailedHandler");
  on_out_of_hit_points.invoke();
}

}  // namespace kit

#include "game/houses/zone_event_script.h"

#include "engine/core/game_object.h"
#include "engine/physics/collider.h"

namespace game {

void ZoneEventScript::on_trigger_enter(engine::Collider& other) {
  // A character's collider may sit on a child of the tagged object.
  const engine::GameObject* o = &other.game_object();
  while (o && !o->compare_tag(TriggerTag)) o = o->parent();
  if (!o) return;
  if (Once && fired_) return;
  fired_ = true;
  OnEnter.invoke();
}

void ZoneEventScript::describe(engine::TypeBuilder<ZoneEventScript>& t) {
  t.field("TriggerTag", &ZoneEventScript::TriggerTag)
      .field("Once", &ZoneEventScript::Once)
      .field("OnEnter", &ZoneEventScript::OnEnter);
}

}  // namespace game

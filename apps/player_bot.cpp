/*
 * Adapts kit::RigPilot to the PlayerBot interface: each call passes the target's place to the
 * pilot, lets it fill in why, and translates its progress into the interface's own steps.
 */
#include "apps/player_bot.h"

#include "kit/rig_pilot.h"

namespace game_app {

namespace {

class RigBot final : public engine::sim::PlayerBot {
 public:
  explicit RigBot(engine::World& world) : pilot_(world) {}

  Step walk_towards(engine::GameObject& target, std::string& why) override {
    return step(pilot_.walk_to(target.transform().position(), 1.0f, why));
  }
  Step turn_towards(engine::GameObject& target, std::string& why) override {
    // Aims at the centre of the target's bounds, whereas walking heads for its transform's
    // position.
    return step(pilot_.look_at(kit::bounds_centre(target), why));
  }
  void release() override { pilot_.release(); }

 private:
  // The two Step enums are separate types, so they are matched by name and not by value.
  static Step step(kit::RigPilot::Step s) {
    switch (s) {
      case kit::RigPilot::Step::Arrived:
        return Step::Arrived;
      case kit::RigPilot::Step::Failed:
        return Step::Failed;
      case kit::RigPilot::Step::Going:
        break;
    }
    return Step::Going;
  }

  kit::RigPilot pilot_;
};

}  // namespace

std::unique_ptr<engine::sim::PlayerBot> make_player_bot(engine::World& world) {
  return std::make_unique<RigBot>(world);
}

}  // namespace game_app

// The base of every scripted component: per-frame callbacks, physics callbacks, timed
// sequences and delayed calls by method name.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/game_object.h"
#include "engine/core/sequence.h"

namespace engine {

class Collider;
struct Collision;

class Behaviour : public Component {
 public:
  virtual void start() {}
  virtual void update() {}
  virtual void late_update() {}
  virtual void fixed_update() {}
  virtual void on_trigger_enter(Collider&) {}
  virtual void on_trigger_stay(Collider&) {}
  virtual void on_trigger_exit(Collider&) {}
  virtual void on_collision_enter(Collision&) {}

  bool has_started() const { return started_; }

  // Runs the sequence now up to its first wait; it then lives until it ends, is stopped, or
  // this behaviour is disabled, deactivated or destroyed. Starting one on an inactive
  // behaviour is an error: it is logged and the sequence does not run.
  SequenceId start_sequence(Sequence sequence);
  void stop_sequence(SequenceId id);
  void stop_all_sequences();
  bool is_running(SequenceId id) const;

  // Calls a registered method of this behaviour by name after `delay` seconds of scaled time;
  // repeating calls follow every `interval` seconds. They run while this behaviour exists,
  // whether it is enabled or not; an unknown name is logged as an error.
  void invoke(std::string_view method, float delay);
  void invoke_repeating(std::string_view method, float first, float interval);
  void cancel_invoke();
  void cancel_invoke(std::string_view method);
  bool is_invoking(std::string_view method) const;

 protected:
  void engine_enabled() override;
  void engine_disabled() override;

 private:
  friend class World;
  bool started_ = false;
  bool in_update_list_ = false;
  int sequence_count_ = 0;
};

}  // namespace engine

// The lazy single-instance accessor: a base for components the game needs exactly one of.
// The first Instance() finds the one in the loaded scenes or creates it on a new object that
// survives scene changes; once that instance is destroyed at the end of the run it stays gone.
//
//   class SoundManager : public game::Singleton<SoundManager> { ... };
//   game::Singleton<SoundManager>::Instance()->PlayEffect(clip);
#pragma once

#include <mutex>
#include <string>
#include <typeinfo>

#include "engine/core/behaviour.h"
#include "engine/core/log.h"
#include "engine/core/reflection.h"
#include "engine/core/world.h"

namespace game {

template <class T>
class Singleton : public engine::Behaviour {
 public:
  // The one instance of T, found or created on first use; empty once it has been destroyed.
  // Dereferencing the empty result throws engine::MissingReference, which the engine's fault
  // boundary reports, so a late caller during shut-down is logged rather than crashing.
  static engine::Ref<T> Instance() {
    if (applicationIsQuitting) {
      engine::log::warning("[Singleton] Instance '" + type_name() +
                           "' already destroyed on application quit. Won't create again - "
                           "returning null.");
      return nullptr;
    }
    std::lock_guard<std::recursive_mutex> guard(_lock);
    if (!_instance) {
      engine::World& world = engine::world();
      _instance = world.find_object_of_type<T>();
      if (world.find_objects_of_type<T>().size() > 1) {
        engine::log::error(
            "[Singleton] Something went really wrong  - there should never be more than 1 "
            "singleton! Reopening the scene might fix it.");
      } else if (!_instance) {
        engine::GameObject& singleton = world.create_object();
        _instance = singleton.add_component<T>();
        singleton.set_name("(singleton) " + type_name());
        world.dont_destroy_on_load(singleton);
        engine::log::info("[Singleton] An instance of " + type_name() +
                          " is needed in the scene, so '" + singleton.name() +
                          "' was created with Stayalive.");
      } else {
        engine::log::info("[Singleton] Using instance already created: " +
                          std::string(_instance->game_object().name()));
      }
    }
    return _instance;
  }

  // Statics outlive a world; tests that build one world after another start each afresh.
  static void reset_for_tests() {
    std::lock_guard<std::recursive_mutex> guard(_lock);
    _instance = nullptr;
    applicationIsQuitting = false;
  }

  // Derived types that handle their own destruction must call this too. Only the registered
  // instance counts: a stray copy going away changes nothing. The registered one going at the
  // end of the run (the world shutting down, or a quit asked for) means nothing is made again;
  // one that goes earlier (placed in a scene that was unloaded) leaves the next use to find or
  // make another, so the game never falls silent for the rest of the run.
  void on_destroy() override {
    if (_instance.get() != static_cast<T*>(this)) return;
    const engine::World& world = game_object().world();
    if (world.shutting_down() || world.quit_requested())
      applicationIsQuitting = true;
    else
      _instance = nullptr;
  }

 protected:
  Singleton() = default;

 private:
  // The name the type registry knows T by (falls back to the compiler's name for T).
  static std::string type_name() {
    if (const engine::TypeInfo* info = engine::types().template find<T>()) return info->name;
    return typeid(T).name();
  }

  static inline engine::Ref<T> _instance;
  // Recursive, like the monitor lock it stands for: a T whose awake reaches Instance() again
  // while being created must not deadlock.
  static inline std::recursive_mutex _lock;
  static inline bool applicationIsQuitting = false;
};

}  // namespace game

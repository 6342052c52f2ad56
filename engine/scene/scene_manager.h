// Scene flow: the build's scene list, loading by name or build index at the end of the frame,
// background loading with progress, the active scene, and which loaded object carries which id
// of its data (for references in the runner and in dumps). One per world:
// SceneManager::of(world), or scene_manager() for the current world.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/world.h"
#include "engine/scene/content.h"
#include "engine/scene/scene_loader.h"

namespace engine {

// A background load. Progress runs from 0 to 0.9 while the scene is read and built, stays at
// 0.9 while activation waits, and is 1 once the scene has replaced the old one (is_done).
class SceneLoadOperation {
 public:
  const std::string& scene_name() const { return name_; }
  int build_index() const { return build_index_; }
  float progress() const { return progress_; }
  bool is_done() const { return done_; }
  // The scene had problems (they are in the log); it never becomes active.
  bool failed() const { return failed_; }
  // While false, a finished load waits at 0.9 instead of replacing the current scene.
  bool allow_scene_activation() const { return allow_activation_; }
  void set_allow_scene_activation(bool allow) { allow_activation_ = allow; }

 private:
  friend class SceneManager;
  std::string name_;
  int build_index_ = -1;
  float progress_ = 0;
  bool done_ = false;
  bool failed_ = false;
  bool allow_activation_ = true;
  bool staged_ = false;  // staged at an earlier end of frame: activation may happen now
  std::unique_ptr<SceneLoader> loader_;
};

class SceneManager final : public System, public ReferenceResolver {
 public:
  // Objects staged per frame by background loads (files, objects and components each count 1).
  static constexpr std::size_t kDefaultBackgroundBudget = 1000;

  static SceneManager& of(World& world);
  ~SceneManager() override;

  // ---- the build ----
  // Reads build.json, names the project's layers and tags in the world and loads the shared
  // assets into its store. Returns every problem found (they are not logged).
  std::vector<LoadProblem> open_build(const std::filesystem::path& build_file);
  void set_build(Build build);
  const Build& build() const { return build_; }
  int scene_count_in_build() const { return static_cast<int>(build_.scenes.size()); }

  // ---- loading ----
  // Replaces the current scene at the end of this frame (outside a frame: of the next one).
  // An unknown name or index is logged and returns false; problems of the scene's data are
  // logged at the end of the frame and leave the current scene running.
  bool load_scene(std::string_view name);
  bool load_scene(int build_index);
  // Loads in slices over the coming frames; see SceneLoadOperation. Loads run one after another.
  std::shared_ptr<SceneLoadOperation> load_scene_async(int build_index);
  std::shared_ptr<SceneLoadOperation> load_scene_async(std::string_view name);
  // Loads and activates at once (for the runner's start and for tests). Problems are logged
  // and kept in last_problems().
  bool load_scene_now(std::string_view name);
  bool load_scene_now(int build_index);
  const std::vector<LoadProblem>& last_problems() const { return last_problems_; }
  void set_background_budget(std::size_t units_per_frame) { budget_ = units_per_frame; }

  Scene& active_scene() const { return world_->active_scene(); }

  // Called when a loaded scene has become the active one: the old scene is gone, the new
  // one's objects exist with their data, and they wake right after the listeners return.
  using SceneListener = std::function<void(Scene&)>;
  std::uint64_t add_scene_activated_listener(SceneListener listener);
  void remove_scene_activated_listener(std::uint64_t id);

  // ---- ids of the data ----
  // The loaded object with this id: in the active scene first, then other loaded scenes, then
  // among objects that outlived their scene.
  GameObject* find_by_id(std::string_view id) const;
  // Resolves "@id", "@id:Type" (as above) and asset keys; names objects back by id.
  Object* resolve(std::string_view text, std::string& why) const override;
  Json name_of(const Object& object) const override;

  // ---- System ----
  void end_of_frame(World& world) override;
  void scene_unloaded(World& world, Scene& scene) override;

 private:
  struct Loaded {
    Scene* scene;
    SceneIds ids;
  };

  World& world();
  std::optional<SceneSource> source_for(int build_index) const;
  bool activate(SceneLoader& loader);
  void log_problems(const SceneSource& source, const std::vector<LoadProblem>& problems);
  void advance_background();

  World* world_ = nullptr;
  Build build_;
  std::optional<int> pending_;  // build index of a load_scene request
  std::deque<std::shared_ptr<SceneLoadOperation>> background_;
  std::vector<Loaded> loaded_;  // activated scenes, oldest first
  SceneIds survivors_;          // ids of objects whose scene has gone
  std::unordered_map<std::uint64_t, std::string> id_of_;
  std::vector<LoadProblem> last_problems_;
  std::size_t budget_ = kDefaultBackgroundBudget;
  std::vector<std::pair<std::uint64_t, SceneListener>> listeners_;
  std::uint64_t next_listener_ = 1;
};

// The scene manager of the current world.
SceneManager& scene_manager();

// Validates a whole build: project, shared assets and every scene, each staged in `world` and
// thrown away. Returns every problem.
std::vector<LoadProblem> check_build(World& world, const std::filesystem::path& build_file);

}  // namespace engine

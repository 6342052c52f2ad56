/*
 * Two timers of equal length start together, a tween on the bar and a sequence that loads the
 * menu. Neither waits for the other, so the shared constant is what keeps them in step.
 */
#include "game/core/splash_loading.h"

#include "engine/core/world.h"
#include "engine/scene/scene_manager.h"
#include "engine/tween/ui_tweens.h"
#include "engine/ui/graphic.h"

namespace game {

void SplashLoading::start() {
  engine::Image* bar = LoadingBar->get_component<engine::Image>();
  // Thrown before either timer starts.
  if (!bar) throw engine::MissingReference("LoadingBar '" + LoadingBar->name() + "' has no Image");
  engine::tween::fill(*bar, 1.0f, kSplashSeconds);
  start_sequence(OpenMainMenu());
}

engine::Sequence SplashLoading::OpenMainMenu() {
  co_await engine::wait_realtime(kSplashSeconds);
  engine::SceneManager::of(game_object().world()).load_scene("MainMenu");
}

void SplashLoading::describe(engine::TypeBuilder<SplashLoading>& t) {
  t.field("LoadingBar", &SplashLoading::LoadingBar).required();
}

}  // namespace game

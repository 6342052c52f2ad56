// creak: the game in a desktop window. See apps/desktop/README.md.
#include "apps/desktop/desktop_app.h"
#include "apps/game_services.h"

int main(int argc, char** argv) {
  return platform::desktop_main(argc, argv, game_app::game_hooks());
}

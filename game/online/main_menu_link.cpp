/*
 * Holds the registered main menu in one weak reference and turns it into a MainMenuLink on each
 * lookup.
 */
#include "game/online/main_menu_link.h"

#include "engine/core/log.h"

namespace game {
namespace {

engine::Ref<engine::Component> g_menu;

}  // namespace

void set_main_menu(engine::Component* menu) {
  if (menu && !dynamic_cast<MainMenuLink*>(menu)) {
    engine::log::error("set_main_menu: '" + std::string(menu->object_name()) +
                       "' does not implement MainMenuLink");
    menu = nullptr;
  }
  g_menu = menu;
}

// A cleared or lapsed reference gives a null pointer, which dynamic_cast passes through as null.
MainMenuLink* main_menu() { return dynamic_cast<MainMenuLink*>(g_menu.get()); }

MainMenuLink& require_main_menu() {
  MainMenuLink* menu = main_menu();
  if (!menu) throw engine::MissingReference("MainMenuHandler.Instance is not set");
  return *menu;
}

}  // namespace game

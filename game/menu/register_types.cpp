/*
 * Binds each menu component class to the string that scene data and button bindings know it by. It
 * has to run before a scene using these components is loaded, as the test fixture does by
 * registering first and opening the build afterwards.
 */
#include "game/menu/register_types.h"

#include "game/menu/about_panel_handler.h"
#include "game/menu/change_name_handler.h"
#include "game/menu/company_info.h"
#include "game/menu/cross_pro_handler.h"
#include "game/menu/eixt_manager.h"
#include "game/menu/help_manager.h"
#include "game/menu/in_app_purchase_handler.h"
#include "game/menu/info_pannel_handler.h"
#include "game/menu/level_selection_handler.h"
#include "game/menu/main_menu_handler.h"
#include "game/menu/setting_panel_handler.h"
#include "game/menu/tutorial_pannel_handler.h"

namespace game::menu {

void register_types(engine::TypeRegistry& registry) {
  registry.add<MainMenuHandler>("MainMenuHandler");
  registry.add<SettingPanelHandler>("SettingPanelHandler");
  registry.add<AboutPanelHandler>("AboutPanelHandler");
  registry.add<InfoPannelHandler>("InfoPannelHandler");
  registry.add<ChangeNameHandler>("ChangeNameHandler");
  registry.add<InAppPurchaseHandler>("InAppPurchaseHandler");
  registry.add<TutorialPannelHandler>("TutorialPannelHandler");
  registry.add<CompanyInfo>("CompanyInfo");
  // The strings repeat the class names letter for letter, unusual spellings included. They are
  // lookup keys, so renaming a class must not change its string while scene data still uses it.
  registry.add<EixtManager>("EixtManager");
  registry.add<CrossProHandler>("CrossProHandler");
  registry.add<HelpManager>("HelpManager");
  registry.add<LevelSelectionHandler>("LevelSelectionHandler");
}

}  // namespace game::menu

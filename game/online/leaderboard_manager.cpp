#include "game/online/leaderboard_manager.h"

#include <algorithm>
#include <utility>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/tween/tween.h"
#include "engine/ui/graphic.h"
#include "engine/ui/scroll_layout.h"
#include "game/online/main_menu_link.h"

namespace game {

namespace {

// Where the list's content sits when it shows its first row (a position that fits the menu's
// list layout).
constexpr float kFirstRowY = -2360.596f;

engine::Text& label(engine::GameObject& row, int child) {
  engine::Transform& t = row.transform();
  if (child >= t.child_count()) {
    throw engine::MissingReference("row '" + row.name() + "' has no child " +
                                   std::to_string(child));
  }
  engine::Text* text = t.child(child).game_object().get_component<engine::Text>();
  if (!text) {
    throw engine::MissingReference("child " + std::to_string(child) + " of row '" + row.name() +
                                   "' has no Text");
  }
  return *text;
}

engine::GameObject* direct_child(engine::GameObject& row, std::string_view name) {
  for (const auto& child : row.children())
    if (child->name() == name) return child.get();
  return nullptr;
}

}  // namespace

engine::Ref<LeaderboardManager> LeaderboardManager::Instance;

void LeaderboardManager::describe(engine::TypeBuilder<LeaderboardManager>& t) {
  t.field("Parent", &LeaderboardManager::Parent)
      .field("Tab", &LeaderboardManager::Tab)
      .field("_tabs", &LeaderboardManager::_tabs)
      .field("SetLeaderboardPlayer", &LeaderboardManager::SetLeaderboardPlayer)
      .field("LeaderBoardPannel", &LeaderboardManager::LeaderBoardPannel)
      .field("LeaderBoardBg", &LeaderboardManager::LeaderBoardBg)
      .field("pd", &LeaderboardManager::pd)
      .method("OpenLeaderBoard", &LeaderboardManager::OpenLeaderBoard)
      .method("CloseLeaderBoard", &LeaderboardManager::CloseLeaderBoard)
      .method("Showfromfirst", &LeaderboardManager::Showfromfirst);
}

void LeaderboardManager::awake() {
  if (!Instance) Instance = this;
}

void LeaderboardManager::OnLeaderboardReadyEvent(std::string, std::vector<PlayerData> value) {
  engine::log::info("Leader Board Ready to Show Event Calling");
  engine::World& world = game_object().world();

  for (const auto& row : _tabs)
    if (row) {
      row->set_active(false);  // out of the list's layout now; gone at the end of the frame
      world.destroy(*row);
    }
  _tabs.clear();

  // Stable: players with equal scores keep the order the back end gave them.
  std::stable_sort(value.begin(), value.end(),
                   [](const PlayerData& a, const PlayerData& b) { return a.Score > b.Score; });

  if (SetLeaderboardPlayer == 100) {
    for (std::size_t i = 0; i < value.size(); ++i) SetPlayerData(static_cast<int>(i) + 1, value[i]);
  } else {
    // A fresh top list each time, so a second leaderboard does not repeat the first one's rows.
    pd.clear();
    for (std::size_t i = 0;
         i < value.size() && static_cast<std::int64_t>(i) <= SetLeaderboardPlayer; ++i) {
      pd.push_back(value[i]);
    }
    for (std::size_t i = 0; i < pd.size(); ++i) {
      SetPlayerData(static_cast<int>(i) + 1, pd[i]);
      engine::log::info("Setting Player Data");
    }
  }

  // Back to the list's normalized position (0, 0), once the new rows are laid out.
  if (Parent) {
    if (auto* list = Parent->get_component<engine::VerticalLayoutGroup>()) list->layout();
    if (engine::GameObject* holder = Parent->game_object().parent())
      if (auto* scroll = holder->get_component<engine::ScrollRect>())
        scroll->set_normalized_position({0, 0});
  }

  require_main_menu().OnLeaderboardReadyToShow();
}

void LeaderboardManager::SetPlayerData(int position, const PlayerData& player) {
  engine::GameObject& row = game_object().world().instantiate(*Tab);
  // Ranks 1 to 4 keep what the template shows for them (medals, say).
  if (position >= 5) label(row, 1).text = std::to_string(position);
  label(row, 2).text = player.DisplayName.empty() ? "NO NAME" : player.DisplayName;
  label(row, 3).text = std::to_string(player.Score);

  const std::string_view provider = sdk::backend::login_provider_name(player.origination);
  if (provider == "GooglePlay" || provider == "GameCenter") {
    if (engine::GameObject* badge = direct_child(row, provider)) badge->set_active(true);
  }

  // The copy keeps the template's local placement under the list (laying rows out is the
  // content holder's business).
  row.transform().set_parent(&*Parent, false);
  row.transform().set_local_scale(engine::Vec3::one());
  row.transform().set_local_rotation(engine::Quat());
  _tabs.push_back(row);
}

void LeaderboardManager::OpenLeaderBoard() { LeaderBoardBg->set_active(true); }

void LeaderboardManager::CloseLeaderBoard() {
  engine::tween::scale(LeaderBoardPannel->transform(), 0.0f, 0.35f)
      .ease(engine::Ease::InOutBack)
      .on_complete([bg = LeaderBoardBg] { bg->set_active(false); });
}

void LeaderboardManager::Showfromfirst() {
  engine::Transform& content = *Parent;
  engine::Vec3 p = content.local_position();
  p.y = kFirstRowY;
  content.set_local_position(p);
}

}  // namespace game

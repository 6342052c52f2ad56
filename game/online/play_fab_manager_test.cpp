/*
 * Runs the online profile against an in-memory back end and checks what it leaves in the log, the
 * settings store, the shared game data and the back end itself. A typical test seeds accounts or
 * settings, lets open_menu build a small main menu, and calls settle to turn frames until the
 * answers have been handled. A second client on the same back end plays other players and reads
 * results back without going through the manager being tested. Seeding has to come before the
 * first frame, because start() restores the local record and sends the login there. The
 * parameterised tests run one body over tables of login paths, chosen names or records.
 */
#include "game/online/play_fab_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/scene/scene_loader.h"
#include "engine/settings/settings_store.h"
#include "engine/ui/graphic.h"
#include "engine/ui/register_types.h"
#include "game/online/leaderboard_manager.h"
#include "game/online/main_menu_link.h"
#include "game/online/online_services.h"
#include "game/online/register_types.h"
#include "game/online/saved_record.h"
#include "sdk/backend/embedded_backend.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_world.h"

namespace game {
namespace {

using sdk::backend::BackendError;
using service::LoginProvider;

// The one title the back end is configured with, so a login into another title, such as
// "no-such-title", is refused.
constexpr const char* kTitle = "creak";
// The client's wording when a call is made without a login. Tests look for it in the log, so it
// has to match the client letter for letter.
constexpr const char* kMustBeLoggedIn = "Must be logged in to call this method";

// Stands in for the main menu: does what its name update does, and counts the calls.
class FakeMenu : public engine::Behaviour, public MainMenuLink {
 public:
  engine::Ref<GameData> Gdata;
  // The names handed to the menu, in order of arrival. Tests read it to see whether a merge passed
  // a name through the menu and which copy of the record came first.
  std::vector<std::string> names;
  int ready = 0;

  void awake() override { set_main_menu(this); }
  // The order matters: UpdatePlayerDisplayName at the end saves the record and sends Gdata's name,
  // so both PlayerName and SetPlayerName must be set before it. It is also why a name merged from
  // a record leaves SetPlayerName true even if that record had no such flag. A manager must be
  // registered by then, since Instance is dereferenced.
  void UpdatePlayerName(std::string playerName) override {
    names.push_back(playerName);
    Gdata->PlayerName = playerName;
    engine::settings().set_string("name", playerName);
    Gdata->SetPlayerName = true;
    PlayFabManager::Instance->UpdatePlayerDisplayName();
  }
  void OnLeaderboardReadyToShow() override { ++ready; }

  // Makes Gdata settable by name from scene data, which the scene at the end of the tests relies
  // on.
  static void describe(engine::TypeBuilder<FakeMenu>& t) { t.field("Gdata", &FakeMenu::Gdata); }
};

// Picks the login path twice over: open_menu turns it into the manager's PC, Andriod or iOS flag,
// and the seeding helpers use it to log in to the same account from outside.
enum class Login { PC, Android, IOS };

// Plain pointers into objects the world owns. Once the scene is unloaded, scene, menu and view
// must not be used; the manager may be, as long as it was the registered one, because that one
// moves to the persistent scene.
struct MenuScene {
  engine::Scene* scene = nullptr;
  PlayFabManager* manager = nullptr;
  FakeMenu* menu = nullptr;
  LeaderboardManager* view = nullptr;

  // Reads the player names from the rows under the view's Parent, top to bottom. Child 2 of a row
  // is its Name text, following the order in which open_menu builds Tab: Background 0, Rank 1,
  // Name 2, Score 3. Changing that order breaks this lookup. With no rows the result is empty.
  std::vector<std::string> row_names() const {
    std::vector<std::string> out;
    engine::Transform& content = *view->Parent;
    for (int i = 0; i < content.child_count(); ++i) {
      out.push_back(content.child(i).child(2).game_object().get_component<engine::Text>()->text);
    }
    return out;
  }
};

// GoogleTest makes a new fixture for each test, and the back end stores its data in ":memory:", so
// accounts and scores made by one test do not reach the next.
class PlayFabManagerTest : public ::testing::Test {
 protected:
  PlayFabManagerTest() : device_(data_dir_) {
    auto backend = std::make_unique<sdk::backend::EmbeddedBackend>(
        service::Config{":memory:", {game_title(kTitle)}, {}});
    // Taken before the move below, which hands ownership to services_. The plain pointer stays
    // valid for as long as services_ lives.
    backend_ = backend.get();
    services_ = std::make_unique<OnlineServices>(std::move(backend), device_);
    // The second client shares the back end but has an answer queue of its own. Its answers are
    // delivered by seed_wait and need no world frame, so a test can seed before the game has
    // started.
    seed_ = std::make_unique<sdk::backend::Client>(*backend_, seed_queue_);
  }

  void SetUp() override {
    engine::ui::register_types(engine::types());
    online::register_types(engine::types());
    engine::types().add<FakeMenu>("FakeMenu");
    // These are statics and outlive a fixture. Left as they were, they could make a new manager or
    // view find one registered by an earlier test.
    PlayFabManager::Instance = nullptr;
    LeaderboardManager::Instance = nullptr;
    set_main_menu(nullptr);
    set_online_services(services_.get());
    // The world's assets own the record; gdata_ only points at it. The key is the one the scene
    // data uses, so a loaded manager and a menu built by hand share this same object.
    gdata_ = &static_cast<GameData&>(
        world_->assets().add("asset:GameData", std::make_unique<GameData>()));
  }

  void TearDown() override {
    world_.end();  // managers go before the services and settings they use
    set_online_services(nullptr);
    set_main_menu(nullptr);
  }

  // Builds the menu in code with one login path switched on. The batch stays open until the
  // function returns, so it closes after the fields below have been set. On return the manager is
  // already registered as Instance, but start() waits for the first frame, which lets a test still
  // change a field such as PC or the view's SetLeaderboardPlayer.
  MenuScene open_menu(Login login, const std::string& title = kTitle) {
    MenuScene m;
    engine::World& world = *world_;
    m.scene = &world.create_scene("MainMenu", 1);
    world.set_active_scene(*m.scene);
    engine::World::Batch batch(world);

    engine::GameObject& canvas = world.create_object("Canvas", nullptr, m.scene);
    m.menu = &canvas.add_component<FakeMenu>();
    m.menu->Gdata = gdata_;
    engine::GameObject& content = world.create_object("Content", &canvas.transform());
    engine::GameObject& tab = world.create_object("Tab", &canvas.transform());
    // The order of these children is a contract with the view and the tests: index 2 is read as
    // the name and index 3 as the score. The two platform icons follow as 4 and 5 and start out
    // hidden.
    for (const char* child : {"Background", "Rank", "Name", "Score"}) {
      world.create_object(child, &tab.transform()).add_component<engine::Text>();
    }
    world.create_object("GooglePlay", &tab.transform()).set_active(false);
    world.create_object("GameCenter", &tab.transform()).set_active(false);
    m.view = &canvas.add_component<LeaderboardManager>();
    m.view->Parent = content.transform();
    m.view->Tab = tab;

    engine::GameObject& holder = world.create_object("PlayFabManager", nullptr, m.scene);
    m.manager = &holder.add_component<PlayFabManager>();
    m.manager->TitleID = title;
    m.manager->PC = login == Login::PC;
    m.manager->Andriod = login == Login::Android;
    m.manager->iOS = login == Login::IOS;
    m.manager->Gdata = gdata_;
    return m;
  }

  // Runs frames until the answers stop coming: every request made so far has been answered and
  // handled, and handling them asked for nothing more.
  void settle() {
    // One frame is not enough because answers cause new requests. With an existing account, one
    // frame sends the login, a later one handles its answer and asks for the record, and another
    // merges that record and sends the save. Waiting for the back end before looking at pending()
    // keeps a slow answer from using up the rounds. The limit of 100 turns an endless exchange
    // into a failure instead of a hang.
    for (int i = 0; i < 100; ++i) {
      world_->frame();
      backend_->wait_idle();
      if (services_->pending() == 0) return;
    }
    // FAIL leaves this helper but not the test that called it, so the checks after settle() still
    // run.
    FAIL() << "the back-end traffic did not settle";
  }

  // ---- a second client that plays other players and looks into the back end ----

  template <class R>
  R seed_wait(
      const std::function<void(sdk::backend::ResultHandler<R>, sdk::backend::ErrorHandler)>& call) {
    // The handlers write through references to this frame, so they have to run before the function
    // returns: wait_idle lets the back end finish, then pump delivers the answer on this thread.
    // An error marks the test as failed and yields a default R, so callers need no check of their
    // own.
    std::optional<R> result;
    call([&](const R& r) { result = r; },
         [](const BackendError& e) { ADD_FAILURE() << e.report(); });
    backend_->wait_idle();
    seed_queue_.pump();
    EXPECT_TRUE(result.has_value());
    return result.value_or(R{});
  }

  sdk::backend::LoginResult seed_login(const std::string& custom_id) {
    return seed_wait<sdk::backend::LoginResult>([&](auto ok, auto fail) {
      seed_->login_with_custom_id({kTitle, custom_id, true}, ok, fail);
    });
  }

  // Logs the second client in as the game's own player, through the same login path.
  void seed_login_as_game(Login login) {
    // The request asks for the account to be created if it is missing. That makes this both the
    // way to set up an existing account before the game starts and the way to get back into the
    // game's account afterwards. The client stays logged in as that player for later seeding
    // calls.
    seed_wait<sdk::backend::LoginResult>([&](auto ok, auto fail) {
      switch (login) {
        case Login::PC:
          seed_->login_with_custom_id({kTitle, services_->custom_id(), true}, ok, fail);
          break;
        case Login::Android:
          seed_->login_with_android_device_id(
              {kTitle, device_.unique_id(), device_.model_name(), device_.os_text(), true}, ok,
              fail);
          break;
        case Login::IOS:
          // Sign-in comes first because the login below uses the local player's id. The outcome is
          // ignored here; a login that fails as a result is reported by seed_wait.
          device_.local_player().authenticate([](bool) {});
          seed_->login_with_game_center({kTitle, device_.local_player().player_id(), true}, ok,
                                        fail);
          break;
      }
    });
  }

  // Name and score belong to whoever is logged in, so the login has to come first. An empty name
  // skips the name request, leaving a player without a display name. Afterwards the client is
  // still logged in as this player.
  void seed_player(const std::string& custom_id, const std::string& name, int score) {
    seed_login(custom_id);
    if (!name.empty()) {
      seed_wait<sdk::backend::UpdateDisplayNameResult>(
          [&](auto ok, auto fail) { seed_->update_user_title_display_name({name}, ok, fail); });
    }
    seed_wait<sdk::backend::UpdatePlayerStatisticsResult>([&](auto ok, auto fail) {
      seed_->update_player_statistics({{{"TotalScore", score, 0}}}, ok, fail);
    });
  }

  // The game's own account with a record in the back end (nullopt: the account only).
  void seed_game_account(const std::optional<std::string>& record) {
    seed_login_as_game(Login::PC);
    if (!record) return;
    seed_wait<sdk::backend::UpdateUserDataResult>([&](auto ok, auto fail) {
      seed_->update_user_data({{{"GameData", *record}}, {}}, ok, fail);
    });
  }

  // The error the back end gives the game's own login on `login`'s path into `title`.
  BackendError seed_login_error(Login login, const std::string& title) {
    // The mirror image of seed_wait: success fails the test and the error is the result. The error
    // is fetched from the back end itself so that a test can compare the game's log with the real
    // refusal text instead of a copy of it. If no error arrives, the test fails and an
    // InternalError with empty texts is returned.
    std::optional<BackendError> error;
    auto ok = [](const sdk::backend::LoginResult&) { ADD_FAILURE() << "the login went through"; };
    auto fail = [&](const BackendError& e) { error = e; };
    switch (login) {
      case Login::PC:
        seed_->login_with_custom_id({title, services_->custom_id(), true}, ok, fail);
        break;
      case Login::Android:
        seed_->login_with_android_device_id(
            {title, device_.unique_id(), device_.model_name(), device_.os_text(), true}, ok, fail);
        break;
      case Login::IOS:
        seed_->login_with_game_center({title, device_.local_player().player_id(), true}, ok, fail);
        break;
    }
    backend_->wait_idle();
    seed_queue_.pump();
    EXPECT_TRUE(error.has_value());
    return error.value_or(BackendError(service::ErrorCode::InternalError, "", ""));
  }

  // Logs in as the game's player first, because user data is read for the current login. Since
  // that login creates a missing account, an unknown player gives nullopt, just like an account
  // that has no "GameData" entry.
  std::optional<std::string> backend_record(Login login = Login::PC) {
    seed_login_as_game(login);
    auto r = seed_wait<sdk::backend::GetUserDataResult>(
        [&](auto ok, auto fail) { seed_->get_user_data({}, ok, fail); });
    const auto it = r.data.find("GameData");
    if (it == r.data.end()) return std::nullopt;
    return it->second.value;
  }

  std::vector<service::LeaderboardEntry> backend_leaderboard() {
    // Reading the board needs some login, but not a particular one. The "observer" account is made
    // only if the client has none yet, and it posts no score, so it does not appear in the result.
    // A board nobody has posted to comes back without a list and is turned into an empty vector.
    if (!seed_->logged_in()) seed_login("observer");
    return seed_wait<sdk::backend::GetLeaderboardResult>([&](auto ok, auto fail) {
             seed_->get_leaderboard({"TotalScore", 0, 100}, ok, fail);
           })
        .leaderboard.value_or(std::vector<service::LeaderboardEntry>{});
  }

  // Declaration order carries the lifetimes here. The directory path exists before device_ is
  // built from it, services_ owns the back end that seed_ uses and so is declared before it,
  // seed_queue_ precedes the client that delivers into it, and store_ refers into world_. Members
  // are destroyed in reverse, so moving one can leave a dangling reference.
  const creak_test::TempDir temp_{"creak-online-test"};
  const std::filesystem::path data_dir_ = temp_.path();
  sdk::device::Device device_;
  sdk::backend::EmbeddedBackend* backend_ = nullptr;
  std::unique_ptr<OnlineServices> services_;
  sdk::backend::ManualQueue seed_queue_;
  std::unique_ptr<sdk::backend::Client> seed_;

  creak_test::LogCapture log_;
  creak_test::TestWorld world_;
  engine::SettingsStore& store_ = world_.settings();
  GameData* gdata_ = nullptr;
};

// ---- first start ----------------------------------------------------------------------------

TEST_F(PlayFabManagerTest, FirstStartWithCustomIdCreatesTheAccountSavesReportsAndFetches) {
  // On the custom id path the score is reported even for a new account. The row at the end also
  // proves the order: the report of 30 reaches the back end before the leaderboard request, or the
  // board would be empty. The row reads "NO NAME" because no display name was sent.
  gdata_->LevelCompleted = 2;
  gdata_->TotalScores = 30;
  MenuScene m = open_menu(Login::PC);
  EXPECT_EQ(PlayFabManager::Instance.get(), m.manager);
  settle();

  EXPECT_TRUE(m.manager->IsLogin);
  EXPECT_FALSE(m.manager->_playFabUserIdentifier.empty());
  EXPECT_EQ(m.manager->customIDRequest.custom_id, device_.unique_id());
  EXPECT_TRUE(m.manager->customIDRequest.create_account);
  EXPECT_EQ(m.manager->customIDRequest.title_id, kTitle);
  for (const char* line : {"User Created First Time", "HELOOOOOOOOOOOOOOO",
                           "Data Send to PlayFab Server Sucessfully", "Stats Updated Succesfully",
                           "HELOOOOOOO WORLD", "Leader Board Ready to Show Event Calling"}) {
    EXPECT_EQ(log_.count(line), 1u) << line;
  }
  EXPECT_FALSE(log_.contains("Updating Data From Server"));  // nothing stored: nothing merged

  // Built after settling from the live record, then compared with the log, the settings and the
  // back end, so the three places must hold exactly the same text.
  const std::string text = saved_record_text(*gdata_);
  EXPECT_TRUE(log_.contains(text));
  EXPECT_EQ(store_.get_string("GameData"), text);
  EXPECT_EQ(backend_record(), text);

  const auto board = backend_leaderboard();
  ASSERT_EQ(board.size(), 1u);
  EXPECT_EQ(board[0].player_id, m.manager->_playFabUserIdentifier);
  EXPECT_EQ(board[0].stat_value, 30);
  EXPECT_EQ(m.menu->ready, 1);
  EXPECT_EQ(m.row_names(), std::vector<std::string>{"NO NAME"});
}

class FirstDeviceLoginTest : public PlayFabManagerTest,
                             public ::testing::WithParamInterface<Login> {};

// The device and game service paths ask for the report while IsLogin is still false, so
// UpdatePlayerStat drops it and the board stays empty. The 30 arrives only with the explicit call
// further down, made once IsLogin is true. The custom id path differs in this, as the test above
// shows.
TEST_P(FirstDeviceLoginTest, CreatesAndSavesButReportsTheScoreOnlyAtTheNextLevelEnd) {
  gdata_->TotalScores = 30;
  MenuScene m = open_menu(GetParam());
  settle();

  EXPECT_TRUE(m.manager->IsLogin);
  // Nobody has a score yet, so the back end has no leaderboard to give.
  for (const char* line :
       {"User Created First Time", "Poping Out Naming Pannel",
        "Data Send to PlayFab Server Sucessfully", "HELOOOOOOO WORLD", "Leader Board is Empty"}) {
    EXPECT_EQ(log_.count(line), 1u) << line;
  }
  EXPECT_FALSE(log_.contains("Stats Updated Succesfully"));
  EXPECT_FALSE(log_.contains("Leader Board Ready to Show Event Calling"));
  EXPECT_EQ(m.menu->ready, 0);
  EXPECT_TRUE(m.row_names().empty());
  EXPECT_EQ(backend_record(GetParam()), saved_record_text(*gdata_));
  if (GetParam() == Login::Android) {
    EXPECT_EQ(m.manager->DeviceId, device_.unique_id());
    EXPECT_EQ(m.manager->AndriodDeviceRequest.android_device, device_.model_name());
    EXPECT_EQ(m.manager->AndriodDeviceRequest.os, device_.os_text());
  }

  // The level end reports it.
  m.manager->UpdatePlayerStat("TotalScore", gdata_->TotalScores);
  settle();
  const auto board = backend_leaderboard();
  ASSERT_EQ(board.size(), 1u);
  EXPECT_EQ(board[0].stat_value, 30);
  EXPECT_EQ(board[0].profile.origination,
            GetParam() == Login::IOS ? LoginProvider::GameCenter : LoginProvider::AndroidDevice);
}

// Declared ahead because the instantiation below needs it; the definition stands with the login
// error tests.
std::string login_name(const ::testing::TestParamInfo<Login>& info);

INSTANTIATE_TEST_SUITE_P(Paths, FirstDeviceLoginTest, ::testing::Values(Login::Android, Login::IOS),
                         login_name);

struct ChosenNameCase {
  const char* name;
  Login login;
  bool existing;        // the account is there before the login
  int set_player_name;  // the stored setting "SetPlayerName"
  // What the log shows when the player is asked for a name. The custom id path writes a different
  // line from the device and game service paths.
  const char* naming_line;
  // How many score reports are expected to succeed, counted by their log lines.
  std::size_t stats_sent;
};

// GoogleTest finds this by argument-dependent lookup and uses it to print the parameter, so a
// failure shows the case's name instead of the struct's contents.
void PrintTo(const ChosenNameCase& c, std::ostream* os) { *os << c.name; }

class ChosenNameTest : public PlayFabManagerTest,
                       public ::testing::WithParamInterface<ChosenNameCase> {};

TEST_P(ChosenNameTest, LoginSendsTheChosenNameOrAsksForOne) {
  const ChosenNameCase& c = GetParam();
  // Logging the second client in through the same path creates the account, so the game's own
  // login then finds it.
  if (c.existing) seed_login_as_game(c.login);
  // The stored setting decides between sending a name and asking for one, while the name that is
  // sent comes from Gdata. With 1 the log shows one send, one success and no naming line; with 0
  // it shows the naming line once and no send.
  store_.set_int("SetPlayerName", c.set_player_name);
  gdata_->PlayerName = "Kim";
  MenuScene m = open_menu(c.login);
  settle();

  EXPECT_TRUE(m.manager->IsLogin);
  EXPECT_EQ(log_.count(c.existing ? "User was Already Created" : "User Created First Time"), 1u);
  EXPECT_EQ(log_.count(c.naming_line), c.set_player_name == 1 ? 0u : 1u);
  EXPECT_EQ(log_.count("Setting player display name"), c.set_player_name == 1 ? 1u : 0u);
  EXPECT_EQ(log_.lines_starting("DisPlay Name Updated Sucessfully").size(),
            c.set_player_name == 1 ? 1u : 0u);
  // A report asked for before IsLogin is set is skipped.
  EXPECT_EQ(log_.count("Stats Updated Succesfully"), c.stats_sent);
}

// The last number follows from when each path reports. A new custom id account reports once and
// gets through: 1. A new device account reports once, too early: 0. An existing device or game
// service account reports twice, once too early and once after IsLogin is set: 1.
const ChosenNameCase kChosenNameCases[] = {
    {"CustomIdNewWithName", Login::PC, false, 1, "HELOOOOOOOOOOOOOOO", 1},
    {"CustomIdNewWithoutName", Login::PC, false, 0, "HELOOOOOOOOOOOOOOO", 1},
    {"DeviceNewWithName", Login::Android, false, 1, "Poping Out Naming Pannel", 0},
    {"DeviceExistingWithoutName", Login::Android, true, 0, "Poping Out Naming Pannel", 1},
    {"DeviceExistingWithName", Login::Android, true, 1, "Poping Out Naming Pannel", 1},
    {"GameServiceExistingWithName", Login::IOS, true, 1, "Poping Out Naming Pannel", 1},
};

INSTANTIATE_TEST_SUITE_P(Logins, ChosenNameTest, ::testing::ValuesIn(kChosenNameCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A report asked for before IsLogin is set goes out after all when an earlier login of the run
// has succeeded: the profile carries IsLogin from one menu to the next.
struct EarlierLoginCase {
  const char* name;
  Login earlier;
  Login login;
  bool existing;  // whether the second login finds its account
  std::size_t stats_sent;
};

void PrintTo(const EarlierLoginCase& c, std::ostream* os) { *os << c.name; }

class EarlierLoginTest : public PlayFabManagerTest,
                         public ::testing::WithParamInterface<EarlierLoginCase> {};

// Logs in twice in one run, with the first menu unloaded in between. The log is cleared before the
// second menu, so the counts cover the second login alone. An existing device account now gets
// both of its reports through, 2 instead of 1, and a new one gets its single early report through,
// 1 instead of 0.
TEST_P(EarlierLoginTest, DeviceLoginSendsItsEarlyReportOnceALoginOfTheRunHasSucceeded) {
  const EarlierLoginCase& c = GetParam();
  store_.set_int("SetPlayerName", 1);
  gdata_->PlayerName = "Kim";
  MenuScene first = open_menu(c.earlier);
  settle();
  ASSERT_TRUE(first.manager->IsLogin);
  world_->unload_scene(*first.scene);

  log_.clear();
  MenuScene second = open_menu(c.login);
  settle();
  EXPECT_TRUE(second.manager->IsLogin);
  EXPECT_EQ(log_.count(c.existing ? "User was Already Created" : "User Created First Time"), 1u);
  EXPECT_EQ(log_.count("Stats Updated Succesfully"), c.stats_sent);
}

// Without the earlier login these send 0 and 1 (see kChosenNameCases).
const EarlierLoginCase kEarlierLoginCases[] = {
    {"NewDeviceAccountAfterCustomId", Login::PC, Login::Android, false, 1},
    {"ExistingDeviceAccount", Login::Android, Login::Android, true, 2},
    {"ExistingGameServiceAccount", Login::IOS, Login::IOS, true, 2},
};

INSTANTIATE_TEST_SUITE_P(Logins, EarlierLoginTest, ::testing::ValuesIn(kEarlierLoginCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayFabManagerTest, RequestsCarryWhatTheGameFillsIn) {
  seed_game_account(R"({"TotalScores":7})");
  gdata_->TotalScores = 3;
  std::mutex mutex;
  std::vector<std::string> sent;
  // The fault hook serves as a recorder here: returning nullopt lets the request through
  // untouched. It is installed after seeding, so the second client's requests are not in the list,
  // and the lock covers the back end calling it from a thread other than the test's.
  backend_->set_fault([&](const service::Request& r) -> std::optional<service::Error> {
    std::lock_guard lock(mutex);
    sent.push_back(service::to_text(r));
    return std::nullopt;
  });
  MenuScene m = open_menu(Login::PC);
  settle();
  // The hook holds references to the local mutex and vector, so it is removed before they go out
  // of scope and before the list is read.
  backend_->set_fault({});

  EXPECT_TRUE(m.manager->IsLogin);
  // The back end's 7 beats the local 3. The expected list below shows when that happens: the
  // report still carries 3, while the save that comes last carries the merged record with 7.
  EXPECT_EQ(gdata_->TotalScores, 7);
  const std::vector<std::string> expected = {
      service::to_text(service::LoginWithCustomIdRequest{kTitle, device_.unique_id(), true}),
      // The account was there: no player id of a new one, every key.
      service::to_text(service::GetUserDataRequest{"", {}}),
      // Reported before the back end's record arrives, so the local score.
      service::to_text(service::UpdatePlayerStatisticsRequest{{{"TotalScore", 3, 0}}}),
      service::to_text(service::GetLeaderboardRequest{"TotalScore", 0, 100}),
      // The merge's save: one entry, nothing removed, the default permission.
      service::to_text(service::UpdateUserDataRequest{
          {{"GameData", saved_record_text(*gdata_)}}, {}, service::Permission::Private}),
  };
  EXPECT_EQ(sent, expected);
}

// ---- merging ---------------------------------------------------------------------------------

struct MergeCase {
  const char* name;
  SavedRecord local;                  // Gdata as the scene data leaves it
  std::optional<std::string> stored;  // the stored setting "GameData"
  std::optional<std::string> remote;  // the back end's record
  // What Gdata must hold at the end. A missing name here stands for an empty PlayerName, since the
  // comparison uses value_or("").
  SavedRecord expected;
  // The names the merges must pass to the menu, in order; empty if no merge brought one.
  std::vector<std::string> menu_names;
};

void PrintTo(const MergeCase& c, std::ostream* os) { *os << c.name; }

class MergeTest : public PlayFabManagerTest, public ::testing::WithParamInterface<MergeCase> {};

TEST_P(MergeTest, LoginIntoAnExistingAccountMergesAndSavesTheResultBack) {
  const MergeCase& c = GetParam();
  // Three copies of the record meet in this test: Gdata as set here, the stored text that start()
  // merges, and the back end's text that arrives after the login. A copy that is nullopt in the
  // case is simply not there.
  gdata_->LevelCompleted = c.local.LevelCompleted;
  gdata_->TotalScores = c.local.TotalScores;
  gdata_->Coins = c.local.Coins;
  gdata_->Cash = c.local.Cash;
  gdata_->PlayerName = c.local.PlayerName.value_or("");
  gdata_->SetPlayerName = c.local.SetPlayerName;
  if (c.stored) store_.set_string("GameData", *c.stored);
  seed_game_account(c.remote);

  MenuScene m = open_menu(Login::PC);
  settle();

  EXPECT_TRUE(log_.contains("User was Already Created"));
  EXPECT_EQ(gdata_->LevelCompleted, c.expected.LevelCompleted);
  EXPECT_EQ(gdata_->TotalScores, c.expected.TotalScores);
  EXPECT_EQ(gdata_->Coins, c.expected.Coins);
  EXPECT_EQ(gdata_->Cash, c.expected.Cash);
  EXPECT_EQ(gdata_->PlayerName, c.expected.PlayerName.value_or(""));
  EXPECT_EQ(gdata_->SetPlayerName, c.expected.SetPlayerName);
  EXPECT_EQ(m.menu->names, c.menu_names);

  // Every merge ends with a save of the merged record, here and there.
  const std::string text = saved_record_text(*gdata_);
  // This holds even when the merge fails: for the stored text "{{not json" the record stays at
  // level 3, and the save that follows still replaces the broken text with a proper record.
  EXPECT_EQ(store_.get_string("GameData"), text);
  // With no record in the back end there is nothing to merge after the login, so the back end's
  // copy is not checked.
  if (c.remote) {
    EXPECT_EQ(backend_record(), text);
  }
}

// Arguments follow the order level, score, coins, cash, name, flag, and trailing ones can be left
// out: rec(0, 40) is a score of 40 and nothing else.
SavedRecord rec(std::int32_t level = 0, std::int32_t score = 0, std::int32_t coins = 0,
                std::int32_t cash = 0, std::optional<std::string> name = std::nullopt,
                bool chosen = false) {
  return {level, score, coins, cash, std::move(name), chosen, {}};
}

// Numbers are merged field by field: local 2, 50, 7, 1 against 4, 20, 3, 9 gives 4, 50, 7, 9. A
// field of the wrong type counts as absent, so 1.5e3 does not replace a score of 100 although it
// is larger. Names follow another rule: the back end's copy wins whenever it has one, even an
// empty one. Since the name goes through the menu, those cases expect the flag to be true as well.
const MergeCase kMergeCases[] = {
    {"LocalLevelStaysAboveTheBackEnds",
     rec(),
     R"({"LevelCompleted":5})",
     R"({"LevelCompleted":3})",
     rec(5),
     {}},
    {"HigherBackEndScoreRaisesTheLocalOne",
     rec(),
     R"({"TotalScores":10})",
     R"({"TotalScores":40})",
     rec(0, 40),
     {}},
    {"LowerBackEndScoreIsIgnored",
     rec(0, 40),
     std::nullopt,
     R"({"TotalScores":10})",
     rec(0, 40),
     {}},
    {"EachFieldOnItsOwn",
     rec(2, 50, 7, 1),
     std::nullopt,
     R"({"LevelCompleted":4,"TotalScores":20,"Coins":3,"Cash":9})",
     rec(4, 50, 7, 9),
     {}},
    {"BackEndFlagSetsTheLocalOne",
     rec(),
     std::nullopt,
     R"({"SetPlayerName":true})",
     rec(0, 0, 0, 0, std::nullopt, true),
     {}},
    {"BackEndFlagNeverClearsTheLocalOne",
     rec(0, 0, 0, 0, std::nullopt, true),
     std::nullopt,
     R"({"SetPlayerName":false})",
     rec(0, 0, 0, 0, std::nullopt, true),
     {}},
    {"BackEndWithoutANameLeavesTheLocalNameAndTheMenu",
     rec(0, 0, 0, 0, "Ann"),
     std::nullopt,
     R"({"LevelCompleted":1,"PlayerName":null})",
     rec(1, 0, 0, 0, "Ann"),
     {}},
    {"BackEndNameReplacesTheLocalOneThroughTheMenu",
     rec(0, 0, 0, 0, "Ann"),
     std::nullopt,
     R"({"PlayerName":"Bob"})",
     rec(0, 0, 0, 0, "Bob", true),
     {"Bob"}},
    {"EmptyBackEndNameIsAName",
     rec(0, 0, 0, 0, "Ann"),
     std::nullopt,
     R"({"PlayerName":""})",
     rec(0, 0, 0, 0, "", true),
     {""}},
    // The device's own copy is merged first; the back end's name still wins over it.
    {"BackEndNameReplacesTheRestoredOne",
     rec(),
     R"({"PlayerName":"Ann","SetPlayerName":true})",
     R"({"PlayerName":"Bob"})",
     rec(0, 0, 0, 0, "Bob", true),
     {"Ann", "Bob"}},
    {"AWronglyTypedFieldIsSkippedAndTheOthersMerge",
     rec(2, 100),
     std::nullopt,
     R"({"LevelCompleted":7,"TotalScores":1.5e3})",
     rec(7, 100),
     {}},
    {"AWronglyTypedNameIsSkipped",
     rec(0, 0, 0, 0, "Ann"),
     std::nullopt,
     R"({"Coins":5,"PlayerName":["Bob"]})",
     rec(0, 0, 5, 0, "Ann"),
     {}},
    {"StoredTextThatIsNotJsonLeavesTheRecord", rec(3), "{{not json", std::nullopt, rec(3), {}},
    {"BackEndTextThatIsNotJsonLeavesTheRecord", rec(3), std::nullopt, "garbage", rec(3), {}},
    {"StoredRecordIsRestoredBeforeTheLogin",
     rec(),
     R"({"Coins":12,"Cash":4})",
     R"({"Coins":2})",
     rec(0, 0, 12, 4),
     {}},
};

INSTANTIATE_TEST_SUITE_P(Records, MergeTest, ::testing::ValuesIn(kMergeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayFabManagerTest, AReportFromAStaleLocalRecordNeverLowersTheLeaderboard) {
  // The back end knows the player's 100; the device lost its settings file.
  seed_game_account(R"({"LevelCompleted":2,"TotalScores":100})");
  // Posted under the login that seed_game_account left behind, so the 100 belongs to the game's
  // own player.
  seed_wait<sdk::backend::UpdatePlayerStatisticsResult>([&](auto ok, auto fail) {
    seed_->update_player_statistics({{{"TotalScore", 100, 0}}}, ok, fail);
  });
  MenuScene m = open_menu(Login::PC);
  settle();
  EXPECT_TRUE(log_.contains("Stats Updated Succesfully"));  // the report of 0 went out first
  EXPECT_EQ(gdata_->TotalScores, 100);                      // then the record came back
  const auto board = backend_leaderboard();
  // The report of 0 did not overwrite the 100: the back end keeps the larger value for this
  // statistic. The profile depends on that, because it reports before it has fetched the record.
  ASSERT_EQ(board.size(), 1u);
  EXPECT_EQ(board[0].stat_value, 100);
  EXPECT_EQ(m.row_names(), std::vector<std::string>{"NO NAME"});
}

TEST_F(PlayFabManagerTest, ALeaderboardOfAStatisticNobodyHasIsEmpty) {
  MenuScene m = open_menu(Login::PC);
  settle();
  // Remembered because the login has already shown one leaderboard. Its report of 0 is enough to
  // put the player on the "TotalScore" board, so the single "empty" line counted below comes from
  // the explicit call.
  const int ready = m.menu->ready;
  m.manager->GetLeaderboard("NeverPosted");
  settle();
  EXPECT_EQ(log_.count("Leader Board is Empty"), 1u);
  EXPECT_EQ(m.menu->ready, ready);
}

TEST_F(PlayFabManagerTest, ASaveTheDeviceRefusesIsLogged) {
  std::filesystem::create_directories(data_dir_);
  // A plain file where the settings path needs a folder makes the write fail on any platform,
  // without touching permissions.
  std::ofstream(data_dir_ / "blocker") << "a file, not a folder";
  engine::SettingsStore blocked(data_dir_ / "blocker" / "settings.json");
  engine::set_settings(&blocked);
  MenuScene m = open_menu(Login::PC);
  settle();
  m.manager->SendGameData();
  EXPECT_GE(log_.count("GameData could not be saved on the device"), 1u);
  // The global pointer goes back to the fixture's store before blocked, a local, is destroyed; the
  // world is then ended with a live store behind it.
  engine::set_settings(&store_);
  world_.end();
}

TEST_F(PlayFabManagerTest, ExistingAccountWithoutDataIsLoggedAndLeftAlone) {
  seed_game_account(std::nullopt);
  MenuScene m = open_menu(Login::PC);
  settle();
  // The request's text form, then the line that says what it found.
  const auto texts = log_.texts();
  const auto none = std::find(texts.begin(), texts.end(), "Null/NO Data Fetching from Server...");
  ASSERT_NE(none, texts.end());
  // Checked first so that none - 1 below stays inside the vector.
  ASSERT_NE(none, texts.begin());
  EXPECT_EQ(*(none - 1), service::to_text(service::GetUserDataRequest{"", {}}));
  EXPECT_EQ(log_.lines_starting("GetUserDataRequest ").size(), 1u);
  EXPECT_FALSE(log_.contains("Updating Data From Server"));
  EXPECT_TRUE(m.manager->IsLogin);
}

// ---- failures --------------------------------------------------------------------------------

class LoginErrorTest : public PlayFabManagerTest, public ::testing::WithParamInterface<Login> {};

// The title is unknown to the back end, so the login is refused on all three paths. The rest plays
// a level end without a login: the report returns before sending, which is why neither a success
// nor a failure line appears, while SendGameData writes the local record even though the client
// refuses the upload.
TEST_P(LoginErrorTest, LeavesIsLoginFalseSoALevelEndSendsNoStatButStillSavesLocally) {
  MenuScene m = open_menu(GetParam(), "no-such-title");
  settle();

  EXPECT_FALSE(m.manager->IsLogin);
  // The second client makes the same login to learn the refusal text. Its login fails too, so
  // backend_leaderboard at the end of the test has to log in as "observer" first.
  const BackendError refusal = seed_login_error(GetParam(), "no-such-title");
  ASSERT_FALSE(refusal.message().empty());
  if (GetParam() == Login::PC) {
    EXPECT_TRUE(log_.contains("Custom Login ErrorUnknownTitle"));
    EXPECT_TRUE(log_.contains("Custom Login Error" + std::string(refusal.code_name())));
  } else {
    const auto texts = log_.texts();
    const auto failed = std::find(texts.begin(), texts.end(), "Andriod Login Failed");
    ASSERT_NE(failed, texts.end());
    ASSERT_NE(failed + 1, texts.end());
    // The error text must be the line directly after the failure line. The device id and the game
    // service share this handler, so the wording is the same for both.
    EXPECT_EQ(*(failed + 1), "Error is " + refusal.message());
    EXPECT_EQ(log_.lines_starting("Error is ").size(), 1u);
  }
  EXPECT_EQ(m.menu->ready, 0);

  // A level ends.
  log_.clear();
  gdata_->LevelCompleted = 4;
  m.manager->UpdatePlayerStat("TotalScore", 55);
  m.manager->SendGameData();
  settle();

  EXPECT_FALSE(log_.contains("Stats Updated Succesfully"));
  EXPECT_TRUE(log_.lines_starting("Sending Stat Failed").empty());
  EXPECT_EQ(store_.get_string("GameData"), saved_record_text(*gdata_));
  EXPECT_TRUE(log_.contains(std::string(",.,.,..,.,.,., Exception././././//") + kMustBeLoggedIn));
  EXPECT_TRUE(backend_leaderboard().empty());
}

// The profile carries IsLogin into the second menu, so it is true until the refusal arrives and
// must be false afterwards. If it stayed true, the 55 would be reported under the earlier login.
// The loop looks for 55 instead of expecting an empty board, because the first login may already
// have posted a score.
TEST_P(LoginErrorTest, ClearsTheLoginThatAnEarlierLoginOfTheRunLeft) {
  MenuScene first = open_menu(GetParam());
  settle();
  ASSERT_TRUE(first.manager->IsLogin);
  world_->unload_scene(*first.scene);

  MenuScene second = open_menu(GetParam(), "no-such-title");
  ASSERT_TRUE(second.manager->IsLogin);  // what the run knew so far
  settle();
  EXPECT_FALSE(second.manager->IsLogin);

  // A level ends, and a leaderboard is asked for.
  log_.clear();
  second.manager->UpdatePlayerStat("TotalScore", 55);
  second.manager->GetLeaderboard("TotalScore");
  settle();
  // GetLeaderboard writes this line before it looks at IsLogin, so it appears although no request
  // is sent.
  EXPECT_EQ(log_.count("HELOOOOOOO WORLD"), 1u);
  EXPECT_FALSE(log_.contains("Stats Updated Succesfully"));
  EXPECT_FALSE(log_.contains("Leader Board Ready to Show Event Calling"));
  for (const service::LeaderboardEntry& entry : backend_leaderboard()) {
    EXPECT_NE(entry.stat_value, 55);
  }
}

// Supplies the test name suffixes, which GoogleTest limits to letters, digits and underscores. The
// return after the switch covers a value outside the enum, for which the function would otherwise
// end without a result.
std::string login_name(const ::testing::TestParamInfo<Login>& info) {
  switch (info.param) {
    case Login::PC:
      return "CustomId";
    case Login::Android:
      return "AndroidDevice";
    case Login::IOS:
      return "GameService";
  }
  return "Unknown";
}

INSTANTIATE_TEST_SUITE_P(Paths, LoginErrorTest,
                         ::testing::Values(Login::PC, Login::Android, Login::IOS), login_name);

// Here the sign-in on the device fails, one step before the back end. No login request goes out,
// so the back end's failure line must be missing and the leaderboard is not asked for.
TEST_F(PlayFabManagerTest, RefusedGameServiceSignInLogsAndSendsNoLogin) {
  device_.desktop_player().set_fail_authentication(true);
  MenuScene m = open_menu(Login::IOS);
  settle();
  EXPECT_TRUE(log_.contains("Login failed"));
  EXPECT_FALSE(log_.contains("Andriod Login Failed"));
  EXPECT_FALSE(m.manager->IsLogin);
  EXPECT_FALSE(log_.contains("HELOOOOOOO WORLD"));
}

TEST_F(PlayFabManagerTest, FailedAnswersAreLoggedEachWithItsOwnLine) {
  seed_game_account(R"({"Coins":1})");
  // Lets custom id logins through and answers everything else with a storage error, so the manager
  // is logged in while its later requests fail.
  backend_->set_fault([](const service::Request& r) -> std::optional<service::Error> {
    if (std::holds_alternative<service::LoginWithCustomIdRequest>(r)) return std::nullopt;
    return service::Error{service::ErrorCode::StorageError, "disk full"};
  });
  MenuScene m = open_menu(Login::PC);
  settle();

  EXPECT_TRUE(m.manager->IsLogin);
  EXPECT_TRUE(log_.contains("Failed to Fetch Data From Server"));
  EXPECT_TRUE(log_.contains("LeaderBoard Failed"));
  const auto stat = log_.lines_starting("Sending Stat Failed");
  ASSERT_EQ(stat.size(), 1u);
  // Rebuilt from the same error and the same request, a score of 0, so that the whole report text
  // can be compared and not just its beginning.
  const BackendError failure(service::Error{service::ErrorCode::StorageError, "disk full"},
                             service::UpdatePlayerStatisticsRequest{{{"TotalScore", 0, 0}}});
  EXPECT_EQ(stat[0], "Sending Stat Failed" + failure.report());
  EXPECT_EQ(m.menu->ready, 0);

  m.manager->SendGameData();
  gdata_->PlayerName = "Ann";
  m.manager->UpdatePlayerDisplayName();
  settle();
  // Two saves fail: the direct SendGameData and the one UpdatePlayerDisplayName makes before
  // sending the name. The login adds none, because the account existed and its record could not be
  // fetched, so no merge took place.
  EXPECT_EQ(log_.count("Data Send to PlayFab Server FailedStorageError"), 2u);
  EXPECT_TRUE(log_.contains("Setting player display name"));
  EXPECT_TRUE(log_.contains("Update Player Name ErrorStorageError"));
}

// ---- display name -----------------------------------------------------------------------------

TEST_F(PlayFabManagerTest, DisplayNameIsSentAndItsAnswerLogged) {
  MenuScene m = open_menu(Login::PC);
  settle();
  gdata_->PlayerName = "Nina";
  m.manager->UpdatePlayerDisplayName();
  settle();
  EXPECT_EQ(m.manager->UpdateTitleNameRequest.display_name, "Nina");
  EXPECT_EQ(log_.lines_starting("DisPlay Name Updated Sucessfully"),
            std::vector<std::string>{
                "DisPlay Name Updated Sucessfully" +
                service::to_text(service::UpdateUserTitleDisplayNameAnswer{"Nina"})});
  // The player is on the board because the login reported a score of 0. With an empty board, at(0)
  // throws and fails the test instead of reading past the end.
  EXPECT_EQ(backend_leaderboard().at(0).display_name, "Nina");
  EXPECT_EQ(backend_record(), saved_record_text(*gdata_));

  gdata_->PlayerName = std::string(40, 'x');  // longer than the back end takes
  m.manager->UpdatePlayerDisplayName();
  settle();
  EXPECT_TRUE(log_.contains("Update Player Name ErrorInvalidDisplayName"));
}

// Four names compete: "Old" in the back end, "Ann" restored from the device, and "Zed" typed while
// the login is still out. Restoring "Ann" does not count as choosing, but "Zed" does, so the
// fetched "Old" is not applied and does not reach the menu. Only the name is held back: the
// fetched score of 5 still merges.
TEST_F(PlayFabManagerTest, NameChangedBeforeTheLoginIsKeptAndSentOnceItSucceeds) {
  seed_game_account(R"({"PlayerName":"Old","TotalScores":5})");
  seed_wait<sdk::backend::UpdateDisplayNameResult>(
      [&](auto ok, auto fail) { seed_->update_user_title_display_name({"Old"}, ok, fail); });
  // The delay keeps the login unanswered after a single frame, which gives the test its moment to
  // change the name.
  backend_->set_latency(std::chrono::milliseconds(20));
  store_.set_string("GameData", R"({"PlayerName":"Ann"})");

  MenuScene m = open_menu(Login::PC);
  world_->frame();  // start(): the device's record is merged, the login is on its way
  ASSERT_FALSE(m.manager->IsLogin);
  EXPECT_FALSE(m.manager->chosen_name_unsaved());  // restored, not chosen
  EXPECT_NO_THROW(m.menu->UpdatePlayerName("Zed"));
  EXPECT_TRUE(m.manager->display_name_pending());
  EXPECT_TRUE(m.manager->chosen_name_unsaved());
  settle();

  EXPECT_TRUE(m.manager->IsLogin);
  EXPECT_FALSE(m.manager->display_name_pending());
  EXPECT_FALSE(m.manager->chosen_name_unsaved());
  EXPECT_EQ(gdata_->PlayerName, "Zed");
  EXPECT_EQ(gdata_->TotalScores, 5);
  EXPECT_EQ(m.menu->names, (std::vector<std::string>{"Ann", "Zed"}));
  const auto record = read_saved_record(backend_record().value_or("{}"));
  EXPECT_EQ(record.PlayerName, "Zed");
  EXPECT_EQ(backend_leaderboard().at(0).display_name, "Zed");
}

// The name is restored before the login, so it waits and goes out once the login succeeds. The row
// showing "Ann" instead of "NO NAME" proves that it reaches the back end before the leaderboard is
// fetched.
TEST_F(PlayFabManagerTest, RestoredNameReachesTheBackEndOfANewAccount) {
  store_.set_string("GameData", R"({"PlayerName":"Ann","SetPlayerName":true})");
  MenuScene m = open_menu(Login::PC);
  settle();
  EXPECT_EQ(m.menu->names, std::vector<std::string>{"Ann"});
  EXPECT_EQ(backend_leaderboard().at(0).display_name, "Ann");
  EXPECT_EQ(m.row_names(), std::vector<std::string>{"Ann"});
}

// ---- leaderboard -----------------------------------------------------------------------------

TEST_F(PlayFabManagerTest, HundredEntriesReachTheViewInTheAnswersOrder) {
  // Scores fall by 10 for every three players: 0 to 2 get 1000, 3 to 5 get 990, and player 99
  // stands alone with 670. The game's own player reports 0 and comes 101st, past the limit of 100,
  // so the board consists of seeded players.
  for (int i = 0; i < 100; ++i) {
    // Ties in threes, some players without a name.
    seed_player("seed-" + std::to_string(i), i % 7 == 0 ? "" : "Seed " + std::to_string(i),
                1000 - (i / 3) * 10);
  }
  MenuScene m = open_menu(Login::PC);
  m.view->SetLeaderboardPlayer = 99;  // keeps its top list in pd
  settle();

  // Fetched by the second client, so the view is compared with the back end's own order, including
  // how it settles ties.
  const auto answer = backend_leaderboard();
  ASSERT_EQ(answer.size(), 100u);
  ASSERT_EQ(m.view->pd.size(), 100u);
  for (std::size_t i = 0; i < answer.size(); ++i) {
    SCOPED_TRACE(i);
    const PlayerData& p = m.view->pd[i];
    EXPECT_EQ(p.DisplayName, answer[i].display_name);
    EXPECT_EQ(p.PlayerFabId, answer[i].player_id);
    EXPECT_EQ(p.Position, answer[i].position);
    EXPECT_EQ(p.Score, answer[i].stat_value);
    EXPECT_EQ(p.origination, answer[i].profile.origination);
  }
  EXPECT_EQ(m.view->_tabs.size(), 100u);
}

// ---- calls before a login ----------------------------------------------------------------------

// IsLogin set while the client has no login (an earlier run's flag, a back end installed anew):
// every call is refused before it is sent, and each says so once, through its own error
// handler, before the call returns; nothing is thrown and nothing more arrives later.
TEST_F(PlayFabManagerTest, ACallBeforeAnyLoginReportsTheRefusalOnceThroughItsErrorHandler) {
  struct Case {
    const char* name;
    std::function<void(PlayFabManager&)> call;
    std::string line;   // the one line the refusal writes
    std::string never;  // what the answered error would write instead
  };
  const std::string refusal = std::string("NotLoggedIn: ") + kMustBeLoggedIn;
  const std::vector<Case> cases = {
      {"statistic", [](PlayFabManager& m) { m.UpdatePlayerStat("TotalScore", 4); },
       "Sending Stat Failed" + refusal, "Stats Updated Succesfully"},
      {"leaderboard", [](PlayFabManager& m) { m.GetLeaderboard("TotalScore"); },
       "LeaderBoard Failed", "Leader Board is Empty"},
      {"user data", [](PlayFabManager& m) { m.GetUserCustomData("GameData"); },
       "Failed to Fetch Data From Server", "Null/NO Data Fetching from Server..."},
      {"save", [](PlayFabManager& m) { m.SendGameData(); },
       std::string(",.,.,..,.,.,., Exception././././//") + kMustBeLoggedIn,
       "Data Send to PlayFab Server Failed"},
      {"display name", [](PlayFabManager& m) { m.UpdatePlayerDisplayName(); },
       "Display name waits for login", "Update Player Name Error"},
  };
  MenuScene m = open_menu(Login::PC);
  // Works because start() has not run yet. With the three platform flags off, no login is sent and
  // the client stays without one.
  m.manager->PC = false;  // no login at all
  settle();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set by hand so that the call gets past the manager's own check and reaches the client, which
    // is where the refusal comes from.
    m.manager->IsLogin = true;
    log_.clear();
    EXPECT_NO_THROW(c.call(*m.manager));
    // Counted before settle() runs a frame, so the line must have been written during the call
    // itself. The same count after settling shows that no second report follows.
    EXPECT_EQ(log_.count_starting(c.line), 1u);
    settle();
    EXPECT_EQ(log_.count_starting(c.line), 1u);
    EXPECT_TRUE(log_.lines_starting(c.never).empty());
  }
  // Left over from the last case: the refused name is kept for the next login.
  EXPECT_TRUE(m.manager->display_name_pending());
}

// The profile belongs to its world: a login in one world is not seen from another.
TEST_F(PlayFabManagerTest, EachWorldHasAProfileOfItsOwn) {
  MenuScene m = open_menu(Login::PC);
  settle();
  ASSERT_TRUE(m.manager->IsLogin);
  {
    // A world built by hand, closed at the end of this block. The check after the block shows that
    // its end leaves the first world's login untouched.
    engine::World other;
    engine::GameObject& holder = other.create_object("PlayFabManager");
    PlayFabManager& elsewhere = holder.add_component<PlayFabManager>();
    EXPECT_NE(elsewhere.profile_state(), m.manager->profile_state());
    EXPECT_FALSE(elsewhere.IsLogin);
    EXPECT_TRUE(elsewhere._playFabUserIdentifier.empty());
  }
  EXPECT_TRUE(m.manager->IsLogin);
}

// ---- lifetime ----------------------------------------------------------------------------------

TEST_F(PlayFabManagerTest, ProfileOutlivesTheMenuAndTheNextMenuTakesItBack) {
  MenuScene first = open_menu(Login::PC);
  settle();
  const std::string player = first.manager->_playFabUserIdentifier;

  // From here on only first.manager is used; the menu and the view went with their scene.
  world_->unload_scene(*first.scene);
  ASSERT_TRUE(PlayFabManager::Instance);
  PlayFabManager& kept = *PlayFabManager::Instance;
  EXPECT_EQ(&kept, first.manager);  // the registered manager itself, not a stand-in
  EXPECT_TRUE(kept.IsLogin);
  EXPECT_EQ(kept._playFabUserIdentifier, player);
  EXPECT_EQ(kept.game_object().scene(), &world_->persistent_scene());

  // A level ends while no menu is loaded.
  gdata_->TotalScores = 77;
  gdata_->LevelCompleted = 1;
  // The login made in the menu still serves these calls, so the level's result is reported and
  // saved with no menu loaded.
  PlayFabManager::Instance->UpdatePlayerStat("TotalScore", gdata_->TotalScores);
  PlayFabManager::Instance->SendGameData();
  settle();
  EXPECT_EQ(backend_leaderboard().at(0).stat_value, 77);
  EXPECT_EQ(backend_record(), saved_record_text(*gdata_));

  log_.clear();
  // The new menu's manager takes over Instance as soon as the menu is built, before its own login,
  // and already shows the earlier login through the shared profile. The old manager is gone by the
  // end: one object of the type is left.
  MenuScene second = open_menu(Login::PC);
  EXPECT_EQ(PlayFabManager::Instance.get(), second.manager);
  EXPECT_TRUE(second.manager->IsLogin);
  settle();
  EXPECT_TRUE(log_.contains("User was Already Created"));
  EXPECT_EQ(second.menu->ready, 1);
  EXPECT_EQ(second.view->_tabs.size(), 1u);
  EXPECT_EQ(world_->find_objects_of_type<PlayFabManager>().size(), 1u);
  EXPECT_EQ(gdata_->TotalScores, 77);
}

// The answer comes back when neither a menu nor a leaderboard view is loaded. The handlers must
// cope with that and still carry out the first save of the new account.
TEST_F(PlayFabManagerTest, LoginAnsweredAfterTheMenuWentLandsOnTheProfile) {
  backend_->set_latency(std::chrono::milliseconds(20));
  MenuScene m = open_menu(Login::PC);
  world_->frame();  // the login is sent
  world_->unload_scene(*m.scene);
  settle();
  ASSERT_TRUE(PlayFabManager::Instance);
  EXPECT_TRUE(PlayFabManager::Instance->IsLogin);
  EXPECT_TRUE(log_.contains("User Created First Time"));
  EXPECT_TRUE(log_.contains("Data Send to PlayFab Server Sucessfully"));
}

// Unlike the next menu's manager in the test above, one added while the registered manager's menu
// is still loaded does not take Instance over. It still moves to the persistent scene and shows
// the same profile.
TEST_F(PlayFabManagerTest, SecondManagerWhileOneIsRegisteredSurvivesScenesAndLeavesInstance) {
  MenuScene m = open_menu(Login::PC);
  engine::GameObject& other = world_->create_object("OtherProfile", nullptr, m.scene);
  auto& second = other.add_component<PlayFabManager>();
  EXPECT_EQ(PlayFabManager::Instance.get(), m.manager);
  EXPECT_EQ(other.scene(), &world_->persistent_scene());
  EXPECT_EQ(second.profile_state(), m.manager->profile_state());  // one profile per world
}

// ---- scene data ------------------------------------------------------------------------------

constexpr const char* kMenuScene = R"({"objects": [
  {"id": "canvas", "name": "Canvas", "components": [
     {"type": "FakeMenu", "Gdata": "asset:GameData"},
     {"type": "LeaderboardManager", "Parent": "@content", "Tab": "@tab",
      "SetLeaderboardPlayer": 100, "LeaderBoardPannel": "@panel", "LeaderBoardBg": "@bg",
      "_tabs": [],
      "pd": [{"DisplayName": "Earlier", "PlayerFabId": "p1", "Position": 0, "Score": 9,
              "origination": "GooglePlay"}]}],
   "children": [
     {"id": "bg", "name": "LeaderBoardBg", "active": false, "children": [
        {"id": "panel", "name": "LeaderBoardPannel", "children": [
           {"name": "Scroll", "children": [{"id": "content", "name": "Content"}]}]}]},
     {"id": "tab", "name": "Tab", "children": [
        {"name": "Background"},
        {"name": "Rank", "components": [{"type": "Text", "text": "#"}]},
        {"name": "Name", "components": [{"type": "Text"}]},
        {"name": "Score", "components": [{"type": "Text"}]},
        {"name": "GooglePlay", "active": false},
        {"name": "GameCenter", "active": false}]}]},
  {"name": "PlayFabManager", "components": [
     {"type": "PlayFabManager", "TitleID": "creak", "PC": true, "Andriod": false, "iOS": false,
      "Gdata": "asset:GameData"}]}
]})";

TEST_F(PlayFabManagerTest, MenuSceneDataSetsEveryFieldByItsName) {
  // The temporary stream is closed at the end of its statement, so the text is on disk before the
  // loader opens the file.
  const std::filesystem::path file = data_dir_ / "main_menu.json";
  { std::ofstream(file) << kMenuScene; }
  engine::SceneLoader loader(*world_, {"MainMenu", 1, file, data_dir_});
  loader.step();
  std::string problems;
  for (const engine::LoadProblem& p : loader.problems()) problems += p.text() + "\n";
  ASSERT_TRUE(loader.ok()) << problems;
  {
    // The inner block closes the batch before the checks below, which expect both managers to be
    // registered. No frame has run at that point, so the values they find come from the scene data
    // and not from a login.
    engine::World::Batch batch(*world_);
    loader.activate();
  }
  ASSERT_TRUE(PlayFabManager::Instance);
  PlayFabManager& manager = *PlayFabManager::Instance;
  EXPECT_EQ(manager.TitleID, kTitle);
  EXPECT_TRUE(manager.PC);
  EXPECT_EQ(manager.Gdata.get(), gdata_);
  ASSERT_TRUE(LeaderboardManager::Instance);
  LeaderboardManager& view = *LeaderboardManager::Instance;
  ASSERT_EQ(view.pd.size(), 1u);
  EXPECT_EQ(view.pd[0].origination, LoginProvider::GooglePlay);
  EXPECT_EQ(view.pd[0].Score, 9);

  // Set before the first frame, so the login reports 12 and the single row shows "12" in child 3,
  // its Score text.
  gdata_->TotalScores = 12;
  settle();
  EXPECT_TRUE(manager.IsLogin);
  ASSERT_EQ(view._tabs.size(), 1u);
  EXPECT_EQ(view._tabs[0]->transform().parent(), view.Parent.get());
  EXPECT_EQ(view._tabs[0]->transform().child(3).game_object().get_component<engine::Text>()->text,
            "12");
}

}  // namespace
}  // namespace game

/*
 * Runs the service inside the test process and checks the modes of its database files, the
 * draining of calls at destruction, the order of delayed answers and injected faults. Callbacks
 * run on the back end's worker and write to locals of the test, so a test reads those locals only
 * after wait_idle() has returned or the back end has been destroyed. Tests that need real files,
 * or data that survives a reopening, take a path in a temporary directory; the others use the
 * in-memory default.
 */
#include "sdk/backend/embedded_backend.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <atomic>

namespace sdk::backend {
namespace {

service::Config config(std::string path = ":memory:") {
  return service::Config{std::move(path), {{"creak", {}}}, {}};
}

// Gives the session ticket, or an empty string when the answer is an error. The callback holds a
// reference to the local, so wait_idle() must come before the return; it also sits out any latency
// already set.
std::string login(EmbeddedBackend& backend, bool create) {
  std::string ticket;
  backend.send({"", service::LoginWithCustomIdRequest{"creak", "ann", create}},
               [&](service::Answer answer) {
                 if (auto* login = std::get_if<service::LoginAnswer>(&answer)) {
                   ticket = login->session_ticket;
                 }
               });
  backend.wait_idle();
  return ticket;
}

TEST(EmbeddedBackend, ItsDatabaseFilesAreTheOwnersAlone) {
  const creak_test::TempDir temp("creak-embedded");
  const std::filesystem::path& dir = temp.path();
  // Under this mask a file created with 0666 ends up 0644, so a result of 0600 cannot come from
  // the environment.
  const mode_t old_mask = ::umask(022);  // what most desktops run with
  auto mode = [](const std::filesystem::path& p) {
    struct stat st {};
    // The file type bits are masked off, and a failed stat gives -1, which equals no mode.
    return ::stat(p.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
  };
  for (bool made_earlier : {false, true}) {
    SCOPED_TRACE(made_earlier ? "left world-readable by an earlier run" : "new");
    const std::string path = EmbeddedBackend::database_in(dir / (made_earlier ? "old" : "new"));
    // The second pass creates the files and then loosens them to 0644, so the next opening has to
    // tighten files that already exist.
    if (made_earlier) {
      { EmbeddedBackend first(config(path)); }
      for (const char* suffix : {"", "-wal", "-shm"})
        if (std::filesystem::exists(path + suffix)) ::chmod((path + suffix).c_str(), 0644);
    }
    EmbeddedBackend backend(config(path));
    ASSERT_FALSE(login(backend, true).empty());  // written: the WAL files exist now
    EXPECT_EQ(mode(path), 0600);
    for (const char* suffix : {"-wal", "-shm"}) {
      if (std::filesystem::exists(path + suffix)) {
        EXPECT_EQ(mode(path + suffix), 0600) << suffix;
      }
    }
  }
  ::umask(old_mask);
}

TEST(EmbeddedBackend, FinishesEverySentCallBeforeStopping) {
  const creak_test::TempDir temp("creak-embedded");
  const std::filesystem::path& dir = temp.path();
  const std::string path = EmbeddedBackend::database_in(dir / "data");
  EXPECT_EQ(std::filesystem::path(path).parent_path(), dir / "data");
  EXPECT_TRUE(std::filesystem::is_directory(dir / "data"));

  std::atomic<int> answered = 0;
  {
    EmbeddedBackend backend(config(path));
    const auto ticket = login(backend, true);
    ASSERT_FALSE(ticket.empty());
    // Set after the login, whose wait_idle() would otherwise block for the full 30 seconds.
    backend.set_latency(std::chrono::seconds(30));  // dropped when stopping
    for (int i = 0; i < 50; ++i) {
      backend.send({ticket, service::UpdateUserDataRequest{{{"GameData", std::to_string(i)}}, {}}},
                   [&](service::Answer answer) {
                     if (std::holds_alternative<service::UpdateUserDataAnswer>(answer)) ++answered;
                   });
    }
  }
  // The counter is declared outside the block, so it outlives the worker that increments it.
  EXPECT_EQ(answered, 50);

  EmbeddedBackend backend(config(path));
  // With create false, this succeeds only if the first back end stored the account on disk.
  const auto ticket = login(backend, false);
  std::string saved;
  backend.send({ticket, service::GetUserDataRequest{}}, [&](service::Answer answer) {
    saved = std::get<service::GetUserDataAnswer>(answer).data.at("GameData").value;
  });
  backend.wait_idle();
  // All 50 calls write the same key, so 49 remains only if they ran in the order sent.
  EXPECT_EQ(saved, "49");
}

TEST(EmbeddedBackend, DelayedAnswersKeepTheirOrder) {
  EmbeddedBackend backend(config());
  const auto ticket = login(backend, true);
  backend.set_latency(std::chrono::milliseconds(40));
  std::mutex mutex;
  std::vector<int> order;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 5; ++i) {
    // The answer's content is ignored; only the order in which the callbacks run counts.
    backend.send({ticket, service::GetLeaderboardRequest{"TotalScore", 0, 10}},
                 [&, i](service::Answer) {
                   std::lock_guard lock(mutex);
                   order.push_back(i);
                 });
  }
  backend.wait_idle();
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(40));
  EXPECT_EQ(order, (std::vector{0, 1, 2, 3, 4}));
}

TEST(EmbeddedBackend, FaultedCallsNeverReachTheService) {
  EmbeddedBackend backend(config());
  backend.set_fault([](const service::Request&) {
    return std::optional(service::Error{service::ErrorCode::ConnectionError, "offline"});
  });
  EXPECT_TRUE(login(backend, true).empty());
  // An empty function removes the fault, so the next two logins reach the service.
  backend.set_fault({});
  EXPECT_TRUE(login(backend, false).empty());  // the faulted login created no account
  EXPECT_FALSE(login(backend, true).empty());
}

}  // namespace
}  // namespace sdk::backend

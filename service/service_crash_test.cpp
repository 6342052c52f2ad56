// Kills a process that is saving with SIGKILL and checks what a restart finds. The child reports
// each save through a pipe once the service has acknowledged it; after the kill, the database
// must hold that save or a later one, whole.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "service/service.h"
#include "service/sqlite.h"
#include "tests/support/temp_dir.h"

namespace service {
namespace {

Config config(const std::string& path) { return Config{path, {{"creak", {}}}, {}}; }

// A save larger than a database page, so a torn write would show.
std::string record(std::uint64_t n) {
  const nlohmann::json j = {
      {"n", n}, {"pad", std::string(6000, static_cast<char>('a' + n % 26))}, {"check", n * 31 + 7}};
  return j.dump();
}

bool record_is_whole(const std::string& text, std::uint64_t& n) {
  const auto j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded()) return false;
  n = j.at("n").get<std::uint64_t>();
  return j.at("check").get<std::uint64_t>() == n * 31 + 7 &&
         j.at("pad") == std::string(6000, static_cast<char>('a' + n % 26));
}

std::string session(Service& service, bool create) {
  const auto answer = service.handle({"", LoginWithCustomIdRequest{"creak", "ann", create}});
  const auto* login = std::get_if<LoginAnswer>(&answer);
  return login ? login->session_ticket : std::string();
}

[[noreturn]] void save_forever(const std::string& path, int ack_fd, std::uint64_t first) {
  Service service(config(path));
  const auto ticket = session(service, false);
  if (ticket.empty()) _exit(2);
  for (std::uint64_t n = first;; ++n) {
    const auto answer =
        service.handle({ticket, UpdateUserDataRequest{{{"GameData", record(n)}}, {}}});
    if (std::holds_alternative<Error>(answer)) _exit(3);
    if (write(ack_fd, &n, sizeof n) != sizeof n) _exit(4);
  }
}

TEST(ServiceCrash, LastAcknowledgedSaveSurvivesSigkill) {
  const creak_test::TempDir temp("creak-crash");
  const std::filesystem::path& dir = temp.path();
  const std::string path = dir / "backend.sqlite";
  {
    Service service(config(path));
    ASSERT_FALSE(session(service, true).empty());
  }

  std::uint64_t next = 1;
  for (const std::uint64_t acks_before_kill : {150u, 401u, 777u}) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(fds[0]);
      save_forever(path, fds[1], next);
    }
    close(fds[1]);

    std::uint64_t last_ack = 0, acks = 0;
    std::uint64_t value;
    const auto read_ack = [&] {
      std::size_t got = 0;
      while (got < sizeof value) {
        const ssize_t r = read(fds[0], reinterpret_cast<char*>(&value) + got, sizeof value - got);
        if (r <= 0) return false;
        got += static_cast<std::size_t>(r);
      }
      last_ack = value;
      ++acks;
      return true;
    };
    while (acks < acks_before_kill && read_ack()) {
    }
    ASSERT_EQ(acks, acks_before_kill) << "the saving process stopped early";
    kill(child, SIGKILL);
    while (read_ack()) {  // acknowledgements already in the pipe count too
    }
    close(fds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;

    Service service(config(path));
    const auto ticket = session(service, false);
    ASSERT_FALSE(ticket.empty());
    const auto answer = service.handle({ticket, GetUserDataRequest{"", {"GameData"}}});
    const auto& data = std::get<GetUserDataAnswer>(answer).data;
    ASSERT_TRUE(data.contains("GameData"));
    std::uint64_t found = 0;
    EXPECT_TRUE(record_is_whole(data.at("GameData").value, found));
    // The save in flight at the kill may or may not have committed; nothing earlier is lost.
    EXPECT_GE(found, last_ack);
    EXPECT_LE(found, last_ack + 1);
    next = found + 1;

    sqlite::Database raw(path);
    EXPECT_EQ(raw.query_text("PRAGMA integrity_check"), "ok");
  }
}

}  // namespace
}  // namespace service

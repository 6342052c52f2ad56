// The platform game service's local player (Game Center on iOS). The desktop build has a stand-in
// whose id is made once per data directory, so a desktop install keeps its account.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace sdk::device {

class GameServicePlayer {
 public:
  using Completion = std::function<void(bool authenticated)>;
  virtual ~GameServicePlayer() = default;
  virtual void authenticate(Completion done) = 0;
  virtual bool authenticated() const = 0;
  // Empty until authenticated.
  virtual const std::string& player_id() const = 0;
};

class DesktopGameServicePlayer final : public GameServicePlayer {
 public:
  explicit DesktopGameServicePlayer(std::filesystem::path data_dir);

  // Completes at once, before returning.
  void authenticate(Completion done) override;
  bool authenticated() const override { return authenticated_; }
  const std::string& player_id() const override;

  // Makes later authentications fail, as a player who cancels the sign-in would.
  void set_fail_authentication(bool fail) { fail_ = fail; }

 private:
  std::filesystem::path id_file_;
  std::string player_id_;
  bool authenticated_ = false;
  bool fail_ = false;
};

}  // namespace sdk::device

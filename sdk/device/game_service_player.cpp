/*
 * Signs a local player in at once, with an id kept on disk, or fails when told to.
 */
#include "sdk/device/game_service_player.h"

#include "sdk/device/stored_id.h"

namespace sdk::device {

DesktopGameServicePlayer::DesktopGameServicePlayer(std::filesystem::path data_dir)
    : id_file_(std::move(data_dir) / "game_service_player") {}

void DesktopGameServicePlayer::authenticate(Completion done) {
  if (fail_) {
    authenticated_ = false;
  } else {
    // Loaded on the first success only; a failed sign-in later hides the id but keeps it.
    if (player_id_.empty()) player_id_ = load_or_create_id(id_file_, "local-");
    authenticated_ = true;
  }
  if (done) done(authenticated_);
}

const std::string& DesktopGameServicePlayer::player_id() const {
  // Static, because the method returns a reference.
  static const std::string kNone;
  return authenticated_ ? player_id_ : kNone;
}

}  // namespace sdk::device

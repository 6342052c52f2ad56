// What the online profile talks through: the back-end client with the transport under it, the
// device, the game service's local player and the queue that brings answers to the main thread.
// The app builds one at start-up and installs it; the world's OnlineSystem empties the queue
// once a frame, so every answer is handled in a frame after the one that asked for it.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "engine/core/world.h"
#include "sdk/backend/client.h"
#include "sdk/backend/embedded_backend.h"
#include "sdk/backend/main_thread_queue.h"
#include "sdk/backend/transport.h"
#include "sdk/device/device.h"
#include "sdk/device/game_service_player.h"

namespace game {

struct OnlineOptions {
  // The identifier of the custom-identifier login. Empty: the device's own generated id, so that
  // two installs never share an account.
  std::string custom_id;
  // Stands in for the device's game-service player (phone builds pass the platform's own).
  sdk::device::GameServicePlayer* local_player = nullptr;
};

class OnlineServices {
 public:
  // `device` (and `options.local_player`, when set) must outlive the services.
  OnlineServices(std::unique_ptr<sdk::backend::Transport> transport, sdk::device::Device& device,
                 OnlineOptions options = {});
  // Uninstalls itself if it is the installed one. Handlers of calls still in flight are dropped.
  ~OnlineServices();
  OnlineServices(const OnlineServices&) = delete;
  OnlineServices& operator=(const OnlineServices&) = delete;

  sdk::backend::Client& client() { return *client_; }
  sdk::backend::Transport& transport() { return *transport_; }
  sdk::device::Device& device() { return device_; }
  sdk::device::GameServicePlayer& local_player() { return *local_player_; }
  const std::string& custom_id() const { return custom_id_; }

  // Runs the answers that have arrived so far; returns how many ran. With settling on, it first
  // waits until an in-process back end has answered every call sent so far, so each answer is
  // handled exactly one frame after its request and runs repeat frame for frame.
  std::size_t pump();
  void set_settle_each_frame(bool settle) { settle_ = settle; }
  std::size_t pending() const { return queue_.pending(); }

 private:
  // Declared in this order so the client goes first, then the transport (which may still
  // answer into the queue while it stops), then the queue.
  sdk::backend::ManualQueue queue_;
  std::unique_ptr<sdk::backend::Transport> transport_;
  std::unique_ptr<sdk::backend::Client> client_;
  sdk::device::Device& device_;
  sdk::device::GameServicePlayer* local_player_;
  std::string custom_id_;
  bool settle_ = false;
};

// The installed services; null until the app installs some. The installed services must
// outlive their use (set_online_services(nullptr) before destroying them, or let their
// destructor do it).
// The game's title as its back end must serve it: "TotalScore" keeps each player's best
// value, so that a report from a device with an older record never lowers the leaderboard.
sdk::backend::Title game_title(std::string title_id);

OnlineServices* online_services();
void set_online_services(OnlineServices* services);

// The installed services. Throws sdk::backend::BackendError (a connection error) when none are
// installed, so that callers handle it like any other back-end call that could not be made.
OnlineServices& require_online_services();
inline sdk::backend::Client& backend_client() { return require_online_services().client(); }

// Empties the installed services' queue at the start of every frame (before start()).
class OnlineSystem final : public engine::System {
 public:
  void input(engine::World& world) override;
};

}  // namespace game

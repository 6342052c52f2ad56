/*
 * Ties the back-end client to its transport and answer queue, and keeps the installed services in
 * one global pointer. Each frame OnlineSystem pumps whichever services are installed, and that
 * runs the answers waiting in their queue.
 */
#include "game/online/online_services.h"

#include <utility>

#include "sdk/backend/embedded_backend.h"

namespace game {

sdk::backend::Title game_title(std::string title_id) {
  return {std::move(title_id), {}, {{"TotalScore", sdk::backend::Aggregation::Max}}};
}

namespace {

OnlineServices* g_services = nullptr;

}  // namespace

// The client is built on *transport_, so the transport must not be null.
OnlineServices::OnlineServices(std::unique_ptr<sdk::backend::Transport> transport,
                               sdk::device::Device& device, OnlineOptions options)
    : transport_(std::move(transport)),
      client_(std::make_unique<sdk::backend::Client>(*transport_, queue_)),
      device_(device),
      local_player_(options.local_player ? options.local_player : &device.local_player()),
      custom_id_(options.custom_id.empty() ? device.unique_id() : std::move(options.custom_id)) {}

OnlineServices::~OnlineServices() {
  // Other services may have been installed since; their registration stays.
  if (g_services == this) g_services = nullptr;
  client_.reset();
  transport_.reset();
}

OnlineServices* online_services() { return g_services; }

void set_online_services(OnlineServices* services) { g_services = services; }

OnlineServices& require_online_services() {
  if (!g_services) {
    throw sdk::backend::BackendError(sdk::backend::ErrorCode::ConnectionError,
                                     "No online back end is installed",
                                     "ConnectionError\nNo online back end is installed");
  }
  return *g_services;
}

std::size_t OnlineServices::pump() {
#ifndef CREAK_NO_EMBEDDED_BACKEND  // builds whose back-end client has no embedded service
  // Only the embedded back end can be waited for; with another transport settling has no effect.
  if (settle_)
    if (auto* embedded = dynamic_cast<sdk::backend::EmbeddedBackend*>(transport_.get()))
      embedded->wait_idle();
#endif
  return queue_.pump();
}

void OnlineSystem::input(engine::World&) {
  // Without installed services the frame simply goes on, where require_online_services() would
  // throw.
  if (g_services) g_services->pump();
}

}  // namespace game

// The second ad network, Tessel, as the game calls it: initialised once with a game id, it
// loads its placements by itself; the game asks whether a placement is ready, shows it
// (optionally with a result callback) and shows or hides a placement banner.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace sdk::ads {

enum class ShowResult { Failed, Skipped, Finished };

std::string_view result_name(ShowResult result);

struct ShowOptions {
  std::function<void(ShowResult)> result_callback;
};

enum class BannerPosition {
  TopLeft,
  TopCenter,
  TopRight,
  BottomLeft,
  BottomCenter,
  BottomRight,
  Center
};

class TesselNetwork {
 public:
  virtual ~TesselNetwork() = default;

  // With per_placement_load off the network loads every placement by itself (and reloads one
  // after it has been shown); with it on, only the placements passed to load().
  virtual void initialize(const std::string& game_id, bool test_mode, bool per_placement_load) = 0;
  virtual bool is_initialized() const = 0;
  virtual void load(const std::string& placement_id) = 0;

  // The default placement, or a named one.
  virtual bool is_ready() const = 0;
  virtual bool is_ready(const std::string& placement_id) const = 0;
  // Shows the default placement; nothing reports how it went.
  virtual void show() = 0;
  // Shows the default placement; the callback gets the result as below.
  virtual void show(const ShowOptions& options) = 0;
  // Shows a placement; the callback gets the result on the main thread in a later frame
  // (failed when the placement was not ready).
  virtual void show(const std::string& placement_id, const ShowOptions& options) = 0;

  virtual void set_banner_position(BannerPosition position) = 0;
  virtual void show_banner(const std::string& placement_id) = 0;
  // Takes the banner off the screen; unless destroyed, show_banner brings the same one back.
  virtual void hide_banner(bool destroy = false) = 0;
};

}  // namespace sdk::ads

// Events raised by ad objects (banner views, interstitials, the rewarded video): a listener list
// whose handlers receive the sender and the event's arguments, as an ad SDK's callbacks do.
// Networks raise them on the main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sdk::ads {

// Base of everything that raises ad events; the sender handed to handlers.
class AdObject {
 public:
  virtual ~AdObject() = default;
};

struct AdEventArgs {};

struct AdFailedToLoadEventArgs {
  std::string message;
};

// What a rewarded video grants: the unit's configured reward.
struct Reward {
  std::string type;
  double amount = 0;
};

template <class Args>
class AdEvent {
 public:
  using Handler = std::function<void(AdObject& sender, const Args& args)>;
  using HandlerId = std::uint64_t;

  HandlerId add(Handler handler) {
    auto entry = std::make_shared<Entry>(Entry{next_id_++, std::move(handler), false});
    entries_.push_back(entry);
    return entry->id;
  }
  void remove(HandlerId id) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if ((*it)->id == id) {
        (*it)->removed = true;
        entries_.erase(it);
        return;
      }
    }
  }
  void clear() {
    for (auto& e : entries_) e->removed = true;
    entries_.clear();
  }
  std::size_t size() const { return entries_.size(); }

  // Handlers added while raising first run on the next raise; one removed while raising and not
  // yet run does not run.
  void raise(AdObject& sender, const Args& args) {
    auto snapshot = entries_;
    for (auto& e : snapshot)
      if (!e->removed) e->handler(sender, args);
  }

 private:
  struct Entry {
    HandlerId id;
    Handler handler;
    bool removed;
  };
  std::vector<std::shared_ptr<Entry>> entries_;
  HandlerId next_id_ = 1;
};

}  // namespace sdk::ads

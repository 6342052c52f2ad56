/*
 * Serves the game's own creatives through both network interfaces, entirely inside the process. A
 * load puts a job on HouseCore's queue; input() runs the jobs that are due, and each answer picks
 * a creative or a reason for having none, then raises an event or updates a placement. Showing
 * goes through one presenter: banners by id, full-screen ads through a single session that both
 * networks share. HouseAds owns the core, the core owns the two network objects, and these and the
 * ads point back weakly, so an ad that outlives the core does nothing.
 */
#include "sdk/ads/house_network.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <random>
#include <variant>
#include <vector>

#include "engine/core/log.h"
#include "engine/input/input.h"
#include "sdk/ads/networks.h"

namespace sdk::ads {
namespace {

// Slack for comparing times, in seconds. Frame times add up with rounding error, so a job due at
// 0.5 still runs when the clock reads 0.4999999999 instead of waiting another frame.
constexpr double kEpsilon = 1e-9;

ScreenAnchor anchor_of(AdPosition position) {
  switch (position) {
    case AdPosition::Top:
      return ScreenAnchor::TopCenter;
    case AdPosition::Bottom:
      return ScreenAnchor::BottomCenter;
    case AdPosition::TopLeft:
      return ScreenAnchor::TopLeft;
    case AdPosition::TopRight:
      return ScreenAnchor::TopRight;
    case AdPosition::BottomLeft:
      return ScreenAnchor::BottomLeft;
    case AdPosition::BottomRight:
      return ScreenAnchor::BottomRight;
    case AdPosition::Center:
      return ScreenAnchor::Center;
  }
  return ScreenAnchor::BottomCenter;
}

ScreenAnchor anchor_of(BannerPosition position) {
  switch (position) {
    case BannerPosition::TopLeft:
      return ScreenAnchor::TopLeft;
    case BannerPosition::TopCenter:
      return ScreenAnchor::TopCenter;
    case BannerPosition::TopRight:
      return ScreenAnchor::TopRight;
    case BannerPosition::BottomLeft:
      return ScreenAnchor::BottomLeft;
    case BannerPosition::BottomCenter:
      return ScreenAnchor::BottomCenter;
    case BannerPosition::BottomRight:
      return ScreenAnchor::BottomRight;
    case BannerPosition::Center:
      return ScreenAnchor::Center;
  }
  return ScreenAnchor::BottomCenter;
}

// The answer to a load: an ad to show, or why there is none.
using LoadAnswer = std::variant<Creative, std::string>;

}  // namespace

class HouseFirstNetwork;
class HouseTessel;

// What both networks share: the clock, the job queue, the fill draws, the creative rotation, the
// presenter and the full-screen session. Whoever uses it locks a weak pointer first and returns
// when that fails.
class HouseCore : public std::enable_shared_from_this<HouseCore> {
 public:
  explicit HouseCore(engine::World& world) : world_(world) {}

  void init();  // after construction, once shared_from_this works

  engine::World& world() { return world_; }
  const HouseAdConfig& config() const { return config_; }
  // Starts the draws and the rotation afresh, so the same config followed by the same calls gives
  // the same ads. Jobs already queued keep their due time but look up units and fill in the new
  // config. Pointers from find_unit(), find_placement() or creatives_of() do not survive this.
  void configure(HouseAdConfig config) {
    config_ = std::move(config);
    rng_.seed(config_.seed);
    rotation_.clear();
  }
  AdPresenter& presenter() { return *presenter_; }
  void set_presenter(std::unique_ptr<AdPresenter> p) {
    // Null brings back a recording presenter, so the other members can use presenter_ without a
    // test. Banners already up are not carried over to the new one.
    presenter_ = p ? std::move(p) : std::make_unique<RecordingPresenter>();
  }
  void set_url_opener(std::function<void(const std::string&)> opener) {
    opener_ = std::move(opener);
  }
  void open(const std::string& url) {
    if (opener_ && !url.empty()) opener_(url);
  }

  // Numbering starts at 1, which leaves 0 to mean that no id has been drawn.
  AdId next_id() { return ++last_id_; }
  double now() const { return world_.time().unscaled_time; }

  // Runs `fn` on the main thread in the first later frame at least `delay` seconds of real time
  // from now, as a network's callbacks arrive.
  void schedule(double delay, std::function<void()> fn) {
    // The next frame is the earliest even for a delay of 0, so a callback cannot run inside the
    // call that asked for it. Scheduled in frame 10 at 2.0 s with a delay of 0.5, a job runs in
    // the first frame from 11 on whose time has reached 2.5.
    jobs_.push_back(Job{world_.time().frame_count + 1, now() + std::max(delay, 0.0), ++job_seq_,
                        std::move(fn)});
  }

  // Whether a draw against `fill` gives an ad. The draws come from one seeded generator, so a
  // run with the same calls fills the same loads.
  bool draw_fill(double fill) {
    // A rate of 1 or 0 is settled without a draw, so such loads do not move the sequence for
    // others.
    if (fill >= 1) return true;
    if (fill <= 0) return false;
    // The shift keeps the top 24 of 32 bits and the factor is 2 to the power -24, so the roll lies
    // from 0 up to but not including 1. An output of 0x80000000 becomes 8388608 and rolls 0.5,
    // which fills at a rate of 0.6 but not at 0.5.
    double roll = static_cast<double>(rng_() >> 8) * (1.0 / 16777216.0);
    return roll < fill;
  }

  // Picks the next creative of a format, in turn.
  std::optional<Creative> next_creative(AdFormat format) {
    auto list = config_.creatives_of(format);
    if (list.empty()) return std::nullopt;
    // The first use of a format creates its counter at 0. The counter keeps rising and the
    // remainder picks the entry: with three creatives, turns 0, 1, 2, 3 give entries 0, 1, 2, 0.
    std::size_t& turn = rotation_[format];
    const Creative& c = *list[turn % list.size()];
    ++turn;
    return c;
  }

  // The checks run from the caller's mistakes to chance, so a bad id or format uses up no draw,
  // and a load without fill does not advance the rotation. Test mode passes always_fill and skips
  // the draw.
  LoadAnswer answer(const AdUnit* unit, const std::string& unit_id, AdFormat format, double fill,
                    bool always_fill = false) {
    if (unit_id.empty()) return std::string("No ad unit id was given");
    if (!unit) return "Unknown ad unit id: " + unit_id;
    if (unit->format != format)
      return "Ad unit " + unit_id + " does not serve " + std::string(format_name(format)) + " ads";
    if (!always_fill && !draw_fill(fill)) return std::string("No fill");
    auto creative = next_creative(format);
    if (!creative) return "No house creative for " + std::string(format_name(format)) + " ads";
    return *creative;
  }

  // The answer to a first-network load of `unit_id`: its creative, or nothing once `failed` has
  // been raised on `ad` with the reason.
  std::optional<Creative> answer_first(AdObject& ad, AdEvent<AdFailedToLoadEventArgs>& failed,
                                       const std::string& unit_id, AdFormat format) {
    LoadAnswer a = answer(config_.find_unit(unit_id), unit_id, format, config_.first.fill);
    if (auto* message = std::get_if<std::string>(&a)) {
      failed.raise(ad, AdFailedToLoadEventArgs{*message});
      return std::nullopt;
    }
    return std::get<Creative>(std::move(a));
  }

  // ---- the one full-screen ad ----
  bool fullscreen_showing() const { return session_.has_value(); }

  // Shows a full-screen ad. `finish(completed)` runs once, when the player closes it
  // (completed for interstitials, not for a rewarded ad cut short) or when a rewarded ad's
  // countdown runs out.
  AdId begin_fullscreen(FullscreenKind kind, const Creative& creative,
                        std::function<void(bool completed)> finish,
                        std::function<void()> on_click) {
    AdId id = next_id();
    // Callers check fullscreen_showing() first, since this overwrites whatever session there is.
    // It is in place before the presenter is called, so that a close reported from within that
    // call finds it. The -1 matches no countdown value, which makes the first tick report one.
    session_ = Session{id, kind, now(), creative.seconds, -1, std::move(finish)};
    std::weak_ptr<HouseCore> weak = shared_from_this();
    AdCallbacks callbacks;
    // The id ties the callback to this ad: a late close from an ad already gone cannot end the
    // next one.
    callbacks.on_close = [weak, id] {
      if (auto core = weak.lock()) core->end_fullscreen(id, false);
    };
    if (!creative.link.empty()) callbacks.on_click = std::move(on_click);
    presenter_->show_fullscreen(id, kind, creative, std::move(callbacks));
    tick_fullscreen();
    return id;
  }

  // As the player closing it (a rewarded ad cut short is not completed).
  void close_fullscreen() {
    if (session_) end_fullscreen(session_->id, false);
  }

  void end_fullscreen(AdId id, bool countdown_over) {
    if (!session_ || session_->id != id) return;
    // The session is taken out and cleared before anything else is called, so finish runs once,
    // already sees the screen as free and could begin another ad without having it wiped out.
    Session session = std::move(*session_);
    session_.reset();
    presenter_->remove_fullscreen(id);
    bool completed = session.kind == FullscreenKind::Interstitial || countdown_over;
    if (session.finish) session.finish(completed);
  }

  void tick_fullscreen() {
    if (!session_ || session_->kind != FullscreenKind::Rewarded) return;
    double left = session_->seconds - (now() - session_->started);
    if (left <= kEpsilon) {
      end_fullscreen(session_->id, true);
      return;
    }
    // For a 5-second ad begun at 10.0, the time left at 10.2 is 4.8 and rounds up to 5, the number
    // already shown, so nothing is sent; at 11.0 it is 4 and the presenter is told. Taking off the
    // slack before rounding keeps 4.0000000001 from showing as 5.
    int whole = static_cast<int>(std::ceil(left - kEpsilon));
    if (whole != session_->shown) {
      session_->shown = whole;
      presenter_->set_countdown(session_->id, whole);
    }
  }

  void run_due() {
    const auto frame = world_.time().frame_count;
    const double t = now();
    std::vector<Job> due;
    // Jobs that must wait stay in front in their order; the due ones gather at the back. They
    // leave the queue before running, because a callback may schedule more and so reallocate
    // jobs_. Those new jobs wait for the next frame.
    auto split = std::stable_partition(jobs_.begin(), jobs_.end(), [&](const Job& j) {
      return !(j.min_frame <= frame && j.due <= t + kEpsilon);
    });
    std::move(split, jobs_.end(), std::back_inserter(due));
    jobs_.erase(split, jobs_.end());
    // Earlier due times go first and ties follow the order of scheduling. That tie rule is what
    // delivers events queued together, such as opening and then started, in the order they were
    // queued.
    std::stable_sort(due.begin(), due.end(), [](const Job& a, const Job& b) {
      return a.due < b.due || (a.due == b.due && a.seq < b.seq);
    });
    for (auto& job : due) world_.guarded(nullptr, "an ad network callback", job.fn);
    tick_fullscreen();
  }

  HouseFirstNetwork& first() { return *first_; }
  HouseTessel& tessel() { return *tessel_; }

 private:
  struct Job {
    std::int64_t min_frame;
    double due;
    std::uint64_t seq;
    std::function<void()> fn;
  };
  // Exists from begin_fullscreen() to end_fullscreen(). The shown field is the last whole number
  // of seconds sent to the presenter.
  struct Session {
    AdId id;
    FullscreenKind kind;
    double started;
    double seconds;
    int shown;
    std::function<void(bool)> finish;
  };

  engine::World& world_;
  HouseAdConfig config_;
  std::mt19937 rng_{1};
  std::map<AdFormat, std::size_t> rotation_;
  std::unique_ptr<AdPresenter> presenter_ = std::make_unique<RecordingPresenter>();
  std::function<void(const std::string&)> opener_;
  std::vector<Job> jobs_;
  std::uint64_t job_seq_ = 0;
  AdId last_id_ = 0;
  std::optional<Session> session_;
  std::shared_ptr<HouseFirstNetwork> first_;
  std::shared_ptr<HouseTessel> tessel_;
};

namespace {

// Raises an event of an ad object in a later frame, unless the object is gone or destroyed by
// then. The handler may drop the last reference to the object: `self` keeps it alive until the
// raise is over.
template <class Obj, class Base, class Args>
void raise_later(HouseCore& core, const std::shared_ptr<Obj>& obj, AdEvent<Args> Base::*event,
                 Args args) {
  std::weak_ptr<Obj> weak = obj;
  core.schedule(0, [weak, event, args = std::move(args)] {
    auto self = weak.lock();
    if (!self || self->destroyed()) return;
    ((*self).*event).raise(*self, args);
  });
}

// ---- first network ------------------------------------------------------------------------

class HouseBannerView final : public BannerView,
                              public std::enable_shared_from_this<HouseBannerView> {
 public:
  HouseBannerView(std::weak_ptr<HouseCore> core, AdId id, std::string unit, AdSize size,
                  AdPosition position)
      : core_(std::move(core)), id_(id), unit_(std::move(unit)), size_(size), position_(position) {}
  ~HouseBannerView() override {
    // Dropped without destroy(): take it off the screen all the same.
    if (on_screen_)
      if (auto core = core_.lock()) core->presenter().remove_banner(id_);
  }

  bool destroyed() const { return destroyed_; }

  // A new load does not clear the ad on display: the old creative stays until an answer brings
  // another, and a failed load leaves it in place. Raising the token makes the answers of earlier
  // loads stale, so only the latest one counts.
  void load_ad(const AdRequest&) override {
    auto core = core_.lock();
    if (!core || destroyed_) return;
    std::uint64_t token = ++load_token_;
    std::weak_ptr<HouseBannerView> weak = weak_from_this();
    core->schedule(core->config().first.latency, [weak, token] {
      if (auto self = weak.lock()) self->answer(token);
    });
  }

  void show() override {
    if (destroyed_) return;
    // Before an ad has loaded this only lifts the hidden flag, and answer() then displays the
    // banner itself.
    hidden_ = false;
    display();
  }

  void hide() override {
    // The creative is kept, so show() can bring it back without a load. A load that finishes while
    // hidden still raises on_ad_loaded.
    hidden_ = true;
    take_down();
  }

  void destroy() override {
    destroyed_ = true;
    ++load_token_;
    take_down();
  }

 private:
  void answer(std::uint64_t token) {
    auto core = core_.lock();
    if (!core || destroyed_ || token != load_token_) return;
    auto creative = core->answer_first(*this, on_ad_failed_to_load, unit_, AdFormat::Banner);
    if (!creative) return;
    creative_ = std::move(creative);
    // Display comes first, so a handler of on_ad_loaded that hides or destroys the banner finds it
    // already up and takes it down. The job's own reference keeps this object alive while handlers
    // run.
    display();
    on_ad_loaded.raise(*this, {});
  }

  void display() {
    auto core = core_.lock();
    if (!core || !creative_ || hidden_ || destroyed_) return;
    AdCallbacks callbacks;
    if (!creative_->link.empty()) {
      std::weak_ptr<HouseBannerView> weak = weak_from_this();
      callbacks.on_click = [weak] {
        if (auto self = weak.lock()) self->clicked();
      };
    }
    core->presenter().show_banner(id_,
                                  BannerLayout{anchor_of(position_), size_.width, size_.height},
                                  *creative_, std::move(callbacks));
    on_screen_ = true;
  }

  void take_down() {
    if (!on_screen_) return;
    on_screen_ = false;
    if (auto core = core_.lock()) core->presenter().remove_banner(id_);
  }

  void clicked() {
    auto core = core_.lock();
    if (!core || destroyed_ || !creative_) return;
    auto self = shared_from_this();
    // Both events wait for a later frame, in this order, while the link opens at once.
    raise_later(*core, self, &BannerView::on_ad_opening, AdEventArgs{});
    raise_later(*core, self, &BannerView::on_ad_leaving_application, AdEventArgs{});
    core->open(creative_->link);
  }

  std::weak_ptr<HouseCore> core_;
  AdId id_;
  std::string unit_;
  AdSize size_;
  AdPosition position_;
  std::optional<Creative> creative_;
  std::uint64_t load_token_ = 0;
  bool hidden_ = false;
  bool destroyed_ = false;
  bool on_screen_ = false;
};

class HouseInterstitial final : public InterstitialAd,
                                public std::enable_shared_from_this<HouseInterstitial> {
 public:
  HouseInterstitial(std::weak_ptr<HouseCore> core, std::string unit)
      : core_(std::move(core)), unit_(std::move(unit)) {}

  bool destroyed() const { return destroyed_; }

  void load_ad(const AdRequest&) override {
    auto core = core_.lock();
    if (!core || destroyed_) return;
    if (used_) {
      engine::log::warning("House ads: an interstitial that has been shown cannot load again");
      return;
    }
    std::uint64_t token = ++load_token_;
    std::weak_ptr<HouseInterstitial> weak = weak_from_this();
    core->schedule(core->config().first.latency, [weak, token] {
      if (auto self = weak.lock()) self->answer(token);
    });
  }

  bool is_loaded() const override { return creative_.has_value() && !used_ && !destroyed_; }

  // Every refusal comes before used_ is set, so an ad turned away because another is showing stays
  // loaded and can be shown later.
  void show() override {
    auto core = core_.lock();
    if (!core || destroyed_) return;
    if (!is_loaded()) {
      engine::log::warning("House ads: interstitial shown before it loaded");
      return;
    }
    if (core->fullscreen_showing()) {
      engine::log::warning("House ads: another full-screen ad is showing");
      return;
    }
    used_ = true;
    // Both callbacks hold the ad weakly, so the session does not keep it alive: if the game drops
    // the last reference while the ad is up, the ad stays on screen but its closing raises
    // nothing.
    auto self = shared_from_this();
    std::weak_ptr<HouseInterstitial> weak = self;
    core->begin_fullscreen(
        FullscreenKind::Interstitial, *creative_,
        [weak](bool) {
          auto me = weak.lock();
          auto c = me ? me->core_.lock() : nullptr;
          if (c) raise_later(*c, me, &InterstitialAd::on_ad_closed, AdEventArgs{});
        },
        [weak] {
          auto me = weak.lock();
          auto c = me ? me->core_.lock() : nullptr;
          if (!c || !me->creative_) return;
          raise_later(*c, me, &InterstitialAd::on_ad_leaving_application, AdEventArgs{});
          c->open(me->creative_->link);
        });
    raise_later(*core, self, &InterstitialAd::on_ad_opening, AdEventArgs{});
  }

  // A showing ad stays up until the player closes it; it only stops raising events.
  void destroy() override {
    destroyed_ = true;
    ++load_token_;
  }

 private:
  void answer(std::uint64_t token) {
    auto core = core_.lock();
    if (!core || destroyed_ || token != load_token_) return;
    auto creative = core->answer_first(*this, on_ad_failed_to_load, unit_, AdFormat::Interstitial);
    if (!creative) return;
    creative_ = std::move(creative);
    on_ad_loaded.raise(*this, {});
  }

  std::weak_ptr<HouseCore> core_;
  std::string unit_;
  std::optional<Creative> creative_;
  std::uint64_t load_token_ = 0;
  bool used_ = false;
  bool destroyed_ = false;
};

class HouseRewardedVideo final : public RewardBasedVideoAd,
                                 public std::enable_shared_from_this<HouseRewardedVideo> {
 public:
  explicit HouseRewardedVideo(std::weak_ptr<HouseCore> core) : core_(std::move(core)) {}

  // The shared object cannot be destroyed; raise_later() asks this of every ad type it serves.
  bool destroyed() const { return false; }

  void load_ad(const AdRequest&, const std::string& unit_id) override {
    auto core = core_.lock();
    if (!core) return;
    // One counter covers all units: a load of unit B before unit A has answered leaves A without
    // any event.
    std::uint64_t token = ++load_token_;
    std::weak_ptr<HouseRewardedVideo> weak = weak_from_this();
    core->schedule(core->config().first.latency, [weak, token, unit_id] {
      if (auto self = weak.lock()) self->answer(token, unit_id);
    });
  }

  // A failed load leaves an earlier loaded video in place, so this can stay true after
  // on_ad_failed_to_load.
  bool is_loaded() const override { return loaded_.has_value(); }

  void show() override {
    auto core = core_.lock();
    if (!core) return;
    if (!loaded_) {
      engine::log::warning("House ads: rewarded video shown before it loaded");
      return;
    }
    if (core->fullscreen_showing()) {
      engine::log::warning("House ads: another full-screen ad is showing");
      return;
    }
    // The ad moves out before it is shown, so is_loaded() is false from here and a new load can
    // fill the slot while this one plays. The link and reward are copied into the callbacks
    // because this local ends with show().
    Loaded ad = std::move(*loaded_);
    loaded_.reset();
    auto self = shared_from_this();
    std::weak_ptr<HouseRewardedVideo> weak = self;
    std::string link = ad.creative.link;
    core->begin_fullscreen(
        FullscreenKind::Rewarded, ad.creative,
        [weak, reward = ad.reward](bool completed) {
          auto me = weak.lock();
          auto c = me ? me->core_.lock() : nullptr;
          if (!c) return;
          // A video watched to the end raises completed, rewarded and closed in that order; one
          // cut short raises only closed, so it earns no reward.
          if (completed) {
            raise_later(*c, me, &RewardBasedVideoAd::on_ad_completed, AdEventArgs{});
            raise_later(*c, me, &RewardBasedVideoAd::on_ad_rewarded, reward);
          }
          raise_later(*c, me, &RewardBasedVideoAd::on_ad_closed, AdEventArgs{});
        },
        [weak, link] {
          auto me = weak.lock();
          auto c = me ? me->core_.lock() : nullptr;
          if (!c) return;
          raise_later(*c, me, &RewardBasedVideoAd::on_ad_leaving_application, AdEventArgs{});
          c->open(link);
        });
    raise_later(*core, self, &RewardBasedVideoAd::on_ad_opening, AdEventArgs{});
    raise_later(*core, self, &RewardBasedVideoAd::on_ad_started, AdEventArgs{});
  }

 private:
  struct Loaded {
    Creative creative;
    Reward reward;
  };

  void answer(std::uint64_t token, const std::string& unit_id) {
    auto core = core_.lock();
    if (!core || token != load_token_) return;
    auto creative = core->answer_first(*this, on_ad_failed_to_load, unit_id, AdFormat::Rewarded);
    if (!creative) return;
    // A load that answered with a creative names a known unit.
    loaded_ = Loaded{std::move(*creative), core->config().find_unit(unit_id)->reward};
    on_ad_loaded.raise(*this, {});
  }

  std::weak_ptr<HouseCore> core_;
  std::optional<Loaded> loaded_;
  std::uint64_t load_token_ = 0;
};

}  // namespace

class HouseFirstNetwork final : public FirstNetwork {
 public:
  explicit HouseFirstNetwork(std::weak_ptr<HouseCore> core)
      : core_(core), rewarded_(std::make_shared<HouseRewardedVideo>(core)) {}

  std::shared_ptr<BannerView> create_banner_view(const std::string& unit_id, AdSize size,
                                                 AdPosition position) override {
    auto core = core_.lock();
    return std::make_shared<HouseBannerView>(core_, core ? core->next_id() : 0, unit_id, size,
                                             position);
  }
  std::shared_ptr<InterstitialAd> create_interstitial(const std::string& unit_id) override {
    return std::make_shared<HouseInterstitial>(core_, unit_id);
  }
  RewardBasedVideoAd& rewarded_video() override { return *rewarded_; }

 private:
  std::weak_ptr<HouseCore> core_;
  std::shared_ptr<HouseRewardedVideo> rewarded_;
};

// ---- Tessel -------------------------------------------------------------------------------

class HouseTessel final : public TesselNetwork, public std::enable_shared_from_this<HouseTessel> {
 public:
  explicit HouseTessel(std::weak_ptr<HouseCore> core) : core_(std::move(core)) {}

  void initialize(const std::string& game_id, bool test_mode, bool per_placement_load) override {
    auto core = core_.lock();
    if (!core) return;
    if (initialized_) {
      // Every later call is ignored, as the network's own SDK does; a different id is worth
      // a word.
      if (game_id != game_id_)
        engine::log::warning("Tessel: already initialised with game id " + game_id_);
      return;
    }
    const auto& ids = core->config().game_ids;
    // A refusal leaves the network uninitialised, so a later call with a known id can still
    // succeed.
    if (game_id.empty() || std::find(ids.begin(), ids.end(), game_id) == ids.end()) {
      engine::log::error("Tessel: cannot initialise with unknown game id '" + game_id + "'");
      return;
    }
    initialized_ = true;
    game_id_ = game_id;
    test_mode_ = test_mode;
    per_placement_load_ = per_placement_load;
    // Without per-placement loading every placement starts at once and is refilled after use; with
    // it nothing loads until the game calls load().
    if (!per_placement_load_)
      for (const auto& p : core->config().placements) start_loading(p.id);
  }

  bool is_initialized() const override { return initialized_; }

  void load(const std::string& placement_id) override {
    auto core = core_.lock();
    if (!core || !initialized_) return;
    if (!core->config().find_placement(placement_id)) {
      engine::log::warning("Tessel: no placement " + placement_id);
      return;
    }
    auto& state = placements_[placement_id];
    // A placement that is loading or ready is left alone, so repeated calls start nothing new. One
    // that is idle after no fill starts right away instead of waiting for its retry.
    if (state.stage == Stage::Idle) start_loading(placement_id);
  }

  bool is_ready() const override {
    auto core = core_.lock();
    return core && is_ready(core->config().default_placement);
  }

  bool is_ready(const std::string& placement_id) const override {
    auto it = placements_.find(placement_id);
    return initialized_ && it != placements_.end() && it->second.stage == Stage::Ready;
  }

  void show() override { show(ShowOptions{}); }

  void show(const ShowOptions& options) override {
    auto core = core_.lock();
    if (core) show(core->config().default_placement, options);
  }

  void show(const std::string& placement_id, const ShowOptions& options) override {
    auto core = core_.lock();
    if (!core) return;
    // Copied because the result is delivered in a later frame, when the options may be gone.
    // Failures take the same path, so the callback never runs inside show().
    auto callback = options.result_callback;
    auto report = [&](ShowResult result) {
      if (callback) core->schedule(0, [callback, result] { callback(result); });
    };
    const AdUnit* unit = core->config().find_placement(placement_id);
    if (!is_ready(placement_id) || !unit || unit->format == AdFormat::Banner) {
      engine::log::warning("Tessel: placement " + placement_id + " is not ready to show");
      report(ShowResult::Failed);
      return;
    }
    if (core->fullscreen_showing()) {
      engine::log::warning("Tessel: another full-screen ad is showing");
      report(ShowResult::Failed);
      return;
    }
    auto& state = placements_[placement_id];
    // A ready placement holds a creative, so this needs no test. The copy must be made before the
    // slot is cleared to idle, which makes is_ready() false until another load is answered.
    Creative creative = *state.creative;
    state = Placement{};
    std::weak_ptr<HouseTessel> weak = weak_from_this();
    std::string link = creative.link;
    core->begin_fullscreen(
        unit->format == AdFormat::Rewarded ? FullscreenKind::Rewarded
                                           : FullscreenKind::Interstitial,
        creative,
        [weak, placement_id, callback](bool completed) {
          auto self = weak.lock();
          auto c = self ? self->core_.lock() : nullptr;
          if (!c) return;
          ShowResult result = completed ? ShowResult::Finished : ShowResult::Skipped;
          if (callback) c->schedule(0, [callback, result] { callback(result); });
          if (!self->per_placement_load_) self->start_loading(placement_id);
        },
        [weak, link] {
          auto self = weak.lock();
          if (auto c = self ? self->core_.lock() : nullptr) c->open(link);
        });
  }

  void set_banner_position(BannerPosition position) override {
    banner_position_ = position;
    // A banner already held is displayed again at the new position under the same id; otherwise
    // the position waits for show_banner().
    if (banner_) display_banner();
  }

  void show_banner(const std::string& placement_id) override {
    auto core = core_.lock();
    if (!core) return;
    const AdUnit* unit = core->config().find_placement(placement_id);
    if (!unit || unit->format != AdFormat::Banner || !is_ready(placement_id)) {
      engine::log::warning("Tessel: banner placement " + placement_id + " is not ready");
      return;
    }
    // Unlike show(), this leaves the placement ready, so the same creative can be shown again
    // after hide_banner(false).
    banner_ = *placements_[placement_id].creative;
    banner_placement_ = placement_id;
    display_banner();
  }

  void hide_banner(bool destroy) override {
    auto core = core_.lock();
    if (!core) return;
    if (banner_on_screen_) core->presenter().remove_banner(banner_id());
    banner_on_screen_ = false;
    // Without destroy the creative and its placement are kept. With it the placement is emptied
    // and, unless the game loads placements itself, starts on its next ad.
    if (destroy && banner_) {
      banner_.reset();
      placements_[banner_placement_] = Placement{};
      if (!per_placement_load_) start_loading(banner_placement_);
    }
  }

 private:
  // A placement goes from Idle to Loading to Ready. It returns to Idle when its ad is shown or its
  // banner destroyed, and also when a load gets no fill.
  enum class Stage { Idle, Loading, Ready };
  struct Placement {
    Stage stage = Stage::Idle;
    std::uint64_t token = 0;
    std::optional<Creative> creative;
  };

  AdId banner_id() {
    // One id, drawn at first use, serves every Tessel banner, so another placement's banner is
    // passed to the presenter under the id of the one before.
    if (!banner_id_)
      if (auto core = core_.lock()) banner_id_ = core->next_id();
    return banner_id_;
  }

  void start_loading(const std::string& placement_id) {
    auto core = core_.lock();
    if (!core) return;
    auto& state = placements_[placement_id];
    state.stage = Stage::Loading;
    // The number comes from a counter of the whole network, since clearing a slot sets its own
    // token back to 0. A per-slot count would restart at 1, and an answer from before the clearing
    // could pass for the new one.
    std::uint64_t token = ++next_token_;
    state.token = token;
    std::weak_ptr<HouseTessel> weak = weak_from_this();
    core->schedule(core->config().tessel.latency, [weak, placement_id, token] {
      if (auto self = weak.lock()) self->answer(placement_id, token);
    });
  }

  void answer(const std::string& placement_id, std::uint64_t token) {
    auto core = core_.lock();
    auto& state = placements_[placement_id];
    if (!core || state.token != token || state.stage != Stage::Loading) return;
    const auto& config = core->config();
    const AdUnit* unit = config.find_placement(placement_id);
    // The placement's own format is passed, so the format check cannot fail here. A placement
    // missing from a newly set config gets a message as its answer and is treated as no fill.
    LoadAnswer a = core->answer(unit, placement_id, unit ? unit->format : AdFormat::Banner,
                                config.tessel.fill, test_mode_);
    if (std::holds_alternative<std::string>(a)) {
      // The network keeps trying by itself; the game only ever sees "not ready".
      state.stage = Stage::Idle;
      std::weak_ptr<HouseTessel> weak = weak_from_this();
      // With a retry of 5 and a latency of 0.5, no fill at 10.5 means a new load at 15.5 and an
      // answer at 16.0. The stage is tested then, because the game may have called load() in
      // between.
      core->schedule(config.tessel.retry, [weak, placement_id] {
        auto self = weak.lock();
        if (!self) return;
        auto it = self->placements_.find(placement_id);
        if (it != self->placements_.end() && it->second.stage == Stage::Idle)
          self->start_loading(placement_id);
      });
      return;
    }
    Creative creative = std::get<Creative>(a);
    if (test_mode_) creative.title = "[Test ad] " + creative.title;
    state.stage = Stage::Ready;
    state.creative = std::move(creative);
  }

  void display_banner() {
    auto core = core_.lock();
    if (!core || !banner_) return;
    AdCallbacks callbacks;
    if (!banner_->link.empty()) {
      std::weak_ptr<HouseCore> weak = core;
      std::string link = banner_->link;
      callbacks.on_click = [weak, link] {
        if (auto c = weak.lock()) c->open(link);
      };
    }
    core->presenter().show_banner(
        banner_id(),
        BannerLayout{anchor_of(banner_position_), kBannerSize.width, kBannerSize.height}, *banner_,
        std::move(callbacks));
    banner_on_screen_ = true;
  }

  std::weak_ptr<HouseCore> core_;
  bool initialized_ = false;
  bool test_mode_ = false;
  bool per_placement_load_ = false;
  std::string game_id_;
  std::map<std::string, Placement, std::less<>> placements_;
  std::uint64_t next_token_ = 0;
  BannerPosition banner_position_ = BannerPosition::BottomCenter;
  std::optional<Creative> banner_;
  std::string banner_placement_;
  bool banner_on_screen_ = false;
  AdId banner_id_ = 0;
};

// Cannot be done in the constructor: no shared pointer owns the core yet, so weak_from_this()
// would be empty and both networks would find no core for good.
void HouseCore::init() {
  first_ = std::make_shared<HouseFirstNetwork>(weak_from_this());
  tessel_ = std::make_shared<HouseTessel>(weak_from_this());
}

// ---- HouseAds -----------------------------------------------------------------------------

HouseAds::HouseAds(engine::World& world) : core_(std::make_shared<HouseCore>(world)) {
  core_->init();
}

HouseAds::~HouseAds() = default;

void HouseAds::configure(HouseAdConfig config) { core_->configure(std::move(config)); }
const HouseAdConfig& HouseAds::config() const { return core_->config(); }
void HouseAds::set_presenter(std::unique_ptr<AdPresenter> presenter) {
  core_->set_presenter(std::move(presenter));
}
AdPresenter& HouseAds::presenter() { return core_->presenter(); }
void HouseAds::set_url_opener(std::function<void(const std::string&)> opener) {
  core_->set_url_opener(std::move(opener));
}
FirstNetwork& HouseAds::first() { return core_->first(); }
TesselNetwork& HouseAds::tessel() { return core_->tessel(); }
bool HouseAds::fullscreen_showing() const { return core_->fullscreen_showing(); }
// Keeps a pointer, so the store must stay alive for as long as it is followed. The current
// revision counts as seen: nothing is applied here, and the next change triggers the first
// comparison.
void HouseAds::follow_settings(const engine::SettingsStore& settings, HouseAdConfig base) {
  settings_ = &settings;
  settings_seen_ = settings.revision();
  base_ = std::move(base);
}

void HouseAds::input(engine::World&) {
  if (settings_ && settings_->revision() != settings_seen_) {
    settings_seen_ = settings_->revision();
    // Starts from the base rather than the config in use, so an override that is removed falls
    // back to its base value.
    HouseAdConfig next = base_;
    next.apply_overrides(settings_lookup(*settings_));
    const HouseAdConfig& now = config();
    auto same = [](const NetworkBehaviour& a, const NetworkBehaviour& b) {
      return a.fill == b.fill && a.latency == b.latency && a.retry == b.retry;
    };
    // Other settings change often (every save of the record); the fill draws restart only
    // when an override of the ads really moved.
    if (next.seed != now.seed || !same(next.first, now.first) || !same(next.tessel, now.tessel))
      configure(std::move(next));
  }
  // Comes last, so that answers due in this frame already use the new rates.
  core_->run_due();
}

void HouseAds::pre_update(engine::World& world) {
  if (!core_->fullscreen_showing()) return;
  engine::Input* input = world.find_system<engine::Input>();
  if (!input || !input->key_held("Escape")) return;
  // Asked before the key is claimed. Only a new press closes the ad, so an Escape held down since
  // before it opened does not, though it is claimed all the same.
  const bool fresh = input->key_pressed("Escape");
  input->claim_key("Escape");
  if (fresh) core_->close_fullscreen();
}

// Finds the world's instance or creates it, so the first caller sets it up whoever that is; the
// world owns it.
HouseAds& house_ads(engine::World& world) {
  if (auto* existing = world.find_system<HouseAds>()) return *existing;
  return static_cast<HouseAds&>(
      world.add_system(typeid(HouseAds), std::make_unique<HouseAds>(world)));
}

}  // namespace sdk::ads

/*
 * Draws the house ads as widgets on a canvas of their own, built the first time an ad is shown.
 * Under the canvas lie two full-size layers, one for banners and one for the full-screen ad. Each
 * ad is a small tree of widgets under its layer, and the presenter keeps references to the roots
 * so that it can replace or remove them by id. Button presses go straight to the callbacks given
 * with the ad; they remove nothing here, so the ad stays until its owner calls the matching remove
 * method.
 */
#include "sdk/ads/ui_presenter.h"

#include <algorithm>
#include <string>

#include "engine/ui/rect_transform.h"
#include "engine/ui/sprite.h"

namespace sdk::ads {
namespace {

using engine::GameObject;
using engine::RectTransform;
using engine::Vec2;

// Fractions of the parent's size: x runs from 0 at the left to 1 at the right, y from 0 at the
// bottom to 1 at the top.
engine::Vec2 anchor_point(ScreenAnchor anchor) {
  switch (anchor) {
    case ScreenAnchor::TopLeft:
      return {0, 1};
    case ScreenAnchor::TopCenter:
      return {0.5f, 1};
    case ScreenAnchor::TopRight:
      return {1, 1};
    case ScreenAnchor::Center:
      return {0.5f, 0.5f};
    case ScreenAnchor::BottomLeft:
      return {0, 0};
    case ScreenAnchor::BottomCenter:
      return {0.5f, 0};
    case ScreenAnchor::BottomRight:
      return {1, 0};
  }
  return {0.5f, 0};
}

// The RectTransform is added here because place() and pin() use it without checking that it
// exists.
GameObject& widget(engine::World& world, GameObject& parent, std::string name) {
  GameObject& go = world.create_object(std::move(name), &parent.transform());
  go.add_component<RectTransform>();
  return go;
}

// Stretches between two anchors of the parent, inset by margins in reference pixels.
void place(GameObject& go, Vec2 anchor_min, Vec2 anchor_max, float left = 0, float right = 0,
           float bottom = 0, float top = 0) {
  auto& rt = *go.get_component<RectTransform>();
  rt.anchor_min = anchor_min;
  rt.anchor_max = anchor_max;
  rt.pivot = {0.5f, 0.5f};
  // The size is relative to the anchored area, so margins make it negative, and the centre moves
  // by half their difference. With left 50 and right 4 the width shrinks by 54 and the centre
  // moves 23 to the right, which leaves exactly 50 and 4 at the sides.
  rt.size_delta = {-(left + right), -(bottom + top)};
  rt.set_anchored_position({(left - right) * 0.5f, (bottom - top) * 0.5f});
}

// A fixed-size widget pinned at one point of its parent, offset from it.
void pin(GameObject& go, Vec2 point, Vec2 size, Vec2 offset = {0, 0}) {
  auto& rt = *go.get_component<RectTransform>();
  rt.anchor_min = point;
  rt.anchor_max = point;
  // With the pivot on the anchor point, a widget pinned at a corner lies inside the parent.
  // Offsets from the top or right edge must therefore be negative to move it inwards.
  rt.pivot = point;
  rt.size_delta = size;
  rt.set_anchored_position(offset);
}

engine::Text& label(engine::World& world, GameObject& parent, std::string name,
                    const std::string& text, int size, engine::Color color,
                    engine::TextAnchor alignment, bool bold = false) {
  GameObject& go = widget(world, parent, std::move(name));
  auto& t = go.add_component<engine::Text>();
  t.text = text;
  t.font_size = size;
  t.set_color(color);
  t.alignment = alignment;
  t.font_style = bold ? engine::FontStyle::Bold : engine::FontStyle::Normal;
  t.raycast_target = false;  // presses go to the ad or its button underneath
  return t;
}

// Call it only after has_picture() has said yes; the sprite found here is not checked again.
engine::Image& picture(engine::World& world, GameObject& parent, const std::string& key) {
  GameObject& go = widget(world, parent, "Image");
  auto& image = go.add_component<engine::Image>();
  image.sprite = world.assets().find<engine::Sprite>(key);
  image.preserve_aspect = true;
  image.raycast_target = false;
  return image;
}

// A key whose sprite is not among the assets counts as no picture, so the layout closes the gap
// instead of leaving an empty frame.
bool has_picture(engine::World& world, const Creative& creative) {
  return !creative.image.empty() && world.assets().find<engine::Sprite>(creative.image);
}

// The filled image is the surface that takes the press, since the label over it lets presses
// through.
engine::Button& button(engine::World& world, GameObject& parent, std::string name,
                       const std::string& text, engine::Color fill, engine::Color ink,
                       int font_size, std::function<void()> on_press) {
  GameObject& go = widget(world, parent, std::move(name));
  go.add_component<engine::Image>().set_color(fill);
  auto& b = go.add_component<engine::Button>();
  // Calling an empty std::function throws, so without a handler the button is drawn but does
  // nothing.
  if (on_press) b.onClick.add_listener(std::move(on_press));
  engine::Text& t =
      label(world, go, "Text", text, font_size, ink, engine::TextAnchor::MiddleCenter, true);
  place(t.game_object(), {0, 0}, {1, 1});
  return b;
}

}  // namespace

UiPresenter::UiPresenter(engine::World& world) : world_(world) {}

// Both layers and all ads hang under the overlay, so taking down its root is enough.
UiPresenter::~UiPresenter() { take_down(overlay_); }

// Made on demand, and made again if the object behind the reference has gone.
GameObject& UiPresenter::overlay_root() {
  if (GameObject* go = overlay_.get()) return *go;
  GameObject& go = world_.create_object("HouseAdsOverlay", nullptr, &world_.persistent_scene());
  auto& canvas = go.add_component<engine::Canvas>();
  canvas.sorting_order = kSortingOrder;
  canvas.scale_mode = engine::CanvasScaleMode::ScaleWithScreenSize;
  canvas.reference_resolution = kReferenceResolution;
  canvas.match_width_or_height = 0.5f;
  overlay_ = go;
  return go;
}

// The slot must be banner_layer_ or fullscreen_layer_: only these two are filled here, and the
// last line dereferences the slot. Both are made whichever is asked for, because their order of
// creation decides which lies on top.
GameObject& UiPresenter::layer(engine::Ref<GameObject>& slot) {
  if (GameObject* go = slot.get()) return *go;
  GameObject& root = overlay_root();
  // Banners first, so that a full-screen ad lies over them.
  if (!banner_layer_) {
    GameObject& b = widget(world_, root, "Banners");
    place(b, {0, 0}, {1, 1});
    banner_layer_ = b;
  }
  if (!fullscreen_layer_) {
    GameObject& f = widget(world_, root, "Fullscreen");
    place(f, {0, 0}, {1, 1});
    fullscreen_layer_ = f;
  }
  return *slot;
}

void UiPresenter::take_down(engine::Ref<GameObject>& object) {
  if (GameObject* go = object.get()) {
    // Hides the ad at once, whenever the destruction itself takes effect.
    go->set_active(false);
    world_.destroy(*go);
  }
  object = nullptr;
}

engine::GameObject* UiPresenter::banner(AdId id) const {
  auto it = banners_.find(id);
  return it == banners_.end() ? nullptr : it->second.get();
}

engine::GameObject* UiPresenter::fullscreen() const {
  return full_ ? full_->object.get() : nullptr;
}

engine::Button* UiPresenter::close_button() const { return full_ ? full_->close.get() : nullptr; }

// Null for an interstitial too, as only a rewarded ad gets a countdown.
engine::Text* UiPresenter::countdown_text() const {
  return full_ ? full_->countdown.get() : nullptr;
}

void UiPresenter::show_banner(AdId id, const BannerLayout& layout, const Creative& creative,
                              AdCallbacks callbacks) {
  // The old widgets go first; otherwise the new root would overwrite their reference and leave
  // them on screen with nothing to remove them by.
  remove_banner(id);
  GameObject& parent = layer(banner_layer_);
  GameObject& root = widget(world_, parent, "Banner_" + std::string(anchor_name(layout.anchor)));
  Vec2 size{static_cast<float>(layout.width), static_cast<float>(layout.height)};
  pin(root, anchor_point(layout.anchor), size);
  // Only a banner that leads somewhere takes presses; any other lets them through to the
  // scene's controls under it.
  auto& background = root.add_component<engine::Image>();
  background.set_color(creative.background);
  // This must be read before the callback is moved into the button below.
  background.raycast_target = static_cast<bool>(callbacks.on_click);
  if (callbacks.on_click) {
    auto& b = root.add_component<engine::Button>();
    b.onClick.add_listener(std::move(callbacks.on_click));
  }

  const float h = size.y;
  // Padding is 8% of the height but at least 4: a banner 50 high gets 4, one 250 high gets 20.
  const float pad = std::max(4.0f, h * 0.08f);
  // The height alone picks the layout, with 120 already counting as tall.
  const bool tall = h >= 120;
  const bool with_picture = has_picture(world_, creative);
  // Font sizes follow the height within fixed limits, and the fraction is cut off. A height of 50
  // gives a title of 16 and a text of 11; a height of 250 gives 27.5 and 17.5, cut to 27 and 17.
  const int title_size = static_cast<int>(std::clamp(h * (tall ? 0.11f : 0.32f), 12.0f, 30.0f));
  const int text_size = static_cast<int>(std::clamp(h * (tall ? 0.07f : 0.22f), 10.0f, 20.0f));
  if (tall) {
    // Medium rectangle: picture on top, title and text under it.
    float top = pad;
    if (with_picture) {
      auto& image = picture(world_, root, creative.image);
      place(image.game_object(), {0, 0.55f}, {1, 1}, pad, pad, 0, pad);
      // The title now starts below the picture and not at the banner's edge, so it needs no margin
      // above it.
      top = 0;
    }
    auto& title = label(world_, root, "Title", creative.title, title_size, creative.foreground,
                        engine::TextAnchor::MiddleCenter, true);
    place(title.game_object(), {0, 0.35f}, {1, with_picture ? 0.55f : 0.75f}, pad, pad, 0, top);
    auto& text = label(world_, root, "Text", creative.text, text_size, creative.foreground,
                       engine::TextAnchor::UpperCenter);
    place(text.game_object(), {0, 0}, {1, 0.35f}, pad, pad, pad, 0);
  } else {
    // Standard banner: picture at the left, title over text beside it.
    float left = pad;
    if (with_picture) {
      auto& image = picture(world_, root, creative.image);
      // A square at the left, centred in height. At height 50 it is 42 wide and ends at 46, so
      // text starting at 50 keeps the same padding of 4 from it.
      pin(image.game_object(), {0, 0.5f}, {h - 2 * pad, h - 2 * pad}, {pad, 0});
      left = h;
    }
    auto& title = label(world_, root, "Title", creative.title, title_size, creative.foreground,
                        engine::TextAnchor::LowerLeft, true);
    place(title.game_object(), {0, 0.5f}, {1, 1}, left, pad, 0, pad * 0.5f);
    auto& text = label(world_, root, "Text", creative.text, text_size, creative.foreground,
                       engine::TextAnchor::UpperLeft);
    place(text.game_object(), {0, 0}, {1, 0.5f}, left, pad, pad * 0.5f, 0);
  }
  // Stored under the id so that a later show or remove can find this tree.
  banners_[id] = root;
}

void UiPresenter::remove_banner(AdId id) {
  auto it = banners_.find(id);
  if (it == banners_.end()) return;
  take_down(it->second);
  banners_.erase(it);
}

void UiPresenter::show_fullscreen(AdId id, FullscreenKind kind, const Creative& creative,
                                  AdCallbacks callbacks) {
  // One full-screen ad at a time: whatever is showing goes, whichever id it has, and none of its
  // callbacks are called.
  if (full_) remove_fullscreen(full_->id);
  GameObject& parent = layer(fullscreen_layer_);
  GameObject& root =
      widget(world_, parent, kind == FullscreenKind::Rewarded ? "RewardedVideo" : "Interstitial");
  place(root, {0, 0}, {1, 1});
  // Opaque and a raycast target: nothing behind the ad gets a touch while it is up.
  engine::Color backdrop = creative.background;
  backdrop.a = 1;
  root.add_component<engine::Image>().set_color(backdrop);

  const bool with_picture = has_picture(world_, creative);
  if (with_picture) {
    auto& image = picture(world_, root, creative.image);
    place(image.game_object(), {0.35f, 0.62f}, {0.65f, 0.9f});
  }
  auto& title = label(world_, root, "Title", creative.title, 40, creative.foreground,
                      engine::TextAnchor::MiddleCenter, true);
  // Without a picture the title moves up into part of the space that one would have taken. The
  // text block below follows it and stays 2% of the height under the title in both cases.
  place(title.game_object(), {0.08f, with_picture ? 0.48f : 0.55f},
        {0.92f, with_picture ? 0.62f : 0.75f});
  auto& text = label(world_, root, "Text", creative.text, 22, creative.foreground,
                     engine::TextAnchor::UpperCenter);
  place(text.game_object(), {0.12f, 0.25f}, {0.88f, with_picture ? 0.46f : 0.53f});

  Full full;
  full.id = id;
  full.object = root;
  if (kind == FullscreenKind::Rewarded) {
    // Empty until the first set_countdown() call fills it in.
    auto& countdown = label(world_, root, "Countdown", "", 22, creative.foreground,
                            engine::TextAnchor::MiddleLeft, true);
    // From the top left corner, 16 to the right and 12 down.
    pin(countdown.game_object(), {0, 1}, {320, 44}, {16, -12});
    full.countdown = countdown;
  }
  // Without a link there is no button at all. With one, the creative's two colours swap roles, so
  // the button stands out from the backdrop.
  if (callbacks.on_click) {
    auto& more = button(world_, root, "LearnMore", "Learn more", creative.foreground,
                        creative.background, 22, std::move(callbacks.on_click));
    pin(more.game_object(), {0.5f, 0}, {240, 56}, {0, 28});
  }
  // Last, so that it lies over everything else of the ad.
  const bool rewarded = kind == FullscreenKind::Rewarded;
  // Made even when on_close is empty. Pressing it only calls on_close, and for a rewarded ad it
  // can be pressed while the countdown still runs.
  auto& close = button(world_, root, "Close", rewarded ? "Skip" : "X", {0, 0, 0, 0.6f},
                       engine::Color::white(), rewarded ? 20 : 28, std::move(callbacks.on_close));
  pin(close.game_object(), {1, 1}, rewarded ? Vec2{110, 44} : Vec2{56, 56}, {-12, -12});
  full.close = close;
  // From here on the accessors and the calls by id see the new ad.
  full_ = std::move(full);
}

// A late tick for an ad already replaced or removed must not change the one on screen.
void UiPresenter::set_countdown(AdId id, int seconds_left) {
  if (!full_ || full_->id != id) return;
  if (engine::Text* t = full_->countdown.get())
    t->text = "Reward in " + std::to_string(seconds_left);
}

void UiPresenter::remove_fullscreen(AdId id) {
  // The id must match, so that a late removal of an earlier ad leaves its successor in place.
  if (!full_ || full_->id != id) return;
  take_down(full_->object);
  full_.reset();
}

}  // namespace sdk::ads

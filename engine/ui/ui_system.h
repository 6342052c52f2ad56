// The UI system: finds what lies under a screen point (hit testing), turns the frame's pointer
// presses into control events and clicks, routes typing to the focused input field, and lists
// what a renderer draws. It runs before update(), so a click's handlers run before the frame's
// behaviours see it.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/slider.h"

namespace engine {

struct UiHit {
  // The topmost raycast target under the point (null: nothing takes presses there).
  Graphic* graphic = nullptr;
  // The control a press there goes to: the one on the graphic's object or the nearest one above
  // it. It may refuse the press (a non-interactable button); null when there is none.
  PointerTarget* target = nullptr;
};

// One graphic to draw, bottom first.
struct UiDrawItem {
  const Graphic* graphic = nullptr;  // an Image or a Text
  const Canvas* canvas = nullptr;    // the root (or sorting) canvas it is drawn with
  Affine2 to_screen;                 // from the graphic's own space to screen pixels
  Rect rect;                         // the graphic's rectangle in its own space
  // The graphic's colour times its control's state tint and the canvas groups' alpha.
  Color color;
};

class UiSystem final : public System {
 public:
  // What is under the point: the topmost canvas first (highest sorting order, then latest in
  // the hierarchy); within a canvas later siblings lie over earlier ones and children over
  // their parents. Inactive objects, disabled graphics, switched-off canvases and subtrees
  // whose canvas group does not block raycasts take no part.
  UiHit raycast(Vec2 screen);
  // The canvases that draw, bottom first: root canvases and nested ones with their own sorting.
  // Worked out again only when canvases come or go, the hierarchy changes, or a canvas's
  // sorting order, own-sorting switch or enabled state changes.
  const std::vector<Canvas*>& canvases_in_order();
  // Everything visible, bottom first. Sliders place their fill and handle and input fields
  // their label on the way.
  void draw_list(std::vector<UiDrawItem>& out);

  InputField* focused_field() const { return focused_.get(); }
  // Gives typing to `field` (null: to none); the field that had it ends its edit.
  void set_focus(InputField* field);

  void pre_update(World& world) override;

  void add_canvas(Canvas& canvas);
  void remove_canvas(Canvas& canvas);

 private:
  // A flat, pre-order copy of a canvas's tree with the UI components of each object, checked
  // against the live tree on every walk and rebuilt when they differ.
  struct Node {
    GameObject* object = nullptr;
    RectTransform* rect = nullptr;
    Graphic* graphic = nullptr;
    PointerTarget* target = nullptr;
    Selectable* selectable = nullptr;
    CanvasGroup* group = nullptr;
    Canvas* canvas = nullptr;  // a canvas nested in this one
    Slider* slider = nullptr;
    InputField* field = nullptr;
    std::int32_t parent = -1;
    std::int32_t first_child = -1;
    std::int32_t last_child = -1;
    std::int32_t previous_sibling = -1;
    std::int32_t next_sibling = -1;
    std::uint32_t child_count = 0;
  };
  struct Tree {
    std::uint64_t version = ~std::uint64_t{0};
    std::vector<Node> nodes;
  };
  // What the canvas groups above a node say.
  struct GroupState {
    bool blocks = true;
    bool interactable = true;
    float alpha = 1;
  };
  struct Press {
    Ref<PointerTarget> target;
  };
  enum class Walk { Miss, Hit, Stale };

  Tree& tree_of(Canvas& canvas);
  void rebuild(Tree& tree, Canvas& canvas);
  static bool children_match(const Tree& tree, std::int32_t index);
  static GroupState apply_group(GroupState state, const CanvasGroup* group);
  GroupState groups_above(const Canvas& canvas) const;
  UiFrame root_frame(const Canvas& canvas) const;
  static bool skipped(const Node& child);
  std::int32_t add_nodes(Tree& tree, GameObject& object, std::int32_t parent);

  Walk hit_walk(const Tree& tree, std::int32_t index, const UiFrame& frame, GroupState state,
                Vec2 point, std::int32_t& hit) const;
  bool draw_walk(const Tree& tree, std::int32_t index, const UiFrame& frame, GroupState state,
                 const Canvas& canvas, std::vector<UiDrawItem>& out);
  PointerTarget* target_of(const Tree& tree, std::int32_t index) const;

  void press(World& world, const PointerState& p);
  void release(World& world, const PointerState& p);
  void drag(World& world, const PointerState& p);
  void route_typing(const Input& in);

  std::vector<Canvas*> canvases_;
  // What the cached order was worked out from, canvas by canvas (in canvases_ order).
  struct OrderKey {
    const Canvas* canvas = nullptr;
    int sorting_order = 0;
    bool override_sorting = false;
    bool enabled = false;
    bool operator==(const OrderKey&) const = default;
  };
  bool order_matches() const;
  std::vector<Canvas*> order_;
  std::vector<OrderKey> order_keys_;
  std::uint64_t order_hierarchy_ = 0;
  std::uint64_t order_structure_ = 0;
  bool order_valid_ = false;
  std::unordered_map<const Canvas*, Tree> trees_;
  std::unordered_map<int, Press> presses_;
  Ref<InputField> focused_;
  std::vector<std::pair<const Graphic*, Color>> tints_;
  mutable std::vector<const CanvasGroup*> groups_scratch_;
};

// Clicks a control the way a player would: checks that a press at the centre of the object's
// rectangle would reach the object's control (active, on a switched-on canvas, interactable,
// not covered by another widget, on screen) and then injects a press and a release of the
// mouse there. The press shows in the next frame and the release, with the click, in the frame
// after it. On refusal nothing is injected and `why_not` says what stands in the way.
bool click_object(World& world, GameObject& object, std::string& why_not);
// The checks of click_object without the clicking: the screen point a press would go to.
bool click_point(World& world, const GameObject& object, Vec2& point, std::string& why_not);
// Whether the object carries a control (button, slider, field, ...) that presses reach.
bool has_control(const GameObject& object);

}  // namespace engine

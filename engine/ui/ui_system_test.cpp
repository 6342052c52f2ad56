/*
 * Drives the UI system through injected mouse and touch input and checks which controls react, in
 * what order canvases and graphics come, and what the runner's click helpers refuse. Most tests
 * build widgets with the fixture's helpers and tap at positions that px() converts from offsets
 * around the canvas centre. The table tests loop over cases, and several of them give each case
 * its own World so nothing carries over. Injected presses and releases take effect only as frames
 * run, which is why the frame calls between the steps matter.
 */
#include "engine/ui/ui_system.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/core/log.h"
#include "engine/ui/touch_controls.h"
#include "engine/ui/ui_test_support.h"

using namespace engine;

namespace {

class UiSystemTest : public engine::testing::UiTest {};

TEST_F(UiSystemTest, OnlyTheTopWidgetTakesTheClick) {
  Canvas& canvas = make_canvas();
  int under = 0, over = 0, parent = 0, child = 0;
  // Under covers x from -100 to 100 and Over from -50 to 150, so x = 60 lies on both and x = -80
  // only on Under.
  make_button(canvas, "Under", {0, 0}, {200, 100}, under);
  make_button(canvas, "Over", {50, 0}, {200, 100}, over);  // later sibling: on top

  tap(px({60, 0}));
  EXPECT_EQ(over, 1);
  EXPECT_EQ(under, 0);
  tap(px({-80, 0}));
  EXPECT_EQ(under, 1);
  EXPECT_EQ(over, 1);

  // Inner is a child of Outer and only 50 wide, so the centre hits Inner while 150 to the right is
  // still on Outer, which reaches 200.
  Button& outer = make_button(canvas, "Outer", {0, 300}, {400, 100}, parent);
  make_button(outer, "Inner", {0, 0}, {50, 50}, child);
  tap(px({0, 300}));
  EXPECT_EQ(child, 1);
  EXPECT_EQ(parent, 0);
  tap(px({150, 300}));
  EXPECT_EQ(parent, 1);
}

TEST_F(UiSystemTest, ALabelPassesItsPressToTheButtonItBelongsTo) {
  Canvas& canvas = make_canvas();
  int clicks = 0;
  Button& b = make_button(canvas, "Play", {0, 0}, {300, 100}, clicks);
  // The Text is a graphic without a control of its own, so it is what gets hit and the search for
  // a target climbs to the button.
  make_widget(b, "Label", {}, {280, 80}).add_component<Text>().text = "Play";
  UiHit hit = world.system<UiSystem>().raycast(px({0, 0}));
  ASSERT_NE(hit.graphic, nullptr);
  EXPECT_EQ(hit.graphic->game_object().name(), "Label");
  EXPECT_EQ(hit.target, &b);
  tap(px({0, 0}));
  EXPECT_EQ(clicks, 1);
}

TEST_F(UiSystemTest, CanvasesStackBySortingOrderThenHierarchy) {
  // first_wins tells whether canvas A, made before B, should be on top.
  struct Case {
    const char* name;
    int first_order, second_order;
    bool first_wins;
  };
  const Case cases[] = {
      {"higher sorting order on top although made first", 1, 0, true},
      {"equal order: the later canvas on top", 0, 0, false},
      {"negative order below", 0, -3, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    World w;
    w.system<Input>();
    Canvas* a = nullptr;
    Canvas* b = nullptr;
    {
      GameObject& go = w.create_object("A");
      a = &go.add_component<Canvas>();
      a->sorting_order = k.first_order;
      GameObject& go2 = w.create_object("B");
      b = &go2.add_component<Canvas>();
      b->sorting_order = k.second_order;
    }
    for (Canvas* c : {a, b}) {
      GameObject& img = w.create_object("Img", &c->transform());
      img.add_component<RectTransform>();
      img.add_component<Image>();
    }
    // The centre of the screen, where the images of both canvases overlap, so only the canvas
    // order decides the hit.
    UiHit hit = w.system<UiSystem>().raycast({960, 540});
    ASSERT_NE(hit.graphic, nullptr);
    EXPECT_EQ(hit.graphic->game_object().parent(),
              k.first_wins ? &a->game_object() : &b->game_object());
    // The list is bottom first, so its last entry has to be the canvas that won the hit.
    auto order = w.system<UiSystem>().canvases_in_order();
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order.back(), k.first_wins ? a : b);
  }
}

// The canvas order is kept between frames; each thing it depends on, changed after it was
// worked out, shows in the next answer.
TEST_F(UiSystemTest, TheCanvasOrderFollowsEveryChangeItDependsOn) {
  World w;
  w.system<Input>();
  auto canvas = [&](const char* name, Transform* parent = nullptr) -> Canvas& {
    return w.create_object(name, parent).add_component<Canvas>();
  };
  Canvas& a = canvas("A");
  Canvas& b = canvas("B");
  Canvas& holder = canvas("Holder");
  Canvas& nested = canvas("Nested", &holder.transform());
  // Has no effect yet: without its own sorting the nested canvas is not listed separately, as the
  // first expectation shows.
  nested.sorting_order = 5;
  auto& ui = w.system<UiSystem>();
  // Returns a copy, so each expectation looks at a list of its own and not at the cache.
  auto order = [&] { return ui.canvases_in_order(); };
  EXPECT_EQ(order(), (std::vector<Canvas*>{&a, &b, &holder}));

  a.sorting_order = 1;
  EXPECT_EQ(order(), (std::vector<Canvas*>{&b, &holder, &a})) << "sorting order";
  nested.override_sorting = true;
  EXPECT_EQ(order(), (std::vector<Canvas*>{&b, &holder, &a, &nested})) << "own sorting";
  // Nested is itself still enabled and has its own sorting, yet it goes with the canvas that holds
  // it.
  holder.set_enabled(false);
  EXPECT_EQ(order(), (std::vector<Canvas*>{&b, &a})) << "the canvas above switched off";
  holder.set_enabled(true);
  a.sorting_order = 0;
  EXPECT_EQ(order(), (std::vector<Canvas*>{&a, &b, &holder, &nested}));
  // A becomes nested and has no sorting of its own, so it leaves the list and is covered by B's
  // tree.
  a.transform().set_parent(&b.transform());
  EXPECT_EQ(order(), (std::vector<Canvas*>{&b, &holder, &nested})) << "moved under another";
  Canvas& c = canvas("C");
  EXPECT_EQ(order(), (std::vector<Canvas*>{&b, &holder, &c, &nested})) << "a new canvas";
  // The destruction is carried out by the frame that follows, and it takes Nested along as a child
  // of Holder.
  w.destroy(holder.game_object());
  w.frame();
  EXPECT_EQ(order(), (std::vector<Canvas*>{&b, &c})) << "a canvas destroyed";
}

// What takes no click, and whether it still keeps the press off the button beneath it.
TEST_F(UiSystemTest, HiddenDisabledAndNonInteractableWidgetsTakeNoClick) {
  struct Case {
    const char* name;
    std::function<void(Button& top, World& world)> setup;
    // Zero clicks on both buttons means the press was swallowed; zero here and one below means it
    // passed through.
    int top_clicks;
    int under_clicks;
  };
  // What matters is whether the graphic still catches the press. Locking or disabling the button
  // leaves its image in the way, so neither button clicks; hiding the image, or letting the group
  // pass presses, hands the click to the lower button.
  const Case cases[] = {
      {"a visible, interactable button", [](Button&, World&) {}, 1, 0},
      {"inactive object", [](Button& b, World&) { b.game_object().set_active(false); }, 0, 1},
      {"inactive parent", [](Button& b, World&) { b.game_object().parent()->set_active(false); }, 0,
       1},
      {"canvas switched off",
       [](Button& b, World&) {
         b.game_object().get_component_in_parent<Canvas>()->set_enabled(false);
       },
       0, 1},
      {"button not interactable", [](Button& b, World&) { b.interactable = false; }, 0, 0},
      {"button component disabled", [](Button& b, World&) { b.set_enabled(false); }, 0, 0},
      {"image disabled", [](Button& b, World&) { b.get_component<Image>()->set_enabled(false); }, 0,
       1},
      {"image not a raycast target",
       [](Button& b, World&) { b.get_component<Image>()->raycast_target = false; }, 0, 1},
      {"transparent image still stops the press",
       [](Button& b, World&) { b.get_component<Image>()->set_alpha(0); }, 1, 0},
      {"scaled to zero (a closed card)",
       [](Button& b, World&) {
         // With a zero scale the frame has no inverse, so no point counts as inside it.
         b.game_object().parent()->transform().set_local_scale({0, 0, 0});
       },
       0, 1},
      {"group not interactable",
       [](Button& b, World&) {
         b.game_object().parent()->add_component<CanvasGroup>().interactable = false;
       },
       0, 0},
      {"group lets presses through",
       [](Button& b, World&) {
         b.game_object().parent()->add_component<CanvasGroup>().blocks_raycasts = false;
       },
       0, 1},
      {"group at alpha 0 still blocks",
       [](Button& b, World&) {
         b.game_object().parent()->add_component<CanvasGroup>().set_alpha(0);
       },
       1, 0},
      {"inner group ignores a locking parent group",
       [](Button& b, World&) {
         b.game_object().parent()->add_component<CanvasGroup>().interactable = false;
         // The inner group replaces the whole state from above, so the lock set on the parent just
         // before does not reach the button.
         b.game_object().add_component<CanvasGroup>().ignore_parent_groups = true;
       },
       1, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    World w;
    Input& i = w.system<Input>();
    int top = 0, under = 0;
    // Both buttons contain the screen centre. The upper canvas sorts at 5 above the lower one's
    // default, so the press meets Top first and reaches Under only if Top lets it through.
    Canvas& low = w.create_object("Low").add_component<Canvas>();
    GameObject& u = w.create_object("Under", &low.transform());
    u.add_component<RectTransform>().size_delta = {300, 300};
    u.add_component<Image>();
    u.add_component<Button>().onClick.add_listener([&] { ++under; });

    GameObject& high_go = w.create_object("High");
    Canvas& high = high_go.add_component<Canvas>();
    high.sorting_order = 5;
    GameObject& panel = w.create_object("Panel", &high.transform());
    panel.add_component<RectTransform>().size_delta = {400, 400};
    GameObject& t = w.create_object("Top", &panel.transform());
    t.add_component<RectTransform>().size_delta = {200, 200};
    t.add_component<Image>();
    Button& b = t.add_component<Button>();
    b.onClick.add_listener([&] { ++top; });

    // Applied once everything is built and before the first frame, so the press already meets the
    // changed state.
    k.setup(b, w);
    i.inject_pointer(true, {960, 540});
    i.inject_pointer(false, {960, 540});
    // One frame for the press and one for the release.
    w.run_frames(2);
    EXPECT_EQ(top, k.top_clicks);
    EXPECT_EQ(under, k.under_clicks);
  }
}

TEST_F(UiSystemTest, OnePressNeverClicksTwoButtons) {
  Canvas& canvas = make_canvas();
  int a = 0, b = 0;
  make_button(canvas, "A", {-200, 0}, {100, 100}, a);
  make_button(canvas, "B", {200, 0}, {100, 100}, b);

  // Pressed on A, released on B: neither.
  in.inject_pointer(true, px({-200, 0}));
  world.frame();
  // A second press report while the pointer is down moves it without a new press, so A remains the
  // control that took it and B sees only the release.
  in.inject_pointer(true, px({200, 0}));
  world.frame();
  in.inject_pointer(false, px({200, 0}));
  world.frame();
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 0);

  // A's click opens a button over it; that release is A's alone, and so is the frame after.
  int cover = 0;
  // Cover lies exactly over A but starts inactive, so A takes the press and opens it from its own
  // click.
  Button& covering = make_button(canvas, "Cover", {-200, 0}, {150, 150}, cover);
  covering.game_object().set_active(false);
  Button& first = *world.find("Canvas/A")->get_component<Button>();
  first.onClick.add_listener([&] { covering.game_object().set_active(true); });
  tap(px({-200, 0}));
  // An extra frame, to show that Cover does not get a late click from a press it never took.
  world.frame();
  EXPECT_EQ(a, 1);
  EXPECT_EQ(cover, 0);
}

TEST_F(UiSystemTest, ADragThatStaysOnTheButtonStillClicks) {
  Canvas& canvas = make_canvas();
  int clicks = 0;
  make_button(canvas, "B", {0, 0}, {200, 200}, clicks);
  in.inject_pointer(true, px({-50, 0}));
  world.frame();
  // The pointer moves from (-50, 0) over (50, 40) to (60, 40), all inside a button that reaches
  // 100 from its centre each way. Movement alone does not cancel the click.
  in.inject_pointer_position(px({50, 40}));
  world.frame();
  in.inject_pointer(false, px({60, 40}));
  world.frame();
  EXPECT_EQ(clicks, 1);
}

TEST_F(UiSystemTest, AButtonLockedWhilePressedDoesNotClick) {
  Canvas& canvas = make_canvas();
  int clicks = 0;
  Button& b = make_button(canvas, "B", {0, 0}, {200, 200}, clicks);
  in.inject_pointer(true, px({}));
  world.frame();
  EXPECT_TRUE(b.is_pressed());
  // Locked between press and release. The release still reaches the button and clears its pressed
  // state, but the click is withheld because the button no longer accepts the pointer.
  b.interactable = false;
  in.inject_pointer(false, px({}));
  world.frame();
  EXPECT_EQ(clicks, 0);
  EXPECT_FALSE(b.is_pressed());
}

// Copies the click count during update(), which shows whether the handlers of that frame had
// already run. clicks has to be set before the first frame, as update() reads through it
// unchecked.
struct ClickWatcher : Behaviour {
  int clicks_seen_in_update = 0;
  int* clicks = nullptr;
  void update() override { clicks_seen_in_update = *clicks; }
};

TEST_F(UiSystemTest, ClickHandlersRunBeforeTheFramesUpdates) {
  Canvas& canvas = make_canvas();
  int clicks = 0;
  make_button(canvas, "B", {}, {100, 100}, clicks);
  auto& watcher = world.create_object("W").add_component<ClickWatcher>();
  watcher.clicks = &clicks;
  in.inject_pointer(true, px({}));
  in.inject_pointer(false, px({}));
  world.frame();
  // The first frame shows only the press; the release and its click come in the second, ahead of
  // that frame's update().
  EXPECT_EQ(watcher.clicks_seen_in_update, 0);
  world.frame();
  EXPECT_EQ(watcher.clicks_seen_in_update, 1);
}

// Offers one method taking an int, one taking a string and one taking nothing, so each form of
// binding argument has a place to arrive.
struct Receiver : Behaviour {
  int level = 0;
  std::string scene;
  int plain = 0;
  void SetLevel(int v) { level = v; }
  void Load(const std::string& s) { scene = s; }
  void Plain() { ++plain; }
  static void describe(TypeBuilder<Receiver>& t) {
    t.method("SetLevel", &Receiver::SetLevel)
        .method("Load", &Receiver::Load)
        .method("Plain", &Receiver::Plain);
  }
};

TEST_F(UiSystemTest, ClickBindingsCallMethodsByNameWithTheirArgument) {
  // The bindings look the methods up by name, which needs the type's description to be registered.
  types().add<Receiver>("UiSystemTest.Receiver");
  Canvas& canvas = make_canvas();
  auto& r = world.create_object("Menu").add_component<Receiver>();
  int clicks = 0;
  Button& b = make_button(canvas, "B", {}, {100, 100}, clicks);
  // The bindings here target the component by its id, except the Load one, which gives the id of
  // the game object and so leaves the component to be found on it.
  b.onClick.bindings.push_back({RefBase(r.id()), "SetLevel", MethodArg(3)});
  b.onClick.bindings.push_back(
      {RefBase(r.game_object().id()), "Load", MethodArg(std::string("MainMenu"))});
  b.onClick.bindings.push_back({RefBase(r.id()), "Plain", {}});
  tap(px({}));
  EXPECT_EQ(r.level, 3);
  EXPECT_EQ(r.scene, "MainMenu");
  EXPECT_EQ(r.plain, 1);
  // The listener added in code by make_button runs alongside the three bindings.
  EXPECT_EQ(clicks, 1);
}

TEST_F(UiSystemTest, AFaultInAClickHandlerIsLoggedAndTheFrameGoesOn) {
  Canvas& canvas = make_canvas();
  int clicks = 0;
  Button& b = make_button(canvas, "B", {}, {100, 100}, clicks);
  // Throws from the middle of the list: the counting listener of make_button comes before it and
  // the one that sets after comes behind it, and that one must still run.
  b.onClick.add_listener([] { throw MissingReference("nothing here"); });
  int after = 0;
  b.onClick.add_listener([&] { ++after; });
  log::Capture capture;
  tap(px({}));
  EXPECT_EQ(after, 1);
  // A single error for a single fault.
  EXPECT_EQ(capture.texts(log::Level::Error).size(), 1u);
}

TEST_F(UiSystemTest, AFingerOnTheStickDoesNotStopAnotherFromTappingAButton) {
  Canvas& canvas = make_canvas();
  GameObject& stick_go = make_widget(canvas, "Stick", {-600, -300}, {200, 200});
  stick_go.add_component<Image>();
  Joystick& stick = stick_go.add_component<Joystick>();
  int clicks = 0;
  make_button(canvas, "Grab", {600, -300}, {150, 150}, clicks);

  // Finger 1 takes hold of the stick at its centre.
  in.inject_touches({{1, px({-600, -300})}});
  world.frame();
  // Finger 1 moves 80 to the right while finger 2 lands on the button. Presses are kept per
  // pointer id, so the second does not replace the first.
  in.inject_touches({{1, px({-520, -300})}, {2, px({600, -300})}});
  world.frame();
  // Finger 2 is missing from the list, which counts as lifting it; finger 1 is still down.
  in.inject_touches({{1, px({-520, -300})}});
  world.frame();
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(stick.is_dragging());
  // The stick is 200 wide, so its reach is 100, and a drag of 80 gives 0.8.
  EXPECT_NEAR(stick.axis().x, 0.8f, 1e-4f);
}

TEST_F(UiSystemTest, NestedCanvasesSortOrHideTheirSubtrees) {
  Canvas& canvas = make_canvas();
  GameObject& popup_go = make_widget(canvas, "Popup", {}, {300, 300});
  // Without its own sorting the popup takes part in its parent's tree like any other child.
  Canvas& popup = popup_go.add_component<Canvas>();
  int in_popup = 0, later = 0;
  make_button(popup, "Ok", {}, {100, 100}, in_popup);
  make_button(canvas, "Later", {}, {100, 100}, later);  // a later sibling, so above the popup

  tap(px({}));
  EXPECT_EQ(later, 1);
  // Now the popup is walked as a canvas of its own at order 10, above the canvas that holds Later.
  popup.override_sorting = true;
  popup.sorting_order = 10;
  tap(px({}));
  EXPECT_EQ(in_popup, 1);
  // Switched off, the popup no longer stands in the way and the press falls through to Later
  // again.
  popup.set_enabled(false);
  tap(px({}));
  EXPECT_EQ(later, 2);
  EXPECT_EQ(in_popup, 1);

  popup.set_enabled(true);
  popup.override_sorting = false;
  // Moved 400 up so that Later, still at the centre, cannot be what the raycast finds or misses.
  popup_go.transform().set_local_position({0, 400, 0});
  canvas.set_enabled(false);  // the parent canvas hides what it holds, nested canvases too
  EXPECT_EQ(world.system<UiSystem>().raycast(px({0, 400})).graphic, nullptr);
}

TEST_F(UiSystemTest, HitTestingFollowsChangesToTheTree) {
  struct Case {
    const char* name;
    std::function<void(World&, GameObject& canvas, GameObject& top)> change;
    const char* want;  // the object hit afterwards, or null
  };
  // The changes differ in what gives them away. Creating or destroying UI components moves the
  // structure version, while pure moves in the hierarchy leave it alone and are noticed only when
  // a walk compares the children.
  const Case cases[] = {
      {"a new widget on top",
       [](World& w, GameObject& c, GameObject&) {
         GameObject& n = w.create_object("New", &c.transform());
         n.add_component<RectTransform>();
         n.add_component<Image>();
       },
       "New"},
      {"the top widget destroyed",
       [](World& w, GameObject&, GameObject& t) { w.destroy_immediate(t); }, "Bottom"},
      {"the top widget moved under a plain object",
       [](World& w, GameObject& c, GameObject& t) {
         // Holder gets no UI component, so the version stays the same. Top keeps its local
         // position under it and so shifts 500 to the right, clear of the centre.
         GameObject& holder = w.create_object("Holder", &c.transform());
         holder.transform().set_local_position({500, 0, 0});
         t.transform().set_parent(&holder.transform(), false);
       },
       "Bottom"},
      {"the top widget moved to another scene root",
       [](World&, GameObject&, GameObject& t) { t.transform().set_parent(nullptr); }, "Bottom"},
      {"the bottom widget's image removed",
       [](World& w, GameObject& c, GameObject& t) {
         w.destroy_immediate(t);
         // The object stays and only its Image goes, so the list of children is unchanged and the
         // rebuild has to come from the version. With Top gone as well, nothing is left to hit.
         w.destroy(*c.transform().find("Bottom")->game_object().get_component<Image>());
         w.frame();
       },
       nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    World w;
    Canvas& canvas = w.create_object("Canvas").add_component<Canvas>();
    for (const char* name : {"Bottom", "Top"}) {
      GameObject& g = w.create_object(name, &canvas.transform());
      g.add_component<RectTransform>();
      g.add_component<Image>();
    }
    UiSystem& ui = w.system<UiSystem>();
    // This first raycast also builds the tree copy, so that the change below meets a cached one
    // instead of an empty one.
    ASSERT_EQ(ui.raycast({960, 540}).graphic->game_object().name(), "Top");
    k.change(w, canvas.game_object(), *w.find("Canvas/Top"));
    UiHit hit = ui.raycast({960, 540});
    if (!k.want) {
      EXPECT_EQ(hit.graphic, nullptr);
    } else {
      ASSERT_NE(hit.graphic, nullptr);
      EXPECT_EQ(hit.graphic->game_object().name(), k.want);
    }
  }
}

TEST_F(UiSystemTest, DrawListIsInDrawingOrderWithTintsAndGroupAlpha) {
  Canvas& back = make_canvas("Back", 0);
  Canvas& front = make_canvas("Front", 2);
  // Made before the image on the back canvas, so that creation order and drawing order disagree
  // and only the sorting order can put it last.
  Image& top = make_image(front, "Top", {}, {10, 10});
  Image& bottom = make_image(back, "Bottom", {}, {10, 10});
  bottom.set_color({1, 0, 0, 0.8f});
  bottom.set_crossfade_alpha(0.5f);
  // The panel has no graphic and adds no item itself, but its group halves the alpha of the button
  // inside it.
  GameObject& panel = make_widget(back, "Panel", {}, {10, 10});
  panel.add_component<CanvasGroup>().set_alpha(0.5f);
  int clicks = 0;
  Button& b = make_button(*panel.get_component<RectTransform>(), "B", {}, {10, 10}, clicks);
  b.interactable = false;
  make_image(back, "Hidden", {}, {10, 10}).game_object().set_active(false);

  std::vector<UiDrawItem> items;
  world.system<UiSystem>().draw_list(items);
  // Bottom, the button's image and Top; the inactive one is left out.
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].graphic, &bottom);
  EXPECT_FLOAT_EQ(items[0].color.a, 0.4f);  // its own alpha times its cross-fade
  // The draw item carries the combined colour while the graphic's own stays as it was set.
  EXPECT_FLOAT_EQ(bottom.color().a, 0.8f);
  EXPECT_EQ(items[1].graphic, b.get_component<Image>());
  EXPECT_FLOAT_EQ(items[1].color.r, b.disabled_color.r);
  // The locked button's image gets the disabled tint, whose alpha is then multiplied by the
  // panel's 0.5.
  EXPECT_FLOAT_EQ(items[1].color.a, b.disabled_color.a * 0.5f);
  EXPECT_EQ(items[2].graphic, &top);
  EXPECT_EQ(items[2].canvas, &front);
  // A 10 by 10 image centred on (960, 540) has its lower left corner 5 pixels off in each
  // direction.
  EXPECT_EQ(items[2].to_screen.apply(items[2].rect.min()), (Vec2{955, 535}));
}

TEST_F(UiSystemTest, ClickObjectClicksThroughTheNormalPath) {
  Canvas& canvas = make_canvas();
  int clicks = 0;
  Button& b = make_button(canvas, "Ok", {300, -200}, {120, 60}, clicks);
  std::string why;
  ASSERT_TRUE(click_object(world, b.game_object(), why)) << why;
  world.frame();
  // After one frame the injected press is down and nothing has clicked; the release follows in the
  // next.
  EXPECT_TRUE(in.pointer_held());
  EXPECT_EQ(clicks, 0);
  world.frame();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(in.mouse().position, px({300, -200}));
}

TEST_F(UiSystemTest, ClickObjectSaysWhyItCannotClick) {
  struct Case {
    const char* name;
    // Prepares the obstacle and returns the object to click, which is not the button in each case.
    std::function<GameObject&(UiSystemTest&, Canvas&, Button&)> setup;
    const char* why;
  };
  const Case cases[] = {
      {"inactive",
       [](UiSystemTest&, Canvas&, Button& b) -> GameObject& {
         b.game_object().set_active(false);
         return b.game_object();
       },
       "'Canvas/Ok' is not active"},
      {"canvas off",
       [](UiSystemTest&, Canvas& c, Button& b) -> GameObject& {
         c.set_enabled(false);
         return b.game_object();
       },
       "'Canvas/Ok' is on the switched-off canvas 'Canvas'"},
      {"not interactable",
       [](UiSystemTest&, Canvas&, Button& b) -> GameObject& {
         b.interactable = false;
         return b.game_object();
       },
       "'Canvas/Ok' is not interactable"},
      {"covered",
       [](UiSystemTest& t, Canvas& c, Button& b) -> GameObject& {
         // Made after Ok on the same canvas and as large as the screen, so it lies over the
         // button's centre.
         t.make_image(c, "Backdrop", {}, {1920, 1080});
         return b.game_object();
       },
       "'Canvas/Ok' is covered by 'Canvas/Backdrop'"},
      {"off screen",
       [](UiSystemTest&, Canvas&, Button& b) -> GameObject& {
         // The centre moves to x = 960 + 2000 = 2960, beyond a screen 1920 wide.
         b.get_component<RectTransform>()->set_anchored_position({2000, 0});
         return b.game_object();
       },
       "'Canvas/Ok' is off screen"},
      {"no control",
       [](UiSystemTest& t, Canvas& c, Button&) -> GameObject& {
         // An image is a graphic but no control, and neither it nor the canvas above carries one.
         return t.make_image(c, "Logo", {0, 400}, {50, 50}).game_object();
       },
       "'Canvas/Logo' has no button or other control"},
      {"closed card",
       [](UiSystemTest&, Canvas&, Button& b) -> GameObject& {
         // The rectangle still measures 100 by 100; it is the transform without an inverse that
         // makes the click refuse.
         b.transform().set_local_scale({0, 0, 1});
         return b.game_object();
       },
       "'Canvas/Ok' has no size on screen"},
      {"not on a canvas",
       [](UiSystemTest& t, Canvas&, Button&) -> GameObject& {
         GameObject& g = t.world.create_object("Loose");
         // Has a control but no canvas above it, so the canvas check has to answer before the
         // control is looked for.
         g.add_component<Button>();
         return g;
       },
       "'Loose' is not on a canvas"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // The cases share the fixture's world, so the old roots are cleared first; the frame carries
    // the destruction out, and the new canvas is the only one left to cover or be found.
    for (auto& root : world.active_scene().roots()) world.destroy(*root);
    world.frame();
    Canvas& canvas = make_canvas();
    int clicks = 0;
    Button& b = make_button(canvas, "Ok", {}, {100, 100}, clicks);
    GameObject& target = k.setup(*this, canvas, b);
    std::string why;
    EXPECT_FALSE(click_object(world, target, why));
    EXPECT_EQ(why, k.why);
    // Long enough for an injected press and release to show, so zero clicks proves that the
    // refusal injected nothing.
    world.run_frames(2);
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(in.mouse().pressed);
  }
}

}  // namespace

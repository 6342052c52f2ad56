/*
 * Checks the vertical layout group and the scroll rect together on a small widget tree. The
 * fixture builds canvas, viewport, content list and rows, then runs the layout once, because the
 * scroll range depends on the height that the layout gives the list. Each test calls build with
 * its own row count before it uses the fixture's pointers, which are null until then.
 */
#include "engine/ui/scroll_layout.h"

#include "engine/ui/ui_test_support.h"

namespace engine::testing {
namespace {

class ScrollLayoutTest : public UiTest {
 protected:
  // A 400-high viewport holding a content list with `rows` rows of 100 and spacing 10.
  void build(int rows) {
    Canvas& canvas = make_canvas();
    GameObject& viewport = make_widget(canvas, "Viewport", {0, 0}, {300, 400});
    GameObject& list =
        make_widget(*viewport.get_component<RectTransform>(), "Content", {0, 0}, {300, 0});
    content = list.get_component<RectTransform>();
    // Anchors and pivot at the top centre make an anchored y of 0 mean scrolled to the top.
    content->anchor_min = content->anchor_max = {0.5f, 1};
    content->pivot = {0.5f, 1};
    group = &list.add_component<VerticalLayoutGroup>();
    group->spacing = 10;
    for (int i = 0; i < rows; ++i) make_widget(*content, "Row", {0, 0}, {300, 100});
    scroll = &viewport.add_component<ScrollRect>();
    scroll->content = content;
    // Called directly, so the tests need no late update to place the rows.
    group->layout();
  }
  RectTransform* content = nullptr;
  VerticalLayoutGroup* group = nullptr;
  ScrollRect* scroll = nullptr;
};

TEST_F(ScrollLayoutTest, RowsStackFromTheTopAndTheListGrowsToHoldThem) {
  build(3);
  std::vector<float> ys;
  for (auto& row : content->game_object().children())
    ys.push_back(row->get_component<RectTransform>()->anchored_position().y);
  // The first row is set to minus a cursor of 0, and negative zero compares equal to 0.
  EXPECT_EQ(ys, (std::vector<float>{0, -110, -220}));
  EXPECT_FLOAT_EQ(content->size_delta.y, 320);
  // A hidden row takes up neither height nor spacing, so the third row moves up into the second
  // one's place.
  content->game_object().children()[1]->set_active(false);
  group->layout();
  EXPECT_FLOAT_EQ(
      content->game_object().children()[2]->get_component<RectTransform>()->anchored_position().y,
      -110);
}

TEST_F(ScrollLayoutTest, NormalizedPositionRunsFromTopToBottom) {
  build(10);  // 1090 high in a 400 viewport: 690 to scroll
  EXPECT_FLOAT_EQ(scroll->normalized_position().y, 1);
  scroll->set_normalized_position({0, 0});
  EXPECT_FLOAT_EQ(content->anchored_position().y, 690);
  EXPECT_FLOAT_EQ(scroll->normalized_position().y, 0);
  scroll->set_normalized_position({0, 0.5f});
  EXPECT_FLOAT_EQ(content->anchored_position().y, 345);
}

TEST_F(ScrollLayoutTest, ShortListsDoNotScroll) {
  build(2);
  // Two rows make 210, less than 400, so the range is 0 and asking for the bottom moves nothing.
  scroll->set_normalized_position({0, 0});
  EXPECT_FLOAT_EQ(content->anchored_position().y, 0);
  EXPECT_FLOAT_EQ(scroll->normalized_position().y, 1);
}

}  // namespace
}  // namespace engine::testing

// The menu sources' widgets: parameters and their defaults, values left out, field overrides,
// inserted files, and the problems a misspelt source gets instead of silently wrong data.
#include "tools/housegen/ui_source.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace housegen {
namespace {

// "Button" covers the harder paths: it uses "Text" inside its own body, builds an id from "${id}",
// and has "$children" as a list entry that becomes a list within the list.
const char* kWidgets = R"({
  "Text": {
    "params": {"id": null, "name": null, "at": null, "text": null, "color": "#d8d2c4"},
    "object": {"id": "$id", "name": "$name", "layer": "UI", "transform": {"position": "$at"},
               "components": [{"type": "RectTransform", "size_delta": [10, 10]},
                              {"type": "Text", "text": "$text", "color": "$color"}]}
  },
  "Button": {
    "params": {"id": null, "label": null, "children": null},
    "object": {"id": "$id", "name": "Button", "components": [{"type": "Button"}],
               "children": [{"use": "Text", "id": "${id}_label", "name": "Label", "text": "$label"},
                            "$children"]}
  }
})";

// Keeps the scene together with its problems, so a test can check the two against each other;
// all() joins the messages for searching and for failure output.
struct Expanded {
  Json scene;
  std::vector<SourceProblem> problems;
  std::string all() const {
    std::string s;
    for (const auto& p : problems) s += p.text() + "\n";
    return s;
  }
};

// Expands a scene against kWidgets with no files involved: `parts` maps insert paths to parsed
// content, and a path it lacks gives null as an unreadable file would.
Expanded expand(const std::string& source, const Json& parts = Json::object()) {
  Expanded out;
  Widgets widgets;
  // Problems in kWidgets itself land in the same list, so a test that expects none also checks
  // these definitions.
  add_widgets(widgets, Json::parse(kWidgets), "widgets.json", out.problems);
  InsertReader insert = [&](const std::string& path) -> const Json* {
    return parts.contains(path) ? &parts[path] : nullptr;
  };
  out.scene = expand_scene(Json::parse(source), widgets, insert, "t.json", out.problems);
  return out;
}

// The first instance leaves "color" to its default. The second omits "at", which has none, and
// sets "color" to null.
TEST(UiSource, ParametersDefaultsAndValuesLeftOut) {
  auto r = expand(R"({"objects": [
    {"use": "Text", "id": "a", "name": "A", "at": [1, 2, 0], "text": "HI"},
    {"use": "Text", "id": "b", "name": "B", "text": "LO", "color": null}]})");
  ASSERT_TRUE(r.problems.empty()) << r.all();
  EXPECT_EQ(r.scene["objects"][0], Json::parse(R"({"id": "a", "name": "A", "layer": "UI",
      "transform": {"position": [1, 2, 0]},
      "components": [{"type": "RectTransform", "size_delta": [10, 10]},
                     {"type": "Text", "text": "HI", "color": "#d8d2c4"}]})"));
  // No position: the transform goes with it; a null argument drops even a default.
  const Json& b = r.scene["objects"][1];
  EXPECT_FALSE(b.contains("transform"));
  EXPECT_EQ(b["components"][1], Json::parse(R"({"type": "Text", "text": "LO"})"));
  // Key order is the widget's, whatever order the instance gives.
  std::vector<std::string> keys;
  for (auto it = b.begin(); it != b.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "layer", "components"}));
}

// For "ok", "$children" becomes a nested array that is spliced in after the label, giving two
// children. "no" passes no children, so that entry is dropped and just the label remains.
TEST(UiSource, NestedWidgetsInterpolationAndChildrenSplicedIn) {
  auto r = expand(R"({"objects": [{"use": "Button", "id": "ok", "label": "OK",
      "children": [{"id": "extra", "name": "Extra"}]}, {"use": "Button", "id": "no", "label": "NO"}]})");
  ASSERT_TRUE(r.problems.empty()) << r.all();
  const Json& ok = r.scene["objects"][0];
  ASSERT_EQ(ok["children"].size(), 2u);
  EXPECT_EQ(ok["children"][0]["id"], "ok_label");
  EXPECT_EQ(ok["children"][0]["components"][1]["text"], "OK");
  EXPECT_EQ(ok["children"][1]["id"], "extra");
  EXPECT_EQ(r.scene["objects"][1]["children"].size(), 1u);
}

// Existing keys keep their position while "active" and the "Image" component go to the end. The
// label was given no "at", so its "transform" is already gone; removing it again with null is not
// a problem.
TEST(UiSource, OverridesReplaceInPlaceAppendAndRemove) {
  auto r = expand(R"({"objects": [{"use": "Button", "id": "ok", "label": "OK", "with": {
      "name": "OkButton",
      "active": false,
      "components": {"Button": {"interactable": false}, "Image": {"sprite": "sprite:X"}},
      "children": {"ok_label": {"transform": null,
                                "components": {"RectTransform": {"size_delta": [4, 4]}}}}}}]})");
  ASSERT_TRUE(r.problems.empty()) << r.all();
  EXPECT_EQ(r.scene["objects"][0], Json::parse(R"({"id": "ok", "name": "OkButton",
      "components": [{"type": "Button", "interactable": false}, {"type": "Image", "sprite": "sprite:X"}],
      "children": [{"id": "ok_label", "name": "Label", "layer": "UI",
                    "components": [{"type": "RectTransform", "size_delta": [4, 4]},
                                   {"type": "Text", "text": "OK", "color": "#d8d2c4"}]}],
      "active": false})"));
}

// The inserted file uses the "Text" widget without defining it, which works because its objects
// are expanded with the scene's widgets. Its two objects follow "first" for a total of three, and
// the same file fills a child list in "templates".
TEST(UiSource, InsertsSpliceAnotherFilesObjects) {
  Json parts = {{"parts/clips.json", Json::parse(R"({"objects": [{"id": "clips", "name": "Clips"},
                                             {"use": "Text", "id": "t", "name": "T", "text": "x"}]})")}};
  auto r = expand(R"({"objects": [{"id": "first"}, {"insert": "parts/clips.json"}],
                      "templates": [{"id": "row", "children": [{"insert": "parts/clips.json"}]}]})",
                  parts);
  ASSERT_TRUE(r.problems.empty()) << r.all();
  ASSERT_EQ(r.scene["objects"].size(), 3u);
  EXPECT_EQ(r.scene["objects"][1]["id"], "clips");
  EXPECT_EQ(r.scene["objects"][2]["components"][1]["text"], "x");
  EXPECT_EQ(r.scene["templates"][0]["children"].size(), 2u);
}

TEST(UiSource, MistakesAreReportedWithWhereTheyAre) {
  // `expect` is a fragment to be found anywhere in the joined messages, so a case may produce
  // other problems as well.
  struct Case {
    const char* source;
    const char* expect;
  };
  // Widget "W" is never instantiated, so its case shows that definitions are checked by
  // themselves. "Loop" and parts/self.json contain themselves, and each ends at the depth limit
  // with a message instead of endless recursion.
  const Case cases[] = {
      {R"({"objects": [{"use": "Txet", "id": "a"}]})", "objects/0: no widget named \"Txet\""},
      {R"({"objects": [{"use": "Text", "id": "a", "colour": "#fff"}]})",
       "widget Text has no parameter \"colour\""},
      {R"({"objects": [{"insert": "parts/none.json"}]})", "cannot insert parts/none.json"},
      {R"({"objects": [{"use": "Button", "id": "a", "with": {"children": {"b": {}}}}]})",
       "no child with id \"b\""},
      {R"({"objects": [], "widgets": {"W": {"params": {}, "object": {"id": "$idd"}}}})",
       "widget W uses \"idd\", which is not in its params"},
      {R"({"objects": [], "widgets": {"Text": {"object": {}}}})", "widget Text is defined twice"},
      {R"({"objects": [{"use": "Loop"}], "widgets": {"Loop": {"object": {"children": [{"use": "Loop"}]}}}})",
       "nest too deep"},
      {R"({"objects": [{"insert": "parts/self.json"}]})", "nest too deep"},
      {R"({"object": []})", "unknown key \"object\""},
      {R"({"objects": [{"id": "a", "with": {"name": "B"}}]})", "this object uses no widget"},
  };
  Json parts = {
      {"parts/self.json", Json::parse(R"({"objects": [{"insert": "parts/self.json"}]})")}};
  for (const Case& c : cases) {
    auto r = expand(c.source, parts);
    EXPECT_NE(r.all().find(c.expect), std::string::npos) << c.source << "\n" << r.all();
    // Problems found inside an inserted file carry the scene's file name, with the inserted path
    // shown in the location text.
    for (const auto& p : r.problems) EXPECT_FALSE(p.file.empty()) << p.text();
  }
}

// Runs the whole path on real files: the shared library, an inserted part, one good scene and one
// that does not parse.
TEST(UiSource, GeneratesEveryScenesSourceFromTheFolder) {
  const creak_test::TempDir root("ui-source-test");
  // kWidgets is a bare map of widgets, while the file form expects it under a "widgets" key.
  root.write("ui/widgets.json", std::string(R"({"widgets": )") + kWidgets + "}");
  root.write("ui/parts/cam.json", R"({"objects": [{"id": "camera"}]})");
  root.write(
      "ui/scenes/menu.json",
      R"({"objects": [{"insert": "parts/cam.json"}, {"use": "Button", "id": "b", "label": "GO"}]})");
  // Sorts before menu.json, so the menu's output also shows that an unreadable scene does not stop
  // the ones after it.
  root.write("ui/scenes/broken.json", "{");
  std::vector<SourceProblem> problems;
  auto files = generate_ui(root.path().string(), problems);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].file, "ui/scenes/broken.json");
  // Output keys are relative to the content folder and drop the "ui/" that the problem's file name
  // keeps.
  ASSERT_EQ(files.count("scenes/menu.json"), 1u);
  Json menu = Json::parse(files["scenes/menu.json"]);
  EXPECT_EQ(menu["objects"][0]["id"], "camera");
  EXPECT_EQ(menu["objects"][1]["children"][0]["id"], "b_label");
}

}  // namespace
}  // namespace housegen

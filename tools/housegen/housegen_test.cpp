// The generator's reading of house descriptions: where a problem lies, how walls open for
// doors and windows, and how a level's record is put together from its lines.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <tuple>

#include "tests/support/source_tree.h"
#include "tests/support/temp_dir.h"
#include "tools/housegen/house_builder.h"

namespace housegen {
namespace {

// A props library just large enough for the builder tests: materials without properties, and
// templates whose ${size} and ${ref:route} are filled in from the attributes of a line. Nothing in
// it is drawn, so a test about renderers has to add parts to its own copy.
Library tiny_library() {
  Json j = Json::parse(R"({
    "materials": {"plaster": {}, "floorboards": {}, "ceiling": {}, "wood": {}},
    "templates": {
      "doll": {"name": "Doll", "tag": "Usable", "layer": "Interactable",
               "components": [{"type": "BoxCollider", "size": "${size}"}]},
      "guard": {"name": "Guard", "components": [{"type": "Tag", "route": "@${ref:route}"}]},
      "route": {"name": "Route"}
    }})");
  std::vector<SourceProblem> problems;
  return read_library(j, "props.json", problems);
}

// Both stages write to one problem list. parse_source runs while the arguments are evaluated,
// before build_level starts, so parsing problems always come first in the list.
Level build(const std::string& text, std::vector<SourceProblem>& problems) {
  return build_level(parse_source(text, "t.house", problems), tiny_library(), problems);
}

// Put in front of a test's own lines so that the builder finds the essentials. It is four lines
// long, which makes the first added line number 5, and its level 3 gives generated ids the prefix
// "l3_". A line added here shifts the numbers that the tests expect.
const char* kMinimal =
    "level 3 name=\"Test House\"\n"
    "describe \"A test.\"\n"
    "objective \"Do it\"\n"
    "player at=0,0,-2\n";

TEST(HouseSource, ReadsNamesAttributesFlagsAndQuotes) {
  std::vector<SourceProblem> problems;
  auto entries = parse_source(
      "# a comment\n\nitem \"sleeping bag\" kind=bag at=1,2,3 interactable  # trailing\n"
      "objective \"say \\\"hi\\\" = now\"\n",
      "f", problems);
  ASSERT_TRUE(problems.empty());
  ASSERT_EQ(entries.size(), 2u);
  // The comment and the blank line give no entry but are still counted.
  EXPECT_EQ(entries[0].line, 3);
  EXPECT_EQ(entries[0].name, "sleeping bag");
  EXPECT_EQ(entries[0].attrs.at("at"), "1,2,3");
  EXPECT_TRUE(entries[0].flag("interactable"));
  // The token starts with a quote, so its "=" does not make it an attribute, and the escaped
  // quotes inside do not end it.
  EXPECT_EQ(entries[1].name, "say \"hi\" = now");
}

TEST(HouseSource, ProblemsNameTheFileAndLine) {
  struct Case {
    const char* text;
    const char* expected;
  };
  // An opening is written centre/width along the wall. On a wall of length 4, 3.8/1 spans 3.3 to
  // 4.3 and runs past the end, while 1/1 and 1.5/1 span 0.5 to 1.5 and 1 to 2 and so overlap. The
  // last two cases are near misses of "doors" and "noceiling": an unknown word has to be reported,
  // because ignoring it would silently build a different house.
  const Case cases[] = {
      {"room A from=0,0 to=x,1\n", "t.house:5: room A: \"to\" must be numbers"},
      {"wall from=0,0 to=4,0 doors=3.8/1\n", "t.house:5: wall: the opening at 3.8/1 does not fit"},
      {"wall from=0,0 to=4,0 doors=1/1;1.5/1\n",
       "t.house:5: wall: two openings of the wall overlap"},
      {"item Doll kind=teapot at=0,0\n",
       "t.house:5: item Doll: the props library has no \"teapot\""},
      {"enemy G kind=guard at=0,0 route=nowhere\n", "no route \"nowhere\" is declared above"},
      {"sofa at=0,0\n", "t.house:5: sofa: \"sofa\" is not a kind of house entry"},
      {"room A from=0,0 to=1,1 floor=marble\n", "no material \"marble\""},
      {"objective \"unclosed\n", "t.house:5: a quoted value is not closed"},
      {"wall from=0,0 to=4,0 door=1/1\n", "t.house:5: wall: \"door\" means nothing to a wall"},
      {"room A from=0,0 to=1,1 nocieling\n", "\"nocieling\" means nothing to a room"},
  };
  for (const Case& c : cases) {
    std::vector<SourceProblem> problems;
    build(std::string(kMinimal) + c.text, problems);
    ASSERT_FALSE(problems.empty()) << c.text;
    // Only the first problem is compared, and by substring, so a case may leave out the position
    // or the tail of the message and still passes if the same mistake causes further problems.
    EXPECT_NE(problems[0].text().find(c.expected), std::string::npos)
        << c.text << " gave " << problems[0].text();
  }
}

TEST(HouseBuilder, MissingEssentialsAreReported) {
  std::vector<SourceProblem> problems;
  build("level 2\n", problems);
  // The messages are joined into one text, so the test asks that all three are reported but not in
  // which order.
  std::string all;
  for (const auto& p : problems) all += p.text() + "\n";
  EXPECT_NE(all.find("no \"player\" line"), std::string::npos) << all;
  EXPECT_NE(all.find("no \"objective\" line"), std::string::npos) << all;
  EXPECT_NE(all.find("no \"describe\" line"), std::string::npos) << all;
}

TEST(HouseBuilder, WallsLeaveGapsForDoorsAndWindows) {
  std::vector<SourceProblem> problems;
  Level l = build(std::string(kMinimal) + "wall W from=0,0 to=6,0 height=3 doors=1/1 windows=4/2\n",
                  problems);
  ASSERT_TRUE(problems.empty()) << problems[0].text();
  // The first child of the root object holds the geometry and the second the actors. The other
  // tests reach into the scene by the same positions.
  const Json& geometry = l.scene["objects"][0]["children"][0]["children"];
  ASSERT_EQ(geometry.size(), 2u);  // the moon, then the wall
  // Solid 0-0.5, lintel over the door (from 2.35), 1.5-3 full, sill and header of the window,
  // 5-6 full.
  std::vector<std::array<double, 4>> got;  // x, y, width, height
  for (const Json& p : geometry[1]["children"])
    got.push_back(
        {p["transform"]["position"][0].get<double>(), p["transform"]["position"][1].get<double>(),
         p["transform"]["scale"][0].get<double>(), p["transform"]["scale"][1].get<double>()});
  // Positions are centres, so each panel can be checked from its edges. The door 1/1 spans x 0.5
  // to 1.5 and its lintel y 2.35 to 3, which gives centre 2.675 and height 0.65. The window 4/2
  // spans x 3 to 5; its sill fills y 0 to 0.9 and its header y 2 to 3, leaving the opening between
  // them. The list also fixes the order: along the wall, and from bottom to top within an opening.
  std::vector<std::array<double, 4>> want = {{0.25, 1.5, 0.5, 3}, {1, 2.675, 1, 0.65},
                                             {2.25, 1.5, 1.5, 3}, {4, 0.45, 2, 0.9},
                                             {4, 2.5, 2, 1},      {5.5, 1.5, 1, 3}};
  EXPECT_EQ(got, want);
}

TEST(HouseBuilder, WallsAlongZTurnAboutY) {
  std::vector<SourceProblem> problems;
  Level l = build(std::string(kMinimal) + "wall W from=2,0 to=2,5\n", problems);
  const Json& wall = l.scene["objects"][0]["children"][0]["children"].back();
  // Panels are laid out along the wall's own x axis, and a turn of -90 degrees about y points that
  // axis along +z, from the wall's start to its end. A turn of +90 would send it the other way.
  EXPECT_EQ(wall["transform"]["rotation"], Json::array({0, -90, 0}));
}

// A walking capsule cannot step onto treads narrower than itself, so a flight is walked up on a
// ramp through the treads' front edges; the treads below the top one are only seen.
TEST(HouseBuilder, AFlightIsWalkedUpOnARampThroughTheTreadEdges) {
  std::vector<SourceProblem> problems;
  Level l = build(std::string(kMinimal) + "stairs S at=0,0,0 steps=4 rise=0.25 run=0.25 mat=wood\n",
                  problems);
  ASSERT_TRUE(problems.empty()) << problems[0].text();
  const Json& flight = l.scene["objects"][0]["children"][0]["children"].back()["children"];
  // Four treads and the ramp, which comes last.
  ASSERT_EQ(flight.size(), 5u);
  auto solid = [](const Json& o) {
    for (const Json& c : o["components"])
      if (c["type"] == "BoxCollider") return true;
    return false;
  };
  // Only the top tread has a collider, since it is what one stands on after leaving the ramp. A
  // collider on a lower tread would put back the step that the ramp is there to avoid.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(solid(flight[i]), i == 3) << "tread " << i;
  const Json& ramp = flight[4];
  EXPECT_EQ(ramp["name"], "Ramp");
  ASSERT_TRUE(solid(ramp));
  const double pitch = ramp["transform"]["rotation"][0].get<double>();
  EXPECT_NEAR(pitch, -45, 1e-3);  // tilted up along +z
  const double cy = ramp["transform"]["position"][1].get<double>();
  const double cz = ramp["transform"]["position"][2].get<double>();
  const double thick = ramp["components"][0]["size"][1].get<double>();
  // Rise equals run, so the slope is 45 degrees. The ramp's upward normal is then c along y and -s
  // along z.
  const double s = std::sin(45 * 3.14159265358979 / 180), c = std::cos(45 * 3.14159265358979 / 180);
  for (int i = 0; i < 4; ++i) {
    // The front edge of tread i, measured from the ramp's middle along its upward normal.
    const double y = (i + 1) * 0.25, z = i * 0.25;
    // For each edge y - z is 0.25, from (0.25, 0) at the bottom to (1, 0.75) at the top, so all
    // four lie at the same distance along the normal. That distance must be half the thickness,
    // which puts the edges on the ramp's upper face and not on its middle plane.
    EXPECT_NEAR((y - cy) * c - (z - cz) * s, thick / 2, 1e-3) << "edge " << i;  // data in mm
  }
}

// Two enemies share a route and two items share a name, to show which lists repeat an id and which
// ids must be made distinct.
TEST(HouseBuilder, TheRecordFollowsTheLinesInOrder) {
  std::vector<SourceProblem> problems;
  Level l = build(std::string(kMinimal) +
                      "route Beat points=0,0;4,0;4,4\n"
                      "enemy G1 kind=guard at=1,0,1 rot=90 route=Beat\n"
                      "enemy G2 kind=guard at=2,0,2 route=Beat\n"
                      "item Doll kind=doll at=1,0.5,1 size=0.3,0.6,0.3\n"
                      "item Doll kind=doll at=2,0.5,1 size=0.3,0.6,0.3\n"
                      "objective \"Then leave\"\n",
                  problems);
  ASSERT_TRUE(problems.empty()) << problems[0].text();
  EXPECT_EQ(l.number, 3);
  EXPECT_EQ(l.description, "A test.");
  const Json& r = l.record;
  EXPECT_EQ(r["Enemies"], Json::array({"@l3_G1", "@l3_G2"}));
  EXPECT_EQ(r["EnemyPosition"], Json::array({"@l3_G1_start", "@l3_G2_start"}));
  // The list has one element per enemy, in the same order as Enemies, so a shared route appears
  // twice. Merging the duplicates would break the match by index.
  EXPECT_EQ(r["WayPoints"], Json::array({"@l3_route_Beat", "@l3_route_Beat"}));
  // The second item of the same name gets the suffix _2; without it both references would name one
  // object.
  EXPECT_EQ(r["itemsToSteal"], Json::array({"@l3_Doll", "@l3_Doll_2"}));
  // The first task comes from kMinimal, the second from the last line of this text: objectives add
  // up instead of replacing each other.
  EXPECT_EQ(r["ObjectiveTasks"], Json::array({"Do it", "Then leave"}));
  EXPECT_EQ(r["EnemiesToKill"], 2);
  EXPECT_TRUE(r["CutCams"].is_null());
  // Template variables keep their types, references name the generated ids.
  const Json& actors = l.scene["objects"][0]["children"][1]["children"];
  bool saw_guard = false, saw_doll = false;
  for (const Json& a : actors) {
    if (a["id"] == "l3_G1") {
      saw_guard = true;
      EXPECT_EQ(a["components"][0]["route"], "@l3_route_Beat");
      // The guard template says nothing about being active, so it is the builder that makes an
      // enemy start switched off.
      EXPECT_EQ(a["active"], false);
      EXPECT_EQ(a["transform"]["rotation"], Json::array({0, 90, 0}));
    }
    if (a["id"] == "l3_Doll") {
      saw_doll = true;
      EXPECT_EQ(a["name"], "Doll");
      EXPECT_EQ(a["layer"], "Interactable");
      EXPECT_EQ(a["components"][0]["size"], Json::array({0.3, 0.6, 0.3}));
    }
  }
  // Without this check the test would pass if the ids were never generated, because the loop would
  // then compare nothing.
  EXPECT_TRUE(saw_guard && saw_doll);
}

// Every renderer and light under an object, with the rooms and static flag it was given.
struct Drawn {
  std::string object, type;
  Json rooms;
  bool fixed;
};
// Visits an object's own components before its children, so the list follows the order of the
// scene, and the test compares that order too. An absent rooms list reads as empty and an absent
// static flag as false.
void collect(const Json& o, std::vector<Drawn>& out) {
  if (o.contains("components"))
    for (const Json& c : o["components"])
      if (c["type"] == "MeshRenderer" || c["type"] == "Light")
        out.push_back({o.value("name", ""), c["type"], c.value("rooms", Json::array()),
                       c.value("static", false)});
  if (o.contains("children"))
    for (const Json& child : o["children"]) collect(child, out);
}

TEST(HouseBuilder, RenderersAndLightsKnowTheirRooms) {
  Library lib = tiny_library();
  // The three templates cover different ways to be drawn: an unnamed part, which shows up as
  // "Part", a renderer on a nested child, and a part added to an existing template. The sofa line
  // gives no kind, so its name alone has to select the template.
  lib.templates["sofa"] = Json::parse(R"({"name": "Sofa", "parts": [{"mesh": "Box"}]})");
  lib.templates["door"] = Json::parse(
      R"({"name": "Door", "components": [{"type": "Tag"}],
          "children": [{"name": "Leaf", "components": [{"type": "MeshRenderer"}]}]})");
  lib.templates["doll"]["parts"] = Json::parse(R"([{"name": "Body", "mesh": "Sphere"}])");
  std::vector<SourceProblem> problems;
  // Two rooms side by side in a yard; the light and the sofa come before the rooms they
  // stand in.
  Level l = build_level(
      parse_source(std::string(kMinimal) + "light Lamp at=1,2.5,2\n"
                                           "prop sofa at=6,2\n"
                                           "item Doll kind=doll at=1,0.5,1 size=0.3,0.6,0.3\n"
                                           "room Yard from=-10,-10 to=20,20 noceiling\n"
                                           "room West from=0,0 to=4,4\n"
                                           "room East from=4,0 to=10,4\n"
                                           "wall Middle from=4,0 to=4,4 doors=2/1\n"
                                           "wall Front from=0,0 to=10,0\n"
                                           "door D at=4,2 rot=90\n",
                   "t.house", problems),
      lib, problems);
  ASSERT_TRUE(problems.empty()) << problems[0].text();
  std::vector<Drawn> drawn;
  collect(l.scene["objects"][0], drawn);
  auto rooms = [](std::initializer_list<const char*> names) {
    Json a = Json::array();
    for (const char* n : names) a.push_back(n);
    return a;
  };
  std::vector<std::tuple<std::string, Json, bool>> got;
  for (const Drawn& d : drawn) got.emplace_back(d.object, d.rooms, d.fixed);
  // Yard runs from -10 to 20 and therefore surrounds both rooms, yet what stands inside West or
  // East lists only that room. Yard has a floor but no ceiling because of its noceiling flag.
  // Middle is 4 long with a door from 1.5 to 2.5, which gives a panel on each side and one above.
  // It lies on x = 4, the shared edge, so its panels and the door leaf at 4,2 list both rooms.
  const std::vector<std::tuple<std::string, Json, bool>> want = {
      {"Moon", Json::array(), false},  // the moon reaches every room
      {"Lamp", rooms({"West"}), false},
      {"Part", rooms({"East"}), true},  // furniture is merged with its room
      {"Floor", rooms({"Yard"}), true},
      {"Floor", rooms({"West"}), true},
      {"Ceiling", rooms({"West"}), true},
      {"Floor", rooms({"East"}), true},
      {"Ceiling", rooms({"East"}), true},
      // the wall between the rooms belongs to both, beside and over its door
      {"Panel", rooms({"West", "East"}), true},
      {"Panel", rooms({"West", "East"}), true},
      {"Panel", rooms({"West", "East"}), true},
      // the front wall is cut where the rooms behind it change
      {"Panel", rooms({"Yard", "West"}), true},
      {"Panel", rooms({"Yard", "East"}), true},
      // a door leaf swings: lit from both sides, not merged
      {"Leaf", rooms({"West", "East"}), false},
      // an item is carried off: it takes light from every room, as the actors do
      {"Body", Json::array(), false},
  };
  EXPECT_EQ(got, want);
  // The front wall's two panels meet where the rooms do.
  for (const Json& g : l.scene["objects"][0]["children"][0]["children"])
    if (g["name"] == "Front") {
      ASSERT_EQ(g["children"].size(), 2u);
      EXPECT_EQ(g["children"][0]["transform"]["scale"][0], 4.0);
      EXPECT_EQ(g["children"][1]["transform"]["scale"][0], 6.0);
    }
}

// Three materials cover the cases: a texture with relief, a texture without, and a plain colour.
TEST(HouseBuilder, TexturedMaterialsCarryTheirRecipe) {
  Library lib;
  lib.materials = Json::parse(R"({
    "boards": {"color": "#4a3524", "gloss": 0.25,
               "texture": {"kind": "Planks", "color2": "#1c130c", "count": 8, "tiling": 0.5,
                           "relief": 1.5}},
    "brick": {"color": "#5a3226", "texture": {"kind": "Tiles", "tiling": [0.5, 1]}},
    "plain": {"color": "#102030"}})");
  Json assets = build_materials(lib)["assets"];
  ASSERT_EQ(assets.size(), 3u);
  const Json& boards = assets[0];
  EXPECT_EQ(boards["name"], "house_boards");
  // The texture carries the colour; the material's own colour no longer darkens it.
  EXPECT_EQ(boards["colors"][0], Json::parse(R"({"name": "_Color", "value": "#ffffff"})"));
  // Relief adds a second texture entry with the same recipe and tiling, so that the bumps line up
  // with the pattern, and the relief value becomes its strength. A single tiling number applies to
  // both directions: 0.5 turns into [0.5, 0.5].
  EXPECT_EQ(boards["textures"], Json::parse(R"([{"name": "_MainTex",
      "recipe": {"kind": "Planks", "color": "#4a3524", "color2": "#1c130c", "count": 8},
      "tiling": [0.5, 0.5], "world_space": true},
      {"name": "_BumpMap",
      "recipe": {"kind": "Planks", "color": "#4a3524", "color2": "#1c130c", "count": 8},
      "tiling": [0.5, 0.5], "world_space": true, "strength": 1.5}])"));
  EXPECT_EQ(assets[1]["textures"].size(), 1u);  // no relief, no normal map
  EXPECT_EQ(assets[1]["textures"][0]["tiling"], Json::parse("[0.5, 1]"));
  EXPECT_FALSE(assets[2].contains("textures"));
  // With no texture to carry it, the colour stays on the material.
  EXPECT_EQ(assets[2]["colors"][0]["value"], "#102030");
}

// Reads the real props library from the content directory, so the rule test below depends on the
// template names used there.
Library shipped_library() {
  std::vector<SourceProblem> problems;
  Library lib = read_library(
      Json::parse(creak_test::read_file(creak_test::content_dir() / "houses/props.json")),
      "props.json", problems);
  EXPECT_TRUE(problems.empty());
  return lib;
}

// A level's rules ask for the content that each of its ways to be won needs.
TEST(HouseRules, EachLevelAsksForWhatItsRulesNeed) {
  // What every case needs whatever its level: the essentials, a route, the clown and a clown_wake
  // prop. Each body then adds only what its own level asks for.
  const std::string common =
      "describe \"d\"\nobjective \"o\"\nplayer at=0,0\n"
      "route W tag=Way special points=0,5;5,5\nclown at=0,5\n"
      "prop Wake kind=clown_wake at=0,1,0 size=2,2,2\n";
  // Kept apart from the common text because the cameras are themselves under test: the level 5
  // case is rejected for having them, and the level 6 case for lacking the endcam.
  const std::string cams = "cutcam path=0,3,-5 look=0,1,0\nendcam path=0,3,-5 look=0,1,0\n";
  struct Case {
    int level;
    std::string body;
    const char* problem;  // nullptr: the level is complete
  };
  // A failing case differs from an acceptable level in one respect, so that it yields one problem.
  // For level 1 the first body is complete. The second only adds interactable to the lever, and
  // the third only swaps the doll for a cashbox, which the grab button does not take.
  const Case cases[] = {
      {1,
       cams + "prop lever kind=lever at=0,0\nprop sleeping_bag at=1,0 interactable\n"
              "prop Door kind=first_enter at=0,0 size=1,1,1\nitem Doll kind=doll at=2,0\n",
       nullptr},
      {1,
       cams + "prop lever kind=lever at=0,0 interactable\nprop sleeping_bag at=1,0 interactable\n"
              "prop Door kind=first_enter at=0,0 size=1,1,1\nitem Doll kind=doll at=2,0\n",
       "not among its interactables"},
      {1,
       cams + "prop lever kind=lever at=0,0\nprop sleeping_bag at=1,0 interactable\n"
              "prop Door kind=first_enter at=0,0 size=1,1,1\nitem Box kind=cashbox at=2,0\n",
       "items to steal that the grab button takes"},
      {2, cams + "prop strongbox at=0,0\n", "needs enemies"},
      {3, cams + "prop M kind=marker at=0,0 size=1,1,1\nitem Bear kind=bear at=0,0\n",
       "needs a first_catch zone"},
      {4, cams + "item Doll kind=doll at=0,0\nitem Bear kind=bear at=1,0\n",
       "needs the item \"Ammo_AK47\""},
      {5,
       cams + "route R points=0,0;1,1\nenemy G kind=patroller at=0,0 route=R\n"
              "item Case kind=cashbox at=0,0\n",
       "has no cut-scene"},
      {6,
       "cutcam path=0,3,-5 look=0,1,0\nprop Z kind=first_enter at=0,0 size=1,1,1\n"
       "route R points=0,0;1,1\nenemy G kind=patroller at=0,0 route=R\n",
       "needs an \"endcam\""},
      {7, "cutcam path=0,3,-5 look=0,1,0\n", "needs a trap zone"},
      {7, "cutcam path=0,3,-5;5,3,-5 look=0,1,0 time=8\nprop T kind=trap at=0,0 size=1,1,1\n",
       "has a cut-scene of 10"},
      {7, "cutcam path=0,3,-5 look=0,1,0\nprop T kind=trap at=0,0 size=1,1,1\n", nullptr},
  };
  const Library lib = shipped_library();
  for (const Case& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level) + ": " + c.body);
    std::vector<SourceProblem> problems;
    std::string text = "level " + std::to_string(c.level) + "\n" + common + c.body;
    Level l = build_level(parse_source(text, "t.house", problems), lib, problems);
    // The text must build cleanly first, so that whatever is in the list afterwards was added by
    // check_rules.
    ASSERT_TRUE(problems.empty()) << problems[0].text();
    check_rules(l, problems);
    if (!c.problem) {
      EXPECT_TRUE(problems.empty()) << problems[0].text();
      continue;
    }
    // The exact count matters: a second problem would mean that the case breaks another rule as
    // well, or that one mistake is reported twice.
    ASSERT_EQ(problems.size(), 1u) << problems[0].text() << " / " << problems.back().text();
    EXPECT_NE(problems[0].text().find(c.problem), std::string::npos) << problems[0].text();
    EXPECT_EQ(problems[0].file, "t.house");
  }
  // The clown hunts in every level.
  std::vector<SourceProblem> problems;
  // Repeats the complete level 7 case without the clown and its route, so the clown is the only
  // thing left to ask for.
  Level l = build_level(
      parse_source("level 7\ndescribe \"d\"\nobjective \"o\"\nplayer at=0,0\n"
                   "prop Wake kind=clown_wake at=0,1,0 size=2,2,2\n"
                   "cutcam path=0,3,-5 look=0,1,0\nprop T kind=trap at=0,0 size=1,1,1\n",
                   "t.house", problems),
      lib, problems);
  check_rules(l, problems);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].text().find("needs the clown"), std::string::npos);
}

TEST(JsonWriter, ShortValuesStayOnOneLine) {
  Json j = Json::parse(
      R"({"a": [1, 2, 3], "b": {"c": "d"}, "long": ["xxxxxxxxxxxxxxxxxxxx", "yyyyyyyyyyyyyyyyyyyy"]})");
  // With a width of 40, [1,2,3] starts at column 7 and ends at 14, so it stays flat. The value of
  // "long" starts at column 10 and is 47 characters, which makes 57, so it opens up.
  EXPECT_EQ(write_json(j, 40),
            "{\n  \"a\": [1,2,3],\n  \"b\": {\"c\":\"d\"},\n  \"long\": [\n    "
            "\"xxxxxxxxxxxxxxxxxxxx\",\n"
            "    \"yyyyyyyyyyyyyyyyyyyy\"\n  ]\n}\n");
  // The layout may change only whitespace, so parsing the output must give the same value back.
  EXPECT_EQ(Json::parse(write_json(j, 40)), j);
}

}  // namespace
}  // namespace housegen

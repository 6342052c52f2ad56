/*
 * Writes small JSON files to a temporary folder, stages them in a world through SceneLoader and
 * checks the outcome: exact problem texts, the state of the objects and which components woke.
 * googletest builds a new fixture for each test, so folder and world start fresh, while the log of
 * wake calls is shared and has to be cleared first. Staging and activation are separate steps,
 * which lets a test look at the world between them. The table of bad files also checks that a
 * failed scene leaves nothing in the world. The last test exercises load_shared_assets instead of
 * the loader.
 */
#include "engine/scene/scene_loader.h"

#include <gtest/gtest.h>

#include "engine/scene/scene_test_support.h"

using namespace engine;
using namespace scene_test;

namespace {

// A loader keeps a pointer to world_, so it must not outlive the fixture; as a local of a test
// body it is gone before the members are destroyed. Members go in reverse order of declaration, so
// world_ is destroyed before dir_.
class SceneLoaderTest : public ::testing::Test {
 protected:
  // The log is compared as a whole list, so calls left from an earlier test would fail the next
  // one. The tag and the layer name are registered because a scene may only use names the project
  // knows: "Enemy" and "Interactable" pass, while "Enmy" and "Wter" are reported as problems.
  void SetUp() override {
    register_types();
    calls().clear();
    world_.layers().add_tag("Enemy");
    world_.layers().set_name(8, "Interactable");
  }

  // step() without a budget does all the work in one call, so the returned loader is finished,
  // either with problems or with a scene that waits for activation. The folder is also passed as
  // the root, which makes problems name files as "s.json" or "levels/one.json" rather than by
  // their full path.
  std::unique_ptr<SceneLoader> stage(const std::string& file) {
    auto loader =
        std::make_unique<SceneLoader>(world_, SceneSource{"S", 0, dir_.path() / file, dir_.path()});
    loader->step();
    return loader;
  }
  // The temporary loader lives until the end of the full expression, so the reference from
  // problems() is still valid while texts() reads it.
  std::vector<std::string> problems_of(const std::string& file) {
    return texts(stage(file)->problems());
  }
  // The batch holds back awake and on_enable until it closes at the end of this function. When
  // activate returns, the log therefore already has the wake calls, and they ran only after all
  // roots had their own active flags.
  static void activate(World& world, SceneLoader& loader) {
    World::Batch batch(world);
    loader.activate();
  }

  TempDir dir_;
  World world_;
};

TEST_F(SceneLoaderTest, StagesQuietlyAndWakesOnlyWhenActivated) {
  // Root's Door refers to "@child", whose object comes later in the file. This works because
  // fields are set only after the objects are built, so data may refer forwards as well as
  // backwards.
  dir_.write("s.json", R"({"objects": [
    {"id": "root", "name": "Root", "tag": "Enemy", "layer": "Interactable",
     "transform": {"position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2]},
     "components": [{"type": "Door", "speed": 2.5, "frame": "@child", "twin": "@child:Door",
                     "names": ["a"], "delays": [0.5]}],
     "children": [{"id": "child", "name": "Child", "transform": {"position": [0, 0, 1]},
                   "components": [{"type": "Door", "enabled": false}]}]},
    {"name": "Sleeper", "active": false, "components": [{"type": "Door"}]},
    {"name": "Plain", "layer": 3}
  ]})");
  auto loader = stage("s.json");
  ASSERT_TRUE(loader->ok()) << testing::PrintToString(texts(loader->problems()));
  EXPECT_EQ(loader->progress(), 1.0f);
  Scene* scene = loader->scene();
  ASSERT_NE(scene, nullptr);
  // A staged scene exists in the world without being its active scene. Its roots are held inactive
  // until activation, so no component has woken and a search by name does not see them.
  EXPECT_NE(&world_.active_scene(), scene);
  EXPECT_TRUE(calls().empty());
  EXPECT_EQ(world_.find("Root"), nullptr);

  activate(world_, *loader);
  // The Door on Child is disabled but still gets awake, because awake depends on the object being
  // active and not on the component being enabled. Sleeper is inactive itself, so its Door is
  // absent from the log.
  EXPECT_EQ(calls(), (std::vector<std::string>{"Root.awake", "Child.awake"}));
  GameObject* root = world_.find("Root");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->scene(), scene);
  EXPECT_EQ(root->tag(), "Enemy");
  EXPECT_EQ(root->layer(), 8);
  EXPECT_EQ(root->transform().local_scale(), Vec3(2, 2, 2));
  GameObject* child = world_.find("Root/Child");
  ASSERT_NE(child, nullptr);
  Vec3 world_pos = child->transform().position();  // rotated by the parent's yaw, scaled by 2
  // Child's local (0, 0, 1) becomes (0, 0, 2) by the parent's scale, (2, 0, 0) by the yaw of 90
  // degrees, and (3, 2, 3) once the parent's position (1, 2, 3) is added. The rotation is not
  // exact in floats, hence the tolerance.
  EXPECT_NEAR(world_pos.x, 3, 1e-5);
  EXPECT_NEAR(world_pos.z, 3, 1e-5);
  auto* door = root->get_component<Door>();
  EXPECT_EQ(door->speed, 2.5f);
  EXPECT_EQ(door->frame.get(), child);
  // "@child" gives the object itself and "@child:Door" the Door on it, so the two fields hold
  // different things although they name the same id.
  EXPECT_EQ(door->twin.get(), child->get_component<Door>());
  EXPECT_FALSE(child->get_component<Door>()->enabled());
  EXPECT_EQ(loader->ids().at("child").get(), child);

  EXPECT_EQ(world_.find("Sleeper"), nullptr);
  // Roots keep the order of the file, so index 1 is Sleeper and index 2 is Plain. Sleeper has to
  // be read through the scene because find passes over inactive objects. Plain shows that a layer
  // may be given by number even if it has no name here.
  ASSERT_EQ(scene->roots().size(), 3u);
  EXPECT_FALSE(scene->roots()[1]->active_self());
  EXPECT_EQ(scene->roots()[2]->layer(), 3);
}

// Each case compares the complete list, so a problem that is missed, repeated or reported as a
// side effect of another one fails the test just as a wrong text does.
TEST_F(SceneLoaderTest, EachBadFileReportsExactlyItsProblems) {
  struct Case {
    std::string scene;
    std::vector<std::string> problems;
  };
  // The expected order follows the stages of the loader: entries such as tag and layer are checked
  // while objects are built, component fields afterwards. In the last case the tag of objects/1
  // therefore comes before the speed of objects/0. The first part of an expected text is the file,
  // the part after "#" a JSON pointer to the entry at fault.
  const std::vector<Case> cases = {
      {R"({"objects": [{"name": "A", "components": [{"type": "Dor"}]}]})",
       {"s.json#/objects/0/components/0/type: There is no component type named \"Dor\"."}},
      {R"({"objects": [{"components": [{"type": "Door", "sped": 2}]}]})",
       {"s.json#/objects/0/components/0/sped: Door has no field named \"sped\"."}},
      {R"({"objects": [{"components": [{"type": "Door", "speed": "fast"}]}]})",
       {"s.json#/objects/0/components/0/speed: \"speed\" of Door must be a number, not the text "
        "\"fast\"."}},
      {R"({"objects": [{"components": [{"type": "Door", "frame": "@nope"}]}]})",
       {"s.json#/objects/0/components/0/frame: \"frame\" of Door refers to \"@nope\", but no "
        "object in this scene has the id \"nope\"."}},
      {R"({"objects": [{"components": [{"type": "Lock"}]}]})",
       {"s.json#/objects/0/components/0: Lock needs \"door\" to be set."}},
      {R"({"objects": [{"components": [{"type": "Lock", "door": null}]}]})",
       {"s.json#/objects/0/components/0/door: \"door\" of Lock is required but empty."}},
      {R"({"objects": [{"id": "l", "components": [{"type": "Lock", "door": "@l"}]}]})",
       {"s.json#/objects/0/components/0/door: \"door\" of Lock takes a Door, but the object "
        "\"@l\" has no component that is one."}},
      {R"({"objects": [{"id": "x"}, {"components": [{"type": "Door", "twin": "@x:Nope"}]}]})",
       {"s.json#/objects/1/components/0/twin: \"twin\" of Door refers to \"@x:Nope\", but there "
        "is no component type named \"Nope\"."}},
      {R"({"objects": [{"id": "x"}, {"components": [{"type": "Door", "twin": "@x:Lock"}]}]})",
       {"s.json#/objects/1/components/0/twin: \"twin\" of Door refers to \"@x:Lock\", but the "
        "object \"x\" has no Lock component."}},
      {R"({"objects": [{"components": [{"type": "Door", "clip": "clip:Nope"}]}]})",
       {"s.json#/objects/0/components/0/clip: \"clip\" of Door refers to \"clip:Nope\", but "
        "there is no shared asset \"clip:Nope\"."}},
      {R"({"objects": [{"components": [{"type": "Door", "names": ["a", "b"], "delays": [1]}]}]})",
       {"s.json#/objects/0/components/0: The arrays \"names\" (2 entries) and \"delays\" (1 "
        "entry) of Door run parallel and must have the same length."}},
      {R"({"objects": [{"id": "x"}, {"id": "x"}]})",
       {"s.json#/objects/1/id: The id \"x\" is already used at s.json#/objects/0."}},
      {R"({"objects": [{"id": "a:b"}]})",
       {"s.json#/objects/0/id: An id must be a non-empty string without \":\", not the text "
        "\"a:b\"."}},
      {R"({"objects": [{"tag": "Enmy"}]})",
       {"s.json#/objects/0/tag: The tag \"Enmy\" is not one of the project's tags."}},
      {R"({"objects": [{"layer": "Wter"}, {"layer": 40}]})",
       {"s.json#/objects/0/layer: The layer \"Wter\" is not one of the project's layers.",
        "s.json#/objects/1/layer: A layer must be a layer name or a number from 0 to 31, not 40."}},
      {R"({"objects": [{"nme": "A", "active": "yes"}]})",
       {"s.json#/objects/0/nme: \"nme\" is not an entry of an object; an object has id, name, "
        "tag, layer, active, transform, components and children.",
        "s.json#/objects/0/active: \"active\" must be true or false, not the text \"yes\"."}},
      {R"({"objects": [{"components": [{"type": "Transform"}, {"type": "TestData"}, {}]}]})",
       {"s.json#/objects/0/components/0/type: The transform is set by the object's "
        "\"transform\" entry, not as a component.",
        "s.json#/objects/0/components/1/type: \"TestData\" is not a component type.",
        "s.json#/objects/0/components/2: A component needs a \"type\" that names its component "
        "type."}},
      {R"({"objects": [{"transform": {"position": [1, 2], "rot": 1}}]})",
       {"s.json#/objects/0/transform/position: The position must be a 3D vector [x, y, z], not "
        "an array of 2 entries.",
        "s.json#/objects/0/transform/rot: \"rot\" is not an entry of a transform; a transform "
        "has position, rotation and scale."}},
      {R"({"objects": [{"components": {"type": "Door"}}, {"children": 3}, 3]})",
       {"s.json#/objects/0/components: \"components\" must be a list of components, not an "
        "object.",
        "s.json#/objects/1/children: This must be a list of objects, not 3.",
        "s.json#/objects/2: An entry of a list of objects must be an object or an include, not "
        "3."}},
      {R"({"objcts": []})",
       {"s.json#/objcts: \"objcts\" is not an entry of a scene file; a scene file has objects and "
        "templates."}},
      {R"([])",
       {"s.json#: A scene file must be an object with \"objects\" and \"templates\", not an "
        "array."}},
      {R"({"objects": [}})",
       {"s.json#: The file is not valid JSON: parse error at line 1, column 14: syntax error "
        "while parsing value - unexpected '}'; expected '[', '{', or a literal."}},
      {R"({"objects": [{"transform": {"position": [1e400, 0, 0]}}]})",
       {"s.json#: The file is not valid JSON: number overflow parsing '1e400'."}},
      // Problems in different objects and of different kinds all come out, in file order.
      {R"({"objects": [
          {"id": "a", "components": [{"type": "Door", "speed": true, "twin": "@b"}]},
          {"id": "b", "tag": "Nope", "components": [{"type": "Lock"}]}]})",
       {"s.json#/objects/1/tag: The tag \"Nope\" is not one of the project's tags.",
        "s.json#/objects/0/components/0/speed: \"speed\" of Door must be a number, not true.",
        "s.json#/objects/0/components/0/twin: \"twin\" of Door takes a Door, but the object "
        "\"@b\" has no component that is one.",
        "s.json#/objects/1/components/0: Lock needs \"door\" to be set."}},
  };
  for (const auto& c : cases) {
    dir_.write("s.json", c.scene);
    // All cases run in the same world, so the count is taken anew before each one. A scene left
    // behind by a failed load would make it one higher afterwards.
    const std::size_t scenes_before = world_.scenes().size();
    auto loader = stage("s.json");
    EXPECT_TRUE(loader->finished());
    EXPECT_FALSE(loader->ok());
    EXPECT_EQ(texts(loader->problems()), c.problems) << c.scene;
    // Nothing of a failed scene is left in the world, and none of it woke.
    EXPECT_EQ(loader->scene(), nullptr);
    EXPECT_EQ(world_.scenes().size(), scenes_before);
    // The log is not cleared between cases, so it must stay empty over the whole table.
    EXPECT_TRUE(calls().empty()) << c.scene;
  }
}

TEST_F(SceneLoaderTest, IncludedFilesShareTheScenesIdsAndLandWhereTheyAreIncluded) {
  // References cross the files in both directions: Hud in main.json names objects of both included
  // files, and one.json names "levels" of the file that includes it. This needs one set of ids for
  // the whole scene, filled before fields are set.
  dir_.write("main.json", R"({"objects": [
    {"id": "levels", "name": "Levels",
     "children": [{"include": "levels/one.json"}, {"include": "levels/two.json"}]},
    {"name": "Hud", "components": [{"type": "Door", "frame": "@one_root", "twin": "@two_root:Door"}]}
  ]})");
  dir_.write("levels/one.json", R"({
    "objects": [{"id": "one_root", "name": "One", "components": [{"type": "Door", "frame": "@levels"}]}],
    "templates": [{"id": "row", "name": "Row"}]})");
  dir_.write("levels/two.json", R"({"objects": [
    {"id": "two_root", "name": "Two", "components": [{"type": "Door"}]},
    {"name": "TwoB"}]})");
  auto loader = stage("main.json");
  ASSERT_TRUE(loader->ok()) << testing::PrintToString(texts(loader->problems()));
  activate(world_, *loader);
  GameObject* levels = world_.find("Levels");
  ASSERT_NE(levels, nullptr);
  std::vector<std::string> children;
  for (auto& c : levels->children()) children.push_back(c->name());
  // An include is replaced in place by the objects of its file. The one include of two.json yields
  // two children, and they stand after the child from one.json as the includes do.
  EXPECT_EQ(children, (std::vector<std::string>{"One", "Two", "TwoB"}));
  auto* hud = world_.find("Hud")->get_component<Door>();
  EXPECT_EQ(hud->frame.get(), world_.find("Levels/One"));
  EXPECT_EQ(hud->twin.get(), world_.find("Levels/Two")->get_component<Door>());
  EXPECT_EQ(world_.find("Levels/One")->get_component<Door>()->frame.get(), levels);
  // The include stands among the children of Levels, yet the template of one.json does not land
  // there: it goes under the scene's common templates root. It is looked up by id because an
  // inactive object cannot be found by name.
  GameObject* row = loader->ids().at("row").get();
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->parent()->name(), "[templates]");
}

TEST_F(SceneLoaderTest, IncludeProblemsNameTheFileTheyAreIn) {
  dir_.write("missing.json", R"({"objects": [{"include": "nope.json"}, {"include": 3}]})");
  // a.json includes b.json, which includes a.json again. The cycle is reported once, at the
  // include that would close it, so the problem names b.json although loading began with a.json.
  dir_.write("a.json", R"({"objects": [{"include": "b.json"}]})");
  dir_.write("b.json", R"({"objects": [{"include": "a.json"}]})");
  // The path in the include is relative to outer.json, but problems name the inner file from the
  // root folder. A repeated id is reported at its second use with the place of the first, and the
  // object is still built, so its bad speed is reported as well.
  dir_.write("outer.json", R"({"objects": [{"id": "x"}, {"include": "inner/bad.json"}]})");
  dir_.write("inner/bad.json", R"({"objects": [
    {"id": "x", "components": [{"type": "Door", "speed": "fast"}]}]})");
  EXPECT_EQ(problems_of("missing.json"),
            (std::vector<std::string>{
                "missing.json#/objects/0/include: The included file \"nope.json\" does not exist.",
                "missing.json#/objects/1: An include must be {\"include\": \"path/to/file.json\"} "
                "and nothing else."}));
  EXPECT_EQ(problems_of("a.json"),
            (std::vector<std::string>{"b.json#/objects/0/include: Including \"a.json\" here would "
                                      "include the file in itself."}));
  EXPECT_EQ(problems_of("outer.json"),
            (std::vector<std::string>{
                "inner/bad.json#/objects/0/id: The id \"x\" is already used at "
                "outer.json#/objects/0.",
                "inner/bad.json#/objects/0/components/0/speed: \"speed\" of Door must be a number, "
                "not the text \"fast\"."}));
}

TEST_F(SceneLoaderTest, TemplatesStayAsleepAndInstantiateIntoLiveCopies) {
  dir_.write("s.json", R"({
    "objects": [{"name": "Board", "components": [{"type": "Door", "frame": "@row"}]}],
    "templates": [{"id": "row", "name": "Row",
                   "components": [{"type": "Door", "frame": "@row_badge", "twin": "@row:Door"}],
                   "children": [{"id": "row_badge", "name": "Badge", "active": false}]}]})");
  auto loader = stage("s.json");
  ASSERT_TRUE(loader->ok()) << testing::PrintToString(texts(loader->problems()));
  activate(world_, *loader);
  // Only Board wakes. Its field holds the template itself, which is the usual way for game code to
  // get at something it wants to instantiate.
  EXPECT_EQ(calls(), std::vector<std::string>{"Board.awake"});
  EXPECT_EQ(world_.find("Row"), nullptr);
  GameObject* board = world_.find("Board");
  GameObject* row = board->get_component<Door>()->frame.get();
  ASSERT_NE(row, nullptr);
  // Row keeps its own active flag and is inactive only because the templates root above it is. A
  // copy placed under an active parent is therefore active at once, with no flag to change.
  EXPECT_TRUE(row->active_self());
  EXPECT_FALSE(row->active_in_hierarchy());

  GameObject& copy = world_.instantiate(*row, &board->transform());
  // No batch is open here, so the copy wakes before instantiate returns.
  EXPECT_EQ(calls(), (std::vector<std::string>{"Board.awake", "Row(Clone).awake"}));
  EXPECT_TRUE(copy.active_in_hierarchy());
  auto* door = copy.get_component<Door>();
  ASSERT_EQ(copy.children().size(), 1u);
  // References that point inside the template are redirected to the matching parts of the copy:
  // frame to the copy's own Badge and twin to the copy's own Door. Without this, a copy would act
  // on the sleeping template. Badge also keeps its inactive flag.
  EXPECT_EQ(door->frame.get(), copy.children()[0].get());
  EXPECT_FALSE(copy.children()[0]->active_self());
  EXPECT_EQ(door->twin.get(), door);
}

TEST_F(SceneLoaderTest, ProgressRisesWithTheWorkDone) {
  std::string objects;
  for (int i = 0; i < 20; ++i)
    objects += std::string(i ? "," : "") + R"({"components": [{"type": "Door"}]})";
  dir_.write("s.json", "{\"objects\": [" + objects + "]}");
  SceneLoader loader(world_, SceneSource{"S", 0, dir_.path() / "s.json", dir_.path()});
  EXPECT_EQ(loader.progress(), 0.0f);
  std::vector<float> seen;
  while (!loader.step(5)) seen.push_back(loader.progress());
  EXPECT_TRUE(loader.ok());
  // 1 file, 20 objects and 20 components, 5 at a time.
  ASSERT_EQ(seen.size(), 8u);
  for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_GT(seen[i], seen[i - 1]);
  EXPECT_LT(seen.back(), 1.0f);
  EXPECT_EQ(loader.progress(), 1.0f);
}

TEST_F(SceneLoaderTest, SharedAssetsLoadWithTheirFieldsAndReportTheirProblems) {
  // The theme names a clip that is defined in another file, so the reference can only be resolved
  // once the assets of all files exist.
  dir_.write(
      "assets/game_data.json",
      R"({"type": "TestData", "name": "GameData", "LevelCompleted": 2, "theme": "clip:Theme"})");
  dir_.write("assets/audio/clips.json", R"({"assets": [
    {"type": "TestClip", "name": "Theme", "duration": 3},
    {"type": "TestClip", "name": "Theme", "duration": 4},
    {"type": "Nope", "name": "X"},
    {"type": "Door", "name": "Y"},
    {"type": "TestClip", "name": "Z", "duration": "long"},
    {"type": "TestData", "name": "W", "theme": "@obj"},
    {"type": "TestClip"}]})");
  std::vector<LoadProblem> problems;
  AssetStore& store = world_.assets();
  load_shared_assets(dir_.path() / "assets", dir_.path(), store, problems);
  // The order shows two passes over the assets. The first creates and registers them and reports
  // entries 1, 2, 3 and 6; the second sets their fields and reports entries 4 and 5.
  EXPECT_EQ(texts(problems),
            (std::vector<std::string>{
                "assets/audio/clips.json#/assets/1/name: The shared asset \"clip:Theme\" is "
                "already defined at assets/audio/clips.json#/assets/0.",
                "assets/audio/clips.json#/assets/2/type: There is no asset type named \"Nope\".",
                "assets/audio/clips.json#/assets/3/type: \"Door\" is not an asset type that data "
                "can create.",
                "assets/audio/clips.json#/assets/6: An asset must be an object with a \"type\" and "
                "a non-empty \"name\".",
                "assets/audio/clips.json#/assets/4/duration: \"duration\" of TestClip must be a "
                "number, not the text \"long\".",
                "assets/audio/clips.json#/assets/5/theme: \"theme\" of TestData refers to "
                "\"@obj\", but a shared asset cannot refer to objects in a scene."}));
  // A key is a prefix that depends on the asset type, a colon and the name: "asset:" for TestData
  // and "clip:" for TestClip.
  auto* data = store.find<TestData>("asset:GameData");
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->LevelCompleted, 2);
  EXPECT_EQ(data->name(), "GameData");
  EXPECT_EQ(data->theme.get(), store.find<TestClip>("clip:Theme"));
  // The first definition of "clip:Theme" is kept, with duration 3; the rejected duplicate with 4
  // does not overwrite it.
  EXPECT_EQ(store.find<TestClip>("clip:Theme")->duration, 3.0f);
  EXPECT_EQ(asset_key(store, *data), "asset:GameData");
}

}  // namespace

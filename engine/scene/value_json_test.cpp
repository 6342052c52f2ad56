/*
 * Reads JSON text into live components through ValueReader, writes it back with
 * write_object_fields, and compares both the stored values and the reported problems with exact
 * expectations. The fixture first registers its types and builds a small world, then names the
 * objects in a map that stands in for a scene's ids. Its read helper parses the text, runs the
 * reader against that map and hands back the problems, so a test is mostly a JSON string and what
 * should come of it. The last two tests need no world and check the pointer and reference text
 * helpers alone.
 */
#include "engine/scene/value_json.h"

#include <gtest/gtest.h>

#include <map>

#include "engine/core/world.h"

using namespace engine;

namespace {

enum class Mode { Walk, Run };

// A plain struct, neither component nor asset, so it is reached only through the fields of Probe,
// once by itself and once as a vector's element type.
struct Point {
  int x = 0;
  std::vector<Ref<GameObject>> items;
  static void describe(TypeBuilder<Point>& t) {
    t.field("x", &Point::x).field("items", &Point::items);
  }
};

struct Sample : Asset {
  static void describe(TypeBuilder<Sample>&) {}
};

// The order of the field calls matters: fields are written in declared order, and the round trip
// test compares against text that lists its keys in this same order.
struct Probe : Behaviour {
  bool b = false;
  int i = 0;
  float f = 0;
  double d = 0;
  std::string s;
  Vec2 v2;
  Vec3 v3;
  Quat q;
  Color c;
  Ref<GameObject> go;
  Ref<Probe> other;
  Ref<Sample> sample;
  Mode mode = Mode::Walk;
  Event ev;
  std::vector<int> ints;
  Point point;
  std::vector<Point> points;
  // Neither counter is registered as a field, so they stay out of the JSON and only record which
  // bound methods ran.
  int pinged = 0;
  int last = 0;
  void Ping() { ++pinged; }
  void SetInt(int v) { last = v; }
  static void describe(TypeBuilder<Probe>& t) {
    t.field("b", &Probe::b)
        .field("i", &Probe::i)
        .field("f", &Probe::f)
        .field("d", &Probe::d)
        .field("s", &Probe::s)
        .field("v2", &Probe::v2)
        .field("v3", &Probe::v3)
        .field("q", &Probe::q)
        .field("c", &Probe::c)
        .field("go", &Probe::go)
        .field("other", &Probe::other)
        .field("sample", &Probe::sample)
        .field("mode", &Probe::mode)
        .field("ev", &Probe::ev)
        .field("ints", &Probe::ints)
        .field("point", &Probe::point)
        .field("points", &Probe::points)
        .method("Ping", &Probe::Ping)
        .method("SetInt", &Probe::SetInt);
  }
};

// The modifiers apply to the field named just before them. Giving "a" and "b" the same group name,
// "ab", is what ties their lengths together.
struct Strict : Behaviour {
  Ref<GameObject> target;
  std::vector<int> a, b;
  static void describe(TypeBuilder<Strict>& t) {
    t.field("target", &Strict::target)
        .required()
        .field("a", &Strict::a)
        .parallel("ab")
        .field("b", &Strict::b)
        .parallel("ab");
  }
};

// References by fixed names, as a scene's ids would give them.
class Names : public ReferenceResolver {
 public:
  // The pointers are borrowed from the fixture. The transparent std::less<> lets find take a
  // string_view without building a string first.
  std::map<std::string, Object*, std::less<>> objects;
  Object* resolve(std::string_view text, std::string& why) const override {
    if (auto it = objects.find(text); it != objects.end()) return it->second;
    // The reason is a clause without a capital or full stop, because the reader sets it inside its
    // own sentence: "@nope" ends up as "... refers to "@nope", but nothing is called @nope."
    why = "nothing is called " + std::string(text);
    return nullptr;
  }
  // Searches by address, so an object and its component keep separate names ("@a" and "@a:Probe").
  // An object not in the map gives JSON null.
  Json name_of(const Object& object) const override {
    for (auto& [name, o] : objects)
      if (o == &object) return name;
    return nullptr;
  }
};

class ValueJsonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    types().add<Point>("Point");
    types().add<Sample>("Sample");
    types().add<Probe>("Probe");
    types().add<Strict>("Strict");
    types().add_enum<Mode>("Mode", {{"Walk", Mode::Walk}, {"Run", Mode::Run}});
    // The asset is a plain member, so its type is attached by hand, after Sample has been
    // registered and can be found.
    sample_.set_type(types().find<Sample>());
    a_ = &world_.create_object("A");
    probe_ = &a_->add_component<Probe>();
    plain_ = &world_.create_object("Plain");
    names_.objects = {{"@a", a_}, {"@a:Probe", probe_}, {"@plain", plain_}, {"sample:S", &sample_}};
  }

  // Every pointer starts at "/c", the base passed here. Reading is not whole unless a test asks
  // for it, so a case may give one field alone. Malformed JSON makes parse throw, which fails the
  // test rather than yielding a problem.
  std::vector<ValueProblem> read(Object& target, const std::string& text, bool whole = false) {
    std::vector<ValueProblem> problems;
    ValueReader reader(names_, problems, whole);
    reader.read_object_fields(target, Json::parse(text), "/c");
    return problems;
  }

  World world_;
  GameObject* a_ = nullptr;
  GameObject* plain_ = nullptr;
  Probe* probe_ = nullptr;
  Sample sample_;
  Names names_;
};

TEST_F(ValueJsonTest, EveryKindReadsAndWritesBackTheSameData) {
  const std::string data = R"({
    "b": true, "i": -7, "f": 0.1, "d": 0.125, "s": "tab\t\"quote\" ключ",
    "v2": [1.5, -2], "v3": [1, 2, 3], "q": [0, 90, 0], "c": [1, 0.5, 0.25, 1],
    "go": "@plain", "other": "@a:Probe", "sample": "sample:S", "mode": "Run",
    "ev": [{"target": "@a:Probe", "method": "SetInt", "arg": 4}, {"target": "@a", "method": "Ping"}],
    "ints": [3, 1, 2], "point": {"x": 5, "items": ["@a", null]},
    "points": [{"x": 1, "items": []}]
  })";
  // Stops here on any problem, since items[0] below exists only if the array was read.
  ASSERT_TRUE(read(*probe_, data).empty());
  EXPECT_EQ(probe_->s, "tab\t\"quote\" ключ");
  EXPECT_EQ(probe_->go.get(), plain_);
  EXPECT_EQ(probe_->mode, Mode::Run);
  EXPECT_EQ(probe_->point.items[0].get(), a_);
  EXPECT_NEAR(probe_->q.y, Quat::euler(0, 90, 0).y, 1e-6);
  // Runs both bindings: SetInt receives 4, and Ping is found on the Probe of "@a" although the
  // data names only the object.
  probe_->ev.invoke();
  EXPECT_EQ(probe_->last, 4);
  EXPECT_EQ(probe_->pinged, 1);

  Json written = write_object_fields(*probe_, names_);
  Json expected = Json::parse(data);
  // An ordered_json object compares its keys in order too. Equality also needs "f" written as 0.1,
  // not as the widened float 0.10000000149, the binding without an argument written without "arg",
  // and its target kept as "@a".
  EXPECT_EQ(written, expected) << written.dump(1);

  // And what was written reads into a fresh component unchanged.
  auto& copy = world_.create_object("B").add_component<Probe>();
  ASSERT_TRUE(read(copy, written.dump()).empty());
  EXPECT_EQ(write_object_fields(copy, names_), written);
}

TEST_F(ValueJsonTest, AlternativeFormsAreAccepted) {
  ASSERT_TRUE(read(*probe_, R"({"i": 4.0, "v3": {"x": 1, "y": 2, "z": 3},
                                "q": [0, 0.7071068, 0, 0.7071068], "c": "#ff8000",
                                "other": "@a"})")
                  .empty());
  EXPECT_EQ(probe_->i, 4);
  EXPECT_EQ(probe_->v3, Vec3(1, 2, 3));
  // Four numbers are quaternion components, three are Euler angles in degrees. Here y and w are
  // both 0.7071068, the sine and cosine of 45, half of the 90 degree turn.
  EXPECT_NEAR(probe_->q.euler_angles().y, 90, 1e-3);
  // Hex 80 is 128, hence 128/255 for green, and a colour without alpha gets 1.
  EXPECT_EQ(probe_->c, (Color{1, 128 / 255.0f, 0, 1}));
  EXPECT_EQ(probe_->other.get(), probe_);  // an object stands for its component of that type
}

TEST_F(ValueJsonTest, BadValuesAreReportedWithPointerAndSentence) {
  struct Case {
    std::string json;
    std::string pointer;
    std::string message;
  };
  // Each case holds a single mistake and must give a single problem. The pointer goes as deep as
  // the data allows: a wrong method name points at "/c/ev/0/method", but a missing "target" points
  // at the entry, as there is no value to point at. For ranges, 30000000000 exceeds an int and
  // 1e39 exceeds the largest float, about 3.4e38.
  const std::vector<Case> cases = {
      {R"({"i": "3"})", "/c/i", "\"i\" of Probe must be a whole number, not the text \"3\"."},
      {R"({"i": 2.5})", "/c/i", "\"i\" of Probe must be a whole number, not 2.5."},
      {R"({"i": 30000000000})", "/c/i",
       "\"i\" of Probe must be a whole number from -2147483648 to 2147483647, not 30000000000."},
      {R"({"f": true})", "/c/f", "\"f\" of Probe must be a number, not true."},
      {R"({"f": 1e39})", "/c/f",
       "\"f\" of Probe is too large for a number of single precision (1e+39)."},
      {R"({"b": 1})", "/c/b", "\"b\" of Probe must be true or false, not 1."},
      {R"({"s": null})", "/c/s", "\"s\" of Probe must be a string, not null."},
      {R"({"v3": [1, 2]})", "/c/v3",
       "\"v3\" of Probe must be a 3D vector [x, y, z], not an array of 2 entries."},
      {R"({"v2": {"x": 1, "q": 2}})", "/c/v2",
       "\"v2\" of Probe must be a 2D vector [x, y], not an object."},
      {R"({"q": [0, 0, 0, 0]})", "/c/q",
       "\"q\" of Probe is a quaternion of length zero, which is no rotation."},
      {R"({"c": "#ff00zz"})", "/c/c",
       "\"c\" of Probe must be a colour ([r, g, b], [r, g, b, a] or \"#rrggbb\"), not the text "
       "\"#ff00zz\"."},
      {R"({"mode": "Fly"})", "/c/mode",
       "\"mode\" of Probe must be one of \"Walk\" or \"Run\", not the text \"Fly\"."},
      {R"({"mode": 1})", "/c/mode", "\"mode\" of Probe must be one of \"Walk\" or \"Run\", not 1."},
      {R"({"go": "plain"})", "/c/go",
       "\"go\" of Probe must be a reference such as \"@id\", \"@id:Type\" or \"clip:Name\", or "
       "null, not the text \"plain\"."},
      {R"({"go": "@nope"})", "/c/go",
       "\"go\" of Probe refers to \"@nope\", but nothing is called @nope."},
      {R"({"other": "@plain"})", "/c/other",
       "\"other\" of Probe takes a Probe, but the object \"@plain\" has no component that is one."},
      {R"({"other": "sample:S"})", "/c/other",
       "\"other\" of Probe takes a Probe, but \"sample:S\" is a Sample."},
      {R"({"go": "@a:Probe"})", "/c/go",
       "\"go\" of Probe takes a GameObject, but \"@a:Probe\" is a Probe."},
      {R"({"ints": [1, "x"]})", "/c/ints/1",
       "Entry 1 of \"ints\" of Probe must be a whole number, not the text \"x\"."},
      {R"({"point": {"x": 1, "y": 2}})", "/c/point/y",
       "\"point\" of Probe has no field named \"y\"."},
      {R"({"points": [{"x": "1"}]})", "/c/points/0/x",
       "\"x\" of entry 0 of \"points\" of Probe must be a whole number, not the text \"1\"."},
      {R"({"sped": 2})", "/c/sped", "Probe has no field named \"sped\"."},
      {R"({"ev": {"target": "@a"}})", "/c/ev",
       "\"ev\" of Probe must be a list of method bindings such as [{\"target\": \"@id\", "
       "\"method\": \"Name\"}], not an object."},
      {R"({"ev": [{"target": "@a", "method": "Nope"}]})", "/c/ev/0/method",
       "Entry 0 of \"ev\" of Probe calls \"Nope\", but no component of \"@a\" has a method of that "
       "name."},
      {R"({"ev": [{"target": "@a:Probe", "method": "Nope"}]})", "/c/ev/0/method",
       "Entry 0 of \"ev\" of Probe calls \"Nope\", but Probe has no method of that name."},
      {R"({"ev": [{"target": "@a:Probe", "method": "SetInt", "arg": "x"}]})", "/c/ev/0/arg",
       "Entry 0 of \"ev\" of Probe passes the text \"x\" to Probe.SetInt, which takes a whole "
       "number."},
      {R"({"ev": [{"target": "@a:Probe", "method": "Ping", "arg": 1}]})", "/c/ev/0/arg",
       "Entry 0 of \"ev\" of Probe passes 1 to Probe.Ping, which takes no argument."},
      {R"({"ev": [{"target": "@gone", "method": "Ping"}]})", "/c/ev/0/target",
       "Entry 0 of \"ev\" of Probe refers to \"@gone\", but nothing is called @gone."},
      {R"({"ev": [{"method": "Ping"}]})", "/c/ev/0",
       "Entry 0 of \"ev\" of Probe needs both \"target\" and \"method\"."},
  };
  for (const auto& c : cases) {
    auto problems = read(*probe_, c.json);
    // An assertion, because problems[0] is read next; a wrong count ends the test with the later
    // cases not run.
    ASSERT_EQ(problems.size(), 1u) << c.json;
    EXPECT_EQ(problems[0].pointer, c.pointer) << c.json;
    EXPECT_EQ(problems[0].message, c.message) << c.json;
  }
}

TEST_F(ValueJsonTest, EveryProblemOfAnEntryIsReported) {
  auto problems = read(*probe_, R"({"i": "x", "f": "y", "nope": 1, "ints": ["a", "b"]})");
  std::vector<std::string> pointers;
  for (auto& p : problems) pointers.push_back(p.pointer);
  // The order counts: problems follow the data, with the unknown key reported between its
  // neighbours, and a bad array entry does not stop the next from being checked.
  EXPECT_EQ(pointers,
            (std::vector<std::string>{"/c/i", "/c/f", "/c/nope", "/c/ints/0", "/c/ints/1"}));
}

TEST_F(ValueJsonTest, WholeEntriesMustSetRequiredFieldsAndMatchParallelArrays) {
  auto& strict = plain_->add_component<Strict>();
  struct Case {
    std::string json;
    bool whole;
    std::vector<std::string> messages;
  };
  // A missing required field is a problem only when the entry is whole, whereas an explicit null
  // is one either way. Likewise three entries in "a" against none in "b" pass when only "a" is
  // being set.
  const std::vector<Case> cases = {
      {R"({"a": [1], "b": [2]})", true, {"Strict needs \"target\" to be set."}},
      {R"({"target": null})", true, {"\"target\" of Strict is required but empty."}},
      {R"({"target": "@a", "a": [1, 2], "b": [3]})",
       true,
       {"The arrays \"a\" (2 entries) and \"b\" (1 entry) of Strict run parallel and must have "
        "the same length."}},
      {R"({"target": "@a", "a": [1, 2], "b": [3, 4]})", true, {}},
      // A change of one field is not a whole entry: other fields keep their values unchecked.
      {R"({"a": [1, 2, 3]})", false, {}},
      {R"({"target": null})", false, {"\"target\" of Strict is required but empty."}},
  };
  for (const auto& c : cases) {
    // All cases share one component, so the arrays are emptied to keep lengths from an earlier
    // case out of the parallel check. The target is left as it was.
    strict.a.clear();
    strict.b.clear();
    std::vector<std::string> messages;
    for (auto& p : read(strict, c.json, c.whole)) messages.push_back(p.message);
    EXPECT_EQ(messages, c.messages) << c.json;
  }
}

TEST(ValueJson, PointersEscapeTheirKeys) {
  // The tilde must not be escaped after the slash in a second pass: "b/c~d" would first become
  // "b~1c~d" and then "b~01c~0d", which names another key.
  EXPECT_EQ(pointer_append("/a", "b/c~d"), "/a/b~1c~0d");
  // The empty pointer is the document's root, so the first step from it gives "/3".
  EXPECT_EQ(pointer_append("", std::size_t{3}), "/3");
}

TEST(ValueJson, ReferenceTextForms) {
  // Only the shape is judged, with no lookup. A name may hold a space, but the kind must be in
  // lower case letters, which keeps ordinary text such as "12:30" from passing as a reference.
  for (auto t : {"@a", "@a:Door", "clip:Door", "asset:GameData", "sprite:Lock Icon"})
    EXPECT_TRUE(is_reference_text(t)) << t;
  for (auto t : {"", "@", "door", "Clip:Door", ":x", "clip:", "12:30"})
    EXPECT_FALSE(is_reference_text(t)) << t;
}

}  // namespace

/*
 * Checks the script parser alone, with no world or runner behind it. Good lines go through a
 * helper that reports any error and hands back the command, so each check can look at one field.
 * Bad lines sit in a table beside the exact message expected, which makes the wording part of what
 * is tested. Together the cases fix the defaults, the splitting of targets and the way values are
 * typed.
 */
#include "apps/sim/script.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace engine::sim;
using Kind = Command::Kind;

namespace {

// The line number is fixed at 7 so that a test can see it arrive in Command::line. When parsing
// fails, the default Command keeps the test going after the failure is recorded; its kind is Quit.
Command parse_ok(const std::string& line) {
  ParsedLine p = parse_line(line, 7);
  EXPECT_EQ(p.error, "") << line;
  EXPECT_TRUE(p.command.has_value()) << line;
  return p.command.value_or(Command{});
}

TEST(Script, BlankAndCommentLinesAreNothing) {
  // The lone "\r" is what an empty line of a CRLF file looks like once it is split at "\n".
  // Neither a command nor an error may come back, since a script may hold such lines anywhere.
  for (const char* line : {"", "   ", "# a comment", "  \t# indented comment", "\r"}) {
    ParsedLine p = parse_line(line, 1);
    EXPECT_FALSE(p.command) << line;
    EXPECT_EQ(p.error, "") << line;
  }
}

TEST(Script, CommentsEndOutsideStringsAtTheStartOfAWord) {
  // The blank before '#' stays in the result; parse_line trims it afterwards.
  EXPECT_EQ(strip_comment("run 1 # then stop"), "run 1 ");
  EXPECT_EQ(strip_comment(R"(set Text.text "#1 # not a comment")"),
            R"(set Text.text "#1 # not a comment")");
  // The escaped quote must not close the string. If it did, the quote after b would open a new one
  // and the real comment would be kept.
  EXPECT_EQ(strip_comment(R"(set T.s "a\"b" # c)"), R"(set T.s "a\"b" )");
  // No blank comes before this '#', so it belongs to the object's name.
  EXPECT_EQ(strip_comment("click Button#2"), "click Button#2");
}

TEST(Script, CommandsAndTheirArguments) {
  Command c = parse_ok("start");
  EXPECT_EQ(c.kind, Kind::Start);
  EXPECT_EQ(c.text, "");
  EXPECT_EQ(c.line, 7);
  EXPECT_EQ(parse_ok("start MainMenu").text, "MainMenu");
  EXPECT_EQ(parse_ok("run 2.5").seconds, 2.5);
  EXPECT_EQ(parse_ok("frames 10").frames, 10);
  EXPECT_EQ(parse_ok(R"(click "Play Button")").text, "Play Button");
  c = parse_ok(R"(goto "Front Door")");
  EXPECT_EQ(c.kind, Kind::Goto);
  EXPECT_EQ(c.text, "Front Door");
  EXPECT_EQ(c.seconds, 30);  // the default limit
  EXPECT_EQ(parse_ok("goto Chest 12.5").seconds, 12.5);
  c = parse_ok("face Lamp");
  EXPECT_EQ(c.kind, Kind::Face);
  EXPECT_EQ(c.text, "Lamp");

  c = parse_ok("call GameManager.ChangeScene MainMenu");
  EXPECT_EQ(c.kind, Kind::Call);
  EXPECT_EQ(c.target.kind, Target::Kind::Component);
  EXPECT_EQ(c.target.object, "");
  EXPECT_EQ(c.target.type, "GameManager");
  EXPECT_EQ(c.target.member, "ChangeScene");
  // MainMenu is not valid JSON, so it falls back to a string; the 3 in the next case is valid and
  // stays a number.
  EXPECT_EQ(*c.value, Json("MainMenu"));
  // The quotes wrap the whole target, not just the object's name, because the target is read as a
  // single word.
  c = parse_ok(R"(call "Main Camera:Door.SetLevel" 3)");
  EXPECT_EQ(c.target.object, "Main Camera");
  EXPECT_EQ(c.target.type, "Door");
  EXPECT_EQ(*c.value, Json(3));
  EXPECT_EQ(*parse_ok(R"(call A.B "two words")").value, Json("two words"));
  // Gives the same value as the quoted form above: the rest of the line is taken whole, not split
  // into arguments.
  EXPECT_EQ(*parse_ok("call A.B two words").value, Json("two words"));
  // An absent argument leaves `value` empty, which differs from an empty string as the argument.
  EXPECT_FALSE(parse_ok("call Door.Open").value);

  // The blanks inside the object do not split it, since everything after the target goes to the
  // JSON parser at once.
  c = parse_ok(R"(set Player:Door.speed {"x": [1, 2]})");
  EXPECT_EQ(c.target.object, "Player");
  EXPECT_EQ(c.target.member, "speed");
  EXPECT_EQ((*c.value)["x"][1], 2);
  c = parse_ok("set asset:GameData.LevelCompleted 3");
  EXPECT_EQ(c.target.kind, Target::Kind::Asset);
  EXPECT_EQ(c.target.asset, "asset:GameData");
  EXPECT_EQ(c.target.member, "LevelCompleted");

  // The key is read as a quoted word and the value as JSON, so both lose their outer quotes and
  // the inner escapes are resolved.
  c = parse_ok(R"(setting "key with spaces" "a \"quoted\" value")");
  EXPECT_EQ(c.text, "key with spaces");
  EXPECT_EQ(*c.value, Json("a \"quoted\" value"));
  EXPECT_EQ(*parse_ok("setting volume 0.5").value, Json(0.5));
  EXPECT_EQ(parse_ok("settings").kind, Kind::Settings);

  c = parse_ok("dump object Door");
  EXPECT_EQ(c.target.kind, Target::Kind::Object);
  EXPECT_EQ(c.target.object, "Door");
  c = parse_ok("dump asset:GameData");
  EXPECT_EQ(c.target.kind, Target::Kind::Asset);
  c = parse_ok("dump Hud:UIManager");
  EXPECT_EQ(c.target.object, "Hud");
  EXPECT_EQ(c.target.type, "UIManager");

  c = parse_ok("key down Escape");
  EXPECT_TRUE(c.down);
  EXPECT_EQ(c.text, "Escape");
  c = parse_ok("pointer up 10 20.5");
  EXPECT_FALSE(c.down);
  // 20.5 has an exact float form, so comparing for equality holds after the narrowing from double.
  EXPECT_EQ(c.point, Vec2(10, 20.5f));
  // The comment is removed before words are counted; otherwise "# done" would count as arguments,
  // which quit refuses.
  EXPECT_EQ(parse_ok("quit # done").kind, Kind::Quit);

  c = parse_ok(R"(until "LEVEL Failked")");
  EXPECT_EQ(c.kind, Kind::Until);
  EXPECT_EQ(c.text, "LEVEL Failked");
  // The default wait, which is separate from the 30 seconds of goto.
  EXPECT_EQ(c.seconds, 60);
  EXPECT_EQ(parse_ok("until HELLOOO 2.5").seconds, 2.5);
  c = parse_ok("play 6");
  EXPECT_EQ(c.kind, Kind::Play);
  // Play has no field of its own for the level and shares `frames`.
  EXPECT_EQ(c.frames, 6);
}

TEST(Script, MalformedLinesSayWhatIsWrong) {
  // Kept in one place because four cases below expect it: a missing text, a negative limit, a
  // limit that is not a number and one argument too many.
  const std::string kUntil =
      "until takes a text (in quotes if it has spaces) and at most a number of seconds, 0 or more";
  // The two JSON cases for set quote the library's own wording after the fixed prefix, so they
  // depend on how it phrases its errors. "set Door.speed 1e400" is well-formed JSON but too large
  // for a double, which reaches the same handler through a different exception.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"jump 3", "unknown command \"jump\""},
      {"run", "run takes one number of seconds, 0 or more"},
      {"run -1", "run takes one number of seconds, 0 or more"},
      {"run 1 2", "run takes one number of seconds, 0 or more"},
      {"run soon", "run takes one number of seconds, 0 or more"},
      {"frames 1.5", "frames takes one whole number, 0 or more"},
      {"start A B", "start takes at most one scene name"},
      {"click", "click takes one object name (in quotes if it has spaces)"},
      {"click \"open", "a quoted name is not closed"},
      {"goto", "goto takes one object name and at most a number of seconds"},
      {"goto Chest soon", "goto takes one object name and at most a number of seconds"},
      {"goto Chest -1", "goto takes one object name and at most a number of seconds"},
      {"goto Chest 1 2", "goto takes one object name and at most a number of seconds"},
      {"face", "face takes one object name (in quotes if it has spaces)"},
      {"face A B", "face takes one object name (in quotes if it has spaces)"},
      {"call Door", "expected [OBJECT:]TYPE.MEMBER or asset:NAME.FIELD, not \"Door\""},
      {"call :Door.Open", "expected [OBJECT:]TYPE.MEMBER, not \":Door.Open\""},
      {"call asset:GameData.Save", "call works on components, not assets"},
      {"call Door.Open [1]", "a method argument must be true, false, a number or a string"},
      {"set Door.speed", "set needs a JSON value after the target"},
      {"set Door.speed {nope",
       "the value is not valid JSON: parse error at line 1, column 3: "
       "syntax error while parsing object key - invalid literal; last "
       "read: '{no'; expected string literal"},
      {"set Door.speed 1e400", "the value is not valid JSON: number overflow parsing '1e400'"},
      {"setting key", "setting needs a JSON value after the key"},
      {"setting key true",
       "a setting is a JSON string, a whole number that fits 32 bits, or a number"},
      {"setting key 3000000000",
       "a setting is a JSON string, a whole number that fits 32 bits, or a number"},
      {"settings now", "settings takes nothing"},
      {"dump", "dump takes [OBJECT:]TYPE, asset:NAME or object NAME"},
      {"dump object", "dump object takes one object name"},
      {"dump A B", "dump takes [OBJECT:]TYPE, asset:NAME or object NAME"},
      {"key press Escape", "key takes down or up and a key name"},
      {"pointer down 10", "pointer takes down or up and two numbers, X and Y in pixels"},
      {"quit now", "quit takes nothing"},
      {"until", kUntil},
      {"until A -1", kUntil},
      {"until A soon", kUntil},
      {"until A 1 2", kUntil},
      {"play", "play takes one level number, 1 or more"},
      {"play 0", "play takes one level number, 1 or more"},
      {"play 1.5", "play takes one level number, 1 or more"},
  };
  for (const auto& [line, error] : cases) {
    // The number 3 appears in none of the expected messages: parse_line stores the number only in
    // a command, so whoever reports an error has to add the line itself.
    ParsedLine p = parse_line(line, 3);
    EXPECT_FALSE(p.command) << line;
    EXPECT_EQ(p.error, error) << line;
  }
}

}  // namespace

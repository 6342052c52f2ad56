// The scenario language of the headless runner: one command per line, '#' starts a comment.
// Parsing is separate from running so that a malformed line is caught with its number before
// anything runs, and so that other apps can run the same scripts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/math.h"
#include "engine/scene/value_json.h"

namespace engine::sim {

// What a call, set or dump is aimed at.
struct Target {
  enum class Kind { Component, Asset, Object };
  Kind kind = Kind::Component;
  std::string object;  // Component: the object's name (empty: any); Object: its name
  std::string type;    // Component: the component type
  std::string asset;   // Asset: the key, such as "asset:GameData"
  std::string member;  // Call: the method; Set: the field
};

struct Command {
  enum class Kind {
    Start,
    Run,
    Frames,
    Click,
    Call,
    Set,
    Setting,
    Settings,
    Dump,
    Key,
    Pointer,
    Until,
    Play,
    Goto,
    Face,
    Quit
  };
  Kind kind = Kind::Quit;
  int line = 0;
  // Start: the scene (empty: the first); Click, Goto, Face: the object; Setting, Key: the name;
  // Until: the text looked for
  std::string text;
  double seconds = 0;       // Run; Goto: the most it may take; Until: the most it may wait
  std::int64_t frames = 0;  // Frames; Play: the level
  Target target;
  std::optional<Json> value;  // Call: the argument; Set, Setting: the value
  bool down = false;          // Key, Pointer
  Vec2 point;                 // Pointer, in screen pixels
};

struct ParsedLine {
  std::optional<Command> command;  // none for a blank or comment line, or on error
  std::string error;               // set when the line is malformed
};

// Parses one script line (`number` counts from 1).
ParsedLine parse_line(std::string_view line, int number);

// The line without its comment: '#' at the start of a word, outside a quoted string.
std::string_view strip_comment(std::string_view line);

}  // namespace engine::sim

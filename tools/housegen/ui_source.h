// The menu and HUD scenes' source form: scene files written as JSON with reusable widgets.
// A widget is object data whose values may be "$param" (the whole value, of any type, taken
// from the instance; a key or list entry whose parameter is not given and has no default is
// left out) or contain "${param}" inside a string. An instance names the widget with "use",
// gives its parameters as its other keys, and may patch the result with "with". A list of
// objects may splice in another source file's objects with {"insert": "parts/file.json"}.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tools/housegen/house_source.h"
#include "tools/housegen/json_writer.h"

namespace housegen {

// Widgets by name: {"about": "what it is", "params": {"p": default-or-null, ...}, "object": {...}}.
struct Widgets {
  Json byName = Json::object();
};

// Adds the widgets of a "widgets" object; a name defined twice is a problem.
void add_widgets(Widgets& widgets, const Json& defs, const std::string& file,
                 std::vector<SourceProblem>& problems);

// Reads an included file's objects, by path relative to the ui folder; null when unreadable.
using InsertReader = std::function<const Json*(const std::string& path)>;

// Expands one scene source ({"widgets": {...}, "objects": [...], "templates": [...]}) into the
// scene data the engine loads.
Json expand_scene(const Json& source, const Widgets& shared, const InsertReader& insert,
                  const std::string& file, std::vector<SourceProblem>& problems);

// Every scene the ui folder's sources give, by path relative to the content folder.
std::map<std::string, std::string> generate_ui(const std::string& content_dir,
                                               std::vector<SourceProblem>& problems);

}  // namespace housegen

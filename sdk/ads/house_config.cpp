/*
 * Turns the house-ad JSON into a HouseAdConfig and answers lookups on it. load() reads the text
 * and hands it to parse(), which has the JSON library build a document and then lets read_config()
 * walk it section by section. The read helpers carry a JSON pointer along, so a ConfigError thrown
 * at any depth says where the fault sits; parse() catches it and returns nothing, so no half-read
 * config gets out. Absent optional keys keep the structs' defaults, while unknown keys are errors.
 * apply_overrides() works on a finished config and bends rates and times into range instead of
 * refusing them.
 */
#include "sdk/ads/house_config.h"

#include <algorithm>
#include <fstream>
#include <initializer_list>
#include <set>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace sdk::ads {
namespace {

using nlohmann::json;

// A fault in the data, with the JSON pointer where it sits.
struct ConfigError : std::runtime_error {
  // The leading # does double duty: with an empty pointer it still marks the root, as in "#:
  // expected an object", and load() looks for it to decide how to join the file path.
  ConfigError(const std::string& pointer, const std::string& what)
      : std::runtime_error("#" + pointer + ": " + what) {}
};

std::string child(const std::string& pointer, std::string_view key) {
  return pointer + "/" + std::string(key);
}
std::string child(const std::string& pointer, std::size_t index) {
  return pointer + "/" + std::to_string(index);
}

// Runs before the fields of an object are read. It rejects keys outside the list, so a misspelt
// optional key is reported instead of silently leaving its default; a missing key is not its
// concern.
void expect_object(const json& j, const std::string& pointer,
                   std::initializer_list<std::string_view> keys) {
  if (!j.is_object()) throw ConfigError(pointer, "expected an object");
  for (auto& [key, value] : j.items()) {
    if (std::find(keys.begin(), keys.end(), key) == keys.end())
      throw ConfigError(child(pointer, key), "unknown key");
  }
}

// Absence gives the fallback, but a key that is present with null or another type is an error.
// Callers that need a value test for the empty string themselves.
std::string read_string(const json& j, std::string_view key, const std::string& pointer,
                        std::string fallback = {}) {
  auto it = j.find(key);
  if (it == j.end()) return fallback;
  if (!it->is_string()) throw ConfigError(child(pointer, key), "expected a string");
  return it->get<std::string>();
}

// Both bounds are inclusive and are checked only on a value from the document, not on the
// fallback.
double read_number(const json& j, std::string_view key, const std::string& pointer, double fallback,
                   double min, double max) {
  auto it = j.find(key);
  if (it == j.end()) return fallback;
  if (!it->is_number()) throw ConfigError(child(pointer, key), "expected a number");
  double v = it->get<double>();
  if (v < min || v > max) {
    std::ostringstream os;
    os << "expected a number from " << min << " to " << max;
    throw ConfigError(child(pointer, key), os.str());
  }
  return v;
}

// A missing format arrives here as an empty name, which parse_format() matches to nothing, so the
// key is mandatory without a test of its own.
AdFormat read_format(const json& j, const std::string& pointer) {
  std::string name = read_string(j, "format", pointer);
  auto format = parse_format(name);
  if (!format)
    throw ConfigError(child(pointer, "format"),
                      "expected \"banner\", \"interstitial\" or \"rewarded\"");
  return *format;
}

engine::Color read_color(const json& j, std::string_view key, const std::string& pointer,
                         engine::Color fallback) {
  auto it = j.find(key);
  if (it == j.end()) return fallback;
  const std::string at = child(pointer, key);
  if (!it->is_array() || (it->size() != 3 && it->size() != 4))
    throw ConfigError(at, "expected [r, g, b] or [r, g, b, a] with values from 0 to 1");
  // Alpha starts opaque and is replaced only by a fourth element: [0, 0.5, 1] becomes 0, 0.5, 1,
  // 1. The size test above keeps the loop inside this array.
  float c[4] = {0, 0, 0, 1};
  for (std::size_t i = 0; i < it->size(); ++i) {
    const json& v = (*it)[i];
    if (!v.is_number() || v.get<double>() < 0 || v.get<double>() > 1)
      throw ConfigError(child(at, i), "expected a number from 0 to 1");
    c[i] = v.get<float>();
  }
  return {c[0], c[1], c[2], c[3]};
}

std::vector<AdUnit> read_units(const json& j, std::string_view key, const std::string& pointer) {
  std::vector<AdUnit> units;
  auto it = j.find(key);
  if (it == j.end()) return units;
  const std::string at = child(pointer, key);
  if (!it->is_array()) throw ConfigError(at, "expected an array");
  // Ids must be unique within one list because find_unit() and find_placement() stop at the first
  // match, which would leave a second entry unreachable.
  std::set<std::string> seen;
  for (std::size_t i = 0; i < it->size(); ++i) {
    const json& u = (*it)[i];
    const std::string p = child(at, i);
    expect_object(u, p, {"id", "format", "reward"});
    AdUnit unit;
    unit.id = read_string(u, "id", p);
    if (unit.id.empty()) throw ConfigError(child(p, "id"), "an id must not be empty");
    if (!seen.insert(unit.id).second) throw ConfigError(child(p, "id"), "duplicate id");
    unit.format = read_format(u, p);
    if (auto r = u.find("reward"); r != u.end()) {
      const std::string rp = child(p, "reward");
      expect_object(*r, rp, {"type", "amount"});
      unit.reward.type = read_string(*r, "type", rp);
      unit.reward.amount = read_number(*r, "amount", rp, 0, 0, 1e12);
    }
    units.push_back(std::move(unit));
  }
  return units;
}

// The fallback is the section's current value, so a key left out keeps the struct's default. The
// first network's key list has no retry, so that field stays at its default of 5 there.
NetworkBehaviour read_behaviour(const json& j, const std::string& pointer,
                                NetworkBehaviour fallback) {
  NetworkBehaviour b;
  b.fill = read_number(j, "fill", pointer, fallback.fill, 0, 1);
  b.latency = read_number(j, "latency", pointer, fallback.latency, 0, 3600);
  b.retry = read_number(j, "retry", pointer, fallback.retry, 0.1, 3600);
  return b;
}

HouseAdConfig read_config(const json& root) {
  HouseAdConfig config;
  expect_object(root, "", {"seed", "first", "tessel", "creatives"});
  // The upper bound is the largest 32-bit unsigned value, which keeps the cast from double
  // defined; a fraction is cut off, so 2.7 seeds with 2.
  config.seed = static_cast<std::uint32_t>(read_number(root, "seed", "", 1, 0, 4294967295.0));

  if (auto it = root.find("first"); it != root.end()) {
    expect_object(*it, "/first", {"fill", "latency", "units"});
    config.first = read_behaviour(*it, "/first", config.first);
    config.units = read_units(*it, "units", "/first");
  }
  if (auto it = root.find("tessel"); it != root.end()) {
    expect_object(*it, "/tessel",
                  {"fill", "latency", "retry", "game_ids", "default_placement", "placements"});
    config.tessel = read_behaviour(*it, "/tessel", config.tessel);
    config.placements = read_units(*it, "placements", "/tessel");
    if (auto ids = it->find("game_ids"); ids != it->end()) {
      if (!ids->is_array()) throw ConfigError("/tessel/game_ids", "expected an array");
      for (std::size_t i = 0; i < ids->size(); ++i) {
        const json& id = (*ids)[i];
        if (!id.is_string() || id.get<std::string>().empty())
          throw ConfigError(child("/tessel/game_ids", i), "expected a non-empty string");
        config.game_ids.push_back(id.get<std::string>());
      }
    }
    // Has to come after the placements, since the name is looked up among them. Leaving it out is
    // accepted and keeps it empty.
    config.default_placement = read_string(*it, "default_placement", "/tessel");
    if (!config.default_placement.empty() && !config.find_placement(config.default_placement))
      throw ConfigError("/tessel/default_placement", "names no placement");
  }
  if (auto it = root.find("creatives"); it != root.end()) {
    if (!it->is_array()) throw ConfigError("/creatives", "expected an array");
    std::set<std::string> seen;
    for (std::size_t i = 0; i < it->size(); ++i) {
      const json& c = (*it)[i];
      const std::string p = child("/creatives", i);
      expect_object(c, p,
                    {"id", "format", "title", "text", "image", "link", "background", "foreground",
                     "seconds"});
      Creative creative;
      creative.id = read_string(c, "id", p);
      if (creative.id.empty()) throw ConfigError(child(p, "id"), "an id must not be empty");
      if (!seen.insert(creative.id).second) throw ConfigError(child(p, "id"), "duplicate id");
      creative.format = read_format(c, p);
      creative.title = read_string(c, "title", p);
      creative.text = read_string(c, "text", p);
      creative.image = read_string(c, "image", p);
      creative.link = read_string(c, "link", p);
      creative.background = read_color(c, "background", p, creative.background);
      creative.foreground = read_color(c, "foreground", p, creative.foreground);
      creative.seconds = read_number(c, "seconds", p, creative.seconds, 0.5, 600);
      config.creatives.push_back(std::move(creative));
    }
  }
  return config;
}

}  // namespace

std::string_view format_name(AdFormat format) {
  switch (format) {
    case AdFormat::Banner:
      return "banner";
    case AdFormat::Interstitial:
      return "interstitial";
    case AdFormat::Rewarded:
      return "rewarded";
  }
  return "banner";
}

// Compares with format_name(), so the spellings live in one place; the match is exact and
// case-sensitive.
std::optional<AdFormat> parse_format(std::string_view name) {
  for (AdFormat f : {AdFormat::Banner, AdFormat::Interstitial, AdFormat::Rewarded})
    if (format_name(f) == name) return f;
  return std::nullopt;
}

// The pointer leads into the units vector and is good only until that vector changes or the config
// is replaced.
const AdUnit* HouseAdConfig::find_unit(std::string_view id) const {
  for (auto& u : units)
    if (u.id == id) return &u;
  return nullptr;
}

const AdUnit* HouseAdConfig::find_placement(std::string_view id) const {
  for (auto& p : placements)
    if (p.id == id) return &p;
  return nullptr;
}

std::vector<const Creative*> HouseAdConfig::creatives_of(AdFormat format) const {
  std::vector<const Creative*> out;
  for (auto& c : creatives)
    if (c.format == format) out.push_back(&c);
  return out;
}

std::optional<HouseAdConfig> HouseAdConfig::parse(std::string_view text, std::string* error) {
  json doc;
  try {
    doc = json::parse(text);
  } catch (const json::exception& e) {  // parse_error, or out_of_range for a number past double
    if (error) *error = std::string("not valid JSON: ") + e.what();
    return std::nullopt;
  }
  try {
    return read_config(doc);
  } catch (const ConfigError& e) {
    if (error) *error = e.what();
  }
  return std::nullopt;
}

std::optional<HouseAdConfig> HouseAdConfig::load(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = path + ": cannot be read";
    return std::nullopt;
  }
  std::ostringstream text;
  text << in.rdbuf();
  std::string inner;
  auto config = parse(text.str(), &inner);
  // A pointer is joined straight to the path, as in house.json#/first/fill, while other messages
  // get a colon and a space, as in house.json: not valid JSON.
  if (!config && error) *error = path + (inner.starts_with('#') ? "" : ": ") + inner;
  return config;
}

void HouseAdConfig::apply_overrides(const Lookup& lookup) {
  if (!lookup) return;
  if (auto v = lookup("ads.seed"); v && *v >= 0) seed = static_cast<std::uint32_t>(*v);
  // One routine serves both networks, so ads.first.retry is looked up as well. An unset key leaves
  // its field alone; a stored fill of 7 becomes 1 and a latency of -3 becomes 0.
  auto apply = [&](NetworkBehaviour& b, std::string_view prefix) {
    std::string p(prefix);
    if (auto v = lookup(p + ".fill")) b.fill = std::clamp(*v, 0.0, 1.0);
    if (auto v = lookup(p + ".latency")) b.latency = std::max(*v, 0.0);
    if (auto v = lookup(p + ".retry")) b.retry = std::max(*v, 0.1);
  };
  apply(first, "ads.first");
  apply(tessel, "ads.tessel");
}

}  // namespace sdk::ads

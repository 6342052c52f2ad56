// nlohmann's ordered_json keeps the members in the order they are written, so the saved text
// reads in the record's own field order rather than alphabetically.
#include "game/online/saved_record.h"

#include <limits>
#include <nlohmann/json.hpp>

namespace game {
namespace {

using Json = nlohmann::ordered_json;

// Reads one whole-number member into `out`; a member of another kind, or out of range, leaves
// `out` alone and says why in `skipped`.
void read_int(const Json& object, const char* name, std::int32_t& out,
              std::vector<std::string>& skipped) {
  const auto it = object.find(name);
  if (it == object.end() || it->is_null()) return;
  if (!it->is_number_integer()) {
    skipped.push_back(std::string("\"") + name + "\" is not a whole number");
    return;
  }
  constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
  const bool fits = it->is_number_unsigned()
                        ? it->get<std::uint64_t>() <= static_cast<std::uint64_t>(kMax)
                        : it->get<std::int64_t>() >= kMin && it->get<std::int64_t>() <= kMax;
  if (!fits) {
    skipped.push_back(std::string("\"") + name + "\" is out of range");
    return;
  }
  out = static_cast<std::int32_t>(it->get<std::int64_t>());
}

}  // namespace

std::string saved_record_text(const GameData& data) {
  Json json = Json::object();
  json["LevelCompleted"] = data.LevelCompleted;
  json["TotalScores"] = data.TotalScores;
  json["Coins"] = data.Coins;
  json["Cash"] = data.Cash;
  json["PlayerName"] =
      data.PlayerName.empty() && !data.SetPlayerName ? Json(nullptr) : Json(data.PlayerName);
  json["SetPlayerName"] = data.SetPlayerName;
  // A name typed on a device can hold bytes that are not UTF-8; they must not stop the save.
  return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

SavedRecord read_saved_record(std::string_view text) {
  Json json = Json::parse(text, nullptr, false);
  if (json.is_discarded()) throw SavedRecordError("the saved record is not JSON");
  if (!json.is_object()) throw SavedRecordError("the saved record is not a JSON object");

  SavedRecord record;
  read_int(json, "LevelCompleted", record.LevelCompleted, record.skipped);
  read_int(json, "TotalScores", record.TotalScores, record.skipped);
  read_int(json, "Coins", record.Coins, record.skipped);
  read_int(json, "Cash", record.Cash, record.skipped);
  if (const auto it = json.find("PlayerName"); it != json.end() && !it->is_null()) {
    if (it->is_string())
      record.PlayerName = it->get<std::string>();
    else
      record.skipped.push_back("\"PlayerName\" is not text");
  }
  if (const auto it = json.find("SetPlayerName"); it != json.end() && !it->is_null()) {
    if (it->is_boolean())
      record.SetPlayerName = it->get<bool>();
    else
      record.skipped.push_back("\"SetPlayerName\" is not true or false");
  }
  return record;
}

}  // namespace game

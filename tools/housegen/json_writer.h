// Writes generated scene data so that a person can still read a diff of it: a value that fits
// on one line stays on one line (vectors, small components), larger ones open up one entry per
// line with two-space indentation.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace housegen {

using Json = nlohmann::ordered_json;

std::string write_json(const Json& value, std::size_t width = 100);

}  // namespace housegen

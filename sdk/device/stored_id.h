// Ids that are made once and then kept in a file of the data directory.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace sdk::device {

// 128 random bits as 32 lowercase hex digits.
std::string random_id();

// The id kept in `path`: `prefix` followed by 32 lowercase hex digits. When the file is missing
// or holds anything else, a new id is made and stored (atomically) in its place.
std::string load_or_create_id(const std::filesystem::path& path, std::string_view prefix = {});

}  // namespace sdk::device

// Ids that are made once and then kept in a file of the data directory.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace sdk::device {

// 128 random bits as 32 lowercase hex digits.
std::string random_id();

// The id kept in `path`: `prefix` followed by 32 lowercase hex digits, written atomically, with
// a copy beside it (`path` + ".copy"). A damaged or missing file is restored from the copy (and
// the other way round), which the log reports; a new id is made only when neither holds one, so
// that an id once made keeps its account. Temporaries left by a writer that died are removed.
std::string load_or_create_id(const std::filesystem::path& path, std::string_view prefix = {});

// Where the copy of the id in `path` is kept.
std::filesystem::path id_copy_path(const std::filesystem::path& path);

}  // namespace sdk::device

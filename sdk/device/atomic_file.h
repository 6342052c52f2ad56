// Small files that must never be seen half-written: the contents go to a temporary file beside
// the target, are flushed to disk, and the temporary is renamed over the target.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace sdk::device {

// Throws std::system_error (naming the path) when the file cannot be written; the old contents,
// if any, are then left as they were.
void write_file_atomically(const std::filesystem::path& path, std::string_view contents);

// Removes the temporaries of `path` that write_file_atomically left behind in a process that is
// gone (one still running may be writing its own). Returns how many were removed.
int remove_stale_temporaries(const std::filesystem::path& path);

// The whole file, or nullopt when it does not exist or cannot be read.
std::optional<std::string> read_file(const std::filesystem::path& path);

}  // namespace sdk::device

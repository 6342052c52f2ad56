// Checks on the texts that players and clients send: valid UTF-8, a length in characters and no
// control characters. Anything stored must pass them, so every stored text can go out as JSON.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace service {

// Code points in `text`, or nullopt when it is not valid UTF-8 (overlong forms, surrogates and
// values past U+10FFFF are invalid).
std::optional<std::size_t> utf8_length(std::string_view text);

// C0 controls, DEL and C1 controls. `text` must be valid UTF-8.
bool has_control_characters(std::string_view text);

// The reason `text` (called `what` in the message) breaks the rules, or nullopt when it keeps them.
std::optional<std::string> check_text(std::string_view text, std::string_view what,
                                      std::size_t min_length, std::size_t max_length);

}  // namespace service

// Server keys and what is made with them: signed session tickets that any instance holding the
// key can check without shared memory, and keyed hashes of login identifiers, so that a copy of
// the database alone names no device or account id that could be used to log in.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace service {

// 32 secret bytes. Like SecretKey it has no text form, so it cannot reach a log by accident.
class ServerKey {
 public:
  static constexpr std::size_t kBytes = 32;
  using Bytes = std::array<unsigned char, kBytes>;

  ServerKey() = default;
  explicit ServerKey(const Bytes& bytes) : bytes_(bytes), set_(true) {}
  // 64 hexadecimal digits; surrounding white space is ignored. None for anything else.
  static std::optional<ServerKey> from_hex(std::string_view text);
  static ServerKey random();

  bool empty() const { return !set_; }
  const Bytes& bytes() const { return bytes_; }
  // An independent key for one purpose (`context`: exactly 8 characters).
  ServerKey derive(std::uint64_t id, const char (&context)[9]) const;

 private:
  Bytes bytes_{};
  bool set_ = false;
};

// What a session ticket vouches for.
struct TicketClaims {
  std::int64_t player = 0;      // the account's row
  std::int64_t login = 0;       // the account's login count when the session began
  std::int64_t issued_ms = 0;   // Unix time of signing
  std::int64_t expires_ms = 0;  // 0: never
  std::string title_id;
  std::string player_id;
  bool operator==(const TicketClaims&) const = default;
};

// Tickets are "<claims>.<tag>" in URL-safe base64; the tag is a MAC of the claims under the key.
class TicketSigner {
 public:
  explicit TicketSigner(const ServerKey& key);
  std::string sign(const TicketClaims& claims) const;
  // The claims of a ticket this key signed, or none for anything else (expiry is not checked).
  std::optional<TicketClaims> verify(std::string_view ticket) const;

 private:
  ServerKey key_;
};

// A login identifier as the database keeps it: 64 hex digits of a keyed hash over the title,
// the provider and the identifier.
std::string identifier_hash(const ServerKey& key, std::string_view title_id,
                            std::string_view provider, std::string_view identifier);

// A short check value of a key, stored so that a database opened with another key is noticed.
std::string key_check(const ServerKey& key);

}  // namespace service

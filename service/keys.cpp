/*
 * Turns one 32-byte secret into derived keys, signed session tickets and keyed hashes, all through
 * libsodium. Signing writes the claims as text, authenticates exactly those bytes and joins both
 * parts in base64; verifying undoes this in reverse and reads no claim until the tag has matched.
 * The library must be started before a key is used: most functions do that themselves, while
 * signing and verifying rely on the signer's constructor having done it.
 */
#include "service/keys.h"

#include <sodium.h>

#include <charconv>
#include <stdexcept>
#include <vector>

namespace service {
namespace {

// sodium_init returns 1 when the library is already running, so only a negative result is a
// failure.
void ensure_sodium() {
  // Safe to call from several threads and more than once.
  if (sodium_init() < 0) throw std::runtime_error("the cryptography library cannot start");
}

std::string hex(const unsigned char* data, std::size_t size) {
  // The encoder also writes a terminating NUL, so 16 bytes need 33 characters here and leave 32
  // after the pop.
  std::string out(size * 2 + 1, '\0');
  sodium_bin2hex(out.data(), out.size(), data, size);
  out.pop_back();
  return out;
}

std::string base64(const unsigned char* data, std::size_t size) {
  const int variant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
  std::string out(sodium_base64_encoded_len(size, variant), '\0');
  sodium_bin2base64(out.data(), out.size(), data, size, variant);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

// Decodes at most max_bytes; longer input fails instead of being cut.
std::optional<std::string> unbase64(std::string_view text, std::size_t max_bytes) {
  std::string out(max_bytes, '\0');
  std::size_t length = 0;
  const char* end = nullptr;
  // Given an end pointer, the decoder stops at a foreign character and still reports success, so
  // only the comparison of end with the end of the text refuses trailing rubbish.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                        text.size(), nullptr, &length, &end,
                        sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0 ||
      end != text.data() + text.size())
    return std::nullopt;
  out.resize(length);
  return out;
}

// Reads the number before the next bar and drops both from the text: "42|7|" gives 42 and leaves
// "7|". An empty field, a stray character or an overflow fails and leaves the text as it was.
bool read_int(std::string_view& text, std::int64_t& out) {
  const auto bar = text.find('|');
  if (bar == std::string_view::npos) return false;
  const auto r = std::from_chars(text.data(), text.data() + bar, out);
  if (r.ec != std::errc() || r.ptr != text.data() + bar) return false;
  text.remove_prefix(bar + 1);
  return true;
}

// Bounds the decoded claims. 512 bytes take 683 base64 characters, and the dot and tag add 44, so
// the limit of twice this value on the whole ticket leaves room.
constexpr std::size_t kMaxTicketClaims = 512;

}  // namespace

std::optional<ServerKey> ServerKey::from_hex(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return std::nullopt;
  text = text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
  if (text.size() != kBytes * 2) return std::nullopt;
  Bytes bytes{};
  std::size_t length = 0;
  const char* end = nullptr;
  // Decoding stops quietly at a character that is no hex digit, so the length check is what
  // refuses a gap in the middle.
  if (sodium_hex2bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length,
                     &end) != 0 ||
      length != kBytes)
    return std::nullopt;
  return ServerKey(bytes);
}

ServerKey ServerKey::random() {
  ensure_sodium();
  Bytes bytes{};
  randombytes_buf(bytes.data(), bytes.size());
  return ServerKey(bytes);
}

ServerKey ServerKey::derive(std::uint64_t id, const char (&context)[9]) const {
  // The context's type, char[9], is 8 characters and a NUL, which matches the 8 bytes the
  // derivation reads.
  static_assert(crypto_kdf_CONTEXTBYTES == 8 && crypto_kdf_KEYBYTES == kBytes);
  ensure_sodium();
  Bytes out{};
  crypto_kdf_derive_from_key(out.data(), out.size(), id, context, bytes_.data());
  return ServerKey(out);
}

TicketSigner::TicketSigner(const ServerKey& key) : key_(key) {
  static_assert(crypto_auth_KEYBYTES == ServerKey::kBytes);
  if (key.empty()) throw std::invalid_argument("a ticket signer needs a key");
  ensure_sodium();
}

std::string TicketSigner::sign(const TicketClaims& c) const {
  // Numbers first, so the ids, which may hold any character, end the text.
  std::string claims = "1|" + std::to_string(c.player) + "|" + std::to_string(c.login) + "|" +
                       std::to_string(c.issued_ms) + "|" + std::to_string(c.expires_ms) + "|" +
                       std::to_string(c.title_id.size()) + "|" + c.title_id + c.player_id;
  // The tag covers the raw claims, before base64. Player 42, login 7, times 1000 and 2000, title
  // "CRE|AK" and player id "x" give "1|42|7|1000|2000|6|CRE|AKx"; the 6 tells where the title
  // ends.
  const auto* data = reinterpret_cast<const unsigned char*>(claims.data());
  unsigned char tag[crypto_auth_BYTES];
  crypto_auth(tag, data, claims.size(), key_.bytes().data());
  return base64(data, claims.size()) + "." + base64(tag, sizeof tag);
}

std::optional<TicketClaims> TicketSigner::verify(std::string_view ticket) const {
  // The base64 alphabet has no dot, so the first one is the separator even when an id contains
  // dots.
  const auto dot = ticket.find('.');
  if (dot == std::string_view::npos || ticket.size() > kMaxTicketClaims * 2) return std::nullopt;
  const auto claims = unbase64(ticket.substr(0, dot), kMaxTicketClaims);
  const auto tag = unbase64(ticket.substr(dot + 1), crypto_auth_BYTES);
  // The check below reads a full tag whatever the string's size, so a shorter one must be refused
  // first.
  if (!claims || !tag || tag->size() != crypto_auth_BYTES) return std::nullopt;
  if (crypto_auth_verify(reinterpret_cast<const unsigned char*>(tag->data()),
                         reinterpret_cast<const unsigned char*>(claims->data()), claims->size(),
                         key_.bytes().data()) != 0)
    return std::nullopt;
  // Signed by us, so well formed; it is still read with care.
  std::string_view rest = *claims;
  TicketClaims out;
  std::int64_t version = 0, title_length = 0;
  // The reads run in the order sign() wrote the fields and stop at the first failure. The title
  // length is compared with what is left, which keeps both substr calls in range.
  if (!read_int(rest, version) || version != 1 || !read_int(rest, out.player) ||
      !read_int(rest, out.login) || !read_int(rest, out.issued_ms) ||
      !read_int(rest, out.expires_ms) || !read_int(rest, title_length) || title_length < 0 ||
      static_cast<std::size_t>(title_length) > rest.size())
    return std::nullopt;
  out.title_id = rest.substr(0, static_cast<std::size_t>(title_length));
  out.player_id = rest.substr(static_cast<std::size_t>(title_length));
  return out;
}

std::string identifier_hash(const ServerKey& key, std::string_view title_id,
                            std::string_view provider, std::string_view identifier) {
  static_assert(crypto_generichash_KEYBYTES_MAX >= ServerKey::kBytes);
  ensure_sodium();
  crypto_generichash_state state;
  crypto_generichash_init(&state, key.bytes().data(), key.bytes().size(), 32);
  // Lengths first, so no two different triples hash the same text.
  for (std::string_view part : {title_id, provider, identifier}) {
    // "CREAK", "CustomId" hashes as "5:CREAK8:CustomId", while "CREAKC", "ustomId" becomes
    // "6:CREAKC7:ustomId".
    const std::string length = std::to_string(part.size()) + ":";
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(length.data()),
                              length.size());
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(part.data()),
                              part.size());
  }
  unsigned char out[32];
  crypto_generichash_final(&state, out, sizeof out);
  return hex(out, sizeof out);
}

std::string key_check(const ServerKey& key) {
  ensure_sodium();
  static constexpr unsigned char kLabel[] = "creak key check";
  unsigned char out[16];
  // A keyed hash of a fixed label: the same key gives the same 32 digits, and the key itself is
  // not stored. The label's NUL is left out.
  crypto_generichash(out, sizeof out, kLabel, sizeof kLabel - 1, key.bytes().data(),
                     key.bytes().size());
  return hex(out, sizeof out);
}

}  // namespace service

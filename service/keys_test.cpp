/*
 * Exercises key parsing, ticket signing and identifier hashing, mostly under two fixed keys. Each
 * test first shows what is accepted or stays equal, then changes one thing at a time and expects a
 * refusal or a different result.
 */
#include "service/keys.h"

#include <gtest/gtest.h>

namespace service {
namespace {

const ServerKey kKey = *ServerKey::from_hex(std::string(64, 'a'));
const ServerKey kOtherKey = *ServerKey::from_hex(std::string(64, 'b'));

TEST(ServerKey, ReadsExactlySixtyFourHexDigits) {
  EXPECT_TRUE(ServerKey::from_hex("  " + std::string(64, 'F') + "\n"));
  // The last case has the right length of 64 characters, so it gets past the size check and is
  // refused only because decoding stops at the space.
  for (const std::string& bad :
       {std::string(), std::string(63, 'a'), std::string(66, 'a'), std::string(63, 'a') + "g",
        std::string(32, 'a') + " " + std::string(31, 'a')}) {
    EXPECT_FALSE(ServerKey::from_hex(bad)) << bad;
  }
  EXPECT_NE(ServerKey::random().bytes(), ServerKey::random().bytes());
  EXPECT_NE(kKey.derive(1, "tickets_").bytes(), kKey.derive(2, "tickets_").bytes());
  EXPECT_EQ(kKey.derive(1, "tickets_").bytes(), kKey.derive(1, "tickets_").bytes());
}

TEST(TicketSigner, AcceptsOnlyWhatItsKeySigned) {
  const TicketSigner signer(kKey);
  // The bars and the dot inside the ids show that neither separator can confuse the reader.
  const TicketClaims claims{42, 7, 1000, 2000, "CRE|AK", "0123.ABCD|x"};
  const std::string ticket = signer.sign(claims);
  EXPECT_EQ(signer.verify(ticket), claims);
  EXPECT_FALSE(TicketSigner(kOtherKey).verify(ticket));

  // Every single changed character is noticed, in the claims and in the tag.
  for (std::size_t i = 0; i < ticket.size(); ++i) {
    if (ticket[i] == '.') continue;
    std::string forged = ticket;
    // The replacement always differs from the original. The tag's last character carries only four
    // bits of data, so a change there may touch just the two spare bits, which the decoder also
    // requires to be zero.
    forged[i] = forged[i] == 'A' ? 'B' : 'A';
    EXPECT_FALSE(signer.verify(forged)) << i;
  }
  // These lack a part, or have a tag of the wrong size: one more character decodes to 33 bytes,
  // one fewer cannot fill 32.
  for (const std::string& bad :
       {std::string(), std::string("."), std::string("abc"), ticket.substr(0, ticket.find('.')),
        ticket + "A", ticket.substr(0, ticket.size() - 1)}) {
    EXPECT_FALSE(signer.verify(bad)) << bad;
  }
  EXPECT_THROW(TicketSigner{ServerKey{}}, std::invalid_argument);
}

TEST(IdentifierHash, DependsOnKeyTitleProviderAndIdentifier) {
  const std::string base = identifier_hash(kKey, "CREAK", "CustomId", "device-1");
  EXPECT_EQ(base.size(), 64u);
  EXPECT_EQ(base, identifier_hash(kKey, "CREAK", "CustomId", "device-1"));
  EXPECT_EQ(base.find("device"), std::string::npos);
  for (const std::string& other : {identifier_hash(kOtherKey, "CREAK", "CustomId", "device-1"),
                                   identifier_hash(kKey, "CREAKX", "CustomId", "device-1"),
                                   identifier_hash(kKey, "CREAK", "AndroidDevice", "device-1"),
                                   identifier_hash(kKey, "CREAK", "CustomId", "device-2"),
                                   // a shifted boundary between the parts is a different triple
                                   identifier_hash(kKey, "CREAKC", "ustomId", "device-1")}) {
    EXPECT_NE(other, base);
  }
  EXPECT_NE(key_check(kKey), key_check(kOtherKey));
}

}  // namespace
}  // namespace service

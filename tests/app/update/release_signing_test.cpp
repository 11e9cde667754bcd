/*
 * Runs the signing code on hex strings, checking Ed25519 key derivation, signing and verification,
 * and SHA-256. A published secret, public key and signature tie the functions to known values, and
 * a table of altered inputs built from them shows what verification refuses. A freshly made key
 * pair then takes a message through signing and back through verification, and shows the result
 * failing under a different public key. The tests share constants and helpers but no changing
 * state.
 */
#include "app/update/release_signing.hpp"

#include "tests/support/release_site.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>

namespace vantrel::app {
namespace {

// RFC 8032, section 7.1, test 1: the empty message.
constexpr std::string_view kSecret = "9d68b2611d09c6f951f6cec145ff2f35cd9047342d34e1508eb9f3485dc22c1f";
constexpr std::string_view kPublic = "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a";
constexpr std::string_view kSignature =
    "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b";

// Changes the lowest bit of one hex digit, so 'd' becomes 'c' and '0' becomes '1'. The digit must
// be lower-case hex: for another character find returns npos, and the index would fall outside the
// table.
std::string flip_bit(std::string hex, size_t digit) {
    const char* digits = "0123456789abcdef";
    const int v = static_cast<int>(std::string_view(digits).find(hex[digit]));
    hex[digit] = digits[v ^ 1];
    return hex;
}

// S + L, the same signature with a scalar at or above the group order.
std::string with_order_added(std::string_view signature) {
    // L = 2^252 + 27742317777372353535851937790883648493, little-endian.
    const unsigned char order[32] = {0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7,
                                     0xa2, 0xde, 0xf9, 0xde, 0x14, 0,    0,    0,    0,    0,    0,
                                     0,    0,    0,    0,    0,    0,    0,    0,    0,    0x10};
    // The first 64 digits are R and stay as they are. Only S, the last 64, takes part in the sum.
    std::string out(signature.substr(0, 64));
    unsigned carry = 0;
    for (size_t i = 0; i < 32; ++i) {
        const unsigned s = static_cast<unsigned>(std::stoul(std::string(signature.substr(64 + 2 * i, 2)), nullptr, 16));
        // Adds byte by byte from the lowest up. For kSignature the first step is 0x5f + 0xed =
        // 0x14c, so 4c is written and 1 carried. The top bytes give 0x0b + 0x10 = 0x1b, so no
        // carry is left over at the end.
        const unsigned sum = s + order[i] + carry;
        carry = sum >> 8;
        char byte[3];
        std::snprintf(byte, sizeof byte, "%02x", sum & 0xFF);
        out += byte;
    }
    return out;
}

TEST(ReleaseSigning, MatchesTheRfc8032Vector) {
    EXPECT_EQ(release_public_key(kSecret), kPublic);
    EXPECT_EQ(release_sign(kSecret, ""), kSignature);
    EXPECT_TRUE(verify_release_signature(kPublic, "", kSignature));
}

TEST(ReleaseSigning, VerificationRefusesAnythingButTheRightSignature) {
    const std::string upper_sig = [] {
        std::string s(kSignature);
        for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return s;
    }();
    struct Case {
        std::string name, key, message, signature;
        bool valid;
    };
    const std::string key(kPublic), sig(kSignature);
    // Digit 100 lies in S and digit 3 in R, so the two flipped signatures cover both halves. The
    // length rows miss by one digit on either side of 128 and 64.
    const Case cases[] = {
        {"as given", key, "", sig, true},
        {"blanks and upper case", " " + key + "\n", "", "\t" + upper_sig + " ", true},
        {"a bit of the signature flipped", key, "", flip_bit(sig, 100), false},
        {"a bit of R flipped", key, "", flip_bit(sig, 3), false},
        {"another message", key, "x", sig, false},
        {"another key", flip_bit(key, 0), "", sig, false},
        {"S above the group order", key, "", with_order_added(sig), false},
        {"127 digits", key, "", sig.substr(0, 127), false},
        {"129 digits", key, "", sig + "0", false},
        {"a digit that isn't hex", key, "", "g" + sig.substr(1), false},
        {"an empty signature", key, "", "", false},
        {"128 zeros", key, "", std::string(128, '0'), false},
        {"63-digit key", key.substr(1), "", sig, false},
        {"65-digit key", key + "0", "", sig, false},
    };
    for (const auto& c : cases) EXPECT_EQ(verify_release_signature(c.key, c.message, c.signature), c.valid) << c.name;
}

TEST(ReleaseSigning, SignsOnlyWithA64DigitKey) {
    auto keys = test::make_signing_keys();
    const std::string message = "vantrel-release-v1\n0.8.0\nVantrel-0.8.0.zip\n" + std::string(64, 'a') + "\n";
    auto sig = release_sign("  " + keys.secret + "\n", message);
    ASSERT_TRUE(sig);
    EXPECT_EQ(sig->size(), 128u);
    EXPECT_EQ(release_sign(keys.secret, message), sig) << "Ed25519 is deterministic";
    EXPECT_TRUE(verify_release_signature(keys.pub, message, *sig));
    EXPECT_FALSE(verify_release_signature(kPublic, message, *sig));
    // Putting "x" in place of the first digit keeps the length at 64, so that key can be refused
    // only for its content.
    for (std::string bad : {keys.secret.substr(1), keys.secret + "0", "x" + keys.secret.substr(1), std::string()}) {
        EXPECT_FALSE(release_sign(bad, message)) << bad;
        EXPECT_FALSE(release_public_key(bad)) << bad;
    }
}

TEST(ReleaseSigning, HashesAsSha256) {
    EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(built_in_release_key().size(), 64u);
}

}  // namespace
}  // namespace vantrel::app

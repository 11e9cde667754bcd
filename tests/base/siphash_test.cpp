#include "base/siphash.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace vantrel {
namespace {

// The reference implementation's SipHash-2-4 vectors: key 00..0f, message 00..len-1.
// Lengths on both sides of a whole word, where the word loads meet the tail's bytes.
TEST(SipHash, PublishedVectorsOfTheTwoFourForm) {
    const uint64_t k0 = 0x0706050403020100ull, k1 = 0x0f0e0d0c0b0a0908ull;
    const struct { size_t length; uint64_t want; } cases[] = {
        {0, 0x726fdb47dd0e0e31ull}, {1, 0x74f839c593dc67fdull}, {7, 0xab0200f58b01d137ull},
        {8, 0x93f5f5799a932462ull}, {9, 0x9e0082df0ba9e4b0ull}, {15, 0xa129ca6149be45e5ull},
    };
    for (const auto& c : cases) {
        std::string message;
        for (size_t i = 0; i < c.length; ++i) message.push_back(static_cast<char>(i));
        EXPECT_EQ(detail::siphash_rounds(2, 4, k0, k1, message), c.want) << c.length;
    }
}

}  // namespace
}  // namespace vantrel

// SipHash-1-3 (one compression round, three finalisation rounds), the 64-bit
// keyed hash behind reply keys, reply-set stamps and page fingerprints.
// Callers: the request tracker, the page snapshot cache, the screen dispatcher.
#pragma once
#include <cstdint>
#include <string_view>

namespace vantrel {

uint64_t siphash13(uint64_t k0, uint64_t k1, std::string_view bytes);

// The hash of two 64-bit words, each written as 8 little-endian bytes.
uint64_t siphash13_words(uint64_t k0, uint64_t k1, uint64_t a, uint64_t b);

namespace detail {
// The general form (c compression, d finalisation rounds); 2-4 has published test vectors.
uint64_t siphash_rounds(int c, int d, uint64_t k0, uint64_t k1, std::string_view bytes);
}  // namespace detail

}  // namespace vantrel

/*
 * Mixes the input into four 64-bit words, one 8-byte little-endian word at a time, then folds them
 * into one number. siphash_rounds does the work; siphash13 fixes its round counts, and
 * siphash13_words lays two integers out as 16 bytes first. The result does not depend on the
 * machine's byte order.
 */
#include "base/siphash.hpp"

#include <bit>
#include <cstring>

namespace vantrel {
namespace {

struct State {
    uint64_t v0, v1, v2, v3;
    void round() {
        v0 += v1; v1 = std::rotl(v1, 13); v1 ^= v0; v0 = std::rotl(v0, 32);
        v2 += v3; v3 = std::rotl(v3, 16); v3 ^= v2;
        v0 += v3; v3 = std::rotl(v3, 21); v3 ^= v0;
        v2 += v1; v1 = std::rotl(v1, 17); v1 ^= v2; v2 = std::rotl(v2, 32);
    }
    void compress(uint64_t m, int c) {
        v3 ^= m;
        for (int i = 0; i < c; ++i) round();
        v0 ^= m;
    }
};

// Takes 0 to 7 bytes here, the first lowest: 01 02 gives 0x0201. With n = 0 nothing is read.
uint64_t load_le(const unsigned char* p, size_t n) {
    uint64_t m = 0;
    for (size_t i = 0; i < n; ++i) m |= uint64_t(p[i]) << (8 * i);
    return m;
}

// A whole 8-byte word in one load: pages of hundreds of kilobytes are hashed.
uint64_t load_word(const unsigned char* p) {
    uint64_t m;
    // Copied because p need not be aligned for a 64-bit read.
    std::memcpy(&m, p, sizeof m);
    if constexpr (std::endian::native == std::endian::big) m = std::byteswap(m);
    return m;
}

}  // namespace

namespace detail {
uint64_t siphash_rounds(int c, int d, uint64_t k0, uint64_t k1, std::string_view bytes) {
    State s{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL,
            k0 ^ 0x6c7967656e657261ULL, k1 ^ 0x7465646279746573ULL};
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    size_t i = 0;
    for (; i + 8 <= n; i += 8) s.compress(load_word(p + i), c);
    // This word is hashed even when nothing is left over. For 10 bytes the loop takes 8, the last
    // two fill bits 0 to 15 and the length 10 fills the top byte, so added zero bytes still change
    // the input.
    uint64_t last = load_le(p + i, n - i) | (uint64_t(n & 0xff) << 56);
    s.compress(last, c);
    s.v2 ^= 0xff;
    for (int r = 0; r < d; ++r) s.round();
    return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}
}  // namespace detail

uint64_t siphash13(uint64_t k0, uint64_t k1, std::string_view bytes) {
    return detail::siphash_rounds(1, 3, k0, k1, bytes);
}

uint64_t siphash13_words(uint64_t k0, uint64_t k1, uint64_t a, uint64_t b) {
    unsigned char buf[16];
    for (int i = 0; i < 8; ++i) {
        buf[i] = static_cast<unsigned char>(a >> (8 * i));
        buf[8 + i] = static_cast<unsigned char>(b >> (8 * i));
    }
    return siphash13(k0, k1, std::string_view(reinterpret_cast<const char*>(buf), 16));
}

}  // namespace vantrel

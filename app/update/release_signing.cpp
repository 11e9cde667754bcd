/*
 * Decodes hexadecimal keys and signatures for OpenSSL and encodes what comes back as lower-case
 * hexadecimal. The strict decoder is shared by signing and verifying, so a wrong length or a stray
 * character ends the call before a key is built from it. Signing and deriving the public half both
 * start from the same 32-byte seed, which is why their results fit together. Nothing is kept
 * between calls.
 */
#include "app/update/release_signing.hpp"

#include "base/encoding.hpp"
#include "base/utf8.hpp"

#include <openssl/evp.h>

#include <array>
#include <cstdlib>
#include <memory>

#ifndef VANTREL_RELEASE_PUBLIC_KEY
#define VANTREL_RELEASE_PUBLIC_KEY ""
#endif

namespace vantrel::app {

namespace {

// Frees the OpenSSL key on every return path, so early failures need no clean-up of their own.
struct KeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct MdFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using MdContext = std::unique_ptr<EVP_MD_CTX, MdFree>;

// Both letter cases count: 'b' and 'B' each give 1 + 10 = 11. The -1 must be tested before two
// digits are combined.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Exactly N bytes from the trimmed text, two digits each.
template <size_t N>
std::optional<std::array<unsigned char, N>> decode_hex(std::string_view text) {
    text = trim_white_space(text);
    // The exact length also bounds the reads below: for N = 32 the last index is 2 * 31 + 1 = 63
    // of 64 characters.
    if (text.size() != 2 * N) return std::nullopt;
    std::array<unsigned char, N> out{};
    for (size_t i = 0; i < N; ++i) {
        const int hi = hex_value(text[2 * i]), lo = hex_value(text[2 * i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        // "3f" gives 3 * 16 + 15 = 63; the largest pair, "ff", gives 255 and still fits the byte.
        out[i] = static_cast<unsigned char>(hi * 16 + lo);
    }
    return out;
}

std::string_view as_text(const unsigned char* p, size_t n) { return {reinterpret_cast<const char*>(p), n}; }

// Null stands both for text that doesn't decode and for a key OpenSSL won't build, so callers test
// once.
Key secret_key(std::string_view secret_hex) {
    auto seed = decode_hex<32>(secret_hex);
    if (!seed) return nullptr;
    return Key(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, seed->data(), seed->size()));
}

}  // namespace

std::string_view built_in_release_key() { return VANTREL_RELEASE_PUBLIC_KEY; }

std::string sha256_hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    // Only an allocation failure inside OpenSSL makes this fail.
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr) != 1) std::abort();
    return hex_lower(as_text(digest, size));
}

bool verify_release_signature(std::string_view key_hex, std::string_view message, std::string_view signature_hex) {
    auto key_bytes = decode_hex<32>(key_hex);
    auto signature = decode_hex<64>(signature_hex);
    if (!key_bytes || !signature) return false;
    Key key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key_bytes->data(), key_bytes->size()));
    MdContext ctx(EVP_MD_CTX_new());
    if (!key || !ctx) return false;
    // Ed25519 takes no separate digest: the message itself is signed (no pre-hash).
    if (EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
    // OpenSSL answers 1 for a match, 0 for a mismatch and may answer a negative number for other
    // errors; comparing with 1 keeps those from counting as true.
    return EVP_DigestVerify(ctx.get(), signature->data(), signature->size(),
                            reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
}

std::optional<std::string> release_sign(std::string_view secret_hex, std::string_view message) {
    Key key = secret_key(secret_hex);
    MdContext ctx(EVP_MD_CTX_new());
    if (!key || !ctx) return std::nullopt;
    if (EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) return std::nullopt;
    std::array<unsigned char, 64> signature{};
    // Goes in as the buffer's capacity and comes out as the bytes written: 64, hence 128 digits.
    size_t size = signature.size();
    if (EVP_DigestSign(ctx.get(), signature.data(), &size, reinterpret_cast<const unsigned char*>(message.data()),
                       message.size()) != 1)
        return std::nullopt;
    return hex_lower(as_text(signature.data(), size));
}

std::optional<std::string> release_public_key(std::string_view secret_hex) {
    Key key = secret_key(secret_hex);
    if (!key) return std::nullopt;
    std::array<unsigned char, 32> pub{};
    size_t size = pub.size();
    if (EVP_PKEY_get_raw_public_key(key.get(), pub.data(), &size) != 1) return std::nullopt;
    return hex_lower(as_text(pub.data(), size));
}

}  // namespace vantrel::app

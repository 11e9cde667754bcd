// The release signature's cryptography: Ed25519 over the signed message with
// the release key, the SHA-256 of a release zip, and the maker's side (signing
// and the public half of a secret key). The installer verifies with these and
// the console's `sign` and `keygen` sign with them.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::app {

// The public key built into this program (64 hexadecimal digits), the one every
// update must be signed for.
std::string_view built_in_release_key();

// SHA-256 as 64 lower-case hexadecimal digits.
std::string sha256_hex(std::string_view bytes);

// True only when the trimmed key is 64 hexadecimal digits of a valid Ed25519
// public key, the trimmed signature 128 such digits, and the signature is the
// key's pure Ed25519 signature of the message. Every failure is just false.
bool verify_release_signature(std::string_view key_hex, std::string_view message, std::string_view signature_hex);

// The signature as 128 lower-case digits; none when the trimmed secret key
// (the 32-byte seed) is not 64 hexadecimal digits.
std::optional<std::string> release_sign(std::string_view secret_hex, std::string_view message);

// The secret key's public half as 64 lower-case digits; none as above.
std::optional<std::string> release_public_key(std::string_view secret_hex);

}  // namespace vantrel::app

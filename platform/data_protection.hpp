// Data protection for the current user, in place of Windows' CryptProtectData:
// AES-256-GCM under a random per-user key kept in the user's configuration
// folder (never beside the data it protects). core/storage/seal.cpp's sealer calls it.
#pragma once
#include "base/result.hpp"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace vantrel::platform {

// Every blob starts with these bytes, so sealed files and log lines are recognised.
inline constexpr std::string_view kBlobHeader{"\x01\x00\x00\x00\xD0\x8C\x9D\xDF", 8};
// The byte after the header. A sealed log line is recognised by the Base64 text
// "AQAAANCMnd8", whose last character also covers the top two bits of this byte,
// so it must keep them clear (as the Windows blob's next byte, 01, does).
inline constexpr char kBlobFormat = '\x01';
// Bound into every blob as associated data; changing it makes all stored data unreadable.
inline constexpr std::string_view kSealEntropy = "vantrel-local-seal";
inline constexpr size_t kSealKeyBytes = 32;
inline constexpr size_t kNonceBytes = 12;
inline constexpr size_t kTagBytes = 16;

inline constexpr std::string_view kCannotOpenText =
    "This was encrypted for another user or machine, or it is damaged, so it can't be opened.";

// $XDG_CONFIG_HOME/vantrel/seal.key, else ~/.config/vantrel/seal.key; empty when
// the user has no home folder at all.
std::filesystem::path seal_key_path();

// Seals for the current user, creating the key on first use. The blob is the
// header, the format byte, a random nonce, the ciphertext and the GCM tag.
Result<std::string> protect_for_user(std::string_view plain);

// Opens a blob. Another key or damage fails with kCannotOpenText (code EBADMSG);
// a user without a key fails with a text naming the missing key file (ENOKEY).
Result<std::string> unprotect_for_user(std::string_view blob);

// Bytes from the system's secure random source; false when it has none to give.
bool fill_secure_random(void* out, size_t count);

// Overwrites memory that held key material or sealed plain text, in a way the
// compiler may not leave out as a dead store (OPENSSL_cleanse).
void wipe_bytes(void* data, size_t size);

// Wipes a text's bytes when the scope ends. The whole capacity goes: a short
// text moved away leaves its bytes in the inline buffer it keeps.
class WipeOnExit {
public:
    explicit WipeOnExit(std::string& text) : text_(text) {}
    WipeOnExit(const WipeOnExit&) = delete;
    WipeOnExit& operator=(const WipeOnExit&) = delete;
    ~WipeOnExit() { wipe_bytes(text_.data(), text_.capacity()); }

private:
    std::string& text_;
};

}  // namespace vantrel::platform

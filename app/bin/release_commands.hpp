// The maker's side of signed releases: `keygen` makes a signing key pair and
// writes its secret half to a file, `sign` signs one release zip with the key
// in VANTREL_SIGNING_KEY, refusing any key whose signatures this program would
// not accept. Reached from the command table (cli).
#pragma once
#include "app/bin/console.hpp"
#include "base/result.hpp"

#include <filesystem>
#include <string>
#include <string_view>

namespace vantrel::app::cli {

inline constexpr std::string_view kSigningKeyVar = "VANTREL_SIGNING_KEY";
inline constexpr std::string_view kDefaultKeyFile = "signing-key.txt";
inline constexpr std::string_view kKeyNotSetText = "VANTREL_SIGNING_KEY is not set.";
inline constexpr std::string_view kKeyNotHexText = "VANTREL_SIGNING_KEY isn't a 64-character hex key.";
inline constexpr std::string_view kForeignKeyText = "This key doesn't match the public key built into the app.";
inline constexpr std::string_view kVersionFormText = "Write the version as major.minor.patch (for example 0.8.0).";
inline constexpr std::string_view kBadZipNameText = "bad zip name";

std::string zip_name_text(std::string_view version);      // "Name the zip Vantrel-{v}.zip before signing it."
std::string key_exists_text(std::string_view path);       // "{} already exists; not overwriting a key."

// The signature (128 lower-case digits) of the zip for the version, checked
// against `release_key` before it is given out.
Result<std::string> sign_release(std::string_view version, const std::filesystem::path& zip,
                                 std::string_view release_key);

// Writes a new secret key (64 lower-case digits, no line feed) to a file that
// must not exist yet (created 0600); answers the public key.
Result<std::string> keygen(const std::filesystem::path& key_file);

int run_sign(Args args, Streams io);
int run_keygen(Args args, Streams io);

}  // namespace vantrel::app::cli

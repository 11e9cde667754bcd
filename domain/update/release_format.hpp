// What a signed release consists of: the zip's and checksum file's names, the
// message the release signature covers, and the digest read from a checksum
// file. The installer checks releases with these and `sign` makes them.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::domain {

// "Vantrel-{version}.zip" and that name + ".sha256".
std::string release_zip_name(std::string_view version);
std::string release_checksum_name(std::string_view version);

// "vantrel-release-v1\n{version}\n{zip name}\n{digest}\n", the digest lower-cased.
std::string release_signed_message(std::string_view version, std::string_view zip_name, std::string_view digest_hex);

// The first white-space-separated word of 64 hexadecimal digits, lower-cased.
std::optional<std::string> parse_sha256_file(std::string_view text);

}  // namespace vantrel::domain

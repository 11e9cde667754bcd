/*
 * Composes the names and the signed text of a release and picks the digest out of a checksum file.
 * The checksum name is built on the zip name, and digests are lower-cased both when read and when
 * put in the message, so letter case can't make two messages differ.
 */
#include "domain/update/release_format.hpp"

#include "base/ascii.hpp"
#include "base/utf8.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace vantrel::domain {

namespace {

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

}  // namespace

std::string release_zip_name(std::string_view version) { return fmt::format("Vantrel-{}.zip", version); }

std::string release_checksum_name(std::string_view version) { return release_zip_name(version) + ".sha256"; }

std::string release_signed_message(std::string_view version, std::string_view zip_name, std::string_view digest_hex) {
    return fmt::format("vantrel-release-v1\n{}\n{}\n{}\n", version, zip_name, ascii_lower(digest_hex));
}

std::optional<std::string> parse_sha256_file(std::string_view text) {
    for (std::string_view word : split_white_space(text)) {
        // Words of another length or with other characters, such as a file name beside the digest,
        // are passed over.
        if (word.size() == 64 && std::all_of(word.begin(), word.end(), is_hex_digit)) return ascii_lower(word);
    }
    return std::nullopt;
}

}  // namespace vantrel::domain

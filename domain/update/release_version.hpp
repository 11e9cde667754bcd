// Release versions as the update feed and the console's signing write them:
// reading "v1.2", "1.2.3-beta" and the like into three numbers, comparing them
// and writing them back as major.minor.patch. The update check, the installer's
// folders and `sign` use these.
#pragma once
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::domain {

struct Version {
    uint64_t major = 0, minor = 0, patch = 0;
    auto operator<=>(const Version&) const = default;
};

// White space trimmed, every leading "v"/"V" dropped, cut at the first "-" or
// "+", then one to three dot-separated runs of digits that fit in 64 bits
// (missing ones count 0, pieces after the third are ignored).
std::optional<Version> parse_version(std::string_view text);

// True when both texts are versions and b is the greater.
bool version_newer(std::string_view a, std::string_view b);

// "major.minor.patch" in plain decimal.
std::string version_text(const Version& v);

}  // namespace vantrel::domain

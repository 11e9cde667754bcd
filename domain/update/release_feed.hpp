// The release feed's reading: which release, if any, the feed offers over the
// running build, with the addresses of its zip and checksum file. The update
// check calls release_from_feed with each feed it reads.
#pragma once
#include <boost/json/value.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace vantrel::domain {

// A newer release the feed offers.
struct Release {
    std::string version;      // major.minor.patch, rewritten from the tag
    std::string notes;        // the feed's `body`
    std::string zip_url;      // the assets' browser_download_url
    std::string sha256_url;
    std::string signature;    // as the feed gives it; the installer checks it
    bool operator==(const Release&) const = default;
};

// The browser_download_url of the first asset named exactly `name` whose
// address is a string.
std::optional<std::string> release_asset_url(const boost::json::value& feed, std::string_view name);

// None for a draft or prerelease, a tag that is not a version newer than
// `build_version`, or a missing zip or checksum asset. Members of another type
// count as missing.
std::optional<Release> release_from_feed(const boost::json::value& feed, std::string_view build_version);

}  // namespace vantrel::domain

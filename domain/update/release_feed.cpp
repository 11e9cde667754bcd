/*
 * Turns one parsed JSON release object into a Release, or into nothing when a needed piece is
 * absent. Lookups go through member, which gives null for a value that isn't an object or lacks
 * the key, so a feed of another shape reads as missing members instead of throwing. The tag gives
 * the version, and the version gives the asset names to look for.
 */
#include "domain/update/release_feed.hpp"

#include "domain/update/release_format.hpp"
#include "domain/update/release_version.hpp"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

namespace vantrel::domain {

namespace {

const boost::json::value* member(const boost::json::value& feed, std::string_view name) {
    const auto* o = feed.if_object();
    return o ? o->if_contains(name) : nullptr;
}

bool is_true(const boost::json::value& feed, std::string_view name) {
    const auto* v = member(feed, name);
    return v && v->is_bool() && v->get_bool();
}

std::optional<std::string> string_member(const boost::json::value& holder, std::string_view name) {
    const auto* v = member(holder, name);
    if (!v || !v->is_string()) return std::nullopt;
    return std::string(v->get_string());
}

}  // namespace

std::optional<std::string> release_asset_url(const boost::json::value& feed, std::string_view name) {
    const auto* assets = member(feed, "assets");
    if (!assets || !assets->is_array()) return std::nullopt;
    for (const auto& asset : assets->get_array()) {
        if (string_member(asset, "name") != name) continue;
        // A matching name without a string address doesn't end the search; a later asset of the
        // same name can still answer.
        if (auto url = string_member(asset, "browser_download_url")) return url;
    }
    return std::nullopt;
}

std::optional<Release> release_from_feed(const boost::json::value& feed, std::string_view build_version) {
    if (is_true(feed, "draft") || is_true(feed, "prerelease")) return std::nullopt;
    auto tag = string_member(feed, "tag_name");
    if (!tag || !version_newer(build_version, *tag)) return std::nullopt;
    Release r;
    // version_newer was true, so the tag parses and the optional holds a value. A tag "v1.2"
    // becomes "1.2.0" here, and the zip must then be named "Vantrel-1.2.0.zip".
    r.version = version_text(*parse_version(*tag));
    auto zip = release_asset_url(feed, release_zip_name(r.version));
    auto sha = release_asset_url(feed, release_checksum_name(r.version));
    if (!zip || !sha) return std::nullopt;
    r.zip_url = std::move(*zip);
    r.sha256_url = std::move(*sha);
    r.notes = string_member(feed, "body").value_or("");
    r.signature = string_member(feed, "signature").value_or("");
    return r;
}

}  // namespace vantrel::domain

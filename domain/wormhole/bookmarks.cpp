/*
 * Composes bookmark names from a signature or a hop. The hole form is shared by both public
 * functions, but the length limit is applied in signature_bookmark_name alone.
 */
#include "domain/wormhole/bookmarks.hpp"

#include "base/utf8.hpp"
#include "domain/wormhole/space_kinds.hpp"

#include <fmt/format.h>

#include <array>
#include <utility>

namespace vantrel::domain::wormhole {

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kSiteKinds = {{
    {"Data Site", "Data"},
    {"Relic Site", "Relic"},
    {"Gas Site", "Gas"},
    {"Ore Site", "Ore"},
    {"Combat Site", "Combat"},
}};

std::string_view site_kind(std::string_view group) {
    for (const auto& [g, kind] : kSiteKinds)
        if (g == group) return kind;
    // A group without a short form passes through. The view then points into the caller's text,
    // which must outlive it.
    return group;
}

std::string signature_name(const Sig& sig, std::string_view space_label, int32_t count, bool eol, bool crit) {
    const std::string_view prefix = std::string_view(sig.sig_id).substr(0, sig.sig_id.find('-'));
    // A code alone is enough to name the signature as a hole, even while its group is empty.
    if (sig.group == kWormholeGroup || !sig.code.empty()) {
        if (count >= 1) return hop_bookmark_name(count, space_label, eol, crit);
        return "." + short_space_label(space_label);
    }
    if (sig.group.empty()) return fmt::format("{} ?", prefix);
    return fmt::format("{} {}", prefix, site_kind(sig.group));
}

}  // namespace

std::string hop_bookmark_name(int32_t count, std::string_view space_label, bool eol, bool crit) {
    // A count of 0 or -4 gives "*1", 3 gives "*3".
    std::string out = fmt::format("*{}", count >= 2 ? count : 1);
    const std::string short_label = short_space_label(space_label);
    if (!short_label.empty()) out += " " + short_label;
    if (eol) out += " EOL";
    if (crit) out += " crit";
    return out;
}

std::string signature_bookmark_name(const Sig& sig, std::string_view space_label, int32_t count, bool eol, bool crit) {
    std::string name = signature_name(sig, space_label, count, eol, crit);
    // The test counts bytes and the cut counts characters, so 60 two-byte letters (120 bytes)
    // reach the cut but are within its limit.
    if (name.size() > kBookmarkNameLimit) name = truncate_chars(name, kBookmarkNameLimit);
    return name;
}

}  // namespace vantrel::domain::wormhole

// The reference library's site records: one wiki page about a site (combat
// anomaly, DED complex, wormhole or gas site and the rest) matched to CCP's
// dungeons and turned into a SiteEntry, CCP's name, faction, rating and
// biggest ship taking the place of the wiki's, or left out with a reason. The
// assembly calls build_site_entry once per page of the site categories.
//
// SiteEntry, a JSON array of 17 positions:
//   0 entry name (CCP's dungeon name, else the title)   1 kind
//   2 space classes [text]                             3 faction ("" for none)
//   4 rating "N/10" or ""                              5 biggest ship class or ""
//   6 contents [[type name, units]]: units cut toward zero, "" for 0, null when not finite
//   7 enemy lines left out for names CCP lacks         8 enemy EWAR [text]
//   9 out of date 1 or 0                              10 last edit
//  11 sections (sections_json)                        12 enemy waves (waves_json)
//  13 deals (deals_json)                              14 weak to [text]
//  15 page title                                      16 in CCP's data 1 or 0
#pragma once
#include "domain/library/check_context.hpp"

#include <boost/json/array.hpp>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::domain::library {

inline constexpr std::string_view kSiteNotInCcp = "Site: not in CCP's data";
inline constexpr std::string_view kSiteFlaggedNotInCcp = "Site: flagged by the wiki and not in CCP's data";
inline constexpr std::string_view kSiteContentsDontAddUp = "Site: contents don't add up, left out";
inline constexpr std::string_view kSiteFactionCorrected = "Site: faction corrected from CCP's data";
inline constexpr std::string_view kSiteShipCorrected = "Site: biggest ship corrected from CCP's data";
inline constexpr std::string_view kSiteNothingLeft = "Site: nothing left after the checks";

// A nebula page's one section, naming the regions its location names.
inline constexpr std::string_view kFoundInRegionsTitle = "Found in these regions";

struct SiteRecord {
    std::string name;            // position 0, by which the assembly keeps one entry per site
    boost::json::array entry;    // the SiteEntry
};

// The page's SiteEntry, or nothing when it is left out; every reason is
// recorded in the context, under the title or a correction's detail
// («Title: wiki's -> CCP's»).
std::optional<SiteRecord> build_site_entry(CheckContext& ctx, std::string_view title, std::string_view kind,
                                           const WikiPage& page);

// The ASCII digits of the text, in order.
std::string digits_only(std::string_view text);

// The pirate faction of each dungeon whose faction id is one of the six CCP
// sites belong to, in dungeon order; other ids give nothing.
std::vector<std::string> ccp_site_factions(std::span<const DungeonFact* const> dungeons);

// Every "(N of 10)" or "(N/10)" of each dungeon's description as "N/10", in
// dungeon order.
std::vector<std::string> ccp_site_ratings(std::span<const DungeonFact* const> dungeons);

// The one text the list holds once repeats are dropped; empty when it holds
// none or several.
std::string only_one_of(std::vector<std::string> texts);

}  // namespace vantrel::domain::library

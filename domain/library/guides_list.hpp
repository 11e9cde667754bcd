// The reference library's "guides" list: the wiki's category "Guides" and
// thirteen fixed topic pages, each with its sections (loot and value talk
// filtered out), last edit and topics; a guide the wiki flags, that is one
// corporation's own business, that nobody has edited for two years, or that
// keeps too little text is left out with a reason. The assembly runs it last.
//
// GuideEntry, a JSON array: [title, last edit, sections (sections_json), [topic, ...]].
#pragma once
#include "domain/library/categories.hpp"
#include "domain/library/check_context.hpp"

#include <boost/json/array.hpp>

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::domain::library {

inline constexpr std::string_view kGuideFlagged = "Guide: flagged by the wiki";
inline constexpr std::string_view kGuideCorporation = "Guide: one corporation's own business";
inline constexpr std::string_view kGuideNotLookedAfter = "Guide: not looked after for two years";
inline constexpr std::string_view kGuideTooShort = "Guide: too short";

inline constexpr std::array<std::string_view, 13> kFixedGuideTitles{
    "Abyssal Deadspace", "Asteroids and ore", "Gas cloud harvesting", "Hacking", "Ice harvesting",
    "Incursions",        "Moon mining",       "Planetary Industry",   "Pochven", "Probe scanning",
    "Relic and data sites", "Reprocessing",   "Wormholes",
};

// The Guides category's members, then the fixed titles, each looked at once;
// pages that are not stored, past content (`outdated`), missions or the npcwh
// template are passed over without a reason. Sorted by title.
boost::json::array guides_list(CheckContext& ctx, const TitleSet& outdated);

// The topics of the page, in the topic table's order, by exact category
// names (lower-cased, as wiki_categories gives them) and "abyss" in the title
// for "Missions and PvE"; ["Other"] when none.
std::vector<std::string> guide_topics(std::span<const std::string> categories, std::string_view title);

// Two years before today ("2025-03-01" gives "2023-03-01"); empty when today
// does not start with a year and "-".
std::string guide_cutoff_date(std::string_view today);

}  // namespace vantrel::domain::library

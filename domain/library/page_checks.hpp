// What the site, mission and guide builders of the reference library share
// about a wiki page: whether the wiki flags it as out of date, how much text
// its sections keep, and the reasons the site and mission builders both record.
#pragma once
#include "domain/library/wiki.hpp"

#include <cstddef>
#include <span>
#include <string_view>

namespace vantrel::domain::library {

inline constexpr std::string_view kFlaggedCcpFactsOnly = "Flagged by the wiki: only CCP's facts are shown";
inline constexpr std::string_view kEnemyListDropped = "Enemy list: over a quarter unknown to CCP, left out";

// The page carries one of the wiki's update, outdated, verify, obsolete or
// historical templates.
bool flagged_out_of_date(std::string_view page);

// The characters (not bytes) of the sections' lines; titles and tables don't count.
size_t section_line_chars(std::span<const WikiSection> sections);

}  // namespace vantrel::domain::library

// The reference library's mission records: one wiki page of a mission matched
// to CCP's missions, its template facts and enemy list checked against CCP's
// dungeons, factions, ship groups and NPCs, and turned into a MissionEntry, or
// left out with a reason. The assembly builds the MissionMap once and calls
// build_mission_entry once per page of the mission categories.
//
// MissionEntry, a JSON array of 15 positions:
//   0 mission name (CCP's spelling when found by closeness)   1 kind label
//   2 level, one digit or ""                                  3 enemy faction or ""
//   4 deals (deals_json)                                      5 weak to [text]
//   6 biggest ship class or ""                                7 enemy EWAR [text]
//   8 last edit                                               9 sections (sections_json)
//  10 enemy waves (waves_json)                               11 objective or ""
//  12 page title (marks and links use it)                    13 out of date 1 or 0
//  14 enemy lines left out for names CCP lacks (0 without waves)
#pragma once
#include "domain/library/check_context.hpp"

#include <boost/json/array.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace vantrel::domain::library {

inline constexpr std::string_view kMissionNotInCcp = "Mission: not in CCP's data";
inline constexpr std::string_view kMissionOtherFactionsShips = "Mission: the page lists another faction's ships, left out";
inline constexpr std::string_view kMissionEnemyCorrected = "Mission: enemy corrected from CCP's data";
inline constexpr std::string_view kMissionShipNotConfirmed = "Mission: biggest ship not confirmed, left out";
inline constexpr std::string_view kMissionNoContent = "Mission: no content worth showing";

struct CcpMission {
    std::string name;        // the last of CCP's missions that bear the key
    DungeonList dungeons;    // the dungeons of all of them, in CCP's order
};

// name_key of CCP's mission names → the missions; no empty key.
using MissionMap = NameMap<CcpMission>;

MissionMap build_mission_map(const LibraryFacts& facts);

// The page's MissionEntry, or nothing when it is left out; every reason is
// recorded in the context, under the title, the mission's name or a
// correction's detail («Title: hint -> enemy»).
std::optional<boost::json::array> build_mission_entry(CheckContext& ctx, std::string_view title,
                                                      std::string_view kind, const WikiPage& page,
                                                      const MissionMap& missions);

// The faction the text names: the first pirate keyword it holds (any case),
// else the first of the empires and others; empty for none.
std::string mission_faction_hint(std::string_view text);

}  // namespace vantrel::domain::library

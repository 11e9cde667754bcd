// What a pilot's skills lack for its role: the Trade skills panel for traders
// (the seven trading skills against a trader's targets) and the Mission hulls
// panel for mission runners (which of 18 hulls it can fly). The character page
// adds them to the overview; the alts page and the agent finder use the rules.
#pragma once
#include "app/character/character_summary.hpp"
#include "core/esi/esi_client.hpp"

#include <boost/json/value.hpp>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel::app {

struct TradeSkillTarget {
    std::string_view name;
    int32_t level = 0;
};

inline constexpr std::array<TradeSkillTarget, 7> TRADE_SKILL_TARGETS = {{
    {"Trade", 5},
    {"Retail", 5},
    {"Wholesale", 5},
    {"Tycoon", 4},
    {"Accounting", 5},
    {"Broker Relations", 5},
    {"Advanced Broker Relations", 4},
}};

inline constexpr std::array<std::string_view, 18> MISSION_HULLS = {
    "Raven",         "Raven Navy Issue",      "Scorpion Navy Issue",   "Rattlesnake", "Dominix",   "Megathron Navy Issue",
    "Apocalypse Navy Issue", "Armageddon Navy Issue", "Typhoon Fleet Issue", "Nightmare", "Machariel", "Vindicator",
    "Barghest",      "Golem",                 "Kronos",                "Paladin",     "Vargur",    "Tengu",
};

// The game's dogma keeps a type's required skills in these attribute pairs
// (skill attribute id, level attribute id), primary skill first.
struct DogmaSkillPair {
    int64_t skill_attribute = 0;
    int64_t level_attribute = 0;
};
inline constexpr std::array<DogmaSkillPair, 6> kRequiredSkillAttributes = {{
    {182, 277}, {183, 278}, {184, 279}, {1285, 1286}, {1289, 1287}, {1290, 1288},
}};

inline constexpr std::string_view kNotInStarMapText = "Not in the local star map";
inline constexpr std::string_view kNoSkillRequirementsText = "Skill requirements not published";
inline constexpr std::string_view kCanFlyText = "Can fly";

// Skill type id -> trained level, as the character summary holds it.
using TrainedSkills = std::map<int64_t, int32_t>;

// The trained level of each of the seven trade skills, by name. Asks nothing
// when the market types know all seven names; else one POST of all seven to
// "/universe/ids" through `client` (a pilotless one will do). A failed or
// unusable reply gives an empty map; names the reply leaves out are absent.
std::map<std::string, int32_t> trade_skill_levels(const TrainedSkills& skills, const core::EsiClient& client);

// (skill type id, required level) pairs of a type's "/universe/types/{id}"
// record, in the order of kRequiredSkillAttributes; pairs without a level
// attribute, or with a skill or level below 1, are left out.
std::vector<std::pair<int64_t, int32_t>> required_skills_from_dogma(const boost::json::value& type_record);

// "{name} {level}" per pair, in order.
std::vector<std::string> format_missing_skills(const std::vector<std::pair<std::string, int32_t>>& missing);

struct MissionHullRows {
    int can_fly = 0;
    int judged = 0;     // always the 18 of MISSION_HULLS
    std::string rows;   // one <tr> per hull, in MISSION_HULLS order
};
// Each hull's record comes through the static cache, read once from ESI.
MissionHullRows mission_hull_rows(const CharacterSummary& summary);

// The Trade skills panel; nothing when no pilotless ESI client can be made.
std::optional<std::string> render_trade_skills_panel(const CharacterSummary& summary);
std::string render_mission_hulls_panel(const CharacterSummary& summary);

}  // namespace vantrel::app

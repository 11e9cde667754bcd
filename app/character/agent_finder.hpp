// The "Level 4 agents" screen: which pilots can get level-4 mission agents yet
// (and how close the others are), and the agents each qualifying pilot can take
// within a chosen number of jumps. The screen dispatcher calls
// render_agent_finder for the "agents" key.
#pragma once
#include "app/pagekit/forms.hpp"
#include "app/readmodel/star_routes.hpp"
#include "app/wormhole/live_state.hpp"
#include "core/sde/sde_lookups.hpp"
#include "domain/trade/standings.hpp"

#include <boost/json/value.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vantrel::app {

// Level-4 agents ask for this effective standing.
inline constexpr double kLevel4Standing = 5.0;
inline constexpr int32_t kDefaultJumpRadius = 10;
// A tracker position older than this no longer says where the pilot is.
inline constexpr double kTrackerFreshSeconds = 45;
inline constexpr int64_t kFirstNpcStation = 60'000'000;
inline constexpr int64_t kLastNpcStation = 69'999'999;

inline constexpr std::string_view kStarMapNoticeHtml =
    "<p class=\"muted small\">The star map has no agents yet. The status bar shows the download. Reload this page "
    "when it says Star map ready.</p>";
inline constexpr std::string_view kNoFinderPilotHtml =
    "<p>No pilot can take a level-4 agent yet. The roster above shows how close each one is.</p>";
inline constexpr std::string_view kNoOriginHtml =
    "<p>No current system or home station, so their agents stay hidden.</p>";
inline constexpr std::string_view kNoAgentsInRadiusHtml = "<p>No agents in that radius that this pilot can take.</p>";
inline constexpr std::string_view kNoCharacterFileHtml = "<p>Couldn't open the character file.</p>";

using AgentRow = core::AgentRecord;

enum class FinderSecurity { High, Low, All };

struct PilotStandings {
    std::string error;   // why they weren't read; empty when they were
    std::map<int64_t, double> agents;
    std::map<int64_t, double> corporations;
    std::map<int64_t, double> factions;
    bool operator==(const PilotStandings&) const = default;
};

struct FinderPilot {
    std::string name;
    std::string origin;   // "tracker", "location", "home", or empty
    PilotStandings standings;
    int64_t character_id = 0;
    int64_t origin_system = 0;   // 0 when no origin is known
    domain::StandingSkills skills;
};

struct AgentMatch {
    AgentRow agent;
    int32_t jumps = 0;
    domain::StandingVerdict verdict;
};

// Where the location tracker last saw a pilot, and when; the screen's default
// is the tracker's own character_location.
using CharacterLocation = std::function<std::optional<TrackedPosition>(int64_t character_id)>;

// `<option value="{value}"{ selected}>{label}</option>`, escaped; selected when
// the value equals the chosen one byte for byte.
std::string select_option_html(std::string_view value, std::string_view label, std::string_view chosen);

// Standings from "/characters/{id}/standings": agents, NPC corporations and
// factions by id; elements without a from_type are skipped, a later one of the
// same id wins, a reply that is no array gives nothing.
PilotStandings standings_from_json(const boost::json::value& reply);

// Level-4 basic agents that are not locators, of the division (any without
// one), in the security band: high from 0.45, low above 0.0 and below 0.45.
std::vector<AgentRow> filter_finder_agents(std::span<const AgentRow> rows, const std::optional<std::string>& division,
                                           FinderSecurity security);

// The match when the agent's system lies within the radius of the pilot's
// origin and the pilot's standings let it take the agent.
std::optional<AgentMatch> agent_standings_for(const AgentRow& row, const FinderPilot& pilot, const JumpMap* distances,
                                              int32_t radius);
// The pilot's matches in the order of the rows.
std::vector<AgentMatch> agents_for_pilot(std::span<const AgentRow> rows, const FinderPilot& pilot,
                                         const JumpMap* distances, int32_t radius);

// The screen body from the query fields `jumps`, `security`, `division` and
// `char`; never fails. `where` stands in for the location tracker.
std::string render_agent_finder(const QueryMap& query, const CharacterLocation& where = character_location);

}  // namespace vantrel::app

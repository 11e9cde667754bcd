// The static data's answers about agents, stations and systems (who has agents,
// a system's name and security, a station's system) for the agent finder, the
// pilots' places and the gank watch. No answer, or no universe.db, gives nothing.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

namespace vantrel::app {

struct AgentOwner {
    std::string name;
    bool pirate = false;   // any of its agents is a pirate agent
    bool operator==(const AgentOwner&) const = default;
};
using AgentOwners = std::unordered_map<int64_t, AgentOwner>;

// The corporations and the factions (id above 0) that have agents, by id.
std::pair<AgentOwners, AgentOwners> agent_corps_and_factions();

struct SystemNameSecurity {
    std::string name;
    double security = 0;
    bool operator==(const SystemNameSecurity&) const = default;
};
// Nothing for an id of 0 or below, without opening the file.
std::optional<SystemNameSecurity> system_name_security(int64_t system_id);

// The system of the first agent at that station.
std::optional<int64_t> agent_station_system(int64_t station_id);

// The system of an NPC station, from the stations table and else from the
// agents; nothing for a player structure.
std::optional<int64_t> station_system_id(int64_t station_id);

}  // namespace vantrel::app

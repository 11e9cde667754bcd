// The home page's Pilots panel: one row per character with portrait, name and
// account, where the pilot is (with the system's security), ship, training, the
// time left in the skill queue, the wallet and a Switch (to the pilot's running
// client) or Play (the account's launcher) button. The home page renders it from
// the pilot status cache, the running game clients and the star map.
#pragma once
#include "app/character/pilot_briefs.hpp"
#include "app/pagekit/home_summaries.hpp"
#include "domain/wormhole/universe_map.hpp"
#include "platform/desktop/game_clients.hpp"

#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>

namespace vantrel::app {

inline constexpr std::string_view kPilotsReadingNote = "reading pilots\u2026";

using ClientNames = std::set<std::string, std::less<>>;

// The pilot names of the running clients; a row matches one exactly (case counts).
ClientNames collect_client_names(std::span<const platform::game_clients::GameClient> clients);

// The portrait of the character on the game's image server, 64 pixels.
std::string portrait_url(int64_t character_id);

struct PilotsPanelInput {
    std::span<const PilotSummary> rows;           // in list order
    const std::map<int64_t, PilotBrief>& briefs;  // the status snapshot; a pilot may have none
    const ClientNames& clients;
    const domain::wormhole::UniverseMap* map;     // null without a star map
};

// The Queue cell: "—" without a status, "Paused", "Empty" or the time left.
std::string queue_cell(const PilotBrief* brief);
// "<span class=\"pl-sec {class}\">{value}</span> " for a system the map knows; empty otherwise.
std::string security_span(const domain::wormhole::UniverseMap* map, int64_t system_id);

std::string render_pilots_panel(const PilotsPanelInput& in);

}  // namespace vantrel::app

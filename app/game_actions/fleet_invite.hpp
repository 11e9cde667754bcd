// "Invite all to fleet": asks ESI which of the user's pilots are online and in
// which fleet, and has the boss among them invite the others. Run by the
// POST /fleet/invite route as a blocking task.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include <boost/json/object.hpp>

namespace vantrel::app {

inline constexpr std::string_view kFleetWriteScope = "esi-fleets.write_fleet.v1";
inline constexpr std::string_view kFleetInviteFailedText = "Fleet invite failed.";

struct FleetInviteOutcome {
    std::string message;
    bool ok = false;
    bool needs_grant = false;   // the boss lacks the fleet permission
    bool operator==(const FleetInviteOutcome&) const = default;
};

// {"character_id": id, "role": "squad_member"}
boost::json::object fleet_invite_body(int64_t character_id);

// Blocks on the characters file and ESI: two reads per online pilot, one for an
// offline one, then one POST per invite, never repeated.
FleetInviteOutcome invite_fleet();

}  // namespace vantrel::app

// Who invites whom when the user asks to bring every online pilot into the fleet
// one of them leads: the boss, the pilots to invite, those already in and those
// offline, the reason a failed invite gives, and the one-line report. The fleet
// invite action calls these with what ESI said of each pilot; pure.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace vantrel::domain {

inline constexpr std::string_view kNoFleetYetText =
    "None of your pilots is in a fleet yet. Form one in game (right-click your pilot > Fleet > Form Fleet), then "
    "click again. ESI can take up to a minute to see a new fleet.";
inline constexpr std::string_view kFleetInviteUnreachableText =
    "EVE didn't answer; check for the invite in game before trying again";

// One of the user's pilots as ESI showed it, in the characters' order.
struct FleetPilot {
    std::optional<int64_t> fleet_id;
    std::optional<int64_t> fleet_boss_id;
    std::string name;
    int64_t character_id = 0;
    bool online = false;
    bool main = false;
    bool operator==(const FleetPilot&) const = default;
};

struct FleetInvites {
    FleetPilot boss;
    std::vector<FleetPilot> to_invite;   // online and not in the boss's fleet
    std::vector<FleetPilot> already_in;  // in the boss's fleet
    std::vector<FleetPilot> offline;     // offline and not in the boss's fleet
};

// The invites to send, or the sentence that refuses them.
using FleetInvitePlan = std::variant<std::string, FleetInvites>;

struct FleetInviteFailure {
    std::string name;
    std::string reason;
};

FleetInvitePlan plan_fleet_invites(const std::vector<FleetPilot>& pilots);

// Among the bosses (not empty) the main one, then the one whose fleet holds most
// of the user's pilots; the later of equals.
FleetPilot choose_fleet_boss(const std::vector<FleetPilot>& bosses, const std::vector<FleetPilot>& pilots);

// Why ESI refused an invite, by its status (0 when there was none).
std::string fleet_invite_error_text(uint16_t status);

std::string fleet_invite_report(const FleetInvites& plan, const std::vector<std::string>& invited,
                                const std::vector<FleetInviteFailure>& failures);

}  // namespace vantrel::domain

/*
 * Works on plain snapshots of the user's pilots and sends no invite itself. plan_fleet_invites
 * finds the pilots that lead their own fleet, lets choose_fleet_boss settle on one, then sorts the
 * rest by fleet membership and online state; without such a leader it returns a refusal sentence
 * instead. Once invites have been tried, fleet_invite_report joins that plan with the names that
 * worked and the failures, whose reasons fleet_invite_error_text can word from a status.
 */
#include "domain/game_actions/fleet_plan.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <tuple>

namespace vantrel::domain {

namespace {

std::vector<std::string> names_of(const std::vector<FleetPilot>& pilots) {
    std::vector<std::string> names;
    names.reserve(pilots.size());
    for (const auto& p : pilots) names.push_back(p.name);
    return names;
}

}  // namespace

FleetPilot choose_fleet_boss(const std::vector<FleetPilot>& bosses, const std::vector<FleetPilot>& pilots) {
    // Tuples compare left to right, so being main outweighs any member count: a main leading 1
    // pilot beats an alt leading 5.
    const auto key = [&](const FleetPilot& boss) {
        const auto members = std::ranges::count_if(pilots, [&](const FleetPilot& p) { return p.fleet_id == boss.fleet_id; });
        return std::make_tuple(boss.main, members);
    };
    // front() needs at least one boss; plan_fleet_invites calls this only after its own check for
    // an empty list.
    const FleetPilot* best = &bosses.front();
    for (const FleetPilot& b : bosses)
        if (key(b) >= key(*best)) best = &b;
    return *best;
}

FleetInvitePlan plan_fleet_invites(const std::vector<FleetPilot>& pilots) {
    std::vector<FleetPilot> bosses;
    for (const auto& p : pilots)
        if (p.fleet_id && p.fleet_boss_id == p.character_id) bosses.push_back(p);
    if (bosses.empty()) {
        // Only a boss outside the list gives the first refusal. When the boss is a listed pilot
        // whose own entry doesn't show the lead, the answer is kNoFleetYetText.
        const auto is_own = [&](int64_t id) {
            return std::ranges::any_of(pilots, [&](const FleetPilot& p) { return p.character_id == id; });
        };
        for (const auto& p : pilots)
            if (p.fleet_id && p.fleet_boss_id && !is_own(*p.fleet_boss_id))
                return fmt::format("{} is in a fleet someone else is boss of. Invite all needs one of your pilots as "
                                   "fleet boss.",
                                   p.name);
        return std::string(kNoFleetYetText);
    }
    FleetInvites plan{choose_fleet_boss(bosses, pilots), {}, {}, {}};
    for (const auto& p : pilots) {
        if (p.character_id == plan.boss.character_id) continue;
        // Membership is tested before online, so an offline pilot in the boss's fleet counts as
        // already in.
        if (p.fleet_id == plan.boss.fleet_id)
            plan.already_in.push_back(p);
        else if (p.online)
            plan.to_invite.push_back(p);
        else
            plan.offline.push_back(p);
    }
    return plan;
}

std::string fleet_invite_error_text(uint16_t status) {
    switch (status) {
    case 0: return "ESI didn't answer";
    case 401:
    case 403: return "not allowed (the boss must log in again)";
    case 404: return "fleet not found (was it closed, or is the boss no longer boss?)";
    case 422: return "couldn't be invited (in a fleet already, or a CSPA charge is set)";
    default: return fmt::format("ESI error {}", status);
    }
}

std::string fleet_invite_report(const FleetInvites& plan, const std::vector<std::string>& invited,
                                const std::vector<FleetInviteFailure>& failures) {
    std::vector<std::string> parts;
    // "Nobody to invite" is said only without failures; when every invite failed, the failure
    // sentences speak for themselves.
    if (!invited.empty())
        parts.push_back(fmt::format("Invited {} to {}'s fleet: accept in each client.", fmt::join(invited, ", "),
                                    plan.boss.name));
    else if (failures.empty())
        parts.push_back(fmt::format("Nobody to invite to {}'s fleet.", plan.boss.name));
    for (const auto& f : failures) parts.push_back(fmt::format("{}: {}.", f.name, f.reason));
    if (!plan.already_in.empty()) parts.push_back(fmt::format("Already in: {}.", fmt::join(names_of(plan.already_in), ", ")));
    if (!plan.offline.empty()) parts.push_back(fmt::format("Offline: {}.", fmt::join(names_of(plan.offline), ", ")));
    return fmt::format("{}", fmt::join(parts, " "));
}

}  // namespace vantrel::domain

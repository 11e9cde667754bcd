/*
 * Picks one sentence by falling through three cases, so a main's roles are never looked at and the
 * closest role matters only when no role is useful.
 */
#include "domain/game_actions/role_notes.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <compare>

namespace vantrel::domain {

std::vector<std::string> useful_role_names(const std::vector<RoleFit>& roles) {
    std::vector<std::string> names;
    for (const RoleFit& r : roles)
        if (r.useful) names.push_back(r.name);
    return names;
}

std::string alt_role_note(const std::vector<RoleFit>& roles, bool is_main) {
    if (is_main) return std::string(kYourMainText);
    if (auto names = useful_role_names(roles); !names.empty())
        return fmt::format("Useful now as a {}.", fmt::join(names, ", "));
    const RoleFit* closest = nullptr;
    // A gap of 0 or NaN fails the first test. The strict comparison keeps the earlier of equals:
    // gaps 0.5, 0.2, 0.2 pick the second role.
    for (const RoleFit& r : roles)
        if (r.gap > 0 && (!closest || std::strong_order(r.gap, closest->gap) < 0)) closest = &r;
    if (closest) return fmt::format("Not useful yet; closest role: {}.", closest->name);
    return std::string(kNoSupportingRoleText);
}

}  // namespace vantrel::domain

/*
 * The hulls to consider are gathered first, and then one of three answers is worded: the hulls
 * that can be flown, the nearest hull with its missing skills, or that none suits. A single
 * flyable hull is enough to make the role ready, and gaps are then not looked at.
 */
#include "domain/fitting/alt_roles.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cmath>
#include <compare>

namespace vantrel::domain {
namespace {

// A card has room for four hull names; the rest are counted.
constexpr size_t kFlyableNamesShown = 4;
// And for three of the nearest hull's missing skills.
constexpr size_t kMissingSkillsShown = 3;

// The pointers lead into `groups`, which must stay unchanged while they are used. An empty list of
// names selects no group, unlike absent names, which select all of them.
std::vector<const ShipNeed*> ships_considered(const std::vector<HullGroup>& groups,
                                              const std::optional<std::vector<std::string>>& group_names,
                                              const std::optional<std::set<std::string>>& ship_filter) {
    std::vector<const HullGroup*> chosen;
    if (group_names) {
        for (const std::string& name : *group_names) {
            auto it = std::find_if(groups.begin(), groups.end(), [&](const HullGroup& g) { return g.name == name; });
            if (it != groups.end()) chosen.push_back(&*it);
        }
    } else {
        for (const HullGroup& g : groups) chosen.push_back(&g);
    }
    std::vector<const ShipNeed*> ships;
    for (const HullGroup* g : chosen)
        for (const ShipNeed& s : g->ships)
            if (!ship_filter || ship_filter->contains(s.name)) ships.push_back(&s);
    return ships;
}

// Counts the skills that the card has no room to name as well.
double total_gap(const ShipNeed& s) {
    double sum = 0;
    for (const MissingSkill& m : s.missing) sum += m.gap;
    return sum;
}

}  // namespace

RoleReadiness alt_role_readiness(const std::string& key, const std::string& title, const std::string& description,
                                 const std::vector<HullGroup>& groups,
                                 const std::optional<std::vector<std::string>>& group_names,
                                 const std::optional<std::set<std::string>>& ship_filter) {
    // Starts out as the answer for no hull, which is returned as it stands when `ships` is empty.
    RoleReadiness r{key, title, description, std::string(kNoSuitableHullText), 0, false};
    const std::vector<const ShipNeed*> ships = ships_considered(groups, group_names, ship_filter);

    std::vector<std::string> flyable;
    for (const ShipNeed* s : ships)
        if (s->missing.empty()) flyable.push_back(s->name);
    if (!flyable.empty()) {
        // Sorting by name makes the text independent of the group order.
        std::sort(flyable.begin(), flyable.end());
        std::string names;
        if (flyable.size() <= kFlyableNamesShown) {
            names = fmt::format("{}", fmt::join(flyable, ", "));
        } else {
            const std::vector<std::string> shown(flyable.begin(), flyable.begin() + kFlyableNamesShown);
            // Six flyable hulls A to F read "Can fly A, B, C, D +2."
            names = fmt::format("{} +{}", fmt::join(shown, ", "), flyable.size() - kFlyableNamesShown);
        }
        r.text = fmt::format("Can fly {}.", names);
        r.ready = true;
        return r;
    }
    if (ships.empty()) return r;

    const ShipNeed* nearest = ships.front();
    double nearest_gap = total_gap(*nearest);
    for (const ShipNeed* s : ships) {
        const double g = total_gap(*s);
        // A strict comparison keeps the first hull considered on a tie, and the total order gives
        // gaps that are not numbers a fixed place too.
        if (std::strong_order(g, nearest_gap) < 0) {
            nearest = s;
            nearest_gap = g;
        }
    }
    std::vector<std::string> lacking;
    // Each hull lacks at least one skill by now, so the list is not empty. It takes the first
    // skills as stored, not the largest gaps.
    for (size_t i = 0; i < std::min(nearest->missing.size(), kMissingSkillsShown); ++i)
        lacking.push_back(fmt::format("{} {}", nearest->missing[i].name, nearest->missing[i].level));
    r.text = fmt::format("{} needs {}.", nearest->name, fmt::join(lacking, ", "));
    r.gap = nearest_gap;
    return r;
}

}  // namespace vantrel::domain

/*
 * Holds the table of standard boosting ships, turns a row into an engine fit, and reads the buffs
 * from a boosting fit's model. The table stores names, which are resolved against the data on each
 * call, so a fit follows whatever ids the data holds. A fit from standard_boosting_fit can be
 * passed straight to boosting_fit_buffs.
 */
#include "domain/fitting/fleet_boosts.hpp"

#include "domain/fitting/fit_rules.hpp"
#include "domain/fitting/missing_skills.hpp"

#include <algorithm>
#include <array>

namespace vantrel::domain {

namespace {

// The type names are matched byte for byte. A misspelt hull or burst module makes the whole choice
// yield nothing, while a misspelt mindlink is silently left out.
constexpr std::array<StandardBoost, 5> kStandardBoosts = {{
    {"armor", "Damnation", "Armor Command Burst II", "Armored Command Mindlink"},
    {"shield", "Vulture", "Shield Command Burst II", "Shield Command Mindlink"},
    {"skirmish", "Claymore", "Skirmish Command Burst II", "Skirmish Command Mindlink"},
    {"information", "Damnation", "Information Command Burst II", "Information Command Mindlink"},
    {"mining", "Orca", "Mining Foreman Burst II", "Mining Foreman Mindlink"},
}};

}  // namespace

std::span<const StandardBoost> standard_boosts() { return kStandardBoosts; }

std::optional<EngineFit> standard_boosting_fit(const FittingData& data, std::string_view boosts) {
    auto row = std::ranges::find(kStandardBoosts, boosts, &StandardBoost::boosts);
    if (row == kStandardBoosts.end()) return std::nullopt;
    const auto hull = type_id_by_exact_name(data, row->hull);
    const auto burst = type_id_by_exact_name(data, row->burst);
    if (!hull || !burst) return std::nullopt;

    EngineFit fit{.ship = *hull, .skills = all_skills_at_five(&data)};
    std::vector<int64_t> charges;
    for (const auto& [type, group] : data.type_groups)
        if (group.category_id == kChargeCategoryId && charge_fits_module(data, *burst, type)) charges.push_back(type);
    // The map's order is no order: the fit is the same on every call.
    std::ranges::sort(charges);
    // One module is added per charge with no look at the hull's slots: three matching charges give
    // three running bursts.
    for (int64_t charge : charges) fit.modules.push_back({*burst, kRunning, charge});
    if (auto implant = type_id_by_exact_name(data, row->implant)) fit.implants.push_back(*implant);
    return fit;
}

std::vector<BuffValue> boosting_fit_buffs(const std::shared_ptr<const FittingData>& data, const EngineFit& fit) {
    return burst_buffs(*data, build_dogma_fit(data, fit));
}

}  // namespace vantrel::domain

/*
 * Turns the refinery choices into a base yield and a tax fraction, and picks the winner among
 * yields and among priced candidates.
 */
#include "domain/mining/ore_value.hpp"

#include <algorithm>

namespace vantrel::domain {

std::optional<RefineryBonus> refinery_yield_bonus(std::string_view refinery, std::string_view rig,
                                                  std::string_view space, double tax_pct) {
    double structure = 0;
    if (refinery == "npc")
        structure = 1.0;
    else if (refinery == "athanor")
        structure = 1.02;
    else if (refinery == "tatara")
        structure = 1.055;
    else
        return std::nullopt;
    // Any text other than "null" and "low" gets the factor 1.0.
    const double space_factor = space == "null" ? 1.12 : space == "low" ? 1.06 : 1.0;
    // Stays 0.5 without a rig, whatever the space. A Tatara with a "t2" rig in "null" gives 1.12 *
    // 0.53 * 1.055, about 0.626.
    double rig_factor = 0.5;
    if (refinery != "npc") {
        if (rig == "t1")
            rig_factor = space_factor * 0.51;
        else if (rig == "t2")
            rig_factor = space_factor * 0.53;
    }
    // From percent to a fraction, then held within 0..1: 3.6 gives 0.036, 150 gives 1 and -5 gives
    // 0.
    double tax = tax_pct / 100;
    tax = tax >= 0 ? std::min(tax, 1.0) : 0;   // NaN reads as no tax
    return RefineryBonus{structure * rig_factor, tax};
}

std::optional<size_t> best_reprocess_pilot(std::span<const double> yields) {
    std::optional<size_t> best;
    for (size_t i = 0; i < yields.size(); ++i)
        if (!best || yields[i] >= yields[*best]) best = i;
    return best;
}

std::optional<OreValue> best_ore_basis(std::span<const std::optional<OreValue>> candidates) {
    std::optional<OreValue> best;
    for (const auto& c : candidates) {
        // Written as a negated `>` so that NaN is skipped along with 0 and below.
        if (!c || !(c->value > 0)) continue;
        if (!best || c->value >= best->value) best = c;
    }
    return best;
}

}  // namespace vantrel::domain

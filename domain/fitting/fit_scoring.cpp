/*
 * Scores a change between two sets of figures as a weighted sum of relative gains, and guesses
 * which activity's weights suit a fit. Figures where less is better are subtracted, so a drop in
 * them raises the score. The guess runs its cheap tests first, the mining figure and then raw
 * module attributes, and evaluates the fit only when those point to PvP.
 */
#include "domain/fitting/fit_scoring.hpp"

#include "domain/fitting/dogma_eval.hpp"
#include "domain/fitting/figure_attrs.hpp"
#include "domain/fitting/module_cycles.hpp"

#include <algorithm>
#include <cmath>

namespace vantrel::domain {

namespace {

constexpr int64_t kWarpScrambleStrengthAttr = 103;

// A figure that was (all but) 0 counts a full gain when it appears at all.
double rel(double before, double after) {
    if (std::abs(before) < 1e-9) return after > 1e-9 ? 1 : 0;
    // From 200 to 250 gives 0.25; from 100 to 350 gives 2.5, held to 1, so one figure can't move
    // the score by more than its weight.
    return std::clamp((after - before) / before, -1.0, 1.0);
}

// Reads raw attributes and ignores module states, so an offline disruptor counts too.
bool pvp_candidate(const FittingData& data, const EngineFit& fit) {
    for (const EngineModule& m : fit.modules) {
        auto attrs = data.type_attrs.find(m.type_id);
        if (attrs == data.type_attrs.end()) continue;
        if (attrs->second.contains(kWarpScrambleStrengthAttr)) return true;
        auto speed = attrs->second.find(attrs::kSpeedFactor);
        if (speed != attrs->second.end() && speed->second < 0) return true;
    }
    return false;
}

}  // namespace

// The minimum keeps the index inside the table: 7 reads entry 2.
const ActivityTexts& activity_texts(uint8_t activity) { return kActivityTexts[std::min(activity, kMiningActivity)]; }

std::optional<uint8_t> parse_fit_purpose(std::string_view text) {
    if (text == "pve") return kPveActivity;
    if (text == "pvp") return kPvpActivity;
    if (text == "mining") return kMiningActivity;
    return std::nullopt;
}

double score_fit_against(uint8_t activity, const FitStats& b, const FitStats& a) {
    switch (activity) {
        // The capacitor score already runs from 0 to 1, so its plain difference is weighted
        // instead of a relative change.
        case kPveActivity:
            return 0.35 * rel(b.dps, a.dps) + 0.35 * rel(b.tank_rate, a.tank_rate) +
                   0.15 * (a.cap_score - b.cap_score) + 0.15 * rel(b.weapon_range, a.weapon_range);
        // Align time falling from 10 to 8 s is a change of -0.2, which adds 0.02 here.
        case kPvpActivity:
            return 0.3 * rel(b.ehp, a.ehp) + 0.3 * rel(b.dps, a.dps) + 0.15 * rel(b.speed, a.speed) -
                   0.1 * rel(b.align_s, a.align_s) + 0.1 * rel(b.weapon_range, a.weapon_range) -
                   0.05 * rel(b.signature, a.signature);
        default:
            return 0.7 * rel(b.mining_rate, a.mining_rate) + 0.2 * rel(b.ehp, a.ehp) -
                   0.1 * rel(b.align_s, a.align_s);
    }
}

uint8_t guess_fit_activity(const std::shared_ptr<const FittingData>& data, const EngineFit& fit,
                           const FitStats& figures) {
    if (figures.mining_rate > 0) return kMiningActivity;
    if (!pvp_candidate(*data, fit)) return kPveActivity;
    DogmaModel model = build_dogma_fit(data, fit);
    for (size_t i = 0; i < model.items.size(); ++i) {
        // Here the state matters, unlike in pvp_candidate: a repairer that isn't active leaves the
        // guess at PvP.
        if (!is_active_module(model, i)) continue;
        if (dogma_attribute_value(model, i, attrs::kArmorRepair) > 0 ||
            dogma_attribute_value(model, i, attrs::kShieldBoost) > 0)
            return kPveActivity;
    }
    return kPvpActivity;
}

}  // namespace vantrel::domain

/*
 * Each adaptive module is settled by simulation: its four resonances are forced into the model,
 * the ship's resulting damage is read back, and the resonances are shifted for the next cycle.
 * This goes on until an earlier state returns or the state limit is reached, and the mean of the
 * chosen states is forced for good. Modules settle one after another on the same model, so their
 * order affects the result. Positions 0 to 3 mean the same damage type in weights, attributes and
 * states.
 */
#include "domain/fitting/adaptive.hpp"

#include "domain/fitting/dogma_eval.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vantrel::domain {

namespace {

using State = std::array<double, 4>;

struct AdaptiveEffect {
    int64_t effect_id;
    std::array<int64_t, 4> attributes;   // EM, thermal, kinetic, explosive
};
// The ids follow the damage type order, not numeric order; sorting them would pair resonances with
// the wrong weights.
constexpr std::array<AdaptiveEffect, 2> kAdaptiveEffects = {{
    {4928, {267, 270, 269, 268}},    // armor
    {13096, {271, 274, 273, 272}},   // shield
}};

constexpr int64_t kShiftAttr = 1849;   // resistance moved per cycle, in percent
constexpr double kRepeatTolerance = 1e-6;
// State 0 is the starting one, so the last index is 200.
constexpr size_t kMaxStates = 201;
constexpr size_t kFallbackFirst = 150;   // the mean of states 150 to 200 when nothing repeats

State normalised(const State& incoming) {
    double sum = incoming[0] + incoming[1] + incoming[2] + incoming[3];
    // The negated test also catches a sum that is not a number; damage is then taken as evenly
    // spread.
    if (!(sum > 0)) return {0.25, 0.25, 0.25, 0.25};
    return {incoming[0] / sum, incoming[1] / sum, incoming[2] / sum, incoming[3] / sum};
}

// Damage compared at a billionth, halves away from zero, saturating; a value
// that is not a number counts as 0.
int64_t damage_key(double damage) {
    double r = std::round(damage * 1e9);
    if (std::isnan(r)) return 0;
    if (r >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
    if (r <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(r);
}

// Both ends are included, and `last` must not be below `first`.
State mean(const std::vector<State>& states, size_t first, size_t last) {
    State sum{};
    for (size_t i = first; i <= last; ++i)
        for (size_t k = 0; k < 4; ++k) sum[k] += states[i][k];
    double n = static_cast<double>(last - first + 1);
    return {sum[0] / n, sum[1] / n, sum[2] / n, sum[3] / n};
}

bool within_tolerance(const State& a, const State& b) {
    for (size_t k = 0; k < 4; ++k)
        if (!(std::abs(a[k] - b[k]) <= kRepeatTolerance)) return false;
    return true;
}

// One cycle: the least damaged types take resistance away (their resonance
// rises by up to the shift), the most damaged share what was taken.
void shift_once(const DogmaModel& model, const AdaptiveEntry& entry, const State& weights, double shift, State& k) {
    State damage;
    std::array<size_t, 4> order{};
    for (size_t p = 0; p < 4; ++p) {
        // Reads the ship's resonance, not the module's, so the module's current state must already
        // be forced.
        damage[p] = dogma_attribute_value(model, kShipItem, entry.attributes[p]) * weights[p];
        order[p] = p;
    }
    // Whole-number keys hide rounding noise and keep the order consistent; equal damage goes by
    // the lower attribute id.
    auto before = [&](size_t a, size_t b) {
        int64_t ka = damage_key(damage[a]), kb = damage_key(damage[b]);
        return ka != kb ? ka < kb : entry.attributes[a] < entry.attributes[b];
    };
    // Insertion sort: four positions, and ties keep their place.
    for (size_t i = 1; i < 4; ++i)
        for (size_t j = i; j > 0 && before(order[j], order[j - 1]); --j) std::swap(order[j], order[j - 1]);
    size_t undamaged = static_cast<size_t>(std::count_if(damage.begin(), damage.end(), [](double d) { return d <= 0; }));
    // With three or four types undamaged, three give way and one gains. At a shift of 0.06, two
    // takers free 0.12 and the other two drop 0.06 each; three takers free 0.18 for a single type.
    size_t takers = undamaged > 2 ? 3 : 2;
    double total = 0;
    for (size_t i = 0; i < takers; ++i) {
        double& r = k[order[i]];
        // A resonance stops at 1, so one at 0.98 rises by just 0.02, and less is then shared out.
        double e = std::min(shift, std::max(0.0, 1 - r));
        r += e;
        total += e;
    }
    double givers = static_cast<double>(4 - takers);
    for (size_t i = takers; i < 4; ++i) k[order[i]] -= total / givers;
}

State settle_entry(DogmaModel& model, const AdaptiveEntry& entry, const State& weights, double shift) {
    State k;
    for (size_t p = 0; p < 4; ++p) k[p] = dogma_attribute_value(model, entry.item, entry.attributes[p]);
    std::vector<State> history;
    history.reserve(kMaxStates);
    for (;;) {
        for (size_t i = 0; i < history.size(); ++i)
            if (within_tolerance(history[i], k)) return mean(history, i, history.size() - 1);
        history.push_back(k);
        if (history.size() == kMaxStates) return mean(history, kFallbackFirst, kMaxStates - 1);
        // Must come before the shift, which reads the ship's damage through the model.
        set_forced_attributes(model, entry.item, entry.attributes, k);
        shift_once(model, entry, weights, shift, k);
    }
}

}  // namespace

std::vector<AdaptiveEntry> adaptive_hardener_entries(const DogmaModel& model) {
    std::vector<AdaptiveEntry> out;
    for (size_t i = 0; i < model.items.size(); ++i) {
        const DogmaItem& item = model.items[i];
        if (item.state < 2) continue;
        for (const AdaptiveEffect& e : kAdaptiveEffects)
            if (type_has_effect(*model.data, item.type_id, e.effect_id)) out.push_back({i, e.attributes});
    }
    return out;
}

void set_forced_attributes(DogmaModel& model, size_t item, const std::array<int64_t, 4>& attributes,
                           const std::array<double, 4>& values) {
    for (size_t k = 0; k < 4; ++k) {
        model.forced[ItemAttr{item, attributes[k]}] = values[k];
        model.memo.erase(ItemAttr{item, attributes[k]});
        // The ship's resonances depend on the module's, so a kept memo would feed the next cycle
        // old damage.
        model.memo.erase(ItemAttr{kShipItem, attributes[k]});
    }
}

void settle_adaptive_hardeners(DogmaModel& model, const std::array<double, 4>& incoming) {
    const State weights = normalised(incoming);
    for (const AdaptiveEntry& entry : adaptive_hardener_entries(model)) {
        double shift = dogma_attribute_value(model, entry.item, kShiftAttr) / 100;
        // A module without a usable shift keeps its evaluated resonances; nothing is forced on it.
        if (!std::isfinite(shift) || !(shift > 0)) continue;
        // Settling finishes before the outer call starts, so the mean replaces the last trial
        // state left in the model.
        set_forced_attributes(model, entry.item, entry.attributes, settle_entry(model, entry, weights, shift));
    }
}

}  // namespace vantrel::domain

/*
 * Estimates what a colony makes in an hour as the lower of what its factories can process and what
 * its supply allows. basic_colony_outputs treats each recipe on its own, colony_top_output follows
 * the top product down to its extracted materials, and factory_colony_output stops at whatever has
 * to be delivered. The last two choose their product with top_schematic and get the needs for one
 * unit from a chain expansion, so dividing supply by need gives a rate.
 */
#include "domain/planetary/colony_outputs.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace vantrel::domain {

namespace {

// The ordered map makes callers visit schematics by ascending id, whatever the pin order.
std::map<int64_t, uint32_t> count_factories(std::span<const int64_t> factories) {
    std::map<int64_t, uint32_t> counts;
    for (int64_t id : factories) ++counts[id];
    return counts;
}

uint8_t tier_of(const TierByType& tiers, int64_t type) {
    auto it = tiers.find(type);
    return it == tiers.end() ? 0 : it->second;
}

double supply_of(const SupplyByType& supply, int64_t type) {
    auto it = supply.find(type);
    return it == supply.end() ? 0.0 : it->second;
}

// The known schematic whose output has the highest tier; `by_id_too` breaks ties
// by the higher schematic id. Otherwise, and on a full tie, the later one wins.
const PiSchematic* top_schematic(std::span<const int64_t> factories, const SchematicsById& by_id,
                                 const TierByType& tiers, bool by_id_too) {
    const PiSchematic* top = nullptr;
    for (int64_t id : factories) {
        auto it = by_id.find(id);
        if (it == by_id.end()) continue;
        const PiSchematic& s = it->second;
        if (top) {
            const uint8_t t = tier_of(tiers, s.output_id), best = tier_of(tiers, top->output_id);
            if (t < best) continue;
            if (t == best && by_id_too && s.id < top->id) continue;
        }
        top = &s;
    }
    return top;
}

// Keeps a zero cycle out of the division in colony_top_output.
bool runs(const PiSchematic& s) { return s.output_qty > 0 && s.cycle > 0; }

}  // namespace

std::vector<std::pair<int64_t, double>> basic_colony_outputs(std::span<const int64_t> factories,
                                                             const SupplyByType& supply, const SchematicsById& by_id) {
    std::vector<std::pair<int64_t, double>> out;
    for (const auto& [id, count] : count_factories(factories)) {
        auto it = by_id.find(id);
        if (it == by_id.end()) continue;
        const PiSchematic& s = it->second;
        // The first input alone decides the feed, so a recipe without one, or with a quantity or
        // cycle that can't be divided by, gives no row.
        if (s.inputs.empty() || s.inputs.front().second <= 0 || !(s.cycle > 0)) continue;
        // The cycle is in seconds: 2 factories making 20 units every 1800 seconds can make 2 * 20
        // * 3600 / 1800 = 80 an hour.
        const double made = static_cast<double>(count) * static_cast<double>(s.output_qty) * 3600.0 / s.cycle;
        // With 3000 input units for 20 of output, a supply of 6000 an hour feeds 40, so the 80
        // above would be cut to 40.
        const double fed = supply_of(supply, s.inputs.front().first) * static_cast<double>(s.output_qty) /
                           static_cast<double>(s.inputs.front().second);
        double rate = std::isnan(fed) ? made : std::min(made, fed);
        // The row is kept at 0 instead of being dropped, which lets classify_colony still name the
        // product of a stopped colony.
        if (!(rate > 0)) rate = 0;
        out.emplace_back(s.output_id, rate);
    }
    // Being stable, the sort leaves two recipes with the same product in schematic id order.
    std::ranges::stable_sort(out, {}, &std::pair<int64_t, double>::first);
    return out;
}

std::optional<ColonyOutput> colony_top_output(std::span<const int64_t> factories, const SupplyByType& supply,
                                              const SchematicsById& by_id, const SchematicIndex& index,
                                              const TierByType& tiers) {
    if (const PiSchematic* top = top_schematic(factories, by_id, tiers, false)) {
        // Only factories running the top recipe set the limit; those making its intermediates are
        // not checked.
        const auto w = static_cast<double>(std::ranges::count(factories, top->id));
        // A recipe that makes nothing a cycle, or has no cycle, cannot run at all.
        const double limit = runs(*top) ? static_cast<double>(top->output_qty) * w * 3600.0 / top->cycle : 0.0;
        ChainDemand d;
        expand_chain(top->output_id, 1, index, d);
        std::optional<double> rate;
        for (const auto& [type, need] : d.leaves) {
            const double have = supply_of(supply, type);
            // A material without supply is passed over, and the scarcest of the others sets the
            // rate: 300 with a need of 30 and 200 with a need of 40 give 10 and 5, so 5. If none
            // has supply, the rate stays empty and the result is 0.
            if (!(have > 0)) continue;
            const double ratio = have / need;
            rate = rate ? std::min(*rate, ratio) : ratio;
        }
        return ColonyOutput{top->output_id, rate ? std::min(limit, *rate) : 0.0};
    }
    // Only extraction: the largest raw supply is what the colony makes.
    std::optional<ColonyOutput> best;
    for (const auto& [type, have] : supply)
        if (have > 0 && (!best || have > best->rate)) best = ColonyOutput{type, have};
    return best;
}

std::optional<FactoryColonyOutput> factory_colony_output(std::span<const int64_t> factories,
                                                         const SupplyByType& delivered, const SchematicsById& by_id,
                                                         const SchematicIndex& index, const TierByType& tiers) {
    if (factories.empty() || by_id.empty()) return std::nullopt;
    const PiSchematic* top = top_schematic(factories, by_id, tiers, true);
    if (!top) return std::nullopt;
    // Tells the gate below which recipes the colony runs itself.
    const std::set<int64_t> own(factories.begin(), factories.end());
    ChainDemand d;
    expand_chain_gated(top->output_id, 1, index, tiers,
                       [&](int64_t type, uint8_t tier) {
                           // A product made by one of the colony's own factories is expanded into
                           // its inputs. Anything else must be delivered and becomes a leaf,
                           // except tier 0, which is refused.
                           auto it = index.find(type);
                           if (it != index.end() && own.contains(it->second.id)) return ChainGate::expand;
                           return tier == 0 ? ChainGate::refuse : ChainGate::leaf;
                       },
                       d);
    if (d.schematics.empty() || d.blocked) return std::nullopt;
    const auto counts = count_factories(factories);
    // Starts at infinity so that the first bound always replaces it.
    double rate = std::numeric_limits<double>::infinity();
    // A bound that is not a number sticks, so the colony reads as not running.
    auto bound = [&](double b) {
        // Both tests are phrased for values that are not numbers: the negated comparison lets one
        // in, and the isnan check stops later bounds from replacing it.
        if (!std::isnan(rate) && !(b >= rate)) rate = b;
    };
    for (const auto& [id, need] : d.schematics) {
        auto it = counts.find(id);
        // Four factories where one unit an hour needs 0.2 of a factory allow 4 / 0.2 = 20 an hour.
        // A needed recipe with no factory bounds the rate to 0.
        bound((it == counts.end() ? 0.0 : static_cast<double>(it->second)) / need);
    }
    for (const auto& [type, need] : d.leaves) bound(supply_of(delivered, type) / need);
    // Also turns an infinite rate or one that is not a number into 0, so the consumption below
    // stays finite.
    if (!(std::isfinite(rate) && rate > 0)) rate = 0;
    FactoryColonyOutput out{top->output_id, rate, {}};
    // Leaves are listed even at rate 0, with 0 consumed. A need of 10 at a rate of 4 takes 40 an
    // hour, which feed_factory_planets subtracts from the pilot's remaining supply.
    for (const auto& [type, need] : d.leaves) out.consumed[type] = need * rate;
    return out;
}

}  // namespace vantrel::domain

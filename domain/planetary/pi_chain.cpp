/*
 * Indexes recipes by product and walks them both ways: up from raw materials to find tiers and
 * what a planet type can make, and down from a product to total the factories and inputs a rate
 * needs. Both downward walks share expand_recipe and a path of the products being expanded, which
 * keeps a recipe loop from recursing forever. They add to the caller's ChainDemand without
 * clearing it.
 */
#include "domain/planetary/pi_chain.hpp"

#include <algorithm>
#include <vector>

namespace vantrel::domain {

SchematicIndex schematics_by_output(std::span<const PiSchematic> schematics) {
    SchematicIndex out;
    out.reserve(schematics.size());
    for (const PiSchematic& s : schematics) {
        // expand_recipe divides by both figures, so a recipe where either is not positive is kept
        // out here. Of two recipes for one product, the later in the list wins.
        if (s.output_qty > 0 && s.cycle > 0) out.insert_or_assign(s.output_id, s);
    }
    return out;
}

TierByType commodity_tiers(const TypeIdSet& raw, const SchematicIndex& index) {
    TierByType tiers;
    for (int64_t t : raw) tiers[t] = 0;
    // Without loops every tier settles within one pass per recipe; the bound ends a loop.
    const size_t max_passes = index.size() + 1;
    // A recipe visited before its inputs have tiers waits for a later pass. From a raw material at
    // 0, a product made of it gets 1, and one made of both gets 2.
    for (size_t pass = 0; pass < max_passes; ++pass) {
        bool changed = false;
        for (const auto& [output, s] : index) {
            unsigned tier = 1;
            if (!s.inputs.empty()) {
                if (tiers.empty()) continue;
                unsigned highest = 0;
                bool all_known = true;
                for (const auto& [type, qty] : s.inputs) {
                    auto it = tiers.find(type);
                    if (it == tiers.end()) {
                        all_known = false;
                        break;
                    }
                    highest = std::max<unsigned>(highest, it->second);
                }
                // A product whose inputs never all get a tier stays out of the result.
                if (!all_known) continue;
                // The cap keeps the tier within the uint8_t it is stored in.
                tier = std::min(255u, highest + 1);
            }
            auto [it, inserted] = tiers.try_emplace(output, static_cast<uint8_t>(tier));
            if (inserted || it->second != tier) {
                it->second = static_cast<uint8_t>(tier);
                changed = true;
            }
        }
        if (!changed) break;
    }
    return tiers;
}

namespace {

bool on_path(const std::vector<int64_t>& path, int64_t type) {
    return std::find(path.begin(), path.end(), type) != path.end();
}

// Adds the factories `rate` units an hour of the recipe's output need, then hands each
// input, at the rate those factories take it, to `step`.
template <class Step>
void expand_recipe(const PiSchematic& s, double rate, ChainDemand& demand, std::vector<int64_t>& path, Step&& step) {
    // With an output_qty of 20 and a cycle of 1800, one factory makes 40 an hour, so a rate of 100
    // needs 2.5 factories; an input quantity of 3000 is then taken at 15000 an hour.
    const double factories = rate / (static_cast<double>(s.output_qty) * 3600.0 / s.cycle);
    demand.schematics[s.id] += factories;
    path.push_back(s.output_id);
    for (const auto& [input, qty] : s.inputs) step(input, static_cast<double>(qty) * factories * 3600.0 / s.cycle);
    // Popping lets a sibling branch expand the same type again; only a type above itself in the
    // chain counts as a loop.
    path.pop_back();
}

void expand_plain(int64_t type, double rate, const SchematicIndex& index, ChainDemand& demand,
                  std::vector<int64_t>& path) {
    auto it = index.find(type);
    // A type without a recipe, or one already being expanded higher up, is booked as something to
    // bring in.
    if (it == index.end() || on_path(path, type)) {
        demand.leaves[type] += rate;
        return;
    }
    expand_recipe(it->second, rate, demand, path,
                  [&](int64_t input, double r) { expand_plain(input, r, index, demand, path); });
}

void expand_gated(int64_t type, double rate, const SchematicIndex& index, const TierByType& tiers,
                  const ChainGateFn& gate, ChainDemand& demand, std::vector<int64_t>& path) {
    auto tier_it = tiers.find(type);
    // The gate is asked before the index, so it can stop at a type that has a recipe. A type
    // without a tier is given to it as tier 0.
    switch (gate(type, tier_it != tiers.end() ? tier_it->second : uint8_t{0})) {
    case ChainGate::leaf:
        demand.leaves[type] += rate;
        return;
    case ChainGate::refuse:
        demand.blocked = true;
        return;
    case ChainGate::expand:
        break;
    }
    auto it = index.find(type);
    if (it == index.end() || on_path(path, type)) {
        // Where expand_plain would book a leaf, this walk blocks. The other inputs of the recipes
        // above are still expanded, so a blocked demand can hold partial totals.
        demand.blocked = true;
        return;
    }
    expand_recipe(it->second, rate, demand, path,
                  [&](int64_t input, double r) { expand_gated(input, r, index, tiers, gate, demand, path); });
}

}  // namespace

void expand_chain(int64_t product, double rate, const SchematicIndex& index, ChainDemand& demand) {
    std::vector<int64_t> path;
    expand_plain(product, rate, index, demand, path);
}

void expand_chain_gated(int64_t product, double rate, const SchematicIndex& index, const TierByType& tiers,
                        const ChainGateFn& gate, ChainDemand& demand) {
    std::vector<int64_t> path;
    expand_gated(product, rate, index, tiers, gate, demand, path);
}

TypeIdSet planet_type_makeable(std::string_view planet_type, std::span<const int64_t> raw, const SchematicIndex& index) {
    TypeIdSet made(raw.begin(), raw.end());
    std::vector<const PiSchematic*> waiting;
    for (const auto& [output, s] : index) {
        if (std::find(s.planet_types.begin(), s.planet_types.end(), planet_type) != s.planet_types.end())
            waiting.push_back(&s);
    }
    // Each pass visits only the recipes not yet made; the set reached is the same in any order.
    for (bool changed = true; changed;) {
        changed = false;
        for (size_t i = 0; i < waiting.size();) {
            const PiSchematic* s = waiting[i];
            const bool ready = std::all_of(s->inputs.begin(), s->inputs.end(),
                                           [&](const auto& in) { return made.contains(in.first); });
            if (ready) changed |= made.insert(s->output_id).second;
            // The last entry takes slot i, so i stays put to visit it next. A recipe whose product
            // is already made is dropped even when its inputs are not ready.
            if (ready || made.contains(s->output_id)) {
                waiting[i] = waiting.back();
                waiting.pop_back();
            } else {
                ++i;
            }
        }
    }
    return made;
}

}  // namespace vantrel::domain

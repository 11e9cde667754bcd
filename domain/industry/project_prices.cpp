/*
 * Gathers the plan's and the jobs' types once each, prices them at the buy station, then makes one
 * hub request that both fills the gaps and prices the targets.
 */
#include "domain/industry/project_prices.hpp"

#include <unordered_set>

namespace vantrel::domain {

ProjectPrices project_prices(const BuildPlan& plan, const Project& project, int64_t buy_station,
                             int64_t hub_station, const StationPriceAsk& ask) {
    std::vector<int64_t> types;
    std::unordered_set<int64_t> seen;
    for (const BuyLine& l : plan.buys)
        if (seen.insert(l.type_id).second) types.push_back(l.type_id);
    for (const Job& j : project.jobs)
        if (seen.insert(j.type_id).second) types.push_back(j.type_id);

    ProjectPrices out;
    out.prices = ask(buy_station, types);
    std::vector<int64_t> second;
    for (int64_t t : types)
        if (!out.prices.contains(t)) second.push_back(t);
    // Added even when already priced: a type that is both job and target can have a buy-station
    // price in `prices` and a hub price in `target_prices`.
    for (const Target& t : project.targets) second.push_back(t.type_id);
    if (second.empty()) return out;

    const PriceMap hub = ask(hub_station, second);
    // A type neither station prices stays absent from the map instead of counting as 0.
    for (int64_t t : types)
        if (!out.prices.contains(t))
            if (auto it = hub.find(t); it != hub.end()) out.prices.emplace(t, it->second);
    for (const Target& t : project.targets)
        if (auto it = hub.find(t.type_id); it != hub.end()) out.target_prices.insert_or_assign(t.type_id, it->second);
    return out;
}

}  // namespace vantrel::domain

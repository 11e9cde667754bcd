// What each planet earns a day with the chains one planet runs alone, after its
// customs office: the rows of one planet, best first, and the tables of them by
// planet and by command-centre level. Called by the planetary scan and its pages.
#pragma once
#include "domain/planetary/customs_tax.hpp"

#include <algorithm>
#include <compare>
#include <concepts>
#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace vantrel::domain {

// Where a single-planet plan is filed: the yield it was planned at, the
// command-centre level and the planet type word.
struct SinglePlanetKey {
    int64_t units_per_head = 0;
    uint32_t level = 0;
    std::string planet_type;
    auto operator<=>(const SinglePlanetKey&) const = default;
};

template <class R>
using SinglePlanetRows = std::map<SinglePlanetKey, std::vector<R>>;

// What the rows of a planet need of its system.
struct ChainSystem {
    bool has_route = false;
    double security = 0;
    int64_t units_per_head = 0;
};

struct RecordedPlanet {
    int64_t planet_id = 0;
    std::string planet_type;
    size_t system_index = 0;   // into the system list passed beside it
    double tax_rate = 0;       // the planet's own office rate, else its system's
};

// A valued single-planet plan: its tier, units a day and revenue a day after fees.
template <class R>
concept SinglePlanetValue = TieredOption<R> && requires(const R& r) {
    { r.isk_a_day } -> std::convertible_to<double>;
};

template <class R>
using PlanetChainRow = CustomsTaxed<R>;

template <class R>
double chain_row_net(const PlanetChainRow<R>& row) {
    return static_cast<double>(row.option.isk_a_day) - row.customs_tax;
}

// The rows of one planet above their export tax, best net first; none without a
// route from the hub or without rows filed for the system's yield and the level.
template <SinglePlanetValue R>
std::vector<PlanetChainRow<R>> planet_chain_rows(const SinglePlanetRows<R>& rows, const ChainSystem& system,
                                                 double office_rate, uint32_t level, const std::string& planet_type,
                                                 int32_t customs_level) {
    std::vector<PlanetChainRow<R>> out;
    if (!system.has_route) return out;
    const double rate = customs_tax_rate(office_rate, system.security, customs_level);
    const auto found = rows.find(SinglePlanetKey{system.units_per_head, level, planet_type});
    if (found == rows.end()) return out;
    for (const R& row : found->second) {
        auto taxed = pi_customs_tax(row, static_cast<double>(system.units_per_head), rate);
        // A NaN on either side fails the comparison, so such a row drops.
        if (static_cast<double>(taxed.option.isk_a_day) > taxed.customs_tax) out.push_back(std::move(taxed));
    }
    std::ranges::stable_sort(out, [](const auto& a, const auto& b) { return chain_row_net(a) > chain_row_net(b); });
    return out;
}

// Planet id -> its rows at one level; a planet listed twice keeps its last list.
template <SinglePlanetValue R>
std::map<int64_t, std::vector<PlanetChainRow<R>>> chain_rows_by_planet(std::span<const RecordedPlanet> planets,
                                                                       std::span<const ChainSystem> systems,
                                                                       const SinglePlanetRows<R>& rows, uint32_t level,
                                                                       int32_t customs_level) {
    std::map<int64_t, std::vector<PlanetChainRow<R>>> out;
    for (const RecordedPlanet& p : planets) {
        out.insert_or_assign(p.planet_id, planet_chain_rows(rows, systems[p.system_index], p.tax_rate, level,
                                                            p.planet_type, customs_level));
    }
    return out;
}

// (level, planet id) -> the planet's rows at that level.
template <SinglePlanetValue R>
std::map<std::pair<uint32_t, int64_t>, std::vector<PlanetChainRow<R>>> chain_rows_by_level_planet(
    const std::set<uint32_t>& levels, std::span<const RecordedPlanet> planets, std::span<const ChainSystem> systems,
    const SinglePlanetRows<R>& rows, int32_t customs_level) {
    std::map<std::pair<uint32_t, int64_t>, std::vector<PlanetChainRow<R>>> out;
    for (uint32_t level : levels) {
        for (auto& [planet, list] : chain_rows_by_planet(planets, systems, rows, level, customs_level))
            out.insert_or_assign(std::pair{level, planet}, std::move(list));
    }
    return out;
}

}  // namespace vantrel::domain

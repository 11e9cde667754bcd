/*
 * Computes what projects still lack and filters sale lists, working only on what the caller passes
 * in. add_step_shortfalls fills a map keyed by project and type, and the header's
 * project_shortfall_map calls it once per open project.
 */
#include "app/sync/project_sales.hpp"

#include <algorithm>
#include <limits>

namespace vantrel::app {

size_t ShortfallKeyHash::operator()(const ShortfallKey& k) const noexcept {
    // The multiplication keeps the two ids from being interchangeable: a plain XOR would give (1,
    // 2) and (2, 1) the same hash. It is done unsigned, where overflow wraps.
    return std::hash<uint64_t>{}(static_cast<uint64_t>(k.project_id) * 0x9E3779B97F4A7C15ULL ^
                                 static_cast<uint64_t>(k.type_id));
}

void add_step_shortfalls(ShortfallMap& map, int64_t project_id, std::span<const BuildStep> steps) {
    for (const BuildStep& s : steps) {
        if (!s.make) continue;
        // Wide enough for any two 64-bit amounts; a lack beyond the range stays at its top.
        const __int128 lack = static_cast<__int128>(s.required) - s.covered;
        // A covered step adds no entry, but it doesn't remove one an earlier step of the same type
        // left. 100 required with 30 covered stores 70.
        if (lack <= 0) continue;
        map.insert_or_assign(ShortfallKey{project_id, s.type_id},
                             static_cast<int64_t>(std::min<__int128>(lack, std::numeric_limits<int64_t>::max())));
    }
}

std::vector<SaleRow> drop_sales_to_own_characters(std::vector<std::pair<SaleRow, int64_t>> sales,
                                                  const std::unordered_set<int64_t>& own_pilots) {
    std::vector<SaleRow> kept;
    kept.reserve(sales.size());
    for (auto& [row, buyer] : sales)
        if (!own_pilots.contains(buyer)) kept.push_back(std::move(row));
    return kept;
}

std::vector<SaleRow> keep_sales_of_types(std::vector<SaleRow> sales, const std::unordered_set<int64_t>& sold_types) {
    // An empty `sold_types` drops every sale.
    std::erase_if(sales, [&](const SaleRow& r) { return !sold_types.contains(r.type_id); });
    return sales;
}

}  // namespace vantrel::app

/*
 * Adds ledger rows up per date, type and system, then compares two such maps so that only growth
 * comes out. Both steps calculate in 128 bits and clamp to 64 on the way back. A total that
 * shrank, or a key missing from the fresh map, yields nothing.
 */
#include "domain/mining/mining_ledger.hpp"

#include <functional>
#include <limits>

namespace vantrel::domain {

namespace {

int64_t saturated(__int128 v) {
    constexpr int64_t lo = std::numeric_limits<int64_t>::min();
    constexpr int64_t hi = std::numeric_limits<int64_t>::max();
    if (v < lo) return lo;
    if (v > hi) return hi;
    return static_cast<int64_t>(v);
}

}  // namespace

size_t LedgerKeyHash::operator()(const LedgerKey& k) const noexcept {
    size_t h = std::hash<std::string>{}(k.date);
    h ^= std::hash<int64_t>{}(k.type_id) + 0x9E3779B97F4A7C15ULL + (h << 6) + (h >> 2);
    h ^= std::hash<int64_t>{}(k.solar_system_id) + 0x9E3779B97F4A7C15ULL + (h << 6) + (h >> 2);
    return h;
}

LedgerTotals mining_ledger_totals(const std::vector<LedgerEntry>& entries) {
    LedgerTotals totals;
    for (const auto& e : entries) {
        int64_t& total = totals[LedgerKey{e.date, e.type_id, e.solar_system_id}];
        // A key's first row starts from the 0 that operator[] inserts. Clamping follows each row,
        // so order matters once a limit is hit: at the maximum, +5 then -5 ends at the maximum
        // minus 5.
        total = saturated(static_cast<__int128>(total) + e.quantity);
    }
    return totals;
}

std::vector<LedgerIncrease> mining_ledger_increases(const LedgerTotals& stored, const LedgerTotals& fresh) {
    std::vector<LedgerIncrease> out;
    for (const auto& [key, total] : fresh) {
        auto it = stored.find(key);
        const int64_t before = it == stored.end() ? 0 : it->second;
        if (total > before) out.push_back({key, saturated(static_cast<__int128>(total) - before)});
    }
    return out;
}

}  // namespace vantrel::domain

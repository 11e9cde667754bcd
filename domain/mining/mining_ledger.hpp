// The two rules that turn ESI's mining ledger (running daily totals per ore and
// system) into increases: summing a reply by key, and what grew against the totals
// stored before. The mining sync calls them; everything here is pure.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace vantrel::domain {

struct LedgerEntry {
    std::string date;   // "YYYY-MM-DD"
    int64_t type_id = 0;
    int64_t solar_system_id = 0;
    int64_t quantity = 0;
};

struct LedgerKey {
    std::string date;
    int64_t type_id = 0;
    int64_t solar_system_id = 0;
    bool operator==(const LedgerKey&) const = default;
};

struct LedgerKeyHash {
    size_t operator()(const LedgerKey& k) const noexcept;
};

using LedgerTotals = std::unordered_map<LedgerKey, int64_t, LedgerKeyHash>;

struct LedgerIncrease {
    LedgerKey key;
    int64_t quantity = 0;   // above 0
    bool operator==(const LedgerIncrease&) const = default;
};

// Each key's quantities added up. The quantities come from ESI, so a sum beyond
// the 64-bit range stays at its limit instead of wrapping.
LedgerTotals mining_ledger_totals(const std::vector<LedgerEntry>& entries);

// One increase per key of `fresh` whose total is above the stored one (0 when
// the key isn't stored); saturating like the sums.
std::vector<LedgerIncrease> mining_ledger_increases(const LedgerTotals& stored, const LedgerTotals& fresh);

}  // namespace vantrel::domain

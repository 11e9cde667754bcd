/*
 * Checks the two steps that turn mining ledger rows into increases. mining_ledger_totals adds up
 * rows under a key of date, ore type and solar system, and mining_ledger_increases compares such
 * totals with the stored ones and reports what grew. Both work in signed 64-bit numbers and hold
 * at the limits instead of wrapping, so extreme input still gives a defined result. The order of
 * the increases is left open, which is why both sides are sorted before they are compared.
 */
#include "domain/mining/mining_ledger.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <tuple>

namespace vantrel::domain {
namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

// Sorts by the whole key. A key occurs once in a set of totals, so no two increases tie and the
// order is fully determined.
std::vector<LedgerIncrease> sorted(std::vector<LedgerIncrease> v) {
    std::ranges::sort(v, [](const auto& a, const auto& b) {
        return std::tie(a.key.date, a.key.type_id, a.key.solar_system_id) <
               std::tie(b.key.date, b.key.type_id, b.key.solar_system_id);
    });
    return v;
}

TEST(MiningLedgerTotals, AddUpRowsOfOneDayOreAndSystemAndNothingElse) {
    const std::vector<LedgerEntry> rows = {
        {"2026-12-30", 1230, 30000142, 100},
        {"2026-12-30", 1230, 30000142, 250},   // same key: added
        {"2026-12-30", 1230, 30000144, 7},     // another system
        {"2026-12-31", 1230, 30000142, 9},     // another day
        {"2026-12-30", 1228, 30000142, 4},     // another ore
        {"2026-12-30 ", 1230, 30000142, 1},    // dates compare byte for byte
    };
    const LedgerTotals want = {
        {{"2026-12-30", 1230, 30000142}, 350}, {{"2026-12-30", 1230, 30000144}, 7},
        {{"2026-12-31", 1230, 30000142}, 9},   {{"2026-12-30", 1228, 30000142}, 4},
        {{"2026-12-30 ", 1230, 30000142}, 1},
    };
    EXPECT_EQ(mining_ledger_totals(rows), want);
    EXPECT_TRUE(mining_ledger_totals({}).empty());
}

// The limit applies after each addition, not to the final sum. For kMax, kMax, -5 the second row
// is held at kMax and the third takes 5 off that; a sum cut only at the end would give kMax.
// Opposite limits need no holding: kMax + kMin is -1.
TEST(MiningLedgerTotals, SumsFromEsiStayAtTheLimits) {
    struct Case { std::vector<int64_t> quantities; int64_t want; };
    const Case cases[] = {
        {{kMax, 1}, kMax},
        {{kMax, kMax, -5}, kMax - 5},   // held at the limit, then the next row counts from there
        {{kMin, -1}, kMin},
        {{kMax, kMin}, -1},
        {{-3, 10}, 7},
    };
    for (const auto& c : cases) {
        std::vector<LedgerEntry> rows;
        for (int64_t q : c.quantities) rows.push_back({"2026-12-31", 1, 2, q});
        // at() throws when the key is missing, so a lost row fails the test instead of reading as
        // a quantity of 0.
        EXPECT_EQ(mining_ledger_totals(rows).at({"2026-12-31", 1, 2}), c.want) << ::testing::PrintToString(c.quantities);
    }
}

TEST(MiningLedgerIncreases, GiveWhatGrewSinceTheStoredTotals) {
    const LedgerTotals stored = {
        {{"2026-12-31", 1230, 30000142}, 10'000},
        {{"2026-12-31", 1228, 30000142}, 500},
        {{"2026-12-30", 1230, 30000142}, 900},
        {{"2026-12-29", 1230, 30000142}, 50},   // no longer reported: nothing
        {{"2026-12-31", 9, 9}, -1},
        {{"2026-12-31", 8, 8}, kMin},
    };
    // The differences themselves can overflow: from -1 to kMax is kMax + 1, and from kMin to 0 is
    // 2^63, also one more than fits. Both must give kMax, where a plain subtraction would be
    // undefined behaviour.
    const LedgerTotals fresh = {
        {{"2026-12-31", 1230, 30000142}, 12'500},   // grew
        {{"2026-12-31", 1228, 30000142}, 500},      // the same
        {{"2026-12-30", 1230, 30000142}, 800},      // went down: no tick
        {{"2026-12-31", 1224, 30000142}, 800},      // a new key counts from 0
        {{"2026-12-31", 1224, 30000150}, 0},        // a new key at 0 is no increase
        {{"2026-12-31", 9, 9}, kMax},               // beyond the range: held at the limit
        {{"2026-12-31", 8, 8}, 0},
    };
    const std::vector<LedgerIncrease> want = sorted({
        {{"2026-12-31", 1230, 30000142}, 2500},
        {{"2026-12-31", 1224, 30000142}, 800},
        {{"2026-12-31", 9, 9}, kMax},
        {{"2026-12-31", 8, 8}, kMax},
    });
    EXPECT_EQ(sorted(mining_ledger_increases(stored, fresh)), want);
    // Comparing totals with themselves gives nothing, so a second check of an unchanged ledger
    // adds no ticks.
    EXPECT_TRUE(mining_ledger_increases(fresh, fresh).empty());
}

}  // namespace
}  // namespace vantrel::domain

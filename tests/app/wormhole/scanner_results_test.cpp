/*
 * Checks how a scan read from the probe scanner changes what is stored for a system.
 * signatures_apply_scan sorts the rows into signatures, kept in the database, and sites, kept in
 * one JSON setting keyed by system id. A complete scan may remove what it doesn't show, and a
 * partial one may not. Time comes from the fixture's clock, so stamps can be compared exactly.
 */
#include "app/wormhole/scanner_results.hpp"

#include "tests/app/wormhole/chain_home.hpp"
#include "tests/support/raw_settings.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel::app {
namespace {

using test::StoredSig;

class ScannerResultsTest : public test::ChainHome {
protected:
    Status apply(int64_t system, const std::vector<Site>& rows, bool complete) {
        return signatures_apply_scan(system, rows, complete, notice);
    }
    // Lists the stamps in the order of sigs_of, so they line up with sig_ids_of.
    static std::vector<double> stamps_of(int64_t system) {
        std::vector<double> out;
        for (const StoredSig& s : sigs_of(system)) out.push_back(s.pasted_at);
        return out;
    }
};

TEST_F(ScannerResultsTest, APartialScanRefreshesEveryRowItDidntShowUnlessItWasMissing) {
    install_map();
    put_sig(kHome, {"AAA-100", "Wormhole", "", 50, "", "", false}, kT - 300, kT - 100);
    put_sig(kHome, {"BBB-200", "Data Site", "", 50, "", "", false}, kT - 300, kT - 100);
    // Its stamp is older than the one the other two share, so it was already absent from the last
    // reading. Refreshing it would make it look present again, so it stays at kT - 200.
    put_sig(kHome, {"CCC-300", "Gas Site", "", 50, "", "", false}, kT - 300, kT - 200);  // missing
    const std::vector<Site> rows = {{"ZZZ-900", "Combat Site", "Perimeter Ambush Point", 100}};

    ASSERT_TRUE(apply(kHome, rows, false));
    EXPECT_EQ(sig_ids_of(kHome), (std::vector<std::string>{"AAA-100", "BBB-200", "CCC-300"}))
        << "a combat site in wormhole space is no signature";
    EXPECT_EQ(stamps_of(kHome), (std::vector<double>{kT, kT, kT - 200}));
    EXPECT_EQ(scanner_sites_load(kHome, kT), (ScannerSites{rows, kT}));

    ASSERT_TRUE(apply(kHigh, rows, false));
    EXPECT_EQ(sig_ids_of(kHigh), (std::vector<std::string>{"ZZZ-900"})) << "in high-sec it must be probed";
    EXPECT_TRUE(scanner_sites_load(kHigh, kT).sites.empty());
}

// BBB-200 goes because nothing ties it down. A code keeps CCC-300, a note DDD-400 and a link
// EEE-500. FFF-600 goes as well, since the link names that id on kFar's side.
TEST_F(ScannerResultsTest, ACompleteScanDeletesOnlyWhatNobodyCodedNotedOrLinked) {
    put_sig(kHome, "ABC-123", "Wormhole");
    put_sig(kHome, "BBB-200", "Data Site");
    put_sig(kHome, "CCC-300", "Wormhole", "B274");
    put_sig(kHome, "DDD-400", "Relic Site", "", "ours");
    put_sig(kHome, "EEE-500", "Wormhole");
    put_sig(kHome, "FFF-600", "Wormhole");
    Link here = test::hole(kHome, kDeep, kT - 300);  // kHome is its a
    here.sig_a = "EEE-500";
    Link far_side = test::hole(kHome, kFar, kT - 300);
    far_side.sig_b = "FFF-600";  // kFar's signature of the same id
    put_link(here);
    put_link(far_side);

    ASSERT_TRUE(apply(kHome, {{"ABC", "Wormhole", "", 80}, {"GHI-789", "", "", 5}}, true));
    const std::vector<StoredSig> got = sigs_of(kHome);
    EXPECT_EQ(sig_ids_of(kHome), (std::vector<std::string>{"ABC-123", "CCC-300", "DDD-400", "EEE-500", "GHI-789"}));
    ASSERT_EQ(got.size(), 5u);
    // The signal rises to 80 and the last stamp moves to kT, but the first stamp stays at kT -
    // 100, so the row was updated and not replaced.
    EXPECT_EQ(got[0], (StoredSig{{"ABC-123", "Wormhole", "", 80, "", "", false}, kT - 100, kT}))
        << "the id read cut short is the stored signature";
}

TEST_F(ScannerResultsTest, AnomaliesAreKeptADayAndAPartialScanKeepsTheUnseenOnes) {
    const Site ore{"AAA-100", "Ore Site", "Ordinary Perimeter Deposit", 100};
    const Site angel{"BBB-200", "Combat Site", "Angel Hideaway", 100};
    const Site late{"CCC-300", "Ore Site", "Common Perimeter Deposit", 100};
    ASSERT_TRUE(apply(kHigh, {ore, angel}, true));
    EXPECT_TRUE(sig_ids_of(kHigh).empty());

    set_chain_clock([] { return kT + 10; });
    // The cut id BBB matches the stored BBB-200, which is dropped, while the unseen AAA-100 is
    // kept behind the new row.
    ASSERT_TRUE(apply(kHigh, {late, {"BBB", "", "", 40}}, false));
    EXPECT_EQ(scanner_sites_load(kHigh, kT + 10), (ScannerSites{{late, ore}, kT + 10}))
        << "the new ones first; one whose id the scan shows cut short is not kept";
    // The same row in a complete scan: now AAA-100 goes, because a complete scan would have shown
    // it.
    ASSERT_TRUE(apply(kHigh, {late}, true));
    EXPECT_EQ(scanner_sites_load(kHigh, kT + 10).sites, (std::vector<Site>{late}));

    EXPECT_EQ(scanner_sites_load(kHigh, kT + 10 + 86400).sites, (std::vector<Site>{late})) << "a day old still shows";
    EXPECT_EQ(scanner_sites_load(kHigh, kT + 10 + 86400.5), ScannerSites{});
}

TEST_F(ScannerResultsTest, EachCallPrunesEntriesADayOldOrUnreadable) {
    // Entry 1 is exactly a day old, 2 has no time, 3 has its time as text, 4 is a second younger
    // than a day, and 5 holds an element that is no site. The doubled braces are literal ones for
    // fmt.
    test::put_raw_setting(
        kScannerSitesKey,
        fmt::format(R"({{"1":{{"at":{},"sites":[]}},"2":{{"sites":[]}},"3":{{"at":"{}","sites":[]}},)"
                    R"("4":{{"at":{},"sites":[["ABC-123","Ore Site","X",5]]}},"5":{{"at":{},"sites":[1]}}}})",
                    kT - 86400, kT, kT - 86399, kT - 10));
    // Loading still accepts this age, while the next scan's pruning removes the entry.
    EXPECT_EQ(scanner_sites_load(1, kT).at, kT - 86400) << "exactly a day old";
    EXPECT_EQ(scanner_sites_load(2, kT), ScannerSites{});
    EXPECT_EQ(scanner_sites_load(3, kT), ScannerSites{});
    EXPECT_EQ(scanner_sites_load(4, kT), (ScannerSites{{{"ABC-123", "Ore Site", "X", 5}}, kT - 86399}));
    EXPECT_EQ(scanner_sites_load(5, kT), (ScannerSites{{}, kT - 10})) << "an element that is no site empties the list";

    ASSERT_TRUE(apply(kHome, {}, false));
    // Keys sort as text, so 31000001 comes before 4. The new stamp is written with a decimal
    // point, and the kept ones stay whole numbers because those entries are not rewritten.
    EXPECT_EQ(test::raw_setting(kScannerSitesKey),
              fmt::format(R"({{"31000001":{{"at":1750000000.0,"sites":[]}},)"
                          R"("4":{{"at":{},"sites":[["ABC-123","Ore Site","X",5]]}},"5":{{"at":{},"sites":[1]}}}})",
                          static_cast<int64_t>(kT - 86399), static_cast<int64_t>(kT - 10)))
        << "the day-old, timeless and text-stamped entries went; the others stay as they were";

    test::put_raw_setting(kScannerSitesKey, "[1, 2]");
    ASSERT_TRUE(apply(kHome, {}, false));
    EXPECT_EQ(scanner_sites_load(kHome, kT), (ScannerSites{{}, kT})) << "a setting that is no object starts afresh";
}

}  // namespace
}  // namespace vantrel::app

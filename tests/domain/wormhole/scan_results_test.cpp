/*
 * Checks how a list of scanned sites is split in two, into the anomalies that is_listed_anomaly
 * accepts and the signatures that scan_signatures keeps. The same rows go through both functions,
 * so a site that ended up in both lists or in neither would show. The stored signatures serve to
 * lengthen ids and do not fill in other fields.
 */
#include "domain/wormhole/scan_results.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel::domain::wormhole {
namespace {

// Ore sites pass in either kind of space, even without a name. A combat site passes in wormhole
// space under a name that fails outside it, where the name decides and its case and whole words
// count: "Angel Hideaway" passes, while "Angels Hideaway" and a bare "Angel" do not.
TEST(ListedAnomaly, OreSitesAndTheCombatSitesTheGameListsWithoutProbing) {
    struct Case {
        std::string group, name;
        bool wormhole_space;
        bool want;
    };
    const Case cases[] = {
        {"Ore Site", "Ordinary Perimeter Deposit", false, true},
        {"Ore Site", "", true, true},
        {"Combat Site", "Perimeter Ambush Point", true, true},
        {"Combat Site", "Perimeter Ambush Point", false, false},
        {"Combat Site", "Vigilance Point", false, true},
        {"Combat Site", "Stellar Fleet Deployment Site", false, true},
        {"Combat Site", "Angel Hideaway", false, true},
        {"Combat Site", "Serpentis Forsaken Rally Point", false, true},
        {"Combat Site", "Guristas Rally Point", false, true},
        {"Combat Site", "Blood Hidden Den", false, true},
        {"Combat Site", "Sansha Horde", false, true},
        {"Combat Site", "Drone Point", false, false},
        {"Combat Site", "Angel", false, false},
        {"Combat Site", "Angels Hideaway", false, false},
        {"Combat Site", "angel hideaway", false, false},
        {"Combat Site", "Angel Haven Extra Words", false, true},
        {"combat site", "Angel Hideaway", false, false},
        {"Data Site", "Angel Hideaway", true, false},
        {"Wormhole", "", true, false},
        {"", "", false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(is_listed_anomaly(Site{"ABC-123", c.group, c.name, 100}, c.wormhole_space), c.want)
            << c.group << " / " << c.name << (c.wormhole_space ? " (w-space)" : "");
}

TEST(ScanSignatures, LeaveTheAnomaliesOutAndCompleteShortIds) {
    const std::vector<Site> rows = {
        {"ABC", "Wormhole", "", 40},
        {"DEF-456", "Ore Site", "Ordinary Perimeter Deposit", 100},
        {"DEF", "Data Site", "Central Guristas Survey Site", 20},
        {"GHI-789", "", "", 5},
    };
    // "AB" comes first and is also a beginning of the same id, yet the scanned "ABC" must become
    // "ABC-123".
    const std::vector<Sig> stored = {
        {"AB", "", "", 0, "", "", false},
        {"ABC-123", "Wormhole", "Unstable Wormhole", 100, "B274", "ours", false},
        {"GHI-789", "Relic Site", "", 0, "", "", false},
    };
    // The values stay those of the scan: ABC-123 keeps signal 40 and an empty code although 100
    // and B274 are stored. DEF stays short, because the DEF-456 among the rows is an ore site and
    // not a stored signature.
    const std::vector<Sig> want = {
        {"ABC-123", "Wormhole", "", 40, "", "", false},
        {"DEF", "Data Site", "Central Guristas Survey Site", 20, "", "", false},
        {"GHI-789", "", "", 5, "", "", false},
    };
    EXPECT_EQ(scan_signatures(rows, true, stored), want);
    EXPECT_EQ(listed_anomalies(rows, true), (std::vector<Site>{rows[1]}));
}

}  // namespace
}  // namespace vantrel::domain::wormhole

#include "app/planetary/pi_scan.hpp"

#include <gtest/gtest.h>

namespace vantrel::app {
namespace {

constexpr int64_t kJita = 30000142;
constexpr int64_t kStation = 60003760;
constexpr int64_t kStructure = 1'035'466'617'946;
constexpr int64_t kWater = 3645;
constexpr int64_t kContainer = 3467;
constexpr int64_t kBarrenCenter = 2524;

const std::unordered_map<int64_t, std::string> kCommodities{{kWater, "Water"}};
const std::unordered_map<int64_t, std::string> kAllNames{
    {kWater, "Water"}, {kContainer, "Small Secure Container"}, {kBarrenCenter, "Barren Command Center"}};

PiAsset item(int64_t item_id, int64_t type_id, int64_t location, int64_t qty, std::string type = "other") {
    return PiAsset{item_id, type_id, location, std::move(type), qty};
}

TEST(PiAssetClimb, FindsEachItemsPlace) {
    struct Case {
        const char* what;
        std::vector<PiAsset> items;
        int64_t system;   // where the 5 units of water end up
    };
    std::vector<PiAsset> eleven_deep;
    for (int64_t i = 0; i < 11; ++i) eleven_deep.push_back(item(100 + i, kContainer, i == 10 ? kStation : 101 + i, 1));
    eleven_deep.push_back(item(1, kWater, 100, 5));
    std::vector<PiAsset> ten_deep(eleven_deep.begin() + 1, eleven_deep.end() - 1);
    ten_deep.push_back(item(1, kWater, 101, 5));

    const std::vector<Case> cases{
        {"in a station hangar", {item(1, kWater, kStation, 5)}, kJita},
        {"in a container in a hangar", {item(9, kContainer, kStation, 1), item(1, kWater, 9, 5)}, kJita},
        {"ten containers deep", ten_deep, kJita},
        {"eleven containers deep", eleven_deep, -1},
        {"in a container in space", {item(9, kContainer, kJita, 1, "solar_system"), item(1, kWater, 9, 5, "item")}, 0},
        {"loose in space", {item(1, kWater, kJita, 5, "solar_system")}, kJita},
        {"in a structure", {item(1, kWater, kStructure, 5)}, 30002187},
        {"somewhere unknown", {item(1, kWater, 40009077, 5)}, -1},
    };
    for (const Case& c : cases) {
        std::map<int64_t, int> asked;
        const LocationSystemFn system_of = [&](int64_t loc) -> std::optional<int64_t> {
            ++asked[loc];
            if (loc == kJita) return kJita;
            if (loc == kStation) return kJita;
            if (loc == kStructure) return 30002187;
            return std::nullopt;
        };
        const ClimbedAssets got = pi_climb_assets(c.items, kCommodities, kAllNames, system_of);
        ASSERT_EQ(got.by_system.size(), 1u) << c.what;
        EXPECT_EQ(got.by_system.begin()->first, c.system) << c.what;
        EXPECT_EQ(got.by_system.begin()->second, (std::map<std::string, int64_t>{{"Water", 5}})) << c.what;
        for (const auto& [loc, n] : asked) EXPECT_EQ(n, 1) << c.what << " asked twice for " << loc;
    }
}

TEST(PiAssetClimb, SumsPerSystemAndCountsCommandCenters) {
    const std::vector<PiAsset> items{
        item(1, kWater, kStation, 5),          item(2, kWater, kStation, 7),
        item(3, kWater, kStation, -4),         item(4, kBarrenCenter, kStation, 2),
        item(5, kBarrenCenter, 40009077, 1),   item(6, kContainer, kStation, 3),
    };
    int lookups = 0;
    const ClimbedAssets got = pi_climb_assets(items, kCommodities, kAllNames, [&](int64_t loc) -> std::optional<int64_t> {
        ++lookups;
        return loc == kStation ? std::optional<int64_t>(kJita) : std::nullopt;
    });
    EXPECT_EQ(got.by_system, (std::map<int64_t, std::map<std::string, int64_t>>{{kJita, {{"Water", 12}}}}));
    EXPECT_EQ(got.command_centers,
              (std::map<int64_t, CommandCenterCounts>{{kJita, {{"Barren", 2}}}, {-1, {{"Barren", 1}}}}));
    EXPECT_EQ(lookups, 2);   // one per place, remembered for the pilot
}

TEST(PiScanTexts, NotesReadAsWritten) {
    EXPECT_EQ(pi_reading_text("Ann"), "Reading Ann…");
    EXPECT_EQ(pi_needs_login_note("Ann"), "Ann needs a new EVE login (EVE access): left out of the plan.");
    EXPECT_EQ(pi_sign_in_note("Ann", "EVE refused the login"),
              "Ann: couldn't sign in to ESI (EVE refused the login), left out of this plan. Rescan to try again.");
    EXPECT_EQ(pi_skills_lost_note("Ann"), "Ann: skills couldn't be read, left out of this plan. Rescan to try again.");
    EXPECT_EQ(pi_skills_last_known_note("Ann"), "Ann: skills couldn't be read, so this plan uses the last known ones.");
}

}  // namespace
}  // namespace vantrel::app

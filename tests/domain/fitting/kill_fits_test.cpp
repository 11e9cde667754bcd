/*
 * Checks the path from single losses to popular fits: inventory flags get slot names, the fitted
 * items of a loss are reduced to a signature, and losses with equal signatures form a group with a
 * count, a median value and one loss that stands for it. That loss can then be written as ESI
 * fitting JSON. Most tests run a table of cases whose label is printed on failure; loss() builds
 * the input and expect_groups() compares the outcome.
 */
#include "domain/fitting/kill_fits.hpp"

#include "base/json_text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace vantrel::domain {
namespace {

TEST(KillFits, InventoryFlagNames) {
    // Each slot range is tested at both ends and one step outside, for example 11 and 18 against
    // 10, and 27 and 34 against 35. The slot number is the flag less the start of its range: 30 -
    // 27 gives HiSlot3. The int64 limits guard the arithmetic, as subtracting from the smallest
    // value before the range check would overflow.
    const std::pair<int64_t, std::optional<std::string>> cases[] = {
        {11, "LoSlot0"},         {18, "LoSlot7"},         {19, "MedSlot0"},  {26, "MedSlot7"},
        {27, "HiSlot0"},         {30, "HiSlot3"},         {34, "HiSlot7"},   {92, "RigSlot0"},
        {99, "RigSlot7"},        {125, "SubSystemSlot0"}, {132, "SubSystemSlot7"},
        {5, "Cargo"},            {87, "DroneBay"},        {158, "FighterBay"},
        {10, std::nullopt},      {35, std::nullopt},      {91, std::nullopt},  {100, std::nullopt},
        {124, std::nullopt},     {133, std::nullopt},     {0, std::nullopt},   {-11, std::nullopt},
        {std::numeric_limits<int64_t>::max(), std::nullopt}, {std::numeric_limits<int64_t>::min(), std::nullopt},
    };
    for (const auto& [flag, want] : cases) EXPECT_EQ(inventory_flag_name(flag), want) << flag;
}

// Every loss gets the same ship, 587, so in these tests only the items decide which losses belong
// together.
KillFit loss(std::string time, std::vector<KillItem> items, double value = 0, int64_t id = 0) {
    return KillFit{std::move(time), std::move(items), id, 587, value, false};
}

// Two high-slot items of one type, a mid-slot and a low-slot item and a
// cargo item.
const std::vector<KillItem> kFitted = {
    {"HiSlot0", 2929, 1}, {"HiSlot1", 2929, 1}, {"MedSlot0", 3841, 1}, {"LoSlot0", 1999, 1}, {"Cargo", 2929, 500},
};

TEST(KillFits, SignatureOfWhatIsFitted) {
    // Slot numbers are dropped, racks come in alphabetical order and ids ascend within a rack. A
    // type fitted twice is listed twice, and the 500 in cargo leave no trace.
    EXPECT_EQ(fit_signature(loss("t", kFitted)), "HiSlot:2929,2929|LoSlot:1999|MedSlot:3841");

    struct Case {
        std::string label;
        std::vector<KillItem> items;
        bool same;
    };
    // Slot numbers, item order and quantities, even 0 or -1, must not change the signature. The
    // number of fitted items and the rack they sit in must.
    const Case cases[] = {
        {"other slot numbers, other order",
         {{"LoSlot5", 1999, 1}, {"HiSlot7", 2929, 1}, {"MedSlot3", 3841, 1}, {"HiSlot2", 2929, 1}}, true},
        {"quantities",
         {{"HiSlot0", 2929, 9}, {"HiSlot1", 2929, 0}, {"MedSlot0", 3841, 1}, {"LoSlot0", 1999, -1}}, true},
        {"drones, fighters and cargo",
         {{"HiSlot0", 2929, 1}, {"HiSlot1", 2929, 1}, {"MedSlot0", 3841, 1}, {"LoSlot0", 1999, 1},
          {"DroneBay", 2488, 5}, {"FighterBay", 40362, 9}, {"Cargo", 1, 1}},
         true},
        {"one more module", {{"HiSlot0", 2929, 1}, {"HiSlot1", 2929, 1}, {"HiSlot2", 2929, 1}, {"MedSlot0", 3841, 1},
                             {"LoSlot0", 1999, 1}}, false},
        {"the module in another rack", {{"HiSlot0", 2929, 1}, {"HiSlot1", 2929, 1}, {"LoSlot1", 3841, 1},
                                        {"LoSlot0", 1999, 1}}, false},
    };
    const std::string base = fit_signature(loss("t", kFitted));
    for (const Case& c : cases) EXPECT_EQ(fit_signature(loss("t", c.items)) == base, c.same) << c.label;

    EXPECT_EQ(fit_signature(loss("t", {{"RigSlot1", 31, 1}, {"RigSlot0", 30, 1}, {"SubSystemSlot0", 45, 1}})),
              "RigSlot:30,31|SubSystemSlot:45");
    // With only bay and cargo items no rack is named; popular_fits is expected to leave such
    // losses out.
    EXPECT_EQ(fit_signature(loss("t", {{"DroneBay", 2488, 5}, {"Cargo", 1, 1}})), "");
}

struct Group {
    size_t count;
    double median;
    std::string time;   // the representative's
    int64_t id;
};

std::vector<Group> groups_of(const std::vector<PopularFit>& fits) {
    std::vector<Group> out;
    for (const PopularFit& f : fits) out.push_back({f.count, f.median_value, f.killmail_time, f.killmail_id});
    return out;
}

void expect_groups(const std::vector<PopularFit>& got, const std::vector<Group>& want, const std::string& label) {
    const std::vector<Group> g = groups_of(got);
    // The loop indexes both lists by the size of the first, so unequal sizes must stop here.
    // ASSERT returns from this helper only, and the caller goes on with its next case.
    ASSERT_EQ(g.size(), want.size()) << label;
    for (size_t i = 0; i < g.size(); ++i) {
        EXPECT_EQ(g[i].count, want[i].count) << label << " #" << i;
        // NaN is not equal to itself, so an expected NaN needs its own check.
        if (std::isnan(want[i].median)) {
            EXPECT_TRUE(std::isnan(g[i].median)) << label << " #" << i;
        } else {
            EXPECT_DOUBLE_EQ(g[i].median, want[i].median) << label << " #" << i;
        }
        EXPECT_EQ(g[i].time, want[i].time) << label << " #" << i;
        EXPECT_EQ(g[i].id, want[i].id) << label << " #" << i;
    }
}

const std::vector<KillItem> kFitA = {{"HiSlot0", 2929, 1}};
const std::vector<KillItem> kFitB = {{"HiSlot0", 3001, 1}};
const std::vector<KillItem> kFitC = {{"LoSlot0", 1999, 1}};

TEST(KillFits, PopularFitsGroupCountAndMedian) {
    // Plain < gives no valid sort order once NaN is among the values. The expected order puts -nan
    // first and nan last: {nan, 10, 20} has median 20, {-nan, 10, 20} has 10, and with two values
    // the mean of 10 and nan is nan.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::string label;
        std::vector<KillFit> losses;
        std::vector<Group> want;
    };
    // The representative is the latest loss with drones or fighters, or the latest of all if none
    // has them; drones in cargo don't count. On equal times the first in the input wins. An even
    // count takes the mean of the middle two values: 10, 20, 30 and 40 million give 25 million.
    const Case cases[] = {
        {"four values",
         {loss("2024-01-01", kFitA, 10e6, 1), loss("2024-01-04", kFitA, 40e6, 2), loss("2024-01-02", kFitA, 20e6, 3),
          loss("2024-01-03", kFitA, 30e6, 4)},
         {{4, 25e6, "2024-01-04", 2}}},
        {"five values",
         {loss("2024-01-01", kFitA, 10e6, 1), loss("2024-01-04", kFitA, 40e6, 2), loss("2024-01-02", kFitA, 20e6, 3),
          loss("2024-01-03", kFitA, 30e6, 4), loss("2024-01-05", kFitA, 100e6, 5)},
         {{5, 30e6, "2024-01-05", 5}}},
        {"the second-latest carries drones",
         {loss("2024-01-03", kFitA, 1, 1),
          loss("2024-01-02", {{"HiSlot0", 2929, 1}, {"DroneBay", 2488, 5}}, 2, 2),
          loss("2024-01-01", {{"HiSlot0", 2929, 1}, {"Cargo", 2488, 5}}, 3, 3)},
         {{3, 2, "2024-01-02", 2}}},
        {"fighters count as drones",
         {loss("2024-01-03", kFitA, 1, 1), loss("2024-01-01", {{"HiSlot0", 2929, 1}, {"FighterBay", 1, 9}}, 2, 2)},
         {{2, 1.5, "2024-01-01", 2}}},
        {"equal times keep input order",
         {loss("2024-01-01", kFitA, 1, 7), loss("2024-01-01", kFitA, 1, 8)}, {{2, 1, "2024-01-01", 7}}},
        {"groups of 5, 2 and 5",
         {loss("2024-02-01", kFitB, 1, 20), loss("2024-02-02", kFitB, 1, 21),
          loss("2024-01-01", kFitA, 1, 10), loss("2024-01-02", kFitA, 1, 11), loss("2024-01-03", kFitA, 1, 12),
          loss("2024-01-04", kFitA, 1, 13), loss("2024-01-05", kFitA, 1, 14),
          loss("2024-03-01", kFitC, 1, 30), loss("2024-03-02", kFitC, 1, 31), loss("2024-03-03", kFitC, 1, 32),
          loss("2024-03-04", kFitC, 1, 33), loss("2024-03-05", kFitC, 1, 34)},
         {{5, 1, "2024-03-05", 34}, {5, 1, "2024-01-05", 14}, {2, 1, "2024-02-02", 21}}},
        {"nothing fitted is left out",
         {loss("2024-01-01", {{"DroneBay", 2488, 5}, {"Cargo", 1, 1}}, 1, 1), loss("2024-01-02", {}, 1, 2),
          loss("2024-01-03", kFitA, 5, 3)},
         {{1, 5, "2024-01-03", 3}}},
        {"values that are not numbers sort to the ends",
         {loss("2024-01-01", kFitA, nan, 1), loss("2024-01-02", kFitA, 10, 2), loss("2024-01-03", kFitA, 20, 3),
          loss("2024-01-04", kFitB, -nan, 4), loss("2024-01-05", kFitB, 10, 5), loss("2024-01-06", kFitB, 20, 6),
          loss("2024-01-07", kFitC, nan, 7), loss("2024-01-08", kFitC, 10, 8)},
         {{3, 10, "2024-01-06", 6}, {3, 20, "2024-01-03", 3}, {2, nan, "2024-01-08", 8}}},
        {"no losses", {}, {}},
    };
    // Larger groups come first. Where counts are equal, the expected lists put the group with the
    // later representative ahead, such as 2024-03-05 before 2024-01-05, whatever the input order.
    for (const Case& c : cases) expect_groups(popular_fits(c.losses), c.want, c.label);
}

TEST(KillFits, PopularFitCarriesTheRepresentativeWhole) {
    const KillFit latest{"2024-05-02T10:00:00Z", kFitA, 91, 587, 5, true};
    // Older than the other loss but with drones, so it represents the group. Its own value of 7
    // and its HiSlot3 must survive unchanged beside the count of 2 and the median of 5 and 7,
    // which is 6.
    const KillFit with_drones{"2024-05-01T10:00:00Z", {{"HiSlot3", 2929, 1}, {"DroneBay", 2488, 2}}, 90, 587, 7, false};
    const std::vector<PopularFit> got = popular_fits(std::vector<KillFit>{latest, with_drones});
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], (PopularFit{with_drones, 2, 6}));
}

TEST(KillFits, EsiFittingJsonInKeyOrder) {
    const KillFit fit{"2024-05-01T10:00:00Z", {{"HiSlot0", 2929, 1}, {"DroneBay", 2488, 5}}, 90, 587, 7, false};
    // Items keep the order of the loss, while the members of each object are alphabetical. Time,
    // value and killmail id are not written.
    EXPECT_EQ(json_text(esi_fitting_json(fit, "Popular fit")),
              R"({"items":[{"flag":"HiSlot0","quantity":1,"type_id":2929},{"flag":"DroneBay","quantity":5,)"
              R"("type_id":2488}],"name":"Popular fit","ship_type_id":587})");
    // A fit without items still needs its items member, as an empty array, and quotes in the name
    // must be escaped.
    const PopularFit empty{KillFit{"t", {}, 1, 24690, 0, false}, 1, 0};
    EXPECT_EQ(json_text(esi_fitting_json(empty, "A \"fit\"")),
              R"({"items":[],"name":"A \"fit\"","ship_type_id":24690})");
    // The sorted writer gives the same text: the members are already in order.
    EXPECT_EQ(json_text(esi_fitting_json(fit, "x"), {.sort_keys = true}), json_text(esi_fitting_json(fit, "x")));
}

}  // namespace
}  // namespace vantrel::domain

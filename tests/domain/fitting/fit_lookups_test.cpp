/*
 * Checks the lookups that work on type names: showing a name or id, telling which stances belong
 * to a hull, and sorting by name. Stances are found by name and group, as the data ties them to
 * hulls in no other way here, so most cases probe where one name ends and the next word begins.
 * Each test builds its own small data set, and ids missing from it must give an ordinary result,
 * not an error.
 */
#include "domain/fitting/fit_lookups.hpp"

#include "tests/support/fitting_data_builder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace vantrel::domain {
namespace {

using namespace vantrel::test;

// The stance checks depend on this group: a type with a fitting name in another group, such as
// 300, is not a stance.
constexpr int64_t kShipMode = 1306;

TEST(FitLookups, TypeNameOrIdGivesTheIdOfAnUnnamedType) {
    const auto data = FittingDataBuilder()
                          .type(587, {.name = "Rifter", .group = 25, .category = kShipCategory})
                          .type(588, {.group = 25, .category = kShipCategory})
                          .build();
    EXPECT_EQ(type_name_or_id(*data, 587), "Rifter");
    EXPECT_EQ(type_name_or_id(*data, 588), "588");      // a row without a name
    // The id is printed as plain decimal digits, and a negative id keeps its sign, so the caller
    // gets a text to show for any of these.
    EXPECT_EQ(type_name_or_id(*data, 99999), "99999");  // not in the data
    EXPECT_EQ(type_name_or_id(*data, -7), "-7");
}

TEST(FitLookups, StanceOfAHullIsAShipModeNamedAfterItAndABlank) {
    const auto data = FittingDataBuilder()
                          .type(10, {.name = "Svipul Defense Mode", .group = kShipMode})
                          .type(11, {.name = "SvipulX Mode", .group = kShipMode})
                          .type(12, {.name = "svipul Speed Mode", .group = kShipMode})
                          .type(13, {.name = "Svipul Defense Mode", .group = 300})
                          .type(14, {.name = "Svipul ", .group = kShipMode})
                          .type(15, {.group = kShipMode})
                          .build();
    struct Case {
        int64_t type;
        std::string_view hull;
        bool stance;
    };
    // The test amounts to a prefix check on the hull's name plus one blank. "Svipul Defense Mode"
    // starts with "Svipul " and with "Svipul Defense ", so it passes for both, whereas "Svip "
    // does not match because a "u" follows.
    const Case cases[] = {
        {10, "Svipul", true},
        {10, "Svipul Defense", true},       // any hull whose name and a blank begin the mode's
        {10, "Svipul Defense Mode", false},  // nothing after the hull's name
        {10, "Svip", false},                 // the name goes on without a blank
        {11, "Svipul", false},
        {12, "Svipul", false},               // byte for byte, so letter case counts
        {13, "Svipul", false},               // not a ship mode
        {14, "Svipul", true},                // a blank and nothing more
        {15, "Svipul", false},               // no name
        {99, "Svipul", false},               // not in the data
    };
    for (const Case& c : cases)
        EXPECT_EQ(is_stance_of_hull(*data, c.type, c.hull), c.stance) << c.type << " of " << c.hull;
}

TEST(FitLookups, FirstHullStanceIsTheLowestIdThatPasses) {
    FittingDataBuilder b;
    b.type(1000, {.name = "Svipul", .group = 1305, .category = kShipCategory});
    b.type(1001, {.name = "Rifter", .group = 25, .category = kShipCategory});
    b.type(1002, {.group = 25, .category = kShipCategory});   // a hull without a name
    b.type(7000, {.name = "Svipul Sharpshooter Mode", .group = kShipMode});
    b.type(7001, {.name = "Svipul Defense Mode", .group = kShipMode});
    // Ids 6999 and 6998 lie below the expected 7000 and each fails one condition, the blank or the
    // group. Taking the lowest id before checking both would give the wrong answer.
    b.type(6999, {.name = "SvipulX Mode", .group = kShipMode});
    b.type(6998, {.name = "Svipul Defense Mode", .group = 300});
    // With many more entries, a hash map is unlikely to be walked in id order, so returning the
    // first match found would tend to show up here.
    for (int64_t id = 20000; id < 20100; ++id) b.type(id, {.name = "Filler", .group = 25});   // spreads the map
    const auto data = b.build();
    EXPECT_EQ(first_hull_stance(*data, 1000), 7000);
    EXPECT_EQ(first_hull_stance(*data, 1001), std::nullopt);
    // A hull without a name must not match by way of an empty prefix, and an unknown hull behaves
    // the same.
    EXPECT_EQ(first_hull_stance(*data, 1002), std::nullopt);
    EXPECT_EQ(first_hull_stance(*data, 4242), std::nullopt);
}

TEST(FitLookups, HullStanceTypesAreEveryPassingModeAscending) {
    FittingDataBuilder b;
    b.type(1000, {.name = "Svipul", .group = 1305, .category = kShipCategory});
    b.type(1001, {.group = 1305, .category = kShipCategory});   // a hull without a name
    // Modes are added out of order, 7002 first, so the ascending result has to come from the
    // lookup and not from the order of insertion.
    b.type(7002, {.name = "Svipul Sharpshooter Mode", .group = kShipMode});
    b.type(7000, {.name = "Svipul Defense Mode", .group = kShipMode});
    b.type(7001, {.name = "Svipul Propulsion Mode", .group = kShipMode});
    b.type(6999, {.name = "SvipulX Mode", .group = kShipMode});
    b.type(6998, {.name = "svipul Defense Mode", .group = kShipMode});
    b.type(6997, {.name = "Svipul Defense Mode", .group = 300});
    const auto data = b.build();
    EXPECT_EQ(hull_stance_types(*data, 1000), (std::vector<int64_t>{7000, 7001, 7002}));
    // The single lookup must agree with the front of the full list, as both apply the same
    // conditions.
    EXPECT_EQ(first_hull_stance(*data, 1000), 7000);
    EXPECT_TRUE(hull_stance_types(*data, 1001).empty());
    EXPECT_TRUE(hull_stance_types(*data, 4242).empty());
}

TEST(FitLookups, TypesSortByNameByteForByteKeepingTiesInOrder) {
    const auto data = FittingDataBuilder()
                          .type(1, {.name = "Rifter"})
                          .type(2, {.name = "Punisher"})
                          .type(3, {.name = "rifter"})        // lower case sorts after every capital
                          .type(4, {.name = "Rifter"})
                          .type(5, {.name = "Éris"})          // UTF-8 bytes above ASCII
                          .type(6, {.group = 25})             // no name: the empty text
                          .build();
    std::vector<int64_t> ids = {3, 1, 5, 4, 99, 2, 6};
    // The comparison looks at names alone and reports equal ones as not less in either direction.
    // Keeping ties in order is therefore left to the stable sort; a plain sort could swap 1 and 4.
    std::ranges::stable_sort(ids, [&](int64_t a, int64_t b) { return cmp_types_by_name(*data, a, b); });
    // Unknown 99 and nameless 6 both count as the empty text and keep their input order at the
    // front. É begins with byte 0xC3, which sorts last only when bytes are compared as unsigned
    // values.
    EXPECT_EQ(ids, (std::vector<int64_t>{99, 6, 2, 1, 4, 3, 5}));
}

}  // namespace
}  // namespace vantrel::domain

/*
 * Checks two small rules: how the difference between two tallies is put into words, and whether a
 * system has empire space one gate away. The wording is compared as exact text, so the order of
 * its parts is fixed as neutral, orange, red, friendly. The neighbour rule runs on a little map
 * where each tested system stands for one reason to accept or refuse.
 */
#include "domain/localwatch/watch_rules.hpp"

#include "tests/support/wormhole_fixture.hpp"

#include <gtest/gtest.h>

namespace vantrel::domain::localwatch {
namespace {

TEST(DescribeTallyChange, NamesEachCountThatMovedWithItsSign) {
    // {total, hostile, none, grey, orange, red}
    const Reading base{10, 2, 1, 1, 0, 0};
    struct Case {
        Reading after;
        std::string want;
    };
    // Neutral is none plus grey, and friendly is what remains of the total after neutral, orange
    // and red. The base therefore has 2 neutral and 10 - 2 = 8 friendly; {10, 4, 1, 1, 0, 2}
    // leaves 10 - 4 = 6, hence -2 friendly. The hostile count plays no part in the text.
    const Case cases[] = {
        {base, "standings changed"},
        {{11, 3, 2, 1, 0, 0}, "+1 neutral"},
        {{10, 4, 1, 1, 0, 2}, "+2 red, -2 friendly"},
        {{9, 1, 0, 1, 0, 0}, "-1 neutral"},
        {{12, 3, 1, 1, 1, 0}, "+1 orange, +1 friendly"},
        {{3, 3, 0, 0, 1, 2}, "-2 neutral, +1 orange, +2 red, -8 friendly"},
        {{0, 0, 0, 0, 0, 0}, "-2 neutral, -8 friendly"},
    };
    for (const auto& c : cases) EXPECT_EQ(describe_tally_change(base, c.after), c.want) << c.want;
    // The difference doesn't fit a signed 32-bit number, so it has to be taken in a wider type.
    EXPECT_EQ(describe_tally_change({}, {UINT32_MAX, 0, 0, 0, 0, 0}), "+4294967295 friendly");
}

TEST(EmpireSpaceNextDoor, OnlyAGateNeighbourInHighOrLowSecCounts) {
    const auto map = test::MapFixture()
                         .null_sec(1)
                         .null_sec(2)
                         .low_sec(3)
                         .high_sec(4)
                         .null_sec(5)
                         .system(6, 0.5, 3)   // a wormhole system with a security figure
                         .null_sec(7)
                         .gate_line({1, 2, 3})
                         .gate(5, 4)
                         .gate(7, 6)
                         .build();
    EXPECT_FALSE(empire_space_next_door(map, 1)) << "low-sec two jumps away";
    EXPECT_TRUE(empire_space_next_door(map, 2));
    EXPECT_TRUE(empire_space_next_door(map, 5));
    EXPECT_FALSE(empire_space_next_door(map, 4)) << "the system itself doesn't count";
    EXPECT_FALSE(empire_space_next_door(map, 7)) << "wormhole space isn't empire space";
    EXPECT_FALSE(empire_space_next_door(map, 99)) << "unknown system";
    EXPECT_TRUE(is_empire_space(*map.system(3)));
    EXPECT_FALSE(is_empire_space(*map.system(1)));
}

}  // namespace
}  // namespace vantrel::domain::localwatch

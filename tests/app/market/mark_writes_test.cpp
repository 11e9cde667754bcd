/*
 * Covers writing, answering for and clearing the market marks, which are kept as JSON objects in
 * three settings. Each test puts raw text into a setting or records marks, then compares the
 * stored text exactly, so number forms and member order count as well. Each fixture has its own
 * temporary home, and the time is passed in as a fixed value, so ages can be worked out by hand.
 */
#include "app/market/mark_writes.hpp"

#include "app/market/market_marks.hpp"
#include "tests/support/raw_settings.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace vantrel::app {
namespace {

constexpr double kNow = 1'800'000'000;

class MarkWrites : public ::testing::Test {
protected:
    test::TempHome home;
};

// Member 7 is 3000 seconds old and goes at the next write. Member 8 is 1000 seconds old and stays,
// still as a bare number. The second mark for type 34 replaces the first, so its price ends as
// null.
TEST_F(MarkWrites, RecordingPrunesOldMembersAndKeepsOnePerKey) {
    // 50 minutes old: past the placed window; a bare number is a time.
    test::put_raw_setting("flips_placed", R"({"7":{"at":1799997000,"price":5,"type_id":7},"8":1799999000})");
    ASSERT_TRUE(record_market_mark("buy", {.price = 12.5, .type_id = 34}, kNow - 10));
    ASSERT_TRUE(record_market_mark("buy", {.price = std::nullopt, .type_id = 34}, kNow));
    EXPECT_EQ(test::raw_setting("flips_placed"),
              R"({"8":1799999000,"34":{"at":1800000000.0,"price":null,"type_id":34}})");
    // The null-priced mark still counts as a mark.
    EXPECT_EQ(read_marks("flips_placed", kPlacedMarkSeconds, kNow).size(), 2u);

    // The key depends on the kind: a buy uses the type id, a sell the pilot and the type, and an
    // undercut the key it is given.
    ASSERT_TRUE(record_market_mark("sell", {.price = 3, .pilot = "X", .type_id = 34}, kNow));
    EXPECT_EQ(test::raw_setting("sell_listed"), R"({"X:34":{"at":1800000000.0,"price":3.0,"type_id":34}})");
    ASSERT_TRUE(record_market_mark("undercut", {.price = 3, .key = "991", .type_id = 34}, kNow));
    EXPECT_EQ(test::raw_setting("orders_modified"), R"({"991":{"at":1800000000.0,"price":3.0,"type_id":34}})");
}

TEST_F(MarkWrites, ActionAnswersAndPriceRules) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::string kind;
        int64_t type_id, order_id;
        double price;
        std::pair<bool, std::string> want;
    };
    // The cases share one store, and the checks below look at what they leave together. A price of
    // zero or infinity doesn't refuse the mark but is stored as null. The action doesn't know
    // "sell", although record_market_mark accepts it.
    const Case cases[] = {
        {"buy", 0, 0, 5, {false, "That item has no type."}},
        {"buy", 34, 0, 0, {true, "Marked ordered. It stays hidden until your orders update."}},
        {"modify", 34, 0, 5, {false, "That order has no id."}},
        {"modify", 34, 77, inf, {true, "Marked re-priced. It stays quiet until the market data catches up."}},
        {"sell", 34, 77, 5, {false, "Unknown mark."}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(market_mark_action(c.kind, "Pilot", c.type_id, c.order_id, c.price, kNow), c.want) << c.kind;
    EXPECT_EQ(test::raw_setting("flips_placed"), R"({"34":{"at":1800000000.0,"price":null,"type_id":34}})");
    EXPECT_EQ(test::raw_setting("orders_modified"), R"({"77":{"at":1800000000.0,"price":null,"type_id":34}})");
    EXPECT_FALSE(test::raw_setting("sell_listed"));
    // A price that is not a number is treated the same way, and the mark for type 34 stays beside
    // the new one.
    EXPECT_EQ(market_mark_action("buy", "", 35, 0, nan, kNow).first, true);
    EXPECT_EQ(test::raw_setting("flips_placed"),
              R"({"34":{"at":1800000000.0,"price":null,"type_id":34},"35":{"at":1800000000.0,"price":null,"type_id":35}})");
}

TEST_F(MarkWrites, AFailedReadOrWriteKeepsTheOtherMarksAndIsReported) {
    test::put_raw_setting("flips_placed", R"({"7":{"at":1799999990,"price":5,"type_id":7}})");
    {
        // A failed read must not pass for an empty setting: writing back an object with just the
        // new mark would lose member 7.
        test::SettingReadsFail reads_fail;
        EXPECT_FALSE(record_market_mark("buy", {.type_id = 8}, kNow));
        EXPECT_FALSE(market_mark_action("buy", "", 8, 0, 1, kNow).first);
        EXPECT_FALSE(clear_market_mark(5));
    }
    EXPECT_EQ(test::raw_setting("flips_placed"), R"({"7":{"at":1799999990,"price":5,"type_id":7}})");
    {
        // With the table itself broken, the action must still return a text to show, not just a
        // false.
        test::BrokenSettingsTable broken;
        const auto answer = market_mark_action("buy", "", 8, 0, 1, kNow);
        EXPECT_FALSE(answer.first);
        EXPECT_FALSE(answer.second.empty());
        EXPECT_FALSE(clear_market_mark(0));
    }
}

// A nonzero id removes that one member of orders_modified and leaves the placed marks alone. Zero
// empties flips_placed instead.
TEST_F(MarkWrites, ClearingDropsOneRepricedMarkOrEveryPlacedOne) {
    test::put_raw_setting("orders_modified", R"({"5":1799999990,"6":1799999990})");
    test::put_raw_setting("flips_placed", R"({"7":1799999990})");
    EXPECT_TRUE(clear_market_mark(5));
    EXPECT_EQ(test::raw_setting("orders_modified"), R"({"6":1799999990})");
    EXPECT_EQ(test::raw_setting("flips_placed"), R"({"7":1799999990})");
    EXPECT_TRUE(clear_market_mark(0));
    EXPECT_EQ(test::raw_setting("flips_placed"), "{}");
    test::put_raw_setting("orders_modified", "[1]");  // another form: cleared as an empty object
    EXPECT_TRUE(clear_market_mark(9));
    EXPECT_EQ(test::raw_setting("orders_modified"), "{}");
}

}  // namespace
}  // namespace vantrel::app

/*
 * Feeds the flip filters through both their entrances, stored text and a request's query, and
 * compares the FlipFilters that come out. A query handled inside a ForegroundRender is applied and
 * stored, and an empty query then reads the stored filters back; outside one it is applied only.
 * Each empty query therefore depends on the calls before it in the same test, so their order
 * matters.
 */
#include "app/market/flip_filter_setting.hpp"

#include "app/pagekit/page_cache.hpp"
#include "tests/support/raw_settings.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

namespace vantrel::app {
namespace {

using domain::FlipFilters;

class FlipFilterSetting : public ::testing::Test {
protected:
    test::TempHome home;
};

TEST_F(FlipFilterSetting, StoredTextsReadAsWholeOrNotAtAll) {
    FlipFilters vol100;
    vol100.min_vol = 100;
    // The array form goes by position: "Ore" lands in cat and 7 in min_margin, and the members
    // past its end keep their defaults.
    FlipFilters arr;
    arr.cat = "Ore";
    arr.min_margin = 7;
    struct Case { std::string text; FlipFilters want; };
    const Case cases[] = {
        {R"({"min_vol":100,"other":"x"})", vol100},
        {R"({"min_vol":100,"hide_bait":"1"})", {}},    // a wrong type spoils it all
        {R"({"min_vol":100,"min_vol":100})", {}},      // a repeated member too
        {R"(["Ore",7])", arr},
        {R"(["Ore",7,40,25,0,10,0.5,true,true,true,true,3,10,1])", {}},  // fourteen
        {"5", {}},
        {"not json", {}},
    };
    // Whole values are compared, so a min_vol of 100 kept from in front of the bad member would
    // show up against the default 25.
    for (const auto& c : cases) EXPECT_EQ(flip_filters_from_text(c.text), c.want) << c.text;
}

TEST_F(FlipFilterSetting, TheStoredFormKeepsTheTableOrder) {
    FlipFilters f;
    f.cat = "Ore";
    f.max_price = 2.5;
    f.hide_mine = false;
    test::put_raw_setting("flip_filters", "{}");
    ForegroundRender foreground;
    // The keys come in another order than the stored text, where cat is first. hide_mine is
    // absent, as an unticked box is, and so reads as false.
    QueryMap q{{"min_margin", "5"}, {"max_margin", "40"}, {"min_vol", "25"}, {"max_price", "2.5"},
               {"share", "10"}, {"min_day", "0.5"}, {"stock_days", "3"}, {"wallet_cap", "10"},
               {"cat", "Ore"}, {"hide_bait", "1"}, {"hide_junk", "1"}, {"hide_falling", "1"}};
    EXPECT_EQ(flip_filters_from_query(q), f);
    EXPECT_EQ(test::raw_setting("flip_filters"),
              R"({"cat":"Ore","min_margin":5.0,"max_margin":40.0,"min_vol":25.0,"max_price":2.5,"share":10.0,"min_day":0.5,)"
              R"("hide_bait":true,"hide_junk":true,"hide_falling":true,"hide_mine":false,"stock_days":3.0,"wallet_cap":10.0})");
    EXPECT_EQ(flip_filters_from_query({}), f) << "remembered";
}

TEST_F(FlipFilterSetting, SubmittedValuesAreReadThenHeldWithinLimits) {
    ForegroundRender foreground;
    struct Case { std::string key, value; double FlipFilters::*field; double want; };
    // Text that is no number falls back to the default, so "abc" gives 5. Numbers are held to a
    // limit instead: 250 becomes 100 and 0 stock days become 1.
    const Case cases[] = {
        {"min_margin", "abc", &FlipFilters::min_margin, 5},
        {"min_margin", "inf", &FlipFilters::min_margin, -1000},
        {"min_margin", " 12 ", &FlipFilters::min_margin, 12},
        {"stock_days", "0", &FlipFilters::stock_days, 1},
        {"wallet_cap", "250", &FlipFilters::wallet_cap, 100},
        {"share", "NaN", &FlipFilters::share, 0},
        {"max_margin", "", &FlipFilters::max_margin, 0},
        {"max_price", "-inf", &FlipFilters::max_price, 0},
    };
    for (const auto& c : cases) {
        QueryMap q{{"min_margin", "5"}};
        q[c.key] = c.value;
        EXPECT_EQ(flip_filters_from_query(q).*c.field, c.want) << c.key << "=" << c.value;
    }
    // Unticked boxes and empty limits are what is remembered.
    const FlipFilters bare = flip_filters_from_query({{"min_margin", "5"}, {"max_margin", ""}, {"max_price", ""}});
    // These are true by default, so false here can only come from their absence in the query.
    EXPECT_FALSE(bare.hide_bait || bare.hide_junk || bare.hide_falling || bare.hide_mine);
    EXPECT_EQ(bare.max_margin, 0);
    // The remembered max_margin must stay 0 and not turn back into the default 40.
    EXPECT_EQ(flip_filters_from_query({}), bare);
    // A cat of 150 characters keeps 100.
    EXPECT_EQ(flip_filters_from_query({{"min_margin", "5"}, {"cat", std::string(150, 'c')}}).cat, std::string(100, 'c'));
    // Reset wins over other keys and stores the empty object.
    EXPECT_EQ(flip_filters_from_query({{"reset", "1"}, {"min_margin", "9"}}), FlipFilters{});
    EXPECT_EQ(test::raw_setting("flip_filters"), "{}");
}

TEST_F(FlipFilterSetting, ABackgroundRenderAppliesItsQueryButStoresNothing) {
    {
        // The inner block ends the foreground render, so the calls after it count as background
        // ones.
        ForegroundRender foreground;
        ASSERT_EQ(flip_filters_from_query({{"min_margin", "8"}}).min_margin, 8);
    }
    const auto stored = test::raw_setting("flip_filters");
    EXPECT_EQ(flip_filters_from_query({{"min_margin", "3"}}).min_margin, 3);
    EXPECT_EQ(flip_filters_from_query({{"reset", "1"}}), FlipFilters{});
    EXPECT_EQ(test::raw_setting("flip_filters"), stored);
    EXPECT_EQ(flip_filters_from_query({}).min_margin, 8);
    // With the store broken the request's filters still apply.
    test::BrokenSettingsTable broken;
    ForegroundRender foreground;
    EXPECT_EQ(flip_filters_from_query({{"min_margin", "9"}}).min_margin, 9);
    // Neither the stored 8 nor the 9 just submitted can be read back now, which leaves the
    // defaults.
    EXPECT_EQ(flip_filters_from_query({}), FlipFilters{});
}

}  // namespace
}  // namespace vantrel::app

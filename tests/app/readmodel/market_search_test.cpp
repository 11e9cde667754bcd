/*
 * Checks the market type search and the lookup of names by id against small hand-written tables.
 * Each test inserts its rows through types() and then calls the function under test, which finds
 * the static data by itself. The searches compare names in order, so ranking, the limit and the
 * treatment of special characters all show up in one list.
 */
#include "app/readmodel/market_search.hpp"

#include "core/sde/universe_db.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel::app {
namespace {

class MarketSearchTest : public ::testing::Test {
protected:
    test::TempHome home;

    // Takes ready-made SQL tuples. A failed ASSERT leaves only this helper, so the test goes on
    // and fails again at its own checks.
    void types(std::string_view values) {
        auto conn = core::open_universe_db(core::universe_db_path());
        ASSERT_TRUE(conn) << conn.error().text;
        auto done = conn->exec("INSERT INTO market_types VALUES " + std::string(values));
        ASSERT_TRUE(done) << done.error().text;
    }

    // Keeps the order of the hits, since that order is what the ranking test compares.
    static std::vector<std::string> names(const std::vector<MarketTypeHit>& hits) {
        std::vector<std::string> out;
        for (const auto& h : hits) out.push_back(h.name);
        return out;
    }
};

TEST_F(MarketSearchTest, TheExactNameComesFirstThenPrefixesShortestFirstThenTheRest) {
    types("(1, 'Compressed Tritanium', 18, 1), (2, 'TRITANIUM', 18, 1), (3, 'Tritanium Ore', 18, 1),"
          " (4, 'Tritanium Blueprint', 18, 1), (5, 'Tritanium Bar', 18, 1), (6, 'Pyerite', 18, 1),"
          " (7, 'tritanium alloy', 18, 1), (8, 'Tritanium', 18, 1)");
    // Bar and Ore are equally long prefix matches, so their bytes decide. The alloy row comes
    // after them because it is longer, not because of its lower case. Pyerite does not match at
    // all.
    const std::vector<std::string> want = {"TRITANIUM",       "Tritanium",           "Tritanium Bar", "Tritanium Ore",
                                           "tritanium alloy", "Tritanium Blueprint", "Compressed Tritanium"};
    struct Case {
        std::string query;
        int64_t limit;
        size_t count;
    };
    const Case cases[] = {
        {"Tritanium", 20, want.size()},
        {"  tritanium\t", 20, want.size()},
        {"TRITANIUM", 3, 3},
    };
    // The limit cuts the ranked list: with 3, the two exact names and the shortest prefix match
    // remain, whatever the row order.
    for (const Case& c : cases) {
        auto hits = search_market_types(c.query, c.limit);
        EXPECT_EQ(names(hits), std::vector<std::string>(want.begin(), want.begin() + c.count)) << c.query;
    }
    // Both exact matches ignoring case rank first; among them the shorter, then by bytes.
    EXPECT_EQ(search_market_types("tritanium", 2), (std::vector<MarketTypeHit>{{2, "TRITANIUM"}, {8, "Tritanium"}}));
}

TEST_F(MarketSearchTest, WildcardsInTheQueryMatchOnlyThemselves) {
    types("(1, '50% Boost', 1, 1), (2, '50 Boost', 1, 1), (3, '5_0 Thing', 1, 1), (4, '5x0 Thing', 1, 1),"
          " (5, 'Hello!World', 1, 1), (6, 'Hello World', 1, 1), (7, 'Bang!%Name', 1, 1), (8, 'Bang!Name', 1, 1),"
          " (9, 'Tritanium', 1, 1)");
    struct Case {
        std::string query;
        std::vector<std::string> want;
    };
    // An unescaped underscore would let "5_0" find "5x0 Thing" too, and "%%" would find every row.
    // After trimming, one character is too few: " T " finds nothing although Tritanium is there,
    // while "Tr" does.
    const Case cases[] = {
        {"0%", {"50% Boost"}},
        {"5_0", {"5_0 Thing"}},
        {"o!W", {"Hello!World"}},
        {"!%", {"Bang!%Name"}},
        {"%%", {}},
        {"__", {}},
        {"!!", {}},
        {"'; DROP TABLE market_types; --", {}},
        {"T", {}},
        {" T ", {}},
        {"", {}},
        {"Tr", {"Tritanium"}},
    };
    // The limit of 50 is far above the nine rows, so it cannot hide a wrong extra hit.
    for (const Case& c : cases) EXPECT_EQ(names(search_market_types(c.query, 50)), c.want) << c.query;
}

TEST_F(MarketSearchTest, NamesOfIdsLeaveOutWhatIsNoMarketType) {
    types("(34, 'Tritanium', 18, 0.01), (35, 'Pyerite', NULL, 0.01), (37, X'00', 18, 0.01)");
    // Id 34 is asked for twice and appears once. Ids 99 and -1 have no row, and 37 has a blob for
    // a name. Pyerite's NULL group does not keep it out.
    const std::vector<int64_t> ids = {35, 34, 99, 34, 37, -1};
    EXPECT_EQ(market_type_names_fill(ids), (NameTable{{34, "Tritanium"}, {35, "Pyerite"}}));
    EXPECT_TRUE(market_type_names_fill({}).empty());
}

}  // namespace
}  // namespace vantrel::app

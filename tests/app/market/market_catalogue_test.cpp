/*
 * Drives market_catalogue() and market_regions() against a real universe.db in a temporary home.
 * The tests write a database, give it a chosen modification time and ask both functions for their
 * lists. That time decides whether a list already read is handed out again, so returned pointers
 * are compared as well as contents. A missing file gives null, while a file without the tables
 * gives empty lists.
 */
#include "app/market/market_catalogue.hpp"

#include "core/sde/universe_db.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace vantrel::app {
namespace {

namespace fs = std::filesystem;

class MarketCatalogueTest : public ::testing::Test {
protected:
    test::TempHome home;
    // Taken once per test, so set_time(0) called twice gives exactly the same time. It lies an
    // hour back so that the offsets used here, 0 and 5 minutes, stay in the past.
    const fs::file_time_type base = fs::file_time_type::clock::now() - std::chrono::hours(1);

    fs::path db() const { return core::universe_db_path(); }

    // Writes a whole new universe.db beside the old one and renames it over, as an
    // import does, dated `minutes` from an hour ago.
    void replace_with(std::string_view sql, int minutes) {
        const fs::path fresh = db().string() + ".new";
        {
            // The inner block closes the connection before the rename, so nothing is still writing
            // when the file takes the live name. A failed ASSERT leaves this helper but not the
            // test that called it.
            auto conn = core::open_universe_db(fresh);
            ASSERT_TRUE(conn) << conn.error().text;
            auto done = conn->exec(sql);
            ASSERT_TRUE(done) << done.error().text;
        }
        fs::rename(fresh, db());
        set_time(minutes);
    }
    void set_time(int minutes) {
        fs::last_write_time(db(), base + std::chrono::minutes(minutes));
    }
};

// Capsule, whose last value is 0 where the minerals have 1, and region 11000001 must not be
// listed. The regions stand in neither name nor id order, so the expected order has to come from
// sorting.
constexpr std::string_view kFirst =
    "INSERT INTO type_info VALUES (34, 'Tritanium', 18, 'Mineral', 4, 'Material', NULL, 1, 0.01, 1);"
    "INSERT INTO type_info VALUES (35, 'Pyerite', 18, '', 4, 'Material', NULL, 1, 0.01, 1);"
    "INSERT INTO type_info VALUES (670, 'Capsule', 29, 'Capsule', 6, 'Ship', NULL, 1, 500, 0);"
    "INSERT INTO regions VALUES (10000043, 'Domain'), (10000002, 'The Forge'), (11000001, 'A-R00001'),"
    " (10000032, 'Sinq Laison');";

TEST_F(MarketCatalogueTest, WithoutStaticDataBothAnswerNothingAndNoFileIsMade) {
    EXPECT_EQ(market_catalogue(), nullptr);
    EXPECT_EQ(market_regions(), nullptr);
    EXPECT_FALSE(fs::exists(db()));
}

TEST_F(MarketCatalogueTest, ReadsMarketTypesAndKnownSpaceRegionsByName) {
    replace_with(kFirst, 0);
    auto catalogue = market_catalogue();
    ASSERT_NE(catalogue, nullptr);
    const MarketCatalogue want = {{34, {34, "Tritanium", "Mineral", "Material"}}, {35, {35, "Pyerite", "", "Material"}}};
    EXPECT_EQ(*catalogue, want);

    auto regions = market_regions();
    ASSERT_NE(regions, nullptr);
    const MarketRegions want_regions = {{10000043, "Domain"}, {10000032, "Sinq Laison"}, {10000002, "The Forge"}};
    EXPECT_EQ(*regions, want_regions);
}

TEST_F(MarketCatalogueTest, AnUnchangedFileIsNotReadAgainAndAReplacedOneIs) {
    replace_with(kFirst, 0);
    auto catalogue = market_catalogue();
    auto regions = market_regions();
    ASSERT_NE(catalogue, nullptr);
    ASSERT_NE(regions, nullptr);

    {   // new rows behind an unchanged time: the shared lists stand, so nothing was queried
        auto conn = core::open_universe_db(db());
        ASSERT_TRUE(conn);
        ASSERT_TRUE(conn->exec("DELETE FROM type_info; DELETE FROM regions;"));
    }
    // Writing through the connection moved the file's time; putting it back is what makes the file
    // look unchanged.
    set_time(0);
    EXPECT_EQ(market_catalogue(), catalogue);
    EXPECT_EQ(market_regions(), regions);

    replace_with("INSERT INTO type_info VALUES (36, 'Mexallon', 18, 'Mineral', 4, 'Material', NULL, 1, 0.01, 1);"
                 "INSERT INTO regions VALUES (10000030, 'Heimatar');",
                 5);
    auto reread = market_catalogue();
    ASSERT_NE(reread, nullptr);
    EXPECT_EQ(reread->size(), 1u);
    EXPECT_TRUE(reread->contains(36));
    EXPECT_EQ(*market_regions(), (MarketRegions{{10000030, "Heimatar"}}));
    EXPECT_EQ(catalogue->size(), 2u) << "a holder of the old list keeps reading it";
}

TEST_F(MarketCatalogueTest, AFileWithoutTheTablesGivesEmptyLists) {
    {
        // Opened without open_universe_db(), which would have made the tables that replace_with()
        // inserts into.
        auto conn = core::DbConn::open(db());
        ASSERT_TRUE(conn);
        ASSERT_TRUE(conn->exec("CREATE TABLE meta (key TEXT, value TEXT);"));
    }
    set_time(0);
    auto catalogue = market_catalogue();
    ASSERT_NE(catalogue, nullptr);
    EXPECT_TRUE(catalogue->empty());
    ASSERT_NE(market_regions(), nullptr);
    EXPECT_TRUE(market_regions()->empty());
}

}  // namespace
}  // namespace vantrel::app

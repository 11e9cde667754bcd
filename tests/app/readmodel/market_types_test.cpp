/*
 * Checks the in-memory table of market types and the lookups by id and by name that go with it.
 * The tests write rows to the static data file and set its modification time by hand, since a
 * changed file is what makes market_types_cache() read again. Comparing the returned pointers
 * shows whether a table was reused or rebuilt. A missing file gives a null pointer, while a file
 * without the table gives an empty one.
 */
#include "app/readmodel/market_types.hpp"

#include "core/sde/universe_db.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::app {
namespace {

namespace fs = std::filesystem;

class MarketTypesTest : public ::testing::Test {
protected:
    test::TempHome home;

    fs::path db() const { return core::universe_db_path(); }

    // Replaces the table's rows and moves the file's time on, as a new import does.
    void rows(std::string_view values, int minutes_later) {
        {
            // The block closes the connection before the file's time is set, so that closing it
            // cannot move the time afterwards.
            auto conn = core::open_universe_db(db());
            ASSERT_TRUE(conn) << conn.error().text;
            // With no values only the DELETE runs, which leaves an empty table.
            auto done = conn->exec("DELETE FROM market_types;" +
                                   (values.empty() ? std::string() : "INSERT INTO market_types VALUES " + std::string(values) + ";"));
            ASSERT_TRUE(done) << done.error().text;
        }
        // Times are set an hour back plus the given minutes, so two calls in the same instant
        // still give the file clearly different times: 0 and 5 lie about five minutes apart.
        const auto base = fs::file_time_type::clock::now() - std::chrono::hours(1);
        fs::last_write_time(db(), base + std::chrono::minutes(minutes_later));
    }
};

TEST_F(MarketTypesTest, MissingStaticDataGivesNothingAndMakesNoFile) {
    const std::vector<int64_t> ids = {34};
    EXPECT_EQ(market_types_cache(), nullptr);
    EXPECT_TRUE(type_names_for_ids(ids).empty());
    EXPECT_EQ(market_type_by_name("Tritanium"), std::nullopt);
    // Checked after all three reads, because SQLite creates a missing file by default when it
    // opens one for writing.
    EXPECT_FALSE(fs::exists(db()));
}

TEST_F(MarketTypesTest, TheTableIsReadByIdAndByExactName) {
    rows("(34, 'Tritanium', 18, 0.01), (35, 'Pyerite', NULL, 0.01), (36, 'Tritanium', 18, 0.01),"
          " (37, X'00', 18, 0.01), (38, 'Odd group', 'abc', 0.01)",
         0);
    auto types = market_types_cache();
    ASSERT_NE(types, nullptr);
    // Of the five rows, 37 has a blob for a name and 38 a text group. Ids 34 and 36 share a name
    // and both stay in by_id, though by_name can hold only one of them.
    EXPECT_EQ(types->by_id.size(), 3u) << "rows whose name is no text or group no integer are skipped";
    EXPECT_EQ(types->by_id.at(34).name, "Tritanium");
    EXPECT_EQ(types->by_id.at(35).group_id, 0) << "a NULL group reads as 0";
    EXPECT_EQ(types->by_name.at("Tritanium"), 36) << "the later row of a name wins";
    EXPECT_FALSE(types->by_name.contains("tritanium"));
    EXPECT_EQ(market_types_cache(), types) << "one table per version of the file";

    const std::vector<int64_t> ids = {35, 34, 35, 99, 0};
    EXPECT_EQ(type_names_for_ids(ids), (NameTable{{34, "Tritanium"}, {35, "Pyerite"}}));
}

TEST_F(MarketTypesTest, ATypeIsFoundByItsNameExactlyAsStored) {
    // The stored name of 36 ends in a space. Only a query with that same space finds it, so
    // neither side is trimmed.
    rows("(34, 'Tritanium', 18, 0.01), (35, 'Pyerite', NULL, 0.01), (36, 'Zydrine ', 18, 0.01)", 0);
    struct Case {
        std::string name;
        std::optional<TypeByName> want;
    };
    const Case cases[] = {
        {"Tritanium", TypeByName{34, 18}},
        {"Pyerite", TypeByName{35, 0}},
        {"Zydrine ", TypeByName{36, 18}},
        {"tritanium", std::nullopt},
        {"TRITANIUM", std::nullopt},
        {" Tritanium", std::nullopt},
        {"Zydrine", std::nullopt},
        {"Trit", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(market_type_by_name(c.name), c.want) << '"' << c.name << '"';
}

TEST_F(MarketTypesTest, ANewFileIsReadAgainWhileHoldersKeepTheOldTable) {
    rows("(34, 'Tritanium', 18, 0.01)", 0);
    // Holding the old table also keeps its address in use, so the pointer comparison below cannot
    // be fooled by a new table at the same place.
    auto old = market_types_cache();
    ASSERT_NE(old, nullptr);
    rows("(34, 'Tritanium II', 18, 0.01), (35, 'Pyerite', 18, 0.01)", 5);
    auto fresh = market_types_cache();
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, old);
    EXPECT_EQ(fresh->by_id.at(34).name, "Tritanium II");
    // The new read must build a separate table: a caller still working with the old one sees its
    // single row unchanged.
    EXPECT_EQ(old->by_id.size(), 1u);
    EXPECT_EQ(old->by_id.at(34).name, "Tritanium");

    // A file without the table is held as an empty one until it changes again.
    {
        // Opened directly rather than through open_universe_db, on which rows() relies to provide
        // the table that is dropped here.
        auto conn = core::DbConn::open(db());
        ASSERT_TRUE(conn);
        ASSERT_TRUE(conn->exec("DROP TABLE market_types"));
    }
    // Ten minutes ahead of now is well clear of the time rows() set, so the file counts as
    // changed.
    fs::last_write_time(db(), fs::file_time_type::clock::now() + std::chrono::minutes(10));
    auto empty = market_types_cache();
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->by_id.empty());
}

}  // namespace
}  // namespace vantrel::app

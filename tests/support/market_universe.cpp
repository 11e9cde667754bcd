/*
 * Fills the universe database with a few fixed rows, then moves the file's modification time.
 */
#include "tests/support/market_universe.hpp"

#include "core/sde/universe_db.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace vantrel::test {

namespace {

// A gate is stored once per direction, so the single link between Jita and Perimeter takes two
// rows.
constexpr std::string_view kUniverse =
    "INSERT INTO regions VALUES (10000002, 'The Forge'), (10000043, 'Domain');"
    "INSERT INTO systems VALUES (30000142, 'Jita', 1, 10000002, 0.9, NULL), (30000144, 'Perimeter', 1, 10000002, 1.0, NULL),"
    " (30002187, 'Amarr', 2, 10000043, 1.0, NULL);"
    "INSERT INTO gates VALUES (30000142, 30000144), (30000144, 30000142);"
    "INSERT INTO type_info VALUES (34, 'Tritanium', 18, 'Mineral', 4, 'Material', NULL, 1, 0.01, 1);"
    "INSERT INTO market_types VALUES (34, 'Tritanium', 18, 0.01);";

}  // namespace

// A failed ASSERT only returns from this function; the calling test carries on unless it checks
// for the failure.
void write_market_universe() {
    auto conn = core::open_universe_db(core::universe_db_path());
    ASSERT_TRUE(conn) << conn.error().text;
    ASSERT_TRUE(conn->exec(kUniverse));
    // Comes after the inserts, whose writes would set the time themselves. The random offset, up
    // to about 28 hours ahead, makes rewrites in quick succession unlikely to share a time.
    std::filesystem::last_write_time(core::universe_db_path(), std::filesystem::file_time_type::clock::now() +
                                                                   std::chrono::seconds(rand() % 100000));
}

}  // namespace vantrel::test

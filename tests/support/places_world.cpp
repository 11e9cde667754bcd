/*
 * Fills the test home's databases with a small fixed star map and, on request, rows of gank kills.
 * Both helpers open their own connection, write plain SQL and report a failure through gtest,
 * whose ASSERT ends the helper but not the test that called it.
 */
#include "tests/support/places_world.hpp"

#include "core/db/db.hpp"
#include "core/sde/universe_db.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace vantrel::test {

namespace {

// Each gate link is written as two rows, one per direction: 30000142 to 30000144 and back again.
// 31000001 appears in no gate row, which is what cuts it off.
constexpr std::string_view kUniverse =
    "INSERT INTO regions VALUES (10000002, 'The Forge'), (10000043, 'Domain'), (10000068, 'Verge Vendor'),"
    " (11000001, 'A-R00001');"
    "INSERT INTO systems VALUES (30000142, 'Jita', 1, 10000002, 0.9459, NULL),"
    " (30000144, 'Perimeter', 1, 10000002, 0.9, NULL), (30002768, 'Uedama', 2, 10000068, 0.5, NULL),"
    " (30002187, 'Amarr', 3, 10000043, 1.0, NULL), (31000001, 'J100001', 4, 11000001, -0.99, 1);"
    "INSERT INTO gates VALUES (30000142, 30000144), (30000144, 30000142), (30000144, 30002768),"
    " (30002768, 30000144), (30002768, 30002187), (30002187, 30002768);";

}  // namespace

void write_places_universe() {
    auto conn = core::open_universe_db(core::universe_db_path());
    ASSERT_TRUE(conn) << conn.error().text;
    ASSERT_TRUE(conn->exec(kUniverse));
    std::filesystem::last_write_time(core::universe_db_path(), std::filesystem::file_time_type::clock::now() +
                                                                   std::chrono::seconds(rand() % 100000));
}

// Kills differ only by id: three from 500 on take 500, 501 and 502.
void record_ganks(int64_t system_id, int count, int64_t first_id) {
    auto db = core::open_db(core::db_path());
    ASSERT_TRUE(db) << db.error().text;
    for (int i = 0; i < count; ++i)
        ASSERT_TRUE(db->exec(fmt::format("INSERT INTO gank_kills (killmail_id, time, system_id, value, attackers) "
                                         "VALUES ({}, '2026-12-31T12:00:00Z', {}, 1000000, '[]')",
                                         first_id + i, system_id)));
}

}  // namespace vantrel::test

/*
 * Creates the star map's tables on disk and fills them with the caller's SQL over one connection,
 * returning the first database error.
 */
#include "tests/support/pi_star_map.hpp"

#include "core/db/sqlite.hpp"
#include "core/sde/universe_db.hpp"

#include <filesystem>

namespace vantrel::test {

// The CREATE statements have no IF NOT EXISTS, so a file that already holds these tables makes the
// call fail: each call needs a fresh path.
Status write_pi_star_map(std::string_view rows) {
    std::error_code ec;
    // Passing an error code keeps a file system failure from throwing.
    std::filesystem::create_directories(core::universe_db_path().parent_path(), ec);
    auto db = TRY(core::DbConn::open(core::universe_db_path()));
    TRY_VOID(db.exec(
        "CREATE TABLE systems (id INTEGER PRIMARY KEY, name TEXT, security REAL);"
        "CREATE TABLE planets (id INTEGER PRIMARY KEY, system_id INTEGER, type_id INTEGER, celestial_index INTEGER);"
        "CREATE TABLE type_info (id INTEGER PRIMARY KEY, name TEXT);"
        "CREATE TABLE pi_schematics (id INTEGER PRIMARY KEY, name TEXT, cycle INTEGER, output_id INTEGER, output_qty "
        "INTEGER);"
        "CREATE TABLE pi_inputs (schematic_id INTEGER, type_id INTEGER, qty INTEGER);"
        "CREATE TABLE pi_pins (schematic_id INTEGER, pin_id INTEGER, pin_name TEXT);"));
    return db.exec(rows);
}

}  // namespace vantrel::test

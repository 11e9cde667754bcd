/*
 * Fills the universe database over one connection and then stamps it by path; the schema stamp
 * comes from core's constant, so it follows a version change by itself.
 */
#include "tests/support/installed_universe.hpp"

#include "base/result.hpp"
#include "core/sde/universe_db.hpp"

#include <string>

namespace vantrel::test {

void write_installed_universe(std::string_view rows) {
    auto conn = MUST(core::open_universe_db(core::universe_db_path()));
    MUST(conn.exec(rows));
    MUST(core::meta_set(core::universe_db_path(), "schema", std::to_string(core::kUniverseSchemaVersion)));
    MUST(core::meta_set(core::universe_db_path(), "build", "3044337"));
}

}  // namespace vantrel::test

// A small universe.db for the planetary tests and benchmarks: the tables the
// colony check and the PI readers query, with the rows each caller inserts.
#pragma once
#include "base/result.hpp"

#include <string_view>

namespace vantrel::test {

// Creates universe.db where core::universe_db_path() points, with empty
// systems, planets, type_info, pi_schematics, pi_inputs and pi_pins tables,
// then runs `rows` (INSERT statements) on it.
Status write_pi_star_map(std::string_view rows);

}  // namespace vantrel::test

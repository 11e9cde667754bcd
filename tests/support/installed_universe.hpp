// The test home's universe database filled from a few SQL rows and stamped as
// installed (the current schema, build 3044337), so the item-data opener and
// the static tables read it as a finished star-map install.
#pragma once

#include <string_view>

namespace vantrel::test {

// Runs `rows` (INSERT statements) against the universe database, then writes
// the schema and build stamps.
void write_installed_universe(std::string_view rows);

}  // namespace vantrel::test

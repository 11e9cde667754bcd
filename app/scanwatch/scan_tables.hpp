// What the scanner-window readers share for the life of the process: the
// static data's space types as the d-scan reader's name tables, its dungeon
// names for correcting site names, and the id reader network. The tables are
// kept once the static data gave some; until then they are asked for again at
// most once a minute (an import that finishes later is picked up) and the
// readers work with empty ones. The model is read once, at its first use.
#pragma once
#include "domain/localnet/model_files.hpp"
#include "domain/scan/dscan_reader.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vantrel::app {

using domain::localnet::IdNet;
using domain::scan::SpaceTypeIndex;

// A failed try waits this long (whole monotonic seconds) before the next.
inline constexpr double kTableRetrySeconds = 60;

// The kept index, or an empty one while there is none (its plain table empty).
const SpaceTypeIndex& shared_space_type_index();
// The kept names, or none.
const std::vector<std::string>& shared_dungeon_names();

// Null when the built-in model didn't read; that is logged at ERROR once.
const IdNet* shared_id_reader();

// Tests: no kept tables and no tries made; the model read from these bytes
// (as the built-in ones are at the first use, failure logged).
void reset_scan_tables_for_tests();
void reload_id_reader_for_tests(std::span<const uint8_t> model);

}  // namespace vantrel::app

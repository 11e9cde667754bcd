// The planetary scan's reads of universe.db on a connection the caller opened: planets
// of known space, recipes, the type-name index and item volumes. Called by the scan,
// the colony reader and the daily value record.
#pragma once
#include "base/result.hpp"
#include "core/db/sqlite.hpp"
#include "domain/planetary/pi_lookups.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vantrel::app {

inline constexpr std::string_view kPlanetsNotDownloaded =
    "The planets aren't downloaded yet. They come with the star map (see the status bar); try again in a few minutes.";
inline constexpr std::string_view kRecipesNotDownloaded =
    "The planet recipes aren't downloaded yet. They come with the star map (see the status bar); try again in a few "
    "minutes.";

struct PlanetEntry {
    std::string planet_type;   // the planet type's word, "Barren"
    int64_t planet_id = 0;
    int64_t celestial_index = 0;
    bool operator==(const PlanetEntry&) const = default;
};

struct PlanetSystem {
    int64_t id = 0;
    std::string name;
    double security = 0;
    std::vector<PlanetEntry> planets;   // in orbit order
    bool operator==(const PlanetSystem&) const = default;
};

// Every known-space system with a planet colonies can be built on, by system
// id; planets of other types (shattered ones) and wormhole systems are left
// out. Fails with kPlanetsNotDownloaded when there is no planet to read.
Result<std::map<int64_t, PlanetSystem>> planets_in_systems(core::DbConn& db);

// The planetary recipes, ascending by id. Fails with kRecipesNotDownloaded
// when there are none, or with the database's text when the inputs or pins
// can't be read at all. Unreadable rows are skipped; an error while stepping
// keeps what was read of that table.
Result<std::vector<domain::PiSchematic>> load_pi_schematics(core::DbConn& db);

// Type name -> type id of every type. Empty when the table can't be read; a row
// that can't be read ends the reading with the rows before it kept.
domain::TypeNames read_type_names(core::DbConn& db);

// Binds `id` to the statement's one parameter, steps once and reads the first
// column as a number. Fails on no row, on a statement with another number of
// parameters and on a column that is NULL or not a number.
Result<double> query_f64_by_id(core::Stmt& st, int64_t id);

using VolumeByType = std::unordered_map<int64_t, double>;

// m3 per unit of each listed type, 0 where it can't be read; every id gets an entry.
VolumeByType read_volumes(core::DbConn& db, std::span<const int64_t> type_ids);
// The same for one type: nothing when it can't be read.
std::optional<double> read_volume(core::DbConn& db, int64_t type_id);
// The same, 0 when it can't be read.
double type_volume(core::DbConn& db, int64_t type_id);

}  // namespace vantrel::app

/*
 * Resolves the place the gank watch looks around. An industry home comes first, then the station
 * of the latest manufacturing job, and the area lookup falls back on that same home_system.
 */
#include "app/gankwatch/area_lookup.hpp"

#include "app/gankwatch/kill_store.hpp"
#include "app/industry/industry_inputs.hpp"
#include "app/industry/industry_settings.hpp"
#include "app/readmodel/universe_readers.hpp"
#include "app/wormhole/universe_map_loader.hpp"
#include "base/ascii.hpp"
#include "domain/gankwatch/watch_area.hpp"

namespace vantrel::app {

namespace {

// The station of the most recently started manufacturing job at an NPC station.
std::optional<int64_t> last_manufacturing_station() {
    auto db = open_user_db();
    if (!db) return std::nullopt;
    auto st = (*db)->prepare(
        "SELECT facility_id FROM industry_jobs WHERE activity = 1\n"
        "AND facility_id BETWEEN 60000000 AND 69999999 ORDER BY start_date DESC LIMIT 1");
    if (!st) return std::nullopt;
    std::optional<int64_t> station;
    core::for_each_row(*st, [&](core::Stmt& row) { station = row.int_at(0); });
    return station;
}

}  // namespace

std::optional<int64_t> home_system() {
    // Once a home is set it decides alone: if its system can't be found, the result is empty and
    // the jobs aren't consulted.
    if (load_industry_settings().home >= 1) return industry_home_system();
    const auto station = last_manufacturing_station();
    if (!station) return std::nullopt;
    return station_system_id(*station);
}

Result<domain::WatchArea> watch_area(const domain::Cfg& cfg) {
    const auto map = load_universe_map();
    if (!map) return fail(std::string(kNoStarMapText));
    // home_system is passed as a function, not as its result, so the lookup is left to the callee.
    return domain::watch_area_on(*map, cfg, home_system);
}

// The home, which may need a database query, is looked up only when the centre is blank.
bool gank_centre_known(const domain::Cfg& cfg) { return !ascii_trim(cfg.center).empty() || home_system().has_value(); }

}  // namespace vantrel::app

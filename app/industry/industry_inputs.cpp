/*
 * Answers from the settings, the last scan and the database without starting a scan. Both
 * functions take the scan as a shared pointer from the state's view, so a newer scan finishing
 * meanwhile can't change or free what they read. Either may give nothing, which callers must
 * handle.
 */
#include "app/industry/industry_inputs.hpp"

#include "app/industry/industry_settings.hpp"
#include "app/industry/industry_state.hpp"
#include "app/industry/scan_readers.hpp"
#include "app/readmodel/universe_readers.hpp"
#include "core/db/db.hpp"
#include "core/db/db_pool.hpp"

namespace vantrel::app {

std::optional<int64_t> industry_home_system() {
    const int64_t home = load_industry_settings().home;
    // A configured home whose system can't be resolved doesn't end the search; it falls through to
    // the scan.
    if (home > 0)
        if (auto system = station_system_id(home)) return system;
    // The view copies the scan's pointer under the lock and lets go before the query below.
    if (const auto scan = industry_view().last_scan; scan && scan->home_system > 0) return scan->home_system;
    auto db = core::pooled_db(core::db_path());
    if (!db) return std::nullopt;
    auto facility = latest_manufacturing_facility(**db);
    if (!facility) return std::nullopt;
    // This last source can give nothing too, when the facility's system is unknown.
    return station_system_id(*facility);
}

std::optional<InventionInputs> invention_inputs() {
    const auto scan = industry_view().last_scan;
    if (!scan) return std::nullopt;
    InventionInputs in;
    in.pilots.reserve(scan->pilots.size());
    // Only the name and skills of a pilot are copied; the scan's other pilot data stays behind.
    for (const auto& p : scan->pilots) in.pilots.push_back(InventionPilot{p.name, p.skills});
    in.sell_hub = scan->sell_hub;
    in.materials_hub = scan->materials_hub;
    in.home_system = scan->home_system;
    in.cost_index = scan->cost_index;
    in.facility_tax = scan->facility_tax;
    in.fee_rate = scan->fee_rate;
    in.structure = scan->structure;
    in.share = load_industry_settings().share;
    return in;
}

}  // namespace vantrel::app

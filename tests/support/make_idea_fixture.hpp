// A build idea as the Ideas tab draws it, for page tests: one run a unit, 21
// units a batch and a day, half a million of revenue on 100,000 of materials
// (1,000 Tritanium), sold 1,200 a day at the hub, built by the given pilots,
// the first of them owning an original of `blueprint` (0 where the page needs no type);
// and a running job archived for the slot board.
#pragma once
#include "app/industry/industry_state.hpp"
#include "core/db/db.hpp"
#include "tests/support/pilot_esi_fake.hpp"

#include <fmt/format.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

namespace vantrel::test {

inline app::MakeIdea sample_make_idea(int64_t product, int64_t blueprint, std::string name, double isk_per_day,
                                      std::vector<std::string> builders) {
    app::MakeIdea i;
    i.product_type_id = product;
    i.bp_id = blueprint;
    i.name = std::move(name);
    i.units_per_run = 1;
    i.batch_units = 21;
    i.units_per_day = 21;
    i.revenue = 523'400;
    i.material_cost = 100'000;
    i.hub_daily_units = 1200;
    i.isk_per_day = isk_per_day;
    i.owned_blueprints = {{.type_id = blueprint, .owner = builders.front(), .runs = -1}};
    i.builders = std::move(builders);
    i.materials = {{34, 1000, 5}};
    return i;
}

// Archives one run of `product` built by the pilot, started three hours ago and
// done `minutes_left` from now. False when the user database can't take it.
inline bool archive_running_job(int64_t job_id, int64_t character_id, int64_t product, double minutes_left) {
    auto db = core::open_db(core::db_path());
    if (!db) return false;
    const double now = static_cast<double>(std::time(nullptr));
    return db->exec(fmt::format("INSERT INTO industry_jobs (job_id, character_id, activity, blueprint_type_id, "
                                "product_type_id, runs, units, start_date, end_date, status) VALUES "
                                "({}, {}, 1, 0, {}, 1, 1, '{}', '{}', 'active')",
                                job_id, character_id, product, esi_time(now - 3 * 3600),
                                esi_time(now + minutes_left * 60)))
        .has_value();
}

}  // namespace vantrel::test

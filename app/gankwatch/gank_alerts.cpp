/*
 * Builds the recent activity of the alert area and raises notices for what is fresh and not yet
 * announced. Rows come from stored kills and the state, are filtered by age and by `toasted`, and
 * `toasted` is moved forward before the first notice goes out. Times are handled as texts
 * throughout, which works because texts of one fixed UTC format sort in time order.
 */
#include "app/gankwatch/gank_alerts.hpp"

#include "app/gankwatch/area_lookup.hpp"
#include "app/gankwatch/gank_clock.hpp"
#include "app/gankwatch/gank_state.hpp"
#include "app/gankwatch/kill_store.hpp"
#include "app/gankwatch/watch_hooks.hpp"
#include "app/pagekit/format.hpp"
#include "app/sync/sync_jobs.hpp"
#include "app/wormhole/universe_map_loader.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>

namespace vantrel::app {

using domain::SystemRow;

namespace {

std::string_view plural(uint64_t n) { return n == 1 ? "" : "s"; }

std::string alert_title(const SystemRow& row, const UniverseMap* map, std::string_view centre) {
    const auto* system = map ? map->system(row.system_id) : nullptr;
    // Without the map, or for a system it lacks, the id stands in for the name.
    const std::string name = system ? system->name : std::to_string(row.system_id);
    // A row with neither ganks nor CONCORD kills was chosen for its camp flag alone.
    const bool camp_only = row.ganks == 0 && row.concord == 0;
    return fmt::format("{} in {}, {} jump{} from {}", camp_only ? "Possible camp" : "Ganking", name, row.jumps,
                       row.jumps == 1 ? "" : "s", centre);
}

// Parts with a zero count are left out, so a row may read "2 ganks · 1 CONCORD kill · last 18:42".
std::string alert_body(const SystemRow& row) {
    std::vector<std::string> lines;
    if (row.ganks > 0)
        lines.push_back(fmt::format("{} gank{}{}", row.ganks, plural(row.ganks),
                                    row.isk > 0 ? fmt::format(", {} lost", format_short_amount(row.isk)) : ""));
    if (row.concord > 0) lines.push_back(fmt::format("{} CONCORD kill{}", row.concord, plural(row.concord)));
    if (row.fights > 0) lines.push_back(fmt::format("{} fight{}", row.fights, plural(row.fights)));
    // Hour and minute of the UTC time text.
    lines.push_back(fmt::format("last {}", row.last.size() >= 16 ? row.last.substr(11, 5) : ""));
    return fmt::format("{}", fmt::join(lines, " · "));
}

}  // namespace

std::vector<SystemRow> alert_system_rows(int64_t alert_hours, const domain::WatchArea& area, const domain::State& state,
                                         double now) {
    // 0 hours is read as 1 and 48 as 24; 2 hours put the cutoff 7200 seconds before `now`.
    const int64_t hours = std::clamp<int64_t>(alert_hours, 1, 24);
    const std::string cutoff = format_unix_time(now - static_cast<double>(hours) * 3600.0);
    domain::IdSet systems;
    for (const auto& [id, jumps] : area.alert) systems.insert(id);
    return domain::system_summaries(gank_kills_since(cutoff, systems), state.concord, state.fights, area.alert, cutoff);
}

std::string latest_time(std::string_view first, std::span<const SystemRow> rows) {
    std::string kept(first);
    for (const SystemRow& r : rows)
        if (kept < r.last) kept = r.last;
    return kept;
}

void raise_gank_alerts(const domain::Cfg& cfg, const domain::WatchArea& area) {
    // Zero alert jumps switches the notices off.
    if (cfg.alert_jumps <= 0 || character_count() == 0 || !gank_centre_known(cfg)) return;
    const domain::State state = gank_state_load();
    const double now = gank_now();
    const std::string fresh_from = format_unix_time(now - kAlertFreshSeconds);

    std::vector<SystemRow> chosen;
    for (SystemRow& row : alert_system_rows(cfg.alert_hours, area, state, now)) {
        const bool active = row.ganks > 0 || row.concord > 0 || row.camp;
        // The second test is strict, so a kill at exactly the announced time isn't announced
        // again.
        if (active && row.last >= fresh_from && row.last > state.toasted) chosen.push_back(std::move(row));
    }
    if (chosen.empty()) return;

    // Taken over all chosen rows, not just the three shown: with five, the other two count as
    // announced as well. `front()` needs the empty check above.
    const std::string newest = latest_time(chosen.front().last, chosen);
    auto saved = gank_state_update([&](domain::State& s) {
        s.toasted = newest;
        return true;
    });
    // Not stopping the notices: at worst they show again on the next poll.
    if (!saved) log_state_not_saved(saved.error());

    const auto map = load_universe_map();
    for (size_t i = 0; i < chosen.size() && i < kMostAlertNotices; ++i)
        gank_notify(alert_title(chosen[i], map.get(), area.name), alert_body(chosen[i]));
}

}  // namespace vantrel::app

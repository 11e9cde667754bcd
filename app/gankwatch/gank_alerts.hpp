// The live alerts: the alert area's recent systems (also the watch panel's
// rows) and, after each poll of the live feed, a silent notice for each of up to
// three systems where ganking, or what looks like a camp, has been seen in the
// last 15 minutes and not announced yet. The state's `toasted` remembers the
// newest kill time announced, so one activity is announced once.
#pragma once
#include "domain/gankwatch/gank_records.hpp"
#include "domain/gankwatch/system_summaries.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::app {

// Kills older than this are never announced.
inline constexpr double kAlertFreshSeconds = 900;
inline constexpr size_t kMostAlertNotices = 3;

// The alert area's systems with kills in the last `alert_hours` (held to 1..24)
// before `now`: the stored ganks and the state's CONCORD kills and fights, the
// latest activity first.
std::vector<domain::SystemRow> alert_system_rows(int64_t alert_hours, const domain::WatchArea& area,
                                                 const domain::State& state, double now);

// The greatest of `first` and the rows' `last`, as texts.
std::string latest_time(std::string_view first, std::span<const domain::SystemRow> rows);

// Announces what is new and fresh, after moving `toasted` past it.
void raise_gank_alerts(const domain::Cfg& cfg, const domain::WatchArea& area);

}  // namespace vantrel::app

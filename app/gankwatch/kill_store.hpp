// The kill store: every gank kill the watch saw near home, one row per killmail
// in the user database's gank_kills table, kept for the watch's window of days.
// The live feed and the history sweep pick the kills to keep and insert them,
// the targets and the panel read them back, the sweep prunes them. Nothing here
// logs or reports: a database that can't be opened, a failed statement or an
// unreadable row just gives fewer rows or a smaller count.
//
// Watch time texts are "YYYY-MM-DDTHH:MM:SSZ" (UTC, whole seconds), compared as
// bytes in SQL and in the program alike.
#pragma once
#include "app/gankwatch/gank_clock.hpp"
#include "app/pagekit/format.hpp"
#include "base/result.hpp"
#include "core/db/db_pool.hpp"
#include "domain/gankwatch/gank_records.hpp"
#include "domain/gankwatch/killmail_rules.hpp"

#include <boost/json/value.hpp>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::app {

// A connection to the user database at the configured path (schema current).
Result<core::PooledDb> open_user_db();

// The watch time text of Unix seconds: the instant's own second, fractions dropped.
inline std::string format_unix_time(double unix_seconds) { return format_utc_datetime(unix_seconds); }

// The start of the watch's window: now less max(days, 1) days.
std::string window_start_text(int64_t days, double now = gank_now());

// The attackers column: [{"character_id":1,"corporation_id":2,"alliance_id":0}],
// members in that order, [] for none.
std::string attackers_json_text(std::span<const domain::Attacker> attackers);

// Stores the kills (INSERT OR IGNORE: a killmail already stored keeps its first
// values) and gives how many were new. A record that fails doesn't stop the rest.
size_t insert_gank_kills(std::span<const domain::GankKill> kills);

// The stored kills at or after the cutoff in the given systems, in the order the
// database gives them. A row whose attackers text isn't an array of objects with
// the three ids as integers reads with no attackers; an unreadable row is skipped.
std::vector<domain::GankKill> gank_kills_since(std::string_view cutoff, const domain::IdSet& systems);

// Deletes the rows before the window start.
void prune_gank_kills(std::string_view window_start);

// The gank kills among zKillboard's killmails that lie in the watch area or the
// alert area and not before the cutoff, in input order.
std::vector<domain::GankKill> gank_kills_from_killmails(std::span<const boost::json::value> killmails,
                                                        const domain::WatchArea& area, std::string_view cutoff);

}  // namespace vantrel::app

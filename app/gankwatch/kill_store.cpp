/*
 * Picks gank kills out of killmails, writes them to the gank_kills table and reads them back by
 * time and system. The functions that touch the database borrow a pooled connection for the one
 * call, so they share nothing but the table. A kill's attackers travel as one JSON text, written
 * by attackers_json_text on insert and parsed by attackers_from_text on reading, so the member
 * names in the two must stay the same. Cutoffs are compared as text and must have the format of
 * the stored times.
 */
#include "app/gankwatch/kill_store.hpp"

#include "base/json_read.hpp"
#include "base/json_util.hpp"
#include "core/db/db.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace vantrel::app {

namespace json = boost::json;
using domain::Attacker;
using domain::GankKill;

namespace {

// The stored attackers, or none when any element lacks one of the three ids.
std::vector<Attacker> attackers_from_text(std::string_view text) {
    auto parsed = parse_json(text);
    if (!parsed || !parsed->is_array()) return {};
    std::vector<Attacker> out;
    for (const json::value& e : parsed->get_array()) {
        const json::value* ids[3] = {json_member(e, "character_id"), json_member(e, "corporation_id"),
                                     json_member(e, "alliance_id")};
        std::optional<int64_t> read[3];
        for (int i = 0; i < 3; ++i)
            if (ids[i]) read[i] = json_opt_i64(*ids[i]);
        // One element without all three ids empties the whole list, so a caller gets the full set
        // of attackers or none, not a part of it.
        if (!read[0] || !read[1] || !read[2]) return {};
        out.push_back({*read[0], *read[1], *read[2]});
    }
    return out;
}

}  // namespace

Result<core::PooledDb> open_user_db() { return core::pooled_db(core::db_path()); }

std::string window_start_text(int64_t days, double now) {
    // The clamp makes 0 or a negative number count as one day; days = 7 goes back 7 * 86400 =
    // 604800 seconds.
    return format_unix_time(now - static_cast<double>(std::max<int64_t>(days, 1)) * 86400.0);
}

std::string attackers_json_text(std::span<const Attacker> attackers) {
    std::string out = "[";
    for (const Attacker& a : attackers) {
        // The text starts as "[" with size 1, so the first attacker gets no comma and each later
        // one does.
        if (out.size() > 1) out += ',';
        out += fmt::format(R"({{"character_id":{},"corporation_id":{},"alliance_id":{}}})", a.character_id,
                           a.corporation_id, a.alliance_id);
    }
    out += ']';
    return out;
}

size_t insert_gank_kills(std::span<const GankKill> kills) {
    if (kills.empty()) return 0;
    auto db = open_user_db();
    if (!db) return 0;
    auto st = (*db)->prepare("INSERT OR IGNORE INTO gank_kills VALUES (?1, ?2, ?3, ?4, ?5)");
    if (!st) return 0;
    // A sweep page of 200 kills is one write rather than 200; should the
    // transaction not start, each record is stored on its own.
    const bool batched = (*db)->exec("BEGIN IMMEDIATE").has_value();
    size_t added = 0;
    for (const GankKill& k : kills) {
        // The statement is used again for each kill, and SQLite takes new bindings only after a
        // reset.
        st->reset();
        st->bind(1, k.killmail_id).bind(2, k.time).bind(3, k.system_id).bind(4, k.total_value);
        st->bind(5, attackers_json_text(k.attackers));
        // changes() is 0 for a row that OR IGNORE passed over, so a killmail already stored adds
        // nothing to the count.
        if (st->run()) added += static_cast<size_t>((*db)->changes());
    }
    st->reset();
    if (batched && !(*db)->exec("COMMIT")) {
        (void)(*db)->exec("ROLLBACK");
        // The rollback drops the whole batch, so the count is 0 whatever the loop added up; the
        // live feed starts a marking round only for a count above 0.
        return 0;
    }
    return added;
}

std::vector<GankKill> gank_kills_since(std::string_view cutoff, const domain::IdSet& systems) {
    std::vector<GankKill> out;
    if (systems.empty()) return out;
    auto db = open_user_db();
    if (!db) return out;
    auto st = (*db)->prepare("SELECT killmail_id, time, system_id, value, attackers FROM gank_kills WHERE time >= ?1");
    if (!st) return out;
    st->bind(1, cutoff);
    core::for_each_row(*st, [&](core::Stmt& row) {
        auto id = row.int_at(0);
        auto time = row.text_at(1);
        auto system = row.int_at(2);
        auto value = row.real_at(3);
        auto attackers = row.text_at(4);
        // The SQL filters by time alone; the systems are checked here.
        if (!id || !time || !system || !value || !attackers || !systems.contains(*system)) return;
        out.push_back({*id, std::move(*time), *system, *value, attackers_from_text(*attackers)});
    });
    return out;
}

void prune_gank_kills(std::string_view window_start) {
    auto db = open_user_db();
    if (!db) return;
    auto st = (*db)->prepare("DELETE FROM gank_kills WHERE time < ?1");
    if (!st) return;
    st->bind(1, window_start);
    (void)st->run();
}

std::vector<GankKill> gank_kills_from_killmails(std::span<const json::value> killmails, const domain::WatchArea& area,
                                                std::string_view cutoff) {
    std::vector<GankKill> out;
    for (const json::value& km : killmails) {
        if (!domain::is_gank(km)) continue;
        auto kill = domain::read_gank_kill(km);
        if (!kill || (!area.area.contains(kill->system_id) && !area.alert.contains(kill->system_id))) continue;
        if (std::string_view(kill->time) < cutoff) continue;
        out.push_back(std::move(*kill));
    }
    return out;
}

}  // namespace vantrel::app

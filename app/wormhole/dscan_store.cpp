/*
 * Stores scans as text rows in `dscans` and reads them back newest first. Pasted text goes
 * straight to an insert, while a capture is first rendered to text and then tried against the
 * window's previous row, the pilot's newest row and, last, a fresh insert. Comparisons parse the
 * stored text again, so the text column is the record of both the objects and the pilot. The `at`
 * column orders the scans, so moving it also affects which rows the prune in `dscan_insert`
 * removes.
 */
#include "app/wormhole/dscan_store.hpp"

#include "app/wormhole/chain_clock.hpp"
#include "app/wormhole/live_state.hpp"
#include "core/db/db.hpp"
#include "core/db/db_pool.hpp"
#include "core/sde/sde_lookups.hpp"
#include "core/sde/type_lookups.hpp"
#include "domain/scan/dscan_text.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

namespace vantrel::app {

namespace {

using domain::scan::ScanObject;

// The scanning pilot's name and the ship types of the player's other pilots
// online in the system, copied under the tracker's lock and nothing more.
struct PilotsThere {
    std::string pilot;
    std::vector<int64_t> ship_type_ids;   // by pilot id
};

// The live state is read only while the guard lives; sorting and the final copy come after it is
// released. Without a live state both fields stay empty, and for an unknown character the name
// does.
PilotsThere pilots_there(int64_t system_id, int64_t character_id) {
    PilotsThere out;
    std::vector<std::pair<int64_t, int64_t>> ships;
    {
        LiveStateGuard live;
        const LiveState* state = live.get();
        if (!state) return out;
        if (auto it = state->pilots.find(character_id); it != state->pilots.end()) out.pilot = it->second.name;
        for (const auto& [id, p] : state->pilots)
            if (id != character_id && p.online && p.location && p.location->system_id == system_id &&
                p.location->ship_type_id > 0)
                ships.emplace_back(id, p.location->ship_type_id);
    }
    // Pairs sort by pilot id first, so the ship types come out in one stable order whatever order
    // the tracker's pilots are walked in.
    std::sort(ships.begin(), ships.end());
    for (const auto& ship : ships) out.ship_type_ids.push_back(ship.second);
    return out;
}

// The scan now in the previous capture's row, when that row is still this
// system's: nothing when it is gone, so the caller looks for the pilot's row.
Result<std::optional<int64_t>> follow_previous(core::DbConn& db, int64_t system_id, int64_t previous_id,
                                               const std::string& text, const std::vector<ScanObject>& rows,
                                               const domain::scan::TypeLookup& lookup, double now) {
    // Stays 0 when the old row can't be read, so every row of the new scan is then examined.
    size_t old_rows = 0;
    if (auto read = db.prepare("SELECT text FROM dscans WHERE id = ?1")) {
        read->bind(1, previous_id);
        auto row = read->step();
        if (row && *row)
            if (auto old = read->text_at(0)) old_rows = domain::scan::parse_dscan_text(*old).size();
    }
    // Celestials come into view as the list grows; only anything else makes
    // the scan newer.
    bool grown = false;
    // Only rows past the old count are looked at: with 12 old rows and 15 new ones, indexes 12 to
    // 14. A list that is no longer than before leaves `grown` false.
    for (size_t i = old_rows; i < rows.size() && !grown; ++i) grown = !domain::scan::is_celestial(rows[i], lookup);

    // When ?4 is 0 the CASE writes `at` back to itself, so the row keeps its place in the
    // newest-first order. The system_id test keeps an id from another system from being
    // overwritten.
    auto update = TRY(db.prepare("UPDATE dscans SET text = ?1, at = CASE WHEN ?4 THEN ?5 ELSE at END\n"
                                 "                 WHERE id = ?2 AND system_id = ?3"));
    update.bind(1, text).bind(2, previous_id).bind(3, system_id).bind(4, grown ? 1 : 0).bind(5, now);
    TRY_VOID(update.run());
    // SQLite counts a matched row as changed even when its values are the same, so 0 here means
    // that no row fitted both the id and the system.
    if (db.changes() > 0) return std::optional(previous_id);
    return std::optional<int64_t>();
}

struct PilotScan {
    int64_t id = 0;
    std::string text;
};

// The newest scan of the system whose header names the same pilot.
Result<std::optional<PilotScan>> newest_of_pilot(core::DbConn& db, int64_t system_id, const std::string& pilot) {
    // The pilot's name is held in the text and has no column of its own, so the filter runs here,
    // newest row first, and stops at the first match.
    auto st = TRY(db.prepare("SELECT id, text FROM dscans WHERE system_id = ?1 ORDER BY at DESC"));
    st.bind(1, system_id);
    while (TRY(st.step())) {
        auto id = st.int_at(0);
        auto text = st.text_at(1);
        if (!id || !text) continue;
        auto header = domain::scan::screen_scan_header(*text);
        if (header && header->pilot == pilot) return std::optional(PilotScan{*id, std::move(*text)});
    }
    return std::optional<PilotScan>();
}

}  // namespace

std::string dscan_saved_text(size_t objects) { return fmt::format("D-scan saved: {} objects.", objects); }

Result<int64_t> dscan_insert(core::DbConn& db, int64_t system_id, std::string_view text, double at) {
    auto insert = TRY(db.prepare("INSERT INTO dscans (system_id, at, text) VALUES (?1, ?2, ?3)"));
    insert.bind(1, system_id).bind(2, at).bind(3, text);
    TRY_VOID(insert.run());
    const int64_t id = db.last_insert_rowid();
    // AND binds tighter than OR: old scans of every system, and this system's
    // scans past its newest ten.
    if (auto prune = db.prepare("DELETE FROM dscans WHERE at < ?1 OR id NOT IN\n"
                                "         (SELECT id FROM dscans WHERE system_id = ?2 ORDER BY at DESC LIMIT ?3) "
                                "AND system_id = ?2")) {
        // The cutoff counts back from the inserted scan's time and not from the clock: `at` =
        // 1,000,000 removes rows before 740,800 and keeps one at exactly 740,800.
        prune->bind(1, at - kDscanKeepSeconds).bind(2, system_id).bind(3, kDscansPerSystem);
        (void)prune->run();
    }
    return id;
}

Result<std::string> dscan_save(int64_t system_id, std::string_view text) {
    // Parsing serves to refuse a text without objects and to count them for the note; what gets
    // stored is the text as pasted.
    const auto rows = domain::scan::parse_dscan_text(text);
    if (rows.empty()) return fail(std::string(kNotADscanText));
    auto db = TRY(core::pooled_db(core::db_path()));
    TRY(dscan_insert(*db, system_id, text, chain_now()));
    return dscan_saved_text(rows.size());
}

Result<int64_t> save_dscan(int64_t system_id, int64_t character_id, const domain::scan::DscanReading& capture,
                           std::optional<int64_t> previous_id) {
    // Declared before `types`, which is given a pointer into it, so the connection is destroyed
    // after its user. Without a universe database the pointer is null.
    auto universe = core::universe_db_connect();
    core::TypeLookups types(universe ? &*universe : nullptr);
    const domain::scan::TypeLookup lookup = [&](const ScanObject& o) {
        return types.type_group_category(o.type_id, o.type_name);
    };

    const PilotsThere there = pilots_there(system_id, character_id);
    std::vector<std::string> own_types;
    for (int64_t type_id : there.ship_type_ids)
        if (auto name = types.type_name_by_id(type_id)) own_types.push_back(std::move(*name));
    const std::string text = domain::scan::screen_scan_text(capture, there.pilot, own_types);
    // Reading the rendered text back gives rows made the same way as those from stored texts, so
    // the comparisons below are like for like.
    const auto rows = domain::scan::parse_dscan_text(text);

    auto db = TRY(core::pooled_db(core::db_path()));
    const double now = chain_now();
    if (previous_id) {
        // A database error returns from here; only an empty answer, meaning the row is gone, falls
        // through to the pilot's newest scan.
        if (auto kept = TRY(follow_previous(*db, system_id, *previous_id, text, rows, lookup, now))) return *kept;
    }

    // A text without a header never matches; ours always has one.
    std::optional<PilotScan> latest;
    if (auto header = domain::scan::screen_scan_header(text)) latest = TRY(newest_of_pilot(*db, system_id, header->pilot));
    if (latest) {
        const auto old_rows = domain::scan::parse_dscan_text(latest->text);
        // Tested first because a match leaves the row untouched, time included, while the looser
        // path below rewrites both time and text.
        if (domain::scan::same_readings(old_rows, rows)) return latest->id;
        if (domain::scan::same_scan(old_rows, rows, lookup)) {
            auto refresh = TRY(db->prepare("UPDATE dscans SET at = ?1, text = ?2 WHERE id = ?3"));
            refresh.bind(1, now).bind(2, text).bind(3, latest->id);
            TRY_VOID(refresh.run());
            return latest->id;
        }
    }
    return dscan_insert(*db, system_id, text, now);
}

std::vector<StoredDscan> dscans_for_system(int64_t system_id) {
    std::vector<StoredDscan> out;
    auto db = core::pooled_db(core::db_path());
    if (!db) return out;
    auto st = (*db)->prepare("SELECT at, text FROM dscans WHERE system_id = ?1 ORDER BY at DESC");
    if (!st) return out;
    st->bind(1, system_id);
    core::for_each_row(*st, [&](core::Stmt& row) {
        auto at = row.real_at(0);
        auto text = row.text_at(1);
        // A row with a null time or text is left out and the rest are still returned.
        if (at && text) out.push_back({*at, std::move(*text)});
    });
    return out;
}

}  // namespace vantrel::app

/*
 * Converts links between wh_links rows and Link values, and drops expired rows along the way. Both
 * directions go by column position, so the SELECT list, read_link's indexes and save_link's binds
 * have to change together. The two mass flags share one column through MassMark. A live reload
 * holds the state's lock for the whole database read, so other guard holders wait for it.
 */
#include "app/wormhole/links_store.hpp"

#include "app/wormhole/chain_clock.hpp"
#include "app/wormhole/live_state.hpp"
#include "core/db/db.hpp"
#include "core/db/db_pool.hpp"

#include <optional>
#include <vector>

namespace vantrel::app {

namespace {

using domain::wormhole::LinkPair;

// These numbers are stored in the table, so changing one would change the meaning of rows already
// written.
enum MassMark : int64_t { kNoMark = 0, kCriticalMark = 1, kReducedMark = 2 };

// A row whose columns don't read as the table declares them.
std::optional<Link> read_link(const core::Stmt& row) {
    auto a = row.int_at(0), b = row.int_at(1), character = row.int_at(5), mark = row.int_at(7);
    auto first_seen = row.real_at(3), last_seen = row.real_at(4), life = row.real_at(12);
    auto kind = row.text_at(2), note = row.text_at(8), code = row.text_at(9), sig_a = row.text_at(10),
         sig_b = row.text_at(11);
    std::optional<double> eol_at;
    // NULL is valid in this column alone and means no time is set; a value that is present but
    // unreadable rejects the whole row.
    if (!row.col_null(6)) {
        eol_at = row.real_at(6);
        if (!eol_at) return std::nullopt;
    }
    if (!a || !b || !character || !mark || !first_seen || !last_seen || !life || !kind || !note || !code || !sig_a ||
        !sig_b)
        return std::nullopt;
    Link l;
    l.a = *a;
    l.b = *b;
    l.kind = std::move(*kind);
    l.first_seen = *first_seen;
    l.last_seen = *last_seen;
    l.character_id = *character;
    l.eol_at = eol_at;
    // A mark other than 1 or 2 leaves both flags false.
    l.critical = *mark == kCriticalMark;
    l.reduced = *mark == kReducedMark;
    l.note = std::move(*note);
    l.code = std::move(*code);
    l.sig_a = std::move(*sig_a);
    l.sig_b = std::move(*sig_b);
    l.life = *life;
    return l;
}

}  // namespace

LinkMap load_links(const std::filesystem::path& db_path, double now) {
    LinkMap links;
    auto db = core::pooled_db(db_path);
    if (!db) return links;
    // Expired pairs are collected first, so that no row is deleted while the SELECT is still
    // walking the table; the inner scope ends that statement before the deletes begin.
    std::vector<LinkPair> expired;
    {
        auto st = (*db)->prepare(
            "SELECT a, b, kind, first_seen, last_seen, character_id, eol_at, mass_crit, note, code, sig_a, sig_b, life "
            "FROM wh_links");
        if (!st) return links;
        core::for_each_row(*st, [&](core::Stmt& row) {
            auto link = read_link(row);
            if (!link) return;
            // Copied out before the link is moved into the map.
            const LinkPair pair{link->a, link->b};
            if (domain::wormhole::link_alive(*link, now))
                links.insert_or_assign(pair, std::move(*link));
            else
                expired.push_back(pair);
        });
    }
    if (expired.empty()) return links;
    auto del = (*db)->prepare("DELETE FROM wh_links WHERE a = ?1 AND b = ?2");
    if (!del) return links;
    for (const LinkPair& pair : expired) {
        del->bind(1, pair.first).bind(2, pair.second);
        (void)del->run();
        del->reset();
    }
    return links;
}

Status save_link(const std::filesystem::path& db_path, const Link& link) {
    auto db = TRY(core::pooled_db(db_path));
    // No columns are named, so the 13 values must follow the table's declared order.
    auto st = TRY(db->prepare("INSERT OR REPLACE INTO wh_links VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13)"));
    const int64_t mark = link.critical ? kCriticalMark : link.reduced ? kReducedMark : kNoMark;
    st.bind(1, link.a)
        .bind(2, link.b)
        .bind(3, link.kind)
        .bind(4, link.first_seen)
        .bind(5, link.last_seen)
        .bind(6, link.character_id)
        .bind(7, link.eol_at)
        .bind(8, mark)
        .bind(9, link.note)
        .bind(10, link.code)
        .bind(11, link.sig_a)
        .bind(12, link.sig_b)
        .bind(13, link.life);
    return st.run();
}

void reload_live_links(const std::filesystem::path& db_path) {
    LiveStateGuard live;
    if (!live.get()) return;
    live->links = load_links(db_path, chain_now());
}

}  // namespace vantrel::app

/*
 * Takes a list of signatures through a fixed series of steps: complete shortened ids, write the
 * merged rows, tie unsigned holes, announce new ones and update the collapse marks. Each step
 * reads what the one before it stored, so their order matters. One `now` serves the whole run,
 * which gives the written rows a common stamp. The results gather as sentences in the returned
 * note. The steps don't share a transaction, so what was stored before a failure stays.
 */
#include "app/wormhole/signature_paste.hpp"

#include "app/wormhole/chain_clock.hpp"
#include "app/wormhole/links_store.hpp"
#include "app/wormhole/signatures_store.hpp"
#include "app/wormhole/universe_map_loader.hpp"
#include "base/text_pieces.hpp"
#include "core/db/db.hpp"
#include "core/db/db_pool.hpp"
#include "domain/wormhole/signature_paste.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

namespace vantrel::app {

namespace {

namespace wh = domain::wormhole;

// The stored row of a shortened id takes the whole id. Should a row already
// stand under the whole id, that row stays, filling an empty code or note from
// the short one and keeping the earlier first sighting, and the short row
// goes: renaming over it would throw away what the player gave it.
Status complete_signature_id(core::DbConn& db, int64_t system_id, std::string_view short_id,
                             std::string_view whole_id) {
    // Both statements share a transaction, so the short row can't go without its code and note
    // having reached the whole one.
    return core::with_transaction(db, [&]() -> Status {
        // Example: the short row has the code "K162", no note and first_seen 50; the whole row has
        // no code, the note "home" and first_seen 100. The whole row ends up with "K162", "home"
        // and 50. Without a row under the whole id, nothing is updated.
        auto fold = TRY(db.prepare(
            "UPDATE signatures AS w SET code = CASE WHEN w.code = '' THEN s.code ELSE w.code END, "
            "note = CASE WHEN w.note = '' THEN s.note ELSE w.note END, first_seen = MIN(w.first_seen, s.first_seen) "
            "FROM signatures AS s WHERE w.system_id = ?1 AND w.sig_id = ?2 AND s.system_id = ?1 AND s.sig_id = ?3"));
        fold.bind(1, system_id).bind(2, whole_id).bind(3, short_id);
        TRY_VOID(fold.run());
        // changes() still counts the rows of the fold here, so no other write may come between the
        // two. Above 0 means that the whole id has its own row and the short one can go; 0 means
        // that the short row is renamed.
        auto next = TRY(db.prepare(
            db.changes() > 0 ? "DELETE FROM signatures WHERE system_id = ?1 AND sig_id = ?3"
                             : "UPDATE OR REPLACE signatures SET sig_id = ?2 WHERE system_id = ?1 AND sig_id = ?3"));
        // The DELETE doesn't use ?2, but its ?3 makes SQLite count three parameters, so the same
        // three binds work for both statements.
        next.bind(1, system_id).bind(2, whole_id).bind(3, short_id);
        return next.run();
    });
}

Status complete_shortened_ids(const std::filesystem::path& db_path, int64_t system_id, std::span<const Sig> pasted,
                              double now) {
    for (const Sig& stored : list_signatures(db_path, system_id, now)) {
        auto whole =
            std::ranges::find_if(pasted, [&](const Sig& p) { return wh::completes_id(p.sig_id, stored.sig_id); });
        // Stored ids that no pasted row completes stay as they are.
        if (whole == pasted.end()) continue;
        {
            auto db = TRY(core::pooled_db(db_path));
            TRY_VOID(complete_signature_id(*db, system_id, stored.sig_id, whole->sig_id));
        }
        // The links must follow the row's new id, or they would still name an id that no longer
        // has a row.
        TRY_VOID(rename_link_signatures(db_path, system_id, stored.sig_id, whole->sig_id, now));
    }
    return ok();
}

// Every merged row under the paste's one stamp, each keeping its first sighting.
Status write_merged(const std::filesystem::path& db_path, int64_t system_id, std::span<const Sig> merged, double now) {
    auto db = TRY(core::pooled_db(db_path));
    auto first_seen = db->prepare("SELECT first_seen FROM signatures WHERE system_id = ?1 AND sig_id = ?2");
    // No column list, so the nine values must stay in the order of the table's columns.
    auto insert = TRY(db->prepare("INSERT OR REPLACE INTO signatures VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9)"));
    for (const Sig& m : merged) {
        // A signature with no row yet gets `now`. The old value has to be read before the insert,
        // because replacing a row discards it.
        double first = now;
        if (first_seen) {
            first_seen->bind(1, system_id).bind(2, m.sig_id);
            if (auto row = first_seen->step(); row && *row) first = first_seen->real_at(0).value_or(now);
            // SQLite needs a stepped statement reset before it can be bound again for the next
            // row.
            first_seen->reset();
        }
        insert.bind(1, system_id)
            .bind(2, m.sig_id)
            .bind(3, m.group)
            .bind(4, m.name)
            .bind(5, m.signal)
            .bind(6, m.code)
            .bind(7, m.note)
            .bind(8, first)
            .bind(9, now);
        TRY_VOID(insert.run());
        insert.reset();
    }
    return ok();
}

std::vector<std::string> ids_of(std::span<const Sig> sigs) {
    std::vector<std::string> ids;
    for (const Sig& s : sigs) ids.push_back(s.sig_id);
    return ids;
}

// Adds one sentence with a leading blank, or nothing for an empty list: "Linked" with "ABC-123"
// and "DEF-456" adds " Linked ABC-123, DEF-456."
void append_list(std::string& note, std::string_view lead, std::span<const std::string> items) {
    if (!items.empty()) note += fmt::format(" {} {}.", lead, join_texts(items, ", "));
}

}  // namespace

Result<std::string> store_pasted_signatures(const std::filesystem::path& db_path, int64_t system_id,
                                            std::span<const Sig> pasted, bool full, double now,
                                            const ChainNotice& notice) {
    // Must come before the rows are read and merged, or a stored short id would count as missing
    // and its whole id as a new signature.
    TRY_VOID(complete_shortened_ids(db_path, system_id, pasted, now));
    // Read after the ids are completed and before the merge is written; announce_new_wormholes
    // needs this earlier state to tell which wormholes are new.
    const std::vector<Sig> stored = list_signatures(db_path, system_id, now);
    const wh::MergedSigs merge = wh::merge_sigs(stored, pasted);
    TRY_VOID(write_merged(db_path, system_id, merge.merged, now));

    std::string note = fmt::format("Saved {} signature(s).", merge.merged.size());
    if (full) append_list(note, "Not in this paste:", ids_of(merge.missing));
    const std::shared_ptr<const UniverseMap> map = load_universe_map();
    if (map) append_list(note, "Linked", link_unsigned_holes(db_path, system_id, now, *map));
    // Loaded only now, so that it holds the signatures link_unsigned_holes has just saved.
    LinkMap links = load_links(db_path, now);
    append_list(note, "New wormhole:", announce_new_wormholes(system_id, stored, merge.merged, map.get(), notice));
    TRY_VOID(restore_reappeared_links(db_path, system_id, merge.merged, links));
    // Only a full list shows that a signature is gone; after a partial one, absence marks nothing.
    if (full) {
        const std::vector<std::string> marked =
            TRY(mark_collapsed_holes(db_path, system_id, merge.missing, links, notice));
        append_list(note, "Probably collapsed:", marked);
    }
    return note;
}

Result<std::string> paste_signatures_task(int64_t system_id, std::string_view text, const ChainNotice& notice) {
    const auto db_path = core::db_path();
    const double now = chain_now();
    const std::vector<Sig> pasted = wh::parse_probe_scanner_paste(text);
    if (pasted.empty()) return fail(std::string(kNoSignatureRowsText));
    // Two or more rows count as a full paste. A single row updates just itself, so the other
    // stored signatures aren't reported missing and their holes aren't marked collapsed.
    auto note = store_pasted_signatures(db_path, system_id, pasted, pasted.size() > 1, now, notice);
    // Runs on failure too, since links may have been saved before the failing step.
    reload_live_links(db_path);
    return note;
}

}  // namespace vantrel::app

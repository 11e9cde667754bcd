/*
 * Reads and edits the rows of `signatures`, and keeps the links and the tracker's live copy in
 * step with a changed code. Listing works in two passes: it prunes and reads the rows with their
 * paste stamps, then sets `missing` by comparing those stamps. Removing the missing rows goes
 * through the same listing, so it deletes what that listing marks. Setting a code goes in a fixed
 * order: check the text, update the row, carry the code to the links, reload the live links.
 */
#include "app/wormhole/signatures_store.hpp"

#include "app/wormhole/chain_clock.hpp"
#include "app/wormhole/links_store.hpp"
#include "app/wormhole/universe_map_loader.hpp"
#include "base/utf8.hpp"
#include "core/db/db.hpp"
#include "core/db/db_pool.hpp"
#include "domain/wormhole/signature_rules.hpp"

#include <fmt/format.h>

#include <optional>
#include <utility>

namespace vantrel::app {

namespace {

// A row with its paste stamp beside it, since the stamp is needed to work out `missing` once the
// whole list has been read.
struct SigRow {
    Sig sig;
    double pasted_at = 0;
};

// Gives nothing when one of the seven columns can't be read as its type, and the caller then skips
// that row. `missing` starts false here because a single row can't tell whether a later paste left
// it out.
std::optional<SigRow> read_sig(const core::Stmt& row) {
    auto sig_id = row.text_at(0), group = row.text_at(1), name = row.text_at(2), code = row.text_at(4),
         note = row.text_at(5);
    auto signal = row.real_at(3), pasted_at = row.real_at(6);
    if (!sig_id || !group || !name || !signal || !code || !note || !pasted_at) return std::nullopt;
    return SigRow{Sig{std::move(*sig_id), std::move(*group), std::move(*name), *signal, std::move(*code),
                      std::move(*note), false},
                  *pasted_at};
}

// The code on every link that holds the signature on this system's side.
Status carry_code_to_links(int64_t system_id, std::string_view sig_id, const std::string& code,
                           const domain::wormhole::WhTypeTable& wh_types, double now) {
    const auto db_path = core::db_path();
    for (const auto& entry : load_links(db_path, now)) {
        // A copy, because the loop's entry is const; the change reaches the database through
        // save_link and the live links through the caller's reload.
        Link link = entry.second;
        if (link.a != system_id && link.b != system_id) continue;
        // A link has a signature for each of its ends, so the id is compared with the one on this
        // system's side.
        if (link.signature_at(system_id) != sig_id) continue;
        link.apply_code(code, wh_types);
        TRY_VOID(save_link(db_path, link));
    }
    return ok();
}

// The comparison is strict: with now at 1,000,000 the limit is 740,800, so a row stamped 740,799
// goes and one stamped 740,800 stays.
Status prune_on(core::DbConn& db, double now) {
    auto st = TRY(db.prepare("DELETE FROM signatures WHERE pasted_at < ?1"));
    st.bind(1, now - kSignatureKeepSeconds);
    return st.run();
}

}  // namespace

std::string not_a_wormhole_code_text(std::string_view code) {
    return fmt::format("{} isn't a wormhole code (like B274 or K162).", code);
}
std::string no_wormhole_type_text(std::string_view code) { return fmt::format("No wormhole type {} in CCP's data.", code); }
std::string code_saved_text(std::string_view code) { return fmt::format("Saved {}.", code); }
std::string signatures_removed_text(size_t count) {
    return fmt::format("Removed {} signature{}.", count, count == 1 ? "" : "s");
}

Status prune_signatures(const std::filesystem::path& db_path, double now) {
    auto db = TRY(core::pooled_db(db_path));
    return prune_on(*db, now);
}

std::vector<Sig> list_signatures(const std::filesystem::path& db_path, int64_t system_id, double now) {
    auto db = core::pooled_db(db_path);
    if (!db) return {};
    // One connection serves the prune and the read: a file that can't be
    // opened fails them both alike.
    (void)prune_on(**db, now);
    auto st = (*db)->prepare(
        "SELECT sig_id, grp, name, signal, code, note, pasted_at FROM signatures WHERE system_id = ?1 ORDER BY sig_id");
    if (!st) return {};
    st->bind(1, system_id);
    std::vector<Sig> sigs;
    // Runs parallel to `sigs`: both grow together and a skipped row adds to neither, so one index
    // serves both below.
    std::vector<double> stamps;
    core::for_each_row(*st, [&](core::Stmt& row) {
        auto r = read_sig(row);
        if (!r) return;
        sigs.push_back(std::move(r->sig));
        stamps.push_back(r->pasted_at);
    });
    // Stamps 100, 200, 200 make 200 the latest full paste, so the first row is marked missing and
    // the other two are not.
    const double latest = domain::wormhole::latest_full_paste(stamps);
    for (size_t i = 0; i < sigs.size(); ++i) sigs[i].missing = latest > stamps[i];
    return sigs;
}

// The whole text check comes before the database is touched, so a refused code changes nothing.
// Blank text skips the check and the star map, which lets a code be cleared while the map isn't
// loaded.
Result<std::string> set_signature_code(int64_t system_id, std::string_view sig_id, std::string_view code) {
    const double now = chain_now();
    std::string new_code;
    std::shared_ptr<const UniverseMap> map;
    if (!trim_white_space(code).empty()) {
        auto normal = domain::wormhole::normalize_wormhole_code(code);
        if (!normal) return fail(not_a_wormhole_code_text(code));
        map = load_universe_map();
        if (!map) return fail(std::string(kStarMapNotLoadedText));
        if (!map->wh_type(*normal)) return fail(no_wormhole_type_text(*normal));
        new_code = std::move(*normal);
    }

    const auto db_path = core::db_path();
    {
        auto db = TRY(core::pooled_db(db_path));
        // An UPDATE that matches no row still succeeds, so the row is counted first to tell a
        // vanished signature from a saved one.
        auto count = db->prepare("SELECT COUNT(*) FROM signatures WHERE system_id = ?1 AND sig_id = ?2");
        if (!count) return fail(std::string(kSignatureGoneText));
        count->bind(1, system_id).bind(2, sig_id);
        auto row = count->step();
        if (!row || !*row || count->col_int(0) == 0) return fail(std::string(kSignatureGoneText));
        // Ends the read before the same connection writes.
        count->reset();

        auto update = TRY(db->prepare("UPDATE signatures SET code = ?1 WHERE system_id = ?2 AND sig_id = ?3"));
        update.bind(1, new_code).bind(2, system_id).bind(3, sig_id);
        TRY_VOID(update.run());
    }
    // `map` is set whenever `new_code` isn't empty, which makes this dereference valid. Clearing a
    // code skips this step, so links keep the code they had.
    if (!new_code.empty()) TRY_VOID(carry_code_to_links(system_id, sig_id, new_code, map->wh_types, now));

    // Has to follow the link saves, or the tracker would go on with links that lack the new code.
    reload_live_links(db_path);
    return new_code.empty() ? std::string(kCodeClearedText) : code_saved_text(new_code);
}

Result<std::string> signature_delete(int64_t system_id) {
    const double now = chain_now();
    const auto db_path = core::db_path();
    std::vector<std::string> missing;
    // The listing prunes first, so rows dropped for age are not part of the number reported.
    for (Sig& s : list_signatures(db_path, system_id, now))
        if (s.missing) missing.push_back(std::move(s.sig_id));

    auto db = TRY(core::pooled_db(db_path));
    auto del = TRY(db->prepare("DELETE FROM signatures WHERE system_id = ?1 AND sig_id = ?2"));
    for (const std::string& id : missing) {
        del.bind(1, system_id).bind(2, id);
        TRY_VOID(del.run());
        // The statement is prepared once; the reset readies it for the next id.
        del.reset();
    }
    return signatures_removed_text(missing.size());
}

}  // namespace vantrel::app

/*
 * Carries out the player's edits on stored wormhole links: one action on one link, the removal of
 * a whole chain, or the loss of its wormhole with the k-space sides kept. Each edit loads the
 * links afresh, finds its target among them and writes the change. The live links are reloaded
 * only after the write has succeeded, so an early return leaves them alone. Edits that touch
 * several links run in one transaction, so they take effect together or not at all.
 */
#include "app/wormhole/link_edits.hpp"

#include "app/wormhole/chain_clock.hpp"
#include "app/wormhole/links_store.hpp"
#include "app/wormhole/signatures_store.hpp"
#include "app/wormhole/universe_map_loader.hpp"
#include "core/db/db.hpp"
#include "core/db/db_pool.hpp"
#include "core/db/fault_point.hpp"
#include "domain/wormhole/chain_edits.hpp"

#include <fmt/format.h>

#include <optional>
#include <vector>

namespace vantrel::app {

namespace {

namespace wh = domain::wormhole;
using wh::LinkPair;

// Matches the two ids in one order only, so the pair must be given in the order it is stored in.
constexpr std::string_view kDeleteLinkSql = "DELETE FROM wh_links WHERE a = ?1 AND b = ?2";

Status delete_link(core::DbConn& db, const LinkPair& pair) {
    // Comes before the statement, so a failure raised here stops the enclosing transaction with
    // this row not yet deleted.
    TRY_VOID(core::fault_point(kChainDeleteFaultPoint));
    auto del = TRY(db.prepare(kDeleteLinkSql));
    del.bind(1, pair.first).bind(2, pair.second);
    return del.run();
}

std::vector<Link> links_of(const LinkMap& links) {
    std::vector<Link> out;
    out.reserve(links.size());
    for (const auto& entry : links) out.push_back(entry.second);
    return out;
}

// The chain `root` is meant to name, from the links alive now.
std::optional<wh::Chain> chain_of_root(const LinkMap& links, int64_t root, double now) {
    // The root is handed over as the only pilot system for the build. Nothing comes back when none
    // of the resulting chains answers to it.
    const int64_t pilots[] = {root};
    const std::vector<Link> all = links_of(links);
    return wh::chain_for_root(wh::build_chains(all, now, pilots), root);
}

// The "sig" action: the chosen signature on `system`'s side, with its code.
Status tie_signature(Link& link, int64_t system, std::string_view sig_id, const UniverseMap* map, double now) {
    const std::vector<Sig> sigs = list_signatures(core::db_path(), system, now);
    // Points into `sigs`, which must stay alive until the code has been applied.
    const Sig* sig = wh::find_signature(sigs, sig_id);
    link.set_signature(system, sig_id);
    // The id is tied even when the signature isn't in the list; applying its code also needs a
    // match, a code that isn't empty and a loaded map.
    if (map && sig && !sig->code.empty()) link.apply_code(sig->code, map->wh_types);
    return save_link(core::db_path(), link);
}

// The action's change and note; nothing is written here.
std::optional<std::string_view> change_marks(Link& link, std::string_view action, double now) {
    if (action == "eol") {
        // A toggle: an unmarked link gets the current time, and a marked one loses it.
        link.eol_at = link.eol_at ? std::nullopt : std::optional(now);
        return kChainUpdatedText;
    }
    if (action == "crit" || action == "reduced") {
        // A reference to the field the action names, tested before anything is cleared. On a link
        // marked reduced, "crit" finds `critical` false, clears both and sets `critical`; a second
        // "crit" finds it true and clears both.
        bool& mark = action == "crit" ? link.critical : link.reduced;
        if (mark) {
            link.critical = link.reduced = false;
            return kMassMarkClearedText;
        }
        link.critical = link.reduced = false;
        // Must follow the clearing line, which would otherwise wipe the mark just set. Clearing
        // both first keeps a link from being critical and reduced at once.
        mark = true;
        return action == "crit" ? kMarkedCriticalText : kMarkedReducedText;
    }
    if (action == "fresh") {
        link.critical = link.reduced = false;
        return kMassMarkClearedText;
    }
    if (action == "confirm") {
        link.kind = std::string(wh::kWormholeKind);
        return kChainUpdatedText;
    }
    // No value tells the caller that the action is unknown, and the link is unchanged.
    return std::nullopt;
}

}  // namespace

std::string unknown_link_action_text(std::string_view action) { return fmt::format("Unknown link action {}.", action); }

std::string chain_removed_text(size_t links) {
    return fmt::format("Removed the chain, {} {}.", links, links == 1 ? "link" : "links");
}

std::string wh_gone_text(size_t kept) {
    return fmt::format("Kept the {}. The wormhole is off this chain.", kept == 1 ? "k-space side" : "k-space sides");
}

Result<std::string> wh_chain_edit_task(int64_t a, int64_t b, std::string_view action, int64_t system,
                                       std::string_view sig_id) {
    const double now = chain_now();
    const std::shared_ptr<const UniverseMap> map = load_universe_map();
    // Puts the two ids into the order used as the map's key, so the caller may name the link's
    // ends either way round.
    const LinkPair pair = wh::link_pair(a, b);
    const auto db_path = core::db_path();
    LinkMap links = load_links(db_path, now);
    auto found = links.find(pair);
    if (found == links.end()) return fail(std::string(kLinkNotInChainText));
    // Refers into the local `links` map, so changes to it stay in this call until `save_link`
    // writes them.
    Link& link = found->second;

    // Serves "delete" and "sig" as it stands; the mark actions replace it with their own note.
    std::string note(kChainUpdatedText);
    if (action == "delete") {
        auto db = TRY(core::pooled_db(db_path));
        auto del = TRY(db->prepare(kDeleteLinkSql));
        del.bind(1, pair.first).bind(2, pair.second);
        TRY_VOID(del.run());
    } else if (action == "sig") {
        if (system == 0 || sig_id.empty()) return fail(std::string(kPickSignatureText));
        // Another system's signature on this link would tie a hole of that
        // system to the far side of this one.
        if (system != link.a && system != link.b) return fail(std::string(kLinkNotInChainText));
        TRY_VOID(tie_signature(link, system, sig_id, map.get(), now));
    } else if (auto changed = change_marks(link, action, now)) {
        note = std::string(*changed);
        TRY_VOID(save_link(db_path, link));
    } else {
        return fail(unknown_link_action_text(action));
    }
    // Reached only when the write went through, since each failure above returns first.
    reload_live_links(db_path);
    return note;
}

Result<std::string> wh_link_delete(int64_t root) {
    if (root < 1) return fail(std::string(kChainGoneText));
    const double now = chain_now();
    const auto db_path = core::db_path();
    const std::optional<wh::Chain> chain = chain_of_root(load_links(db_path, now), root, now);
    if (!chain) return fail(std::string(kChainGoneText));

    {
        // The block ends this connection's use before the reload, which is given the path and not
        // the connection.
        auto db = TRY(core::pooled_db(db_path));
        TRY_VOID(core::with_transaction(
            *db,
            [&]() -> Status {
                // The chain was worked out before the transaction began. A link deleted since then
                // matches no row, which is no error, and the note still counts it.
                for (const Link& l : chain->links) TRY_VOID(delete_link(*db, {l.a, l.b}));
                return ok();
            },
            "BEGIN DEFERRED"));
    }
    reload_live_links(db_path);
    return chain_removed_text(chain->links.size());
}

Result<std::string> wh_link_action(int64_t root) {
    const std::shared_ptr<const UniverseMap> map = load_universe_map();
    if (!map) return fail(std::string(kStarMapNotLoadedText));
    if (root < 1) return fail(std::string(kChainGoneText));
    const double now = chain_now();
    const auto db_path = core::db_path();
    LinkMap links = load_links(db_path, now);
    const std::optional<wh::Chain> chain = chain_of_root(links, root, now);
    if (!chain) return fail(std::string(kChainGoneText));
    // The split needs the star map, which is why a missing map is refused at the top, before any
    // links are loaded.
    const wh::WhGoneSplit split = wh::split_for_wh_gone(chain->links, *map);
    if (split.kept.empty() && split.dropped.empty()) return fail(std::string(kNoWormholeToDropText));

    {
        auto db = TRY(core::pooled_db(db_path));
        TRY_VOID(core::with_transaction(
            *db,
            [&]() -> Status {
                for (const LinkPair& pair : split.dropped) TRY_VOID(delete_link(*db, pair));
                // Prepared once and run again for each kept link; it writes the note and no other
                // column.
                auto note = TRY(db->prepare("UPDATE wh_links SET note = ?1 WHERE a = ?2 AND b = ?3"));
                for (const LinkPair& pair : split.kept) {
                    auto kept = links.find(pair);
                    if (kept == links.end()) continue;
                    // Changes the local copy, whose new note is then bound for the update.
                    kept->second.mark_wh_gone();
                    note.bind(1, kept->second.note).bind(2, pair.first).bind(3, pair.second);
                    TRY_VOID(note.run());
                    // SQLite refuses new bindings on a statement that has been stepped and not
                    // reset, so the next pair depends on this.
                    note.reset();
                }
                return ok();
            },
            "BEGIN DEFERRED"));
    }
    reload_live_links(db_path);
    return wh_gone_text(split.kept.size());
}

}  // namespace vantrel::app

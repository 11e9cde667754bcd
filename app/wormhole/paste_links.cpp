/*
 * Brings the chain links of one system in line with its signature rows, using a link's signature
 * on that system's side as the key between the two. rename_link_signatures and link_unsigned_holes
 * load the links themselves, so a caller holding a LinkMap must load it after them to see their
 * changes. restore_reappeared_links and mark_collapsed_holes instead edit the caller's map and
 * save each changed link as they go. Links are saved one at a time, so those saved before a
 * failure keep their change.
 */
#include "app/wormhole/paste_links.hpp"

#include "app/wormhole/links_store.hpp"
#include "app/wormhole/signatures_store.hpp"
#include "base/text_pieces.hpp"
#include "core/db/db_pool.hpp"
#include "domain/wormhole/chain_edits.hpp"
#include "domain/wormhole/signature_paste.hpp"
#include "domain/wormhole/space_kinds.hpp"
#include "domain/wormhole/tracking.hpp"
#include "platform/toast.hpp"

#include <fmt/format.h>

#include <set>
#include <unordered_set>

namespace vantrel::app {

namespace {

namespace wh = domain::wormhole;

// The functions below make this test before signature_at or set_signature, so those are asked only
// about a system the link touches.
bool ends_at(const Link& link, int64_t system) { return link.a == system || link.b == system; }

// A system the map doesn't know counts as outside wormhole space, which then feeds the exit side
// test in link_unsigned_holes.
bool in_wormhole_space(const UniverseMap& map, int64_t id) {
    const wh::MapSystem* s = map.system(id);
    return s && wh::is_wormhole_space(*s);
}

// Only where the player (or an earlier paste) set no code of their own.
void store_exit_code(const std::filesystem::path& db_path, int64_t system_id, std::string_view sig_id) {
    auto db = core::pooled_db(db_path);
    if (!db) return;
    // The test for an empty code is part of the statement, so a code stored after
    // link_unsigned_holes read its rows survives too.
    auto st = (*db)->prepare("UPDATE signatures SET code = ?1 WHERE system_id = ?2 AND sig_id = ?3 AND code = ''");
    if (!st) return;
    st->bind(1, wh::kK162Code).bind(2, system_id).bind(3, sig_id);
    (void)st->run();
}

}  // namespace

// For example, the ids "ABC-123" and "DEF-456" with the label "J100001" give "ABC-123, DEF-456 in
// J100001."
std::string new_wormhole_body(std::span<const std::string> ids, std::string_view label) {
    return fmt::format("{} in {}.", join_texts(ids, ", "), label);
}

std::string hole_missing_body(std::span<const std::string> labels) {
    return fmt::format("{} is missing from the scanner.", join_texts(labels, ", "));
}

Status rename_link_signatures(const std::filesystem::path& db_path, int64_t system_id, std::string_view old_id,
                              std::string_view new_id, double now) {
    for (auto& [pair, link] : load_links(db_path, now)) {
        // old_id must not be empty: an unsigned side also reads as empty, so each unsigned hole of
        // the system would match.
        if (!ends_at(link, system_id) || link.signature_at(system_id) != old_id) continue;
        link.set_signature(system_id, new_id);
        TRY_VOID(save_link(db_path, link));
    }
    return ok();
}

std::vector<std::string> link_unsigned_holes(const std::filesystem::path& db_path, int64_t system_id, double now,
                                             const UniverseMap& map) {
    LinkMap links = load_links(db_path, now);
    const std::vector<Sig> sigs = list_signatures(db_path, system_id, now);
    const auto depths = wh::exit_depths(links, now, map);
    // A system that exit_depths gave no entry for counts as depth 0.
    auto depth_of = [&](int64_t id) {
        auto it = depths.find(id);
        return it == depths.end() ? 0 : it->second;
    };

    std::vector<std::string> linked;
    for (auto& [pair, link] : links) {
        if (!ends_at(link, system_id) || !link.signature_at(system_id).empty()) continue;
        // Worked out afresh for each hole, because a signature given to an earlier hole in this
        // loop must count as used for the next one.
        const std::set<std::string> used = wh::signatures_used_at(links, link, system_id);
        const int64_t other = link.a == system_id ? link.b : link.a;
        const wh::MapSystem* there = map.system(other);
        const std::string label = there ? wh::space_label(*there) : std::string();
        const std::optional<std::string> pick = wh::pick_departure_signature(sigs, used, label, map.wh_types);
        // With no fitting signature the hole stays unsigned, so a later paste can try it again.
        if (!pick) continue;

        link.set_signature(system_id, *pick);
        const Sig* sig = wh::find_signature(sigs, *pick);
        std::string code = sig ? sig->code : std::string();
        const bool exit_side = wh::is_k162_end(in_wormhole_space(map, system_id), in_wormhole_space(map, other),
                                               depth_of(system_id), depth_of(other));
        // A code already on the signature wins over K162, even on the exit side. The code is also
        // kept locally, since `sigs` was read before the loop and doesn't show what
        // store_exit_code writes; the link gets K162 even if that write fails.
        if (exit_side && code.empty()) {
            store_exit_code(db_path, system_id, *pick);
            code = std::string(wh::kK162Code);
        }
        if (!code.empty()) link.apply_code(code, map.wh_types);
        // A failed save leaves the signature on the link here, so later holes
        // of this system don't take it too.
        if (save_link(db_path, link)) linked.push_back(*pick);
    }
    if (!linked.empty()) reload_live_links(db_path);
    return linked;
}

std::vector<std::string> announce_new_wormholes(int64_t system_id, std::span<const Sig> stored,
                                                std::span<const Sig> merged, const UniverseMap* map,
                                                const ChainNotice& notice) {
    std::vector<std::string> ids = wh::new_wormhole_ids(stored, merged);
    if (ids.empty()) return ids;
    const wh::MapSystem* here = map ? map->system(system_id) : nullptr;
    const std::string label = here ? here->name : std::to_string(system_id);
    notice(kNewWormholeTitle, new_wormhole_body(ids, label), platform::kToastSilentSound);
    return ids;
}

Status restore_reappeared_links(const std::filesystem::path& db_path, int64_t system_id, std::span<const Sig> merged,
                                LinkMap& links) {
    // Views into the strings of `merged`, which must stay unchanged while the set is in use.
    std::unordered_set<std::string_view> pasted;
    for (const Sig& s : merged) pasted.insert(s.sig_id);
    for (auto& [pair, link] : links) {
        if (!ends_at(link, system_id) || link.note != wh::kProbablyCollapsedNote) continue;
        if (!pasted.contains(link.signature_at(system_id))) continue;
        link.note.clear();
        TRY_VOID(save_link(db_path, link));
    }
    return ok();
}

Result<std::vector<std::string>> mark_collapsed_holes(const std::filesystem::path& db_path, int64_t system_id,
                                                      std::span<const Sig> missing, LinkMap& links,
                                                      const ChainNotice& notice) {
    // Missing signatures without a code are left out, so their links keep their notes. If
    // "ABC-123" has the code K162 and "DEF-456" has none, only the link signed "ABC-123" can be
    // marked.
    std::unordered_set<std::string_view> coded;
    for (const Sig& s : missing)
        if (!s.code.empty()) coded.insert(s.sig_id);
    std::vector<std::string> labels;
    // The map walks its pairs in ascending order.
    for (auto& [pair, link] : links) {
        if (!ends_at(link, system_id) || link.note == wh::kWhGoneNote) continue;
        if (!coded.contains(link.signature_at(system_id)) || link.note == wh::kProbablyCollapsedNote) continue;
        wh::mark_probably_collapsed(link);
        TRY_VOID(save_link(db_path, link));
        labels.push_back(link.signature_at(system_id));
    }
    if (!labels.empty()) notice(kHoleCollapsedTitle, hole_missing_body(labels), platform::kToastSilentSound);
    return labels;
}

}  // namespace vantrel::app

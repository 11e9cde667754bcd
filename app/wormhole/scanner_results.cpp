/*
 * Stores one reading of scanner rows in two places: signatures in the database and anomalies in a
 * setting keyed by system. Signatures go first, through store_pasted_signatures and then
 * settle_unseen for the stored rows the reading lacked. The anomalies come last, so a database
 * error in those steps leaves the earlier anomaly list as it was. scanner_sites_load serves
 * readers and also supplies the old anomalies that a partial reading carries over.
 */
#include "app/wormhole/scanner_results.hpp"

#include "app/records/settings_values.hpp"
#include "app/wormhole/chain_clock.hpp"
#include "app/wormhole/links_store.hpp"
#include "app/wormhole/signature_paste.hpp"
#include "app/wormhole/signatures_store.hpp"
#include "app/wormhole/universe_map_loader.hpp"
#include "base/json_util.hpp"
#include "core/db/db.hpp"
#include "core/db/db_pool.hpp"
#include "domain/wormhole/scan_results.hpp"
#include "domain/wormhole/space_kinds.hpp"

#include <boost/json.hpp>

#include <algorithm>
#include <string>

namespace vantrel::app {

namespace {

namespace json = boost::json;
namespace wh = domain::wormhole;
using domain::scan::ids_overlap;

// Compares by overlap, not equality: the stored list was read before the merge, so it can still
// hold a shortened id that the merge has since completed.
bool shows(std::span<const Sig> scanned, std::string_view sig_id) {
    return std::ranges::any_of(scanned, [&](const Sig& s) { return ids_overlap(s.sig_id, sig_id); });
}

// Exact match on this system's own side of the link; the same id on the far side belongs to
// another system and doesn't count.
bool linked_here(const LinkMap& links, int64_t system_id, std::string_view sig_id) {
    return std::ranges::any_of(links, [&](const auto& entry) {
        const Link& l = entry.second;
        return (l.a == system_id && l.sig_a == sig_id) || (l.a != system_id && l.b == system_id && l.sig_b == sig_id);
    });
}

// The stored signatures the scan didn't show: after a complete reading the
// ones nobody coded, noted or linked go; after a partial one every row not
// already missing keeps the latest stamp, as the window may simply have hidden it.
Status settle_unseen(const std::filesystem::path& db_path, int64_t system_id, std::span<const Sig> stored,
                     std::span<const Sig> scanned, bool complete, double now) {
    auto db = TRY(core::pooled_db(db_path));
    // Loaded after the merge, which may just have tied a hole to one of these signatures. `stored`
    // is older and can still show such a row without a code, so the link is what saves it from
    // deletion.
    const LinkMap links = load_links(db_path, now);
    for (const Sig& d : stored) {
        if (shows(scanned, d.sig_id)) continue;
        if (complete) {
            if (linked_here(links, system_id, d.sig_id) || !d.code.empty() || !d.note.empty()) continue;
            auto del = TRY(db->prepare("DELETE FROM signatures WHERE system_id = ?1 AND sig_id = ?2"));
            del.bind(1, system_id).bind(2, d.sig_id);
            TRY_VOID(del.run());
        } else {
            if (d.missing) continue;
            auto touch = TRY(db->prepare("UPDATE signatures SET pasted_at = ?1 WHERE system_id = ?2 AND sig_id = ?3"));
            touch.bind(1, now).bind(2, system_id).bind(3, d.sig_id);
            TRY_VOID(touch.run());
        }
    }
    return ok();
}

json::array sites_json(std::span<const Site> sites) {
    return json_array_of(sites, [](const Site& s) { return domain::scan::site_to_json(s); });
}

}  // namespace

Status signatures_apply_scan(int64_t system_id, std::span<const Site> rows, bool complete, const ChainNotice& notice) {
    const std::shared_ptr<const UniverseMap> map = load_universe_map();
    const wh::MapSystem* here = map ? map->system(system_id) : nullptr;
    const bool wormhole = here && wh::is_wormhole_space(*here);
    const auto db_path = core::db_path();
    const double now = chain_now();

    const std::vector<Sig> stored = list_signatures(db_path, system_id, now);
    const std::vector<Sig> scanned = wh::scan_signatures(rows, wormhole, stored);
    // An empty partial reading proves nothing and skips the merge. An empty complete one still
    // runs it when rows are stored, so that holes with coded signatures can be marked collapsed
    // before settle_unseen deletes the rows without code, note or link.
    if (!scanned.empty() || (complete && !stored.empty())) {
        auto merged = store_pasted_signatures(db_path, system_id, scanned, complete, now, notice);
        // Comes before the error check because the merge may have saved some links before it
        // failed.
        reload_live_links(db_path);
        if (!merged) return std::unexpected(std::move(merged.error()));
    }
    TRY_VOID(settle_unseen(db_path, system_id, stored, scanned, complete, now));

    const double later = chain_now();
    std::vector<Site> sites = wh::listed_anomalies(rows, wormhole);
    // A partial reading keeps the old anomalies it didn't show. They are compared with all rows,
    // not just the listed anomalies, so an old one whose id now appears as another kind of row is
    // dropped.
    if (!complete)
        for (Site& old : scanner_sites_load(system_id, later).sites)
            if (std::ranges::none_of(rows, [&](const Site& r) { return ids_overlap(r.id, old.id); }))
                sites.push_back(std::move(old));

    json::value setting = settings_get(kScannerSitesKey);
    json::object entries = setting.is_object() ? std::move(setting.get_object()) : json::object();
    // An entry without an "at" counts as stamped at 0 and goes as well. After an erase the
    // iterator already stands on the next entry to test, so advancing it there would skip one.
    for (auto it = entries.begin(); it != entries.end();) {
        // Also an entry whose age is no number.
        if (!(later - json_f64_or(it->value(), "at", 0) < kScannerSitesKeepSeconds))
            it = entries.erase(it);
        else
            ++it;
    }
    // The new stamp also covers anomalies carried over. One read at 0 and carried by a partial
    // reading at 80000 is shown until 166400, not 86400.
    entries[std::to_string(system_id)] = json::object{{"at", later}, {"sites", sites_json(sites)}};
    return settings_set(kScannerSitesKey, entries);
}

ScannerSites scanner_sites_load(int64_t system_id, double now) {
    const json::value setting = settings_get(kScannerSitesKey);
    const json::value* entry = json_member(setting, std::to_string(system_id));
    if (!entry) return {};
    ScannerSites out;
    out.at = json_f64_or(*entry, "at", 0);
    if (now - out.at > kScannerSitesKeepSeconds) return {};
    const json::value* sites = json_member(*entry, "sites");
    // An entry without a site list still reports when it was read.
    if (!sites || !sites->is_array()) return out;
    for (const json::value& v : sites->get_array()) {
        auto site = domain::scan::site_from_json(v);
        // One unreadable site empties the whole list but keeps `at`, so a caller never gets part
        // of a list.
        if (!site) {
            out.sites.clear();
            return out;
        }
        out.sites.push_back(std::move(*site));
    }
    return out;
}

}  // namespace vantrel::app

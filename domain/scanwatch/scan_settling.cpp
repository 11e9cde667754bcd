/*
 * Holds back scanner readings until repetition confirms them, changing the caller's state in place
 * and returning something only when there is news to store. Directional scans compare whole lists:
 * a reading waits in `pending`, then replaces or extends `committed`. Probe signatures are counted
 * one by one, by id, so one picture can confirm some and leave others waiting. For these, the
 * reading is merged first and absences are counted after, so a signature just seen is not taken as
 * missing.
 */
#include "domain/scanwatch/scan_settling.hpp"

#include <algorithm>
#include <limits>

namespace vantrel::domain::scanwatch {

namespace {

using scan::RememberedSite;

// Stops at the maximum: wrapping to 0 would make a long-sure signature unsure again.
void bump(uint32_t& count) {
    if (count < std::numeric_limits<uint32_t>::max()) ++count;
}

bool read_in(std::string_view id, std::span<const Site> signatures) {
    return std::any_of(signatures.begin(), signatures.end(),
                       [&](const Site& s) { return scan::ids_overlap(s.id, id); });
}

bool sure(const RememberedSite& entry) { return entry.seen >= 2; }

// Steps of one signature read: the entry it continues (the first stored id
// it matches, so a cut-short reading lands on the whole id), keeping the
// longer id and a group the picture didn't show; counted again only when
// nothing changed. Gives whether it became sure.
bool merge_signature(ProbeMemory& tally, const Site& read) {
    std::string key = read.id;
    for (const auto& [id, entry] : tally.remembered)
        if (scan::ids_overlap(id, read.id)) {
            key = id;
            break;
        }
    // Being seen again ends a run of absences. This uses the stored key, before a longer id may
    // replace it.
    tally.missing_count.erase(key);
    std::optional<RememberedSite> old;
    // The node is taken out because the entry may return under another key: "ABC" read again as
    // "ABC-123" must not leave both.
    if (auto node = tally.remembered.extract(key)) old = std::move(node.mapped());

    RememberedSite entry{read, 1};
    if (old) {
        if (read.id.size() < old->site.id.size()) entry.site.id = old->site.id;
        if (read.group.empty()) {
            entry.site.group = old->site.group;
            entry.site.name = old->site.name;
        }
        // The signal is part of the comparison, so a change from 40 to 55 starts the count again
        // at 1.
        if (old->seen > 0 && old->site == entry.site) {
            entry.seen = old->seen;
            bump(entry.seen);
        }
    }
    // Tested for exactly 2, so the third and later equal readings report nothing new.
    const bool became_sure = entry.seen == 2;
    const std::string id = entry.site.id;
    tally.remembered.insert_or_assign(id, std::move(entry));
    return became_sure;
}

}  // namespace

std::optional<size_t> dscan_continuation(std::span<const ScanObject> committed, std::span<const ScanObject> rows) {
    const auto overlap = scan::rows_overlap(committed, rows);
    if (!overlap || overlap->offset < 0) return std::nullopt;
    // With 10 committed rows, a shared run at offset 6 must be 4 long to reach the end; the first
    // new row is then index 4.
    if (static_cast<size_t>(overlap->offset) + overlap->length != committed.size()) return std::nullopt;
    return overlap->length;
}

DscanUpdate dscan_update_if_changed(DscanTracker& t, const DscanReading& r) {
    const DscanUpdate unchanged;
    // Seeing the shown rows again drops the waiting reading, so A, B, A, B doesn't confirm B.
    if (scan::same_readings(r.objects, t.shown)) {
        t.pending.clear();
        return unchanged;
    }
    // An empty reading leaves `pending` empty, so it is never confirmed and the committed scan
    // stays.
    if (t.pending.empty() || !scan::same_readings(r.objects, t.pending)) {
        t.pending = r.objects;
        return unchanged;
    }
    t.pending.clear();
    t.shown = r.objects;

    if (t.extendable) {
        if (const auto from = dscan_continuation(t.committed.objects, r.objects)) {
            std::vector<ScanObject> merged = t.committed.objects;
            merged.insert(merged.end(), r.objects.begin() + static_cast<ptrdiff_t>(*from), r.objects.end());
            const size_t n = r.objects.size();
            // The size test keeps the subtraction from wrapping below zero. Only a reading that
            // forms the merged list's tail can say whether more rows lie below it.
            const bool ends_with_reading =
                merged.size() >= n &&
                scan::same_readings(std::span(merged).subspan(merged.size() - n), r.objects);
            const bool cut_off = ends_with_reading ? r.more_below : t.committed.more_below;
            const bool grew = merged.size() != t.committed.objects.size();
            const bool cut_changed = cut_off != t.committed.more_below;
            t.committed.objects = std::move(merged);
            t.committed.more_below = cut_off;
            // The reading may lie wholly inside the committed scan; `shown` has still moved on,
            // but there is nothing to store.
            if (!grew && !cut_changed) return unchanged;
            return DscanUpdate{DscanChange::extended, t.committed};
        }
    }
    // Set only when a new scan begins, so an extended scan can be extended again.
    t.extendable = r.more_below;
    t.committed = r;
    return DscanUpdate{DscanChange::new_scan, t.committed};
}

void dscan_tracker_leave_system(DscanTracker& t) {
    scan::dscan_remember(t.history, t.committed.objects);
    // Moved out before the reset, which would otherwise empty the history as well.
    DscanMemory history = std::move(t.history);
    t = DscanTracker{};
    t.history = std::move(history);
}

std::optional<TallyChange> probe_tally_merge(ProbeMemory& tally, const ProbeReading& reading) {
    const std::span<const Site> read = reading.signatures;
    bool changed = false;
    // The merge stands left of `||` so that it runs for every signature, even once `changed` is
    // true.
    for (const Site& s : read) changed = merge_signature(tally, s) || changed;

    // An unsure signature the picture doesn't show is counted, so a misread
    // that never comes back is forgotten after a few readings.
    scan::prune_unconfirmed_missing(tally, read);
    for (const auto& [id, entry] : tally.remembered)
        if (!sure(entry) && !read_in(id, read)) bump(tally.unconfirmed_missing[id]);
    if (!reading.complete) scan::forget_unconfirmed_missing(tally);

    if (reading.complete)
        tally.incomplete_count = 0;
    else
        bump(tally.incomplete_count);
    // Missing from a complete list only counts while complete lists keep coming.
    if (tally.incomplete_count > 2) tally.missing_count.clear();

    if (reading.complete) {
        for (const std::string& id : scan::missing_ids(tally, read)) {
            uint32_t& count = tally.missing_count[id];
            bump(count);
            // Absences 1 and 2 keep the signature; the third drops it.
            if (count <= 2) continue;
            tally.missing_count.erase(id);
            const auto it = tally.remembered.find(id);
            if (it == tally.remembered.end()) continue;
            // Asked before the erase, which invalidates `it`. Dropping an unsure signature is no
            // news, as it was never handed out.
            changed = sure(it->second) || changed;
            tally.remembered.erase(it);
        }
    }

    TallyChange out{scan::confirmed_rows(tally), reading.complete && !scan::memory_unsettled(tally)};
    if (!changed || out.signatures.empty()) return std::nullopt;
    return out;
}

}  // namespace vantrel::domain::scanwatch

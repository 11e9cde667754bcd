/*
 * Tells repeated scanner readings from new ones and keeps the memories this rests on. For
 * directional scans, dscan_is_repeat stores the reading as latest and compares it with history;
 * dscan_remember later moves latest into history, so the check has to come first. For signatures,
 * the functions query or trim the ProbeMemory tables, whose counts are not raised here.
 */
#include "domain/scan/reading_memory.hpp"

#include <algorithm>

namespace vantrel::domain::scan {

namespace {

// The same list again, or the same list scrolled: an overlap counts only when
// a row inside it has a distance, since rows without one (a list of names
// alone) match too easily.
bool repeats(std::span<const ScanObject> remembered, std::span<const ScanObject> reading) {
    // Needed beside the overlap: lists under 3 rows and lists without distances can repeat only by
    // being equal throughout.
    if (same_readings(remembered, reading)) return true;
    auto overlap = rows_overlap(remembered, reading);
    if (!overlap) return false;
    // A negative offset starts the overlap at the remembered scan's first row. Looking at this
    // side is enough, since same_row pairs a row with a distance only with another that has one.
    const auto inside = remembered.subspan(static_cast<size_t>(std::max<int64_t>(overlap->offset, 0)), overlap->length);
    return std::any_of(inside.begin(), inside.end(), [](const ScanObject& o) { return o.distance_km.has_value(); });
}

bool repeats_history(const DscanMemory& memory, std::span<const ScanObject> reading) {
    return std::any_of(memory.history.begin(), memory.history.end(),
                       [&](const std::vector<ScanObject>& scan) { return repeats(scan, reading); });
}

bool shown_by(std::string_view id, std::span<const Site> rows) {
    return std::any_of(rows.begin(), rows.end(), [&](const Site& row) { return ids_overlap(row.id, id); });
}

bool confirmed(const RememberedSite& entry) { return entry.seen > 1; }

}  // namespace

std::optional<RowsOverlap> rows_overlap(std::span<const ScanObject> older, std::span<const ScanObject> newer) {
    const int64_t n = static_cast<int64_t>(older.size()), m = static_cast<int64_t>(newer.size());
    // The division rounds down: scans of 14 and 20 rows need 4 shared rows.
    const int64_t required = std::max<int64_t>(std::min(n, m) / 3, 3);
    std::optional<RowsOverlap> best;
    // With 10 rows each and the newer list scrolled down by 3, offset 3 pairs older row 3 with
    // newer row 0, for a length of 7. The full stretch must match, so one changed row in it rules
    // the offset out.
    for (int64_t offset = 1 - m; offset <= n - 1; ++offset) {
        const int64_t in_older = std::max<int64_t>(offset, 0), in_newer = std::max<int64_t>(-offset, 0);
        const int64_t length = std::min(n - in_older, m - in_newer);
        if (length < required || (best && length <= static_cast<int64_t>(best->length))) continue;
        if (std::equal(older.begin() + in_older, older.begin() + in_older + length, newer.begin() + in_newer, same_row))
            best = RowsOverlap{static_cast<size_t>(length), offset};
    }
    return best;
}

bool dscan_is_repeat(DscanMemory& memory, std::span<const ScanObject> objects) {
    memory.latest.assign(objects.begin(), objects.end());
    return repeats_history(memory, objects);
}

void dscan_remember(DscanMemory& memory, std::span<const ScanObject> shown) {
    // A moved-from vector has no guaranteed content, hence the clear. With latest emptied, a
    // second call without a new reading changes nothing.
    std::vector<ScanObject> taken = std::move(memory.latest);
    memory.latest.clear();
    // Tested before history is cleared, or a repeat would push out the scans it repeats.
    if (taken.empty() || repeats_history(memory, taken)) return;
    memory.history.clear();
    if (!shown.empty()) memory.history.emplace_back(shown.begin(), shown.end());
    memory.history.push_back(std::move(taken));
}

size_t confirmed_count(const ProbeMemory& memory) {
    return static_cast<size_t>(std::count_if(memory.remembered.begin(), memory.remembered.end(),
                                             [](const auto& e) { return confirmed(e.second); }));
}

bool none_confirmed(const ProbeMemory& memory) { return confirmed_count(memory) == 0; }

bool confirmed_all_missing(const ProbeMemory& memory, std::span<const Site> rows) {
    // Without the first test the loop would find no confirmed entry and answer true.
    if (none_confirmed(memory) || rows.empty()) return false;
    for (const auto& [id, entry] : memory.remembered)
        if (confirmed(entry) && shown_by(id, rows)) return false;
    return true;
}

bool memory_unsettled(const ProbeMemory& memory) {
    if (!memory.missing_count.empty()) return true;
    return std::any_of(memory.remembered.begin(), memory.remembered.end(),
                       [](const auto& e) { return !confirmed(e.second); });
}

std::vector<std::string> missing_ids(const ProbeMemory& memory, std::span<const Site> rows) {
    std::vector<std::string> out;
    for (const auto& [id, entry] : memory.remembered)
        if (!shown_by(id, rows)) out.push_back(id);
    return out;
}

std::vector<Site> confirmed_rows(const ProbeMemory& memory) {
    std::vector<Site> out;
    for (const auto& [id, entry] : memory.remembered)
        if (confirmed(entry)) out.push_back(entry.site);
    return out;
}

void prune_unconfirmed_missing(ProbeMemory& memory, std::span<const Site> rows) {
    std::erase_if(memory.unconfirmed_missing, [&](const auto& counted) {
        auto it = memory.remembered.find(counted.first);
        return it == memory.remembered.end() || confirmed(it->second) || shown_by(counted.first, rows);
    });
}

// Looks at the counts alone, not at seen, so prune_unconfirmed_missing has to run first to drop
// the counts of signatures confirmed since. A count of 2 keeps the signature, 3 removes it; its
// count entry stays until the next prune.
void forget_unconfirmed_missing(ProbeMemory& memory) {
    std::erase_if(memory.remembered, [&](const auto& entry) {
        auto it = memory.unconfirmed_missing.find(entry.first);
        return it != memory.unconfirmed_missing.end() && it->second > 2;
    });
}

}  // namespace vantrel::domain::scan

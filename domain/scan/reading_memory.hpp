// What the scan watch remembers of each scanner window it reads again and
// again. `DscanMemory` tells a new directional scan from the same list read
// once more or scrolled a little. The probe memory keeps each signature seen
// with how often it was read unchanged (confirmed at two) and how many
// readings in a row have missed it, so a signature is handed on only once read
// the same way twice and forgotten only after several misses. The scan watch
// holds the memories and merges its readings; these are the operations on them.
#pragma once
#include "domain/scan/scan_objects.hpp"
#include "domain/scan/site.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vantrel::domain::scan {

struct DscanMemory {
    std::vector<ScanObject> latest;                 // the newest reading checked
    std::vector<std::vector<ScanObject>> history;   // up to two earlier scans, oldest first
};

struct RowsOverlap {
    size_t length = 0;
    // Where the newer scan's first row falls in the older one; negative when
    // the newer scan starts above it.
    int64_t offset = 0;
    bool operator==(const RowsOverlap&) const = default;
};

// The longest run of rows (same_row) the two scans share at one offset, at
// least a third of the shorter scan and never under 3 rows; the first offset
// of that length, from the lowest. Nothing when no offset has such a run.
std::optional<RowsOverlap> rows_overlap(std::span<const ScanObject> older, std::span<const ScanObject> newer);

// Keeps the objects as `latest`; true when they repeat a remembered scan or
// show it scrolled (an overlap with a distance inside it).
bool dscan_is_repeat(DscanMemory& memory, std::span<const ScanObject> objects);

// `latest` becomes history, after `shown` (left out when empty), unless it
// repeats a remembered scan; an empty `latest` changes nothing.
void dscan_remember(DscanMemory& memory, std::span<const ScanObject> shown);

struct RememberedSite {
    Site site;          // as last read; its id is the key
    uint32_t seen = 0;  // readings in a row that showed it unchanged
    bool operator==(const RememberedSite&) const = default;
};

// A signature counts as confirmed once seen twice. A reading's row shows a
// signature when their ids overlap. All tables are keyed by the exact id.
struct ProbeMemory {
    std::map<std::string, RememberedSite> remembered;   // by id, byte order
    std::map<std::string, uint32_t> missing_count;         // complete readings in a row without it
    std::map<std::string, uint32_t> unconfirmed_missing;   // readings in a row without it while unconfirmed
    uint32_t incomplete_count = 0;                         // incomplete readings in a row
};

size_t confirmed_count(const ProbeMemory& memory);
bool none_confirmed(const ProbeMemory& memory);
// Some signature is confirmed, the reading has rows, and none of them shows a
// confirmed one.
bool confirmed_all_missing(const ProbeMemory& memory, std::span<const Site> rows);
// Something is still counted missing, or some remembered signature is unconfirmed.
bool memory_unsettled(const ProbeMemory& memory);
// The remembered ids, in order, that no row shows.
std::vector<std::string> missing_ids(const ProbeMemory& memory, std::span<const Site> rows);
// The confirmed signatures, in id order.
std::vector<Site> confirmed_rows(const ProbeMemory& memory);
// Drops the counts of signatures no longer remembered, since confirmed, or
// shown by a row.
void prune_unconfirmed_missing(ProbeMemory& memory, std::span<const Site> rows);
// Forgets every remembered signature missed three times or more while unconfirmed.
void forget_unconfirmed_missing(ProbeMemory& memory);

}  // namespace vantrel::domain::scan

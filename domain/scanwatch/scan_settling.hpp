// Readings of the scanner windows settle before anything is stored, one state
// per pilot: a directional scan counts once the same rows were read twice in a
// row, and a scan cut off at the bottom grows by the rows of a later reading
// that continues it (`DscanTracker`); a probe signature is sure once read
// twice in a row unchanged, and dropped only after several readings without it
// (`probe_tally_merge` over the probe memory). Pure updates; the scan watch
// stores what they hand back.
#pragma once
#include "domain/scan/reading_memory.hpp"
#include "domain/scan/scan_objects.hpp"
#include "domain/scanwatch/probe_reading.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vantrel::domain::scanwatch {

using scan::DscanMemory;
using scan::DscanReading;
using scan::ProbeMemory;
using scan::ScanObject;

struct DscanTracker {
    std::vector<ScanObject> shown;     // the rows of the last reading that went through
    std::vector<ScanObject> pending;   // a differing reading seen once; empty when none
    DscanReading committed;            // the current scan
    bool extendable = false;           // the reading that began `committed` was cut off at the bottom
    DscanMemory history;               // the scans of earlier visits, for telling a repeat
};

enum class DscanChange : uint8_t { new_scan = 0, extended = 1, unchanged = 2 };

struct DscanUpdate {
    DscanChange change = DscanChange::unchanged;
    std::optional<DscanReading> reading;   // the committed scan to store, unless unchanged
    bool operator==(const DscanUpdate&) const = default;
};

// Where `rows` continue `committed`: the first index of `rows` not yet in it,
// when the rows begin inside the committed ones and run on to their end (the
// shared run as rows_overlap finds it); nothing otherwise.
std::optional<size_t> dscan_continuation(std::span<const ScanObject> committed, std::span<const ScanObject> rows);

DscanUpdate dscan_update_if_changed(DscanTracker& tracker, const DscanReading& reading);

// The pilot is seen in another system: the committed scan goes into the
// history with the last reading checked, and the rest of the tracker empties.
void dscan_tracker_leave_system(DscanTracker& tracker);

struct TallyChange {
    std::vector<Site> signatures;   // every sure signature, in id order
    bool whole = false;             // a complete reading, nothing counted missing, every signature sure
    bool operator==(const TallyChange&) const = default;
};

// Something to store only when a signature became sure or a sure one was
// dropped, and some signature is sure.
std::optional<TallyChange> probe_tally_merge(ProbeMemory& tally, const ProbeReading& reading);

}  // namespace vantrel::domain::scanwatch

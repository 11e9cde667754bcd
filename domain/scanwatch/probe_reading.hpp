// One reading of the Probe Scanner: each result row's signature id read by the
// id reader from the picture (not by the text recogniser, which confuses the
// ids' letters and digits), what of a read id is usable, and whether the list
// on screen was complete: every row read, nothing filtered away, the whole
// list in sight. The scan watch's Probe Scanner reader calls it. Pure.
#pragma once
#include "base/picture.hpp"
#include "domain/localnet/model_files.hpp"
#include "domain/scan/site.hpp"
#include "domain/scanwatch/probe_table.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::domain::scanwatch {

using scan::Site;

struct ProbeReading {
    std::vector<Site> signatures;   // in row order
    bool complete = false;
    bool operator==(const ProbeReading&) const = default;
};

// The id reader's least sure character must reach this.
inline constexpr double kIdConfidenceFloor = 0.6;
// The window's buttons below the list take this many rows times the scale.
inline constexpr double kProbeButtonBand = 120;

// Three capital letters, then nothing, or a hyphen and up to three digits;
// hyphens at the end dropped (ABC- is ABC). Anything else gives nothing.
std::optional<std::string> signature_id_clean(std::string_view text);

// The row's signature under the read id. A row that names no site (no group,
// or "Cosmic Signature") is a signature not yet scanned down: no group or
// name, signal 0; any other is fully scanned, 100 %. The row's own signal
// replaces either.
std::optional<Site> probe_signature_from_row(const ProbeRow& row, std::string_view text, float confidence);

// Reads the row's id between the id cell's columns at the picture's scale.
std::optional<Site> probe_row_read_id(const ProbeRow& row, double id_left, double id_right,
                                      const localnet::IdNet& model, const Picture& picture, double scale);

// The table's rows read one by one; complete only when every row gave a
// signature, the "Filtered" count was read as 0, the last row lies clear of
// the window's button band and the table looked whole.
ProbeReading probe_reading(const ProbeTable& table, const localnet::IdNet& model, const Picture& picture,
                           double scale);

}  // namespace vantrel::domain::scanwatch

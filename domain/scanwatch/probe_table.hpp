// The Probe Scanner's result list found among the words recognised in a
// picture of the window: the signature id column, one row per result with its
// name, group and signal, the id cells' extent for the id reader, the count
// beside "Filtered", and whether the list looks wholly visible. Built on the
// scanner-row blocks of domain/scan; the scan watch's Probe Scanner reader
// calls it. Pure.
#pragma once
#include "domain/scan/ocr_word.hpp"
#include "domain/scan/scanner_rows.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::domain::scanwatch {

using scan::OcrWord;
using ProbeRow = scan::ScannerRow;

struct ProbeTable {
    std::vector<ProbeRow> rows;     // from the top
    bool filtered_seen = false;     // a count beside "Filtered" was read
    uint32_t filtered_count = 0;    // 0 when not seen
    double id_left = 0, id_right = 0;   // the id cells' columns
    bool whole = false;             // column titles above, nothing below, even spacing
    bool operator==(const ProbeTable&) const = default;
};

// The count a word beside "Filtered" shows: the recogniser reads the window's
// 0 as a lone "O", "o", "e", "Ø" or "ø"; otherwise an optional "+" and digits
// that fit 32 bits.
std::optional<uint32_t> filtered_count_text(std::string_view text);

// Nothing when no word looks like a signature id. `bottom` is the lowest the
// list may reach (the picture's height less the window's button band); every
// distance is a multiple of `scale`. `dungeon_names` correct the site names.
std::optional<ProbeTable> probe_table_read(std::span<const OcrWord> words, double bottom, double scale,
                                           std::span<const std::string> dungeon_names);

}  // namespace vantrel::domain::scanwatch

/*
 * Combines the table found by text recognition with ids read from the picture itself. Each row
 * passes through the id reader, then the id's shape and confidence checks, and becomes a signature
 * or is left out. One row left out makes the reading incomplete, but the signatures of the others
 * are still handed back.
 */
#include "domain/scanwatch/probe_reading.hpp"

#include "domain/localnet/id_reader.hpp"

#include <cmath>
#include <limits>

namespace vantrel::domain::scanwatch {

namespace {

// Converting a double outside the target's range is undefined in C++, so both ends are clamped
// first; 12.9 becomes 12.
uint32_t column_u32(double v) {
    if (!(v > 0)) return 0;   // NaN too
    if (v >= static_cast<double>(std::numeric_limits<uint32_t>::max())) return std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(v);
}

bool is_capital(char c) { return c >= 'A' && c <= 'Z'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<std::string> signature_id_clean(std::string_view text) {
    if (text.size() < 3 || text.size() > 7) return std::nullopt;
    if (!is_capital(text[0]) || !is_capital(text[1]) || !is_capital(text[2])) return std::nullopt;
    if (text.size() > 3 && text[3] != '-') return std::nullopt;
    // Starts after the hyphen, so "ABC" and "ABC-" skip the loop, while "ABC--" fails here.
    for (size_t i = 4; i < text.size(); ++i)
        if (!is_digit(text[i])) return std::nullopt;
    while (text.ends_with('-')) text.remove_suffix(1);
    return std::string(text);
}

std::optional<Site> probe_signature_from_row(const ProbeRow& row, std::string_view text, float confidence) {
    auto id = signature_id_clean(text);
    if (!id || static_cast<double>(confidence) < kIdConfidenceFloor) return std::nullopt;
    Site site;
    site.id = std::move(*id);
    if (!row.group.empty() && row.group != "Cosmic Signature") {
        site.group = row.group;
        site.name = row.name;
        site.signal = 100;
    }
    // Comes after the group's default: a "Wormhole" row showing 43.5 keeps 43.5, not 100.
    if (row.signal) site.signal = *row.signal;
    return site;
}

std::optional<Site> probe_row_read_id(const ProbeRow& row, double id_left, double id_right,
                                      const localnet::IdNet& model, const Picture& picture, double scale) {
    const localnet::IdReading read =
        localnet::read_id(model, picture, column_u32(id_left), column_u32(id_right), row.y, scale);
    return probe_signature_from_row(row, read.text, read.confidence);
}

ProbeReading probe_reading(const ProbeTable& table, const localnet::IdNet& model, const Picture& picture,
                           double scale) {
    ProbeReading reading;
    // Stays true for a table without rows; the empty check below makes that reading incomplete.
    bool every_row = true;
    for (const ProbeRow& row : table.rows) {
        if (auto site = probe_row_read_id(row, table.id_left, table.id_right, model, picture, scale))
            reading.signatures.push_back(std::move(*site));
        else
            every_row = false;
    }
    // The empty check must come first, since `back()` needs a row. At scale 1 and a height of 800,
    // the last row must lie above 680.
    const bool clear_of_buttons =
        !table.rows.empty() && static_cast<double>(picture.height) > kProbeButtonBand * scale + table.rows.back().y;
    reading.complete = every_row && table.filtered_seen && table.filtered_count == 0 && clear_of_buttons && table.whole;
    return reading;
}

}  // namespace vantrel::domain::scanwatch

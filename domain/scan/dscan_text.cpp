/*
 * Converts scan lists between text and `ScanObject` values. `parse_dscan_text` reads tab-separated
 * lines, and `screen_scan_text` writes a window reading in a form that parser accepts, headed by a
 * `#screen` line. The parser skips that line; `screen_scan_header` reads it alone. Both kinds of
 * text depend on `parse_dscan_distance`, which sorts out separators and units.
 */
#include "domain/scan/dscan_text.hpp"

#include "base/ascii.hpp"
#include "base/text_pieces.hpp"
#include "base/utf8.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace vantrel::domain::scan {

namespace {

constexpr std::string_view kScreenMark = "#screen";

// The thousands spaces the game's languages write: plain, no-break, thin and
// narrow no-break.
constexpr std::array<std::string_view, 3> kWideSpaces = {"\u00A0", "\u2009", "\u202F"};

// The length of the number character at the start of `text`, 0 for none.
size_t number_char_at(std::string_view text) {
    // Needs a non-empty text; both loops in `parse_dscan_distance` call it only while characters
    // remain.
    const char c = text.front();
    if ((c >= '0' && c <= '9') || c == ' ' || c == ',' || c == '.') return 1;
    for (std::string_view space : kWideSpaces)
        if (text.starts_with(space)) return space.size();
    return 0;
}

struct Unit {
    std::string_view text;
    double km;
};
// The unit is lower-cased before the comparison, so new entries must be in lower case. The whole
// unit has to match, which leaves the order of the entries without effect.
constexpr std::array<Unit, 9> kUnits = {{{"m", 0.001},
                                         {"м", 0.001},
                                         {"km", 1},
                                         {"км", 1},
                                         {"au", kKmPerAu},
                                         {"ae", kKmPerAu},
                                         {"ua", kKmPerAu},
                                         {"а.е.", kKmPerAu},
                                         {"а. е.", kKmPerAu}}};

// The digits with their separators settled: with both marks the later one is
// the decimal mark; a lone mark is a thousands mark when it occurs twice or
// more, or once with exactly three digits after it.
std::string settle_separators(std::string number) {
    const size_t comma = number.rfind(','), stop = number.rfind('.');
    auto without = [](std::string s, char mark) {
        s.erase(std::remove(s.begin(), s.end(), mark), s.end());
        return s;
    };
    auto decimal = [](std::string s, char mark) {
        std::replace(s.begin(), s.end(), mark, '.');
        return s;
    };
    // "1.234,5" and "1,234.5" both become "1234.5".
    if (comma != std::string::npos && stop != std::string::npos)
        return comma > stop ? decimal(without(number, '.'), ',') : without(number, ',');
    if (comma == std::string::npos && stop == std::string::npos) return number;
    const char mark = comma != std::string::npos ? ',' : '.';
    const auto pieces = split_text(number, std::string_view(&mark, 1));
    // "1,234" becomes "1234" and "1,234,567" becomes "1234567", while "12,5" falls through to
    // "12.5".
    if (pieces.size() >= 3 || (pieces.size() == 2 && pieces[1].size() == 3)) return without(number, mark);
    return decimal(number, mark);
}

// Tabs and line breaks would break the stored form's columns and lines.
std::string flat(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return out;
}

}  // namespace

// Accepts one leading "+" and then digits alone; an empty text or a bare "+" gives nothing.
std::optional<uint32_t> read_count(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + static_cast<uint64_t>(c - '0');
        // Checked after each digit, so the 64-bit value cannot overflow however long the text is.
        // 4294967295 is accepted, 4294967296 is not.
        if (v > UINT32_MAX) return std::nullopt;
    }
    return static_cast<uint32_t>(v);
}

std::vector<ScanObject> parse_dscan_text(std::string_view text) {
    std::vector<ScanObject> out;
    for_each_line(text, [&](std::string_view line) {
        if (line.size() >= kScreenMark.size() && line.starts_with(kScreenMark)) return;
        const auto columns = split_text(line, "\t");
        ScanObject object;
        // With four columns or more the first is the type's number, and a line where it cannot be
        // read is dropped. Columns after the fourth are ignored. An unreadable distance does not
        // cost the line; the object just has none.
        if (columns.size() >= 4) {
            auto id = parse_decimal_i64(columns[0]);
            if (!id) return;
            object.type_id = *id;
            object.name = columns[1];
            object.type_name = columns[2];
            object.distance_km = parse_dscan_distance(columns[3]);
        } else if (columns.size() == 3) {
            object.name = columns[0];
            object.type_name = columns[1];
            object.distance_km = parse_dscan_distance(columns[2]);
        } else {
            return;
        }
        if (object.type_name.empty()) return;
        out.push_back(std::move(object));
    });
    return out;
}

std::optional<double> parse_dscan_distance(std::string_view text) {
    text = trim_white_space(text);
    size_t end = 0;
    while (end < text.size()) {
        const size_t len = number_char_at(text.substr(end));
        if (len == 0) break;
        end += len;
    }
    // Covers an empty text as well as a number without a unit.
    if (end == text.size()) return std::nullopt;

    std::string number;
    for (size_t at = 0; at < end;) {
        const size_t len = number_char_at(text.substr(at));
        // Drops the spaces but keeps commas and points for `settle_separators`; the wide spaces
        // are longer than one byte and fail the length test. "1 234,5 km" leaves "1234,5", which
        // becomes 1234.5.
        if (len == 1 && text[at] != ' ') number.push_back(text[at]);
        at += len;
    }
    if (number.empty()) return std::nullopt;
    auto value = parse_decimal_f64(settle_separators(std::move(number)));
    if (!value) return std::nullopt;

    const std::string unit = unicode_lower(trim_white_space(text.substr(end)));
    for (const Unit& u : kUnits)
        if (unit == u.text) return *value * u.km;
    return std::nullopt;
}

std::string screen_scan_text(const DscanReading& reading, std::string_view pilot,
                             std::span<const std::string> own_ship_types) {
    // A count of 12 with more below gives "#screen 12 1", then a tab and the pilot, then the ship
    // types, each after a tab. `screen_scan_header` reads these by position, so the order must
    // change in both places.
    std::string out = fmt::format("{} {} {}\t{}", kScreenMark,
                                  reading.filtered ? std::to_string(*reading.filtered) : std::string("-"),
                                  reading.more_below ? '1' : '0', flat(pilot));
    for (const std::string& type : own_ship_types) {
        out += '\t';
        out += flat(type);
    }
    for (const ScanObject& object : reading.objects) {
        out += '\n';
        out += flat(object.name);
        out += '\t';
        out += flat(object.type_name);
        out += '\t';
        // Whole metres without separators read back unambiguously: 12.3456 km is written as "12346
        // m". The "-" for a missing distance parses as no distance again.
        if (object.distance_km)
            out += fmt::format("{:.0f} m", std::round(*object.distance_km * 1000));
        else
            out += '-';
    }
    return out;
}

std::optional<ScreenScanHeader> screen_scan_header(std::string_view text) {
    std::string_view line = text.substr(0, text.find('\n'));
    // The "\r" is removed only when a line break follows it; at the very end of the text it stays.
    if (line.ends_with('\r') && line.size() < text.size()) line.remove_suffix(1);
    if (line.size() <= 6 || !line.starts_with(kScreenMark)) return std::nullopt;
    const auto pieces = split_text(line.substr(kScreenMark.size()), "\t");
    const auto words = split_white_space(pieces[0]);
    if (words.empty()) return std::nullopt;
    ScreenScanHeader header;
    // The "-" written for an unknown count is no number, so `filtered` comes back empty.
    header.filtered = read_count(words[0]);
    header.more_below = words.size() >= 2 && words[1] == "1";
    if (pieces.size() >= 2) header.pilot = pieces[1];
    for (size_t i = 2; i < pieces.size(); ++i) header.own_ship_types.emplace_back(pieces[i]);
    return header;
}

}  // namespace vantrel::domain::scan

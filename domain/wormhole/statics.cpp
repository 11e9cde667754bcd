/*
 * Turns two line-based texts into lookup values: the table asset, with one row per system, and the
 * short disputed list above the helpers. Both parsers take one line at a time and skip a malformed
 * line instead of failing the whole text. The asset is parsed once into a shared constant table,
 * and lookups hand out pointers into it. The disputed list is parsed afresh on each call, so the
 * caller owns the result.
 */
#include "domain/wormhole/statics.hpp"

#include "base/ascii.hpp"
#include "base/assets.hpp"
#include "base/utf8.hpp"

#include <limits>
#include <optional>

namespace vantrel::domain::wormhole {

namespace {

// Two community sources, each listing statics the other doesn't, agree only on
// these (often on none).
constexpr std::string_view kDisputedStatics =
    "# Wormhole systems whose statics two community sources list differently.\r\n"
    "# system, the statics both list.\r\n"
    "J140208\t\r\n"
    "J015092\t\r\n"
    "J012402\t\r\n"
    "J012157\tJ244 Z060\r\n"
    "J002757\t\r\n"
    "J005900\tE545 A239 Y683\r\n"
    "J013070\t\r\n"
    "J001057\tE545 B274 D382\r\n"
    "J013123\t\r\n"
    "J012735\tB274 O477 E545\r\n"
    "J010000\tB274\r\n"
    "J002964\t\r\n"
    "J004686\t\r\n"
    "J001348\t\r\n"
    "J001670\t\r\n"
    "J004283\t\r\n"
    "J004470\t\r\n"
    "J011824\tC247 X877\r\n"
    "J011778\t\r\n"
    "J005969\t\r\n"
    "J011355\t\r\n"
    "J010811\t\r\n"
    "J003382\t\r\n"
    "J012773\tE175\r\n"
    "J005663\tU210\r\n"
    "J003793\tK346 E175\r\n"
    "J001025\t\r\n"
    "J010366\tW237\r\n"
    "J010951\tK346\r\n"
    "J000487\t\r\n"
    "J000621\t\r\n"
    "J000551\t\r\n"
    "J000630\t\r\n"
    "J000528\t\r\n"
    "J000522\t\r\n"
    "J000965\t\r\n"
    "J000304\t\r\n"
    "J000595\t\r\n"
    "J000844\t\r\n"
    "J000652\t\r\n"
    "J000313\t\r\n"
    "J000687\t\r\n"
    "J000102\t\r\n"
    "J055520\t\r\n"
    "J110145\t\r\n"
    "J164710\t\r\n"
    "J200727\t\r\n"
    "J174618\t\r\n";

// The next tab-separated column; empty once the line is used up.
std::string_view next_column(std::string_view& rest, bool& more) {
    // Once the last column is taken, `more` turns false and each further call gives an empty view,
    // so a short line leaves its later fields empty. "31\tJ1" yields "31", then "J1", then
    // empties.
    if (!more) return {};
    const size_t tab = rest.find('\t');
    std::string_view column = rest.substr(0, tab);
    if (tab == std::string_view::npos) {
        more = false;
        rest = {};
    } else {
        rest.remove_prefix(tab + 1);
    }
    return column;
}

// Reads 64 bits first and then checks the range, so 4294967297 is refused instead of being cut
// down to 1.
std::optional<int32_t> parse_i32(std::string_view text) {
    auto v = parse_decimal_i64(text);
    if (!v || *v < std::numeric_limits<int32_t>::min() || *v > std::numeric_limits<int32_t>::max()) return std::nullopt;
    return static_cast<int32_t>(*v);
}

// A fixed set instead of std::isspace, whose answer depends on the locale and which is undefined
// for a negative char.
bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

}  // namespace

// The pointer goes into `rows`, so it holds only until that vector grows or the table is
// destroyed. `index` keeps positions, not pointers, which lets it stay right when `rows`
// reallocates or the table is copied or moved.
const WormholeSystemInfo* WormholeStaticsTable::find(int64_t id) const {
    auto it = index.find(id);
    return it == index.end() ? nullptr : &rows[it->second];
}

WormholeStaticsTable parse_wormhole_statics(std::string_view text) {
    WormholeStaticsTable table;
    for_each_line(text, [&](std::string_view line) {
        if (line.empty() || line.front() == '#') return;
        bool more = true;
        auto id = parse_decimal_i64(next_column(line, more));
        if (!id) return;
        WormholeSystemInfo row;
        row.id = *id;
        row.name = std::string(next_column(line, more));
        row.wh_class = parse_i32(next_column(line, more)).value_or(0);
        row.effect = std::string(next_column(line, more));
        // Anything after a fifth column is ignored.
        std::string_view statics = next_column(line, more);
        while (!statics.empty()) {
            const size_t comma = statics.find(',');
            const std::string_view code = statics.substr(0, comma);
            if (!code.empty()) row.statics.emplace_back(code);
            // Needed to end the loop at the last code: npos + 1 wraps to 0, so remove_prefix would
            // take nothing off and the same code would be added forever.
            if (comma == std::string_view::npos) break;
            statics.remove_prefix(comma + 1);
        }
        // The size before the push is the place the new row will take. emplace leaves an existing
        // entry alone, so for ids 5, 7, 5 the third line finds place 0 and overwrites rows[0], and
        // `rows` stays at two.
        auto [it, fresh] = table.index.emplace(row.id, table.rows.size());
        if (fresh) table.rows.push_back(std::move(row));
        else table.rows[it->second] = std::move(row);
    });
    return table;
}

const WormholeStaticsTable& wormhole_statics_table() {
    // A function-local static: concurrent first callers wait for the one parse.
    static const WormholeStaticsTable table = parse_wormhole_statics(assets::find(kWormholeSystemsAsset).value_or(""));
    return table;
}

const WormholeSystemInfo* wormhole_system_info(int64_t system_id) { return wormhole_statics_table().find(system_id); }

DisputedStatics parse_disputed_statics(std::string_view text) {
    DisputedStatics out;
    for_each_line(text, [&](std::string_view line) {
        if (line.starts_with('#')) return;
        const size_t tab = line.find('\t');
        if (tab == std::string_view::npos) return;
        std::vector<std::string> codes;
        std::string_view rest = line.substr(tab + 1);
        while (!rest.empty()) {
            while (!rest.empty() && is_ascii_space(rest.front())) rest.remove_prefix(1);
            // With trailing white space the skip above uses up `rest`, so `end` stays 0, no code
            // is added and the loop ends. "J244 Z060 " gives two codes.
            size_t end = 0;
            while (end < rest.size() && !is_ascii_space(rest[end])) ++end;
            if (end > 0) codes.emplace_back(rest.substr(0, end));
            rest.remove_prefix(end);
        }
        // A name with nothing after its tab still gets an entry with an empty list, which keeps
        // "disputed, nothing agreed" apart from "not disputed". The name is stored untrimmed.
        out.insert_or_assign(std::string(line.substr(0, tab)), std::move(codes));
    });
    return out;
}

DisputedStatics disputed_wormhole_statics() { return parse_disputed_statics(kDisputedStatics); }

}  // namespace vantrel::domain::wormhole

// What the game's static data doesn't say about wormhole systems: each one's
// effect (phenomenon) and statics, from the table compiled into the program
// (assets/wormhole_systems.tsv), read once per process; and the systems whose
// statics two community sources disagree on, with the statics both list. The
// system panel looks systems up; the Library's systems list walks every row.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vantrel::domain::wormhole {

inline constexpr std::string_view kWormholeSystemsAsset = "wormhole_systems.tsv";

struct WormholeSystemInfo {
    int64_t id = 0;
    std::string name;
    int32_t wh_class = 0;               // 0 when the column is no number; -1 to -6 are shattered systems
    std::string effect;                 // empty for none
    std::vector<std::string> statics;   // codes in the table's order
    bool operator==(const WormholeSystemInfo&) const = default;
};

struct WormholeStaticsTable {
    // In the text's order; a later line with the same id replaces the row in
    // its first place.
    std::vector<WormholeSystemInfo> rows;
    std::unordered_map<int64_t, size_t> index;   // id to its place in `rows`

    const WormholeSystemInfo* find(int64_t id) const;
};

// Lines end in LF or CRLF; empty lines and lines beginning with "#" are
// skipped, so is a line whose first column is no signed 64-bit number. Five
// tab-separated columns (missing ones empty): id, name, class (0 when it is no
// 32-bit number), effect, statics split at commas without empty pieces.
WormholeStaticsTable parse_wormhole_statics(std::string_view text);

// The table built into the program, parsed on first use by any thread.
const WormholeStaticsTable& wormhole_statics_table();

// The system's row of the built-in table, or none (a k-space id, say); the row
// lives as long as the process.
const WormholeSystemInfo* wormhole_system_info(int64_t system_id);

// System name to the statics both sources list (often none): a new map on
// every call, from the text built into the program.
using DisputedStatics = std::unordered_map<std::string, std::vector<std::string>>;
DisputedStatics disputed_wormhole_statics();
// The disputed table's format: "#" lines skipped, then the name, a tab and the
// codes separated by white space; a line without a tab is skipped, a later line
// for the same name replaces an earlier one.
DisputedStatics parse_disputed_statics(std::string_view text);

}  // namespace vantrel::domain::wormhole

/*
 * Puts the change between two tallies into words and tests a system's neighbours by their security
 * and kind of space, keeping no state.
 */
#include "domain/localwatch/watch_rules.hpp"

#include "domain/wormhole/routes.hpp"
#include "domain/wormhole/space_kinds.hpp"

#include <fmt/format.h>

namespace vantrel::domain::localwatch {

std::string describe_tally_change(const Reading& before, const Reading& after) {
    std::string out;
    auto part = [&](int64_t was, int64_t now, std::string_view word) {
        const int64_t change = now - was;
        if (change == 0) return;
        if (!out.empty()) out += ", ";
        out += fmt::format("{:+} {}", change, word);
    };
    part(int64_t{before.none} + before.grey, int64_t{after.none} + after.grey, "neutral");
    part(before.orange, after.orange, "orange");
    part(before.red, after.red, "red");
    // Friendly is what `total` leaves after the hostile rows: 5 with 2 hostile, then 4 with 3,
    // reads "-2 friendly". Signed 64-bit values let the difference go below 0.
    part(int64_t{before.total} - before.hostile, int64_t{after.total} - after.hostile, "friendly");
    return out.empty() ? std::string("standings changed") : out;
}

bool is_empire_space(const wormhole::MapSystem& system) {
    return system.security > 0.0 && !wormhole::is_wormhole_space(system);
}

bool empire_space_next_door(const wormhole::UniverseMap& map, int64_t system_id) {
    for (const auto& [id, jumps] : wormhole::chain_distances(map, system_id, 1)) {
        if (id == system_id) continue;
        // An id for which the map has no system is passed over.
        if (const auto* s = map.system(id); s && is_empire_space(*s)) return true;
    }
    return false;
}

}  // namespace vantrel::domain::localwatch

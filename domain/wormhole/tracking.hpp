// The location tracker's rules, pure over the values it read: what a pilot's
// change of system was (`classify_jump`), the link a jump through a hole makes
// or refreshes (`touch_link`), which signature of the departure system the hole
// was (`signatures_used_at`, `pick_departure_signature`) and how long a pilot
// whose polls fail is left alone. app/wormhole/tracker calls them on every
// tick; the signature paste's link step uses the signature pick too.
#pragma once
#include "domain/wormhole/bookmarks.hpp"
#include "domain/wormhole/links.hpp"
#include "domain/wormhole/universe_map.hpp"

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>

namespace vantrel::domain::wormhole {

// The kinds of a `jumps` row, besides kWormholeKind and kUnconfirmedKind.
inline constexpr std::string_view kSkipKind = "skip";   // nothing can be told of how the pilot got there
inline constexpr std::string_view kGateKind = "gate";

// Readings further apart than this may hide a log-off, a clone jump or several jumps.
inline constexpr double kJumpReadingGap = 30;
// Two known-space systems this many stargate jumps apart were flown by gate
// between two readings; further apart, only a hole explains the change.
inline constexpr int32_t kGateJumpsBetweenReadings = 2;

// One location reading of a pilot.
struct PilotLocation {
    double at = 0;             // Unix seconds of the reading
    int64_t system_id = 0;
    int64_t ship_type_id = 0;  // 0 when unknown
    bool docked = false;       // the reading named a station or a structure
    bool operator==(const PilotLocation&) const = default;
};

// Nothing for the same system; otherwise, the first that holds: "skip" when the
// map lacks either system or either is Abyssal space, "gate" for stargate
// neighbours, "skip" when the pilot arrived docked or the readings lie more than
// 30 s apart, "wormhole" when either side is wormhole space, "gate" for systems
// exactly two stargate jumps apart, else "unconfirmed".
std::optional<std::string_view> classify_jump(const PilotLocation& previous, const PilotLocation& next,
                                              const UniverseMap& map);

// The link of the jump's two systems after the jump, also left in `links`: a
// link still alive at the new reading gets that time as `last_seen`, loses a
// "probably-collapsed" or "wh-gone" note and becomes "wormhole" on a wormhole
// jump (an unconfirmed jump never downgrades it); otherwise a new link of the
// jump's kind, seen now by `pilot`, takes the pair's place.
Link touch_link(LinkMap& links, const PilotLocation& previous, const PilotLocation& next, std::string_view kind,
                int64_t pilot);

// The signatures on `system`'s side of every other link that ends there, the
// empty ones left out.
std::set<std::string> signatures_used_at(const LinkMap& links, const Link& link, int64_t system);

// The hole a pilot left `signatures`' system by: the one "Wormhole" signature no
// other link holds, or else the one of them whose code leads to the arrival's
// kind of space (`arrival_label`, a space label); none when that isn't one.
std::optional<std::string> pick_departure_signature(std::span<const Sig> signatures,
                                                    const std::set<std::string>& used,
                                                    std::string_view arrival_label, const WhTypeTable& wh_types);

// Seconds a pilot is left alone after `failures` failed polls in a row:
// 10, 20, 40, 80, 160, then 300.
double tracker_retry_delay(uint32_t failures);

}  // namespace vantrel::domain::wormhole

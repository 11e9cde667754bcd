// The alliances and corporations active in one solar system, out of its recent
// killmails (ESI's and zKillboard's killmail form): the newest killmail's time,
// and the groups that killed or died there, the ones that lost structures
// first, since those are likely to live there. The system panel's "Who lives
// here" fetches the killmails and draws the groups.
#pragma once
#include <boost/json/value.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::domain::wormhole {

// The game's own NPC corporations, which never count as a group.
inline constexpr int64_t kFirstNpcCorporation = 1'000'000;
inline constexpr int64_t kLastNpcCorporation = 1'999'999;
// A structure loss outweighs this many kills or losses.
inline constexpr uint64_t kStructureLossWeight = 10;

struct KillGroup {
    bool is_corporation = false;   // else an alliance
    int64_t id = 0;
    std::string latest;            // the newest counted "killmail_time" it took part in
    uint64_t kills = 0;            // killmails with it among the attackers
    uint64_t losses = 0;           // killmails with it as the victim
    uint64_t structure_losses = 0; // of the losses, those of a structure
    bool operator==(const KillGroup&) const = default;
};

// Whether a ship type id is a structure.
using StructureTest = std::function<bool(int64_t)>;

// The greatest "killmail_time" text (byte order) of the killmails that have one.
std::optional<std::string> latest_killmail_time(std::span<const boost::json::value> killmails);

// The groups of the killmails timed at or after `cutoff` (texts compared as
// bytes): an attacker or victim counts for its alliance, else its corporation
// unless that is an NPC one or no id; an attacking group counts once per
// killmail. Most active first (structure losses × 10 + kills + losses), then the
// most recent; the first met first among equals.
std::vector<KillGroup> killmail_groups(std::span<const boost::json::value> killmails, std::string_view cutoff,
                                       const StructureTest& is_structure);

}  // namespace vantrel::domain::wormhole

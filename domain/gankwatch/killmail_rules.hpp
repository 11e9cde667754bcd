// How the gank watch reads one killmail as zKillboard or ESI delivers it: the
// gank test, the readers of a gank kill, a CONCORD kill and a fight, the NPC
// corporation test, the back-off step of the zKillboard client, and the ESI
// route of a zKillboard entry's killmail (also used for a hull's recent losses).
// Pure: a killmail that doesn't qualify yields nothing, never an error.
//
// Two killmail shapes are read: zKillboard's ({"esi": {...}, "zkb": {...}}) and
// ESI's own, its members at the top level, with or without "zkb" beside them.
// "zkb" is always read from the top level.
#pragma once
#include "domain/gankwatch/gank_records.hpp"

#include <boost/json/array.hpp>
#include <boost/json/value.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::domain {

inline constexpr std::string_view kGankedLabel = "ganked";
inline constexpr std::string_view kHighsecLabel = "loc:highsec";
inline constexpr std::string_view kFightLabel = "pvp";
// An attacker pilot at or below this security status is an outlaw.
inline constexpr double kOutlawLimit = -5.0;
inline constexpr int64_t kConcordCorporation = 1000125;
// The longest wait a server's retry hint can impose, in seconds.
inline constexpr double kHintCeiling = 86400;

// One attacking pilot; 0 where the killmail names no corporation or alliance.
struct Attacker {
    int64_t character_id = 0;
    int64_t corporation_id = 0;
    int64_t alliance_id = 0;
    bool operator==(const Attacker&) const = default;
};

// One gank kill as the kill store keeps it.
struct GankKill {
    int64_t killmail_id = 0;          // never 0
    std::string time;                 // the killmail's text, as delivered
    int64_t system_id = 0;            // 0 when missing
    double total_value = 0;           // zKillboard's value in ISK, 0 when missing
    std::vector<Attacker> attackers;  // pilots only, killmail order
    bool operator==(const GankKill&) const = default;
};

// "ganked" labels a gank; so does "loc:highsec" with an attacker pilot at -5.0
// or below. Both routes are tried on every call; no labels, no gank.
bool is_gank(const boost::json::value& killmail);

// The record of a kill, without testing whether it is a gank: nothing when the
// id reads as 0 or the time is not a string.
std::optional<GankKill> read_gank_kill(const boost::json::value& killmail);

// The attackers with a positive character id, in order: NPCs, structures and
// drones without a pilot are left out.
std::vector<Attacker> read_attackers(const boost::json::array& attackers);

// A "pvp" kill with attacker pilots that is no gank.
std::optional<Fight> read_fight(const boost::json::value& killmail);

// A kill with a CONCORD attacker (the first found): the victim was the aggressor.
std::optional<Concorded> read_concorded(const boost::json::value& killmail);

// Ids 1,000,000 to 1,999,999: the game's NPC corporations, never marked or
// counted as a group.
bool is_npc_corporation(int64_t id);

// The next wait after a failed request, in seconds: doubling from `first` up to
// `cap` (the first wait when `previous` is 0), lengthened, never shortened, by a
// positive finite `hint` of up to kHintCeiling.
double next_backoff(double previous, double first, double cap, bool has_hint, double hint);

// The ESI route "/killmails/{id}/{hash}"; nothing unless the id is above 0 and
// the hash a non-empty run of ASCII hex digits (ESI's hashes are hex digests):
// the hash lands in an ESI path and in a cache key kept for good, where a "/",
// "?" or ".." would read and keep something else.
std::optional<std::string> killmail_path(int64_t id, std::string_view hash);

// The ESI route "/killmails/{id}/{hash}" of a zKillboard entry (its
// "killmail_id" and "zkb"."hash"); nothing unless the id is above 0 and the hash
// a non-empty run of ASCII hex digits. Such an entry is passed over as one
// without a hash: the hash lands in an ESI path and in a cache key kept for good.
std::optional<std::string> killmail_route(const boost::json::value& entry);

}  // namespace vantrel::domain

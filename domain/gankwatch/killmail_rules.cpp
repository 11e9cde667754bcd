/*
 * Turns one killmail's JSON into the small records the watch keeps, or into nothing when it
 * doesn't qualify. The readers first settle where the game's own fields lie, with killmail_object,
 * and take the labels, value and hash from "zkb" in the value as delivered. read_fight rests on
 * is_gank and read_gank_kill, so a change to either also moves what counts as a fight. No state is
 * kept between calls, and the JSON helpers return pointers and references into the caller's value,
 * which must outlive them.
 */
#include "domain/gankwatch/killmail_rules.hpp"

#include "base/json_util.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace vantrel::domain {

namespace json = boost::json;

namespace {

// The game's killmail: "esi" when the value holds one as an object, else the value itself.
const json::value& killmail_object(const json::value& v) {
    // An "esi" that is null or a string falls through to the value itself, as if it had ESI's own
    // shape.
    const json::value* esi = json_member(v, "esi");
    return esi && esi->is_object() ? *esi : v;
}

// Null stands for both a missing member and one that is no array.
const json::array* attackers_of(const json::value& killmail) {
    const json::value* a = json_member(killmail, "attackers");
    return a ? a->if_array() : nullptr;
}

// Takes the value as delivered: "zkb" lies beside "esi", so passing what killmail_object returns
// would miss it.
const json::value* zkb_member(const json::value& v, std::string_view key) {
    const json::value* zkb = json_member(v, "zkb");
    return zkb ? json_member(*zkb, key) : nullptr;
}

bool has_label(const json::value& v, std::string_view label) {
    const json::value* labels = zkb_member(v, "labels");
    if (!labels || !labels->is_array()) return false;
    return std::ranges::any_of(labels->get_array(),
                               [&](const json::value& l) { return l.is_string() && l.get_string() == label; });
}

// The pilot test comes first, so an NPC's security status can't make a kill a gank. A status of
// -5.0 passes, -4.9 doesn't, and a missing one doesn't either.
bool is_outlaw_pilot(const json::value& attacker) {
    if (json_i64_or_zero(attacker, "character_id") <= 0) return false;
    const json::value* sec = json_member(attacker, "security_status");
    const auto status = sec ? json_opt_f64(*sec) : std::nullopt;
    return status && *status <= kOutlawLimit;   // false for NaN
}

bool is_hex_run(std::string_view s) {
    // all_of holds for an empty range, hence the separate test for an empty text.
    return !s.empty() && std::ranges::all_of(s, [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
}

}  // namespace

bool is_gank(const json::value& killmail) {
    if (has_label(killmail, kGankedLabel)) return true;
    // Without the "ganked" label an outlaw among the attackers counts in high security only.
    if (!has_label(killmail, kHighsecLabel)) return false;
    const json::array* attackers = attackers_of(killmail_object(killmail));
    return attackers && std::ranges::any_of(*attackers, is_outlaw_pilot);
}

std::vector<Attacker> read_attackers(const json::array& attackers) {
    std::vector<Attacker> out;
    for (const json::value& a : attackers) {
        const int64_t id = json_i64_or_zero(a, "character_id");
        if (id <= 0) continue;
        out.push_back({id, json_i64_or_zero(a, "corporation_id"), json_i64_or_zero(a, "alliance_id")});
    }
    return out;
}

std::optional<GankKill> read_gank_kill(const json::value& killmail) {
    const json::value& km = killmail_object(killmail);
    const int64_t id = json_i64_or_zero(km, "killmail_id");
    const json::value* time = json_member(km, "killmail_time");
    if (id == 0 || !time || !time->is_string()) return std::nullopt;
    GankKill kill;
    kill.killmail_id = id;
    kill.time = std::string(time->get_string());
    // Missing attackers leave the list empty and the kill is still kept; read_fight does its own
    // test for that.
    if (const json::array* attackers = attackers_of(km)) kill.attackers = read_attackers(*attackers);
    // Read from `killmail`, not `km`, which may be the inner "esi" object.
    const json::value* value = zkb_member(killmail, "totalValue");
    kill.total_value = value ? json_opt_f64(*value).value_or(0.0) : 0.0;
    kill.system_id = json_i64_or_zero(km, "solar_system_id");
    return kill;
}

std::optional<Fight> read_fight(const json::value& killmail) {
    // The gank test wins over the label: a kill labelled both "pvp" and "ganked" is no fight.
    if (!has_label(killmail, kFightLabel) || is_gank(killmail)) return std::nullopt;
    auto kill = read_gank_kill(killmail);
    if (!kill || kill->attackers.empty()) return std::nullopt;
    // Only the time is moved out of `kill`; its attackers are still read below.
    Fight fight{kill->killmail_id, std::move(kill->time), kill->system_id, {}};
    for (const Attacker& a : kill->attackers) fight.attackers.push_back(a.character_id);
    return fight;
}

std::optional<Concorded> read_concorded(const json::value& killmail) {
    const json::value& km = killmail_object(killmail);
    const json::array* attackers = attackers_of(km);
    if (!attackers || attackers->empty()) return std::nullopt;
    if (std::ranges::none_of(*attackers, [](const json::value& a) {
            return json_i64_or_zero(a, "corporation_id") == kConcordCorporation;
        }))
        return std::nullopt;
    const json::value* victim = json_member(km, "victim");
    if (!victim || !victim->is_object()) return std::nullopt;
    // A victim without a pilot reads as 0 and yields nothing, since there is no aggressor to name.
    const int64_t character = json_i64_or_zero(*victim, "character_id");
    const int64_t id = json_i64_or_zero(km, "killmail_id");
    const json::value* time = json_member(km, "killmail_time");
    if (character == 0 || id == 0 || !time || !time->is_string()) return std::nullopt;
    return Concorded{id,
                     std::string(time->get_string()),
                     json_i64_or_zero(km, "solar_system_id"),
                     character,
                     json_i64_or_zero(*victim, "corporation_id"),
                     json_i64_or_zero(*victim, "alliance_id")};
}

bool is_npc_corporation(int64_t id) { return id >= 1'000'000 && id <= 1'999'999; }

// With first 5 and cap 60, a previous wait of 0 gives 5, 5 gives 10, and 40 gives 60 rather than
// 80. The cap doesn't bind the hint: a hint of 90 then gives 90, and one of 100000 gives
// kHintCeiling.
double next_backoff(double previous, double first, double cap, bool has_hint, double hint) {
    const double base = previous > 0 ? std::min(previous * 2, cap) : first;
    const double hinted = has_hint && hint > 0 && std::isfinite(hint) ? std::min(hint, kHintCeiling) : 0.0;
    return std::max(base, hinted);
}

std::optional<std::string> killmail_path(int64_t id, std::string_view hash) {
    if (id <= 0 || !is_hex_run(hash)) return std::nullopt;
    return fmt::format("/killmails/{}/{}", id, hash);
}

std::optional<std::string> killmail_route(const json::value& entry) {
    // Taken from the entry's top level, without looking into "esi"; a missing id reads as 0, which
    // killmail_path refuses.
    const int64_t id = json_i64_or_zero(entry, "killmail_id");
    const json::value* hash = zkb_member(entry, "hash");
    if (!hash || !hash->is_string()) return std::nullopt;
    return killmail_path(id, hash->get_string());
}

}  // namespace vantrel::domain

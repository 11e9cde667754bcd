/*
 * Tallies which alliances and corporations killed or died in a batch of killmails and ranks them
 * by a weighted score. killmail_groups drops killmails older than the caller's cutoff, reduces
 * each attacker and victim to one entity through entity_of, and adds it to that entity's running
 * group before the final sort. Both public functions read times through time_of, so a killmail
 * without a text time counts in neither. Nothing is kept between calls.
 */
#include "domain/wormhole/kill_groups.hpp"

#include "base/json_util.hpp"

#include <algorithm>
#include <map>
#include <utility>

namespace vantrel::domain::wormhole {

namespace {

namespace json = boost::json;

// (is_corporation, id) of the one the killmail names, or nothing.
std::optional<std::pair<bool, int64_t>> entity_of(const json::value& party) {
    // The alliance is tried first, so pilots of two corporations in one alliance land in one
    // group.
    if (const int64_t alliance = json_i64_or_zero(party, "alliance_id"); alliance > 0)
        return std::pair{false, alliance};
    const int64_t corporation = json_i64_or_zero(party, "corporation_id");
    if (corporation <= 0 || (corporation >= kFirstNpcCorporation && corporation <= kLastNpcCorporation))
        return std::nullopt;
    return std::pair{true, corporation};
}

const json::string* time_of(const json::value& killmail) {
    const json::value* t = json_member(killmail, "killmail_time");
    return t ? t->if_string() : nullptr;
}

uint64_t score(const KillGroup& g) { return g.structure_losses * kStructureLossWeight + g.kills + g.losses; }

}  // namespace

std::optional<std::string> latest_killmail_time(std::span<const json::value> killmails) {
    const json::string* best = nullptr;
    for (const json::value& k : killmails)
        if (const json::string* t = time_of(k); t && (!best || std::string_view(*t) > std::string_view(*best)))
            best = t;
    if (!best) return std::nullopt;
    return std::string(*best);
}

std::vector<KillGroup> killmail_groups(std::span<const json::value> killmails, std::string_view cutoff,
                                       const StructureTest& is_structure) {
    std::vector<KillGroup> groups;   // in the order first met
    std::map<std::pair<bool, int64_t>, size_t> index;
    auto group_of = [&](std::pair<bool, int64_t> entity, std::string_view time) -> KillGroup& {
        // The size taken here is the position a new group gets from the push below. Positions are
        // stored rather than pointers because push_back may move the groups; the returned
        // reference likewise holds only until the next call.
        auto [it, added] = index.try_emplace(entity, groups.size());
        if (added) groups.push_back({entity.first, entity.second, {}, 0, 0, 0});
        KillGroup& g = groups[it->second];
        if (time > std::string_view(g.latest)) g.latest = std::string(time);
        return g;
    };

    std::vector<std::pair<bool, int64_t>> counted;
    for (const json::value& killmail : killmails) {
        const json::string* time_text = time_of(killmail);
        if (!time_text) continue;
        const std::string_view time(*time_text);
        if (time < cutoff) continue;

        // Three attackers of one alliance give it one kill. The victim isn't checked against this
        // list, so a group that shot its own member gets both a kill and a loss.
        counted.clear();
        if (const json::value* attackers = json_member(killmail, "attackers"); attackers && attackers->is_array())
            for (const json::value& attacker : attackers->get_array()) {
                auto entity = entity_of(attacker);
                if (!entity || std::ranges::find(counted, *entity) != counted.end()) continue;
                counted.push_back(*entity);
                ++group_of(*entity, time).kills;
            }
        if (const json::value* victim = json_member(killmail, "victim"))
            if (auto entity = entity_of(*victim)) {
                KillGroup& g = group_of(*entity, time);
                ++g.losses;
                if (is_structure && is_structure(json_i64_or_zero(*victim, "ship_type_id"))) ++g.structure_losses;
            }
    }
    // One lost structure scores 10 + 1 = 11, as it is also a loss, and so outranks ten kills.
    std::ranges::stable_sort(groups, [](const KillGroup& x, const KillGroup& y) {
        if (score(x) != score(y)) return score(x) > score(y);
        return x.latest > y.latest;
    });
    return groups;
}

}  // namespace vantrel::domain::wormhole

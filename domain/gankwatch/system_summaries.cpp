/*
 * Folds the gank kills, CONCORD kills and fights into one tally per system, then turns the tallies
 * into sorted rows. Each kill first goes through Summaries::counted, which refuses repeats and
 * kills outside the area or window and otherwise hands back the tally to add to. The lists share
 * one set of seen ids, so the order in which system_summaries walks them decides the class of a
 * killmail found in several. rows() comes last and empties the tallies; only there are the camp
 * test and the sorting done.
 */
#include "domain/gankwatch/system_summaries.hpp"

#include "domain/trade/dates.hpp"

#include <algorithm>
#include <unordered_set>

namespace vantrel::domain {

namespace {

using Group = std::pair<Kind, int64_t>;

// The kind goes into the top three bits, so a corporation and an alliance with the same number
// tend to hash apart. The shift needs a 64-bit size_t.
struct GroupHash {
    size_t operator()(const Group& g) const {
        return std::hash<int64_t>{}(g.second) ^ (static_cast<size_t>(g.first) << 61);
    }
};

// `groups` counts kills per group. Fights are kept whole because is_camp needs all their times and
// pilots together.
struct SystemTally {
    SystemRow row;
    std::unordered_map<Group, uint64_t, GroupHash> groups;
    std::vector<Fight> fights;
};

// The alliance, else a player corporation, else the pilot.
Group group_of(int64_t character_id, int64_t corporation_id, int64_t alliance_id) {
    if (alliance_id > 0) return {Kind::alliance, alliance_id};
    // An NPC corporation holds unrelated pilots, so a pilot in corporation 1000125 without an
    // alliance counts as himself.
    if (corporation_id > 0 && !is_npc_corporation(corporation_id)) return {Kind::corporation, corporation_id};
    return {Kind::character, character_id};
}

// Lives within one system_summaries call: it holds the alert map by reference and the cutoff as a
// view, so both must outlive it.
class Summaries {
public:
    Summaries(const std::unordered_map<int64_t, int32_t>& alert, std::string_view cutoff, size_t kills)
        : alert_(alert), cutoff_(cutoff) {
        seen_.reserve(kills);
    }

    // The system's tally when the kill counts (first sight, in the area, in the window).
    SystemTally* counted(int64_t killmail_id, int64_t system_id, const std::string& time) {
        // The id is noted before the area and time tests, so a killmail refused here as a gank is
        // also refused if it turns up again as a fight.
        if (!seen_.insert(killmail_id).second) return nullptr;
        auto area = alert_.find(system_id);
        // A time equal to the cutoff still counts.
        if (area == alert_.end() || std::string_view(time) < cutoff_) return nullptr;
        auto [it, fresh] = tallies_.try_emplace(system_id);
        SystemTally& t = it->second;
        if (fresh) {
            t.row.system_id = system_id;
            t.row.jumps = area->second;
        }
        if (time > t.row.last) t.row.last = time;
        return &t;
    }

    // Callable on an rvalue only, because it moves the rows out of the tallies and leaves the
    // object spent.
    std::vector<SystemRow> rows() && {
        std::vector<SystemRow> out;
        out.reserve(tallies_.size());
        for (auto& [system, t] : tallies_) {
            if (!t.fights.empty()) t.row.camp = is_camp(t.fights);
            // Copied to a vector because the hash map has no order to sort; the counts serve the
            // sort and are then dropped.
            std::vector<std::pair<Group, uint64_t>> groups(t.groups.begin(), t.groups.end());
            std::ranges::sort(groups, [](const auto& a, const auto& b) {
                return a.second != b.second ? a.second > b.second : a.first.second < b.first.second;
            });
            for (const auto& [g, n] : groups) t.row.groups.push_back(g);
            std::ranges::sort(t.row.kills, [](const SystemKill& a, const SystemKill& b) {
                return a.time != b.time ? a.time > b.time : a.killmail_id > b.killmail_id;
            });
            out.push_back(std::move(t.row));
        }
        // Equal last times and distances go by system id, so notices come in a stable order.
        std::ranges::sort(out, [](const SystemRow& a, const SystemRow& b) {
            if (a.last != b.last) return a.last > b.last;
            if (a.jumps != b.jumps) return a.jumps < b.jumps;
            return a.system_id < b.system_id;
        });
        return out;
    }

private:
    const std::unordered_map<int64_t, int32_t>& alert_;
    std::string_view cutoff_;
    std::unordered_set<int64_t> seen_;
    std::unordered_map<int64_t, SystemTally> tallies_;
};

}  // namespace

std::vector<SystemRow> system_summaries(std::span<const GankKill> kills, std::span<const Concorded> concord,
                                        std::span<const Fight> fights,
                                        const std::unordered_map<int64_t, int32_t>& alert, std::string_view cutoff) {
    Summaries s(alert, cutoff, kills.size() + concord.size() + fights.size());
    std::vector<Group> distinct;
    for (const GankKill& k : kills) {
        SystemTally* t = s.counted(k.killmail_id, k.system_id, k.time);
        if (!t) continue;
        ++t->row.ganks;
        t->row.isk += k.total_value;
        t->row.kills.push_back({k.time, k.killmail_id, KillClass::gank});
        // A kill adds one per group however many of its pilots took part: five attackers from one
        // alliance raise its count by 1, not 5.
        distinct.clear();
        for (const Attacker& a : k.attackers) {
            const Group g = group_of(a.character_id, a.corporation_id, a.alliance_id);
            if (std::ranges::find(distinct, g) == distinct.end()) distinct.push_back(g);
        }
        for (const Group& g : distinct) ++t->groups[g];
    }
    for (const Concorded& c : concord) {
        SystemTally* t = s.counted(c.killmail_id, c.system_id, c.time);
        if (!t) continue;
        ++t->row.concord;
        t->row.kills.push_back({c.time, c.killmail_id, KillClass::concord});
        // The group is that of the pilot CONCORD killed, not of an attacker.
        ++t->groups[group_of(c.character_id, c.corporation_id, c.alliance_id)];
    }
    for (const Fight& f : fights) {
        SystemTally* t = s.counted(f.killmail_id, f.system_id, f.time);
        if (!t) continue;
        ++t->row.fights;
        t->row.kills.push_back({f.time, f.killmail_id, KillClass::fight});
        distinct.clear();
        // A fight carries pilot ids only, so its groups are single pilots, even those whose
        // alliance is counted from gank kills.
        for (int64_t pilot : f.attackers)
            if (std::ranges::find(distinct, Group{Kind::character, pilot}) == distinct.end())
                distinct.emplace_back(Kind::character, pilot);
        for (const Group& g : distinct) ++t->groups[g];
        t->fights.push_back(f);
    }
    return std::move(s).rows();
}

// Tries a window from each fight in time order. That is enough, as any three fights that qualify
// fall in the window opened by the earliest of them.
bool is_camp(std::span<const Fight> fights) {
    std::vector<std::pair<double, const Fight*>> timed;
    for (const Fight& f : fights)
        if (auto t = parse_esi_datetime(f.time)) timed.emplace_back(*t, &f);
    std::ranges::sort(timed, {}, &std::pair<double, const Fight*>::first);
    std::unordered_map<int64_t, size_t> on_fights;
    std::vector<int64_t> pilots;
    for (size_t i = 0; i < timed.size(); ++i) {
        // `end` stops one past the last fight in the window. With fights at 0, 900 and 1800
        // seconds all three are in; a third at 1801 would be out.
        size_t end = i;
        while (end < timed.size() && timed[end].first - timed[i].first <= kCampWindowSeconds) ++end;
        if (end - i < kCampFights) continue;
        // Counts start afresh for each window, or a fight in two overlapping windows would count
        // twice for its pilots.
        on_fights.clear();
        for (size_t j = i; j < end; ++j) {
            // Works on a copy, sorted so that unique finds the repeats: a pilot listed twice on
            // one fight must count once.
            pilots = timed[j].second->attackers;
            std::ranges::sort(pilots);
            const auto [first, last] = std::ranges::unique(pilots);
            pilots.erase(first, last);
            for (int64_t p : pilots)
                if (++on_fights[p] >= kCampFights) return true;
        }
    }
    return false;
}

}  // namespace vantrel::domain

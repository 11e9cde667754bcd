/*
 * Turns gank kills into a ranked list of pilots and that list into contact changes. rank_gankers
 * gathers one tally per pilot and makes rows of those not excluded; drop_excluded_gankers and
 * merge_manual_gankers then filter rows by affiliation and put the player's own entries first.
 * plan_contacts compares the final rows with the contacts a character has, and since room is
 * handed out in row order, the order of the rows decides who is left off. The functions share no
 * state beyond their arguments.
 */
#include "domain/gankwatch/ganker_ranking.hpp"

#include <algorithm>
#include <climits>
#include <functional>

namespace vantrel::domain {

namespace {

struct PilotTally {
    std::string_view last;   // into the kills, which outlive the ranking
    uint64_t ganks = 0;
    double isk = 0;
    int64_t corporation_id = 0;
    int64_t alliance_id = 0;
    size_t counted_on = SIZE_MAX;    // the kill last counted, to pass over a pilot listed twice on it
    std::vector<int64_t> groups;     // a pilot is seen in few groups
    std::vector<int64_t> systems;    // one entry per counted kill
};

// Ids of 0 or below mean no group and are not noted.
void note_group(std::vector<int64_t>& groups, int64_t id) {
    if (id > 0 && std::ranges::find(groups, id) == groups.end()) groups.push_back(id);
}

// An excluded NPC corporation does not shield its members; an excluded pilot id or any other
// excluded group seen on the counted period's kills does.
bool is_left_out(int64_t pilot, const PilotTally& t, const IdSet& excluded) {
    if (excluded.empty()) return false;
    if (excluded.contains(pilot)) return true;
    return std::ranges::any_of(t.groups, [&](int64_t g) { return !is_npc_corporation(g) && excluded.contains(g); });
}

// Sorts the tally's systems in place so that equal ids form runs, then counts each run. Systems 5,
// 3, 5, 2 become (2, 1), (3, 1), (5, 2), and the stable sort by count gives (5, 2), (2, 1), (3,
// 1), equal counts staying in ascending id order.
GankerRow row_of(int64_t pilot, PilotTally& t) {
    GankerRow row;
    row.last = std::string(t.last);
    std::ranges::sort(t.systems);
    for (size_t i = 0; i < t.systems.size();) {
        size_t end = i;
        while (end < t.systems.size() && t.systems[end] == t.systems[i]) ++end;
        row.systems.emplace_back(t.systems[i], end - i);
        i = end;
    }
    std::ranges::stable_sort(row.systems, std::greater<>{}, &std::pair<int64_t, uint64_t>::second);
    row.id = pilot;
    row.ganks = t.ganks;
    row.isk = t.isk;
    row.corporation_id = t.corporation_id;
    row.alliance_id = t.alliance_id;
    return row;
}

// Whether the pilot is on a copy of this killmail counted before: the same kill
// handed in twice counts once per pilot. Copies are rare, so they are looked
// through rather than kept in a set per pilot.
bool on_earlier_copy(int64_t pilot, std::span<const size_t> copies, std::span<const GankKill> kills) {
    return std::ranges::any_of(copies, [&](size_t k) {
        return std::ranges::any_of(kills[k].attackers, [&](const Attacker& a) { return a.character_id == pilot; });
    });
}

int32_t planned_standing(const GankerRow& row) {
    if (row.standing) return *row.standing;
    return row.ganks < kRedGanks ? kOrangeStanding : kRedStanding;
}

}  // namespace

// The position in tallies and pilots is the same for one character, and index leads to it. The
// kills must stay alive throughout, as the tallies view their time texts until row_of copies them.
std::vector<GankerRow> rank_gankers(std::span<const GankKill> kills, std::string_view cutoff, const IdSet& excluded) {
    std::unordered_map<int64_t, size_t> index;   // character id -> tally
    std::vector<PilotTally> tallies;
    std::vector<int64_t> pilots;
    // Killmail id -> the first counted kill with that id; an id handed in again
    // also gets the list of its copies.
    std::unordered_map<int64_t, size_t> first_copy;
    first_copy.reserve(kills.size());
    std::unordered_map<int64_t, std::vector<size_t>> copies;
    for (size_t k = 0; k < kills.size(); ++k) {
        const GankKill& kill = kills[k];
        // Times are compared as text, so kills and cutoff need the same format. A kill exactly at
        // the cutoff counts.
        if (std::string_view(kill.time) < cutoff) continue;
        std::vector<size_t>* earlier = nullptr;
        if (auto [first, fresh] = first_copy.try_emplace(kill.killmail_id, k); !fresh) {
            earlier = &copies[kill.killmail_id];
            // The list is seeded with the first kill when its id turns up a second time, so ids
            // seen once never get a list.
            if (earlier->empty()) earlier->push_back(first->second);
        }
        for (const Attacker& a : kill.attackers) {
            auto [it, fresh] = index.try_emplace(a.character_id, tallies.size());
            if (fresh) {
                tallies.emplace_back();
                pilots.push_back(a.character_id);
            }
            // Taken after emplace_back, which may move the tallies and would leave an earlier
            // reference dangling.
            PilotTally& t = tallies[it->second];
            // Groups count on every appearance: an old corporation still excludes.
            note_group(t.groups, a.corporation_id);
            note_group(t.groups, a.alliance_id);
            // The check is per pilot, not per kill: a second copy that lists pilots 1 and 2 where
            // the first had only 1 still counts for 2.
            if (t.counted_on == k || (earlier && on_earlier_copy(a.character_id, *earlier, kills))) continue;
            t.counted_on = k;
            ++t.ganks;
            t.isk += kill.total_value;
            t.systems.push_back(kill.system_id);
            // Kills may come in any order. The latest one sets the corporation and alliance, and
            // at equal times the one handled last wins. A new tally has an empty time, so its
            // first kill passes.
            if (!(std::string_view(kill.time) < t.last)) {
                t.last = kill.time;
                t.corporation_id = a.corporation_id;
                t.alliance_id = a.alliance_id;
            }
        }
        // Added after the attackers are done; earlier, the kill would be its own copy and none of
        // its pilots would count.
        if (earlier) earlier->push_back(k);
    }
    std::vector<GankerRow> rows;
    rows.reserve(tallies.size());
    for (size_t i = 0; i < tallies.size(); ++i)
        if (!is_left_out(pilots[i], tallies[i], excluded)) rows.push_back(row_of(pilots[i], tallies[i]));
    // The id settles what ganks and time leave equal, so the order does not depend on that of the
    // input.
    std::ranges::sort(rows, [](const GankerRow& a, const GankerRow& b) {
        if (a.ganks != b.ganks) return a.ganks > b.ganks;
        if (a.last != b.last) return a.last > b.last;
        return a.id < b.id;
    });
    return rows;
}

// Groups are checked for characters only; corporation and alliance rows go by their own id. A
// character without a known affiliation stays.
std::vector<GankerRow> drop_excluded_gankers(std::vector<GankerRow> rows, const IdSet& excluded,
                                             const std::unordered_map<int64_t, Affiliation>& affiliations) {
    if (excluded.empty()) return rows;
    std::erase_if(rows, [&](const GankerRow& row) {
        if (excluded.contains(row.id)) return true;
        if (row.kind != Kind::character) return false;
        auto it = affiliations.find(row.id);
        return it != affiliations.end() &&
               (excluded.contains(it->second.corporation_id) || excluded.contains(it->second.alliance_id));
    });
    return rows;
}

// Manual entries lead in the player's order, and the ranked rest follows in its own. Of two
// entries with the same id the first wins.
std::vector<GankerRow> merge_manual_gankers(std::vector<GankerRow> rows, std::span<const Manual> manual,
                                            const IdSet& excluded) {
    std::unordered_map<int64_t, size_t> ranked;
    for (size_t i = 0; i < rows.size(); ++i) ranked.emplace(rows[i].id, i);
    IdSet taken;
    std::vector<GankerRow> out;
    for (const Manual& m : manual) {
        if (m.id <= 0 || (m.kind == Kind::corporation && is_npc_corporation(m.id)) || excluded.contains(m.id) ||
            taken.contains(m.id))
            continue;
        taken.insert(m.id);
        GankerRow row;
        // Copied, because the loop below still reads the id of each ranked row to skip those
        // already taken. An entry without ganks keeps an empty row.
        if (auto it = ranked.find(m.id); it != ranked.end()) row = rows[it->second];
        row.id = m.id;
        row.kind = m.kind;
        // Just two standings come out: -10 or lower is red and anything above, -7 included, is
        // orange.
        row.standing = m.standing <= kRedStanding ? kRedStanding : kOrangeStanding;
        out.push_back(std::move(row));
    }
    for (GankerRow& row : rows)
        if (!taken.contains(row.id)) out.push_back(std::move(row));
    return out;
}

// Expects placed and others to be disjoint: an id in both would be skipped as a foreign contact
// and then land in the removals.
ContactPlan plan_contacts(std::span<const GankerRow> rows, const IdSet& placed, const IdSet& others,
                          const std::unordered_map<int64_t, int32_t>& current) {
    // Both subtractions are guarded since size_t would wrap to a huge number when the list is
    // already over its size.
    const size_t free_slots = others.size() < kContactListSize ? kContactListSize - others.size() : 0;
    const size_t room =
        std::min(free_slots > kContactSlotsKeptFree ? free_slots - kContactSlotsKeptFree : 0, kMostMarked);
    ContactPlan plan;
    IdSet wanted;
    size_t candidates = 0;
    for (const GankerRow& row : rows) {
        if (others.contains(row.id)) continue;   // a contact the watch didn't place
        // Rows already placed use up room too. With room for 2, a third candidate raises overflow
        // to 1, and since it never enters wanted, it is removed if it was placed before.
        if (candidates++ >= room) {
            ++plan.overflow;
            continue;
        }
        wanted.insert(row.id);
        const int32_t standing = planned_standing(row);
        // A placed contact that is gone from the current list is added again; one with the planned
        // standing needs no write.
        auto it = placed.contains(row.id) ? current.find(row.id) : current.end();
        if (it == current.end())
            plan.add.emplace_back(row.id, standing);
        else if (it->second != standing)
            plan.change.emplace_back(row.id, standing);
    }
    for (int64_t id : placed)
        if (!wanted.contains(id)) plan.remove.push_back(id);
    std::ranges::sort(plan.remove);
    return plan;
}

// Moves contacts with a standing above 0 from placed to others, so a plan made from the updated
// sets neither changes nor removes them.
std::vector<int64_t> release_blue_contacts(std::unordered_map<int64_t, int32_t>& current, IdSet& placed,
                                           IdSet& others) {
    std::vector<int64_t> released;
    // Ids are collected first because erasing from current inside this loop would invalidate its
    // iterator.
    for (const auto& [id, standing] : current)
        if (standing > 0 && placed.contains(id)) released.push_back(id);
    std::ranges::sort(released);
    for (int64_t id : released) {
        placed.erase(id);
        current.erase(id);
        others.insert(id);
    }
    return released;
}

}  // namespace vantrel::domain

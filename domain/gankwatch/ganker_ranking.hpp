// The ganker list and what it means for one character's contacts: gank kills
// ranked by pilot, pilots and groups left out, the player's hand-marked entries
// put in front, and the plan of contacts to add, change and remove (after the
// contacts the player turned blue are released). The watch's targets, its
// contact marking and its page work from these. Pure and never failing.
//
// Times are killmail time texts ("2024-05-01T12:34:56Z") compared as bytes, a
// text that is a prefix of another counting as earlier.
#pragma once
#include "domain/gankwatch/gank_records.hpp"
#include "domain/gankwatch/killmail_rules.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vantrel::domain {

// Standings the watch sets: one gank (or a manual entry above -10), two or more.
inline constexpr int32_t kOrangeStanding = -5;
inline constexpr int32_t kRedStanding = -10;
inline constexpr uint64_t kRedGanks = 2;
// A contact list holds 1024 entries; the watch always leaves 100 free and
// marks at most 600 on one character.
inline constexpr size_t kContactListSize = 1024;
inline constexpr size_t kContactSlotsKeptFree = 100;
inline constexpr size_t kMostMarked = 600;

// One ganker: a ranked pilot, or a manual entry of any kind.
struct GankerRow {
    std::string last;                                 // latest gank kill; empty for an unmatched manual entry
    std::vector<std::pair<int64_t, uint64_t>> systems;   // (system, kills), most first, then lower id
    std::optional<int32_t> standing;                  // a manual entry's fixed standing
    int64_t id = 0;
    uint64_t ganks = 0;                               // distinct gank kills in the window
    double isk = 0;                                   // their summed value
    int64_t corporation_id = 0;                       // on the latest of those kills
    int64_t alliance_id = 0;
    Kind kind = Kind::character;
    bool operator==(const GankerRow&) const = default;
};

// A pilot's current corporation and alliance, 0 when ESI gives none.
struct Affiliation {
    int64_t corporation_id = 0;
    int64_t alliance_id = 0;
    bool operator==(const Affiliation&) const = default;
};

// One character's planned contact changes.
struct ContactPlan {
    std::vector<std::pair<int64_t, int32_t>> add;      // ganker-list order
    std::vector<std::pair<int64_t, int32_t>> change;   // placed earlier, standing differs
    std::vector<int64_t> remove;                       // placed earlier, no longer wanted; ascending
    size_t overflow = 0;                               // gankers that didn't fit this time
    bool operator==(const ContactPlan&) const = default;
};

// One row per pilot on the kills at or after the cutoff, each kill counted once
// per pilot; a pilot whose id, or any corporation or alliance seen on his kills,
// is excluded is left out (NPC corporations never exclude). Most ganks first,
// then the later last gank, then the lower id.
std::vector<GankerRow> rank_gankers(std::span<const GankKill> kills, std::string_view cutoff, const IdSet& excluded);

// Drops rows whose id is excluded, and pilots whose current corporation or
// alliance (where known) is; the others stay as they are, in order.
std::vector<GankerRow> drop_excluded_gankers(std::vector<GankerRow> rows, const IdSet& excluded,
                                             const std::unordered_map<int64_t, Affiliation>& affiliations);

// The manual entries first (ids above 0, no NPC corporation, not excluded, each
// id once), at -10 when their standing is -10 or below and -5 otherwise, taking
// the numbers of a ranked row with the same id; then the ranked rows no manual
// entry took, in order.
std::vector<GankerRow> merge_manual_gankers(std::vector<GankerRow> rows, std::span<const Manual> manual,
                                            const IdSet& excluded);

// Plans one character's contacts from the ganker list. `placed`: the ids the
// watch put on this character's list; `others`: every other contact, never
// touched; `current`: the placed contacts found on the list, with their standing.
ContactPlan plan_contacts(std::span<const GankerRow> rows, const IdSet& placed, const IdSet& others,
                          const std::unordered_map<int64_t, int32_t>& current);

// Placed contacts the player turned blue (standing above 0) leave `placed` and
// `current` for `others`, so the watch leaves them alone; gives them ascending.
std::vector<int64_t> release_blue_contacts(std::unordered_map<int64_t, int32_t>& current, IdSet& placed,
                                           IdSet& others);

}  // namespace vantrel::domain

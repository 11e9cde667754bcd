// Colony rules of the reminders and lists: restart notices, durations in words, list
// order, shortfalls, and small set and order steps of the plan check and the planner.
// Called by the pi-restart job, the planetary pages, the plan check and the planner.
#pragma once
#include <algorithm>
#include <concepts>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace vantrel::domain {

// Any colony record the reminders and the list order work on: the pilot's
// character id and name, the planet's id and name, and when its extractors
// first stop (Unix seconds; nothing when none has a stop time).
template <class C>
concept ColonyRecord = requires(const C& c) {
    { c.character_id } -> std::convertible_to<int64_t>;
    { c.planet_id } -> std::convertible_to<int64_t>;
    { c.first_stop } -> std::convertible_to<std::optional<double>>;
    { c.pilot } -> std::convertible_to<std::string_view>;
    { c.planet } -> std::convertible_to<std::string_view>;
};

// "{character_id}:{planet_id}", the key of the reminder state.
std::string colony_key(int64_t character_id, int64_t planet_id);

// The notices already shown for one colony: the stop time they refer to and the
// stage reached (0 none, 1 "stops soon", 2 "has stopped").
struct Toasted {
    double first_stop = 0;
    uint8_t stage = 0;
    bool operator==(const Toasted&) const = default;
};
using ToastedMap = std::unordered_map<std::string, Toasted>;

struct Reminder {
    size_t position = 0;   // of the colony in the list given
    bool stopped = false;  // false: it stops within the lead time
    bool operator==(const Reminder&) const = default;
};

// One colony's step of the reminders: its stop time against now and the lead,
// moving `entry` (the stored notice state, already matched to the stop time)
// on; the reminder to give, if any.
std::optional<bool> restart_reminder_step(double first_stop, double now, double lead_seconds, Toasted& entry);

// Each colony is reminded once before its extractors stop and once when they
// have; a new stop time starts it over. `toasted` is replaced by the state for
// the colonies given (those without a stop time fall out of it).
template <ColonyRecord C>
std::vector<Reminder> pi_restart_reminders(std::span<const C> colonies, double now, double lead_seconds,
                                           ToastedMap& toasted) {
    std::vector<Reminder> out;
    ToastedMap next;
    for (size_t i = 0; i < colonies.size(); ++i) {
        const std::optional<double> stop = colonies[i].first_stop;
        if (!stop) continue;
        std::string key = colony_key(colonies[i].character_id, colonies[i].planet_id);
        Toasted entry{*stop, 0};
        // A stop time that moved, or one that is not a number, starts over.
        if (auto it = toasted.find(key); it != toasted.end() && it->second.first_stop == *stop) entry = it->second;
        if (auto stopped = restart_reminder_step(*stop, now, lead_seconds, entry)) out.push_back({i, *stopped});
        next.insert_or_assign(std::move(key), entry);
    }
    toasted = std::move(next);
    return out;
}

// The lead time of the reminders from the "restart_lead_hours" setting: at most
// 72 hours, and 6 hours when the setting is missing or not above 0.
double restart_lead_seconds(std::optional<double> hours);

// "{d} d {h} h", "{h} h {m} min", "{m} min" and their shorter forms, from
// seconds rounded to whole minutes (below 0 and NaN count 0).
std::string format_duration_minutes(double seconds);

// Orders colonies (stable) by first stop, soonest first and those without one
// last, then by pilot name and planet name as bytes. A stop time that is not a
// number sorts with the colonies without one.
template <ColonyRecord C>
void order_colonies(std::vector<C>& colonies);

struct NeedLine {
    std::string name;
    int64_t quantity = 0;
};
struct ShortfallRow {
    std::string name;
    int64_t needed = 0;
    int64_t on_hand = 0;
    int64_t short_by = 0;   // needed - on hand when more is needed, else 0
    bool operator==(const ShortfallRow&) const = default;
};
// One row per name of `names` (the caller's distinct names, in its order).
std::vector<ShortfallRow> shortfall_rows(std::span<const std::string> names, std::span<const NeedLine> needs,
                                         const std::map<std::string, int64_t, std::less<>>& on_hand);

// The positions 0 .. n-1 ordered (stable) by the key each one indexes.
std::vector<size_t> order_by_key_positions(std::span<const uint64_t> keys);

// The linked ids of the listed ids that the allowed set holds, ascending.
std::set<int64_t> linked_ids_in_set(std::span<const int64_t> ids,
                                    const std::unordered_map<int64_t, std::vector<int64_t>>& links,
                                    const std::unordered_set<int64_t>& allowed);

// True when any finding of a colony check is of code 5 or below: the ones the
// page marks as faults.
bool colony_check_has_fault(std::span<const uint32_t> finding_codes);

// A record ordered by the earliest place any of its ids takes in a reference
// list (records with none of them last), then by a signed tie-break.
struct ReferenceKey {
    std::span<const int64_t> ids;
    int64_t tie = 0;
};
bool order_by_reference_position(const ReferenceKey& a, const ReferenceKey& b, std::span<const int64_t> reference);

// ---- template bodies ----

namespace detail {
// Stop times sort soonest first; none, and a stop time that is not a number, last.
bool stop_before(std::optional<double> a, std::optional<double> b);
bool stop_equal(std::optional<double> a, std::optional<double> b);
}  // namespace detail

template <ColonyRecord C>
void order_colonies(std::vector<C>& colonies) {
    std::ranges::stable_sort(colonies, [](const C& a, const C& b) {
        if (!detail::stop_equal(a.first_stop, b.first_stop)) return detail::stop_before(a.first_stop, b.first_stop);
        const std::string_view ap = a.pilot, bp = b.pilot;
        if (ap != bp) return ap < bp;
        return std::string_view(a.planet) < std::string_view(b.planet);
    });
}

}  // namespace vantrel::domain

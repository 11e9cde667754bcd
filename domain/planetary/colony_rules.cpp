/*
 * Decides which restart notice a colony is due, puts durations into words, and orders or tallies
 * the rows of the lists. The functions keep no state of their own: the notice stage lives in the
 * Toasted entry that the caller passes in and stores again. Where a stop time or a reference
 * position is missing, a largest value takes its place, so those records sort last.
 */
#include "domain/planetary/colony_rules.hpp"

#include "domain/planetary/pi_numbers.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace vantrel::domain {

namespace {

// In seconds, while the cap below is in hours and is converted after the minimum is taken.
constexpr double kDefaultLeadSeconds = 6 * 3600;
constexpr double kLongestLeadHours = 72;

// A stop time as a sort key: none and NaN count as +inf, the one place they sort.
double stop_key(std::optional<double> stop) {
    // NaN compares false with everything, itself included, which would break the strict weak
    // ordering that stable_sort in order_colonies relies on.
    if (!stop || std::isnan(*stop)) return std::numeric_limits<double>::infinity();
    return *stop;
}

}  // namespace

std::string colony_key(int64_t character_id, int64_t planet_id) { return fmt::format("{}:{}", character_id, planet_id); }

// The stage only rises, so each notice comes once: with a lead of 21600, a stop at 100000 gives
// false at 80000 (20000 left, stage 1) and true at 100000 (stage 2). A colony first seen after its
// stop goes straight from 0 to 2. A NaN stop fails both comparisons and leaves the entry as it
// was.
std::optional<bool> restart_reminder_step(double first_stop, double now, double lead_seconds, Toasted& entry) {
    const double left = first_stop - now;
    if (left <= 0) {
        if (entry.stage >= 2) return std::nullopt;
        entry.stage = 2;
        return true;
    }
    if (left <= lead_seconds) {
        if (entry.stage != 0) return std::nullopt;
        entry.stage = 1;
        return false;
    }
    return std::nullopt;
}

double restart_lead_seconds(std::optional<double> hours) {
    // The negated comparison catches NaN as well as 0 and below.
    if (!hours || !(*hours > 0)) return kDefaultLeadSeconds;
    return std::min(*hours, kLongestLeadHours) * 3600;
}

std::string format_duration_minutes(double seconds) {
    // Rounding comes before the split, so 3599 seconds becomes 60 minutes and reads "1 h". From a
    // day up the minutes are dropped: 1505 minutes reads "1 d 1 h".
    const int64_t m = std::max<int64_t>(round_i64(seconds / 60), 0);
    const int64_t days = m / 1440;
    const int64_t hours = m / 60 - days * 24;
    const int64_t minutes = m % 60;
    if (m >= 1440) return hours == 0 ? fmt::format("{} d", days) : fmt::format("{} d {} h", days, hours);
    if (hours == 0) return fmt::format("{} min", minutes);
    return minutes == 0 ? fmt::format("{} h", hours) : fmt::format("{} h {} min", hours, minutes);
}

namespace detail {
bool stop_before(std::optional<double> a, std::optional<double> b) { return stop_key(a) < stop_key(b); }
bool stop_equal(std::optional<double> a, std::optional<double> b) { return stop_key(a) == stop_key(b); }
}  // namespace detail

std::vector<ShortfallRow> shortfall_rows(std::span<const std::string> names, std::span<const NeedLine> needs,
                                         const std::map<std::string, int64_t, std::less<>>& on_hand) {
    // The keys view the names inside `needs`, which outlives this map. Lines sharing a name add
    // up: 40 and 25 against 50 on hand give a short_by of 15.
    std::map<std::string_view, int64_t, std::less<>> needed;
    for (const NeedLine& n : needs) needed[n.name] += n.quantity;
    std::vector<ShortfallRow> out;
    out.reserve(names.size());
    for (const std::string& name : names) {
        ShortfallRow row{name};
        if (auto it = needed.find(name); it != needed.end()) row.needed = it->second;
        if (auto it = on_hand.find(name); it != on_hand.end()) row.on_hand = it->second;
        row.short_by = row.needed > row.on_hand ? row.needed - row.on_hand : 0;
        out.push_back(std::move(row));
    }
    return out;
}

std::vector<size_t> order_by_key_positions(std::span<const uint64_t> keys) {
    std::vector<size_t> out(keys.size());
    std::iota(out.begin(), out.end(), size_t{0});
    // Sorts the positions and leaves the keys in place: keys 30, 10, 30 give 1, 0, 2.
    std::ranges::stable_sort(out, [&](size_t a, size_t b) { return keys[a] < keys[b]; });
    return out;
}

std::set<int64_t> linked_ids_in_set(std::span<const int64_t> ids,
                                    const std::unordered_map<int64_t, std::vector<int64_t>>& links,
                                    const std::unordered_set<int64_t>& allowed) {
    std::set<int64_t> out;
    for (int64_t id : ids) {
        auto it = links.find(id);
        if (it == links.end()) continue;
        for (int64_t linked : it->second)
            if (allowed.contains(linked)) out.insert(linked);
    }
    return out;
}

bool colony_check_has_fault(std::span<const uint32_t> finding_codes) {
    return std::ranges::any_of(finding_codes, [](uint32_t code) { return code <= 5; });
}

bool order_by_reference_position(const ReferenceKey& a, const ReferenceKey& b, std::span<const int64_t> reference) {
    auto position = [&](std::span<const int64_t> ids) {
        // Stays at the maximum when no id is listed. With reference 7, 3, 9 the ids 9 and 3 give
        // position 1, the smaller of 2 and 1.
        uint64_t best = std::numeric_limits<uint64_t>::max();
        for (int64_t id : ids) {
            auto it = std::ranges::find(reference, id);
            if (it != reference.end()) best = std::min<uint64_t>(best, static_cast<uint64_t>(it - reference.begin()));
        }
        return best;
    };
    const uint64_t pa = position(a.ids), pb = position(b.ids);
    if (pa != pb) return pa < pb;
    return a.tie < b.tie;
}

}  // namespace vantrel::domain

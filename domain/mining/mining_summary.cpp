/*
 * Walks the ledger once to fill the day, ore and pilot totals, then cuts the recent ticks into
 * runs twice: for all pilots together and for each pilot alone. Ledger sums go by date text, rates
 * by seconds before `now`, so the two kinds of window need not line up. The pilot table must have
 * been through both passes before its rows are moved out and sorted.
 */
#include "domain/mining/mining_summary.hpp"

#include "base/utf8.hpp"

#include <algorithm>
#include <compare>

namespace vantrel::domain {

namespace {

// Adds to `value` and `hours` without resetting them. Kept apart, they weight runs by length: 10
// ISK in 0.5 hours and 10 in 1.5 make 20 over 2 hours, so 10 an hour, not the mean of the two
// rates.
void add_rate(const std::vector<MiningSession>& sessions, double since, double& value, double& hours) {
    for (const auto& s : sessions_ended_since(sessions, since)) {
        value += s.rate_value;
        hours += s.rate_seconds / 3600;
    }
}

}  // namespace

bool mining_summary_order(double a_amount, std::string_view a_name, double b_amount, std::string_view b_name) {
    const auto by_amount = std::strong_order(a_amount, b_amount);
    if (by_amount != std::strong_ordering::equal) return by_amount == std::strong_ordering::greater;
    return lower_case(a_name) < lower_case(b_name);
}

MiningHistory summarise_mining_ledger(std::span<const MiningLedgerRow> ledger, std::span<const MiningTick> ticks,
                                      std::span<const MiningPilot> pilots, const UnitValues& values,
                                      const std::unordered_map<int64_t, std::string>& names, std::string_view today,
                                      double now, std::optional<double> first_check) {
    MiningHistory h;
    h.first_check = first_check;
    // Both ends count: six days back plus today are seven days, 29 plus today are thirty. For
    // 2024-03-05 the bounds are 2024-02-28 and 2024-02-05.
    const std::string d7 = date_add_days(today, -6).value_or(std::string(today));
    const std::string d30 = date_add_days(today, -29).value_or(std::string(today));
    auto table = mining_pilot_rows(pilots);

    std::unordered_map<std::string, double> by_date;
    std::unordered_map<int64_t, OreTotal> by_type;
    for (const auto& row : ledger) {
        auto unit = values.find(row.type_id);
        const double value = static_cast<double>(row.quantity) * (unit == values.end() ? 0 : unit->second);
        auto pilot = table.find(row.character_id);
        // Null for a character who isn't among the pilots: the row still counts in the overall,
        // day and ore totals but in no pilot's.
        PilotMining* p = pilot == table.end() ? nullptr : &pilot->second;
        // Must stay ahead of the 30-day cut, or a pilot with only older rows would show no last
        // date. Comparing text works because zero-padded YYYY-MM-DD sorts by date.
        if (p && row.date > p->last_date) p->last_date = row.date;
        if (row.date < d30) continue;
        by_date[row.date] += value;
        auto& ore = by_type[row.type_id];
        ore.quantity += row.quantity;
        ore.value += value;
        h.month += value;
        if (p) p->month += value;
        if (row.date >= d7) {
            h.week += value;
            if (p) p->week += value;
        }
        if (row.date == today) {
            h.today += value;
            if (p) p->today += value;
        }
    }
    h.days = mining_day_series(today, by_date);

    h.ores = mining_ore_rows(by_type, names, values);
    std::stable_sort(h.ores.begin(), h.ores.end(), [](const OreMining& a, const OreMining& b) {
        return std::strong_order(a.value, b.value) == std::strong_ordering::greater;
    });

    const auto window = ticks_in_window(ticks, now);
    const auto sessions = mining_sessions(window, values, kMiningGapSeconds);
    add_rate(sessions, now - kMiningWeekSeconds, h.rate_value, h.rate_hours);
    h.sessions = sessions_newest_first(sessions);
    // The newest run is current while its last tick is no older than the gap that splits runs, so
    // a tick seen right now would still join it.
    if (!h.sessions.empty() && now - h.sessions.front().end <= kMiningGapSeconds) h.current = h.sessions.front();

    for (auto& [id, p] : table) {
        // Runs are cut afresh from the pilot's own ticks. In the joint runs another pilot's ticks
        // can bridge a pause, so the pilots' hours need not add up to the overall hours.
        const auto own = mining_sessions(ticks_of_pilot(window, id), values, kMiningGapSeconds);
        add_rate(own, now - kMiningWeekSeconds, p.rate_value, p.rate_hours);
        h.pilots.push_back(std::move(p));
    }
    std::stable_sort(h.pilots.begin(), h.pilots.end(), [](const PilotMining& a, const PilotMining& b) {
        return mining_summary_order(a.month, a.name, b.month, b.name);
    });
    return h;
}

}  // namespace vantrel::domain

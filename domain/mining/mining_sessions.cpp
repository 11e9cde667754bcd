/*
 * Orders ticks by time, cuts them into runs where the pause is too long, and sums each run's worth
 * and rate. Around that sit a date shift, filters over ticks and runs, and builders for the day,
 * ore and pilot rows. The functions share no state and hand back new containers, so callers can
 * chain them. The run functions depend on time order: mining_sessions sorts first, and
 * summarise_mining_session and sessions_newest_first rely on it.
 */
#include "domain/mining/mining_sessions.hpp"

#include "base/ascii.hpp"
#include "domain/finance/list_rules.hpp"
#include "domain/trade/dates.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <compare>

namespace vantrel::domain {

namespace {

// Rounds towards minus infinity, where C++ division truncates towards zero: floor_div(-1, 12) is
// -1, not 0. date_add_days needs that for month 0; `b` must not be 0.
int64_t floor_div(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

// Reads the parts at fixed positions (0, 5 and 8), so the separators aren't looked at and text
// past the tenth character, such as a time, is ignored.
std::expected<std::string, std::string> date_add_days(std::string_view date, int32_t days) {
    if (date.size() < 10) return std::unexpected(std::string("expected YYYY-MM-DD"));
    auto year = parse_decimal_i64(date.substr(0, 4));
    if (!year) return std::unexpected(std::string("year"));
    auto month = parse_decimal_i64(date.substr(5, 2));
    if (!month) return std::unexpected(std::string("month"));
    auto day = parse_decimal_i64(date.substr(8, 2));
    if (!day) return std::unexpected(std::string("day"));
    // A month outside 1..12 carries into the year, a day outside the month into the
    // next: the text is only ever counted in days.
    const int64_t y = *year + floor_div(*month - 1, 12);
    // Month 13 becomes month 1 of the next year (12 / 12 carries 1); month 0 becomes month 12 of
    // the year before (the carry is -1).
    const int64_t m = *month - 1 - floor_div(*month - 1, 12) * 12 + 1;
    // Four-digit years and a 32-bit day count lie far inside what the seconds hold.
    return date_text(*civil_seconds(y, m, *day + days));
}

MiningSession summarise_mining_session(std::span<const MiningTick> run, const UnitValues& values) {
    MiningSession s;
    if (run.empty()) return s;
    std::vector<double> times;
    // Collects the distinct check times. Only the last one is compared, so equal times must be
    // neighbours, which the time order of the run guarantees.
    for (const auto& t : run)
        if (times.empty() || std::strong_order(times.back(), t.ts) != std::strong_ordering::equal)
            times.push_back(t.ts);
    s.start = times.front();
    s.end = times.back();
    // With checks at 0, 600 and 1200 the rate ends at 600 and covers 600 seconds. With one or two
    // checks it ends at the start, so no tick passes the test below and both rate fields stay 0.
    const double rate_end = times.size() >= 3 ? times[times.size() - 2] : s.start;
    for (const auto& t : run) {
        auto it = values.find(t.type_id);
        const double v = (it == values.end() ? 0 : it->second) * static_cast<double>(t.quantity);
        s.value += v;
        s.by_pilot[t.character_id] += v;
        // A tick seen at the start is left out, as its ore was mined before the run's clock began.
        // With a start of 1000, a tick at 1600 with span 650 reaches back to 950 and counts; with
        // span 700 it reaches 900, below the limit of 940, and doesn't.
        if (s.start < t.ts && t.ts <= rate_end && t.ts - t.span >= s.start - 60) s.rate_value += v;
    }
    s.rate_seconds = rate_end - s.start;
    return s;
}

std::vector<MiningSession> mining_sessions(std::span<const MiningTick> ticks, const UnitValues& values, double gap) {
    std::vector<MiningTick> sorted(ticks.begin(), ticks.end());
    // strong_order ranks every double, NaN included, so the comparator stays a valid ordering
    // where a plain `<` would not. The stable sort keeps ticks of one time in input order.
    std::stable_sort(sorted.begin(), sorted.end(), [](const MiningTick& a, const MiningTick& b) {
        return std::strong_order(a.ts, b.ts) == std::strong_ordering::less;
    });
    std::vector<MiningSession> out;
    size_t begin = 0;
    // `i` goes one past the last tick so that the final run is closed by the same code. With a gap
    // of 1800, times 0, 1800 and 3601 give two runs: a pause of exactly the gap doesn't split,
    // 1801 does.
    for (size_t i = 1; i <= sorted.size(); ++i) {
        if (i < sorted.size() && !(sorted[i].ts - sorted[i - 1].ts > gap)) continue;
        if (i > begin)
            out.push_back(summarise_mining_session(std::span<const MiningTick>(sorted).subspan(begin, i - begin), values));
        begin = i;
    }
    return out;
}

std::vector<MiningTick> ticks_in_window(std::span<const MiningTick> ticks, double now) {
    std::vector<MiningTick> out;
    for (const auto& t : ticks)
        if (t.ts >= now - kMiningWindowSeconds) out.push_back(t);
    return out;
}

std::vector<MiningTick> ticks_of_pilot(std::span<const MiningTick> ticks, int64_t character_id) {
    std::vector<MiningTick> out;
    for (const auto& t : ticks)
        if (t.character_id == character_id) out.push_back(t);
    return out;
}

// Judged by the end alone: a run that began before `since` but ended after it is kept whole.
std::vector<MiningSession> sessions_ended_since(std::span<const MiningSession> sessions, double since) {
    std::vector<MiningSession> out;
    for (const auto& s : sessions)
        if (s.end >= since) out.push_back(s);
    return out;
}

// Reverses without sorting, so the input must be oldest first, as mining_sessions returns it.
std::vector<MiningSession> sessions_newest_first(std::vector<MiningSession> sessions) {
    std::reverse(sessions.begin(), sessions.end());
    return sessions;
}

std::vector<MiningDay> mining_day_series(std::string_view today,
                                         const std::unordered_map<std::string, double>& by_date) {
    std::vector<MiningDay> out;
    out.reserve(30);
    // j = 0 is 29 days before `today` and j = 29 is `today` itself. If `today` doesn't read, the
    // series still has 30 entries, their dates empty.
    for (int32_t j = 0; j < 30; ++j) {
        std::string date = date_add_days(today, j - 29).value_or(std::string());
        auto it = by_date.find(date);
        out.push_back({std::move(date), it == by_date.end() ? 0 : it->second});
    }
    return out;
}

std::vector<OreMining> mining_ore_rows(const std::unordered_map<int64_t, OreTotal>& totals,
                                       const std::unordered_map<int64_t, std::string>& names,
                                       const UnitValues& values) {
    std::vector<OreMining> out;
    out.reserve(totals.size());
    for (const auto& [id, total] : totals) {
        OreMining row;
        auto name = names.find(id);
        row.name = name == names.end() ? fmt::format("Type {}", id) : name->second;
        row.type_id = id;
        row.quantity = total.quantity;
        row.value = total.value;
        // Left unset without a known value, which keeps an unpriced ore apart from one priced at
        // 0.
        if (auto v = values.find(id); v != values.end()) row.unit_value = v->second;
        out.push_back(std::move(row));
    }
    return out;
}

// The map's order by id carries through to the summary, where it settles ties between pilots.
std::map<int64_t, PilotMining> mining_pilot_rows(std::span<const MiningPilot> pilots) {
    std::map<int64_t, PilotMining> out;
    for (const auto& p : pilots) {
        PilotMining row;
        row.name = p.name;
        row.account = p.account.empty() ? std::string(kUnassigned) : p.account;
        row.character_id = p.character_id;
        row.mining_scope = std::find(p.scopes.begin(), p.scopes.end(), kMiningScope) != p.scopes.end();
        out.insert_or_assign(p.character_id, std::move(row));
    }
    return out;
}

}  // namespace vantrel::domain

/*
 * Turns a series of daily prices and a list of wallet transactions into one filled PlexAdvice.
 * plex_cycle_advice drives it: it filters and sorts the history, copies the averages into a price
 * vector, and hands both to the timing, backtest and cycle helpers, which rely on row k of one
 * matching row k of the other. The lots still open and the combined fee then set the sell target.
 * choose_call reads those finished figures, and advice_lines reads them together with the chosen
 * call, so these two run last and in that order. The helpers keep no state between calls.
 */
#include "domain/plex/plex_advice.hpp"

#include "domain/trade/dates.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <map>

namespace vantrel::domain {

namespace {

struct DateParts {
    int64_t year = 0;
    uint32_t month = 0, day = 0;
};

template <class T>
bool read_whole(std::string_view text, T& out) {
    // The end check rejects a number followed by anything else: "7a" would otherwise read as 7.
    if (text.empty()) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc{} && end == text.data() + text.size();
}

// Read by position, as the archive writes them: year in 0-3, month 5-6, day 8-9.
std::optional<DateParts> parse_date_parts(std::string_view text) {
    // Characters past the tenth are not looked at, so a date followed by a time reads as its day.
    if (text.size() < 10) return std::nullopt;
    DateParts p;
    std::string_view year = text.substr(0, 4);
    bool negative = false;
    // from_chars takes no plus sign, so the sign is stripped here for both cases and put back as a
    // negation below.
    if (year.front() == '+' || year.front() == '-') {
        negative = year.front() == '-';
        year.remove_prefix(1);
    }
    if (!read_whole(year, p.year)) return std::nullopt;
    if (negative) p.year = -p.year;
    if (!read_whole(text.substr(5, 2), p.month) || !read_whole(text.substr(8, 2), p.day)) return std::nullopt;
    return p;
}

// A month outside 1 to 12 would index past the month names, and a day outside
// 1 to 31 fits no part of the month: such a row is no usable history.
bool date_is_usable(std::string_view text) {
    const auto p = parse_date_parts(text);
    return p && p->month >= 1 && p->month <= 12 && p->day >= 1 && p->day <= 31;
}

// Whole days for an already split date, or nothing when the text or the calendar conversion fails.
// Differences between two results are what date_days_between returns.
std::optional<int64_t> civil_days(std::string_view text) {
    const auto p = parse_date_parts(text);
    if (!p) return std::nullopt;
    const auto seconds = civil_seconds(p->year, p->month, p->day);
    if (!seconds) return std::nullopt;
    return *seconds / 86'400;
}

// An empty span gives NaN rather than 0, so a missing mean can't pass for a price;
// larger_unless_nan and the buy_below step test for it.
double mean_of(std::span<const double> v) {
    if (v.empty()) return std::nan("");
    double sum = 0;
    for (double x : v) sum += x;
    return sum / static_cast<double>(v.size());
}

// Interpolates between the two sorted values around position q * (size - 1). For 10, 20, 30, 40
// and q = 0.25 the position is 0.75, which gives 10 + 0.75 * 10 = 17.5. The input stays unsorted
// because its order is the date order that the other helpers need.
double price_quantile(std::span<const double> values, double q) {
    if (values.empty()) return 0;
    std::vector<double> v(values.begin(), values.end());
    // Plain < is no valid sort order once a NaN is among the values; strong_order ranks every
    // double.
    std::ranges::sort(v, [](double a, double b) { return std::strong_order(a, b) < 0; });
    const double pos = q * static_cast<double>(v.size() - 1);
    const auto lo = static_cast<size_t>(std::floor(pos));
    // Keeps the upper neighbour inside the vector when the position falls on the last value, as
    // with q = 1 or a single price.
    const size_t hi = std::min(lo + 1, v.size() - 1);
    return v[lo] + (pos - static_cast<double>(lo)) * (v[hi] - v[lo]);
}

// The larger of the two, the first when the second is not a number.
double larger_unless_nan(double a, double b) { return std::isnan(b) ? a : std::max(a, b); }

// How far row k lies above or below the mean of the 2h + 1 rows centred on it, as a fraction.
// Dividing by the local mean lets days from dear and cheap periods be averaged together. Rows with
// fewer than h neighbours on either side give nothing; testing k < h first also keeps k - h from
// wrapping around.
std::optional<double> centred_deviation(std::span<const double> prices, size_t k, size_t h) {
    if (k < h || k + h >= prices.size()) return std::nullopt;
    return prices[k] / mean_of(prices.subspan(k - h, 2 * h + 1)) - 1;
}

struct Timing {
    std::vector<TimingRow> weekday_rows, month_part_rows;
    std::vector<PlexMonthRow> month_rows;
};

// Monday is index 0; the weekday arithmetic in plex_timing depends on this order.
constexpr std::array<std::string_view, 7> kWeekdays = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
constexpr std::array<std::string_view, 3> kMonthParts = {"1st-10th", "11th-20th", "21st-end"};

// Sorts each day's deviation into a weekday and a month part, and its raw price into a month, in
// one pass. Expects days and prices of equal length and dates that passed date_is_usable, since
// the parsed date is dereferenced unchecked.
Timing plex_timing(std::span<const PlexPriceDay> days, std::span<const double> prices) {
    std::array<std::vector<double>, 7> by_weekday;
    std::array<std::vector<double>, 3> by_part;
    std::map<YearMonth, std::vector<double>> by_month;
    for (size_t k = 0; k < days.size(); ++k) {
        const auto parts = *parse_date_parts(days[k].date);   // only usable dates reach here
        const int64_t since_epoch = civil_days(days[k].date).value_or(0);
        // Day 0, 1 January 1970, was a Thursday, index 3, hence the + 3. The inner + 7 lifts the
        // negative remainder of earlier dates: day -1 gives 6, then (6 + 3) % 7 = 2, a Wednesday.
        const auto weekday = static_cast<size_t>((((since_epoch % 7) + 7) % 7 + 3) % 7);
        // Seven rows hold each weekday once when no day is missing, so the mean carries no weekday
        // pattern of its own.
        if (auto d = centred_deviation(prices, k, 3)) by_weekday[weekday].push_back(*d);
        const size_t part = parts.day <= 10 ? 0 : parts.day <= 20 ? 1 : 2;
        // The wider window of 31 rows spans about a month. With exactly 30 rows no day has 15
        // neighbours on both sides, so the month parts stay empty.
        if (auto d = centred_deviation(prices, k, 15)) by_part[part].push_back(*d);
        by_month[{static_cast<int32_t>(parts.year), static_cast<int32_t>(parts.month)}].push_back(prices[k]);
    }
    Timing t;
    // Weekdays without a deviation get no row, so readers must go by a row's name and not by its
    // position.
    for (size_t w = 0; w < 7; ++w)
        if (!by_weekday[w].empty()) t.weekday_rows.push_back({std::string(kWeekdays[w]), mean_of(by_weekday[w]) * 100});
    for (size_t p = 0; p < 3; ++p)
        if (!by_part[p].empty()) t.month_part_rows.push_back({std::string(kMonthParts[p]), mean_of(by_part[p]) * 100});
    std::vector<YearMonth> keys;
    for (const auto& [key, _] : by_month) keys.push_back(key);
    t.month_rows = plex_month_rows(keys, by_month, mean_of(prices));
    return t;
}

// Finds the swings larger than the fee. A high becomes a turn once the smoothed price has dropped
// by the fee fraction below it, a low once the price has risen by it. With a fee of 5% and
// smoothed prices 100, 110, 104, 98, the 110 confirms the low at 100, and the 104, below 110 *
// 0.95 = 104.5, confirms the high. That leaves one finished rise and an open fall running to 98.
PlexCycle plex_cycle(std::span<const PlexPriceDay> days, std::span<const double> prices, double fee) {
    PlexCycle cycle;
    cycle.threshold_pct = 100 * fee;
    const size_t n = prices.size();
    if (n <= 1) return cycle;
    std::vector<double> s(n);
    // Averages up to three rows on each side, fewer at the ends: row 0 uses rows 0 to 3. This
    // keeps a single odd day from making a turn.
    for (size_t j = 0; j < n; ++j) {
        const size_t from = j >= 3 ? j - 3 : 0;
        const size_t to = std::min(n - 1, j + 3);
        s[j] = mean_of(prices.subspan(from, to - from + 1));
    }
    enum class Direction { None, Up, Down };
    struct Turn {
        size_t at;
        bool high;
    };
    std::vector<Turn> turns;
    // Indexes of the highest and lowest smoothed price seen since the search for each was last
    // restarted.
    size_t hi = 0, lo = 0;
    Direction dir = Direction::None;
    for (size_t i = 0; i < n; ++i) {
        if (s[i] > s[hi]) hi = i;
        if (s[i] < s[lo]) lo = i;
        if (dir != Direction::Down) {
            if (s[i] <= s[hi] * (1 - fee)) {
                turns.push_back({hi, true});
                dir = Direction::Down;
                // The search for the next low starts at this day; a low from before the high would
                // give a leg running backwards in time.
                lo = i;
                continue;
            }
            // While rising, another low can't be confirmed, which is what makes highs and lows
            // alternate.
            if (dir == Direction::Up) continue;
        }
        if (s[i] >= s[lo] * (1 + fee)) {
            turns.push_back({lo, false});
            dir = Direction::Up;
            hi = i;
        }
    }
    // The starting turn names the leg: from a high it is a fall, from a low a rise. Both prices
    // are the smoothed ones, not the day's average.
    const auto leg = [&](const Turn& a, size_t b, bool open) {
        return PriceLeg{a.high ? "fall" : "rise", days[a.at].date, days[b].date, s[a.at], s[b], open};
    };
    // Written as t + 1 < size because size - 1 would wrap around when there are no turns.
    for (size_t t = 0; t + 1 < turns.size(); ++t) cycle.legs.push_back(leg(turns[t], turns[t + 1].at, false));
    // The open leg runs to the last day, whether or not that day is the extreme so far.
    if (!turns.empty()) cycle.current = leg(turns.back(), n - 1, true);
    return cycle;
}

// Averages the finished legs alone; the running one would pull the figure down because its end
// isn't known yet.
std::optional<double> leg_mean_days(const PlexCycle& cycle, std::string_view kind) {
    double sum = 0;
    size_t count = 0;
    for (const auto& l : cycle.legs)
        if (l.kind == kind) {
            sum += static_cast<double>(date_days_between(l.from_date, l.to_date));
            ++count;
        }
    if (count == 0) return std::nullopt;
    return sum / static_cast<double>(count);
}

// A plain mean of the legs' percentages, not compounded. It is empty in the same cases as
// leg_mean_days, so a caller that has checked one may dereference the other.
std::optional<double> leg_mean_pct(const PlexCycle& cycle, std::string_view kind) {
    double sum = 0;
    size_t count = 0;
    for (const auto& l : cycle.legs)
        if (l.kind == kind) {
            sum += (l.to_price / l.from_price - 1) * 100;
            ++count;
        }
    if (count == 0) return std::nullopt;
    return sum / static_cast<double>(count);
}

// The share of `window` below `price`, equal prices counting half.
double rank_in(std::span<const double> window, double price) {
    // For 1, 2, 2, 3 and a price of 2 this adds 1 + 0.5 + 0.5 and gives 0.5. The window must not
    // be empty, as the sum is divided by its size.
    double below = 0;
    for (double x : window) below += x < price ? 1.0 : x == price ? 0.5 : 0.0;
    return below / static_cast<double>(window.size());
}

// The first 180 rows serve as price history, so the first possible purchase has a window to be
// ranked in.
constexpr size_t kBacktestStart = 180;
constexpr size_t kYearDays = 365;

// Replays the buying and selling rule one day at a time with at most one holding. Each decision
// sees that day's price and earlier ones, never later ones. With 180 rows or fewer the results
// stay 0 and just the number of days is filled in.
PlexBacktest plex_backtest(std::span<const PlexPriceDay> days, std::span<const double> p, double fee) {
    PlexBacktest bt;
    const size_t n = p.size();
    bt.days = n;
    if (n < kBacktestStart + 1) return bt;
    double g = 1;
    bool holding = false;
    double buy_price = 0, target = 0;
    size_t bought_on = 0;
    for (size_t k = kBacktestStart; k < n; ++k) {
        if (!holding) {
            // The rows before day k, up to 365 of them, without k itself: at k = 180 these are
            // rows 0 to 179.
            const auto window = p.subspan(k - std::min(k, kYearDays), std::min(k, kYearDays));
            const double m90 = mean_of(p.subspan(k - std::min<size_t>(k, 90), std::min<size_t>(k, 90)));
            if (rank_in(window, p[k]) <= 0.3 && m90 >= p[k]) {
                holding = true;
                buy_price = p[k];
                bought_on = k;
                // Fixed on the day of purchase and not moved afterwards. It is at least the fee
                // plus 5 points above the price paid: bought at 100 with a fee of 0.05, the target
                // is 110 or more.
                target = larger_unless_nan(price_quantile(window, 0.75), (1 + fee + 0.05) * p[k]);
                bt.trades.push_back({days[k].date, p[k], std::nullopt, std::nullopt, ""});
            }
            continue;
        }
        // The holding time counts rows, which equals days when the history has no gaps.
        if (k - bought_on >= kYearDays || p[k] >= target) {
            auto& trade = bt.trades.back();
            trade.sell_price = p[k];
            trade.sell_date = days[k].date;
            // When the year is up on a day that also reaches the target, the target is given as
            // the reason.
            trade.reason = p[k] >= target ? "target" : "held a year";
            // Gains compound from trade to trade. The fee covers both sides of a trade, so it is
            // divided out once, here: 100 to 120 with a fee of 0.05 multiplies g by 1.2 / 1.05,
            // about 1.143.
            g = g * (p[k] / buy_price) / (1 + fee);
            holding = false;
        }
    }
    // A holding still open at the end is valued as if sold on the last day, while its trade keeps
    // an empty sell price and date.
    if (holding) g = g * (p[n - 1] / buy_price) / (1 + fee);
    bt.strategy_pct = (g - 1) * 100;
    // Buys on the first day the strategy could and sells on the last, with one fee, so the two
    // percentages cover the same period.
    bt.hold_pct = (p[n - 1] / p[kBacktestStart] / (1 + fee) - 1) * 100;
    return bt;
}

// Matches sales against the oldest purchases first and returns what is left. With lots of 5 and
// 10, a sale of 8 uses up the first and leaves 7 in the second.
std::vector<PurchaseLot> open_plex_lots(std::span<const PlexTransaction> transactions) {
    std::vector<PlexTransaction> sorted(transactions.begin(), transactions.end());
    // Sales must come after the purchases they use up. The stable sort keeps the given order for
    // entries with equal dates.
    std::ranges::stable_sort(sorted, {}, &PlexTransaction::date);
    std::vector<PurchaseLot> lots;
    for (const auto& t : sorted) {
        if (t.type_id != kPlexTypeId) continue;
        if (t.is_buy) {
            lots.push_back({t.date.substr(0, 10), t.quantity, t.unit_price});
            continue;
        }
        int64_t q = t.quantity;
        // What a sale has beyond the known lots is dropped; it doesn't count against later
        // purchases.
        while (q > 0 && !lots.empty()) {
            auto& lot = lots.front();
            // Copied because lot.quantity shrinks below, and the reference is no longer valid
            // after the erase.
            const int64_t before = lot.quantity;
            const int64_t m = std::min(q, before);
            lot.quantity -= m;
            if (q >= before) lots.erase(lots.begin());
            q -= m;
        }
    }
    return lots;
}

// A plus sign before a value that is not negative.
std::string signed_fixed(double v, int decimals) {
    const std::string digits = fmt::format("{:.{}f}", v, decimals);
    return v < 0 ? digits : "+" + digits;
}

std::string fixed(double v, int decimals) { return fmt::format("{:.{}f}", v, decimals); }

// The first row with the lowest figure and the last with the highest.
std::pair<const TimingRow*, const TimingRow*> cheapest_and_dearest(const std::vector<TimingRow>& rows) {
    // Rows must not be empty. The pointers lead into the caller's vector and last as long as it
    // stays unchanged.
    const TimingRow* cheap = &rows.front();
    const TimingRow* dear = &rows.front();
    for (const auto& r : rows) {
        if (r.pct < cheap->pct) cheap = &r;
        if (r.pct >= dear->pct) dear = &r;
    }
    return {cheap, dear};
}

// The views point at string literals, so a row can be returned by value and outlive the call.
struct CallRow {
    std::string_view call, advice;
};

// The first match wins, so the order carries meaning. Selling comes before everything else, and
// the 0.15 test stands before the 0.3 test, which would also catch it. A holder can still be told
// to buy when the price is low. Needs percentile, mean_90 and sell_target filled in.
CallRow choose_call(const PlexAdvice& a, bool held) {
    if (held && a.today >= a.sell_target) return {"sell", "Sell: you're in profit and PLEX is near the top of its year"};
    if (held && a.percentile >= 0.7)
        return {"hold", "Hold: PLEX is dear, but not yet far enough above what you paid to cover fees"};
    if (a.percentile <= 0.15 && a.today <= a.mean_90)
        return {"strong-buy", "Buy: PLEX is near the bottom of its yearly range"};
    if (a.percentile <= 0.3 && a.today <= a.mean_90) return {"buy", "Buy: PLEX is in the cheap part of its yearly range"};
    if (held) return {"hold", "Hold: wait for the sell target"};
    if (a.percentile > 0.3) return {"wait", "Wait: PLEX is mid-range or dear right now; buy on the next dip"};
    // What is left here is not held, has a percentile of 0.3 or less and costs more than the
    // 90-day mean.
    return {"wait", "Wait: cheap for the year but still above its 90-day average (still falling)"};
}

// The first three lines are there for every result; the others depend on the call or on data that
// a short or flat history may lack.
std::vector<std::string> advice_lines(const PlexAdvice& a, double fee) {
    std::vector<std::string> lines;
    lines.push_back(fmt::format("Today's price is cheaper than {}% of the last year's days (year range {}M to {}M).",
                                static_cast<int64_t>(std::round(100 - a.percentile * 100)),
                                fixed(a.year_low / 1'000'000, 2), fixed(a.year_high / 1'000'000, 2)));
    lines.push_back(fmt::format("{} {}% over 90 days, {} {}% over the year.", a.change_90_pct < 0 ? "Down" : "Up",
                                fixed(std::abs(a.change_90_pct), 1), a.change_year_pct < 0 ? "down" : "up",
                                fixed(std::abs(a.change_year_pct), 1)));
    lines.push_back(fmt::format("Fees eat {}%: the price has to rise that much before a buy-and-sell makes anything, "
                                "so only buy with real room to the sell target.",
                                fixed(a.fee_pct, 1)));
    // The fee is taken off the distance to the target: from 100 to 115 with a fee of 0.05 leaves
    // +10.0%.
    if (a.call == "buy" || a.call == "strong-buy")
        lines.push_back(fmt::format("Room to the sell target after fees: {}%.",
                                    signed_fixed((a.sell_target / a.today - 1 - fee) * 100, 1)));
    // cheapest_and_dearest reads the first row, so an empty table has to be skipped here.
    if (!a.weekday_rows.empty()) {
        const auto [cheap, dear] = cheapest_and_dearest(a.weekday_rows);
        lines.push_back(fmt::format("Timing: {} has been the cheapest day ({}%), {} the dearest ({}%): buy on {}, sell on {}.",
                                    cheap->name, signed_fixed(cheap->pct, 2), dear->name, signed_fixed(dear->pct, 2),
                                    cheap->name, dear->name));
    }
    if (const auto rise_days = leg_mean_days(a.cycle, "rise")) {
        std::string line = fmt::format("Cycle: rises bigger than the fees have lasted ~{} days ({}%)", fixed(*rise_days, 0),
                                       signed_fixed(*leg_mean_pct(a.cycle, "rise"), 0));
        if (const auto fall_days = leg_mean_days(a.cycle, "fall"))
            line += fmt::format(", falls ~{} days ({}%)", fixed(*fall_days, 0), signed_fixed(*leg_mean_pct(a.cycle, "fall"), 0));
        line += ": the usual hold from buying near a low to selling near a high.";
        lines.push_back(std::move(line));
    }
    if (const auto& leg = a.cycle.current) {
        // A running rise began at a low and will end in a high, so this one flag picks both words.
        const bool rise = leg->kind == "rise";
        lines.push_back(fmt::format(
            "Now: {}% in the {} days since the {} {} (a new {} is only confirmed once the price turns {}%).",
            signed_fixed((leg->to_price / leg->from_price - 1) * 100, 1), date_days_between(leg->from_date, leg->to_date),
            leg->from_date, rise ? "low" : "high", rise ? "high" : "low", fixed(a.cycle.threshold_pct, 1)));
    }
    if (!a.month_part_rows.empty()) {
        const auto [cheap, dear] = cheapest_and_dearest(a.month_part_rows);
        lines.push_back(fmt::format("In the month: {} has been cheapest ({}%), {} dearest ({}%).", cheap->name,
                                    signed_fixed(cheap->pct, 1), dear->name, signed_fixed(dear->pct, 1)));
    }
    return lines;
}

}  // namespace

int64_t date_days_between(std::string_view from, std::string_view to) {
    const auto a = civil_days(from);
    const auto b = civil_days(to);
    if (!a || !b) return 0;
    return *b - *a;
}

std::optional<PlexAdvice> plex_cycle_advice(std::span<const PlexPriceDay> days, double broker_pct,
                                            double sales_tax_pct, std::span<const PlexTransaction> transactions) {
    PlexAdvice a;
    for (const auto& d : days)
        if (date_is_usable(d.date)) a.history.push_back(d);
    // Counted after the filter, so rows with unusable dates don't help to reach the minimum.
    if (a.history.size() < kPlexMinDays) return std::nullopt;
    // Comparing text gives date order because year, month and day have fixed widths. The last row
    // then counts as today.
    std::ranges::stable_sort(a.history, {}, &PlexPriceDay::date);

    std::vector<double> prices;
    prices.reserve(a.history.size());
    for (const auto& d : a.history) prices.push_back(d.average);
    const size_t n = prices.size();
    const std::span<const double> all(prices);
    // The newest rows, or all of them when there are fewer. It views prices, which must not grow
    // from here on.
    const auto last = [&](size_t count) { return all.subspan(n - std::min(n, count)); };

    a.days = n;
    a.first_date = a.history.front().date;
    a.last_date = a.history.back().date;
    a.today = prices.back();
    const auto year = last(kYearDays);
    a.mean_30 = mean_of(last(30));
    a.mean_90 = mean_of(last(90));
    a.mean_365 = mean_of(year);
    a.year_low = std::ranges::min(year);
    a.year_high = std::ranges::max(year);
    a.q25 = price_quantile(year, 0.25);
    a.q75 = price_quantile(year, 0.75);
    // Today is left out of the window it is ranked in, or it would count as half a day below
    // itself.
    a.percentile = year.size() == 1 ? 0.5 : rank_in(year.first(year.size() - 1), a.today);
    a.change_90_pct = (a.today / prices[n - std::min<size_t>(n, 90)] - 1) * 100;
    a.change_year_pct = (a.today / year.front() - 1) * 100;

    // Buying pays the broker fee; selling pays the broker fee and the tax.
    const double b = broker_pct / 100, t = sales_tax_pct / 100;
    // The rise at which a sale just pays back the purchase. With a broker fee of 1% and a tax of
    // 4% it is 1.01 / 0.95 - 1, about 0.063, so the price must climb 6.3%.
    const double fee = (1 + b) / (1 - b - t) - 1;
    a.fee_pct = 100 * fee;

    auto timing = plex_timing(a.history, prices);
    a.weekday_rows = std::move(timing.weekday_rows);
    a.month_part_rows = std::move(timing.month_part_rows);
    a.month_rows = std::move(timing.month_rows);
    a.backtest = plex_backtest(a.history, prices, fee);
    a.cycle = plex_cycle(a.history, prices, fee);
    a.lots = open_plex_lots(transactions);

    // Cheap means below both the lower quarter of the year and the 90-day mean, hence the smaller
    // of the two.
    a.buy_below = std::isnan(a.mean_90) ? a.q25 : std::min(a.q25, a.mean_90);
    int64_t held_quantity = 0;
    double held_cost = 0;
    for (const auto& lot : a.lots) {
        held_quantity += lot.quantity;
        held_cost += static_cast<double>(lot.quantity) * lot.unit_price;
    }
    const bool held = held_quantity >= 1;
    // The average price paid, weighted by quantity: 1 at 100 and 3 at 120 give 460 / 4 = 115.
    // Without a holding, the target assumes a purchase at buy_below.
    const double basis = held ? held_cost / static_cast<double>(held_quantity) : a.buy_below;
    a.sell_target = larger_unless_nan(a.q75, (1 + fee + 0.05) * basis);

    // Has to follow sell_target, which choose_call compares with today's price.
    const auto [call, advice] = choose_call(a, held);
    a.call = call;
    a.advice = advice;
    a.lines = advice_lines(a, fee);
    return a;
}

}  // namespace vantrel::domain

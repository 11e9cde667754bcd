/*
 * Turns the wallet journal, trades, industry jobs and net worth history into one finance summary,
 * and day rows into gap-free daily series. The summary reads the journal first, then the trades,
 * then the sales matched to their costs, and adds amounts to a shared accumulator that splits them
 * by time window, day and pilot. Fees, sorting and cutting to length come last, because they need
 * the finished sums. Days are compared as text throughout, which relies on zero-padded
 * year-month-day dates.
 */
#include "domain/finance/finance_summary.hpp"

#include "base/utf8.hpp"
#include "domain/trade/dates.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace vantrel::domain {
namespace {

enum class Field { Missions, TradingGross, TaxPaid, BrokerPaid, BrokerMatched, OtherIncome, Spending, Industry, Planets };

// Planets leaves the switch by break so that the function ends in a return. A new field needs its
// own case, or its amounts would land in planets.
double& field_of(FlowTotals& t, Field f) {
    switch (f) {
    case Field::Missions: return t.missions;
    case Field::TradingGross: return t.trading_gross;
    case Field::TaxPaid: return t.tax_paid;
    case Field::BrokerPaid: return t.broker_paid;
    case Field::BrokerMatched: return t.broker_matched;
    case Field::OtherIncome: return t.other_income;
    case Field::Spending: return t.spending;
    case Field::Industry: return t.industry;
    case Field::Planets: break;
    }
    return t.planets;
}

// The position in this list is the index into first_, windows and rows, and k30 below depends on
// it too, so a reorder must change both lines together.
constexpr std::array<std::string_view, 4> kWindowNames = {kToday, k7Days, k30Days, kAllTime};
constexpr size_t k30 = 2;   // the position of "30 days" above

// A key that sorts NaN below every number, so sorts by size keep a strict order.
double size_key(double v) { return std::isnan(v) ? -std::numeric_limits<double>::infinity() : v; }

// The figures while they are added up: windows by position, days and pilots by
// hash, each day kept at the position it first appeared.
class Flows {
public:
    // The lookup result is used unchecked, so each name in kWindowNames must have an entry in
    // finance_windows.
    explicit Flows(std::string_view today) {
        const auto windows = finance_windows(today);
        for (size_t w = 0; w < kWindowNames.size(); ++w) first_[w] = windows.find(kWindowNames[w])->second;
    }

    // Only the first day is tested; there is no upper end, so a day later than today falls in all
    // four windows.
    bool in_window(size_t w, std::string_view day) const { return day >= first_[w]; }
    bool in_30_days(std::string_view day) const { return in_window(k30, day); }

    // One amount is booked several times over: an entry ten days old goes to the 30-day and
    // all-time windows, to its own day and to its pilot, but not to the two shorter windows. Day
    // rows have no age limit here, while pilot totals cover 30 days.
    void add(std::string_view day, int64_t character_id, Field f, double amount) {
        for (size_t w = 0; w < kWindowNames.size(); ++w)
            if (in_window(w, day)) field_of(windows[w], f) += amount;
        // days.size() is the slot a new day is about to take, so the append has to follow at once.
        // The rows end up in order of first appearance, not by date.
        auto [at, added] = day_index_.try_emplace(std::string(day), days.size());
        if (added) days.emplace_back(std::string(day), FlowTotals{});
        field_of(days[at->second].second, f) += amount;
        if (in_30_days(day)) field_of(pilots[character_id], f) += amount;
    }

    std::array<FlowTotals, 4> windows{};
    std::array<FlowRow, 4> rows{};
    std::vector<DayFlow> days;
    std::unordered_map<int64_t, FlowTotals> pilots;

private:
    std::array<std::string, 4> first_;
    std::unordered_map<std::string, size_t> day_index_;
};

// The result is a view into the given text and lives only as long as that text does.
std::string_view day_of(std::string_view date) { return date.substr(0, 10); }

// Each history point updates one pilot's latest total and the sum over all pilots is taken again.
// Points of A 100, B 50, A 120 give 100, 150, 170. Pilots outside `own` are skipped.
std::vector<DatedValue> net_worth_series(const FinanceInputs& in, const std::unordered_set<int64_t>& own) {
    std::vector<DatedValue> series;
    // Each pilot's latest total, summed in the order the pilots first appear so
    // that the same archive always gives the same figure to the last bit.
    std::vector<double> latest;
    std::unordered_map<int64_t, size_t> slot;
    for (const auto& p : in.history) {
        if (!own.contains(p.character_id)) continue;
        auto [at, added] = slot.try_emplace(p.character_id, latest.size());
        if (added) latest.push_back(p.total);
        else latest[at->second] = p.total;
        double sum = 0;
        for (double v : latest) sum += v;
        // Points that share a date collapse into one, holding the sum after the last of them. Only
        // the previous point is compared, so equal dates must be adjacent in the history.
        if (!series.empty() && series.back().date == p.date) series.back().value = sum;
        else series.push_back({p.date, sum});
    }
    return drop_price_spikes(series);
}

bool is_mission(std::string_view r) {
    return r == "bounty_prizes" || r == "ess_escrow_transfer" || r == "agent_mission_reward" ||
           r == "agent_mission_time_bonus_reward";
}

// The n days up to today, oldest first, each with its figures (zeros when it has none).
template <class F>
void each_recent_day(std::span<const DayFlow> days, std::string_view today, int n, F&& f) {
    // The keys are views of the strings in `days`, so nothing is copied; if a date occurs twice,
    // the first row is used.
    std::unordered_map<std::string_view, const FlowTotals*> by_day;
    for (const auto& d : days) by_day.emplace(d.first, &d.second);
    static const FlowTotals kNone;
    // With n = 3 the shifts are -2, -1 and 0, so today is included and comes last. An n of zero or
    // less makes no calls.
    for (int k = n - 1; k >= 0; --k) {
        std::string day = shift_date(today, -k);
        auto it = by_day.find(day);
        f(std::move(day), it == by_day.end() ? kNone : *it->second);
    }
}

template <class T, class Key>
void stable_sort_desc(std::vector<T>& v, Key key) {
    std::stable_sort(v.begin(), v.end(), [&](const T& a, const T& b) { return size_key(key(a)) > size_key(key(b)); });
}

}  // namespace

// Today counts as one of the days, hence -6 for seven days and -29 for thirty. "0000" sorts before
// any ordinary four-digit date, which leaves the all-time window open.
std::map<std::string, std::string, std::less<>> finance_windows(std::string_view today) {
    return {{std::string(kToday), std::string(today)},
            {std::string(k7Days), shift_date(today, -6)},
            {std::string(k30Days), shift_date(today, -29)},
            {std::string(kAllTime), "0000"}};
}

// Reads year, month and day from fixed positions without checking the separators. Text that is too
// short or has no digits there comes back unchanged instead of failing.
std::string shift_date(std::string_view date, int32_t days) {
    if (date.size() < 10) return std::string(date);
    auto digits = [&](size_t at, size_t width) -> std::optional<int64_t> {
        int64_t v = 0;
        for (size_t i = at; i < at + width; ++i) {
            if (date[i] < '0' || date[i] > '9') return std::nullopt;
            v = v * 10 + (date[i] - '0');
        }
        return v;
    };
    std::optional<int64_t> year;
    // A sign takes the first of the four year positions, leaving three digits, so month and day
    // stay where they are.
    if (date[0] == '+' || date[0] == '-') {
        year = digits(1, 3);
        if (year && date[0] == '-') year = -*year;
    } else {
        year = digits(0, 4);
    }
    const auto month = digits(5, 2), day = digits(8, 2);
    if (!year || !month || !day) return std::string(date);
    const auto seconds = civil_seconds(*year, *month, *day);
    if (!seconds) return std::string(date);
    // Widened before multiplying: in 32 bits the product would overflow beyond 24,855 days.
    return date_text(*seconds + static_cast<int64_t>(days) * 86400);
}

// Treats finished jobs as purchases and offers them to the part of each sale that no purchase
// covered. One request is made per sale, in order, even when nothing is unmatched, because
// finance_summary reads result i as belonging to sale i.
std::vector<SaleCost> cover_with_industry_lots(std::span<const MatchedSale> sales, std::span<const IndustryJob> jobs) {
    std::vector<AcquisitionRow> rows;
    rows.reserve(jobs.size());
    for (const auto& j : jobs) rows.push_back({j.product_type_id, j.end_date, j.units, j.cost});
    std::vector<AcquisitionRow> lots = positive_lots(rows);
    // Older lots come first, and jobs that ended on the same date keep their given order.
    std::stable_sort(lots.begin(), lots.end(), [](const auto& a, const auto& b) { return a.date < b.date; });
    std::vector<SaleToCost> wanted;
    wanted.reserve(sales.size());
    for (const auto& s : sales) wanted.push_back({s.type_id, s.unmatched, s.unit_price, s.date});
    return match_sale_costs(wanted, lots);
}

FinanceSummary finance_summary(const FinanceInputs& in) {
    FinanceSummary out;
    std::unordered_set<int64_t> own;
    for (const auto& c : in.characters) own.insert(c.character_id);

    out.pilots = character_rows(in.characters, in.latest);
    std::stable_sort(out.pilots.begin(), out.pilots.end(), [](const PilotRow& a, const PilotRow& b) {
        auto worth = [](const PilotFigures& f) { return size_key(f.wallet + f.assets + f.sell_orders + f.buy_escrow); };
        return worth(a.figures) > worth(b.figures);
    });
    out.net_worth = net_worth_series(in, own);

    Flows flows(in.today);
    std::unordered_map<std::string_view, size_t> group_index;
    for (const auto& e : in.journal) {
        const std::string_view r = e.ref_type, day = day_of(e.date);
        Field f;
        double amount = e.amount;
        // Fees and taxes are stored with the sign flipped: an entry of -50 adds 50 to broker_paid,
        // which the daily figures later subtract.
        if (r == "brokers_fee") {
            f = Field::BrokerPaid;
            amount = -amount;
        } else if (r == "transaction_tax") {
            f = Field::TaxPaid;
            amount = -amount;
        } else if (is_mission(r)) {
            f = Field::Missions;
        } else if (r == "market_escrow" || r == "market_transaction") {
            // Market movements are left out because trading is counted from in.trades below;
            // adding them here would count it twice.
            continue;
        } else {
            // ISK moved between the player's own pilots is neither earned nor spent.
            if ((r == "player_donation" || r == "corporation_account_withdrawal") && own.contains(e.first_party_id) &&
                own.contains(e.second_party_id))
                continue;
            // Spending keeps its minus sign. Zero counts as income, and NaN goes to spending,
            // which keeps it out of daily_net_income.
            f = (amount < 0 || std::isnan(amount)) ? Field::Spending : Field::OtherIncome;
        }
        flows.add(day, e.character_id, f, amount);
        if ((f == Field::Spending || f == Field::OtherIncome) && flows.in_30_days(day)) {
            auto [at, added] = group_index.try_emplace(r, out.flow_groups.size());
            if (added) out.flow_groups.push_back({e.ref_type, 0, 0});
            out.flow_groups[at->second].sum += amount;
            out.flow_groups[at->second].count += 1;
            out.flow_entries.push_back({std::string(day), e.ref_type, e.character_id, amount});
        }
    }

    for (const auto& t : in.trades) {
        const std::string_view day = day_of(t.date);
        const double value = static_cast<double>(t.quantity) * t.unit_price;
        for (size_t w = 0; w < kWindowNames.size(); ++w) {
            if (!flows.in_window(w, day)) continue;
            FlowRow& row = flows.rows[w];
            if (t.is_buy) {
                row.buy_value += value;
                row.buy_units += t.quantity;
            } else {
                row.sell_value += value;
                row.sell_units += t.quantity;
            }
        }
    }

    const std::vector<MatchedSale> sales = fifo_match_sales(in.trades);
    const std::vector<SaleCost> built = cover_with_industry_lots(sales, in.jobs);
    std::unordered_map<int64_t, size_t> type_index;
    for (size_t i = 0; i < sales.size(); ++i) {
        const MatchedSale& s = sales[i];
        const std::string_view day = day_of(s.date);
        const double covered = static_cast<double>(built[i].matched) * s.unit_price;
        // Moves revenue from built goods out of trading. With a gain of 1000, 10 unmatched units
        // at 100 and a job covering 4 of them for 240, covered is 400, trading 600 and industry
        // 160. For a planetary type the remaining 600 goes to planets and trading drops to 0.
        double trading = s.gain - covered;
        if (in.planetary_ids.contains(s.type_id)) {
            // Planetary goods sold that were never bought are the colonies' output.
            const double planets = std::max(0.0, static_cast<double>(s.unmatched) * s.unit_price - covered);
            trading -= planets;
            if (planets > 0) flows.add(day, s.character_id, Field::Planets, planets);
        }
        flows.add(day, s.character_id, Field::TradingGross, trading);
        if (covered > 0) flows.add(day, s.character_id, Field::Industry, covered - built[i].cost);
        // The estimated broker fees of the sale and of the purchases behind it.
        flows.add(day, s.character_id, Field::BrokerMatched,
                  (static_cast<double>(s.quantity) * s.unit_price + s.cost) * in.broker_fee);
        // A sale whose trading share is exactly zero, such as pure colony output, stays out of the
        // top types. For the others the units are those of the whole sale, not just the traded
        // part.
        if (trading != 0 && flows.in_30_days(day)) {
            auto [at, added] = type_index.try_emplace(s.type_id, out.top_types.size());
            if (added) out.top_types.push_back({s.type_id, 0, 0});
            out.top_types[at->second].profit += trading;
            out.top_types[at->second].units += s.quantity;
        }
        for (size_t w = 0; w < kWindowNames.size(); ++w)
            if (flows.in_window(w, day)) flows.rows[w].trading_gross += trading;
    }

    for (size_t w = 0; w < kWindowNames.size(); ++w) {
        // Uses the fees actually booked in the journal, not the estimate in broker_matched, and
        // has to wait until the journal has been read.
        flows.rows[w].fees = flows.windows[w].tax_paid + flows.windows[w].broker_paid;
        out.windows.emplace(std::string(kWindowNames[w]), flows.windows[w]);
        out.flow.emplace(std::string(kWindowNames[w]), flows.rows[w]);
    }
    out.pilots_30_days = std::move(flows.pilots);

    out.days = nonzero_flow_rows(flows.days);
    // The rows must be in date order before the cut, so that the 90 kept are the newest.
    std::stable_sort(out.days.begin(), out.days.end(), [](const DayFlow& a, const DayFlow& b) { return a.first > b.first; });
    if (out.days.size() > 90) out.days.resize(90);

    stable_sort_desc(out.top_types, [](const TypeProfit& t) { return t.profit; });
    if (out.top_types.size() > 25) out.top_types.resize(25);

    // Takes the last sales in reverse; the minimum keeps the range inside the list when there are
    // fewer than 15.
    const size_t recent = std::min<size_t>(sales.size(), 15);
    out.recent_sales.assign(sales.rbegin(), sales.rbegin() + static_cast<std::ptrdiff_t>(recent));

    // Ranked by absolute size, so a large expense stands beside a large income. Groups are all
    // kept, single entries are cut to ten.
    stable_sort_desc(out.flow_groups, [](const FlowGroup& g) { return std::abs(g.sum); });
    stable_sort_desc(out.flow_entries, [](const FlowEntry& e) { return std::abs(e.amount); });
    if (out.flow_entries.size() > 10) out.flow_entries.resize(10);

    out.first_journal_day = in.first_journal_day;
    out.last_sync = in.last_sync;
    return out;
}

// The trading column subtracts the estimated broker fees, the total the paid ones, so the columns
// need not add up to it. Gross 1000, tax 80, paid 50 and estimated 30 give 890 for trading and 870
// in total. Spending is added because it is already negative.
std::vector<DailyFlowRow> daily_flow_rows(std::span<const DayFlow> days, std::string_view today, int n) {
    std::vector<DailyFlowRow> out;
    each_recent_day(days, today, n, [&](std::string day, const FlowTotals& t) {
        const double total = t.missions + t.trading_gross - t.tax_paid - t.broker_paid + t.industry + t.planets +
                             t.other_income + t.spending;
        out.push_back({std::move(day), t.trading_gross - t.tax_paid - t.broker_matched, t.industry, t.planets,
                       t.missions, t.other_income, total});
    });
    return out;
}

// The same sum as the total above but without spending: with spending of -200 that total is 670
// while this stays 870.
std::vector<double> daily_net_income(std::span<const DayFlow> days, std::string_view today, int n) {
    std::vector<double> out;
    each_recent_day(days, today, n, [&](std::string, const FlowTotals& t) {
        out.push_back(t.missions + t.trading_gross - t.tax_paid - t.broker_paid + t.industry + t.planets +
                      t.other_income);
    });
    return out;
}

std::string humanize_snake(std::string_view text) {
    if (text.empty()) return "Unknown";
    std::string spaced(text);
    std::replace(spaced.begin(), spaced.end(), '_', ' ');
    return capitalize_first(spaced);
}

}  // namespace vantrel::domain

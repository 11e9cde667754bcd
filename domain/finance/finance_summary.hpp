// Turns the archived wallet (journal, transactions, net-worth snapshots, industry
// jobs) into the finance screens' figures: where ISK came from and went per
// window, day and pilot, market volume, trading profit by type, recent sales and
// net worth over time; with the date stepping, the daily series the charts draw
// and the labels of journal types. The net-worth reader and the finance, home
// and industry screens call it.
#pragma once
#include "domain/finance/list_rules.hpp"
#include "domain/finance/trade_matching.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace vantrel::domain {

struct HistoryPoint {
    std::string date;
    int64_t character_id = 0;
    double total = 0;
};

struct JournalEntry {
    std::string date;
    std::string ref_type;
    int64_t character_id = 0;
    double amount = 0;
    int64_t first_party_id = 0;
    int64_t second_party_id = 0;
};

// A finished manufacturing job; a negative cost means the cost is unknown.
struct IndustryJob {
    int64_t product_type_id = 0;
    std::string end_date;
    int64_t units = 0;
    double cost = 0;
};

struct FinanceInputs {
    std::vector<PilotRef> characters;
    std::unordered_map<int64_t, PilotFigures> latest;   // the newest snapshot per pilot
    std::vector<HistoryPoint> history;                 // by date, then pilot
    std::vector<JournalEntry> journal;                 // by date
    std::vector<Trade> trades;                         // by date
    std::vector<IndustryJob> jobs;
    std::unordered_set<int64_t> planetary_ids;
    double broker_fee = 0;   // a fraction
    std::string today;       // YYYY-MM-DD
    std::optional<std::string> first_journal_day;
    std::optional<std::string> last_sync;
};

// Market figures of one window.
struct FlowRow {
    double sell_value = 0;
    int64_t sell_units = 0;
    double buy_value = 0;
    int64_t buy_units = 0;
    double trading_gross = 0;
    double fees = 0;
    bool operator==(const FlowRow&) const = default;
};

struct TypeProfit {
    int64_t type_id = 0;
    double profit = 0;
    int64_t units = 0;
    bool operator==(const TypeProfit&) const = default;
};
struct FlowGroup {
    std::string ref_type;
    double sum = 0;
    int64_t count = 0;
    bool operator==(const FlowGroup&) const = default;
};
struct FlowEntry {
    std::string day;
    std::string ref_type;
    int64_t character_id = 0;
    double amount = 0;
    bool operator==(const FlowEntry&) const = default;
};

struct FinanceSummary {
    std::vector<PilotRow> pilots;          // largest worth first
    std::vector<DatedValue> net_worth;     // the player's total per date, spikes left out
    std::vector<DayFlow> days;             // the 90 newest days with figures, newest first
    std::vector<TypeProfit> top_types;     // 30 days, the 25 largest profits
    std::vector<MatchedSale> recent_sales; // the last 15, newest first
    std::vector<FlowGroup> flow_groups;    // other income and spending of 30 days by type
    std::vector<FlowEntry> flow_entries;   // the 10 largest of them
    std::optional<std::string> first_journal_day, last_sync;
    std::map<std::string, FlowTotals, std::less<>> windows;
    std::unordered_map<int64_t, FlowTotals> pilots_30_days;
    std::map<std::string, FlowRow, std::less<>> flow;
};

inline constexpr std::string_view kToday = "Today";
inline constexpr std::string_view k7Days = "7 days";
inline constexpr std::string_view k30Days = "30 days";
inline constexpr std::string_view kAllTime = "All time";

// Never fails: what is missing gives zeros and empty lists.
FinanceSummary finance_summary(const FinanceInputs& in);

// Window name -> its first day ("Today", "7 days", "30 days", "All time").
std::map<std::string, std::string, std::less<>> finance_windows(std::string_view today);

// The date `days` later, read from the fixed positions of YYYY-MM-DD (a "+" or
// "-" may stand for the year's first digit); a day past its month's end runs on.
// A text whose positions hold no digits comes back unchanged.
std::string shift_date(std::string_view date, int32_t days);

// Which of a sale's units, unmatched by purchases, the player's own finished
// jobs built, and what building them cost; one per sale, in sale order.
std::vector<SaleCost> cover_with_industry_lots(std::span<const MatchedSale> sales, std::span<const IndustryJob> jobs);

struct DailyFlowRow {
    std::string day;
    double trading = 0;
    double industry = 0;
    double planets = 0;
    double missions = 0;
    double other_income = 0;
    double total = 0;
    bool operator==(const DailyFlowRow&) const = default;
};
// n rows, oldest first, ending with today; a day without figures is all zeros.
std::vector<DailyFlowRow> daily_flow_rows(std::span<const DayFlow> days, std::string_view today, int n);
// The same n days' income (spending left out).
std::vector<double> daily_net_income(std::span<const DayFlow> days, std::string_view today, int n);

// "player_donation" gives "Player donation"; an empty text gives "Unknown".
std::string humanize_snake(std::string_view text);

}  // namespace vantrel::domain

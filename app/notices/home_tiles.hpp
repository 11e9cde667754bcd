// The home page's six figure tiles (net worth, earned today, in wallets, sell
// orders, industry slots, colonies), each from the figures it shows, and the
// range links of its Earnings by source panel. The home page calls these; each
// tile's sub text and class follow from its figures alone.
#pragma once
#include "app/industry/industry_summary.hpp"
#include "app/planetary/pi_summary.hpp"

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vantrel::app {

struct FigureTile {
    std::string title;
    std::string value;        // HTML
    std::string sub_class;    // the class word after "small "
    std::string sub;          // HTML
    std::string chart;        // HTML, may be empty
    bool operator==(const FigureTile&) const = default;
};

// <div class="kpi"> with the title, the big value, the sub text and the chart.
std::string render_tile(const FigureTile& tile);

// `history`: the last 30 daily net-worth totals, oldest first (a change needs two).
FigureTile net_worth_tile(double total, std::span<const double> history);
// `earnings`: the last 30 days' earnings, oldest first, today last.
FigureTile earned_today_tile(std::span<const double> earnings);
FigureTile in_wallets_tile(double in_wallets, size_t pilots);
FigureTile sell_orders_tile(double sell_orders, size_t outbid);
FigureTile industry_slots_tile(const std::optional<IndustrySummary>& industry);
FigureTile colonies_tile(const PiSummary& pi, double lead_hours);

// The colonies' restart lead from the stored "restart_lead_hours": above 0 and
// at most 72, else 6.
double colony_lead_hours(std::optional<double> stored);

struct RangeChoice {
    std::string_view value;
    std::string_view label;
    int days;
};
inline constexpr std::array<RangeChoice, 3> kEarningsRanges{{{"7", "7D", 7}, {"30", "30D", 30}, {"90", "90D", 90}}};

// The range the query asks for when it is exactly one of the table's values, else 30 days.
const RangeChoice& chosen_range(std::optional<std::string_view> range);
// <a href="/?range={value}" class="on|"> per range, in table order.
std::string render_range_links(std::span<const RangeChoice> ranges, std::string_view chosen);
// The links placed after the panel's heading: the first "</h2></header>" becomes
// "</h2><span class=\"seg\">{links}</span></header>".
std::string with_range_links(std::string panel, std::string_view links);

}  // namespace vantrel::app

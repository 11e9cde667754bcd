/*
 * Turns the home page's figures into FigureTile values and HTML, and builds the range links for
 * the earnings panel. The tile functions choose value, sub text and class from their arguments,
 * and render_tile hands the finished tile to the shared card writer. For the links, chosen_range
 * resolves the query, render_range_links marks that entry, and with_range_links fits the result
 * into a panel that is already rendered.
 */
#include "app/notices/home_tiles.hpp"

#include "app/pagekit/format.hpp"
#include "app/pagekit/home_summaries.hpp"
#include "app/pagekit/small_charts.hpp"
#include "domain/planetary/colony_rules.hpp"

#include <fmt/format.h>

#include <cmath>
#include <numeric>
#include <vector>

namespace vantrel::app {

namespace {

// Amounts within half a hundredth of zero show no colour.
constexpr double kNoChange = 0.005;

// Supplies just the plus, since a negative percentage formatted by fmt brings its own minus. Zero
// counts as positive.
std::string sign_of(double value) { return value >= 0 ? "+" : ""; }

std::string amount(double value) { return html_escape(format_short_amount(value)); }

std::string plural(size_t n) { return n == 1 ? "" : "s"; }

}  // namespace

std::string render_tile(const FigureTile& tile) {
    std::string out;
    push_kpi_card(out, tile.title, tile.value, tile.sub_class, tile.sub, tile.chart);
    return out;
}

FigureTile net_worth_tile(double total, std::span<const double> history) {
    FigureTile t{.title = "Net worth", .value = amount(total)};
    if (history.size() >= 2) {
        // Runs from oldest to newest: 100 to 130 gives 30, a plus sign and the class "good".
        const double change = history.back() - history.front();
        t.sub = fmt::format("{}{} \u00B7 30d", sign_of(change), amount(change));
        t.sub_class = std::abs(change) < kNoChange ? "" : change > 0 ? "good" : "bad";
    } else {
        t.sub = "wallets + assets + orders";
        t.sub_class = "muted";
    }
    // A single entry or a flat history isn't falling, so its line is "good". The empty check comes
    // first because front and back need an element.
    const bool falling = !history.empty() && history.front() > history.back();
    t.chart = render_sparkline(std::vector<double>(history.begin(), history.end()), falling ? "bad" : "good");
    return t;
}

FigureTile earned_today_tile(std::span<const double> earnings) {
    const double today = earnings.empty() ? 0 : earnings.back();
    // The mean includes today. With no earnings this is 0.0 / 0, which is NaN: the isnan test
    // below catches it, and the later comparison with it is false, which gives "muted".
    const double avg = std::accumulate(earnings.begin(), earnings.end(), 0.0) / static_cast<double>(earnings.size());
    const std::string_view tone = std::abs(today) < kNoChange ? "" : today > 0 ? "good" : "bad";
    FigureTile t{.title = "Earned today", .value = fmt::format("<span class=\"{}\">{}</span>", tone, amount(today))};
    if (avg != 0 && !std::isnan(avg)) {
        // Dividing by the absolute mean keeps the sign tied to the direction: 5 today against a
        // mean of -10 is 15 / 10, so +150%, where dividing by -10 would show a fall.
        const double pct = (today - avg) / std::abs(avg) * 100;
        t.sub = fmt::format("{}{:.0f}% vs 30-day average", sign_of(pct), pct);
    } else {
        t.sub = "no earnings in 30 days";
    }
    t.sub_class = today >= avg ? "good" : "muted";
    t.chart = render_sparkline(std::vector<double>(earnings.begin(), earnings.end()), "");
    return t;
}

FigureTile in_wallets_tile(double in_wallets, size_t pilots) {
    return {.title = "In wallets",
            .value = amount(in_wallets),
            .sub_class = "muted",
            .sub = fmt::format("{} pilot{}", pilots, plural(pilots))};
}

FigureTile sell_orders_tile(double sell_orders, size_t outbid) {
    FigureTile t{.title = "Sell orders", .value = amount(sell_orders)};
    if (outbid > 0) {
        t.sub = fmt::format("{} outbid", outbid);
        t.sub_class = "bad";
    } else {
        t.sub = "none outbid at the last check";
        t.sub_class = "muted";
    }
    return t;
}

FigureTile industry_slots_tile(const std::optional<IndustrySummary>& industry) {
    FigureTile t{.title = "Industry slots", .sub_class = "muted"};
    if (industry && industry->has_slots) {
        t.value = fmt::format("{} / {}", industry->busy, industry->slots);
        t.sub = fmt::format("{} free now", industry->slots - industry->busy);
        // Free slots turn the muted text into a warning: 10 busy of 11 reads "1 free now" in that
        // class, while 11 of 11 stays muted.
        if (industry->busy < industry->slots) t.sub_class = "warnc";
    } else {
        t.value = "\u2014";
        t.sub = "after the first Industry scan";
    }
    return t;
}

FigureTile colonies_tile(const PiSummary& pi, double lead_hours) {
    FigureTile t{.title = "Colonies", .value = fmt::format("{}", pi.colonies), .sub_class = "muted"};
    // Stopped colonies outrank those about to end: with 2 stopped and 3 due the tile says "2
    // stopped" and leaves out the 3.
    if (pi.stopped > 0) {
        t.sub = fmt::format("{} stopped", pi.stopped);
        t.sub_class = "bad";
    } else if (pi.due > 0) {
        t.sub = fmt::format("{} end within {:.0f}h", pi.due, lead_hours);
        t.sub_class = "warnc";
    } else {
        t.sub = pi.colonies > 0 ? "all running" : "none read yet";
    }
    return t;
}

// The domain rule answers in seconds, so 21600 becomes the 6 hours that colonies_tile prints.
double colony_lead_hours(std::optional<double> stored) { return domain::restart_lead_seconds(stored) / 3600; }

const RangeChoice& chosen_range(std::optional<std::string_view> range) {
    // An absent range equals no entry, and text such as "07" doesn't match either, so both fall
    // through to the second entry. The returned reference points into a constant table and stays
    // valid after the call.
    for (const RangeChoice& r : kEarningsRanges)
        if (range == r.value) return r;
    return kEarningsRanges[1];
}

std::string render_range_links(std::span<const RangeChoice> ranges, std::string_view chosen) {
    std::string out;
    for (const RangeChoice& r : ranges)
        out += fmt::format("<a href=\"/?range={}\" class=\"{}\">{}</a>", r.value, r.value == chosen ? "on" : "",
                           r.label);
    return out;
}

std::string with_range_links(std::string panel, std::string_view links) {
    constexpr std::string_view kHeaderEnd = "</h2></header>";
    const size_t at = panel.find(kHeaderEnd);
    // A panel without this heading end comes back unchanged, with no links.
    if (at == std::string::npos) return panel;
    panel.replace(at, kHeaderEnd.size(), fmt::format("</h2><span class=\"seg\">{}</span></header>", links));
    return panel;
}

}  // namespace vantrel::app

/*
 * Condenses the last flip scan and the last hauling scan into short lines with a title, a detail
 * and a link. Each summary takes a view first and reads the scan through the pointer it holds, so
 * nothing here starts a scan or changes one. An absent scan time means no result yet, whereas a
 * time without lines means the scan found nothing worth showing.
 */
#include "app/market/market_summary.hpp"

#include "app/market/hauling.hpp"
#include "app/pagekit/format.hpp"
#include "app/pagekit/home_summaries.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace vantrel::app {

MarketSummary market_summary(size_t n) {
    // Only the flip scan's lock: the result is immutable, so the pointer is enough.
    const MarketView view = market_view();
    if (!view.last_scan) return {};
    const MarketScan& scan = *view.last_scan;
    std::vector<domain::FlipCandidate> chosen;
    for (const auto& c : scan.candidates)
        if (!c.bait && c.profit_per_day > 0) chosen.push_back(c);
    // Sorting happens before the cut to n, so the cut drops the least profitable. Flips with equal
    // profit keep the scan's order.
    std::stable_sort(chosen.begin(), chosen.end(), [](const auto& a, const auto& b) {
        return a.profit_per_day > b.profit_per_day;
    });
    if (chosen.size() > n) chosen.resize(n);
    return {scan.scanned_at, market_summary_lines(chosen, scan.hub.name)};
}

std::vector<SummaryLine> market_summary_lines(const std::vector<domain::FlipCandidate>& chosen,
                                              std::string_view hub_name) {
    std::vector<SummaryLine> out;
    out.reserve(chosen.size());
    for (const auto& c : chosen)
        out.push_back({.value = c.profit_per_day,
                       .title = "Flip " + c.name,
                       .detail = fmt::format("Buy {} → sell {} · {}/day", format_short_amount(c.buy_at),
                                             format_short_amount(c.sell_at), format_decimal(c.units_per_day, 0)),
                       .place = std::string(hub_name),
                       .link = "/flips",
                       .group = std::string(kTradingGroup),
                       .flag = true});
    return out;
}

HaulSummary trading_state_summary() {
    const HaulView view = haul_view();
    if (!view.last) return {};
    const HaulScan& scan = *view.last;
    HaulSummary out{.scanned_at = scan.scanned_at};
    const domain::trade::HaulRow* best = nullptr;
    // The >= lets a later row replace an equal one: profits of 5, 8 and 8 pick the third row. The
    // pointer stays good because view keeps the scan alive.
    for (const auto& row : scan.rows)
        if (row.profit > 0 && (!best || row.profit >= best->profit)) best = &row;
    if (!best) return out;
    out.line = SummaryLine{
        .value = best->profit,
        .title = "Haul " + best->name,
        .detail = fmt::format("{} → {} · {} jumps · {}% return", best->buy_hub.name, scan.hub.name, best->jumps,
                              format_decimal(best->return_fraction * 100, 0)),
        .place = std::string(best->buy_hub.name),
        .link = "/flips?tab=haul",
        .group = std::string(kTradingGroup),
        .flag = false};
    return out;
}

// The reader captures nothing and takes a new view on each call, so it can be installed before any
// scan has run and reports no time until one succeeds.
void install_market_summary() {
    // Read on every page the shell frames: the time alone, not the flip lines.
    set_scan_finished_reader(ScanAge::Flips, []() -> std::optional<double> {
        const MarketView view = market_view();
        if (!view.last_scan) return std::nullopt;
        return view.last_scan->scanned_at;
    });
}

}  // namespace vantrel::app

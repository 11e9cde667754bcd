/*
 * Builds the hauling tab's HTML from one snapshot of the haul state: a status line, then either a
 * waiting panel or a summary and table of the last scan. The scan's numbers are formatted here,
 * not recomputed, and rows keep the order the scan gave them. Hub, item, status and skipped texts
 * are HTML-escaped on their way into the markup.
 */
#include "app/market/haul_tab.hpp"

#include "app/industry/industry_settings.hpp"
#include "app/market/hauling.hpp"
#include "app/market/trade_hub_choice.hpp"
#include "app/pagekit/format.hpp"
#include "core/db/db.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>

namespace vantrel::app {

namespace {

using domain::trade::HaulRow;

// A running scan takes precedence over an error, so an error still held in the view stays hidden
// until the run ends. With neither, the result is empty and adds no markup.
std::string status_paragraph(const HaulView& view) {
    if (view.running) return fmt::format("<p>{}</p>", html_escape(view.status));
    if (!view.error.empty()) return fmt::format(R"~(<p class="bad">{}</p>)~", html_escape(view.error));
    return "";
}

// `shown` must not exceed rows.size(), since rows are indexed without a check; render_haul_tab
// clamps it. The colspan of 10 matches the table header there, so a column change has to touch the
// header, the row format and the colspan together.
std::string haul_rows(const std::vector<HaulRow>& rows, size_t shown) {
    if (shown == 0) return fmt::format(R"~(<tr><td colspan="10" class="muted">{}</td></tr>)~", kNothingClearsText);
    std::string out;
    for (size_t i = 0; i < shown; ++i) {
        const HaulRow& r = rows[i];
        fmt::format_to(std::back_inserter(out),
                       R"~(<tr><td>{}</td><td>{} <span class="muted small">{}j</span></td><td class="num">{}</td><td class="num">{} <span class="muted small">{}</span></td><td class="num">{}</td><td class="num">{}</td><td class="num">{}</td><td class="num">{}</td><td class="num"><b class="good">{}</b></td><td class="num">{}%</td></tr>)~",
                       html_escape(r.name), html_escape(r.buy_hub.name), r.jumps, format_short_amount(r.buy_price),
                       format_short_amount(r.sell_price), r.listed ? "list" : "sell to buy order",
                       format_decimal(r.units, 0), format_decimal(r.volume, 0),
                       format_short_amount(r.courier_per_unit), format_short_amount(r.profit_per_unit),
                       format_short_amount(r.profit), format_decimal(r.return_fraction * 100, 0));
    }
    return out;
}

// Names are joined raw and escaped once at the end: "A" and "B" give "Skipped: A, B." The leading
// space matters because the summary inserts this note straight after a full stop.
std::string skipped_note(const std::vector<std::string>& skipped) {
    if (skipped.empty()) return "";
    std::string joined;
    for (const auto& s : skipped) {
        if (!joined.empty()) joined += ", ";
        joined += s;
    }
    return fmt::format(R"~( <span class="warnc">Skipped: {}.</span>)~", html_escape(joined));
}

}  // namespace

std::string render_haul_tab() {
    const HaulView view = haul_view();
    const TradeHub& current = market_hub_setting(core::db_path());
    const std::string status = status_paragraph(view);
    if (!view.last)
        return fmt::format(R"~(<!--waiting-->{}<section class="panel"><header><h2>Hauling</h2></header><div class="body"><p>{}</p></div></section>)~",
                           status, kNoHaulScanText);

    const HaulScan& scan = *view.last;
    std::string out = "<!--keep-->" + status;
    // The trade hub setting can change after a scan, so old results stay visible under their own
    // hub's name, with a warning naming both hubs.
    if (scan.hub != current)
        fmt::format_to(std::back_inserter(out), R"~(<p class="warnc">These results sell into {}. Rescan to sell into {}.</p>)~",
                       html_escape(scan.hub.name), html_escape(current.name));

    const size_t shown = std::min(scan.rows.size(), kShownHaulRows);
    // Sums just the displayed rows so the total agrees with "the top N" in the summary. With
    // profits 5, 3 and 2 and a limit of 2, the text reports 3 items clearing but a profit of 8.
    double profit = 0;
    for (size_t i = 0; i < shown; ++i) profit += scan.rows[i].profit;
    const IndustrySettings settings = load_industry_settings();
    const std::string when = format_utc_datetime(scan.scanned_at);
    const std::string hub = html_escape(scan.hub.name);
    // Placeholders are numbered because the hub and scan time each appear twice; inserting an
    // argument shifts every later index. `hub` is already escaped, and the note and rows are
    // finished HTML, so escaping them again would show markup as text. Fractions become
    // percentages here: a share of 0.1 prints as 10%.
    fmt::format_to(
        std::back_inserter(out),
        R"~(<section class="panel"><header><h2>Hauling into {0}</h2><span class="sub">buy at another hub, courier it, sell here</span></header><p class="summary"><b>{1}</b> items clear 5% after fees and courier, <b class="good">{2}</b> if you did the top {3}. Checked {4} items, scanned <span data-ago="{5}">{5}</span>.{6} <span class="muted">Buy price is the hub's 5th-percentile ask (a real quantity, not one cheap order). Sold here instantly to the best buy order, or listed just under the lowest ask but never above the 30-day average, whichever pays more. Units: what the hub has listed, capped at your {7}% share of {0}'s daily volume. Courier {8} a high-sec jump per {9} m³ or {10} collateral (Industry settings). Ships use packaged volume. Prices move: check the book before you buy.</span></p><div class="scroll"><table class="sortable"><thead><tr><th>Item</th><th>Buy at</th><th class="num">Buy</th><th class="num">Sell here</th><th class="num">Units</th><th class="num">m³</th><th class="num">Courier/unit</th><th class="num">Profit/unit</th><th class="num">Profit</th><th class="num">ROI</th></tr></thead><tbody>{11}</tbody></table></div></section>)~",
        hub, scan.rows.size(), format_short_amount(profit), shown, scan.checked, when, skipped_note(scan.skipped),
        format_decimal(settings.share * 100, 0), format_short_amount(settings.courier.per_jump),
        format_decimal(settings.courier.load_m3, 0), format_short_amount(settings.courier.collateral_cap),
        haul_rows(scan.rows, shown));
    return out;
}

}  // namespace vantrel::app

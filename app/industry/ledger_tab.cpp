/*
 * Sets finished builds from the archive against wallet sales and turns the result into six summary
 * cards, a product table and a courier table. render_job_ledger drives it: product_rows and
 * courier_rows write their table rows and add to running sums on the way, so both have to run
 * before the cards that show those sums. The database is used in an inner block that ends before
 * the courier rows start. The scan may be null: the product table then comes from the archive
 * alone, without estimates, and the courier table holds a single notice.
 */
#include "app/industry/ledger_tab.hpp"

#include "app/industry/industry_names.hpp"
#include "app/industry/industry_page.hpp"
#include "app/industry/job_readers.hpp"
#include "app/industry/job_sync.hpp"
#include "app/market/trade_hub_choice.hpp"
#include "app/market/trader_fees.hpp"
#include "app/pagekit/format.hpp"
#include "app/pagekit/page_clock.hpp"
#include "app/readmodel/finance_reads.hpp"
#include "core/db/db.hpp"
#include "core/db/db_pool.hpp"
#include "domain/finance/trade_matching.hpp"
#include "domain/industry/job_ledger.hpp"

#include <fmt/format.h>

#include <cmath>
#include <unordered_set>
#include <vector>

namespace vantrel::app {

namespace {

// A negative material cost means the materials have no price yet, and the CASE passes it through
// untouched. With a fee of 500 and a material cost of -1 the row yields -1; a plain sum would
// yield 499 and look like a real cost. Jobs without a product are left out because the ledger is
// keyed by product type.
constexpr std::string_view kFinishedBuildsSql =
    "SELECT product_type_id, end_date, units, CASE WHEN material_cost < 0 THEN material_cost ELSE cost + "
    "material_cost END FROM industry_jobs WHERE activity = 1 AND status IN ('delivered', 'ready') AND "
    "product_type_id IS NOT NULL";
constexpr std::string_view kDash = "—";
// Amounts closer to zero than this get no colour: they show as 0.00 or less.
constexpr double kColourFloor = 0.005;

// An amount of 0.004 gets no class, while 0.005 is already "good" and -0.005 "bad".
std::string_view sign_class(double v) {
    if (std::fabs(v) < kColourFloor) return "";
    return v > 0 ? "good" : "bad";
}

// Only the sales no purchase covered can be matched to builds.
std::vector<domain::MatchedSale> built_type_sales(core::DbConn& db, const std::vector<domain::IndustryJob>& builds) {
    std::unordered_set<int64_t> built;
    for (const auto& b : builds) built.insert(b.product_type_id);
    // Purchases of built types stay in the list, since the matching needs them to tell which sales
    // they covered. Only types that were never built are dropped. If the wallet can't be read the
    // result is empty, and the products show as built but unsold.
    auto trades = read_transactions(db);
    if (!trades) return {};
    std::erase_if(*trades, [&](const domain::Trade& t) { return !built.contains(t.type_id); });
    return domain::fifo_match_sales(*trades);
}

// Returns finished HTML with the name already escaped, so the caller must not escape it again. A
// type without a known name shows its id instead.
std::string item_cell(int64_t type_id, const std::map<int64_t, std::string>& names, int64_t unpriced) {
    auto name = names.find(type_id);
    std::string html = name == names.end() ? fmt::format("Unnamed item {}", type_id) : html_escape(name->second);
    if (unpriced >= 1)
        html += fmt::format(" <span class=\"muted small\">cost of {} not known yet</span>", format_int_grouped(unpriced));
    return html;
}

// Sums over the products, filled by product_rows and read by the cards and the footnote. They
// start at zero and are only added to, so one render needs a fresh object.
struct Totals {
    double profit = 0;
    double revenue = 0;
    double cost_sold = 0;
    double stock_cost = 0;
    int64_t unpriced = 0;
};

// A dash stands for a figure that has no basis yet, as opposed to a real zero. With nothing sold,
// the sale, profit, margin and estimate cells are dashes. With 10 sold for 1,000 and a profit of
// 200, they show an average of 100 and a margin of 20.0%.
std::string product_row(int64_t type_id, const domain::JobLedgerRow& row, const std::map<int64_t, std::string>& names,
                        const std::unordered_map<int64_t, double>& estimates) {
    const double profit = domain::ledger_profit(row);
    const double margin = row.revenue > 0 ? profit / row.revenue : 0;
    std::string cost_unit(kDash);
    // The unit cost covers the units that sold, not the whole production: a sold cost of 900 over
    // 3 sales gives 300. A result of zero shows as a dash.
    if (row.built > 0 && row.sold > 0 && row.cost_sold / static_cast<double>(row.sold) > 0)
        cost_unit = format_short_amount(row.cost_sold / static_cast<double>(row.sold));
    std::string avg(kDash), profit_text(kDash), margin_text(kDash);
    std::string_view profit_class;
    if (row.sold >= 1) {
        avg = format_short_amount(row.revenue / static_cast<double>(row.sold));
        profit_text = format_short_amount(profit);
        profit_class = sign_class(profit);
        margin_text = format_decimal(margin * 100, 1) + "%";
    }
    std::string versus(kDash);
    if (auto estimate = estimates.find(type_id); estimate != estimates.end() && row.sold >= 1) {
        // Both margins are fractions, so the difference is in percentage points: 0.12 earned
        // against 0.15 estimated shows as -3.0%.
        const double d = (margin - estimate->second) * 100;
        versus = fmt::format("<span class=\"{}\">{:+.1f}%</span>", sign_class(d), d);
    }
    return fmt::format(
        "<tr><td>{}</td><td class=\"num\">{}</td><td class=\"num\">{}</td><td class=\"num\">{}</td><td "
        "class=\"num\">{}</td><td class=\"num {}\">{}</td><td class=\"num\">{}</td><td class=\"num\">{}</td><td "
        "class=\"num\">{}</td></tr>",
        item_cell(type_id, names, row.unpriced_units), format_int_grouped(row.built), format_int_grouped(row.sold),
        cost_unit, avg, profit_class, profit_text, margin_text, format_short_amount(row.stock_cost), versus);
}

std::string product_rows(core::DbConn& db, const IndustryScan* scan, Totals& totals) {
    const std::vector<domain::IndustryJob> builds = read_finished_builds(db, kFinishedBuildsSql);
    const std::vector<domain::MatchedSale> sales = built_type_sales(db, builds);
    const auto [broker_pct, tax_pct] = trader_fees(core::db_path());
    // The fees are percentages and the ledger takes a fraction: 3 and 4.5 become 0.075.
    const auto rows = domain::job_ledger_by_product(builds, sales, (broker_pct + tax_pct) / 100);

    std::vector<int64_t> ids;
    ids.reserve(rows.size());
    for (const auto& [type_id, row] : rows) {
        ids.push_back(type_id);
        totals.unpriced = domain::saturating_add(totals.unpriced, row.unpriced_units);
    }
    const auto names = type_names(ids);
    // Without a scan the map is empty, which leaves a dash in the estimate column.
    const auto estimates = scan ? estimated_margins(scan->ideas) : std::unordered_map<int64_t, double>{};

    std::string html;
    for (const auto& [type_id, row] : domain::ledger_rows_by_profit(rows)) {
        html += product_row(type_id, row, names, estimates);
        totals.profit += domain::ledger_profit(row);
        totals.revenue += row.revenue;
        totals.cost_sold += row.cost_sold;
        totals.stock_cost += row.stock_cost;
    }
    if (html.empty()) html = fmt::format("<tr><td colspan=\"9\" class=\"muted\">{}</td></tr>", kNoFinishedJobsText);
    return html;
}

std::string courier_row(const IndustryScan& scan, const CourierContract& c) {
    std::string status = c.status;
    std::ranges::replace(status, '_', ' ');
    // Unknown jumps show as "?". A route of zero jumps shows 0 but gets a dash for the rate, which
    // avoids dividing by zero. A reward of 12 million over 6 jumps gives 2 million.
    const bool has_jumps = c.jumps.has_value();
    return fmt::format(
        "<tr><td>{}</td><td>{} → {}</td><td class=\"num\">{}</td><td class=\"num\">{}</td><td class=\"num\">{}</td>"
        "<td class=\"num\">{}</td><td class=\"num\">{}</td><td class=\"muted\">{}</td></tr>",
        html_escape(c.date_issued), html_escape(short_location_name(scan, c.start_location_id)),
        html_escape(short_location_name(scan, c.end_location_id)), format_decimal(c.volume, 0),
        format_short_amount(c.collateral), format_short_amount(c.reward), has_jumps ? std::to_string(*c.jumps) : "?",
        has_jumps && *c.jumps > 0 ? format_short_amount(c.reward / *c.jumps) : std::string(kDash),
        html_escape(status));
}

// Adds to `spent` while it writes the rows, so the courier card depends on this call. Without a
// scan `spent` stays as it was passed in.
std::string courier_rows(const IndustryScan* scan, double& spent) {
    if (!scan) return fmt::format("<tr><td colspan=\"8\" class=\"muted\">{}</td></tr>", kShownAfterScanText);
    const std::string cutoff = domain::courier_cutoff_day(page_now());
    std::string html;
    const size_t shown = std::min(scan->couriers.size(), kCouriersShown);
    for (size_t i = 0; i < shown; ++i) {
        const CourierContract& c = scan->couriers[i];
        // A contract that doesn't count by its issue day or status is still listed; it only adds
        // nothing to the sum.
        if (domain::courier_counts_since(c.date_issued, c.status, cutoff)) spent += c.reward;
        html += courier_row(*scan, c);
    }
    if (html.empty()) html = fmt::format("<tr><td colspan=\"8\" class=\"muted\">{}</td></tr>", kNoCouriersText);
    return html;
}

// Nothing is escaped here, so callers pass fixed text. `label_attrs` lands directly behind the tag
// name and must start with a space unless it is empty.
std::string card(std::string_view value_class, double value, std::string_view label_attrs, std::string_view label) {
    return fmt::format("<div class=\"kpi\"><div class=\"big{}{}\">{}</div><h3{}>{}</h3></div>",
                       value_class.empty() ? "" : " ", value_class, format_short_amount(value), label_attrs, label);
}

}  // namespace

std::string render_job_ledger(const IndustryScan* scan) {
    const std::string_view hub = scan ? scan->sell_hub.name : market_hub_setting(core::db_path()).name;
    Totals totals;
    std::string products;
    double fees = 0;
    {
        auto db = core::pooled_db(core::db_path());
        if (!db) return fmt::format("<p>{}</p>", kDatabaseUnopenedText);
        products = product_rows(**db, scan, totals);
        // Unreadable job fees show as 0 and don't cost the player the rest of the tab.
        fees = total_job_fees(**db).value_or(0);
    }
    double couriers = 0;
    const std::string contracts = courier_rows(scan, couriers);

    std::string html = "<div class=\"kpis\">";
    html += card(sign_class(totals.profit), totals.profit, " title=\"On the units that sold\"", "Profit on sales");
    html += card("", totals.revenue, "", "Sold");
    html += card("", totals.cost_sold, "", "Cost of what sold");
    html += card("", fees, "", "All job fees paid");
    html += card("", couriers, "", "Couriers, 30 days");
    html += card("", totals.stock_cost, "", "Unsold stock at cost");
    html += "</div>";
    html += fmt::format(
        "<section class=\"panel\"><header><h2>By product</h2><span class=\"sub\">first in, first out: each {} sale is "
        "matched to the batch that made it; units you traded but didn't build don't count</span></header>"
        "<div class=\"scroll\"><table class=\"sortable\"><thead><tr><th>Item</th><th class=\"num\">Built</th><th "
        "class=\"num\">Sold</th><th class=\"num\">Cost/unit</th><th class=\"num\">Avg sale</th><th "
        "class=\"num\">Profit</th><th class=\"num\">Margin</th><th class=\"num\">Unsold at cost</th><th class=\"num\" "
        "title=\"Real margin minus the Ideas tab's estimate\">vs estimate</th></tr></thead><tbody>{}</tbody></table>"
        "</div><p class=\"muted small body\">{}{}</p></section>",
        html_escape(hub), products, kBatchCostText, totals.unpriced >= 1 ? kUnpricedBatchText : "");
    html += fmt::format(
        "<section class=\"panel\"><header><h2>Courier contracts</h2><span class=\"sub\">yours, with the rate per "
        "high-sec jump</span></header><div class=\"scroll\"><table><thead><tr><th>Issued</th><th>Route</th><th "
        "class=\"num\">m³</th><th class=\"num\">Collateral</th><th class=\"num\">Reward</th><th "
        "class=\"num\">Jumps</th><th class=\"num\">Per jump</th><th>Status</th></tr></thead><tbody>{}</tbody></table>"
        "</div></section>",
        contracts);
    return html;
}

void install_ledger_tab() {
    // The scan pointer can be null here; the renderer handles that case itself.
    set_industry_part(IndustryPart::Ledger,
                      [](const IndustryTabRequest& request) { return render_job_ledger(request.scan.get()); });
}

}  // namespace vantrel::app

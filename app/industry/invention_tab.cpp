/*
 * Turns the invention state into the HTML of one tab. The report's rows are split in one pass into
 * those a pilot can invent now and those that need training, each cut at its own limit, and the
 * finished row strings are then wrapped in their panels. Text from the report is escaped where it
 * enters the markup, so the row strings are passed on as finished HTML and must not be escaped
 * again. The registered handler draws everything while the state is locked.
 */
#include "app/industry/invention_tab.hpp"

#include "app/industry/industry_page.hpp"
#include "app/pagekit/format.hpp"

#include <fmt/format.h>

namespace vantrel::app {

namespace {

// `missing` holds the names of the skills still to be trained, so an empty list means the row can
// be invented now.
bool profitable_for_pilots(const domain::InventionRow& row) { return row.missing.empty(); }

// A running costing takes precedence over an error. The result is empty when there is nothing to
// tell, so callers can add it unconditionally.
std::string status_line(const InventionStateFields& s) {
    if (s.running) return std::string(kCostingInventionLine);
    if (!s.error.empty()) return fmt::format("<p class=\"bad\">{}</p>", html_escape(s.error));
    return {};
}

std::string item_cell(const domain::InventionRow& row) {
    return fmt::format("<td>{} <span class=\"muted small\">{}</span></td>", html_escape(row.product),
                       html_escape(row.tech));
}

// The chance is a fraction: 0.34 is shown as 34%.
std::string percent(double chance) { return format_decimal(chance * 100, 0) + "%"; }

// The name comes back already escaped, so the row builders insert it as it is.
std::string decryptor_name(const domain::InventionOption& o) {
    return o.decryptor ? html_escape(*o.decryptor) : std::string("none");
}

// Spreads what one copy cost to invent over the units built from it: 30,000,000 over 10 units is
// 3,000,000 each. The cast keeps the fraction that a whole-number result would drop.
double per_unit(double per_copy, int64_t units) { return per_copy / static_cast<double>(units); }

// Writes eleven cells, the item cell and ten more, in the order of the headings in summary_panel.
// The placeholder row for an empty table spans the same eleven, so a new column has to be added in
// all three places.
void append_profitable_row(std::string& html, const domain::InventionRow& row) {
    const auto& o = row.option;
    html += "<tr>";
    html += item_cell(row);
    html += fmt::format(
        "<td>{}</td><td>{}</td><td>{}</td><td class=\"num\">{} <span class=\"muted small\">ME{} TE{}</span></td>"
        "<td class=\"num\">{}</td><td class=\"num\">{}</td><td class=\"num\">{}</td><td class=\"num\"><b "
        "class=\"good\">{}</b></td><td class=\"num\">{}</td><td class=\"num\"><b>{}</b></td></tr>",
        html_escape(row.inventor), percent(o.chance), decryptor_name(o), o.runs, o.me, o.te,
        format_short_amount(per_unit(o.invention_cost, o.units)), format_short_amount(o.cost_per_unit),
        format_short_amount(row.sell_price), format_short_amount(o.profit_per_unit), format_decimal(row.units_per_day, 0),
        format_short_amount(row.isk_per_day));
}

// Writes seven cells to match the headings in training_panel, which has its own narrower table.
void append_training_row(std::string& html, const domain::InventionRow& row) {
    const auto& o = row.option;
    // The names are joined raw and escaped once as a whole below; escaping them here as well would
    // show the entities as text.
    std::string missing;
    for (const auto& skill : row.missing) {
        if (!missing.empty()) missing += ", ";
        missing += skill;
    }
    html += "<tr>";
    html += item_cell(row);
    html += fmt::format(
        "<td class=\"small\">{}</td><td>{}</td><td>{}</td><td class=\"num\"><b class=\"good\">{}</b></td><td "
        "class=\"num\">{}</td><td class=\"num\"><b>{}</b></td></tr>",
        html_escape(missing), percent(o.chance), decryptor_name(o), format_short_amount(o.profit_per_unit),
        format_decimal(row.units_per_day, 0), format_short_amount(row.isk_per_day));
}

// The text starts with a space because summary_panel puts it straight after the full stop of the
// sentence before.
std::string left_out_sentence(const domain::InventionCounts& c) {
    return fmt::format(
        " Left out: {} need invention skills none of your pilots have, {} lose money, {} have an input with no seller "
        "at the materials hub.",
        c.need_skills, c.lose_money, c.no_seller);
}

// `profitable` is the full count and can exceed the rows drawn: with 130 profitable items the
// sentence says 130 while the table holds 100. `rows` must be finished HTML, as it goes in
// unescaped.
std::string summary_panel(const domain::InventionReport& r, size_t profitable, const std::string& rows) {
    const std::string trade = html_escape(r.trade_hub), materials = html_escape(r.materials_hub);
    const std::string at = format_utc_datetime(r.costed_at);
    // The placeholders are numbered because the hub names and the time appear more than once.
    // Inserting an argument anywhere but at the end shifts the numbers after it, and the text
    // would then show the wrong values without any error.
    return fmt::format(
        "<section class=\"panel\"><header><h2>Invention</h2><span class=\"sub\">T2: T1 copy + datacores · T3: relic + "
        "datacores (+ decryptor) → copy → build</span></header><div class=\"body\"><p class=\"summary\"><b>{0}</b> T2 "
        "and T3 items make a profit to invent and build, out of {1} that {2} trades.{3} Scanned <span "
        "data-ago=\"{4}\">{4}</span>.</p><p class=\"muted\">Chance = base × (1 + (science + science)/30 + "
        "encryption/40) × decryptor, with the best of your pilots. Each copy carries the datacores, decryptor, and "
        "invention fees of its failed attempts. Inputs at {5}'s lowest ask, or {2}'s when {5} has no seller (bought, "
        "not built); T3 relics are used up by every attempt and priced the same way, sold at {2}'s lowest ask but "
        "never above the 30-day average, after fees. The decryptor is whichever earns most per unit. ISK/day = profit "
        "per unit × your Industry share of {2}'s daily sales. T1 copies and the copying time aren't counted.</p><div "
        "class=\"scroll\"><table class=\"sortable\"><thead><tr><th>Item</th><th>Inventor</th><th>Chance</th><th>"
        "Decryptor</th><th class=\"num\">Runs per copy</th><th class=\"num\">Invention/unit</th><th "
        "class=\"num\">Cost/unit</th><th class=\"num\">Sells</th><th class=\"num\">Profit/unit</th><th "
        "class=\"num\">{2}/day</th><th class=\"num\">ISK/day</th></tr></thead><tbody>{6}</tbody></table></div></div>"
        "</section>",
        profitable, r.counts.candidates, trade, left_out_sentence(r.counts), at, materials, rows);
}

// The trade hub arrives raw and is escaped here, whereas `rows` is already HTML.
std::string training_panel(const std::string& trade_hub, const std::string& rows) {
    return fmt::format(
        "<section class=\"panel\"><header><h2>Worth training for</h2><span class=\"sub\">profitable even at the "
        "minimum skill levels; nobody can invent these yet</span></header><div class=\"body\"><p "
        "class=\"muted\">Costed with the required skills at their minimum level (higher levels raise the chance and "
        "the profit). \"Train\" lists what none of your pilots has yet; any one pilot needs all of it.</p><div "
        "class=\"scroll\"><table class=\"sortable\"><thead><tr><th>Item</th><th>Train</th><th>Chance</th><th>"
        "Decryptor</th><th class=\"num\">Profit/unit</th><th class=\"num\">{}/day</th><th "
        "class=\"num\">ISK/day</th></tr></thead><tbody>{}</tbody></table></div></div></section>",
        html_escape(trade_hub), rows);
}

}  // namespace

std::string invention_tab_html(const InventionStateFields& s) {
    // Until a first costing succeeds there is no table to draw, so a running or failed costing
    // shows its line above the waiting panel. This page opens with a different marker from the one
    // with a report, and each marker has to stay at the very start of its output.
    if (!s.report) return "<!--waiting-->" + status_line(s) + std::string(kInventionWaitingPanel);
    const auto& r = *s.report;
    std::string profitable, training;
    size_t profitable_count = 0, profitable_shown = 0, training_shown = 0;
    // Rows are taken in the report's order, so the limits keep the first ones and any ranking has
    // to be done before this point.
    for (const auto& row : r.rows) {
        if (profitable_for_pilots(row)) {
            // Counted before the limit is tested, so the summary gives the true total. Training
            // rows past their limit are simply dropped, since that panel states no total.
            ++profitable_count;
            if (profitable_shown < kInventionRowsShown) {
                append_profitable_row(profitable, row);
                ++profitable_shown;
            }
        } else if (training_shown < kTrainingRowsShown) {
            append_training_row(training, row);
            ++training_shown;
        }
    }
    // Keeps the table from having an empty body; the summary is drawn even when its count is 0.
    if (profitable_shown == 0) profitable = kNothingToInventRow;
    std::string html = "<!--keep-->" + status_line(s);
    html += summary_panel(r, profitable_count, profitable);
    // Without training rows the whole panel is left out, not drawn empty.
    if (training_shown > 0) html += training_panel(r.trade_hub, training);
    return html;
}

std::string render_invention_rows() {
    std::string html;
    // The state reference is valid only inside the callback, so the page is built completely there
    // and just the string leaves. Drawing under the lock avoids copying the report, at the price
    // that a worker waits to publish until the page is done.
    with_invention_state([&](const InventionStateFields& s) { html = invention_tab_html(s); });
    return html;
}

void install_invention_tab() {
    // The request is ignored: the tab depends on the shared state alone.
    set_industry_part(IndustryPart::Invent, [](const IndustryTabRequest&) { return render_invention_rows(); });
}

}  // namespace vantrel::app

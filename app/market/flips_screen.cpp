/*
 * Renders the flip finder as HTML: a bar with tabs, rescan, hub, fees and status, an optional
 * price chart, then the chosen tab. render_flips_screen takes one market view and passes its scan
 * to the Flips or Deals tab; the other tabs are rendered elsewhere. The Flips tab first gathers
 * its figures in FlipsTabInputs (filters, marks, wallet, filtered rows) and then only formats
 * them. Names, notes and other outside text are escaped where they enter the markup, while strings
 * handed between the helpers as finished HTML must not be escaped again. Rendering can have
 * effects: reading the filters may store them, and a chart may fetch from ESI.
 */
#include "app/market/flips_screen.hpp"


#include "app/market/flip_filter_setting.hpp"
#include "app/market/flip_routes.hpp"
#include "app/market/haul_tab.hpp"
#include "app/market/market_history.hpp"
#include "app/market/market_marks.hpp"
#include "app/market/market_numbers.hpp"
#include "app/market/orders_tab.hpp"
#include "app/market/staples_tab.hpp"
#include "app/market/trade_hub_choice.hpp"
#include "app/market/trader_fees.hpp"
#include "app/pagekit/format.hpp"
#include "app/pagekit/screens.hpp"
#include "app/pagekit/small_charts.hpp"
#include "app/readmodel/id_names.hpp"
#include "base/ascii.hpp"
#include "base/json_util.hpp"
#include "base/utf8.hpp"
#include "core/db/db.hpp"
#include "core/db/settings.hpp"
#include "core/esi/esi_pilot.hpp"
#include "core/esi/static_cache.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace vantrel::app {
namespace {

using domain::FlipFilters;
using domain::FlipRow;
using domain::TradeHub;

// Caps the table and the cost and profit summary; the Flips figure at the top still counts all
// matching rows.
constexpr size_t kShownFlipRows = 400;
// The scan sorts deals by total profit, so the cap keeps the best ones.
constexpr size_t kShownDeals = 40;
constexpr size_t kBuyingNamesShown = 8;

std::string trimmed(double value, int decimals) {
    std::string s = fmt::format("{:.{}f}", value, decimals);
    // Zeros are cut only behind a decimal point, so 100 with no decimals stays "100". With two,
    // 12.50 becomes "12.5" and 3.00 becomes "3".
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    // A small negative rounds to a signed zero: -0.001 prints as "-0.00", is cut to "-0" and ends
    // as "0".
    if (s == "-0") s = "0";
    return s;
}

// ---- the Flips tab ----

struct FlipsTabInputs {
    // A reference, so the scan must outlive this struct; the shared pointer that render_flips_tab
    // was given keeps it alive.
    const MarketScan& scan;
    FlipFilters filters;
    std::string search;
    std::vector<FlipRow> rows;            // first pass
    std::vector<std::string> buying_now;  // hidden only by hide_mine, by name
    std::vector<std::string> categories;
    size_t marks = 0;
    bool wallet_known = false;
    double wallet = 0;
};

// Compares by type id, not by name, and keeps the order of second; the caller sorts the names.
std::vector<std::string> hidden_row_names(const std::vector<FlipRow>& second, const std::set<int64_t>& first) {
    std::vector<std::string> out;
    for (const auto& r : second)
        if (!first.contains(r.candidate.type_id)) out.push_back(r.candidate.name);
    return out;
}

// The comparison uses the plain names and escaping comes after it, so a category with an ampersand
// still matches. The options carry no value attribute, so the browser submits their text as `cat`.
std::string render_category_options(const std::vector<std::string>& categories, std::string_view chosen) {
    std::string out;
    for (const auto& c : categories)
        fmt::format_to(std::back_inserter(out), "<option{}>{}</option>", c == chosen ? " selected" : "",
                       html_escape(c));
    return out;
}

std::string trend_cell(double trend) {
    // Both bounds are exclusive: -5 and 5 stay muted, 5.2 is good and prints as "+5%".
    std::string_view cls = trend < -5 ? "num bad" : trend > 5 ? "num good" : "num muted";
    return fmt::format(R"~(<td class="{}">{:+.0f}%</td>)~", cls, trend);
}

// Writes fourteen cells, as many as the header in flips_tab_html has; a column added here needs
// one there and a wider colspan in the empty row.
void append_flip_row(std::string& out, const FlipRow& r, std::string_view trader) {
    const auto& c = r.candidate;
    // One copy text for the row, the Open button and the Ordered button, so the price pasted in
    // game and the price marked are the same.
    const std::string buy_copy = format_copy_number(c.buy_at);
    const std::string esc_buy = html_escape(buy_copy);
    fmt::format_to(std::back_inserter(out), R"~(<tr data-key="{}" data-copyv="{}"><td><a href="/flips?type_id={}">{}</a> <span class="muted small">{}</span>)~",
                   c.type_id, esc_buy, c.type_id, html_escape(c.name), html_escape(c.category.value_or("")));
    if (c.bait)
        out += R"~( <span class="badge warn" title="Live spread is much wider than what it trades at: likely a bait order. The margin shown is the realistic one.">check</span>)~";
    out += "</td>";
    fmt::format_to(std::back_inserter(out), R"~(<td class="num">{}</td><td class="num">{}</td>)~",
                   copy_price_button(c.buy_at, "Copy buy price"), copy_price_button(c.sell_at, "Copy sell price"));
    fmt::format_to(std::back_inserter(out),
                   R"~(<td class="num good">{}</td><td class="num">{:.1f}%</td><td class="num">{}</td><td class="num">{:.1f}</td><td class="num good"><b>{}</b></td>)~",
                   format_short_amount(c.profit_per_unit), c.margin_pct, format_decimal(c.volume_per_day, 0),
                   r.your_per_day, format_short_amount(r.isk_per_day));
    // Both branches write three cells so that later columns stay in line. Below one unit there is
    // no order to size, so the quantity reads "over" and cost and profit are dashes.
    if (r.units >= 1) {
        fmt::format_to(std::back_inserter(out),
                       R"~(<td class="num">{}</td><td class="num muted">{}</td><td class="num good">{}</td>)~",
                       copy_quantity_button(r.units), format_short_amount(r.capital),
                       format_short_amount(r.profit_total));
    } else {
        out += R"~(<td class="num"><span class="muted small" title="One unit is more than the per-item budget (Cap)">over</span></td><td class="num muted">-</td><td class="num good">-</td>)~";
    }
    fmt::format_to(std::back_inserter(out), R"~(<td class="num muted">{} / {}</td>)~", c.buy_orders, c.sell_orders);
    out += trend_cell(c.trend_pct);
    const std::string esc_trader = html_escape(trader);
    fmt::format_to(std::back_inserter(out),
                   R"~(<td class="acts"><span class="a"><button type="button" class="mini ghost" data-open-type="{}" data-open-char="{}" data-price="{}" title="Open the market in game and copy the buy price (Enter)">Open</button><button type="button" class="mini ghost" data-mark="/flips/placed" data-type="{}" data-price="{}" title="I've placed the buy order: hide this until my orders update">✓ Ordered</button></span></td></tr>)~",
                   c.type_id, esc_trader, esc_buy, c.type_id, esc_buy);
}

// Puts its arguments into the markup unescaped: pass only fixed text and formatted numbers.
std::string number_input(std::string_view name, std::string_view value, std::string_view step,
                         std::string_view extra) {
    return fmt::format(R"~(<input type="number" name="{}" value="{}" step="{}"{}>)~", name, value, step, extra);
}

// The input names must match the keys in kMembers, or a choice is lost on submit. hidden_suffix
// and buying_note arrive as finished HTML.
std::string filter_bar(const FlipsTabInputs& in, std::string_view hidden_suffix, std::string_view buying_note) {
    const FlipFilters& f = in.filters;
    // A GET form, so the filters travel in the address and reach flip_filters_from_query; any
    // change in a field submits the whole bar.
    std::string out = R"~(<form method="get" action="/flips" class="filterbar" onchange="this.requestSubmit()">)~";
    fmt::format_to(std::back_inserter(out),
                   R"~(<input type="search" name="q" class="w-search" value="{}" placeholder="Filter items">)~",
                   html_escape(in.search));
    fmt::format_to(std::back_inserter(out),
                   R"~(<select name="cat" title="Category"><option value="">All categories</option>{}</select>)~",
                   render_category_options(in.categories, f.cat));
    // This input is always rendered, and flip_filters_from_query relies on that: `min_margin` in
    // the query is how it recognises a submitted bar.
    fmt::format_to(std::back_inserter(out), R"~(<label title="After broker fees and sales tax">Margin {}</label>)~",
                   number_input("min_margin", format_trimmed2(f.min_margin), "0.5", ""));
    // A cap of 0 means none and shows as an empty box. from_submitted_bar turns the empty box back
    // into 0, so the meaning survives the round trip.
    fmt::format_to(std::back_inserter(out),
                   R"~(–<span title="Higher margins on items that sell daily are usually skewed prices. Empty: no cap">{}</span>%)~",
                   number_input("max_margin", f.max_margin > 0 ? format_trimmed2(f.max_margin) : "", "1",
                                R"~( placeholder="any")~"));
    fmt::format_to(std::back_inserter(out), R"~(<label title="Average units traded per day at the hub">Sold/day ≥ {}</label>)~",
                   number_input("min_vol", format_trimmed2(f.min_vol), "1", ""));
    // The same convention as the margin cap: 0 in the filters, empty in the box.
    fmt::format_to(std::back_inserter(out), R"~(<label title="Leave empty for no limit">Price ≤ {}M</label>)~",
                   number_input("max_price", f.max_price > 0 ? format_trimmed2(f.max_price) : "", "1",
                                R"~( placeholder="any")~"));
    fmt::format_to(std::back_inserter(out),
                   R"~(<label title="The most of the daily volume you would take even with no competition (competition is already accounted for)">Share ≤ {}%</label>)~",
                   number_input("share", format_trimmed2(f.share), "1", ""));
    fmt::format_to(std::back_inserter(out), R"~(<label>ISK/day ≥ {}M</label>)~",
                   number_input("min_day", format_trimmed2(f.min_day), "0.5", ""));
    fmt::format_to(std::back_inserter(out),
                   R"~(<label title="How many days of your expected sales each buy order should hold (one less if the price is falling, one more if it's rising)">Stock {}days</label>)~",
                   number_input("stock_days", format_trimmed2(f.stock_days), "0.5", R"~( min="1")~"));
    fmt::format_to(std::back_inserter(out),
                   R"~(<label title="Most of the trader's wallet one item may tie up. 0: no cap">Cap {}%</label>)~",
                   number_input("wallet_cap", format_trimmed2(f.wallet_cap), "1", R"~( min="0" max="100")~"));
    // The flags add up as 0 or 1 each: three ticked boxes give "Hiding 3 rules", one gives "Hiding
    // 1 rule".
    const int on = f.hide_bait + f.hide_junk + f.hide_mine + f.hide_falling;
    fmt::format_to(std::back_inserter(out),
                   R"~(<details class="hiding"><summary title="Rows left out of the list">Hiding {} rule{}{}</summary><div class="hiding-menu">)~",
                   on, on == 1 ? "" : "s", hidden_suffix);
    // The name is the query key, and each box submits the value 1, the one text from_submitted_bar
    // reads as on.
    struct Box { std::string_view name; bool on; std::string_view label; std::string_view title; };
    const Box boxes[] = {
        {"hide_bait", f.hide_bait, "Suspicious spreads", ""},
        {"hide_junk", f.hide_junk, "Junk categories", "SKINs, apparel, blueprints and other thin or cosmetic markets"},
        {"hide_mine", f.hide_mine, "Items I'm already buying", "Items any of your characters already has a buy order on at the hub"},
        {"hide_falling", f.hide_falling, "Falling prices", "This week's price 10%+ below the month's: you would be holding falling stock"},
    };
    for (const auto& b : boxes)
        fmt::format_to(std::back_inserter(out), R"~(<label class="check"{}><input type="checkbox" name="{}" value="1"{}> {}</label>)~",
                       b.title.empty() ? std::string() : fmt::format(R"~( title="{}")~", b.title), b.name,
                       b.on ? " checked" : "", b.label);
    out += buying_note;
    out += "</div></details>";
    // The link carries nothing but `reset`, so the search text is cleared along with the filters.
    // The Apply button is for browsers without scripts, where onchange does nothing.
    out += R"~(<a class="mini ghost" href="/flips?reset=1" title="Back to the default filters">Reset</a><noscript><button class="btn sm primary">Apply</button></noscript></form>)~";
    return out;
}

// Formats what render_flips_tab gathered and decides nothing about which rows match.
std::string flips_tab_html(const FlipsTabInputs& in) {
    const MarketScan& scan = in.scan;
    const FlipFilters& f = in.filters;
    const size_t shown = std::min(in.rows.size(), kShownFlipRows);

    // Both stay empty when hide_mine hides nothing, and the bar then shows neither the count nor
    // the note.
    std::string hidden_suffix, buying_note;
    if (!in.buying_now.empty()) {
        hidden_suffix = fmt::format(", {} you're buying", in.buying_now.size());
        std::string names;
        // Lists at most eight names and counts the rest: with ten, eight are named and "and 2
        // more" follows.
        for (size_t i = 0; i < std::min(in.buying_now.size(), kBuyingNamesShown); ++i)
            names += (i ? ", " : "") + html_escape(in.buying_now[i]);
        if (in.buying_now.size() > kBuyingNamesShown)
            names += fmt::format(" and {} more", in.buying_now.size() - kBuyingNamesShown);
        buying_note = fmt::format(R"~(<p class="muted small">Buying now: {}.</p>)~", names);
    }

    std::string out;
    // Room for about 1,500 bytes a row plus the frame, to spare repeated growth on a long table.
    // It is an estimate; the string still grows if needed.
    out.reserve(shown * 1500 + 8000);
    fmt::format_to(std::back_inserter(out),
                   R"~(<div class="kpis"><div class="kpi"><h3>Orders</h3><div class="big">{}</div></div><div class="kpi"><h3>Flips</h3><div class="big">{} <span class="muted small">of {}</span></div></div><div class="kpi"><h3>Trader</h3><div class="big">{}</div></div></div>)~",
                   format_decimal(static_cast<double>(scan.region_orders), 0), in.rows.size(),
                   scan.candidates.size(), html_escape(scan.trader_name));
    out += R"~(<section class="panel"><header><h2>Flips</h2></header>)~";
    out += filter_bar(in, hidden_suffix, buying_note);
    if (in.marks > 0)
        fmt::format_to(std::back_inserter(out),
                       R"~(<div class="muted small">{} marked Ordered, until your orders update. <form class="inline" method="post" action="/flips/unmark"><button>Take the marks back</button></form></div>)~",
                       in.marks);
    if (shown > 0) {
        // Sums the rows in the table, not all that match, so the totals agree with the "All {}
        // cost" count beside them.
        double cost = 0, profit = 0;
        for (size_t i = 0; i < shown; ++i) {
            cost += in.rows[i].capital;
            profit += in.rows[i].profit_total;
        }
        std::string share;
        // The wallet must be known and above zero, which also keeps the division valid. A cost of
        // 50M against a wallet of 200M reads as 25%.
        if (in.wallet_known && in.wallet > 0)
            share = fmt::format(" ({:.0f}% of {}'s wallet)", cost / in.wallet * 100, html_escape(scan.trader_name));
        fmt::format_to(std::back_inserter(out),
                       R"~(<p class="summary">All {} cost <b>{}</b>{} for about <b class="good">{}</b> profit in roughly {} days.</p>)~",
                       shown, format_short_amount(cost), share, format_short_amount(profit),
                       format_trimmed2(f.stock_days));
    }
    // Built from the filters in force, so the column's tooltip names the player's own stock days
    // and wallet cap.
    const std::string qty_title = fmt::format(
        "Recommended buy order size: ~{} days of your realistic sales, at most half a day of the whole market, and no "
        "more than {}% of the wallet per item. Click to copy.",
        format_trimmed2(f.stock_days), format_trimmed2(f.wallet_cap));
    fmt::format_to(std::back_inserter(out),
                   R"~(<div class="scroll"><table class="sortable flips"><thead><tr><th>Item</th><th class="num" title="Place a buy order at: one tick over the best buy order (or what it really trades at, if the best bid is a lowball)">Buy at</th><th class="num" title="Relist at: one tick under the best sell order, capped at the typical daily high">Sell at</th><th class="num">Profit/unit</th><th class="num">Margin</th><th class="num" title="At the hub, 30-day average">Sold/day</th><th class="num" title="Units a day you can realistically buy and resell against the competing orders">You/day</th><th class="num">ISK/day</th><th class="num" title="{}">Qty</th><th class="num">Order cost</th><th class="num" title="Profit after fees and tax once the whole order is resold">Profit when sold</th><th class="num" title="Competing buy / sell orders at the hub">Orders b/s</th><th class="num" title="Last 7 days vs 30-day average price">Trend</th><th></th></tr></thead><tbody>)~",
                   html_escape(qty_title));
    // The rows come in the order the filter returned them; nothing is sorted here.
    for (size_t i = 0; i < shown; ++i) append_flip_row(out, in.rows[i], scan.trader_name);
    if (shown == 0) fmt::format_to(std::back_inserter(out), R"~(<tr><td colspan="14" class="muted">{}</td></tr>)~", kNoMatchText);
    out += "</tbody></table></div>";
    fmt::format_to(std::back_inserter(out),
                   R"~(<p class="muted small">Click a price or quantity to copy it. Open copies the buy price: paste it into the order with Ctrl+V. Select a row, then C copies it and Enter opens it. {} candidates from {} types, {:.0f}s, scanned <span class="nw">{}</span>. Fees follow {}. Ctrl+Alt+F9 steps the trade ticket.</p>)~",
                   scan.candidate_count, scan.hub_types, scan.elapsed_secs, format_unix_date(scan.scanned_at),
                   html_escape(scan.trader_name));
    if (!scan.notes.empty()) {
        std::string joined;
        // Joined as plain text with one space between notes, and escaped once afterwards.
        for (const auto& n : scan.notes) joined += (joined.empty() ? "" : " ") + n;
        fmt::format_to(std::back_inserter(out), R"~(<p class="bad">{}</p>)~", html_escape(joined));
    }
    out += "</section>";
    return out;
}

// ---- the frame ----

std::string tab_links(std::string_view tab) {
    // My orders has no entry here, so on that tab no link is marked as on.
    struct Link { std::string_view label, href, tab; };
    const Link links[] = {{"Flips", "/flips", "flips"},
                          {"Deals", "/flips?tab=deals", "deals"},
                          {"Staples", "/flips?tab=staples", "staples"},
                          {"Hauling", "/flips?tab=haul", "haul"}};
    std::string out = R"~(<nav class="tabs">)~";
    for (const auto& l : links)
        fmt::format_to(std::back_inserter(out), R"~(<a class="tab{}" href="{}">{}</a>)~", l.tab == tab ? " on" : "",
                       l.href, l.label);
    return out + "</nav>";
}

// Shows one message, the most pressing first: a running scan hides an old error, and an error
// hides the hub mismatch. A finished scan for the current hub needs no message and gives an empty
// string.
std::string status_line(const MarketView& view, const TradeHub& hub) {
    if (view.running) return fmt::format(R"~(<span class="muted">{}</span>)~", html_escape(view.status));
    if (!view.error.empty()) return fmt::format(R"~(<span class="bad">{}</span>)~", html_escape(view.error));
    // The old result stays on screen after a hub change, so this line names both the hub it was
    // priced for and the one a rescan would use.
    if (view.last_scan && view.last_scan->hub != hub)
        return fmt::format(R"~(<span class="warnc">These results are for {}. Rescan to price {}.</span>)~",
                           html_escape(view.last_scan->hub.name), html_escape(hub.name));
    if (view.last_scan) return "";
    return fmt::format(R"~(<span class="muted">No scan yet. Rescan reads the {} market now; it also runs every 15 minutes.</span>)~",
                       html_escape(hub.name));
}

// Nothing when the setting, the member or a numeric value is missing; the form then shows an empty
// box with "auto".
std::optional<double> typed_fee(const std::optional<boost::json::value>& setting, std::string_view member) {
    if (!setting) return std::nullopt;
    const boost::json::value* v = json_member(*setting, member);
    return v && v->is_number() ? std::optional(v->to_number<double>()) : std::nullopt;
}

std::string fees_panel(std::string_view tab, const TradeHub& hub) {
    auto stored = core::setting_get(core::db_path(), "trader_fees");
    // A failed read counts as no setting, so the panel still renders, with both boxes empty.
    const std::optional<boost::json::value> setting = stored && *stored ? std::move(*stored) : std::nullopt;
    const auto broker = typed_fee(setting, "broker_pct");
    const auto tax = typed_fee(setting, "sales_tax_pct");
    // The fees in force, whatever their origin; the summary shows these, while the input boxes
    // show only what was typed.
    const auto [eff_broker, eff_tax] = trader_fees(core::db_path());
    // One typed fee is enough for the source to read "typed by you".
    const std::string_view source = broker || tax ? "typed by you" : "from your trader's skills and standings";
    auto typed = [](const std::optional<double>& v) { return v ? format_trimmed3(*v) : std::string(); };
    return fmt::format(
        R"~(<details class="inline" title="{}, at {}"><summary class="muted small">Fees {}% + {}% tax</summary><form class="inline" method="post" action="/flips/fees"><input type="hidden" name="tab" value="{}"><label>Broker % <input name="broker" value="{}" placeholder="auto" style="width:4em"></label> <label>Sales tax % <input name="tax" value="{}" placeholder="auto" style="width:4em"></label> <button class="btn sm">Save</button> <span class="muted small">Now {}. Empty = worked out.</span></form></details>)~",
        source, html_escape(hub.name), format_trimmed3(eff_broker), format_trimmed3(eff_tax), tab,
        typed(broker), typed(tax), source);
}

// The hidden tab goes in unescaped, so it must be a normalised one; it brings the player back to
// the same tab after the change.
std::string hub_form(std::string_view tab, const TradeHub& hub) {
    return fmt::format(
        R"~(<form class="inline" method="post" action="/flips/hub" title="The station every market screen trades at: flips, orders, selling, staples, LP and industry prices, fees"><input type="hidden" name="tab" value="{}"><label class="muted small">Trade hub <select name="station_id" onchange="this.form.submit()">{}</select></label><noscript><button class="btn sm">Set</button></noscript></form>)~",
        tab, render_trade_hub_options(hub));
}

// May wait on ESI for the history and the name, so render_flips_screen calls it only when the
// query names an item. Without a client the screen is shown with no chart.
std::string chart_panel(int64_t type_id) {
    auto client = core::esi_client_public();
    if (!client) return "";
    const core::StaticCache cache = core::open_static_cache();
    const TradeHub& hub = market_hub_setting(core::db_path());
    auto days = market_history_fetch(cache, *client, hub.region_id, type_id);
    // Must come before the cut below, which takes the last 30 entries to be the newest.
    std::stable_sort(days.begin(), days.end(), [](const auto& a, const auto& b) { return a.date < b.date; });
    // With 45 days the first 15 are erased; with 30 or fewer nothing is.
    if (days.size() > 30) days.erase(days.begin(), days.end() - 30);
    const int64_t ids[] = {type_id};
    const NameTable names = resolve_type_names(*client, ids);
    auto found = names.find(type_id);
    // An unresolved name falls back to the type id, so the panel always has a title.
    const std::string name = found != names.end() ? found->second : std::to_string(type_id);
    std::vector<HistoryDay> chart_days;
    for (const auto& d : days) chart_days.push_back({d.date, d.average, d.lowest, d.highest});
    const std::string title = fmt::format("30 days in {} · {}", hub.region_name, name);
    return panel_html(name, render_history_chart(title, chart_days) +
                                fmt::format(R"~(<p class="muted small">Click an item in the list to chart it. <a href="/market?type_id={}">Hub prices</a></p>)~",
                                            type_id));
}

// Flips and Deals never get here, because render_flips_screen renders them itself; what is neither
// staples nor haul is therefore "orders".
std::string other_tab(std::string_view tab, const TradeHub& hub) {
    if (tab == "staples") return render_staples_tab();
    if (tab == "haul") return render_haul_tab();
    return render_orders_tab(hub);
}

}  // namespace

// Escapes all three texts itself, so callers pass plain text; text escaped beforehand would show
// its entities.
std::string copy_button(std::string_view display, std::string_view copy, std::string_view title) {
    return fmt::format(R"~(<button type="button" class="mini" data-copy="{}" title="{}">{}</button>)~", html_escape(copy),
                       html_escape(title), html_escape(display));
}

// The player sees the price with two decimals, while the clipboard gets format_copy_number's form,
// the same one the table rows use.
std::string copy_price_button(double price, std::string_view title) {
    return copy_button(format_decimal(price, 2), format_copy_number(price), title);
}

// Shown with digit groups but copied as bare digits.
std::string copy_quantity_button(int64_t quantity) {
    return copy_button(format_int_grouped(quantity), std::to_string(quantity), "Copy quantity");
}

std::string format_trimmed3(double value) { return trimmed(value, 3); }
std::string format_trimmed2(double value) { return trimmed(value, 2); }

// The values are station ids, which /flips/hub reads back as station_id. The match compares whole
// hubs, so at most the current one is selected.
std::string render_trade_hub_options(const TradeHub& current) {
    std::string out;
    for (const auto& h : domain::kTradeHubs)
        fmt::format_to(std::back_inserter(out), R"~(<option value="{}"{}>{}</option>)~", h.station_id,
                       h == current ? " selected" : "", h.name);
    return out;
}

std::string render_flips_tab(const std::shared_ptr<const MarketScan>& scan, const QueryMap& query) {
    if (!scan) return panel_html("Flips", fmt::format(R"~(<p class="muted">{}</p>)~", kNothingToShowText));
    // This can also write: a submitted bar or a reset is stored here when the player is waiting
    // for the page.
    FlipsTabInputs in{.scan = *scan, .filters = flip_filters_from_query(query)};
    if (auto q = query.find("q"); q != query.end()) in.search = std::string(trim_white_space(q->second));
    // A copy, because the scan is shared and const, and the marked types are added to this set.
    std::set<int64_t> bought = scan->my_buy_types;
    const auto marks = read_marks("flips_placed", kPlacedMarkSeconds);
    in.marks = marks.size();
    // A mark's key is the type id as text; a key that isn't a number is skipped, though it still
    // counts in in.marks.
    for (const auto& [key, mark] : marks)
        if (auto id = parse_decimal_i64(key)) bought.insert(*id);
    std::tie(in.wallet_known, in.wallet) = trader_wallet(scan->trader_name);
    in.rows = domain::filter_flip_rows(scan->candidates, in.filters, in.wallet_known, in.wallet, bought, in.search);
    // A second pass with the same filters except hide_mine finds the rows that rule alone hides.
    // If the first pass gives types 34 and 35 and the second 34, 35 and 36, only 36 is named. A
    // row that another rule also hides is in neither pass.
    if (in.filters.hide_mine) {
        // Changed on a copy, so the bar still shows the box as ticked.
        FlipFilters open = in.filters;
        open.hide_mine = false;
        std::set<int64_t> first;
        for (const auto& r : in.rows) first.insert(r.candidate.type_id);
        in.buying_now = hidden_row_names(
            domain::filter_flip_rows(scan->candidates, open, in.wallet_known, in.wallet, bought, in.search), first);
        std::sort(in.buying_now.begin(), in.buying_now.end());
    }
    // Collected from all candidates, not from the filtered rows, or choosing one category would
    // empty the menu of the others. The set sorts them and drops repeats.
    std::set<std::string> cats;
    for (const auto& c : scan->candidates)
        if (c.category && !c.category->empty()) cats.insert(*c.category);
    in.categories.assign(cats.begin(), cats.end());
    return flips_tab_html(in);
}

// Without a scan there is nothing to list, and the status line in the bar explains why; an empty
// list of deals gets its own panel.
std::string render_deals_tab(const std::shared_ptr<const MarketScan>& scan) {
    if (!scan) return "";
    if (scan->deals.empty())
        return fmt::format(R"~(<section class="panel"><header><h2>Deals</h2></header><div class="body"><p>{}</p></div></section>)~",
                           kNoDealsText);
    std::string rows;
    const std::string trader = html_escape(scan->trader_name);
    for (size_t i = 0; i < std::min(scan->deals.size(), kShownDeals); ++i) {
        const auto& d = scan->deals[i];
        // The copy form serves as part of the row key and as the price the Open button copies.
        const std::string price = html_escape(format_copy_number(d.price));
        const std::string name = html_escape(d.name);
        // The key joins type id and price because one type can have several deals. Here data-copyv
        // holds the item name, where a row of the Flips tab holds the buy price.
        fmt::format_to(std::back_inserter(rows),
                       R"~(<tr data-key="{}:{}" data-copyv="{}"><td>{}</td><td>{}</td><td class="num">{}</td><td class="num">{}</td><td class="num">{}</td><td class="acts"><span class="a"><button type="button" class="mini ghost" data-open-type="{}" data-open-char="{}" data-price="{}" title="Open this item's market window and copy the price (Enter)">Open</button><button type="button" class="mini ghost" data-copy="{}" title="Copy the item name for the market search">Copy name</button></span></td></tr>)~",
                       d.type_id, price, name, name, html_escape(d.kind),
                       copy_price_button(d.price, "Copy the price you pay"), copy_quantity_button(d.units),
                       format_short_amount(static_cast<double>(d.units) * d.profit_per_unit), d.type_id, trader,
                       price, name);
    }
    return panel_html("Deals", R"~(<p class="muted small">Click the price or the quantity to copy it. Open copies the price: paste it into the order with Ctrl+V. C on a selected row copies the item name.</p><table><thead><tr><th>Item</th><th>Kind</th><th class="num">Price</th><th class="num">Units</th><th class="num">Profit</th><th class="num"></th></tr></thead><tbody>)~" +
                                   rows + "</tbody></table>");
}

std::string render_flips_screen(std::string_view asked_tab, std::optional<int64_t> type_id, const QueryMap& query) {
    // From here on tab is one of five literals, so the forms below can hold it unescaped.
    const std::string_view tab = normalised_flip_tab(asked_tab);
    const TradeHub& hub = market_hub_setting(core::db_path());
    const std::string fees = fees_panel(tab, hub);
    // One immutable result for the whole render: a scan finishing meanwhile
    // can't change what this screen shows halfway.
    const MarketView view = market_view();
    const std::string status = status_line(view, hub);
    const bool scan_tab = tab == "flips" || tab == "deals";
    std::string content = tab == "flips"   ? render_flips_tab(view.last_scan, query)
                          : tab == "deals" ? render_deals_tab(view.last_scan)
                                           : other_tab(tab, hub);
    std::string out;
    // The marker must come first in the output. Only the two tabs drawn from the scan carry one:
    // "keep" when there is a result to show, "waiting" when there is none yet.
    if (scan_tab) out = view.last_scan ? "<!--keep-->" : "<!--waiting-->";
    // An item in the query adds its chart above any tab, not just Flips.
    const std::string chart = type_id ? chart_panel(*type_id) : std::string();
    out += R"~(<div class="ind-bar">)~";
    out += tab_links(tab);
    fmt::format_to(std::back_inserter(out),
                   R"~(<form class="inline" method="post" action="/flips/rescan"><input type="hidden" name="tab" value="{}"><button class="btn sm">Rescan</button></form>)~",
                   tab);
    out += hub_form(tab, hub);
    out += fees;
    out += R"~(<a href="/ticket">Trade ticket</a>)~";
    out += status;
    out += "</div>";
    out += chart;
    out += content;
    return out;
}

}  // namespace vantrel::app

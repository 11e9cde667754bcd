/*
 * Turns one LP snapshot into the HTML body of one of three tabs. lp_tab_body picks the tab: the
 * buying and points tabs are built from plan_lp_purchases, while the offers tab lists the
 * snapshot's offers, each with its own inspector. The server writes out the rows with their filter
 * values in data attributes, and the embedded scripts then hide rows, update the count and swap
 * the inspector in the browser. Nothing is kept between calls. Plans point into the snapshot's
 * offers, so the snapshot must stay alive and unchanged while a plan is in use.
 */
#include "app/lp/lp_tabs.hpp"

#include "app/pagekit/format.hpp"
#include "app/server/request_layers.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <compare>
#include <limits>
#include <set>
#include <unordered_map>

namespace vantrel::app {

namespace {

using domain::lp::LpOfferLine;
using domain::lp::lp_isk_per_lp;
using domain::lp::lp_line_cost;
using domain::lp::saturating_add;
using domain::lp::saturating_floor;

constexpr std::string_view kIndent = "\n        ";

// The filters live in the browser; unreadable local storage counts as empty, and
// the best move is written as text, never as markup.
constexpr std::string_view kClientScript = R"(<script>(() => {
  const read = (k, d) => { try { const v = JSON.parse(localStorage.getItem(k)); return v ?? d; } catch (e) { return d; } };
  const save = (k, v) => { try { localStorage.setItem(k, JSON.stringify(v)); } catch (e) {} };
  const boxes = [...document.querySelectorAll('[data-faction-box]')];
  const pilot = document.querySelector('[data-lp-pilot]');
  let hidden = read('vantrel.lp.hidden', []); if (!Array.isArray(hidden)) hidden = [];
  boxes.forEach(b => { b.checked = !hidden.includes(b.value); });
  const saved = read('vantrel.lp.pilot', '');
  if (pilot && [...pilot.options].some(o => o.value === saved)) pilot.value = saved;
  const apply = () => {
    const off = boxes.filter(b => !b.checked).map(b => b.value);
    const who = pilot ? pilot.value : '';
    save('vantrel.lp.hidden', off); save('vantrel.lp.pilot', who);
    const canBox = document.querySelector('[data-f="can"]'); const can = canBox ? canBox.checked : false;
    const dailyBox = document.querySelector('[data-f="daily"]'); const min = dailyBox && dailyBox.value !== '' ? Number(dailyBox.value) || 0 : 0;
    const qBox = document.querySelector('[data-f="q"]'); const q = qBox ? qBox.value.toLowerCase() : '';
    let shown = 0, best = null, any = false;
    document.querySelectorAll('[data-lp-table] tbody tr[data-faction]').forEach(tr => {
      const d = tr.dataset;
      let ok = who ? (can ? d.afford : d.has).includes('|' + who + '|') : (!can || d.can === '1');
      ok = ok && Number(d.daily || 0) >= min && !off.includes(d.faction);
      if (ok && q) ok = tr.textContent.toLowerCase().includes(q);
      tr.hidden = !ok;
      if (ok) { shown++; any = true; if (best === null && d.best) best = d.best; }
    });
    document.querySelectorAll('[data-lp-count]').forEach(e => { e.textContent = String(shown); });
    document.querySelectorAll('[data-lp-none]').forEach(e => { e.hidden = any; });
    document.querySelectorAll('[data-lp-best]').forEach(e => {
      e.textContent = best !== null ? best : (any ? "None yet: hauling can't be priced for the purchases below." : 'Nothing to buy for this pilot and these factions.');
    });
  };
  document.querySelectorAll('[data-f]').forEach(e => e.addEventListener('input', apply));
  boxes.forEach(b => b.addEventListener('input', apply));
  if (pilot) pilot.addEventListener('input', apply);
  document.querySelectorAll('[data-factions]').forEach(btn => btn.addEventListener('click', () => {
    boxes.forEach(b => { b.checked = btn.dataset.factions === 'all'; }); apply();
  }));
  apply();
})();</script>)";

// Clicking a row copies that offer's template into the inspector panel. The listener sits on the
// table, so one handler serves the rows, and those without data-key, such as the header and the
// empty-table row, are ignored. The template is found by comparing data-insp with the row's
// data-key, so both must be written from the same lp_offer_key. Its content is cloned, which
// leaves the template full for the next click.
constexpr std::string_view kInspectorScript = R"(<script>(() => {
  const list = document.getElementById('lp-list'); const insp = document.getElementById('lp-insp');
  if (!list || !insp) return;
  list.addEventListener('click', ev => {
    const tr = ev.target.closest('tr[data-key]'); if (!tr) return;
    const tpl = [...document.querySelectorAll('template[data-insp]')].find(t => t.dataset.insp === tr.dataset.key);
    if (!tpl) return;
    list.querySelectorAll('tr').forEach(r => r.classList.remove('current'));
    tr.classList.add('current');
    insp.replaceChildren(tpl.content.cloneNode(true));
  });
})();</script>)";

// Returns a pointer into the snapshot, or null when the scan stored nothing for that corporation.
// Callers must test it before reading a name or faction.
const LpCorporation* corporation_of(const LpSnapshot& s, int64_t id) {
    auto it = s.corporations.find(id);
    return it == s.corporations.end() ? nullptr : &it->second;
}

// Courier cost counts as known only with both a nearest store and a jump count from there to the
// hub. Where this is false, the line's profit leaves the courier out, so buy_tab keeps it from
// becoming the best move.
bool hauling_priced(const LpCorporation* c) {
    return c && c->nearest_store && c->hub_jumps;
}

// Only exactly 1 is singular, so zero reads "0 redemptions".
std::string plural(int64_t n) {
    return n == 1 ? "" : "s";
}

// The share is stored as a fraction: 0.1 is shown as "10".
std::string share_pct(const LpSnapshot& s) {
    return format_decimal(s.share * 100, 0);
}

std::string icon(int64_t type_id, int size) {
    return fmt::format("{}/types/{}/icon?size={}", kImageServerOrigin, type_id, size);
}

// Uses the same margin per redemption that lp_offer_figures hands to the allocator, so the profit
// shown agrees with the plan. With a value of 12 million, a cost of 9 million and n = 4, the
// result is 12 million.
double line_profit(const LpOfferLine& line, int64_t n) {
    return static_cast<double>(n) * (line.value - lp_line_cost(line));
}

// Puts the separator between parts only. No parts give an empty string, which buy_tab relies on to
// leave out the hand-in text. Nothing is escaped here.
std::string join(const std::vector<std::string>& parts, std::string_view sep) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) out += sep;
        out += parts[i];
    }
    return out;
}

// Gives no colour to a figure within half a hundredth of zero, or to an offer without an LP cost,
// whose ISK/LP is a placeholder 0. So 250 is "good", -3 is "bad" and 0.004 gets no class.
std::string figure_class(double v, bool zero) {
    if (zero || std::abs(v) < 0.005) return "";
    return v > 0 ? "good" : "bad";
}

// ---- "What to buy" ----

std::string buy_tab(const LpSnapshot& s) {
    // Left unescaped because it goes into the plain-text sentence, which is escaped as a whole
    // later. The markup below uses the escaped copy h.
    const std::string hub(s.hub.name);
    // One planned purchase. The entry points into the local plan and the offer into the snapshot,
    // so the plan must not be changed or dropped while lines are in use.
    struct Line {
        const LpPlanEntry* entry;
        const LpOfferLine* offer;
        int64_t n;
        double profit;
    };
    const auto plan = plan_lp_purchases(s);
    std::vector<Line> lines;
    for (const auto& e : plan)
        for (const auto& [offer, n] : e.lines) lines.push_back({&e, offer, n, line_profit(*offer, n)});
    // Biggest profit first across the pilots' plans. The order matters beyond looks: the client
    // script takes the best move from the first visible row that has one. strong_order gives even
    // a NaN a fixed place, which std::stable_sort needs for a valid comparison, and equal profits
    // keep the order of the plan.
    std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) {
        return std::strong_order(a.profit, b.profit) == std::strong_ordering::greater;
    });
    std::unordered_map<int64_t, double> units_so_far;
    std::string rows;
    double total = 0;
    for (const auto& l : lines) {
        const LpOfferLine& o = *l.offer;
        total += l.profit;
        // Adds up units per item over the lines so far, because every line selling that item
        // competes for the same daily sales. With daily = 100 and a share of 0.1 the rate is 10 a
        // day: a first line of 50 units shows 5 days, and a later line of 30 units of the same
        // item shows 8, the time until both are sold.
        double& units = units_so_far[o.type_id];
        units += static_cast<double>(o.quantity) * static_cast<double>(l.n);
        const double rate = o.daily * s.share;
        const double days = rate > 0 ? units / rate : 0;
        // Anything quicker than a day is shown as one day, so 0.4 doesn't turn into "0 d".
        const double shown_days = std::max(days, 1.0);
        const LpCorporation* corp = corporation_of(s, o.corporation_id);
        const std::string store = corp && corp->nearest_store ? *corp->nearest_store : "a station of this corporation";
        const std::string hand_in = join(lp_required_items_text(o.hand_in, l.n), ", ");
        // The table's "ISK to bring" covers the store's ISK and the hand-in items. The sentence
        // below gives only the store's ISK as a sum, since it names the hand-in items separately.
        const double isk_total = (o.isk_cost + o.items_cost) * static_cast<double>(l.n);
        const std::string item = o.quantity >= 2 ? fmt::format("{} × {}", o.quantity, o.item_name) : o.item_name;
        const double isk_to_store = o.isk_cost * static_cast<double>(l.n);
        const std::string shown_days_text = format_decimal(shown_days, 0);
        // Built as plain text and escaped once when it goes into data-best; escaping the names
        // here as well would show entities to the reader. The plural goes by the rounded text, so
        // 1.3 days reads "1 day".
        const std::string sentence = fmt::format(
            "{}: redeem {} × {} from {} at {} ({} LP{}{}), courier to {} and list for about {} profit ({} ISK/LP), "
            "selling over about {} day{}.",
            l.entry->balance.pilot, format_decimal(static_cast<double>(l.n), 0), item, corp ? corp->name : "", store,
            format_decimal(static_cast<double>(l.n) * static_cast<double>(o.lp_cost), 0),
            isk_to_store > 0 ? " + " + format_short_amount(isk_to_store) : "",
            hand_in.empty() ? "" : fmt::format(" + {} bought in {}", hand_in, hub), hub,
            format_short_amount(l.profit), format_decimal(lp_isk_per_lp(o), 0), shown_days_text,
            shown_days_text == "1" ? "" : "s");
        // Escaped once and used twice, as the data-faction value and as cell text. The browser
        // undoes the escaping when the script reads the attribute, so it still equals the faction
        // checkbox's value.
        const std::string faction = corp ? html_escape(corp->faction) : "";
        const std::string pilot = html_escape(l.entry->balance.pilot);
        // The bars around the pilot's name let the script search for "|name|", so a pilot whose
        // name is part of another's doesn't match both. A planned purchase is affordable by
        // definition, hence data-can is 1 and data-has equals data-afford. data-best is written
        // only where hauling is priced; the script skips rows without it and falls back to its own
        // message when no visible row has one.
        rows += fmt::format(
            "<tr data-faction=\"{0}\" data-has=\"|{1}|\" data-afford=\"|{1}|\" data-can=\"1\"{2}><td><b>{1}</b></td>"
            "<td><img src=\"{3}\" width=\"20\" height=\"20\" alt=\"\" loading=\"lazy\"> <b>{4} ×</b> "
            "<a href=\"/lp?tab=offers&amp;offer={5}\">{6}{7}</a>{8}</td><td>{9}<div class=\"muted small\">{0}</div></td>"
            "<td class=\"num\">{10}<div class=\"muted small\">{11} each</div></td><td class=\"num\">{12}<div "
            "class=\"muted small\">{13} each</div></td><td class=\"num\">{14}</td><td class=\"num\"><b "
            "class=\"good\">{15}</b></td><td class=\"num\">{16}</td><td>{17}</td></tr>",
            faction, pilot, hauling_priced(corp) ? fmt::format(" data-best=\"{}\"", html_escape(sentence)) : "",
            icon(o.type_id, 32), l.n, lp_offer_key(o), o.quantity >= 2 ? fmt::format("{} × ", o.quantity) : "",
            html_escape(o.item_name),
            hand_in.empty() ? "" : fmt::format("<div class=\"muted small\">hand in {}</div>", html_escape(hand_in)),
            corp ? html_escape(corp->name) : "",
            format_decimal(static_cast<double>(l.n) * static_cast<double>(o.lp_cost), 0),
            format_decimal(static_cast<double>(o.lp_cost), 0), isk_total > 0 ? format_short_amount(isk_total) : "-",
            format_short_amount(o.isk_cost + o.items_cost), format_decimal(lp_isk_per_lp(o), 0),
            format_short_amount(l.profit), days > 0 ? shown_days_text + " d" : "-", lp_store_cell(corp));
    }
    std::string best;
    if (lines.empty()) {
        // The colspan must equal the number of columns in the header below, which is nine. The row
        // has no data-faction, so the script neither hides nor counts it.
        rows = fmt::format(
            "<tr><td colspan=\"9\" class=\"muted\">None of your balances buys anything profitable that {} will take "
            "this week.</td></tr>",
            html_escape(hub));
        // This is the text as served. Once the script runs it finds no rows and writes its own
        // wording instead.
        best = "Nothing to buy right now.";
    }
    const std::string h = html_escape(hub);
    std::string out =
        "<section class=\"panel\"><header><h2>What to buy</h2><span class=\"sub\">the purchases worth making with the "
        "points you hold now, biggest profit first</span></header>";
    out += kIndent;
    out += lp_filter_bar(s);
    out += kIndent;
    // With purchases in the list this paragraph is served empty, and the script fills it from the
    // rows' data-best. The text goes in unescaped, which holds only while it is a fixed string.
    out += fmt::format("<div class=\"lp-best\"><span class=\"muted small\">Best move</span><p data-lp-best>{}</p></div>",
                       best);
    out += kIndent;
    // The count is served as the full number of lines, and the script replaces it with the number
    // still visible.
    out += fmt::format(
        "<p class=\"summary\"><b data-lp-count>{0}</b> purchases · <b class=\"good\">{1}</b> profit in all. <span "
        "class=\"muted\">Each balance goes to its best ISK/LP first, but never more than your {2}% share of a week's "
        "{3} sales; the rest goes to the next best offer. Profit is after the ISK and {3}-bought items you hand in, "
        "courier both ways at your Industry rate (left out where it says {4}), and listing fees. Steps: buy the "
        "hand-in items in {3}, fly to the store, redeem, courier to {3}, list with the trader.</span></p>",
        lines.size(), format_short_amount(total), share_pct(s), h, kHaulingNotPricedText);
    out += kIndent;
    out += fmt::format(
        "<div class=\"scroll\"><table class=\"sortable\" data-lp-table><thead><tr><th>Pilot</th><th>Buy</th>"
        "<th>Corporation</th><th class=\"num\" title=\"LP for every redemption on this line\">LP total</th><th "
        "class=\"num\" title=\"ISK paid to the store plus the hand-in items at {0} prices\">ISK to bring</th><th "
        "class=\"num\">ISK/LP</th><th class=\"num\">Profit</th><th class=\"num\" title=\"Days to sell it all at your "
        "share of {0}\">Sells in</th><th>Store</th></tr></thead><tbody>{1}</tbody></table></div></section>",
        h, rows);
    // The script looks up its boxes and rows as soon as it is parsed, so it has to follow the
    // markup.
    out += kClientScript;
    return out;
}

// ---- "All offers" ----

std::string offer_inspector(const LpOfferLine& o, const LpSnapshot& s) {
    // Escaped here because it goes straight into markup several times. The other names are escaped
    // where they are inserted.
    const std::string hub = html_escape(s.hub.name);
    const LpCorporation* corp = corporation_of(s, o.corporation_id);
    // A dash means there is no store to measure from; a question mark means the store is known but
    // that route's jump count isn't.
    std::string store = "No high-sec station", from = "-", to = "-";
    if (corp && corp->nearest_store) {
        store = html_escape(*corp->nearest_store);
        from = corp->origin_jumps ? fmt::format("{} jumps", *corp->origin_jumps) : "?";
        to = corp->hub_jumps ? fmt::format("{} jumps", *corp->hub_jumps) : "?";
    }
    // Words replace the number when the courier couldn't be priced, so a missing cost isn't read
    // as a free trip.
    const std::string courier = hauling_priced(corp)
                                    ? format_short_amount(o.courier)
                                    : fmt::format("<span class=\"warnc\">{}</span>", kHaulingNotPricedText);
    const double cost = lp_line_cost(o);
    const double profit = o.value - cost, iprofit = o.instant - cost;
    // Guards the two divisions below. An offer costing no LP shows 0 ISK/LP without colour, while
    // its profit in ISK is still shown.
    const bool no_lp = o.lp_cost < 1;
    const double pisk = no_lp ? 0 : profit / static_cast<double>(o.lp_cost);
    const double iisk = no_lp ? 0 : iprofit / static_cast<double>(o.lp_cost);
    std::string hand_rows;
    for (const auto& h : o.hand_in)
        hand_rows += fmt::format("<dt>{} × {}</dt><dd>{}</dd>", h.quantity, html_escape(h.name),
                                 format_short_amount(static_cast<double>(h.quantity) * h.unit_price));
    const std::string hand =
        hand_rows.empty() ? "" : fmt::format("<section><h4>Hand in</h4><dl class=\"kv\">{}</dl></section>", hand_rows);
    std::string buyer_rows;
    // Redemptions the pilots can afford between them. The sum saturates, so very large counts
    // can't wrap round to a negative number.
    int64_t affordable = 0;
    for (const auto& b : o.buyers) {
        affordable = saturating_add(affordable, b.affordable);
        buyer_rows += fmt::format("<dt>{} <span class=\"muted small\">{} LP</span></dt><dd>{} redemption{}</dd>",
                                  html_escape(b.pilot), format_int_grouped(b.points),
                                  b.affordable, plural(b.affordable));
    }
    const std::string buyers = buyer_rows.empty() ? "<p class=\"muted\">None of your pilots has points here.</p>"
                                                  : fmt::format("<dl class=\"kv\">{}</dl>", buyer_rows);
    // Limited by both the market and the points. If two pilots can afford 3 and 4 redemptions and
    // the week takes 5, the result is min(5, 7) = 5. A negative weekly figure counts as 0.
    const int64_t now = std::min(std::max<int64_t>(o.per_week, 0), affordable);
    // A losing offer counts as zero profit here, although the profit line above still shows the
    // loss.
    const double nprofit = std::max(profit, 0.0) * static_cast<double>(now);
    // The pieces are joined in this order and several tags open in one piece and close in a later
    // one: the insp-head div spans the first two, and the sections and their lists run over
    // several. Moving or dropping a piece means checking its partner. An empty hand piece just
    // adds a blank line.
    const std::vector<std::string> parts{
        fmt::format("<div class=\"insp-head\"><img src=\"{}\" width=\"44\" height=\"44\" alt=\"\">", icon(o.type_id, 64)),
        fmt::format("<div><h3>{}</h3><p class=\"muted small\">{} · {} per redemption · {} ({})</p></div></div>",
                    html_escape(o.item_name), html_escape(o.category), o.quantity,
                    corp ? html_escape(corp->name) : "", corp ? html_escape(corp->faction) : ""),
        fmt::format("<section><h4>One redemption <span>{} LP</span></h4><dl class=\"kv\">",
                    format_decimal(static_cast<double>(o.lp_cost), 0)),
        fmt::format("<dt>ISK to the store</dt><dd>{}</dd>", format_short_amount(o.isk_cost)),
        fmt::format("<dt>Items to hand in ({})</dt><dd>{}</dd>", hub, format_short_amount(o.items_cost)),
        fmt::format("<dt>Courier (both ways)</dt><dd>{}</dd>", courier),
        fmt::format("<dt>Sells in {} for (after fees)</dt><dd>{}</dd>", hub, format_short_amount(o.value)),
        fmt::format("<dt><b>Profit</b></dt><dd class=\"{}\">{} · <b>{} ISK/LP</b></dd>", figure_class(pisk, no_lp),
                    format_short_amount(profit), format_decimal(pisk, 0)),
        fmt::format("<dt>Sold to buy orders instead</dt><dd class=\"{}\">{} · {} ISK/LP</dd></dl></section>",
                    figure_class(iisk, no_lp), format_short_amount(iprofit), format_decimal(iisk, 0)),
        hand,
        "<section><h4>Market</h4><dl class=\"kv\">",
        fmt::format("<dt>{} price used</dt><dd>{} each</dd>", hub, format_short_amount(o.unit_price)),
        fmt::format("<dt>{} sold a day (30 days)</dt><dd>{}</dd>", hub, format_decimal(o.daily, 1)),
        fmt::format("<dt>Your share ({}%) for a week</dt><dd>{} redemption{}</dd></dl></section>", share_pct(s),
                    format_decimal(static_cast<double>(o.per_week), 0), plural(o.per_week)),
        fmt::format("<section><h4>Who can buy it</h4>{}<p class=\"muted small\">Worth buying now: about {} "
                    "redemption{}, {} profit, before {} is full for the week.</p></section>",
                    buyers, format_decimal(static_cast<double>(now), 0), plural(now), format_short_amount(nprofit),
                    hub),
        "<section><h4>Where</h4><dl class=\"kv\">",
        fmt::format("<dt>Nearest store</dt><dd>{}</dd>", store),
        fmt::format("<dt>From {}</dt><dd>{}</dd>", html_escape(s.origin), from),
        fmt::format("<dt>To {} (high-sec)</dt><dd>{}</dd></dl>", hub, to),
        "<p class=\"muted small\">Redeem while docked at any of the corporation's stations; items land in that "
        "station's hangar.</p>",
        fmt::format("<div class=\"insp-actions\"><button type=\"button\" class=\"btn\" data-open-type=\"{}\" "
                    "data-open-char=\"{}\" title=\"Open its {} market in the trader's client\">Open in "
                    "game</button></div></section>",
                    o.type_id, html_escape(s.trader), hub),
    };
    return join(parts, kIndent);
}

std::string offers_tab(const LpSnapshot& s, std::optional<int64_t> offer) {
    const std::string hub = html_escape(s.hub.name);
    const LpOfferLine* selected = nullptr;
    // Chooses the offer shown first, in three steps: the one the link asked for, else the first
    // that some pilot can afford now, else the first in the list. A key that is no longer in the
    // snapshot falls through to the next step, so an old link still opens the page. The pointer
    // stays null only when there are no offers.
    if (offer)
        for (const auto& o : s.offers)
            if (lp_offer_key(o) == *offer) { selected = &o; break; }
    if (!selected)
        for (const auto& o : s.offers)
            if (std::any_of(o.buyers.begin(), o.buyers.end(), [](const auto& b) { return b.affordable > 0; })) {
                selected = &o;
                break;
            }
    if (!selected && !s.offers.empty()) selected = &s.offers.front();
    std::string rows, templates;
    for (const auto& o : s.offers) {
        const LpCorporation* corp = corporation_of(s, o.corporation_id);
        bool can = false;
        // Two lists with bars around each name: "|A|B|" for pilots with points here and "|A|" if
        // only A can afford a redemption. With a pilot chosen the script searches the second list
        // when the affordable box is ticked and the first when it isn't; with no pilot chosen it
        // looks at data-can instead.
        std::string has = "|", afford = "|", chips;
        size_t shown_chips = 0;
        for (const auto& b : o.buyers) {
            has += b.pilot + "|";
            if (b.affordable > 0) {
                can = true;
                afford += b.pilot + "|";
            }
            // Only the first three buyers get a chip, to keep the cell small. The others are still
            // in the two lists, so filtering by a fourth pilot finds the row.
            if (shown_chips++ < 3)
                chips += fmt::format("<span class=\"chip{}\">{} ×{}</span>", b.affordable == 0 ? " muted" : "",
                                     html_escape(b.pilot), format_decimal(static_cast<double>(b.affordable), 0));
        }
        const size_t n = o.hand_in.size();
        const std::string isk_items =
            format_short_amount(o.isk_cost) + (n >= 1 ? fmt::format(" + {} item{}", n, n == 1 ? "" : "s") : "");
        const bool no_lp = o.lp_cost < 1;
        const double pisk = lp_isk_per_lp(o), iisk = domain::lp::lp_instant_isk_per_lp(o);
        const int64_t key = lp_offer_key(o);
        const std::string name = html_escape(o.item_name);
        // data-daily is written as bare digits with a point because the script passes it to
        // Number(), and a value that doesn't parse would fail every minimum. It has one decimal,
        // so 0.96 a day becomes 1.0 and passes a minimum of 1. The current class goes to the
        // selected offer by address, so exactly that row is marked even if another has the same
        // figures.
        rows += fmt::format(
            "<tr data-key=\"{0}\" data-copyv=\"{1}\" data-can=\"{2}\" data-has=\"{3}\" data-afford=\"{4}\" "
            "data-faction=\"{5}\" data-daily=\"{6}\"{7}><td><img src=\"{8}\" width=\"20\" height=\"20\" alt=\"\" "
            "loading=\"lazy\"> {9}{1}</td><td>{10}</td><td class=\"num\">{11}</td><td class=\"num\">{12}</td><td "
            "class=\"num\"><b class=\"{13}\">{14}</b></td><td class=\"num {15}\">{16}</td><td class=\"num\">{17}</td>"
            "<td class=\"num\">{18}</td><td><div class=\"ind-who\">{19}</div></td><td>{20}</td></tr>",
            key, name, can ? "1" : "0", html_escape(has), html_escape(afford), corp ? html_escape(corp->faction) : "",
            fmt::format("{:.1f}", o.daily), &o == selected ? " class=\"current\"" : "", icon(o.type_id, 32),
            o.quantity >= 2 ? fmt::format("{} × ", o.quantity) : "", corp ? html_escape(corp->name) : "",
            format_decimal(static_cast<double>(o.lp_cost), 0), isk_items, figure_class(pisk, no_lp),
            format_decimal(pisk, 0), figure_class(iisk, no_lp), format_decimal(iisk, 0),
            format_decimal(o.daily, o.daily < 10 ? 1 : 0), format_decimal(static_cast<double>(o.per_week), 0), chips,
            lp_store_cell(corp));
        // Each offer's inspector is rendered up front, so a click needs no request to the server.
        // The key must match the row's data-key. The cost is page size, which grows by a full
        // inspector per offer.
        templates += fmt::format("<template data-insp=\"{}\">{}</template>", key, offer_inspector(o, s));
    }
    std::vector<std::string> warn;
    for (const auto& w : s.warnings) warn.push_back(w);
    // Joined first and escaped once, so the warnings must arrive as plain text.
    const std::string warnings =
        warn.empty() ? "" : fmt::format("<p class=\"summary warnc\">{}</p>", html_escape(join(warn, " ")));
    // The selected offer is rendered a second time into the panel itself, so the panel has content
    // before any click.
    const std::string inspector = selected ? offer_inspector(*selected, s)
                                           : "<p class=\"muted body\">Nothing profitable in your stores right now.</p>";
    // An empty table says so in the words its inspector uses, as "What to buy" does.
    if (rows.empty()) rows = "<tr><td colspan=\"10\" class=\"muted\">Nothing profitable in your stores right now.</td></tr>";
    // The opening div holds the table section and the inspector aside, and closes just before the
    // templates. The affordable box starts ticked and the daily minimum starts at 1, so the script
    // hides rows as soon as the page loads and the count drops from the total served here.
    const std::vector<std::string> parts{
        "<div>",
        "<section class=\"panel\">",
        "<div class=\"filterbar\">",
        "<label><input type=\"checkbox\" data-f=\"can\" checked> Only what they can afford now</label>",
        fmt::format("<label>{} sells ≥ <input type=\"number\" data-f=\"daily\" value=\"1\" step=\"0.5\" "
                    "style=\"width:4em\">/day</label>",
                    hub),
        "<input type=\"search\" class=\"filter\" data-f=\"q\" placeholder=\"Filter items\">",
        "</div>",
        lp_filter_bar(s),
        fmt::format("<p class=\"summary\"><b data-lp-count>{0}</b> shown of {0} offers that make a profit in the "
                    "stores where your pilots hold points, ranked by ISK per LP when listed in {1}.",
                    s.offers.size(), hub),
        fmt::format("<span class=\"muted\">{0} price is the lowest ask, never above the 30-day average; fees {1}%; "
                    "hand-in items at {0}'s lowest ask; courier at your Industry rate per high-sec jump from the "
                    "store to {0}. \"A week\" is your {2}% share of {0} sales for 7 days. Blueprint copies aren't "
                    "valued (they don't sell on the market).</span></p>",
                    hub, format_decimal(s.fee * 100, 2), share_pct(s)),
        warnings,
        "<div class=\"scroll\"><table class=\"sortable\" id=\"lp-list\" data-lp-table>",
        fmt::format("<thead><tr><th>Item</th><th>Corporation</th><th class=\"num\">LP</th><th class=\"num\" "
                    "title=\"ISK paid to the store, plus items handed in\">+ ISK</th><th class=\"num\" title=\"Profit "
                    "per LP, listing in {0}\">ISK/LP</th><th class=\"num\" title=\"Profit per LP, selling to {0} buy "
                    "orders now\">Instant</th><th class=\"num\">{0} sold/day</th><th class=\"num\" "
                    "title=\"Redemptions your share of {0} takes in a week\">A week</th><th>Can buy</th><th>Nearest "
                    "store</th></tr></thead>",
                    hub),
        fmt::format("<tbody>{}</tbody></table></div>", rows),
        "</section>",
        fmt::format("<aside class=\"inspector\" id=\"lp-insp\">{}</aside>", inspector),
        fmt::format("</div>{}", templates),
    };
    std::string out = join(parts, "\n");
    // Both scripts find their elements while being parsed, so they stay after the list, the panel
    // and the templates.
    out += kInspectorScript;
    out += kClientScript;
    return out;
}

// ---- "Your points" ----

// What the table says once the filters hide every balance, as "What to buy"
// says it in its best move; the client script shows it.
constexpr std::string_view kNoPointsShownRow =
    "<tr data-lp-none hidden><td colspan=\"8\" class=\"muted\">No points for this pilot and these factions.</td></tr>";

std::string points_tab(const LpSnapshot& s) {
    // Planned afresh from the same snapshot as "What to buy", so with the same input both tabs
    // show the same purchases. Here each balance gets a row, including those with nothing to spend
    // on.
    const auto plan = plan_lp_purchases(s);
    std::string rows;
    int64_t points = 0;
    double worth = 0;
    for (const auto& e : plan) {
        const LpCorporation* corp = corporation_of(s, e.balance.corporation_id);
        int64_t used = 0;
        double profit = 0;
        std::string spend;
        for (const auto& [o, n] : e.lines) {
            used = saturating_add(used, n * o->lp_cost);
            profit += line_profit(*o, n);
            spend += fmt::format(
                "<div class=\"muted small\">{} × <a href=\"/lp?tab=offers&amp;offer={}\">{}</a> · {} LP · {}</div>", n,
                lp_offer_key(*o), html_escape(o->item_name), format_decimal(static_cast<double>(n * o->lp_cost), 0),
                format_short_amount(line_profit(*o, n)));
        }
        if (spend.empty()) spend = "<span class=\"muted\">Nothing profitable you can afford yet.</span>";
        // Takes the first offer of this corporation, which is its best ISK/LP only because the
        // snapshot's offers are ranked that way. Changing that order would change this column
        // without any error. It ignores whether the pilot can afford the offer, so a figure can
        // stand beside "Nothing profitable you can afford yet."; with no offer it stays 0 and
        // shows a dash.
        double best = 0;
        for (const auto& o : s.offers)
            if (o.corporation_id == e.balance.corporation_id) {
                best = lp_isk_per_lp(o);
                break;
            }
        points = saturating_add(points, e.balance.points);
        worth += profit;
        const std::string faction = corp ? html_escape(corp->faction) : "";
        // These rows carry the same attributes as the purchase rows so that one script filters
        // both tables. There is no data-best, since this tab has no best-move line. A corporation
        // missing from the snapshot is shown by its id.
        rows += fmt::format(
            "<tr data-faction=\"{0}\" data-has=\"|{1}|\" data-afford=\"|{1}|\" data-can=\"1\"><td><b>{1}</b></td>"
            "<td>{2}<div class=\"muted small\">{0}</div></td><td class=\"num\">{3}</td><td class=\"num\">{4}</td>"
            "<td>{5}</td><td class=\"num\">{6}</td><td class=\"num\"><b class=\"good\">{7}</b></td><td>{8}</td></tr>",
            faction, html_escape(e.balance.pilot),
            corp ? html_escape(corp->name) : std::to_string(e.balance.corporation_id),
            format_int_grouped(e.balance.points), best > 0 ? format_decimal(best, 0) : "-", spend,
            format_int_grouped(used), format_short_amount(profit), lp_store_cell(corp));
    }
    const std::string hub = html_escape(s.hub.name);
    std::string out =
        fmt::format("<section class=\"panel\"><header><h2>Your points</h2><span class=\"sub\">every balance, and the "
                    "best way to spend it within a week of {} sales</span></header>",
                    hub);
    out += kIndent;
    out += fmt::format(
        "<p class=\"summary\"><b>{0}</b> LP across {1} balance{2} · worth <b class=\"good\">{3}</b> if you spend them "
        "this way and list in {4}. <span class=\"muted\">Each line fills your {5}% share of a week's {4} sales "
        "before moving to the next best offer; points left over wait for next week. Pilots sharing a store share "
        "that market.</span></p>",
        format_int_grouped(points), plan.size(), plural(static_cast<int64_t>(plan.size())),
        format_short_amount(worth), hub, share_pct(s));
    out += "\n";
    out += lp_filter_bar(s);
    out += "\n";
    // The no-match row comes after the balances and has no data-faction, so the script doesn't
    // treat it as a balance; it only unhides it when no balance row is left visible.
    out += fmt::format(
        "<div class=\"scroll\"><table data-lp-table><thead><tr><th>Pilot</th><th>Corporation</th><th "
        "class=\"num\">Points</th><th class=\"num\">Best ISK/LP</th><th>Spend it on</th><th class=\"num\">LP "
        "used</th><th class=\"num\">Profit</th><th>Nearest store</th></tr></thead><tbody>{}{}</tbody></table></div>"
        "</section>",
        rows, kNoPointsShownRow);
    out += kClientScript;
    return out;
}

}  // namespace

// Joins the corporation and the offer in one number, as the offer id alone doesn't say whose store
// it is. Corporation 1000035 with offer 3141 gives 1000035003141. Keys stay distinct as long as
// offer ids lie between 0 and 999,999. Links, rows and templates all use this key, so a change
// here alters what old links select.
int64_t lp_offer_key(const LpOfferLine& line) {
    return line.corporation_id * 1'000'000 + line.offer_id;
}

// Gives each offer its margin per redemption and the number of redemptions a week's market share
// still has room for. The result has one entry per offer in the same order, and plan_lp_purchases
// depends on that to match positions.
std::vector<LpOfferFigures> lp_offer_figures(std::span<const LpOfferLine* const> offers, double share,
                                             const std::unordered_map<int64_t, int64_t>& deduction) {
    std::vector<LpOfferFigures> out;
    out.reserve(offers.size());
    for (const LpOfferLine* line : offers) {
        auto it = deduction.find(line->type_id);
        // The deduction is in units of the item, not redemptions, and an item that isn't listed
        // has nothing taken off.
        const double taken = it == deduction.end() ? 0 : static_cast<double>(it->second);
        // A quantity of 0 or less counts as 1, which keeps the division below valid.
        const double u = line->quantity < 2 ? 1 : static_cast<double>(line->quantity);
        // With daily = 100 and a share of 0.1, a week takes 70 units; 20 already planned leave 50,
        // and at 5 units per redemption the cap is 10. If more is planned than the week takes, the
        // cap is 0 rather than negative.
        out.push_back({line, line->value - lp_line_cost(*line),
                       saturating_floor(std::max(line->daily * share * 7 - taken, 0.0) / u)});
    }
    return out;
}

// Spends the balances one after another, each on its own corporation's offers, while all of them
// draw on one shared weekly market per item. An item sold by two stores therefore isn't planned
// twice over the same sales. The returned lines point into snapshot.offers, so the plan must not
// outlive the snapshot.
std::vector<LpPlanEntry> plan_lp_purchases(const LpSnapshot& snapshot) {
    std::vector<const domain::lp::LpBalance*> order;
    for (const auto& b : snapshot.balances) order.push_back(&b);
    // The largest balance gets first pick of the market. Equal balances keep their snapshot order,
    // which makes the plan repeatable.
    std::stable_sort(order.begin(), order.end(), [](auto* a, auto* b) { return a->points > b->points; });
    // Units planned so far by item type, across pilots and corporations.
    std::unordered_map<int64_t, int64_t> planned;
    std::vector<LpPlanEntry> plan;
    for (const auto* b : order) {
        std::vector<const LpOfferLine*> offers;
        for (const auto& o : snapshot.offers)
            if (o.corporation_id == b->corporation_id) offers.push_back(&o);
        std::vector<domain::lp::AllocationItem> items;
        items.reserve(offers.size());
        // The units already planned for an item are taken off its cap.
        for (const auto& f : lp_offer_figures(offers, snapshot.share, planned))
            items.push_back({f.offer->lp_cost, f.margin, f.weekly_cap});
        LpPlanEntry entry{*b, {}};
        // The index i returned for an item is used on offers, so items and offers must stay in
        // step: filtering or sorting one without the other would assign purchases to the wrong
        // offer.
        for (const auto& [i, n] : domain::lp::allocate_lp_budget(b->points, items)) {
            auto& units = planned[offers[i]->type_id];
            // Converted from redemptions to units, as lp_offer_figures expects: 3 redemptions of 5
            // units add 15. The product is taken in floating point and then saturated, so it can't
            // overflow an integer.
            units = saturating_add(units, saturating_floor(static_cast<double>(offers[i]->quantity) *
                                                           static_cast<double>(n)));
            entry.lines.emplace_back(offers[i], n);
        }
        // Kept even with no lines, because the points tab lists every balance. buy_tab simply gets
        // nothing from such an entry.
        plan.push_back(std::move(entry));
    }
    return plan;
}

// Appends to out, in name order. Each box is served ticked, and the script then unticks the
// factions the browser remembers as hidden. Names are escaped here, so the map must hold them as
// plain text.
void lp_faction_checkboxes(std::string& out, const std::map<std::string, int64_t>& totals) {
    for (const auto& [name, total] : totals) {
        const std::string n = html_escape(name);
        out += fmt::format(
            "<label title=\"{} LP\"><input type=\"checkbox\" data-faction-box value=\"{}\" checked> {}</label>",
            format_int_grouped(total), n, n);
    }
}

// Lists the hand-in items for a number of redemptions: 5 of an item at a multiplier of 3 gives "15
// × " and its name. The product is floating point, so large counts don't overflow. Names come back
// unescaped, so the caller must escape before putting them in markup.
std::vector<std::string> lp_required_items_text(const std::vector<domain::lp::LpHandIn>& items, int64_t multiplier) {
    std::vector<std::string> out;
    for (const auto& i : items)
        out.push_back(fmt::format("{} × {}", format_decimal(static_cast<double>(i.quantity) *
                                                               static_cast<double>(multiplier), 0),
                                  i.name));
    return out;
}

// Built from the balances rather than from the rows shown, so the three tabs offer the same pilots
// and factions and the remembered choices fit each of them.
std::string lp_filter_bar(const LpSnapshot& snapshot) {
    // A set, since a pilot with points at several corporations has several balances but needs one
    // option. It also sorts the names.
    std::set<std::string> pilots;
    std::map<std::string, int64_t> factions;
    for (const auto& b : snapshot.balances) {
        pilots.insert(b.pilot);
        // A balance whose corporation isn't in the snapshot adds to no faction total, though its
        // pilot is still listed.
        if (const auto* c = corporation_of(snapshot, b.corporation_id))
            factions[c->faction] = saturating_add(factions[c->faction], b.points);
    }
    std::string out = "<div class=\"filterbar\"><label>Pilot <select data-lp-pilot><option value=\"\">All pilots</option>";
    for (const auto& p : pilots) {
        const std::string e = html_escape(p);
        out += fmt::format("<option value=\"{}\">{}</option>", e, e);
    }
    out += "</select></label>";
    out += kIndent;
    out += "<span class=\"muted small\">Factions:</span> ";
    lp_faction_checkboxes(out, factions);
    out += kIndent;
    out += "<button type=\"button\" class=\"btn sm\" data-factions=\"all\">All</button><button type=\"button\" "
           "class=\"btn sm\" data-factions=\"none\">None</button></div>";
    return out;
}

// Shows the nearest store, its distance from the origin if known, and the unpriced-hauling note
// whenever hauling_priced would be false. A null corporation is treated like one without a
// high-sec store.
std::string lp_store_cell(const LpCorporation* c) {
    std::string text;
    if (c && c->nearest_store) {
        text = html_escape(*c->nearest_store);
        if (c->origin_jumps) text += fmt::format(" <span class=\"muted small\">· {} j</span>", *c->origin_jumps);
        // With a store and a route to the hub the courier is priced, so the cell ends before the
        // note.
        if (c->hub_jumps) return text;
    } else {
        text = "<span class=\"muted\">no high-sec store</span>";
    }
    return text + fmt::format("<div class=\"warnc small\" title=\"No high-sec route from a store to the trade hub, so "
                              "the profit leaves the courier out\">{}</div>",
                              kHaulingNotPricedText);
}

// A tab name other than "offers" or "points", including an empty one, gets "What to buy". The
// offer key matters only to the offers tab.
std::string lp_tab_body(const LpSnapshot& snapshot, std::string_view tab, std::optional<int64_t> offer) {
    if (tab == "offers") return offers_tab(snapshot, offer);
    if (tab == "points") return points_tab(snapshot);
    return buy_tab(snapshot);
}

}  // namespace vantrel::app

/*
 * Turns a filled MarketContext into the HTML of the Market page's side panel, range bar and item
 * list. The item list reads the orders in scope, sums them up by type, joins them with the
 * catalogue and draws a limited number of rows; the other two work from the context, the settings
 * and the books the store already holds. Links are made from the current query with a few fields
 * overridden, so the player's other choices travel along. The load time and the books' ages shown
 * limit how long a render may be kept.
 */
#include "app/market/market_panels.hpp"

#include "app/market/market_numbers.hpp"
#include "app/market/orders_in_scope.hpp"
#include "app/market/structure_markets.hpp"
#include "app/pagekit/format.hpp"
#include "app/readmodel/market_search.hpp"
#include "app/pagekit/kept_render.hpp"
#include "core/db/settings.hpp"
#include "core/storage/config.hpp"
#include "domain/trade/order_book.hpp"

#include <fmt/format.h>

#include <cmath>

#include <algorithm>
#include <array>
#include <chrono>
#include <map>
#include <set>

namespace vantrel::app {

namespace {

using Kind = domain::BrowserScope::Kind;
// A failure text with this ending means waiting, not an error. market_list_alert compares it
// letter for letter, so it must change together with the text in the failures from
// read_orders_in_scope.
constexpr std::string_view kStillReadingEnd = "reading the order book now, this page fills in by itself";

// The result is already escaped for an attribute; escaping it again would break the & between
// fields.
std::string href(const MarketContext& c, const QueryOverrides& o) { return html_escape(market_browser_href(c.query, o)); }

std::string units_cell(int64_t units) { return units >= 1 ? format_decimal(double(units), 0) : "—"; }

// Both pointers are borrowed, `type` from the context's catalogue and `summary` from the render's
// local summaries. `summary` is null when the item has no orders in scope.
struct Row {
    const CatalogueType* type;
    const domain::TypeOrderSummary* summary;
};

// The first filter that is set decides: group, then search text, then category, else everything
// for sale. Group and search start from the catalogue, so they can list items without orders;
// category and the default start from types that have orders. The ids come unsorted, and the
// caller still drops unknown ids, repeats and, when asked, items not for sale.
std::vector<int64_t> listed_types(const MarketContext& c,
                                  const std::unordered_map<int64_t, const domain::TypeOrderSummary*>& by_type,
                                  std::string& heading) {
    const auto& q = c.query;
    std::vector<int64_t> out;
    if (!q.grp.empty()) {
        heading = q.grp;
        for (const auto& [id, t] : *c.catalogue)
            if (t.group_name == q.grp && (q.cat.empty() || t.category_name == q.cat)) out.push_back(id);
    } else if (!q.q.empty()) {
        heading = fmt::format("Items matching \"{}\"", q.q);
        for (const auto& hit : search_market_types(q.q, 200)) out.push_back(hit.id);
    } else if (!q.cat.empty()) {
        heading = fmt::format("{} for sale", q.cat);
        for (const auto& [id, s] : by_type) {
            auto t = c.catalogue->find(id);
            if (t != c.catalogue->end() && t->second.category_name == q.cat) out.push_back(id);
        }
    } else {
        heading = "For sale";
        for (const auto& [id, s] : by_type)
            if (s->units_for_sale > 0) out.push_back(id);
    }
    return out;
}

}  // namespace

std::string market_list_alert(const std::vector<std::string>& failures) {
    if (failures.empty()) return {};
    // One real error is enough to bring out the full list, waiting books included. Only when every
    // failure is a wait does the reading notice replace it.
    const bool all_reading = std::ranges::all_of(failures, [](const std::string& f) { return f.ends_with(kStillReadingEnd); });
    if (all_reading) return std::string(kReadingBooksAlert);
    std::string joined;
    for (const auto& f : failures) {
        if (!joined.empty()) joined += " · ";
        joined += f;
    }
    return fmt::format("<p class=\"alert bad\">Some orders couldn't be read: {}</p>", html_escape(joined));
}

// Each note begins with a space, because the text is put straight after the structure note.
std::string market_list_notes(size_t shown, size_t total, double read_seconds) {
    std::string out;
    if (shown < total) out += fmt::format(" Showing the first {} of {}: pick a group on the left or search.", shown, total);
    if (read_seconds > kLoadedNoteSeconds) out += fmt::format(" Loaded in {:.0f} s; reused for 5 minutes.", read_seconds);
    return out;
}

std::string render_market_item_list(const MarketContext& c) {
    const auto started = std::chrono::steady_clock::now();
    auto read = read_orders_in_scope(c, std::nullopt);
    // Measures the order read alone, not the summing and drawing after it.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (seconds > kLoadedNoteSeconds) render_not_kept();   // the note tells this read's time
    // The orders are already cut to the scope by the read, so they are summed up wherever they
    // lie.
    const auto summaries = domain::order_summaries(read.orders, domain::OrderPlace::Anywhere, 0);
    const auto nearest = domain::nearest_sell_jumps(read.orders, c.distances);
    // Points into `summaries`, which must not grow or move while the rows are in use.
    std::unordered_map<int64_t, const domain::TypeOrderSummary*> by_type;
    for (const auto& s : summaries) by_type[s.type_id] = &s;

    std::string heading;
    std::vector<Row> rows;
    std::set<int64_t> taken;
    for (int64_t id : listed_types(c, by_type, heading)) {
        auto t = c.catalogue->find(id);
        // Membership in the catalogue is tested first, so the iterator is valid for every id that
        // gets past this line.
        if (t == c.catalogue->end() || !taken.insert(id).second) continue;
        auto s = by_type.find(id);
        const auto* summary = s == by_type.end() ? nullptr : s->second;
        // An item that is only wanted has a summary but no units for sale, so it drops out here as
        // well.
        if (c.query.avail && (!summary || summary->units_for_sale <= 0)) continue;
        rows.push_back({&t->second, summary});
    }
    // The type id settles equal names, which keeps the order the same from one render to the next.
    std::ranges::sort(rows, [](const Row& a, const Row& b) {
        return a.type->name != b.type->name ? a.type->name < b.type->name : a.type->type_id < b.type->type_id;
    });
    // Counted after the filters and before the cut, so the headline gives all matches even when
    // fewer rows are drawn.
    const size_t total = rows.size();
    const size_t shown = std::min(total, kItemListRows);

    std::string body;
    for (size_t i = 0; i < shown; ++i) {
        const auto& r = rows[i];
        const auto* s = r.summary;
        auto price = [](const std::optional<double>& p) { return p ? render_copy_price_button(*p) : std::string("—"); };
        std::string near = "—";
        // A type can have a summary and still no nearest seller, for example when it has only buy
        // orders; the dash then stays.
        if (s)
            if (auto n = nearest.find(r.type->type_id); n != nearest.end()) near = std::to_string(n->second);
        body += fmt::format(
            "<tr><td><a href=\"{}\">{}</a></td><td class=\"muted\">{}</td><td class=\"num\">{}</td><td "
            "class=\"num\">{}</td><td class=\"num\">{}</td><td class=\"num\">{}</td><td class=\"num\">{}</td></tr>",
            href(c, {{"type_id", std::to_string(r.type->type_id)}, {"q", ""}}), html_escape(r.type->name),
            html_escape(r.type->group_name), s ? units_cell(s->units_for_sale) : "—",
            s ? price(s->lowest_sell) : "—", near, s ? price(s->highest_buy) : "—",
            s ? units_cell(s->units_wanted) : "—");
    }
    // Must agree with render_market_page, which reads no structure books for the hub ranges.
    const bool structures_apply = !std::holds_alternative<domain::RangeHub>(c.range) &&
                                  !std::holds_alternative<domain::RangeHubs>(c.range);
    const std::string structure_note = structure_status_note(c.structures_read, c.structures_failed,
                                                             c.structures_need_permission, structures_apply);
    const std::string hidden = shown == 0 ? " hidden" : "";
    std::string out = market_list_alert(read.failures);
    // The checkbox keeps no state of its own: its data-href carries the opposite `avail` value,
    // and a change loads that address.
    out += fmt::format(
        "<p class=\"summary\"><label class=\"mb-avail\"><input type=\"checkbox\"{} data-href=\"{}\" "
        "onchange=\"location.href=this.dataset.href\"> Only what's for sale</label> <b>{}</b> {}: <b>{}</b> items."
        "<span class=\"muted\"> Market orders from ESI, at most 5 minutes old.{}{}</span></p>",
        c.query.avail ? " checked" : "", href(c, {{"avail", c.query.avail ? "0" : "1"}}), html_escape(heading),
        html_escape(c.scope.label), total, html_escape(structure_note),
        html_escape(market_list_notes(shown, total, seconds)));
    if (shown == 0) out += fmt::format("<p class=\"muted body\">Nothing {} yet.</p>", html_escape(c.scope.label));
    out += fmt::format(
        "<div class=\"scroll\"{}><table class=\"sortable\"><thead><tr><th>Item</th><th>Group</th><th "
        "class=\"num\">For sale</th><th class=\"num\">Lowest sell</th><th class=\"num\" title=\"Jumps to the "
        "nearest seller\">Nearest</th><th class=\"num\">Highest buy</th><th "
        "class=\"num\">Wanted</th></tr></thead><tbody>{}</tbody></table></div>",
        hidden, body);
    return out;
}

std::string books_age_note(std::optional<double> oldest_seconds) {
    if (!oldest_seconds) return {};
    if (*oldest_seconds < 60) return " · books under a minute old";
    // Whole minutes, rounded down: 59 s is "under a minute", 60 s is 1 min and 179 s is 2 min. The
    // holding time in render_market_range_bar counts with the same rounding.
    return fmt::format(" · books {} min old", int64_t(*oldest_seconds / 60));
}

// The first case that applies wins: a running search hides a missing permission, and that hides
// the count of books read. Until the number of systems is known, the search is told without
// figures.
std::string range_bar_structure_status(const MarketContext& c) {
    const StructureScanState scan = structure_scan_state();
    if (scan.running)
        return scan.systems_to_search > 0
                   ? fmt::format(" · finding structures {}/{}", scan.systems_searched, scan.systems_to_search)
                   : std::string(" · finding structures…");
    if (c.structures_need_permission) return " · structure markets need Update on EVE";
    if (c.structures_read > 0)
        return fmt::format(" · {} structure market{}", c.structures_read, c.structures_read == 1 ? "" : "s");
    return {};
}

std::string render_market_range_bar(const MarketContext& c) {
    std::string pilot_choice;
    if (c.pilots.empty()) {
        pilot_choice = "<span class=\"muted\">your trade hub (no pilots yet)</span>";
    } else {
        // The select sends `who` itself; a hidden copy would put the field in the address twice.
        const std::array<std::string_view, 1> not_who = {"who"};
        pilot_choice = "<form method=\"get\" action=\"/market\" class=\"inline\">" + hidden_query_fields(c.query, not_who) +
                       "<select name=\"who\" onchange=\"this.form.submit()\" title=\"Whose location counts as here\">";
        for (const auto& p : c.pilots) {
            // The mark follows c.location, which render_market_page takes from the selected pilot
            // only, so at most one option is marked. Without a location none is, and the browser
            // shows the first.
            const bool located = c.location && c.location->pilot.character_id == p.character_id;
            std::string suffix;
            if (located) {
                if (c.location->docked && !c.location_name.empty()) suffix = " · " + c.location_name;
                else if (auto s = c.systems->find(c.location->system_id); s != c.systems->end())
                    suffix = " · " + s->second.name;
            }
            pilot_choice += fmt::format("<option value=\"{}\"{}>{}{}</option>", p.character_id,
                                        located ? " selected" : "", html_escape(p.name), html_escape(suffix));
        }
        pilot_choice += "</select><noscript><button class=\"btn sm\">Go</button></noscript></form>";
    }
    const std::string warning = !c.pilots.empty() && !c.location ? std::string(kNoPilotLocationWarning) : "";
    // The links are compared with the range the player asked for, not the adjusted c.range, so the
    // bar lights up the player's own choice.
    const std::string asked = market_range_text(c.query.range);
    auto link = [&](std::string_view value, std::string_view label) {
        return fmt::format("<a class=\"{}\" href=\"{}\">{}</a>", asked == value ? "on" : "",
                           href(c, {{"jumps", std::string(value)}}), html_escape(label));
    };
    const bool item = c.query.type_id.has_value();
    const auto* jumps = std::get_if<domain::RangeJumps>(&c.query.range);
    // A range of 0 jumps leaves the number box empty and unlit, since its least value is 1; a
    // range of 5 lights it and shows 5.
    const bool counted = jumps && jumps->jumps >= 1;
    const std::array<std::string_view, 1> not_jumps = {"jumps"};
    std::string near = link("here", "Here") + link("system", "System");
    near += fmt::format(
        "<form method=\"get\" action=\"/market\" class=\"inline mb-jbox{}\">{}<input type=\"number\" name=\"jumps\" "
        "min=\"1\" max=\"{}\" value=\"{}\" placeholder=\"N\" title=\"Any number of jumps, 1 to {}: type it and press "
        "Enter\" onchange=\"this.form.submit()\"></form>",
        counted ? " on" : "", hidden_query_fields(c.query, not_jumps), domain::kMaxRangeJumps,
        counted ? std::to_string(jumps->jumps) : "", domain::kMaxRangeJumps);
    // Offered only while an item is chosen, as is "All 5" below. render_market_page passes the
    // same fact to adjusted_market_range.
    if (item) near += link("any", "Anywhere");
    std::string hubs;
    for (const auto& hub : domain::kTradeHubs) hubs += link(hub.name, hub.name);
    if (item) hubs += link("hubs", "All 5");

    std::vector<std::string> names;
    // Regions whose name isn't known are left out, so the count below is one of names.
    for (int64_t r : c.scope.regions)
        if (auto n = c.region_names.find(r); n != c.region_names.end()) names.push_back(n->second);
    std::string regions;
    // Four names are written out with commas, five become "5 regions"; the Anywhere scope is
    // counted however few it has.
    if (c.scope.scope.kind == Kind::Anywhere || names.size() >= 5) {
        regions = fmt::format("{} regions", names.size());
    } else {
        for (const auto& n : names) regions += (regions.empty() ? "" : ", ") + n;
    }
    std::optional<double> oldest;
    {
        auto& store = order_book_store();
        // One reading of the store's own clock serves all regions, so the ages can be compared
        // with each other. A region without a fetch time adds no age.
        const double now = store.now();
        for (int64_t r : c.scope.regions)
            if (auto at = store.fetched_at(r)) oldest = std::max(oldest.value_or(0), now - *at);
        // The note counts whole minutes of the oldest book.
        if (oldest)
            render_holds_while([&store, until = now + (std::floor(*oldest / 60) + 1) * 60 - *oldest] {
                return store.now() < until;
            });
    }
    const std::string covers = books_age_note(oldest) + range_bar_structure_status(c);
    return fmt::format(
        "<div class=\"mb-near\">Near {} within <span class=\"mb-jumps\">{}</span> jumps <span class=\"muted\">or "
        "at</span> <span class=\"mb-jumps\">{}</span>{}<span class=\"mb-covers muted small\">{}{}</span></div>",
        pilot_choice, near, hubs, warning, html_escape(regions), html_escape(covers));
}

namespace {

// Suggests item names from two characters on, 300 ms after the last key: each key cancels the
// waiting timer, so only a pause sends a request. Names are set as option values and never parsed
// as HTML. A failed request leaves the earlier suggestions in place.
constexpr std::string_view kTypeSearchScript = R"(<script>(function () {
  const box = document.querySelector('.mb-side input[name=q]');
  const list = document.getElementById('mb-types');
  if (!box || !list) return;
  let timer = null;
  box.addEventListener('input', function () {
    clearTimeout(timer);
    const text = box.value.trim();
    if (text.length < 2) return;
    timer = setTimeout(function () {
      fetch('/market/types?q=' + encodeURIComponent(text)).then(function (r) { return r.json(); }).then(function (data) {
        const options = [];
        for (const t of (data && data.types) || []) {
          const o = document.createElement('option');
          o.value = t.name;
          options.push(o);
        }
        list.replaceChildren(...options);
      }).catch(function () {});
    }, 300);
  });
})();</script>)";

// The hub's lowest price in its book as held, however old: only a new download
// (the flip scan's, the list's) replaces the book, and till then every render,
// with fresh data or not, shows the same figure.
std::optional<double> hub_lowest_sell(const domain::TradeHub& hub, int64_t type_id) {
    auto book = order_book_store().book_at_any_age(hub.region_id);
    // No book held is not an error: the recent item is then listed without a price.
    if (!book) return std::nullopt;
    std::optional<double> best;
    for (uint32_t pos : domain::order_positions_of_type(*book, type_id)) {
        const auto& o = book->orders[pos];
        // The book covers the whole region, so a cheaper seller at another station is passed over;
        // only the hub's own station counts.
        if (o.is_buy_order || o.location_id != hub.station_id) continue;
        if (!best || o.price < *best) best = o.price;
    }
    return best;
}

}  // namespace

std::string render_market_side_panel(const MarketContext& c) {
    // A new search drops the item, category, group and view, while the remaining choices go along
    // as hidden fields. `q` is left out because the search box sends it.
    const std::array<std::string_view, 5> not_search = {"q", "type_id", "cat", "grp", "view"};
    std::string out = fmt::format(
        "<form method=\"get\" action=\"/market\">{}<input type=\"search\" name=\"q\" value=\"{}\" list=\"mb-types\" "
        "autocomplete=\"off\" placeholder=\"Search items\"></form><datalist id=\"mb-types\"></datalist>",
        hidden_query_fields(c.query, not_search), html_escape(c.query.q));

    std::vector<int64_t> recent;
    // Boost.JSON can hold a whole number as signed or unsigned, so both are read. An unsigned one
    // above INT64_MAX is skipped, as the cast would not keep its value, and so is an element of
    // another kind. A missing setting just leaves the list empty.
    if (auto v = core::setting_get(core::config()->db_file, "market_recent"); v && *v && (*v)->is_array())
        for (const auto& e : (*v)->as_array())
            if (e.is_int64()) recent.push_back(e.as_int64());
            else if (e.is_uint64() && e.as_uint64() <= uint64_t(INT64_MAX)) recent.push_back(int64_t(e.as_uint64()));
    std::string items;
    for (int64_t id : recent) {
        auto t = c.catalogue->find(id);
        // An id the catalogue doesn't know has no name to show, so it is passed over.
        if (t == c.catalogue->end()) continue;
        // The price is the trade hub's whatever range the page uses, so c.hub must be set before
        // this panel is drawn.
        const auto price = hub_lowest_sell(*c.hub, id);
        items += fmt::format("<li class=\"{}\"><a href=\"{}\"><span class=\"nm\">{}</span><span class=\"n\">{}</span></a></li>",
                             c.query.type_id == id ? "on" : "",
                             href(c, {{"type_id", std::to_string(id)}, {"cat", ""}, {"grp", ""}}),
                             html_escape(t->second.name), price ? html_escape(format_isk_short(*price)) : "");
    }
    if (!items.empty()) out += "<h4>Recent</h4><ul>" + items + "</ul>";

    // Counts the whole catalogue, not what is for sale. Groups are counted only for the open
    // category, so the loop further down needs no filter. The maps also put the names in order.
    std::map<std::string, size_t> categories;
    std::map<std::string, size_t> groups;
    for (const auto& [id, t] : *c.catalogue) {
        if (t.category_name.empty()) continue;
        ++categories[t.category_name];
        if (t.category_name == c.query.cat) ++groups[t.group_name];
    }
    out += "<h4>Browse</h4><ul>";
    for (const auto& [cat, count] : categories) {
        const bool open = cat == c.query.cat;
        // The open category's link carries an empty `cat`, so clicking it again closes it. Either
        // way group and item are cleared, since they may belong to another category.
        out += fmt::format(
            "<li class=\"{}\"><a href=\"{}\"><span class=\"nm\">{}{}</span><span class=\"n\">{}</span></a></li>",
            open ? "open" : "", href(c, {{"cat", open ? "" : cat}, {"grp", ""}, {"type_id", ""}}), open ? "▾ " : "",
            html_escape(cat), format_decimal(double(count), 0));
        if (!open) continue;
        for (const auto& [grp, n] : groups)
            out += fmt::format(
                "<li class=\"sub{}\"><a href=\"{}\"><span class=\"nm\">{}</span><span class=\"n\">{}</span></a></li>",
                grp == c.query.grp ? " on" : "", href(c, {{"cat", cat}, {"grp", grp}, {"type_id", ""}}),
                html_escape(grp), format_decimal(double(n), 0));
    }
    out += "</ul>";
    out += kTypeSearchScript;
    return out;
}

}  // namespace vantrel::app

/*
 * Builds the HTML of a table of the pilots' open orders at one hub, each row set against the best
 * prices there. Data passes through in a fixed order: stored marks and characters first, then the
 * orders, then the prices for just the item types those orders hold, and last the rows. The prices
 * are asked for together with the ids of the orders just read, so they can't be fetched before the
 * orders. Pilots that couldn't be read gather in one locked name list, which becomes the warning
 * above the table.
 */
#include "app/market/orders_tab.hpp"

#include "app/access/access_page.hpp"
#include "app/market/flips_screen.hpp"
#include "app/market/market_marks.hpp"
#include "app/market/market_numbers.hpp"
#include "app/market/order_check.hpp"
#include "app/market/own_orders.hpp"
#include "app/pagekit/format.hpp"
#include "app/pagekit/screens.hpp"
#include "base/json_util.hpp"
#include "core/storage/character_store.hpp"
#include "domain/trade/order_competition.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>
#include <map>

namespace vantrel::app {

namespace {

// Both views point at string literals, so a Status can be copied and reassigned freely; text built
// at run time would dangle here.
struct Status {
    std::string_view word;
    std::string_view css;
};

// Works out one order's state and turns it into a table row. The re-priced map is keyed by the
// order id as text, hence the conversion before the lookup.
std::string order_row(const OwnOrderLine& line, const HubBestPrices& best,
                      const std::map<std::string, boost::json::value>& repriced) {
    const int64_t order_id = json_i64_or_zero(line.order, "order_id");
    const int64_t type_id = json_i64_or_zero(line.order, "type_id");
    const double price = json_f64_or(line.order, "price", 0);
    const bool buy = json_bool_or(line.order, "is_buy_order", false);
    const bool marked = repriced.contains(std::to_string(order_id));

    // Empty in two cases: the type has no entry in the price table, or it has one and there is
    // nothing to beat. Both show a dash in the price column, and only the status word tells them
    // apart.
    std::optional<domain::trade::PriceToBeat> beat;
    Status status{"Couldn't check", "muted"};
    if (auto it = best.find(type_id); it != best.end()) {
        beat = domain::trade::price_to_beat(buy, price, it->second.first, it->second.second);
        // With a price to beat, a buy order reads Outbid and a sell order Undercut; without one
        // either side reads Best.
        status = !beat ? Status{"Best", "good"} : buy ? Status{"Outbid", "bad"} : Status{"Undercut", "bad"};
    }
    // Comes after the price check so that the mark wins over its status, while the price to beat
    // is still shown in the row.
    if (marked) status = {"Re-priced", "muted"};

    const std::string beat_copy = beat ? format_copy_number(beat->price) : std::string();
    std::string actions = fmt::format(
        R"~(<button type="button" class="mini ghost" data-open-type="{}" data-open-char="{}" data-price="{}" title="Open the market and copy the price to beat (Enter)">Open</button>)~",
        type_id, html_escape(line.pilot), beat_copy);
    // The mark is tested before the price, so a marked order offers Undo even if it is still
    // beaten. An unmarked order with nothing to beat gets the Open button alone.
    if (marked)
        actions += fmt::format(
            R"~(<form class="inline" method="post" action="/flips/unmark"><input type="hidden" name="order_id" value="{}"><button class="mini ghost" title="Pressed by mistake: flag this order again">Undo</button></form>)~",
            order_id);
    else if (beat)
        actions += fmt::format(
            R"~(<button type="button" class="mini ghost" data-mark="/flips/repriced" data-order="{}" data-type="{}" data-price="{}" title="I've re-priced it: stop flagging it until the market data catches up">✓ Re-priced</button>)~",
            order_id, type_id, beat_copy);
    // The copy value is the price to beat, or the order's own price when there is none.
    return fmt::format(
        R"~(<tr data-key="{}" data-copyv="{}"{}><td>{}</td><td>{}</td><td>{}</td><td class="num">{}</td><td class="num">{}</td><td class="{}">{}</td><td class="acts"><span class="a">{}</span></td></tr>)~",
        order_id, beat ? beat_copy : format_copy_number(price), marked ? R"~( class="dim")~" : "",
        html_escape(line.pilot), html_escape(line.item), buy ? "buy" : "sell",
        copy_price_button(price, "Copy your price"),
        beat ? copy_price_button(beat->price, "Copy the price to beat") : "—", status.css, status.word, actions);
}

}  // namespace

std::string render_orders_tab(const domain::TradeHub& hub) {
    const auto repriced = read_marks("orders_modified", kModifiedMarkSeconds);
    auto store = core::load_characters();
    if (!store) return fmt::format("<p>{}</p>", kCharacterFileUnreadableText);

    // Filled with the pilots needing a new login before the reading threads start, so no lock is
    // taken here. The fetch then adds the pilots it couldn't read.
    SharedNames not_read;
    std::vector<core::Character> to_read, relogin;
    // Moves each character into exactly one of the two lists; only those in to_read are requested
    // from ESI.
    for (auto& c : core::list_characters(*store)) (c.needs_relogin ? relogin : to_read).push_back(std::move(c));
    not_read.names = character_names(relogin);
    const auto lines = fetch_pilot_orders(to_read, hub.station_id, core::track_current(), not_read);

    domain::trade::OrderIdSet own;
    for (const auto& l : lines) own.insert(json_i64_or_zero(l.order, "order_id"));
    auto types = own_order_type_ids(lines);
    // std::unique drops only neighbouring duplicates, so the sort has to come first: 35, 34, 35
    // becomes 34, 35, 35 and then 34, 35.
    std::sort(types.begin(), types.end());
    types.erase(std::unique(types.begin(), types.end()), types.end());
    const HubBestPrices best = hub_best_prices(hub, types, own);

    std::string rows;
    for (const auto& l : lines) rows += order_row(l, best, repriced);
    if (rows.empty())
        rows = fmt::format(
            R"~(<tr><td colspan="7" class="muted">No open orders at {}. Orders at other stations aren't listed: change the trade hub above.</td></tr>)~",
            html_escape(hub.name));

    std::string warning;
    std::vector<std::string> names;
    {
        // Copies the names under the lock, so the sorting and joining below work on a private
        // list.
        std::scoped_lock lock(not_read.lock);
        names = not_read.names;
    }
    if (!names.empty()) {
        std::sort(names.begin(), names.end());
        std::string joined;
        for (const auto& n : names) joined += (joined.empty() ? "" : ", ") + n;
        warning = fmt::format(
            R"~(<p class="warnc">Not read, so missing here: {}. If it stays, press Update on EVE for them on <a href="/access">EVE access</a>.</p>)~",
            html_escape(joined));
    }
    return panel_html("My orders",
                      warning + fmt::format(R"~(<p class="muted small">{}</p>)~", kMyOrdersNoteText) +
                          fmt::format(R"~(<table><thead><tr><th>Pilot</th><th>Item</th><th>Side</th><th class="num">Your price</th><th class="num">Price to beat</th><th>At {}</th><th></th></tr></thead><tbody>)~",
                                      html_escape(hub.name)) +
                          rows + "</tbody></table>");
}

}  // namespace vantrel::app

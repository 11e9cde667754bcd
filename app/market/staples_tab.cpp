#include "app/market/staples_tab.hpp"

#include "app/market/flips_screen.hpp"
#include "app/market/staple_check.hpp"
#include "app/market/staples.hpp"
#include "app/pagekit/format.hpp"
#include "app/pagekit/screens.hpp"
#include "app/readmodel/market_types.hpp"
#include "core/esi/esi_clock.hpp"
#include "domain/finance/small_trade_rules.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <expected>
#include <iterator>

namespace vantrel::app {

namespace {

using domain::trade::StapleRow;

// The add form, with the suggestions' buttons beside it in one wrapping row.
std::string add_bar(std::string_view suggestions) {
    return fmt::format(
               R"~(<div class="staple-bar"><form class="inline staple-add" method="post" action="/staples/add"><input name="item" placeholder="Item name" required autocomplete="off" list="staple-types"><datalist id="staple-types"></datalist><button class="btn sm">Add staple</button></form>{}</div>)~",
               suggestions) +
           type_suggest_script("item", "staple-types");
}

std::string status_class(std::string_view status) {
    if (status == domain::trade::kStaplePaused) return "warnc";
    if (status == domain::trade::kStapleDue) return "good";
    return "";
}

std::string staple_rows(const std::vector<StapleRow>& rows) {
    if (rows.empty()) return fmt::format(R"~(<tr><td colspan="7">{}</td></tr>)~", kNoStaplesRowText);
    std::string out;
    for (const StapleRow& r : rows)
        fmt::format_to(std::back_inserter(out),
                       R"~(<tr><td>{}</td><td class="{}">{}</td><td class="num">{}</td><td class="num">{}%</td><td class="num">{}</td><td>{}</td><td class="acts"><form class="inline" method="post" action="/staples/remove"><input type="hidden" name="type_id" value="{}"><button class="btn sm">Remove</button></form></td></tr>)~",
                       html_escape(r.name), status_class(r.status), html_escape(r.status),
                       r.buy_price ? copy_price_button(*r.buy_price, "Copy buy price") : "—",
                       format_decimal(r.margin_pct.value_or(0), 1), format_short_amount(r.isk_per_day),
                       html_escape(r.reason), r.type_id);
    return out;
}

// The suggestions' forms; none without a ledger.
std::string suggestion_forms(const StapleLedger* ledger, const std::vector<StapleEntry>& stored) {
    if (!ledger) return "";
    std::unordered_set<int64_t> staples;
    for (const auto& s : stored) staples.insert(s.type_id);
    std::vector<int64_t> ids;
    for (const auto& [id, summary] : *ledger) ids.push_back(id);
    std::string out;
    for (const auto& s : staple_suggestion_rows(*ledger, staples, type_names_for_ids(ids))) {
        const std::string name = html_escape(s.name);
        fmt::format_to(std::back_inserter(out),
                       R"~(<form class="inline" method="post" action="/staples/add"><input type="hidden" name="type_id" value="{}"><input type="hidden" name="name" value="{}"><button class="btn sm">Add {}</button><span class="muted small">{}</span></form>)~",
                       s.type_id, name, name, format_short_amount(s.amount));
    }
    return out;
}

}  // namespace

std::vector<StapleSuggestion> staple_suggestion_rows(
    const std::unordered_map<int64_t, domain::TradeTypeSummary>& ledger, const std::unordered_set<int64_t>& staples,
    const NameTable& names) {
    std::vector<StapleSuggestion> out;
    for (int64_t id : domain::staple_suggestions(ledger, staples)) {
        if (out.size() == kMostStapleSuggestions) break;
        out.push_back({id, type_name_or_digits(names, id), ledger.at(id).profit});
    }
    return out;
}

std::string render_staples_tab() {
    // One read of the staples and of the ledger for both the check and the suggestions.
    const auto staples = stored_staples();
    const double now = std::max(core::esi_now(), 0.0);
    const auto ledger = staple_window_ledger(now);
    std::expected<std::vector<StapleRow>, std::string> rows = std::vector<StapleRow>{};
    if (!staples.empty() && !ledger) rows = std::unexpected(ledger.error().text);
    else if (!staples.empty()) rows = staple_rows_of(staples, *ledger, now);
    if (!rows) return panel_html("Staples", add_bar("") + error_body_html(rows.error()));
    return panel_html("Staples", fmt::format(R"~(<p class="muted small">{}</p>)~", kStaplesNoteText) +
                                     add_bar(suggestion_forms(ledger ? &*ledger : nullptr, staples)) +
                                     R"~(<table><thead><tr><th>Item</th><th>Status</th><th class="num">Buy</th><th class="num">Margin</th><th class="num">ISK/day</th><th>Why</th><th></th></tr></thead><tbody>)~" +
                                     staple_rows(*rows) + "</tbody></table>");
}

}  // namespace vantrel::app

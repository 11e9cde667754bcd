/*
 * Builds the shopping table and its copy texts in two passes over the same lines. The first finds
 * out which groups, and which views as a whole, have something to buy or haul, since a group
 * header is written before its lines and must already carry those marks. The second writes headers
 * and rows, sums the ISK and gathers the names and amounts for the three texts.
 */
#include "app/industry/shopping_rows.hpp"

#include "app/industry/idea_rows.hpp"
#include "app/industry/project_pieces.hpp"
#include "app/pagekit/format.hpp"

#include <fmt/format.h>

#include <iterator>
#include <utility>
#include <vector>

namespace vantrel::app {

ShoppingRows render_shopping_rows(std::span<const domain::GroupedLine> lines,
                                  const std::function<std::string(int64_t)>& name_of, const domain::PriceMap& prices) {
    ShoppingRows out;
    if (lines.empty()) out.rows = R"(<tr><td colspan="5" class="muted">Nothing to buy.</td></tr>)";

    // A group header shows in a view when any of its lines does, wherever that line sorts.
    bool any_buy[5] = {}, any_haul[5] = {};
    bool buy_any = false, haul_any = false;
    // Keeps the group inside the five-entry arrays: -1 and 7 both become 4, so unknown groups
    // share the last one.
    const auto slot = [](int group) { return group < 0 || group > 4 ? 4 : group; };
    for (const domain::GroupedLine& g : lines) {
        const bool to_buy = domain::buy_line_to_buy(g.line) > 0, to_haul = domain::buy_line_to_haul(g.line) > 0;
        any_buy[slot(g.group)] |= to_buy;
        any_haul[slot(g.group)] |= to_haul;
        buy_any |= to_buy;
        haul_any |= to_haul;
    }

    std::vector<std::pair<std::string, int64_t>> buy, all, haul;
    for (size_t i = 0; i < lines.size(); ++i) {
        const domain::BuyLine& l = lines[i].line;
        const int group = slot(lines[i].group);
        // Compares with the previous line only, so the lines must arrive sorted by group or a
        // header would repeat. Comparing slots, not raw numbers, puts neighbours of groups 4 and 7
        // under one header.
        if (i == 0 || slot(lines[i - 1].group) != group)
            fmt::format_to(std::back_inserter(out.rows),
                           R"(<tr class="ip-grp" data-buy="{}" data-haul="{}"><td colspan="5">{}</td></tr>)",
                           any_buy[group] ? 1 : 0, any_haul[group] ? 1 : 0, material_group_label(group));
        const int64_t to_buy = domain::buy_line_to_buy(l);
        const int64_t to_haul = domain::buy_line_to_haul(l);
        const std::string name = name_of(l.type_id);
        const std::string shown = html_escape(name);
        const auto price = prices.find(l.type_id);
        std::string buy_title;
        // 200 units to buy at 5.5 add 1,100 to the sum. A priced line with nothing to buy adds 0,
        // and an unpriced one counts as unpriced only while something is still to buy.
        if (price != prices.end()) {
            const double isk = static_cast<double>(to_buy) * price->second;
            buy_title = format_short_amount(isk) + " at the hub";
            out.still_to_buy += isk;
        } else if (to_buy >= 1) {
            ++out.unpriced;
        }
        const bool away = l.from_elsewhere >= 1;
        fmt::format_to(std::back_inserter(out.rows),
                       R"(<tr data-buy="{}" data-haul="{}"><td title="{}">{} {}</td><td class="num">{}</td>)"
                       R"(<td class="num">{}</td><td class="num{}">{}</td><td class="num" title="{}"><b>{}</b></td></tr>)",
                       to_buy > 0 ? 1 : 0, to_haul > 0 ? 1 : 0, shown, type_icon_html(l.type_id), shown,
                       format_compact_units(l.quantity), format_compact_units(l.from_here), away ? " warnc" : "",
                       away ? format_compact_units(l.from_elsewhere) : "", html_escape(buy_title),
                       to_buy >= 1 ? format_compact_units(to_buy) : R"(<span class="good">✓</span>)");
        // The plain name goes in, because each finished text is escaped once below; using `shown`
        // would escape an ampersand twice.
        buy.emplace_back(name, to_buy);
        all.emplace_back(name, l.quantity);
        haul.emplace_back(name, to_haul);
    }
    // A view that hides every line says so, as the list without lines does;
    // the style sheet keeps these out of "Everything".
    if (!lines.empty() && !buy_any)
        out.rows += R"(<tr class="ip-none" data-buy="1" data-haul="0"><td colspan="5" class="muted">Nothing to buy.</td></tr>)";
    // Tested apart from the buy view, since a list can have everything bought and still need
    // hauling.
    if (!lines.empty() && !haul_any)
        out.rows += R"(<tr class="ip-none" data-buy="0" data-haul="1"><td colspan="5" class="muted">Nothing to haul.</td></tr>)";
    out.buy_text = html_escape(domain::shopping_list_text(buy));
    out.all_text = html_escape(domain::shopping_list_text(all));
    out.haul_text = html_escape(domain::shopping_list_text(haul));
    return out;
}

// Starts with a space so that it can follow another sentence directly.
std::string unpriced_lines_note(int64_t unpriced) {
    if (unpriced < 1) return {};
    return fmt::format(" {} item(s) have no seller at the hubs and are left out of the ISK.", unpriced);
}

}  // namespace vantrel::app

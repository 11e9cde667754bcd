/*
 * Turns a pilot's asset reply into HTML: a total, then one table per place, with places and items
 * sorted by value, highest first. render_assets_panel gathers the item types of all places up
 * front, so the chosen hub's prices, the names and the sizes are looked up once and shared by the
 * tables. At another trade hub it also fetches that hub's prices and the jump count, and
 * advice_cell weighs selling there against hauling. Its verdicts are tallied in Counters, which
 * the heading's note reads, so the rows are built before the note.
 */
#include "app/character/assets_panel.hpp"

#include "app/industry/industry_settings.hpp"
#include "app/market/trade_hub_choice.hpp"
#include "app/market/trader_fees.hpp"
#include "app/pagekit/format.hpp"
#include "app/readmodel/id_names.hpp"
#include "app/readmodel/prices.hpp"
#include "app/readmodel/star_routes.hpp"
#include "app/sync/hub_valuation.hpp"
#include "core/db/db.hpp"
#include "core/esi/static_cache.hpp"
#include "core/sde/sde_lookups.hpp"
#include "domain/trade/assets.hpp"
#include "domain/trade/trade_hubs.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace vantrel::app {
namespace {

using domain::TradeHub;

// What selling and hauling keep of a price, and what a courier costs.
struct HaulTerms {
    double keep_sell = 1;   // selling into a buy order pays the sales tax
    double keep_list = 1;   // listing a sell order pays the broker fee too
    CourierRate courier;
};

// The other hub whose station the place is; nothing for the chosen hub's own
// station and for every other place.
const TradeHub* comparison_hub(int64_t place_id, const TradeHub& chosen) {
    // Tested first because the chosen hub is a trade hub too: without this line it would be
    // compared with itself.
    if (place_id == chosen.station_id) return nullptr;
    return domain::find_trade_hub(place_id);
}

// Zero, negative and NaN amounts show as a dash.
std::string amount_or_dash(double v) { return v > 0 ? format_short_amount(v) : std::string("-"); }

// Starts from zero for each place. advice_cell raises one of the two for each row it gives a
// verdict on; a row without either price raises neither.
struct Counters {
    int worth_hauling = 0;
    int better_here = 0;
};

// Sell it at the other hub now, into its best buy order, or haul it to the
// chosen hub and list it there: whichever keeps more of the item's worth.
std::string advice_cell(double o, double h, int64_t quantity, double volume, int32_t jumps, const HaulTerms& t,
                        Counters& counters) {
    // Written as !(x > 0) so that NaN counts as no price, like zero. The blank cell keeps the
    // row's column count, and one usable price is enough to go on.
    if (!(o > 0) && !(h > 0)) return "<td></td>";
    // The part of one courier load that a single unit fills. A limit of zero or less gives share 0
    // instead of a division by it.
    const double volume_share = t.courier.load_m3 > 0 ? volume / t.courier.load_m3 : 0;
    const double value_share = t.courier.collateral_cap > 0 ? o / t.courier.collateral_cap : 0;
    // A contract is full by volume or by collateral, whichever comes first; fmax skips a NaN.
    const double share = std::fmax(volume_share, value_share);
    // With volume 100 of a 10,000 load (0.01) and a price of 5 million against a 1 billion cap
    // (0.005), the share is 0.01; 5 jumps at 1 million each then cost 50,000 per unit.
    const double courier = std::max(jumps, 0) * t.courier.per_jump * share;
    // Both nets are per unit, and the quantity only scales the figures shown. The floor keeps a
    // courier cost above the listing income from showing as a negative amount. On a tie the advice
    // is to sell here.
    const double haul = std::fmax(t.keep_list * o - courier, 0.0);
    const double here = std::fmax(h * t.keep_sell, 0.0);
    const double q = static_cast<double>(quantity);
    if (haul > here) {
        ++counters.worth_hauling;
        return fmt::format("<td class=\"small\"><b class=\"good\">haul</b> {} vs {} here</td>", format_short_amount(haul * q),
                           format_short_amount(here * q));
    }
    ++counters.better_here;
    return fmt::format("<td class=\"small\"><b>sell here</b> {} vs {} hauled</td>", format_short_amount(here * q),
                       format_short_amount(haul * q));
}

}  // namespace

std::string render_assets_panel(const core::EsiClient& client, const boost::json::value& reply) {
    const domain::LocationTotals places = domain::asset_root_location(domain::assets_from_json(reply));
    if (places.empty()) return fmt::format("<p class=\"muted\">{}</p>", kNoAssetsText);

    std::vector<int64_t> types;
    for (const auto& [place, held] : places)
        for (const auto& [type, quantity] : held) types.push_back(type);
    // unique drops only neighbouring duplicates, so the sort has to come first.
    std::sort(types.begin(), types.end());
    types.erase(std::unique(types.begin(), types.end()), types.end());

    const std::filesystem::path db = core::db_path();
    const TradeHub& hub = market_hub_setting(db);
    const HubValuation valuation = value_items_at_hub(types);
    // Refers into valuation, which must outlive the uses of prices below.
    const domain::UnitPrices& prices = valuation.unit_prices;

    // Structures are named one by one below, as each needs the pilot's docking access.
    std::vector<int64_t> to_name = types;
    for (const auto& [place, held] : places)
        if (place <= core::kLastNamedId) to_name.push_back(place);
    const NameTable names = resolve_type_names(client, to_name);
    const core::StaticCache cache = core::open_static_cache();

    const auto [broker_pct, sales_tax_pct] = trader_fees(db);
    // Percentages become fractions here: a 4% tax and a 1.5% broker fee give keep_sell 0.96 and
    // keep_list 0.945.
    const HaulTerms terms{1 - sales_tax_pct / 100, 1 - sales_tax_pct / 100 - broker_pct / 100,
                          load_industry_settings().courier};
    const std::map<int64_t, core::ItemSize> sizes = core::load_item_sizes(types);

    std::vector<std::pair<int64_t, double>> order = domain::asset_values_by_location(places, prices);
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    double total = 0;
    for (const auto& [place, value] : order) total += value;

    const std::string hub_name = html_escape(hub.name);
    std::string out = fmt::format(
        "<p class=\"summary\"><b>{}</b> in {} places, valued at {}'s lowest sell price. <span class=\"muted\">At another "
        "trade hub, each item also shows whether selling there now (into the best buy order) or hauling it to {} and "
        "listing it nets more, after your fees and the Industry courier rate. Items in ships and containers count where "
        "the ship or container is.</span></p>",
        format_short_amount(total), order.size(), hub_name, hub_name);

    for (const auto& [place, place_value] : order) {
        // at throws for an unknown key, so order may hold only places found in the map.
        const domain::TypeQuantities& held = places.at(place);
        const TradeHub* other = comparison_hub(place, hub);
        std::optional<AggregateMap> there;
        int32_t jumps = 0;
        if (other) {
            std::vector<int64_t> place_types;
            for (const auto& [type, quantity] : held) place_types.push_back(type);
            there = fetch_fuzzwork_aggregates(other->station_id, place_types).prices;
            // Prices with no high-security way to carry the goods are no advice.
            if (there) {
                if (auto n = jump_count(other->system_id, hub.system_id))
                    jumps = *n;
                else
                    there.reset();
            }
        }
        // Read after the route check, which may have emptied the prices. Header, item rows and the
        // remainder row each add a fifth column by this one flag, so the table stays aligned.
        const bool priced = there.has_value();

        std::vector<domain::TypeValue> items = domain::asset_type_values(held, prices);
        // Highest value first, so the rows cut off below are the least valuable ones.
        std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.value > b.value; });
        Counters counters;
        std::string rows;
        for (size_t i = 0; i < std::min(items.size(), kAssetRowsPerPlace); ++i) {
            const domain::TypeValue& item = items[i];
            auto price = prices.find(item.type_id);
            const double o = price == prices.end() ? 0 : price->second;
            std::string advice;
            if (priced) {
                auto record = there->find(item.type_id);
                // A type without a record or a best buy price counts as 0, which advice_cell takes
                // as no buyer there.
                const double h = record == there->end() ? 0 : aggregate_figure(record->second, "/buy/max").value_or(0);
                // A type of unknown size gets volume 0, so only its price against the collateral
                // cap sets the courier cost.
                auto size = sizes.find(item.type_id);
                advice = advice_cell(o, h, item.quantity, size == sizes.end() ? 0 : size->second.volume, jumps, terms,
                                     counters);
            }
            auto name = names.find(item.type_id);
            rows += fmt::format(
                "<tr><td>{}</td><td class=\"num\">{}</td><td class=\"num\">{}</td><td class=\"num\">{}</td>{}</tr>",
                html_escape(name == names.end() ? std::string_view("type") : std::string_view(name->second)),
                format_decimal(static_cast<double>(item.quantity), 0), amount_or_dash(o), amount_or_dash(item.value),
                advice);
        }
        // The guard also keeps the unsigned subtraction from wrapping. Were the limit 20, a place
        // with 23 types would get a row for 3 more items with their summed value.
        if (items.size() > kAssetRowsPerPlace) {
            double rest = 0;
            for (size_t i = kAssetRowsPerPlace; i < items.size(); ++i) rest += items[i].value;
            rows += fmt::format(
                "<tr><td class=\"muted\">{} more items</td><td></td><td></td><td class=\"num muted\">{}</td>{}</tr>",
                items.size() - kAssetRowsPerPlace, format_short_amount(rest), priced ? "<td></td>" : "");
        }

        // Stays empty away from other hubs. At another hub the warning covers both missing prices
        // and a missing high-security route, as either one leaves priced false.
        std::string note;
        if (other && priced)
            note = fmt::format(
                " <span class=\"muted small\">{} hub, {} high-sec jumps to {}: {} worth hauling, {} better sold here</span>",
                html_escape(other->name), jumps, hub_name, counters.worth_hauling, counters.better_here);
        else if (other)
            note = fmt::format(" <span class=\"warnc small\">{} hub: couldn't price it there right now</span>",
                               html_escape(other->name));
        out += fmt::format(
            "<h3>{} <span class=\"num\">{}</span>{}</h3><table><thead><tr><th>Item</th><th class=\"num\">Quantity</th>"
            "<th class=\"num\">Unit</th><th class=\"num\">Value</th>{}</tr></thead><tbody>{}</tbody></table>",
            html_escape(describe_character_location(client, cache, place, names)), format_short_amount(place_value), note,
            priced ? "<th>Sell here or haul</th>" : "", rows);
    }
    return out;
}

}  // namespace vantrel::app

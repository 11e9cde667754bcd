#include "app/market/staple_check.hpp"

#include "app/market/hub_books.hpp"
#include "app/market/market_history.hpp"
#include "app/market/market_marks.hpp"
#include "app/market/pilot_orders.hpp"
#include "app/market/staples.hpp"
#include "app/market/trade_hub_choice.hpp"
#include "app/market/trader_fees.hpp"
#include "app/readmodel/finance_reads.hpp"
#include "base/json_util.hpp"
#include "core/db/db.hpp"
#include "core/esi/esi_client.hpp"
#include "core/esi/static_cache.hpp"
#include "core/esi/esi_clock.hpp"
#include "domain/industry/industry_formulas.hpp"
#include "domain/trade/dates.hpp"

#include <cmath>
#include <unordered_map>
#include <unordered_set>

namespace vantrel::app {

namespace {

using domain::trade::StapleRow;

struct OwnOrders {
    domain::trade::OrderIdSet ids;
    std::unordered_map<int64_t, int64_t> open_units;   // staple type id to units still open at the hub
};

OwnOrders own_orders(const std::vector<StapleEntry>& staples, int64_t hub_station) {
    std::unordered_set<int64_t> staple_ids;
    for (const auto& s : staples) staple_ids.insert(s.type_id);
    OwnOrders own;
    for (const auto& order : pilots_open_orders()) {
        const boost::json::value& o = order;
        own.ids.insert(json_i64_or_zero(o, "order_id"));
        if (!json_bool_or(o, "is_buy_order", false)) continue;
        if (json_i64_or_zero(o, "location_id") != hub_station) continue;
        const int64_t type_id = json_i64_or_zero(o, "type_id");
        if (!staple_ids.contains(type_id)) continue;
        int64_t& units = own.open_units[type_id];
        units = domain::saturating_add(units, json_i64_or_zero(o, "volume_remain"));
    }
    return own;
}

}  // namespace

std::expected<std::vector<StapleRow>, std::string> staple_restock_check() {
    const auto staples = stored_staples();
    if (staples.empty()) return std::vector<StapleRow>{};

    const double now = std::max(core::esi_now(), 0.0);
    auto ledger = staple_window_ledger(now);
    if (!ledger) return std::unexpected(std::move(ledger.error().text));
    return staple_rows_of(staples, *ledger, now);
}

Result<StapleLedger> staple_window_ledger(double now) {
    const std::string since =
        domain::date_text(static_cast<int64_t>(std::floor(now - domain::trade::kStapleWindowSeconds)));
    return load_trade_ledger(core::db_path(), since);
}

std::expected<std::vector<StapleRow>, std::string> staple_rows_of(const std::vector<StapleEntry>& staples,
                                                                  const StapleLedger& ledger, double now) {
    const auto [broker_pct, tax_pct] = trader_fees(core::db_path());
    const TradeHub& hub = market_hub_setting(core::db_path());
    const OwnOrders own = own_orders(staples, hub.station_id);
    const auto placed = read_marks("flips_placed", kPlacedMarkSeconds, now);
    const auto marks = trade_marks(placed_marks(now));

    auto client = core::esi_client();
    if (!client) return std::unexpected(std::string(kStaplePricesUnreachableText));
    const core::StaticCache cache = core::open_static_cache();
    const std::string today = domain::date_text(static_cast<int64_t>(std::floor(now)));

    std::vector<StapleRow> rows;
    rows.reserve(staples.size());
    for (const StapleEntry& staple : staples) {
        const auto orders = hub_type_orders(cache, *client, hub, staple.type_id)
                                .value_or(std::vector<domain::trade::BookOrder>{});
        const auto own_ids = domain::trade::own_orders_from_marks(orders, own.ids, marks);
        const auto days = market_history_fetch(cache, *client, hub.region_id, staple.type_id);

        domain::trade::StapleInputs in{.type_id = staple.type_id, .name = staple.name, .orders = orders,
                                       .own_order_ids = &own_ids,
                                       .history = domain::trade::history_stats(
                                           days, domain::trade::kStapleWindowDays, today),
                                       .broker_pct = broker_pct, .sales_tax_pct = tax_pct,
                                       .hub_station_id = hub.station_id};
        if (auto it = ledger.find(staple.type_id); it != ledger.end()) in.ledger = it->second;
        if (auto it = own.open_units.find(staple.type_id); it != own.open_units.end()) in.own_units = it->second;

        StapleRow row = domain::trade::staple_row(in);
        if (row.own_units == 0 && placed.contains(std::to_string(staple.type_id))) {
            row.status = domain::trade::kStapleBuying;
            row.reason = domain::trade::kJustPlacedText;
        }
        rows.push_back(std::move(row));
    }
    domain::trade::order_staple_rows(rows);
    return rows;
}

MarketAlerts staple_alerts_of(const std::vector<StapleRow>& rows) {
    MarketAlerts out;
    for (const StapleRow& row : rows) {
        if (row.status != domain::trade::kStapleDue) continue;
        out.alerts.insert_or_assign("staple:" + std::to_string(row.type_id),
                                    std::pair{"Staple due: " + row.name, row.reason});
    }
    return out;
}

MarketAlerts staple_stock_alerts() {
    auto rows = staple_restock_check();
    if (!rows) return {};
    return staple_alerts_of(*rows);
}

}  // namespace vantrel::app

/*
 * Turns a pilot's wallet, orders and assets as ESI gives them into one row of the networth table,
 * and copies the daily PLEX history into market_history. networth_snapshot makes all its ESI reads
 * before it writes, has the asset types priced by value_items_at_hub, and leaves the sums to
 * hangar_value and order_book_value. When prices are missing, the hangar figure comes from the
 * pilot's latest stored row instead. Both entry points return nothing on success and a
 * ready-to-show text at the first step that fails.
 */
#include "app/sync/networth.hpp"

#include "app/pagekit/format.hpp"
#include "app/sync/hub_valuation.hpp"
#include "base/json_util.hpp"
#include "core/db/db.hpp"
#include "core/db/db_pool.hpp"
#include "core/esi/esi_clock.hpp"
#include "core/esi/esi_paging.hpp"
#include "core/storage/logger.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

namespace vantrel::app {

namespace json = boost::json;

namespace {

bool is_blueprint_copy(const json::value& asset) { return json_bool_or(asset, "is_blueprint_copy", false); }

// Gives each type once, however many stacks hold it, so the price lookup gets no repeats. It skips
// blueprint copies just as hangar_value does; the two must agree, since a type left out here has
// no price there and would count as 0. Stacks of types 35, 34, 35 and a copy of 90 give 34, 35.
std::vector<int64_t> asset_types(const json::value& assets) {
    std::vector<int64_t> ids;
    if (!assets.is_array()) return ids;
    for (const json::value& a : assets.get_array()) {
        if (is_blueprint_copy(a)) continue;
        const int64_t id = json_i64_or_zero(a, "type_id");
        if (id > 0) ids.push_back(id);
    }
    // std::unique only drops neighbours that are equal, so the sort has to come first.
    std::ranges::sort(ids);
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

// The figure of the pilot's latest snapshot, which stands in while prices can't be read.
std::optional<double> last_hangar_value(core::DbConn& db, int64_t character_id) {
    // A row already written for today counts as the latest too, so a second run on the same day
    // can carry that one on.
    auto st = db.prepare("SELECT assets FROM networth WHERE character_id = ?1 ORDER BY date DESC LIMIT 1");
    if (!st) return std::nullopt;
    st->bind(1, character_id);
    auto row = st->step();
    // A failed read and a pilot without rows look the same to the caller: no figure to carry.
    if (!row || !*row) return std::nullopt;
    return st->col_double(0);
}

Status networth_insert(core::DbConn& db, const std::string& date, int64_t character_id, double wallet, double assets,
                       const OrderBook& book) {
    // The values go in by position with no column names, so the order of the binds has to follow
    // the table's column order.
    auto st = TRY(db.prepare("INSERT OR REPLACE INTO networth VALUES (?1,?2,?3,?4,?5,?6)"));
    st.bind(1, date).bind(2, character_id).bind(3, wallet).bind(4, assets).bind(5, book.sell).bind(6, book.escrow);
    return st.run();
}

}  // namespace

double hangar_value(const json::value& assets, const std::unordered_map<int64_t, double>& unit_prices) {
    if (!assets.is_array()) return 0;
    double sum = 0;
    for (const json::value& a : assets.get_array()) {
        if (is_blueprint_copy(a)) continue;
        // A type without a price adds 0 and doesn't stop the sum: 10 units at 5.5 plus 3 unpriced
        // ones give 55.
        auto price = unit_prices.find(json_i64_or_zero(a, "type_id"));
        sum += json_f64_or(a, "quantity", 0) * (price == unit_prices.end() ? 0 : price->second);
    }
    return sum;
}

OrderBook order_book_value(const json::value& orders) {
    OrderBook book;
    if (!orders.is_array()) return book;
    for (const json::value& o : orders.get_array()) {
        // An order without the flag counts as a sell order. A sell order at 100 with 5 left adds
        // 500 to `sell`; a buy order with 250 in escrow adds 250, whatever its price and volume.
        if (json_bool_or(o, "is_buy_order", false))
            book.escrow += json_f64_or(o, "escrow", 0);
        else
            book.sell += json_f64_or(o, "price", 0) * json_f64_or(o, "volume_remain", 0);
    }
    return book;
}

std::optional<std::string> networth_snapshot(const core::Character& pilot, const core::EsiClient& client,
                                             core::DbConn& db) {
    const auto problem = [&](std::string_view text) { return fmt::format("{}: {}", pilot.name, text); };
    const std::string base = fmt::format("/characters/{}", pilot.character_id);

    auto wallet = core::esi_get(client, base + "/wallet");
    if (!wallet) return problem(core::esi_error_text(wallet.error()));
    // A reply that can't be read as a number gives a balance of 0, not a problem.
    const double balance = json_opt_f64(*wallet).value_or(0);
    auto orders = core::esi_get_paged(client, base + "/orders");
    if (!orders) return problem(core::esi_error_text(orders.error()));
    auto assets = core::esi_get_paged(client, base + "/assets");
    if (!assets) return problem(core::esi_error_text(assets.error()));

    const std::vector<int64_t> types = asset_types(*assets);
    const HubValuation valued = value_items_at_hub(types);
    double hangar = 0;
    if (valued.all_priced) {
        hangar = hangar_value(*assets, valued.unit_prices);
    } else {
        // A hangar valued with prices missing would chart a drop that never
        // happened, so the day carries the last full figure instead.
        auto last = last_hangar_value(db, pilot.character_id);
        // With no earlier row there is nothing to carry, and a hangar of 0 would chart a false
        // rise at the next sync, so no row is written.
        if (!last) return problem(kNetWorthWaitsText);
        core::log_warn(kSyncLogTarget, "{}", kPricesUnreadWarnText);
        hangar = *last;
    }

    const OrderBook book = order_book_value(*orders);
    // The day is taken after the ESI reads, so a run that crosses midnight is filed under the day
    // it ends on.
    const std::string date = format_unix_date(core::esi_now());
    if (auto written = networth_insert(db, date, pilot.character_id, balance, hangar, book); !written)
        return problem(written.error().text);
    return std::nullopt;
}

std::optional<std::string> plex_history_sync() {
    const auto problem = [](std::string_view text) { return fmt::format("PLEX history: {}", text); };
    auto client = core::esi_client();
    if (!client) return problem(core::esi_error_text(client.error()));
    auto reply = core::esi_get(*client, fmt::format("/markets/{}/history", kPlexRegion),
                               {{"type_id", std::to_string(kPlexType)}});
    if (!reply) return problem(core::esi_error_text(reply.error()));
    // A reply that isn't a list ends the run without a problem and leaves the stored history as it
    // is.
    if (!reply->is_array()) return std::nullopt;

    auto db = core::pooled_db(core::db_path());
    if (!db) return problem(db.error().text);
    auto st = (*db)->prepare("INSERT OR REPLACE INTO market_history VALUES (?1,?2,?3,?4,?5,?6,?7,?8)");
    if (!st) return problem(st.error().text);
    // Each row stands alone: a failure keeps the rows stored before it.
    for (const json::value& row : reply->get_array()) {
        // A missing high or low stays empty and so can be told from a real 0, while a missing
        // average, volume or order count becomes 0.
        std::optional<double> highest, lowest;
        if (const json::value* h = json_member(row, "highest")) highest = json_opt_f64(*h);
        if (const json::value* l = json_member(row, "lowest")) lowest = json_opt_f64(*l);
        // One prepared statement serves all the rows. SQLite refuses new binds on a statement that
        // has been stepped and not reset, so the reset comes first; all eight values are then
        // bound anew, and none is left over from the row before.
        st->reset();
        st->bind(1, kPlexRegion)
            .bind(2, kPlexType)
            .bind(3, json_string_or_empty(row, "date"))
            .bind(4, json_f64_or(row, "average", 0))
            .bind(5, highest)
            .bind(6, lowest)
            .bind(7, json_i64_or_zero(row, "volume"))
            .bind(8, json_i64_or_zero(row, "order_count"));
        if (auto done = st->run(); !done) return problem(done.error().text);
    }
    return std::nullopt;
}

}  // namespace vantrel::app

/*
 * Builds one MarketScan from start to end: hub and fees, the region's order book, the station's
 * orders sorted into books by type, the candidates, their histories and names, and last the sorted
 * rows. Failing to get an ESI client or the book ends the scan with a text. After that, missing
 * data costs less: a type without history gives no rows, one without a name shows its id, and one
 * without a category has none. The flip and deal lists are made disjoint before histories are
 * read, so each type is read and priced once. Progress goes out through set_market_status.
 */
#include "app/market/flip_scan.hpp"

#include "app/market/market_history.hpp"
#include "app/market/market_marks.hpp"
#include "app/market/pilot_orders.hpp"
#include "app/market/region_books.hpp"
#include "app/market/trade_hub_choice.hpp"
#include "app/market/trader_fees.hpp"
#include "app/readmodel/id_names.hpp"
#include "app/server/workers.hpp"
#include "core/db/db.hpp"
#include "core/db/sqlite.hpp"
#include "core/esi/esi_paging.hpp"
#include "core/esi/esi_pilot.hpp"
#include "core/sde/universe_db.hpp"
#include "core/storage/character_store.hpp"
#include "core/storage/config.hpp"
#include "domain/trade/flip_rows.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <unordered_set>
#include <vector>

namespace vantrel::app {

namespace {

using domain::trade::BookOrder;
using domain::trade::OrderIdSet;
using domain::trade::TypeBook;

// Only the hub station's orders can be competition or the player's own there,
// so only they are turned into the rules' form; the region's book stays shared.
std::vector<BookOrder> station_orders(const domain::OrderBook& book, int64_t station_id) {
    std::vector<BookOrder> out;
    for (const auto& o : book.orders) {
        if (o.location_id != station_id) continue;
        out.push_back({std::nullopt, o.order_id, o.type_id, o.price, o.volume_remain, o.location_id, o.is_buy_order,
                       o.issued});
    }
    return out;
}

// The order ids the pilots' own order lists hold; a pilot that can't be read adds none.
OrderIdSet pilots_order_ids() {
    OrderIdSet own;
    for (const auto& order : pilots_open_orders()) {
        const auto* id = order.get_object().if_contains("order_id");
        // An id of another JSON kind is skipped, so that order counts as competition unless a
        // recent mark claims it.
        if (id && id->is_int64()) own.insert(id->get_int64());
    }
    return own;
}

std::vector<domain::trade::PlacedMark> recent_marks() {
    std::vector<domain::trade::PlacedMark> out;
    for (const auto& m : placed_marks()) out.push_back({m.type_id, m.price, m.at, m.buy});
    return out;
}

// One statement for every type: the types of a scan run into the thousands.
std::unordered_map<int64_t, std::string> category_names(std::span<const int64_t> type_ids) {
    std::unordered_map<int64_t, std::string> out;
    auto db = core::DbConn::open(core::universe_db_path(), SQLITE_OPEN_READONLY);
    // Without the universe database the map is empty and the scan goes on with no categories.
    if (!db) return out;
    auto stmt = db->prepare("SELECT category_name FROM type_info WHERE id = ?1");
    if (!stmt) return out;
    for (int64_t id : type_ids) {
        stmt->bind(1, id);
        if (auto row = stmt->step(); row && *row)
            if (auto name = stmt->text_at(0)) out.emplace(id, std::move(*name));
        // SQLite refuses new bindings on a statement that has been stepped and not reset, so the
        // next id depends on this.
        stmt->reset();
    }
    return out;
}

// Clamped so that a clock set before 1970 gives 0 and not a negative time.
double seconds_since_1970() { return std::max(core::unix_now_f64(), 0.0); }

}  // namespace

std::string downloading_book_text(std::string_view region_name) {
    return "Downloading the whole " + std::string(region_name) + " order book…";
}

// The work holds a view of type_ids, so the caller's list must stay unchanged until this returns.
void read_histories_parallel(std::span<const int64_t> type_ids, int64_t region_id, HistoryResults& results) {
    HistoryReadWork work;
    work.type_ids = type_ids;
    work.region_id = region_id;
    work.set_status = [](const std::string& text) { set_market_status(text); };
    // One entry per thread; the numbers themselves are unused. The assert below fails the build if
    // kHistoryThreads changes and this list doesn't.
    const std::vector<size_t> threads{0, 1, 2, 3, 4, 5};
    static_assert(kHistoryThreads == 6);
    scoped_each(threads, [&](size_t) {
        history_reader(work);
        return true;
    });
    // Moved out after the threads have ended, so no lock is needed. When one of them threw, this
    // line isn't reached and results keeps what it held.
    results = std::move(work.results);
}

HubBestPrices best_prices_for_types(const domain::TypeBooks& books, std::span<const int64_t> type_ids) {
    HubBestPrices out;
    for (int64_t id : type_ids) {
        auto it = books.find(id);
        out[id] = it == books.end() ? std::pair{0.0, 0.0} : std::pair{it->second.best_buy, it->second.lowest_sell};
    }
    return out;
}

std::vector<TypeBook> busiest_candidates(std::vector<TypeBook> candidates) {
    auto orders = [](const TypeBook& b) { return int64_t{b.buy_orders} + b.sell_orders; };
    // Both sides count together: 6 buy and 4 sell orders make 10 and stay, 5 and 4 make 9 and go.
    std::erase_if(candidates, [&](const TypeBook& b) { return orders(b) < kFlipLeastOrders; });
    std::ranges::sort(candidates, [&](const TypeBook& a, const TypeBook& b) {
        // The type id breaks ties, so the same book gives the same cut at the limit whatever order
        // the candidates came in.
        return orders(a) != orders(b) ? orders(a) > orders(b) : a.type_id < b.type_id;
    });
    // Must follow the sort, since it drops the tail, which then holds the types with the fewest
    // orders.
    if (candidates.size() > kFlipMostCandidates) candidates.resize(kFlipMostCandidates);
    return candidates;
}

std::expected<MarketScan, std::string> run_flip_scan() { return run_flip_scan(order_book_store()); }

std::expected<MarketScan, std::string> run_flip_scan(OrderBookStore& store) {
    const auto started = std::chrono::steady_clock::now();
    MarketScan scan;
    // Read once and kept in the result, so a hub change during the scan can't mix two stations.
    // status_line compares it later to tell the player whose prices are shown.
    scan.hub = market_hub_setting(core::db_path());
    const auto& hub = scan.hub;

    // The scan prices what the trader's skills give, not what was typed: the
    // figures it shows must be the ones the trader actually pays in the game.
    TraderFeeReport report = fees_for_trader(hub);
    skill_fees_cache_put(hub, report.fees.broker_pct, report.fees.sales_tax_pct, report.from_skills);
    // A copy, so the report's texts can be moved out at the end while the fees stay in use.
    const domain::TradingFees fees = report.fees;

    auto client = core::esi_client_public();
    if (!client) return std::unexpected(core::esi_error_text(client.error()));
    set_market_status(downloading_book_text(hub.region_name));
    auto region_book = region_order_book(store, *client, hub.region_id);
    if (!region_book) return std::unexpected(std::move(region_book.error()));
    scan.region_orders = (*region_book)->orders.size();

    const std::vector<BookOrder> orders = station_orders(**region_book, hub.station_id);
    // An order is the player's own by its listed id or through a recent mark, which carries type,
    // price, time and side.
    const OrderIdSet own = domain::trade::own_orders_from_marks(orders, pilots_order_ids(), recent_marks());
    // Taken from the orders themselves, because the books built next leave the player's own orders
    // out.
    for (const auto& o : orders)
        if (o.is_buy_order && own.contains(o.order_id)) scan.my_buy_types.insert(o.type_id);

    const domain::TypeBooks books = domain::trade::book_by_type(orders, own, hub.station_id);
    scan.hub_types = books.size();
    // Only types with both sides get a price pair; without sellers the lowest sell is infinite and
    // the type is left out.
    for (const auto& [type_id, b] : books)
        if (b.best_buy > 0 && std::isfinite(b.lowest_sell)) scan.hub_prices.emplace(type_id, std::pair{b.best_buy, b.lowest_sell});

    const std::vector<TypeBook> flips = busiest_candidates(
        domain::flip_candidates(books, fees.broker_pct, fees.sales_tax_pct, kFlipLeastMarginPct, kFlipLeastPrice));
    scan.candidate_count = flips.size();
    std::unordered_set<int64_t> flip_types;
    for (const auto& b : flips) flip_types.insert(b.type_id);
    std::vector<TypeBook> deals = domain::deal_candidates(books, fees, kFlipLeastPrice);
    // The flips loop below already asks deal_rows about its own types. Left in here, they would
    // have their history read twice and their deals listed twice.
    std::erase_if(deals, [&](const TypeBook& b) { return flip_types.contains(b.type_id); });
    // A fixed starting order, so deals of equal profit come out of the stable sort the same way
    // each time.
    std::ranges::sort(deals, {}, &TypeBook::type_id);

    std::vector<int64_t> type_ids;
    type_ids.reserve(flips.size() + deals.size());
    for (const auto& b : flips) type_ids.push_back(b.type_id);
    for (const auto& b : deals) type_ids.push_back(b.type_id);
    set_market_status(history_progress_text(0, type_ids.size()));
    HistoryResults histories;
    read_histories_parallel(type_ids, hub.region_id, histories);

    const NameTable names = resolve_type_names(*client, type_ids);
    const auto categories = category_names(type_ids);
    auto name_of = [&](int64_t id) {
        auto it = names.find(id);
        return it == names.end() ? std::to_string(id) : it->second;
    };
    // Null when the type has no entry or an empty one. The pointer leads into histories, which
    // must not change while the rows are built.
    auto stats_of = [&](int64_t id) -> const domain::trade::HistoryStats* {
        auto it = histories.find(id);
        return it == histories.end() || !it->second ? nullptr : &*it->second;
    };

    for (const auto& b : flips) {
        const auto* stats = stats_of(b.type_id);
        // Written as a negation so that a NaN volume is skipped too. A flip type that stops here
        // gives no deals either, while the deals loop asks only for a history.
        if (!stats || !(stats->daily_volume > 0)) continue;
        const std::string name = name_of(b.type_id);
        std::optional<std::string> category;
        if (auto it = categories.find(b.type_id); it != categories.end()) category = it->second;
        if (auto row = domain::flip_candidate_row(b, *stats, fees, kFlipVolumeShare, name, std::move(category)))
            scan.candidates.push_back(std::move(*row));
        for (auto& d : domain::deal_rows(b, *stats, fees, name, kDealDiscountPct, kDealFactorDays))
            scan.deals.push_back(std::move(d));
    }
    for (const auto& b : deals) {
        const auto* stats = stats_of(b.type_id);
        if (!stats) continue;
        for (auto& d : domain::deal_rows(b, *stats, fees, name_of(b.type_id), kDealDiscountPct, kDealFactorDays))
            scan.deals.push_back(std::move(d));
    }

    std::ranges::stable_sort(scan.candidates, std::greater<>{}, &domain::FlipCandidate::profit_per_day);
    // Ordered by the profit of the whole deal: 10 units at 2M each (20M) come before 1 unit at
    // 15M. The cast keeps the product in floating point, where it can't overflow an integer.
    std::ranges::stable_sort(scan.deals, std::greater<>{},
                             [](const domain::Deal& d) { return static_cast<double>(d.units) * d.profit_per_unit; });
    scan.trader_name = std::move(report.trader_name);
    for (auto& note : report.notes)
        if (!note.empty()) scan.notes.push_back(std::move(note));
    scan.scanned_at = seconds_since_1970();
    // Measured on the steady clock, so a correction of the system clock during the scan doesn't
    // distort it; scanned_at needs the wall clock.
    scan.elapsed_secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return scan;
}

}  // namespace vantrel::app

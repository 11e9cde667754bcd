/*
 * Reads two date-ordered series over one pooled connection, the market's daily averages and the
 * player's trades, and passes both to the advice rule; a database failure at any step returns at
 * once with its error.
 */
#include "app/plex/plex_history.hpp"

#include "core/db/db_pool.hpp"

#include <vector>

namespace vantrel::app {

Result<std::optional<domain::PlexAdvice>> market_history_load(const std::filesystem::path& db_file,
                                                              double broker_pct, double sales_tax_pct) {
    // The pooled handle has to outlive both statements, since db is only a reference into it.
    auto pooled = TRY(core::pooled_db(db_file));
    core::DbConn& db = *pooled;

    std::vector<domain::PlexPriceDay> days;
    auto history_rows = TRY(db.prepare(kPlexHistorySql));
    history_rows.bind(1, kPlexRegionId).bind(2, domain::kPlexTypeId);
    while (TRY(history_rows.step())) days.push_back({history_rows.col_text(0), history_rows.col_double(1)});

    std::vector<domain::PlexTransaction> trades;
    auto trade_rows = TRY(db.prepare(kPlexTradesSql));
    trade_rows.bind(1, domain::kPlexTypeId);
    while (TRY(trade_rows.step()))
        trades.push_back({.date = trade_rows.col_text(0),
                          .type_id = trade_rows.col_int(1),
                          .quantity = trade_rows.col_int(2),
                          .unit_price = trade_rows.col_double(3),
                          .is_buy = trade_rows.col_int(4) != 0});

    // Finding no rows isn't an error here: the rule gets an empty list and decides.
    return domain::plex_cycle_advice(days, broker_pct, sales_tax_pct, trades);
}

}  // namespace vantrel::app

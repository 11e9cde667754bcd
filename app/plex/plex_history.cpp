#include "app/plex/plex_history.hpp"

#include "core/db/db.hpp"

#include <vector>

namespace vantrel::app {

Result<std::optional<domain::PlexAdvice>> market_history_load(const std::filesystem::path& db_file,
                                                              double broker_pct, double sales_tax_pct) {
    auto db = TRY(core::open_db(db_file));

    std::vector<domain::PlexPriceDay> days;
    auto history = TRY(db.prepare(kPlexHistorySql));
    history.bind(1, kPlexRegionId).bind(2, domain::kPlexTypeId);
    while (TRY(history.step())) days.push_back({history.col_text(0), history.col_double(1)});

    std::vector<domain::PlexTransaction> trades;
    auto sold = TRY(db.prepare(kPlexTradesSql));
    sold.bind(1, domain::kPlexTypeId);
    while (TRY(sold.step()))
        trades.push_back({sold.col_text(0), sold.col_int(1), sold.col_int(2), sold.col_double(3), sold.col_int(4) != 0});

    return domain::plex_cycle_advice(days, broker_pct, sales_tax_pct, trades);
}

}  // namespace vantrel::app

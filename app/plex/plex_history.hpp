// The PLEX price history archived by the finance sync and the player's own PLEX
// trades, read from the user database and handed to the PLEX advice rule. The
// PLEX screen calls it on every render.
#pragma once
#include "base/result.hpp"
#include "domain/plex/plex_advice.hpp"

#include <filesystem>
#include <optional>
#include <string_view>

namespace vantrel::app {

// The global PLEX market.
inline constexpr int64_t kPlexRegionId = 19000001;

inline constexpr std::string_view kPlexHistorySql =
    "SELECT date, average FROM market_history\n"
    "             WHERE region_id = ?1 AND type_id = ?2 ORDER BY date";
inline constexpr std::string_view kPlexTradesSql =
    "SELECT date, type_id, quantity, unit_price, is_buy FROM transactions\n"
    "             WHERE type_id = ?1 ORDER BY date";

// The advice over both reads with these fees (nothing while the archive holds
// too few days), or the database's error text.
Result<std::optional<domain::PlexAdvice>> market_history_load(const std::filesystem::path& db_file,
                                                              double broker_pct, double sales_tax_pct);

}  // namespace vantrel::app

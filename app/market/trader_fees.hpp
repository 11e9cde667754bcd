// The broker fee and sales tax behind every after-fees figure: typed by the
// player in the setting `trader_fees`, else worked out from the trader pilot's
// skills and standings for the chosen hub and kept an hour in the static cache.
// Flips, staples, hauling, industry, planetary, loyalty-point and PLEX pages call it.
#pragma once
#include "domain/trade/trade_hubs.hpp"
#include "domain/trade/trading_fees.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel::app {

using domain::TradeHub;
using domain::TradingFees;

// A pilot with Broker Relations and Accounting at 5 and no standings: what the
// figures are when nothing better is known (the untrained 3 and 7.5 would make
// every margin look worse than any real trader's).
inline constexpr double kFallbackBrokerPct = 1.5;
inline constexpr double kFallbackSalesTaxPct = 3.375;

// Skill-derived figures serve an hour; a "no skills" mark is tried again sooner.
inline constexpr double kSkillFeesLifetime = 3600;
inline constexpr double kNoSkillFeesLifetime = 300;

inline constexpr std::string_view kNoCharacterFileNote = "No character file, so fees assume an untrained pilot.";
inline constexpr std::string_view kNoTraderNote = "No trader set: fees assume an untrained character.";
inline constexpr std::string_view kNoTradeSkillsNote =
    "Couldn't read trade skills, so fees assume an untrained character.";
// When the main pilot trades in place of one with the role "trader".
std::string main_pilot_fees_note(std::string_view pilot_name);

struct TraderFeeReport {
    std::string trader_name;          // empty when no pilot was used
    std::vector<std::string> notes;   // why the fees are what they are, for the player
    TradingFees fees;
    bool from_skills = false;         // the fees rest on skills read for a pilot
};

// (broker fee percent, sales tax percent) for the user database `db_file`:
// what is typed, else the cached skill figures of its hub, else the fall-back
// figures (always them for a database other than the program's own). Never fails.
std::pair<double, double> trader_fees(const std::filesystem::path& db_file);

// The trader's fees at this hub, read from ESI now: the first pilot with the
// role "trader", else the main pilot, else untrained figures with a note.
TraderFeeReport fees_for_trader(const TradeHub& hub);

// The skill-derived fees for the hub through its cache entry; a stored "no
// skills" mark gives nothing. A figure from the entry carries no relist
// percentage or order slots (both 0).
std::optional<TradingFees> skill_fees_cached(const TradeHub& hub);

// Writes the hub's cache entry: the two figures for an hour when they rest on
// skills, else JSON null for five minutes. A failed write is ignored.
void skill_fees_cache_put(const TradeHub& hub, double broker_pct, double sales_tax_pct, bool from_skills);

}  // namespace vantrel::app

// The staple restock rule: for one item the player keeps on buy at the hub,
// whether a new buy order should go up now ("due"), one is up ("buying") or
// buying should wait ("paused"), with the sentence that says why and how many
// units to ask for; and the order the rows are shown in. The staple check calls it.
#pragma once
#include "domain/finance/trade_matching.hpp"
#include "domain/trade/sell_speed.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::domain::trade {

inline constexpr double kStapleWindowSeconds = 2'592'000;   // the ledger and the history: 30 days
inline constexpr int32_t kStapleWindowDays = 30;
inline constexpr double kStapleMarginFloorPct = 5;
inline constexpr double kStaplePaidBandPct = 10;
inline constexpr double kStapleFallingTrendPct = -10;
inline constexpr int64_t kStapleDaysOfStock = 3;
inline constexpr double kStapleVolumeShare = 0.5;

inline constexpr std::string_view kStapleDue = "due";
inline constexpr std::string_view kStapleBuying = "buying";
inline constexpr std::string_view kStaplePaused = "paused";

inline constexpr std::string_view kNoSpreadText = "No competing orders on one side: no spread to trade.";
inline constexpr std::string_view kSameDealText = "Same deal as before: put a buy order up.";
inline constexpr std::string_view kNoStapleHistoryText =
    "No market history in the last 30 days: nothing to size an order on.";
inline constexpr std::string_view kJustPlacedText = "Buy order just placed (waiting for CCP's order list).";

struct StapleRow {
    std::optional<TradeTypeSummary> ledger;
    std::optional<double> buy_price;
    std::optional<double> sell_price;
    std::optional<double> margin_pct;
    std::optional<double> vs_paid_pct;
    std::optional<double> trend_pct;
    std::string name;
    std::string status;
    std::string reason;
    int64_t type_id = 0;
    int64_t units = 0;
    double units_per_day = 0;
    double isk_per_day = 0;
    int64_t own_units = 0;
    bool operator==(const StapleRow&) const = default;
};

struct StapleInputs {
    int64_t type_id = 0;
    std::string name;
    std::optional<TradeTypeSummary> ledger;   // the item's 30 days of trading
    std::span<const BookOrder> orders;        // the item's orders in the hub's region
    const OrderIdSet* own_order_ids = nullptr;
    std::optional<HistoryStats> history;
    double broker_pct = 0;
    double sales_tax_pct = 0;
    int64_t own_units = 0;                    // still open on the player's buy orders at the hub
    int64_t days_of_stock = kStapleDaysOfStock;
    double volume_share = kStapleVolumeShare;
    int64_t hub_station_id = 0;
};

StapleRow staple_row(const StapleInputs& in);

// "Margin down to -4.6% (needs 5%)."
std::string margin_down_text(double margin_pct);

// Due rows first, then buying, then the rest; within a status the most ISK a
// day first; rows that tie keep their order.
void order_staple_rows(std::vector<StapleRow>& rows);

}  // namespace vantrel::domain::trade

// Whether now is the moment to buy, hold or sell PLEX: the year's levels, the
// held lots, the rises and falls that beat the fees, timing by weekday and month
// part, and a backtest of the same rule. The PLEX history reader calls it once
// per render of the PLEX screen.
#pragma once
#include "domain/finance/small_trade_rules.hpp"
#include "domain/finance/trade_matching.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vantrel::domain {

inline constexpr int64_t kPlexTypeId = 44992;
// Fewer archived days than this give no advice.
inline constexpr size_t kPlexMinDays = 30;

struct PlexPriceDay {
    std::string date;   // YYYY-MM-DD
    double average = 0;
};

// A wallet transaction; only those of PLEX count, their dates cut to the day.
using PlexTransaction = Trade;

struct PurchaseLot {
    std::string date;
    int64_t quantity = 0;
    double unit_price = 0;
    bool operator==(const PurchaseLot&) const = default;
};

struct PriceLeg {
    std::string kind;   // "rise" or "fall"
    std::string from_date, to_date;
    double from_price = 0, to_price = 0;   // smoothed prices
    bool open = false;
    bool operator==(const PriceLeg&) const = default;
};

struct PlexCycle {
    std::vector<PriceLeg> legs;       // finished, in date order
    std::optional<PriceLeg> current;  // the leg still running
    double threshold_pct = 0;
};

struct BacktestTrade {
    std::string buy_date;
    double buy_price = 0;
    std::optional<double> sell_price;
    std::optional<std::string> sell_date;
    std::string reason;   // "target", "held a year", empty while open
    bool operator==(const BacktestTrade&) const = default;
};

struct PlexBacktest {
    std::vector<BacktestTrade> trades;
    double strategy_pct = 0;
    double hold_pct = 0;
    size_t days = 0;
};

struct TimingRow {
    std::string name;
    double pct = 0;
    bool operator==(const TimingRow&) const = default;
};

struct PlexAdvice {
    std::string first_date, last_date;
    std::string call;     // "wait", "sell", "hold", "strong-buy", "buy"
    std::string advice;
    std::vector<std::string> lines;
    std::vector<TimingRow> weekday_rows, month_part_rows;
    std::vector<PlexMonthRow> month_rows;   // oldest month first
    PlexBacktest backtest;
    std::vector<PurchaseLot> lots;          // still held, oldest first
    PlexCycle cycle;
    std::vector<PlexPriceDay> history;      // sorted by date
    size_t days = 0;
    double today = 0, mean_30 = 0, mean_90 = 0, mean_365 = 0;
    double year_low = 0, year_high = 0, q25 = 0, q75 = 0;
    double percentile = 0;
    double change_90_pct = 0, change_year_pct = 0;
    double fee_pct = 0, buy_below = 0, sell_target = 0;
};

// Nothing with fewer than 30 readable days. A day whose date doesn't read as
// YYYY-MM-DD with a month of 1 to 12 and a day of 1 to 31 is left out first.
std::optional<PlexAdvice> plex_cycle_advice(std::span<const PlexPriceDay> days, double broker_pct,
                                            double sales_tax_pct, std::span<const PlexTransaction> transactions);

// Calendar days from one YYYY-MM-DD date to another (negative when earlier);
// 0 when either doesn't read.
int64_t date_days_between(std::string_view from, std::string_view to);

}  // namespace vantrel::domain

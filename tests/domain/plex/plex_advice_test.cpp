/*
 * Runs whole price histories through plex_cycle_advice and checks the call, the text lines, the
 * open purchase lots and the backtest. The histories are generated, either flat or as a repeating
 * wave, so the number of days alone decides where on the wave today falls. Fees are the same
 * throughout and set the size of a price move that counts. The expected lines are compared as full
 * text, so a change of wording or rounding fails here as surely as a change of the figures.
 */
#include "domain/plex/plex_advice.hpp"

#include "domain/trade/dates.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vantrel::domain {
namespace {

// Both are percentages. The broker fee is paid on buying and on selling, the tax on selling only,
// so the price must rise by 1.015 / 0.95125, about 1.067, to break even. This is the 6.7% in the
// expected lines.
constexpr double kBroker = 1.5;
constexpr double kTax = 3.375;

// Consecutive days from 2023-01-01.
std::string day(int i) { return date_text(*civil_seconds(2023, 1, 1) + int64_t{i} * 86'400); }

std::vector<PlexPriceDay> days_of(const std::vector<double>& prices) {
    std::vector<PlexPriceDay> out;
    for (size_t i = 0; i < prices.size(); ++i) out.push_back({day(static_cast<int>(i)), prices[i]});
    return out;
}

// A 120-day triangle between 2.0M and 2.48M with a small saw on top: rises and
// falls well past the fees, and every price a whole number of ISK.
std::vector<PlexPriceDay> wave(int n) {
    std::vector<double> prices;
    // One period is 120 days, so day 0 and day 360 lie at the foot of the triangle and day 60 at
    // its peak. Multiplying by 37 modulo 17 scatters the saw without random numbers, adding
    // between 0 and 48,000.
    for (int i = 0; i < n; ++i) {
        const int t = i % 120;
        const int tri = t < 60 ? t * 8 : (120 - t) * 8;
        prices.push_back(2'000'000.0 + 1000.0 * tri + ((i * 37) % 17) * 3000.0);
    }
    return days_of(prices);
}

std::vector<PlexPriceDay> flat(int n) { return days_of(std::vector<double>(static_cast<size_t>(n), 2'000'000)); }

// The type defaults to PLEX; passing another id makes a trade that the advice has to leave out.
PlexTransaction trade(std::string date, int64_t quantity, double price, bool buy, int64_t type = kPlexTypeId) {
    return {.date = std::move(date), .type_id = type, .quantity = quantity, .unit_price = price, .is_buy = buy};
}

const std::string kFeesLine =
    "Fees eat 6.7%: the price has to rise that much before a buy-and-sell makes anything, so only buy with real "
    "room to the sell target.";

TEST(PlexAdvice, WholeLinesOfAHistoryWithCycles) {
    const std::vector<PlexTransaction> trades = {
        trade("2023-03-01T12:00:00Z", 10, 2'100'000, true), trade("2023-05-01T10:00:00Z", 5, 2'300'000, true),
        trade("2023-06-01", 12, 2'400'000, false), trade("2023-02-01", 100, 5, true, 34)};
    const auto a = plex_cycle_advice(wave(400), kBroker, kTax, trades);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->call, "hold");
    EXPECT_EQ(a->advice, "Hold: wait for the sell target");
    // Day 400 of the wave stands at 2,333,000, on the way up. There is no line about room to the
    // sell target here, because only the buy calls carry it.
    const std::vector<std::string> want = {
        "Today's price is cheaper than 36% of the last year's days (year range 2.01M to 2.53M).",
        "Down 4.2% over 90 days, up 1.9% over the year.",
        kFeesLine,
        "Timing: Sat has been the cheapest day (-0.02%), Thu the dearest (+0.05%): buy on Sat, sell on Thu.",
        "Cycle: rises bigger than the fees have lasted ~60 days (+23%), falls ~60 days (-18%): the usual hold from "
        "buying near a low to selling near a high.",
        "Now: +14.1% in the 39 days since the 2023-12-27 low (a new high is only confirmed once the price turns 6.7%).",
        "In the month: 21st-end has been cheapest (-0.1%), 1st-10th dearest (+0.0%).",
    };
    EXPECT_EQ(a->lines, want);
    // The other type's purchase is no lot; the sale of 12 takes the first lot and 2 of the second.
    EXPECT_EQ(a->lots, (std::vector<PurchaseLot>{{"2023-05-01", 3, 2'300'000}}));
    // The target is the price paid for the remaining lot plus fees plus 5 %: 2,300,000 x (1 +
    // 0.067017 + 0.05).
    EXPECT_NEAR(a->sell_target, 2'569'139.2904073587, 1e-6);
    EXPECT_EQ(a->cycle.legs.size(), 6U);

    // The first trade sells at the first price that reaches its own target, about 2,403,800 for a
    // purchase at 2,152,000. The second is still open when the history ends, so it has no sale
    // price, date or reason.
    const std::vector<BacktestTrade> trades_want = {
        {"2023-08-10", 2'152'000, 2'409'000, "2023-10-15", "target"},
        {"2023-12-07", 2'160'000, std::nullopt, std::nullopt, ""},
    };
    EXPECT_EQ(a->backtest.trades, trades_want);
    // Both trades compound after fees, the open one valued at the last price: 2409 / 2152 and 2333
    // / 2160, each divided by 1.067017, multiply to about 1.06197.
    EXPECT_NEAR(a->backtest.strategy_pct, 6.197128949069097, 1e-9);
    // Holding buys on the first day the backtest may trade, at 2,519,000, and is valued at the
    // last price of 2,333,000 after the same fees.
    EXPECT_NEAR(a->backtest.hold_pct, -13.200904651740364, 1e-9);
    EXPECT_EQ(a->backtest.days, 400U);
}

TEST(PlexAdvice, BuyCallsCarryTheRoomLine) {
    // One day past three full periods, so today is back at the foot of the wave.
    const auto a = plex_cycle_advice(wave(361), kBroker, kTax, {});
    ASSERT_TRUE(a);
    EXPECT_EQ(a->call, "strong-buy");
    EXPECT_EQ(a->advice, "Buy: PLEX is near the bottom of its yearly range");
    const std::vector<std::string> want = {
        "Today's price is cheaper than 97% of the last year's days (year range 2.00M to 2.53M).",
        "Down 11.5% over 90 days, up 1.4% over the year.",
        kFeesLine,
        "Room to the sell target after fees: +11.5%.",
        "Timing: Tue has been the cheapest day (-0.01%), Fri the dearest (+0.03%): buy on Tue, sell on Fri.",
        "Cycle: rises bigger than the fees have lasted ~60 days (+23%), falls ~60 days (-18%): the usual hold from "
        "buying near a low to selling near a high.",
        "Now: -18.8% in the 59 days since the 2023-10-29 high (a new low is only confirmed once the price turns 6.7%).",
        "In the month: 11th-20th has been cheapest (+0.0%), 21st-end dearest (+0.1%).",
    };
    EXPECT_EQ(a->lines, want);

    // Twenty days earlier the price is still falling, at 2,160,000: cheap, but no longer in the
    // strongest class.
    const auto buy = plex_cycle_advice(wave(341), kBroker, kTax, {});
    ASSERT_TRUE(buy);
    EXPECT_EQ(buy->call, "buy");
    EXPECT_EQ(buy->advice, "Buy: PLEX is in the cheap part of its yearly range");
    EXPECT_EQ(buy->lines.at(3), "Room to the sell target after fees: +4.7%.");
}

TEST(PlexAdvice, CallTableRows) {
    // Eight very cheap days, 21 dear ones, then today: cheap for the year yet
    // above the mean of every day so far.
    std::vector<double> falling(8, 100'000);
    falling.insert(falling.end(), 21, 2'100'000);
    // Eight of the 29 earlier days are cheaper than today, yet those eight pull the mean down to
    // about 1.56M, below today's 2.0M.
    falling.push_back(2'000'000);

    struct Case {
        std::string label;
        std::vector<PlexPriceDay> days;
        std::vector<PlexTransaction> trades;
        std::string call, advice;
    };
    // On its last day wave(420) stands at 2,520,000, near the top. Two units bought at 1,000,000
    // are well past the fees, while a purchase at 2,500,000 would need about 2,667,500 to break
    // even. Selling five of two leaves nothing held, and not a negative stock that could count as
    // a position.
    const Case cases[] = {
        {"held well below the top", wave(420), {trade("2023-02-01", 2, 1'000'000, true)}, "sell",
         "Sell: you're in profit and PLEX is near the top of its year"},
        {"held above the top", wave(420), {trade("2023-02-01", 2, 2'500'000, true)}, "hold",
         "Hold: PLEX is dear, but not yet far enough above what you paid to cover fees"},
        {"dear, nothing held", wave(420), {}, "wait", "Wait: PLEX is mid-range or dear right now; buy on the next dip"},
        {"oversold counts as nothing held", wave(420),
         {trade("2023-02-01", 2, 1'000'000, true), trade("2023-02-02", 5, 2'000'000, false)}, "wait",
         "Wait: PLEX is mid-range or dear right now; buy on the next dip"},
        {"cheap but above the 90-day mean", days_of(falling), {}, "wait",
         "Wait: cheap for the year but still above its 90-day average (still falling)"},
    };
    for (const auto& c : cases) {
        const auto a = plex_cycle_advice(c.days, kBroker, kTax, c.trades);
        ASSERT_TRUE(a) << c.label;
        EXPECT_EQ(a->call, c.call) << c.label;
        EXPECT_EQ(a->advice, c.advice) << c.label;
    }
}

TEST(PlexAdvice, TooLittleHistoryAndUnreadableDates) {
    // Thirty days is the least that gives any advice.
    EXPECT_FALSE(plex_cycle_advice(flat(29), kBroker, kTax, {}));
    const auto thirty = plex_cycle_advice(flat(30), kBroker, kTax, {});
    ASSERT_TRUE(thirty);
    // A day needs 15 days on either side to place in the month, 3 for its weekday.
    EXPECT_TRUE(thirty->month_part_rows.empty());
    // Three days lost at either end still leave 24, enough to meet each weekday.
    EXPECT_EQ(thirty->weekday_rows.size(), 7U);

    // A month 13 from the archive would index past the month names: such rows
    // are left out before the days are counted.
    for (const std::string bad : {"2023-13-01", "2023-00-10", "2023-02-00", "2023-02-32", "2023-2-05", "garbage",
                                  "2023-02-x1", ""}) {
        // With 29 good days the bad row would be the thirtieth, so advice coming back would show
        // that it had been counted.
        auto days = flat(29);
        days.push_back({bad, 2'000'000});
        EXPECT_FALSE(plex_cycle_advice(days, kBroker, kTax, {})) << bad;
    }
    auto days = flat(30);
    // As text this date sorts after all the others. If it were kept, it would become today and set
    // the year's high to 9,000,000.
    days.push_back({"2099-13-01", 9'000'000});
    const auto a = plex_cycle_advice(days, kBroker, kTax, {});
    ASSERT_TRUE(a);
    EXPECT_EQ(a->days, 30U);
    EXPECT_EQ(a->last_date, "2023-01-30");
    EXPECT_EQ(a->year_high, 2'000'000);
}

TEST(PlexAdvice, FlatHistory) {
    const auto a = plex_cycle_advice(flat(30), kBroker, kTax, {});
    ASSERT_TRUE(a);
    // With all prices equal the percentile is the middle, not 0, so a flat history does not pass
    // for a cheap one.
    EXPECT_EQ(a->percentile, 0.5);
    // No move exceeds the fees, so there are neither finished legs nor a running one, and the
    // cycle lines are missing below.
    EXPECT_TRUE(a->cycle.legs.empty());
    EXPECT_FALSE(a->cycle.current);
    EXPECT_EQ(a->call, "wait");
    // Every weekday ties at 0: the first row is the cheapest, the last the dearest.
    const std::vector<std::string> want = {
        "Today's price is cheaper than 50% of the last year's days (year range 2.00M to 2.00M).",
        "Up 0.0% over 90 days, up 0.0% over the year.",
        kFeesLine,
        "Timing: Mon has been the cheapest day (+0.00%), Sun the dearest (+0.00%): buy on Mon, sell on Sun.",
    };
    EXPECT_EQ(a->lines, want);
    EXPECT_EQ(a->month_rows, (std::vector<PlexMonthRow>{{"Jan 2023", 2'000'000, 0}}));
}

TEST(PlexAdvice, PercentileRoundsHalfAwayFromZero) {
    // Twelve of the 32 earlier days below today: percentile 0.375, so 62.5 rounds to 63.
    std::vector<double> prices(12, 1'000'000);
    prices.insert(prices.end(), 20, 3'000'000);
    prices.push_back(2'000'000);
    const auto a = plex_cycle_advice(days_of(prices), kBroker, kTax, {});
    ASSERT_TRUE(a);
    // 0.375 and the 62.5 that follows from it are exact in binary, so this is a true tie.
    // Formatting that rounds halves to even would print 62.
    EXPECT_EQ(a->percentile, 0.375);
    EXPECT_EQ(a->lines.at(0), "Today's price is cheaper than 63% of the last year's days (year range 1.00M to 3.00M).");
}

TEST(PlexAdvice, DaysOutOfOrderGiveTheSameAdvice) {
    const auto sorted = wave(400);
    auto shuffled = sorted;
    std::reverse(shuffled.begin(), shuffled.end());
    // After the reversal alone the newest day would be in front. The rotation puts a day from the
    // middle at both ends, so code relying on either end being the oldest or newest would fail.
    std::rotate(shuffled.begin(), shuffled.begin() + 123, shuffled.end());
    const auto a = plex_cycle_advice(sorted, kBroker, kTax, {});
    const auto b = plex_cycle_advice(shuffled, kBroker, kTax, {});
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->lines, b->lines);
    EXPECT_EQ(a->call, b->call);
    EXPECT_EQ(b->first_date, "2023-01-01");
    EXPECT_EQ(b->history.front().date, "2023-01-01");
}

TEST(PlexAdvice, BacktestNeeds181Days) {
    // The first 180 days only serve as history, and trading can start on the next one. At 180
    // there is therefore no trade and both results are 0, while days still gives the full length.
    for (int n : {30, 180}) {
        const auto a = plex_cycle_advice(wave(n), kBroker, kTax, {});
        ASSERT_TRUE(a) << n;
        EXPECT_TRUE(a->backtest.trades.empty()) << n;
        EXPECT_EQ(a->backtest.strategy_pct, 0) << n;
        EXPECT_EQ(a->backtest.hold_pct, 0) << n;
        EXPECT_EQ(a->backtest.days, static_cast<size_t>(n));
    }
}

TEST(PlexAdvice, LotsFirstInFirstOut) {
    struct Case {
        std::string label;
        std::vector<PlexTransaction> trades;
        std::vector<PurchaseLot> want;
    };
    // Sales use up the oldest purchase first, after all trades are sorted by date. In the fourth
    // case the sale on the 5th empties the lot of the 2nd, though it is listed before it, and the
    // purchase on the 6th remains. Units sold beyond the stock are dropped and do not reduce a
    // later purchase.
    const Case cases[] = {
        {"sold more than bought", {trade("2023-01-02", 3, 1'000'000, true), trade("2023-01-03", 9, 1, false)}, {}},
        {"partly sold keeps date and price",
         {trade("2023-01-02T01:02:03Z", 10, 1'000'000, true), trade("2023-01-03", 4, 1, false)},
         {{"2023-01-02", 6, 1'000'000}}},
        {"exactly the first lot",
         {trade("2023-01-02", 4, 1'000'000, true), trade("2023-01-03", 2, 1'200'000, true),
          trade("2023-01-04", 4, 1, false)},
         {{"2023-01-03", 2, 1'200'000}}},
        {"sorted by date before matching",
         {trade("2023-01-05", 4, 1, false), trade("2023-01-02", 4, 1'000'000, true),
          trade("2023-01-06", 1, 900'000, true)},
         {{"2023-01-06", 1, 900'000}}},
        {"a sale before any buy is ignored",
         {trade("2023-01-01", 4, 1, false), trade("2023-01-02", 4, 1'000'000, true)},
         {{"2023-01-02", 4, 1'000'000}}},
        {"other types are skipped", {trade("2023-01-02", 4, 1'000'000, true, 34)}, {}},
    };
    for (const auto& c : cases) {
        const auto a = plex_cycle_advice(flat(30), kBroker, kTax, c.trades);
        ASSERT_TRUE(a) << c.label;
        EXPECT_EQ(a->lots, c.want) << c.label;
    }
    // Nothing held: the sell target rests on the buy-below price.
    const auto a = plex_cycle_advice(flat(30), kBroker, kTax, cases[0].trades);
    // The markup of fees plus 5 % is the same as for a held lot; only the price it is applied to
    // differs.
    EXPECT_DOUBLE_EQ(a->sell_target, (1 + a->fee_pct / 100 + 0.05) * a->buy_below);
}

TEST(PlexAdvice, DaysBetweenDates) {
    struct Case {
        std::string from, to;
        int64_t want;
    };
    // The pairs around the end of February separate the leap years 2000 and 2024 from 1900, which
    // is not one. An earlier second date gives a negative count, also across 1970.
    const Case cases[] = {
        {"2024-01-01", "2024-03-01", 60}, {"2023-03-01", "2023-02-01", -28}, {"1970-01-01", "1969-12-31", -1},
        {"2000-02-28", "2000-03-01", 2},  {"1900-02-28", "1900-03-01", 1},   {"2024-05-06", "2024-05-06", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(date_days_between(c.from, c.to), c.want) << c.from << " " << c.to;
}

}  // namespace
}  // namespace vantrel::domain

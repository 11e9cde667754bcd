/*
 * Feeds small hand-made journals, trades, jobs and net worth histories to finance_summary and
 * checks the windows, days, pilots and lists it derives. Tests of the whole summary start from
 * base_inputs, which fixes the pilots and the current day, and add just the rows they need. The
 * date, industry cover, daily series and label helpers are also called directly, where edge cases
 * are easier to see. Each test builds its own inputs, so the order they run in doesn't matter.
 */
#include "domain/finance/finance_summary.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>
#include <vector>

namespace vantrel::domain {
namespace {

constexpr int64_t kAna = 11, kBo = 12, kStranger = 99;
constexpr std::string_view kTodayDate = "2024-03-01";

// The day is fixed, so window edges don't move with the clock. Bo's empty account name is
// deliberate input for the "Unassigned" label.
FinanceInputs base_inputs() {
    FinanceInputs in;
    in.characters = {{"Ana", kAna, "Main"}, {"Bo", kBo, ""}};
    in.today = std::string(kTodayDate);
    return in;
}

// The last two ids are the parties of a transfer. Their default of 0 matches neither pilot, so an
// entry counts as an internal move only where a test names both sides.
JournalEntry entry(std::string day, std::string ref_type, double amount, int64_t pilot = kAna, int64_t first = 0,
                   int64_t second = 0) {
    return {day + "T10:00:00Z", std::move(ref_type), pilot, amount, first, second};
}

// A window counts today as one of its days, so "7 days" starts six days back: 24 to 29 February
// are six days in leap year 2024, and 1 March is the seventh. "0000" sorts as text before the
// dates used here, which leaves "All time" open at the start.
TEST(FinanceSummary, WindowsAndShiftedDates) {
    const auto w = finance_windows("2024-03-01");
    EXPECT_EQ(w.at("Today"), "2024-03-01");
    EXPECT_EQ(w.at("7 days"), "2024-02-24");
    EXPECT_EQ(w.at("30 days"), "2024-02-01");
    EXPECT_EQ(w.at("All time"), "0000");

    struct Case {
        std::string date;
        int32_t days;
        std::string want;
    };
    // Text whose year, month and day can't be read as numbers comes back unchanged, whatever the
    // shift. Readable dates are normalised even for a shift of 0: February 2023 has 28 days, so
    // its day 30 becomes 2 March.
    const Case cases[] = {
        {"2023-02-30", 0, "2023-03-02"},   // the day runs on past the month's end
        {"2024-12-31", 1, "2025-01-01"},
        {"2024-03-01", -1, "2024-02-29"},
        {"2024-03-01", -29, "2024-02-01"},
        {"2024-03-01T23:59:59Z", 1, "2024-03-02"},   // only the fixed positions are read
        {"2024/03/01", 1, "2024-03-02"},
        {"+024-01-01", 0, "0024-01-01"},
        {"0001-01-01", -1, "0000-12-31"},
        {"soon", 3, "soon"},
        {"20x4-03-01", 1, "20x4-03-01"},
    };
    for (const auto& c : cases) EXPECT_EQ(shift_date(c.date, c.days), c.want) << c.date << " " << c.days;
}

TEST(FinanceSummary, JournalTypesGoToTheirCategories) {
    struct Case {
        std::string what;
        JournalEntry e;
        FlowTotals want;   // "All time"
        bool grouped;      // shows in the flow groups and entries
    };
    // Signs differ by category: fees and taxes are stored as positive amounts paid, so -5000
    // becomes broker_paid 5000, while spending keeps its minus. Only the kinds without a category
    // of their own, contract payments and unknown types, reach the groups and entries. A transfer
    // is dropped when both parties are own pilots; one stranger makes it income.
    const Case cases[] = {
        {"a donation between own pilots", entry("2024-03-01", "player_donation", 1e8, kAna, kAna, kBo), {}, false},
        {"a withdrawal between own pilots", entry("2024-03-01", "corporation_account_withdrawal", 5e7, kBo, kBo, kAna),
         {}, false},
        {"a donation from a stranger", entry("2024-03-01", "player_donation", 1e8, kAna, kStranger, kAna),
         {.other_income = 1e8}, true},
        {"a broker fee", entry("2024-03-01", "brokers_fee", -5000), {.broker_paid = 5000}, false},
        {"a sales tax", entry("2024-03-01", "transaction_tax", -300), {.tax_paid = 300}, false},
        {"a bounty", entry("2024-03-01", "bounty_prizes", 700), {.missions = 700}, false},
        {"an ESS payout", entry("2024-03-01", "ess_escrow_transfer", 70), {.missions = 70}, false},
        {"a mission reward", entry("2024-03-01", "agent_mission_reward", 10), {.missions = 10}, false},
        {"a mission bonus", entry("2024-03-01", "agent_mission_time_bonus_reward", 5), {.missions = 5}, false},
        {"market escrow is skipped", entry("2024-03-01", "market_escrow", -9e6), {}, false},
        {"market transactions are skipped", entry("2024-03-01", "market_transaction", 9e6), {}, false},
        {"a contract payment", entry("2024-03-01", "contract_price", -1e6), {.spending = -1e6}, true},
        {"an unknown gain", entry("2024-03-01", "insurance", 2e6), {.other_income = 2e6}, true},
        {"a zero amount is income", entry("2024-03-01", "insurance", 0), {}, true},
        {"types compare exactly", entry("2024-03-01", "Bounty_prizes", 700), {.other_income = 700}, true},
        {"a month ago: counted for all time, not grouped", entry("2024-01-15", "contract_price", -1e6),
         {.spending = -1e6}, false},
    };
    for (const auto& c : cases) {
        auto in = base_inputs();
        in.journal = {c.e};
        const auto s = finance_summary(in);
        EXPECT_EQ(s.windows.at("All time"), c.want) << c.what;
        // Each case has a single journal entry, so the lists hold one row or none.
        EXPECT_EQ(s.flow_groups.size(), c.grouped ? 1u : 0u) << c.what;
        EXPECT_EQ(s.flow_entries.size(), c.grouped ? 1u : 0u) << c.what;
    }
}

// The bounties are powers of ten, so each digit of a sum shows which entry was counted. The 7 days
// give 100 + 1000 = 1100, the 30 days add the 10 of 10 February, and only "All time" reaches the 1
// of 20 January.
TEST(FinanceSummary, AmountsLandInEveryWindowDayAndPilotThatHoldThem) {
    auto in = base_inputs();
    in.journal = {entry("2024-01-20", "bounty_prizes", 1), entry("2024-02-10", "bounty_prizes", 10),
                  entry("2024-02-26", "bounty_prizes", 100, kBo), entry("2024-03-01", "bounty_prizes", 1000),
                  entry("2024-03-01", "contract_price", -40), entry("2024-02-20", "contract_price", -2, kBo),
                  entry("2024-02-21", "contract_price", -3)};
    const auto s = finance_summary(in);
    EXPECT_EQ(s.windows.at("Today").missions, 1000);
    EXPECT_EQ(s.windows.at("7 days").missions, 1100);
    EXPECT_EQ(s.windows.at("30 days").missions, 1110);
    EXPECT_EQ(s.windows.at("All time").missions, 1111);
    EXPECT_EQ(s.pilots_30_days.at(kAna).missions, 1010);
    EXPECT_EQ(s.pilots_30_days.at(kBo).missions, 100);
    // Ana's -40 and -3 make -43; the -2 belongs to Bo and must not leak into her row.
    EXPECT_EQ(s.pilots_30_days.at(kAna).spending, -43);
    // Newest day first; the day of 20 January is outside 30 days but still a day.
    std::vector<std::string> days;
    for (const auto& d : s.days) days.push_back(d.first);
    EXPECT_EQ(days, (std::vector<std::string>{"2024-03-01", "2024-02-26", "2024-02-21", "2024-02-20", "2024-02-10",
                                              "2024-01-20"}));
    EXPECT_EQ(s.days[0].second.spending, -40);
    // One group per type, largest absolute sum first, and the entries largest first.
    ASSERT_EQ(s.flow_groups.size(), 1u);
    EXPECT_EQ(s.flow_groups[0], (FlowGroup{"contract_price", -45, 3}));
    ASSERT_EQ(s.flow_entries.size(), 3u);
    EXPECT_EQ(s.flow_entries[0], (FlowEntry{"2024-03-01", "contract_price", kAna, -40}));
    // Entries are ranked by absolute amount, so the order is -40, -3, -2. A plain descending sort
    // would put -2 first.
    EXPECT_EQ(s.flow_entries[2].amount, -2);
}

TEST(FinanceSummary, SalesSplitIntoTradingIndustryAndPlanets) {
    constexpr int64_t kWidget = 500, kPlanetGoods = 2393;
    auto in = base_inputs();
    in.broker_fee = 0.01;
    in.planetary_ids = {kPlanetGoods};
    in.trades = {
        {"2024-02-28T10:00:00Z", kAna, kWidget, 10, 100, true},
        {"2024-03-01T10:00:00Z", kAna, kWidget, 15, 150, false},   // 10 bought, 5 built
        {"2024-03-01T11:00:00Z", kAna, kPlanetGoods, 10, 50, false},
    };
    // Each job gives its type, end time, units and total cost. The unknown cost of -1 must not be
    // used as a price: a unit from that lot is valued at the sale price instead, which leaves it
    // no industry gain.
    in.jobs = {{kWidget, "2024-03-02T00:00:00Z", 100, 100},    // ended after the sale: no cover
               {kWidget, "2024-02-20T00:00:00Z", 4, 200},      // 4 units at 50 each
               {kWidget, "2024-02-25T00:00:00Z", 10, -1},      // cost unknown
               {kWidget, "2024-02-10T00:00:00Z", 0, 999}};     // no units: never a lot
    const auto s = finance_summary(in);
    const FlowTotals& t = s.windows.at("Today");
    // Widget: gain 2,250 − 1,000 = 1,250; 5 units covered (U = 750): 4 at 50 and 1 at the sale price.
    // Planetary goods: all 500 unmatched, no cover, so planets takes it all.
    EXPECT_DOUBLE_EQ(t.trading_gross, 1250 - 750);
    // The five built units sold for 750 and cost 200 + 150 = 350, so industry gets 400.
    EXPECT_DOUBLE_EQ(t.industry, 750 - (4 * 50 + 150));
    EXPECT_DOUBLE_EQ(t.planets, 500);
    // The fee is charged on the sale and on the cost of the matched purchase: 32.5 for the widgets
    // and 5 for the planetary goods, 37.5 in all. The purchase was on 28 February, but its share
    // counts on the day of the sale.
    EXPECT_DOUBLE_EQ(t.broker_matched, (2250 + 1000) * 0.01 + 500 * 0.01);
    const FlowRow& row = s.flow.at("All time");
    EXPECT_EQ(row, (FlowRow{2250 + 500, 25, 1000, 10, 500, 0}));
    // Units bought stay on their own day, 28 February, so today's row has none although today's
    // sale used them.
    EXPECT_EQ(s.flow.at("Today").buy_units, 0);
    ASSERT_EQ(s.top_types.size(), 1u);   // the planetary sale made no trading profit
    EXPECT_EQ(s.top_types[0], (TypeProfit{kWidget, 500, 15}));
    ASSERT_EQ(s.recent_sales.size(), 2u);
    EXPECT_EQ(s.recent_sales[0].type_id, kPlanetGoods);
}

// The last number of each sale is the units still to cover. The first sale needs 6 but finds only
// the 2 units finished by then, at a cost of 40, and the other 4 stay uncovered. The second finds
// that lot used up and takes 4 of the 10 later units at 10 each, again 40.
TEST(FinanceSummary, CoverWithIndustryLotsTakesFinishedJobsInEndOrder) {
    const std::vector<MatchedSale> sales = {
        {"2024-03-01T10:00:00Z", kAna, 7, 6, 100, 0, 0, 6},
        {"2024-03-05T10:00:00Z", kAna, 7, 4, 100, 0, 0, 4},
    };
    const std::vector<IndustryJob> jobs = {
        {7, "2024-03-03T00:00:00Z", 10, 100},   // too late for the first sale
        {7, "2024-02-01T00:00:00Z", 2, 40},
        {7, "2024-02-02T00:00:00Z", 0, 40},
    };
    const auto got = cover_with_industry_lots(sales, jobs);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], (SaleCost{2, 40, 0}));
    EXPECT_EQ(got[1], (SaleCost{4, 40, 0}));
}

TEST(FinanceSummary, NetWorthSumsOwnPilotsPerDateWithoutSpikes) {
    auto in = base_inputs();
    // On 3 February Ana's 160 and Bo's carried 40 make the 200 that is dropped. The stranger's 1e9
    // must not enter the total of 2 February. On 4 February Bo's row comes before Ana's, and both
    // count towards 101.
    in.history = {{"2024-02-01", kAna, 60},  {"2024-02-01", kBo, 40},        {"2024-02-02", kAna, 60},
                  {"2024-02-02", kStranger, 1e9}, {"2024-02-03", kAna, 160},  {"2024-02-04", kBo, 41},
                  {"2024-02-04", kAna, 60}};
    const auto s = finance_summary(in);
    // 100, 100, 200 (a spike between 100 and 101), 101; Bo's 40 carries on until he has a newer total.
    EXPECT_EQ(s.net_worth, (std::vector<DatedValue>{{"2024-02-01", 100}, {"2024-02-02", 100}, {"2024-02-04", 101}}));
    // With no own pilots the history belongs to nobody, and the series is empty instead of a run
    // of zeros.
    in.characters.clear();
    EXPECT_TRUE(finance_summary(in).net_worth.empty());
}

TEST(FinanceSummary, PilotsAndListsAreSortedAndCut) {
    auto in = base_inputs();
    in.characters.push_back({"Cy", 13, "Main"});
    in.latest = {{kBo, {5, 5, 5, 5, "2024-03-01"}}, {13, {100, 0, 0, 0, "2024-02-01"}}};
    // One bounty on each of 100 days overfills the day list, which is cut to 90: today and the 89
    // days before it.
    for (int d = 0; d < 100; ++d)
        in.journal.push_back(entry(shift_date("2024-03-01", -d), "bounty_prizes", 1));
    for (int i = 0; i < 12; ++i) in.journal.push_back(entry("2024-02-25", fmt::format("kind_{}", i), -(i + 1) * 10.0));
    // Type 1000 + i is bought at 10 and sold at 10 + i, so its profit is i. Of the 29 types with a
    // gain, the best 25 are kept, 1029 down to 1005.
    for (int i = 0; i < 30; ++i) {
        in.trades.push_back({fmt::format("2024-02-20T{:02}:00:00Z", i % 24), kAna, 1000 + i, 1, 10, true});
        in.trades.push_back({fmt::format("2024-02-21T{:02}:00:00Z", i % 24), kAna, 1000 + i, 1, 10.0 + i, false});
    }
    const auto s = finance_summary(in);
    ASSERT_EQ(s.pilots.size(), 3u);
    EXPECT_EQ(s.pilots[0].name, "Cy");
    EXPECT_EQ(s.pilots[1].name, "Bo");
    EXPECT_EQ(s.pilots[1].account, "Unassigned");
    // Ana has no latest figures, so she is still listed, last and with default figures.
    EXPECT_EQ(s.pilots[2].figures, PilotFigures{});

    ASSERT_EQ(s.days.size(), 90u);
    EXPECT_EQ(s.days.front().first, "2024-03-01");
    EXPECT_EQ(s.days.back().first, shift_date("2024-03-01", -89));

    ASSERT_EQ(s.top_types.size(), 25u);
    EXPECT_EQ(s.top_types.front(), (TypeProfit{1029, 29, 1}));
    EXPECT_EQ(s.top_types.back().type_id, 1005);   // type 1000 made no profit and never entered

    ASSERT_EQ(s.recent_sales.size(), 15u);
    // All thirty sales fall on one day, and the list runs back from the last one entered. The hour
    // doesn't decide: it wraps at 24, so type 1023 has the latest time, yet 1029 comes first.
    EXPECT_EQ(s.recent_sales.front().type_id, 1029);
    EXPECT_EQ(s.recent_sales.back().type_id, 1015);

    // The entries are cut to the ten largest, kind_11 to kind_2, but the groups are not cut at
    // ten: all twelve remain.
    ASSERT_EQ(s.flow_entries.size(), 10u);
    EXPECT_EQ(s.flow_entries.front().ref_type, "kind_11");
    EXPECT_EQ(s.flow_entries.back().ref_type, "kind_2");
    ASSERT_EQ(s.flow_groups.size(), 12u);
    EXPECT_EQ(s.flow_groups.front(), (FlowGroup{"kind_11", -120, 1}));
}

// All three amounts have the size 5, so only a stable order gives this result. The kinds are
// entered as b, a, c so that sorting by name would fail, as could grouping in a container that
// loses the order of first appearance.
TEST(FinanceSummary, EqualSizesKeepTheirEarlierOrder) {
    auto in = base_inputs();
    in.latest = {{kAna, {1, 0, 0, 0, "d"}}, {kBo, {1, 0, 0, 0, "d"}}};
    in.journal = {entry("2024-03-01", "b_kind", -5), entry("2024-03-01", "a_kind", 5), entry("2024-03-01", "c_kind", -5)};
    const auto s = finance_summary(in);
    EXPECT_EQ(s.pilots[0].name, "Ana");
    std::vector<std::string> groups;
    for (const auto& g : s.flow_groups) groups.push_back(g.ref_type);
    EXPECT_EQ(groups, (std::vector<std::string>{"b_kind", "a_kind", "c_kind"}));
}

// Days without a flow get a row of zeros, so the series has no gaps, here on the leap day. A row's
// trading figure subtracts the matched broker fees, 100 - 5 - 4 = 91, but its net subtracts the
// fees paid: 3 instead of 4, giving 109.
TEST(FinanceSummary, DailySeriesRunOldestFirstToToday) {
    const std::vector<DayFlow> days = {
        {"2024-03-01", {.missions = 10, .trading_gross = 100, .tax_paid = 5, .broker_paid = 3, .broker_matched = 4,
                        .other_income = 7, .spending = -50, .industry = 20, .planets = 30}},
        {"2024-02-28", {.missions = 1}},
        {"2024-01-01", {.missions = 1000}},   // outside the three days
    };
    const auto rows = daily_flow_rows(days, "2024-03-01", 3);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (DailyFlowRow{"2024-02-28", 0, 0, 0, 1, 0, 1}));
    EXPECT_EQ(rows[1], (DailyFlowRow{"2024-02-29", 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(rows[2], (DailyFlowRow{"2024-03-01", 100 - 5 - 4, 20, 30, 10, 7, 10 + 100 - 5 - 3 + 20 + 30 + 7 - 50}));
    // Net income leaves spending out, so the last day is 159 where the row's net is 109.
    EXPECT_EQ(daily_net_income(days, "2024-03-01", 3), (std::vector<double>{1, 0, 10 + 100 - 5 - 3 + 20 + 30 + 7}));
    EXPECT_TRUE(daily_flow_rows(days, "2024-03-01", 0).empty());
}

TEST(FinanceSummary, HumanizeSnakeMakesLabels) {
    struct Case {
        std::string in, want;
    };
    // Only the first character is raised, and by Unicode rules, so one letter can become two: "ß"
    // gives "SS". A leading underscore takes that place and turns into a blank, which leaves
    // "lead" in small letters. Later capitals are kept.
    const Case cases[] = {
        {"", "Unknown"},
        {"player_donation", "Player donation"},
        {"contract_price", "Contract price"},
        {"ß_tax", "SS tax"},
        {"_lead", " lead"},
        {"Already_Up", "Already Up"},
    };
    for (const auto& c : cases) EXPECT_EQ(humanize_snake(c.in), c.want) << c.in;
}

}  // namespace
}  // namespace vantrel::domain

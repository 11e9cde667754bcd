/*
 * Runs the list rules for finance data on short literal rows: spike removal, first-in first-out
 * cost matching, filters for deals, staples, dates, offers and flows, and the summaries per pilot
 * and per type. Most checks compare whole results, so they cover order as well as content. Limits
 * are tested from both sides or exactly on the edge, and NaN or infinity is used where a missing
 * number could slip through a comparison.
 */
#include "domain/finance/list_rules.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace vantrel::domain {
namespace {

// NaN is unequal even to itself, so use it in inputs only: an expected row that held it could not
// match.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Starting at day 10 keeps each day two digits wide without padding. More than 22 values would run
// past the end of January.
std::vector<DatedValue> series(const std::vector<double>& values) {
    std::vector<DatedValue> out;
    for (size_t i = 0; i < values.size(); ++i) out.push_back({"2024-01-" + std::to_string(10 + i), values[i]});
    return out;
}

TEST(ListRules, DropPriceSpikesLeavesOutOneDayPeaksOnly) {
    struct Case {
        std::string what;
        std::vector<double> in, want;
    };
    // A middle value goes only if its neighbours agree within 5 % and it stands well above them:
    // 111 between two 100s goes, 109 stays. When the neighbours differ more, as 100 and 200 do,
    // the rise may be real and 120 stays.
    const Case cases[] = {
        {"two rows stay whole", {100, 500}, {100, 500}},
        {"11 % above equal neighbours", {100, 111, 100}, {100, 100}},
        {"9 % above equal neighbours", {100, 109, 100}, {100, 109, 100}},
        {"neighbours 6 % apart keep any middle day", {100, 500, 106}, {100, 500, 106}},
        {"neighbours exactly 5 % apart still agree", {100, 500, 105}, {100, 105}},
        {"a dip is never removed", {100, 10, 100}, {100, 10, 100}},
        {"neighbours at 0 keep the day", {0, 50, 0}, {0, 50, 0}},
        {"net worth: 200 between 100 and 101 goes", {100, 100, 200, 101}, {100, 100, 101}},
        {"net worth: 120 between 100 and 200 stays", {100, 100, 120, 200}, {100, 100, 120, 200}},
        {"first and last always stay", {900, 100, 100, 900}, {900, 100, 100, 900}},
    };
    for (const auto& c : cases) {
        std::vector<double> got;
        const auto in = series(c.in);
        for (const auto& r : drop_price_spikes(in)) got.push_back(r.value);
        EXPECT_EQ(got, c.want) << c.what;
    }
    // Dates travel with their rows.
    const auto kept = drop_price_spikes(series({100, 111, 100}));
    // The dropped peak was 11 January, so the row after it must keep 12 January instead of moving
    // up a day.
    EXPECT_EQ(kept[1].date, "2024-01-12");
}

// A lot holds a type, a date, units and their total cost. A result holds the units supplied, their
// cost, and the part of that cost guessed from the sale price. So 5 units from a lot of 10 that
// cost 1000 give {5, 500, 0}, and 3 units of unknown cost sold at 250 give {3, 750, 750}. Each
// sale gets a result in its own position, even when nothing matched.
TEST(ListRules, MatchSaleCostsUsesSharedQueuesFirstInFirstOut) {
    struct Case {
        std::string what;
        std::vector<AcquisitionRow> lots;
        std::vector<SaleToCost> sales;
        std::vector<SaleCost> want;
    };
    const Case cases[] = {
        {"a sale before every lot matches nothing",
         {{34, "2024-01-05T10:00:00Z", 10, 1000}},
         {{34, 5, 300, "2024-01-04T23:00:00Z"}},
         {{0, 0, 0}}},
        {"a lot of the sale's own day supplies it, whatever the hour",
         {{34, "2024-01-05T23:00:00Z", 10, 1000}},
         {{34, 5, 300, "2024-01-05T01:00:00Z"}},
         {{5, 500, 0}}},
        {"a sale larger than the lots takes what is there",
         {{34, "2024-01-01", 2, 100}, {34, "2024-01-02", 3, 600}},
         {{34, 10, 300, "2024-01-05"}},
         {{5, 100 + 600, 0}}},
        {"earlier sales use the lots up first",
         {{34, "2024-01-01", 4, 400}},
         {{34, 3, 300, "2024-01-05"}, {34, 3, 300, "2024-01-06"}, {34, 3, 300, "2024-01-07"}},
         {{3, 300, 0}, {1, 100, 0}, {0, 0, 0}}},
        {"a lot of unknown cost is priced at the sale",
         {{34, "2024-01-01", 4, -1}},
         {{34, 3, 250, "2024-01-05"}},
         {{3, 750, 750}}},
        {"a NaN cost is unknown too",
         {{34, "2024-01-01", 4, kNaN}},
         {{34, 1, 250, "2024-01-05"}},
         {{1, 250, 250}}},
        {"lots of 0 or fewer units are left out",
         {{34, "2024-01-01", 0, 500}, {34, "2024-01-01", -3, -900}, {34, "2024-01-02", 2, 40}},
         {{34, 2, 100, "2024-01-05"}},
         {{2, 40, 0}}},
        {"other types and empty sales take nothing",
         {{35, "2024-01-01", 4, 400}},
         {{34, 2, 100, "2024-01-05"}, {35, 0, 100, "2024-01-05"}, {35, -1, 100, "2024-01-05"}},
         {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
    };
    // All sales of a case go into one call, since the queues are shared only within it: a lot of 4
    // serves three sales of 3 as 3, 1 and 0.
    for (const auto& c : cases) EXPECT_EQ(match_sale_costs(c.sales, c.lots), c.want) << c.what;

    const std::vector<AcquisitionRow> rows = {{1, "a", 0, 1}, {2, "b", 2, 1}, {3, "c", -1, 1}, {4, "d", 1, 1}};
    std::vector<int64_t> kept;
    for (const auto& r : positive_lots(rows)) kept.push_back(r.type_id);
    EXPECT_EQ(kept, (std::vector<int64_t>{2, 4}));
}

TEST(ListRules, DealCandidatesSitBelowTheBuyPriceByThePercent) {
    // A book holds the best sell price, then the best buy price. With 2 percent and a buy price of
    // 200 the sell price must be below 196, so 195 passes and 196 doesn't, while the minimum of
    // 100 itself passes. NaN makes both comparisons false, so a book has to be kept because a test
    // holds, not because a rejecting test fails.
    const std::map<int64_t, TypeBook> books = {
        {1, {100, 200}},    // exactly the minimum: passes
        {2, {196, 200}},    // exactly factor × best buy (0.98 × 200): not below it
        {3, {195, 200}},    // below it
        {4, {99, 200}},     // under the minimum
        {5, {150, 0}},      // no buyers
        {6, {kInf, 200}},   // no sellers
        {7, {kNaN, 200}},
    };
    const auto got = deal_candidate_filter(books, 100, 2);
    std::vector<int64_t> ids;
    for (const auto& [id, book] : got) ids.push_back(id);
    EXPECT_EQ(ids, (std::vector<int64_t>{1, 3}));
    EXPECT_EQ(got.at(3), (TypeBook{195, 200}));
}

TEST(ListRules, StapleSuggestionFilterNeedsAMillionAndASale) {
    // The limit of one million is inclusive, and a large sum without a sale doesn't count. The
    // second argument lists ids to leave out, which is why 13 returns once that set is empty.
    const std::vector<LedgerRow> rows = {
        {10, 999'999.99, 3}, {11, 1'000'000, 1}, {12, 5'000'000, 0}, {13, 7'000'000, 2}, {14, 2'000'000, 1}};
    EXPECT_EQ(staple_suggestion_filter(rows, {13}),
              (std::vector<std::pair<int64_t, double>>{{11, 1'000'000}, {14, 2'000'000}}));
    EXPECT_EQ(staple_suggestion_filter(rows, {}),
              (std::vector<std::pair<int64_t, double>>{{11, 1'000'000}, {13, 7'000'000}, {14, 2'000'000}}));
}

TEST(ListRules, RowsSinceAndPositiveOffersKeepTheirOrder) {
    struct Row {
        std::string date;
        int id;
    };
    // The start date itself is included. The results are pointers into this vector, so it has to
    // outlive them. The second call passes pointers in another order and must give them back in
    // that order.
    const std::vector<Row> rows = {{"2024-02-28", 1}, {"2024-03-01", 2}, {"2024-03-02", 3}, {"2024-01-01", 4}};
    std::vector<int> ids;
    for (const Row* r : rows_since(std::span<const Row>(rows), "2024-03-01")) ids.push_back(r->id);
    EXPECT_EQ(ids, (std::vector<int>{2, 3}));
    const std::vector<const Row*> refs = {&rows[2], &rows[0], &rows[1]};
    ids.clear();
    for (const Row* r : rows_since(std::span<const Row* const>(refs), "2024-03-01")) ids.push_back(r->id);
    EXPECT_EQ(ids, (std::vector<int>{3, 2}));

    const std::vector<OfferRow> offers = {{10, 0.5, 3}, {0, 0.5, 3}, {10, 0, 3}, {10, 0.5, 0}, {10, -1, 3}, {1, 1, 1}};
    // The last two arguments are a half-open range of positions, and the results are positions in
    // the full list, not within the range. The range 1 to 5 stops before the good row 5 and finds
    // nothing; an end of 99 is cut to the list's size.
    EXPECT_EQ(positive_offer_rows(offers, 0, offers.size()), (std::vector<size_t>{0, 5}));
    EXPECT_EQ(positive_offer_rows(offers, 1, 5), std::vector<size_t>{});
    EXPECT_EQ(positive_offer_rows(offers, 4, 99), std::vector<size_t>{5});
}

TEST(ListRules, NonzeroFlowRowsKeepDaysWithSomethingToShow) {
    struct Case {
        std::string what;
        FlowTotals t;
        bool kept;
    };
    FlowTotals nan_other;
    nan_other.other_income = kNaN;
    // A day stays if a shown category or its net isn't zero. Tax of 5 alone makes a net of -5 and
    // keeps the day, while income of 3 and spending of -3 cancel and drop it. NaN differs from 0,
    // so it keeps the day too.
    const Case cases[] = {
        {"all zero", {}, false},
        {"planets", {.planets = 1}, true},
        {"industry", {.industry = -1}, true},
        {"missions", {.missions = 2}, true},
        {"trading", {.trading_gross = 0.5}, true},
        {"tax alone makes a net", {.tax_paid = 5}, true},
        {"matched broker fees cancel out of the net", {.broker_matched = 7}, false},
        {"income and spending that cancel", {.other_income = 3, .spending = -3}, false},
        {"a NaN counts as something", nan_other, true},
    };
    for (const auto& c : cases) {
        const std::vector<DayFlow> in = {{"2024-03-01", c.t}};
        EXPECT_EQ(nonzero_flow_rows(in).size(), c.kept ? 1u : 0u) << c.what;
    }
    // The days are deliberately unsorted: the filter must keep input order and leave the rows
    // unchanged.
    const std::vector<DayFlow> days = {{"b", {.missions = 1}}, {"a", {}}, {"c", {.spending = -1}}};
    const auto kept = nonzero_flow_rows(days);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].first, "b");
    EXPECT_EQ(kept[1], days[2]);
}

TEST(ListRules, CharacterRowsLabelAccountsAndFillFigures) {
    const std::vector<PilotRef> pilots = {{"Ana", 1, "Main"}, {"Bo", 2, ""}};
    // Rows follow the pilots, not the figures: id 9 has no pilot and gets no row, and Bo has no
    // figures and gets defaults.
    const std::unordered_map<int64_t, PilotFigures> figures = {{1, {10, 20, 30, 40, "2024-03-01"}}, {9, {1, 1, 1, 1, "x"}}};
    const auto rows = character_rows(pilots, figures);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (PilotRow{"Ana", "Main", {10, 20, 30, 40, "2024-03-01"}, 1}));
    EXPECT_EQ(rows[1], (PilotRow{"Bo", "Unassigned", {}, 2}));
}

TEST(ListRules, AverageByKeyDividesAndFlagsBoughtUnits) {
    // Type 1 cost 2200 for 20 units, an average of 110. Type 2 has no bought units to divide by,
    // so has_cost is false, but its sales and profit are still reported. Check that flag before
    // using the average.
    const std::unordered_map<int64_t, TradeTotals> totals = {{1, {2200, 20, 5, 300, 2}}, {2, {0, 0, 3, 90, 1}}};
    const auto got = average_by_key(totals);
    EXPECT_EQ(got.at(1), (TradeTypeSummary{true, 110, 20, 5, 300, 2}));
    EXPECT_FALSE(got.at(2).has_cost);
    EXPECT_EQ(got.at(2).sold_units, 3);
    EXPECT_EQ(got.at(2).profit, 90);
}

}  // namespace
}  // namespace vantrel::domain

/*
 * Checks the arithmetic and the limits that pick flips and deals out of a set of order books. Both
 * candidate tests have one shape: a table of books with the verdict wanted and its reason, keyed
 * by type id, goes through the function in one call and is matched back by id. A type id must
 * therefore be unique within its table.
 */
#include "domain/trade/flip_candidates.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace vantrel::domain {
namespace {

// Infinity marks a book without an ask. It is over any finite least price, so a least-price check
// alone would not drop such a book.
constexpr double kNoSell = std::numeric_limits<double>::infinity();

trade::TypeBook book(int64_t type_id, double best_buy, double lowest_sell) {
    trade::TypeBook b;
    b.type_id = type_id;
    b.best_buy = best_buy;
    b.lowest_sell = lowest_sell;
    return b;
}

// Sorted, so the result does not hang on the order in which the candidates come back.
std::vector<int64_t> ids(const std::vector<trade::TypeBook>& books) {
    std::vector<int64_t> out;
    for (const auto& b : books) out.push_back(b.type_id);
    std::ranges::sort(out);
    return out;
}

TEST(SteppedMargin, BuysAStepOverAndSellsAStepUnderAfterFees) {
    // 99.99 moves to 100.00 and 120.01 to 120.00: a net of 107.4 on a cost of 103.
    EXPECT_NEAR(stepped_margin_pct(99.99, 120.01, 3, 7.5), 4.4 / 103 * 100, 1e-9);
    // 1,234 bid and ask: 1,235 and 1,233 without fees.
    EXPECT_NEAR(stepped_margin_pct(1234, 1234, 0, 0), (1233.0 - 1235.0) / 1235.0 * 100, 1e-9);
}

TEST(FlipCandidates, KeepsTheBooksThatPayAtLeastTheLeastMargin) {
    struct Case {
        trade::TypeBook book;
        bool kept;
        const char* why;
    };
    const Case cases[] = {
        {book(1, 50, 100.00), true, "an ask of 100.00 ISK can be a flip"},
        {book(2, 50, 99.99), false, "an ask of 99.99 ISK never is"},
        {book(3, 1000, 1200), true, "1,001 to 1,199 after 3 % and 7.5 %: 4.08 %"},
        {book(4, 1000, 1180), false, "1,001 to 1,179: 2.34 %"},
        {book(5, 0, 1200), false, "no bid"},
        {book(6, 1000, kNoSell), false, "no ask"},
        {book(7, 1200, 1200), false, "bid meets ask"},
        {book(8, 1300, 1200), false, "bid over ask"},
        {book(9, std::nan(""), 1200), false, "a bid that is not a number"},
    };
    TypeBooks books;
    for (const auto& c : cases) books.emplace(c.book.type_id, c.book);
    // The last two arguments are the least margin in percent and the least ask.
    const auto kept = ids(flip_candidates(books, 3, 7.5, 3, 100));
    for (const auto& c : cases)
        EXPECT_EQ(std::ranges::count(kept, c.book.type_id) == 1, c.kept) << c.why;
}

TEST(DealCandidates, KeepsAsksUnderTheBidLessSalesTax) {
    // Selling into a bid costs the 7.5 % tax but no broker's fee: 1000 × 0.925 = 925. Were the 3 %
    // taken too, the net would be 895 and the ask of 900 would drop out.
    const TradingFees fees{3, 7.5, 0, 0};
    struct Case {
        trade::TypeBook book;
        bool kept;
        const char* why;
    };
    const Case cases[] = {
        {book(1, 1000, 900), true, "900 under the 925 a sale into the bid nets"},
        {book(2, 1000, 925), false, "925 is not under 925"},
        {book(3, 1000, 99), false, "under the least price"},
        {book(4, 1000, kNoSell), false, "no ask"},
        {book(5, 0, 50), false, "no bid"},
        {book(6, 1000, 1200), false, "a flip, not a deal"},
    };
    TypeBooks books;
    for (const auto& c : cases) books.emplace(c.book.type_id, c.book);
    const auto kept = ids(deal_candidates(books, fees, 100));
    for (const auto& c : cases)
        EXPECT_EQ(std::ranges::count(kept, c.book.type_id) == 1, c.kept) << c.why;
}

}  // namespace
}  // namespace vantrel::domain

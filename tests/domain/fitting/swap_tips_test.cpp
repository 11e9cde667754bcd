#include "domain/fitting/swap_tips.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace vantrel::domain {
namespace {

SingleSwap swap(int64_t to, double score, std::optional<double> price) {
    return {.has_price = price.has_value(), .price = price.value_or(0), .to = to, .score = score};
}

std::vector<int64_t> order_of(std::vector<SingleSwap> swaps) {
    sort_by_tip_value(swaps);
    std::vector<int64_t> out;
    for (const SingleSwap& s : swaps) out.push_back(s.to);
    return out;
}

TEST(SwapTips, ValueIsScorePerIskWithAFloorOnThePrice) {
    struct Case {
        const char* name;
        SingleSwap swap;
        double value;
    };
    const Case cases[] = {
        {"priced", swap(1, 0.2, 2'000'000), 0.2 / 2'000'000},
        {"cheaper than 100,000 counts 100,000", swap(1, 0.05, 20'000), 0.05 / 100'000},
        {"free counts 100,000", swap(1, 0.05, 0), 0.05 / 100'000},
        {"unpriced", swap(1, 0.3, std::nullopt), 0.3 / 1e12},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(swap_tip_value(c.swap), c.value) << c.name;
}

TEST(SwapTips, BestValueFirstAndEqualValuesKeepTheirOrder) {
    // 0.05 at 20,000 ISK is worth 0.05 / 100,000, less than 0.06 at 100,000;
    // by its own price it would have led.
    EXPECT_EQ(order_of({swap(1, 0.05, 20'000), swap(2, 0.06, 100'000), swap(3, 0.9, std::nullopt),
                        swap(4, 0.01, 100'000)}),
              (std::vector<int64_t>{2, 1, 4, 3}));
    EXPECT_EQ(order_of({swap(1, 0.1, 50'000), swap(2, 0.1, 100'000), swap(3, 0.1, 10), swap(4, 0.2, 200'000)}),
              (std::vector<int64_t>{1, 2, 3, 4}));
    // A score that is not a number still sorts, above every number as the total order has it.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(order_of({swap(1, 0.1, 100'000), swap(2, nan, 100'000), swap(3, -0.1, 100'000)}),
              (std::vector<int64_t>{2, 1, 3}));
}

}  // namespace
}  // namespace vantrel::domain

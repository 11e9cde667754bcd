/*
 * Checks how ISK amounts are written, both shortened for display and as a button that copies the
 * figure without separators.
 */
#include "app/market/market_numbers.hpp"

#include <gtest/gtest.h>

namespace vantrel::app {
namespace {

// Shortening starts at 10,000. The unit is picked before rounding, so 999,999,999 reads 1000.00M.
TEST(MarketNumbers, ShortIskAmountsByMagnitude) {
    const std::pair<double, std::string> cases[] = {
        {1'234'567'890, "1.23B"}, {2'500'000, "2.50M"}, {-1'500'000, "-1.50M"}, {12'345, "12.3k"},
        {10'000, "10.0k"},        {9'999.5, "9,999.50"}, {0.5, "0.50"},        {999'999'999, "1000.00M"},
    };
    for (const auto& [amount, want] : cases) EXPECT_EQ(format_isk_short(amount), want) << amount;
}

TEST(MarketNumbers, CopyButtonCopiesThePlainFigureAndShowsTheGroupedOne) {
    EXPECT_EQ(format_copy_number(1234567.891), "1234567.89");
    EXPECT_EQ(render_copy_price_button(1234567.891),
              R"(<button type="button" class="mini" data-copy="1234567.89" title="Copy the price">1,234,567.89</button>)");
}

}  // namespace
}  // namespace vantrel::app

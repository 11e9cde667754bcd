/*
 * Checks best_price_step, which moves a price to the next multiple of its step, up or down. The
 * step is one unit of the fourth significant digit but at least a cent, so it changes at powers of
 * ten.
 */
#include "domain/trade/price_step.hpp"

#include <gtest/gtest.h>

namespace vantrel::domain {
namespace {

TEST(BestPriceStep, MovesOneStepInTheFourthDigitInWholeCents) {
    struct Case { double price; StepDirection dir; double want; };
    using enum StepDirection;
    // From 1234.50 the step is 1, giving 1235 or 1234; a price already on a step moves a whole
    // one. Going down from 1000.00 uses the smaller step of the range below and lands on 999.90,
    // not 999. For 123456789 the step is 100,000, hence 123500000.
    const Case cases[] = {
        {1234.50, Up, 1235.00},     {1234.50, Down, 1234.00},
        {1235.00, Up, 1236.00},     {1235.00, Down, 1234.00},    // already on a step
        {0.05, Down, 0.04},         {0.05, Up, 0.06},            // never below a cent
        {0.01, Down, 0.00},
        {999.90, Up, 1000.00},      {999.90, Down, 999.80},      // under 1,000 the step is 0.1
        {1000.00, Up, 1001.00},     {1000.00, Down, 999.90},
        {999.95, Up, 1000.00},      {999.95, Down, 999.90},      // between steps
        {9999.00, Up, 10000.00},    {9999.00, Down, 9998.00},
        {10000.00, Up, 10010.00},   {10000.00, Down, 9999.00},   // from 10,000 the step is 10
        {10010.00, Down, 10000.00}, {123456789.0, Up, 123500000.0},
        {5.01, Up, 5.02},           {5.01, Down, 5.00},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(best_price_step(c.price, c.dir), c.want)
            << c.price << (c.dir == Up ? " up" : " down");
}

}  // namespace
}  // namespace vantrel::domain

/*
 * Checks the conversion of floating-point values to 64-bit integers and an ordering that can sort
 * every double, NaN included. Both conversions run over the same table, so truncation and rounding
 * can be compared side by side.
 */
#include "domain/planetary/pi_numbers.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace vantrel::domain {
namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(PiNumbers, FloatToIntegerSaturates) {
    struct Case {
        double v;
        int64_t toward_zero, rounded;
    };
    // Halves round away from zero, so -2.5 becomes -3 while truncation gives -2. Values out of
    // range stop at the nearest limit, and NaN becomes 0.
    const Case cases[] = {
        {2.5, 2, 3},           {-2.5, -2, -3},   {2.4999, 2, 2},       {-0.4, 0, 0},
        {1e300, kMax, kMax},   {-1e300, kMin, kMin},   {kInf, kMax, kMax}, {-kInf, kMin, kMin},
        {9223372036854775807.0, kMax, kMax},             // 2^63: just past the range
        {-9223372036854775808.0, kMin, kMin},
        {std::numeric_limits<double>::quiet_NaN(), 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(saturating_i64(c.v), c.toward_zero) << c.v;
        EXPECT_EQ(round_i64(c.v), c.rounded) << c.v;
    }
}

TEST(PiNumbers, TotalOrderSortsEveryFloat) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> v = {nan, 3, -kInf, 0.0, -0.0, kInf, -1};
    // Plain < is no valid sort order once NaN is present, hence the separate comparison.
    std::ranges::sort(v, total_less);
    EXPECT_EQ(v[0], -kInf);
    EXPECT_EQ(v[1], -1);
    // The sign bit has to be tested because -0.0 == 0.0 is true.
    EXPECT_TRUE(std::signbit(v[2])) << "-0 before +0";
    EXPECT_FALSE(std::signbit(v[3]));
    EXPECT_EQ(v[4], 3);
    EXPECT_EQ(v[5], kInf);
    EXPECT_TRUE(std::isnan(v[6]));
}

}  // namespace
}  // namespace vantrel::domain

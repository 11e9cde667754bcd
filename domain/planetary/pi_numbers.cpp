/*
 * Converts doubles to 64-bit integers by testing the range before the cast, which C++ leaves
 * undefined for NaN and out-of-range values.
 */
#include "domain/planetary/pi_numbers.hpp"

#include <cmath>
#include <limits>

namespace vantrel::domain {

int64_t saturating_i64(double v) {
    constexpr double kTop = 9223372036854775808.0;   // 2^63, the first double above the range
    // NaN fails both comparisons below, so it needs its own test.
    if (std::isnan(v)) return 0;
    if (v >= kTop) return std::numeric_limits<int64_t>::max();
    if (v <= -kTop) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(v);
}

int64_t round_i64(double v) { return saturating_i64(std::round(v)); }

}  // namespace vantrel::domain

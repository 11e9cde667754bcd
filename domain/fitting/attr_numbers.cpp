/*
 * Limits are tested before each cast, because casting a double outside the target's range is
 * undefined in C++.
 */
#include "domain/fitting/attr_numbers.hpp"

#include <cmath>
#include <limits>

namespace vantrel::domain {

namespace {

constexpr double kTwoTo63 = 9223372036854775808.0;
constexpr double kTwoTo64 = 18446744073709551616.0;

}  // namespace

int64_t truncate_to_i64(double v) {
    if (std::isnan(v)) return 0;
    // The largest 64-bit integer has no exact double, so the test uses 2^63, the first value that
    // no longer fits.
    if (v >= kTwoTo63) return std::numeric_limits<int64_t>::max();
    if (v <= -kTwoTo63) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(v);
}

int32_t truncate_to_i32(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483648.0) return std::numeric_limits<int32_t>::max();
    // One below the minimum, since -2147483648.5 still truncates to a value that fits.
    if (v <= -2147483649.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

uint64_t truncate_to_u64(double v) {
    if (!(v > 0)) return 0;
    if (v >= kTwoTo64) return std::numeric_limits<uint64_t>::max();
    return static_cast<uint64_t>(v);
}

uint64_t round_to_u64(double v) { return truncate_to_u64(std::round(v)); }

}  // namespace vantrel::domain

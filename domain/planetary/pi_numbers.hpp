// The number steps every planetary rule shares: float-to-integer conversions
// that saturate (NaN counting 0) and the total order used to sort floats.
// Called by the planetary rules here and by the scan's readers in app/planetary.
#pragma once
#include <compare>
#include <cstdint>

namespace vantrel::domain {

// Toward zero, saturating at the ends of the signed 64-bit range; NaN gives 0.
int64_t saturating_i64(double v);

// To the nearest whole number, halves away from zero, saturating like saturating_i64.
int64_t round_i64(double v);

// The total order of IEEE doubles (-NaN < -inf < ... < -0 < +0 < ... < +inf < NaN),
// so that a sort never meets two floats it cannot order.
inline bool total_less(double a, double b) { return std::strong_order(a, b) < 0; }

}  // namespace vantrel::domain

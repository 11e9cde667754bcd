// Whole numbers from attribute values: the static fitting rules read slot
// numbers, group ids and counts from raw 64-bit floats, and the slot counts of
// the engine's evaluated values. Each conversion is defined for every double,
// so a damaged row of the static data cannot overflow a count.
#pragma once
#include <cstdint>

namespace vantrel::domain {

// Toward zero; not a number gives 0, beyond the range the limit on its side.
int64_t truncate_to_i64(double v);
// The same into 32 bits: skill levels.
int32_t truncate_to_i32(double v);
// Toward zero; below 0 and not a number give 0, beyond the range its largest value.
uint64_t truncate_to_u64(double v);
// To the nearest whole number, halves away from zero; below 0 and not a number
// give 0, beyond the range its largest value. How a hull's slots are counted.
uint64_t round_to_u64(double v);

}  // namespace vantrel::domain

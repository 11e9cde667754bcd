// Whole numbers written for people: digits grouped in threes with ",". The page
// kit's number formatters and the trade rules' reason texts call these, so a
// count reads the same in a table cell and in a sentence.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel {

// "1234567" gives "1,234,567"; the text is taken as plain decimal digits.
std::string group_digits(std::string_view digits);

// "-1,234"; the whole 64-bit range, the lowest value included.
std::string format_int_grouped(int64_t value);

// The shortest text that reads back to the same double, in fixed notation
// (never an exponent) and without a fraction when the value is whole:
// 1700000000.25 gives "1700000000.25", 3.0 gives "3", 1e21 gives
// "1000000000000000000000". Not-finite values give "inf", "-inf" or "nan".
std::string plain_decimal_text(double value);

}  // namespace vantrel

// ASCII-only text helpers for protocol text (header names, tokens, form keys,
// process names, numbers in headers and stored texts), where Unicode rules would
// be wrong: case folds A-Z only, trimming removes the six ASCII white-space
// characters, and digits are 0-9 alone. For user text see utf8.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

inline char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string ascii_lower(std::string_view s);
std::string ascii_upper(std::string_view s);

// Equal when they differ only in the case of A-Z.
bool ascii_iequals(std::string_view a, std::string_view b);

// Without leading and trailing space, tab, CR, LF, form feed and vertical tab.
std::string_view ascii_trim(std::string_view s);

// A signed 64-bit decimal number: one optional "+" or "-", then one or more
// digits and nothing else; nothing when it leaves the range.
std::optional<int64_t> parse_decimal_i64(std::string_view text);

// A finite decimal number: one optional "+" or "-", then a decimal
// floating-point form ("12", "0.5", "1e3") and nothing else.
std::optional<double> parse_decimal_f64(std::string_view text);

// A number as a player types it into a range-checked field: the forms of
// parse_decimal_f64, and also "inf", "infinity" and "nan" (any case, optionally
// signed) and values beyond the range (as an infinity, or 0 below it), so the
// caller's range test refuses them rather than its "not a number" test.
// Hexadecimal and any other text give nothing.
std::optional<double> parse_decimal_f64_or_special(std::string_view text);

}  // namespace vantrel

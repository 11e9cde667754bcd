// Typed readers over parsed JSON values (Boost.JSON) with the lenient rules the
// static-data import uses: a value of an unexpected kind counts as absent and
// takes its default. Called by the SDE importers and by anyone reading ESI JSON.
#pragma once
#include <boost/json/array.hpp>
#include <boost/json/value.hpp>

#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

// The member `key` of an object; nullptr when `v` is not an object or lacks it.
const boost::json::value* json_member(const boost::json::value& v, std::string_view key);

// A whole number in the signed 64-bit range; nothing for floating-point numbers
// (even 25.0), whole numbers above 9223372036854775807 and every other kind.
std::optional<int64_t> json_opt_i64(const boost::json::value& v);
// Any JSON number as a double (integers of any size converted); nothing otherwise.
std::optional<double> json_opt_f64(const boost::json::value& v);
// True only for JSON true.
bool json_flag(const boost::json::value& v);

// The member as a signed 64-bit integer by json_opt_i64's rule, 0 when it is
// missing, `v` is not an object, or the member is not such an integer.
int64_t json_i64_or_zero(const boost::json::value& v, std::string_view key);
std::optional<int64_t> json_member_i64(const boost::json::value& v, std::string_view key);
double json_f64_or(const boost::json::value& v, std::string_view key, double fallback);
bool json_bool_or(const boost::json::value& v, std::string_view key, bool fallback);
// The member when it is a string, else the empty text.
std::string json_string_or_empty(const boost::json::value& v, std::string_view key);

// The member `_key` when it is an integer.
std::optional<int64_t> json_key_i64(const boost::json::value& v);
// The string at /name/en (an empty string counts).
std::optional<std::string> json_english_name(const boost::json::value& v);
// A text member that may be plain or localized: the member when it is a non-empty
// string, else its "en" member when that is a non-empty string, else nothing.
std::optional<std::string> json_text_en(const boost::json::value& v, std::string_view key);
// A localized field's English text: the "en" string of an object (empty counts).
std::optional<std::string> localized_en(const boost::json::value& field);

// The array of write(item) for each item, in order: the writers of stored records.
template <class Range, class Write>
boost::json::array json_array_of(const Range& items, Write write) {
    boost::json::array out;
    out.reserve(std::size(items));
    for (const auto& item : items) out.push_back(write(item));
    return out;
}

}  // namespace vantrel

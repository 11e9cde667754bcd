// The JSON writer for every JSON text whose form the product fixes: compact and
// two-space pretty forms, keys in ascending byte order where asked, doubles in
// shortest round-trip form with whole numbers keeping ".0". Values come as Boost.JSON.
#pragma once
#include <boost/json/value.hpp>
#include <string>

namespace vantrel {

struct JsonTextOptions {
    bool pretty = false;      // two-space indentation, one member or element per line
    bool sort_keys = false;   // object members in ascending byte order of their keys
};

// Writes a value. Doubles: shortest form that reads back to the same number;
// a whole number keeps ".0" (0.0, 100.0); NaN and infinities are written as null.
// Strings: '"', '\\' and control characters escaped; other characters as they are.
std::string json_text(const boost::json::value& v, JsonTextOptions opts = {});

inline std::string json_compact(const boost::json::value& v) { return json_text(v); }
inline std::string json_pretty(const boost::json::value& v) { return json_text(v, {.pretty = true}); }

// One double as the writer prints it ("0.0", "1.5", "1e+16", "null" for NaN).
std::string json_double_text(double d);

// A JSON string literal with its quotes, escaped as the writer escapes.
std::string json_quote(std::string_view s);

}  // namespace vantrel

/*
 * Reads single JSON values into C++ types and words the errors when they don't fit. A reader
 * returns the value or one of two errors: invalid_type when the JSON kind is wrong, invalid_value
 * when it is a whole number out of range. field_error then puts the record and field name in front
 * of an inner error, so the text shows where the reading failed.
 */
#include "domain/fitting/fit_record_read.hpp"

#include "base/json_text.hpp"

#include <fmt/format.h>

namespace vantrel::domain::fit_read {

namespace json = boost::json;

namespace {

constexpr std::string_view kI64 = "i64";
constexpr std::string_view kU8 = "u8";
constexpr std::string_view kF64 = "f64";
constexpr std::string_view kBoolean = "a boolean";
constexpr std::string_view kString = "a string";

// Words a value for the "invalid ..." errors: scalars with their content, arrays and objects by
// kind alone, which keeps the message short however large they are.
std::string found(const json::value& v) {
    switch (v.kind()) {
        case json::kind::null: return "null";
        case json::kind::bool_: return fmt::format("boolean `{}`", v.get_bool());
        case json::kind::int64: return fmt::format("integer `{}`", v.get_int64());
        case json::kind::uint64: return fmt::format("integer `{}`", v.get_uint64());
        case json::kind::double_: return fmt::format("floating point `{}`", json_double_text(v.get_double()));
        case json::kind::string: return "string " + json_quote(v.get_string());
        case json::kind::array: return "sequence";
        case json::kind::object: return "map";
    }
    return "value";
}

}  // namespace

std::unexpected<Error> invalid_type(const json::value& v, std::string_view expected) {
    return fail(fmt::format("invalid type: {}, expected {}", found(v), expected));
}
std::unexpected<Error> invalid_value(const json::value& v, std::string_view expected) {
    return fail(fmt::format("invalid value: {}, expected {}", found(v), expected));
}
std::unexpected<Error> invalid_length(size_t n, std::string_view expected) {
    return fail(fmt::format("invalid length {}, expected {}", n, expected));
}

Result<int64_t> read_i64(const json::value& v) {
    if (v.is_int64()) return v.get_int64();
    // Boost.JSON's parser uses uint64 for integers too large for int64, so 9223372036854775808
    // ends here as a value error rather than a type error.
    if (v.is_uint64()) return invalid_value(v, kI64);
    return invalid_type(v, kI64);
}

Result<uint8_t> read_u8(const json::value& v) {
    // The range is tested before the cast, which would otherwise wrap 256 to 0. 256 and -1 are
    // value errors; 1.0 is a type error.
    if (v.is_int64() && v.get_int64() >= 0 && v.get_int64() <= 255) return static_cast<uint8_t>(v.get_int64());
    if (v.is_int64() || v.is_uint64()) return invalid_value(v, kU8);
    return invalid_type(v, kU8);
}

// Whole numbers are accepted as well, since JSON may write 5 for 5.0. Above 2^53 the conversion
// can round.
Result<double> read_f64(const json::value& v) {
    if (v.is_double()) return v.get_double();
    if (v.is_int64()) return static_cast<double>(v.get_int64());
    if (v.is_uint64()) return static_cast<double>(v.get_uint64());
    return invalid_type(v, kF64);
}

Result<bool> read_bool(const json::value& v) {
    if (v.is_bool()) return v.get_bool();
    return invalid_type(v, kBoolean);
}

Result<std::string> read_text(const json::value& v) {
    if (const json::string* s = v.if_string()) return std::string(s->data(), s->size());
    return invalid_type(v, kString);
}

Result<std::optional<int64_t>> read_opt_i64(const json::value& v) {
    if (v.is_null()) return std::optional<int64_t>{};
    return std::optional<int64_t>{TRY(read_i64(v))};
}

Result<std::vector<int64_t>> read_i64_list(const json::value& v) { return read_list<int64_t>(v, read_i64); }

// The field number indexes shape.keys without a check, so it must be one of the shape's own
// fields.
Error field_error(const RecordShape& shape, size_t field, const Error& inner) {
    return inner.retold(fmt::format("{}.{}: {}", shape.name, shape.keys[field], inner.text));
}

std::unexpected<Error> not_a_record(const json::value& v, const RecordShape& shape) {
    return invalid_type(v, fmt::format("struct {}", shape.name));
}

}  // namespace vantrel::domain::fit_read

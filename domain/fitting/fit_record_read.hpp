// The reading rules every record of the fit document shares: whole numbers that
// are written whole, bytes, measures, flags, texts and lists, and a record read
// from an object by key or from an array by position. The readers of the fit
// entries and of the document itself are built from these.
#pragma once
#include "base/result.hpp"

#include <boost/json/value.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::domain::fit_read {

// The shapes an error says were expected.
inline constexpr std::string_view kSequence = "a sequence";
inline constexpr std::string_view kFewer = "fewer elements in array";

std::unexpected<Error> invalid_type(const boost::json::value& v, std::string_view expected);
std::unexpected<Error> invalid_value(const boost::json::value& v, std::string_view expected);
std::unexpected<Error> invalid_length(size_t n, std::string_view expected);

// A whole number in the signed 64-bit range: 2.0 has a fraction part even when
// it is zero, and 9223372036854775808 is too large.
Result<int64_t> read_i64(const boost::json::value& v);
// A whole number from 0 to 255.
Result<uint8_t> read_u8(const boost::json::value& v);
// Any number, whole or not.
Result<double> read_f64(const boost::json::value& v);
Result<bool> read_bool(const boost::json::value& v);
Result<std::string> read_text(const boost::json::value& v);
// Null is none; anything else must be a whole number as read_i64 reads it.
Result<std::optional<int64_t>> read_opt_i64(const boost::json::value& v);
Result<std::vector<int64_t>> read_i64_list(const boost::json::value& v);

// Each element of an array by `read`; the first element that fails fails the list.
template <class T, class Read>
Result<std::vector<T>> read_list(const boost::json::value& v, Read read) {
    const boost::json::array* a = v.if_array();
    if (!a) return invalid_type(v, kSequence);
    std::vector<T> out;
    out.reserve(a->size());
    for (const boost::json::value& e : *a) out.push_back(TRY(read(e)));
    return out;
}

// A record's name and its JSON keys in declaration order, which is also the
// order of the record's array form.
struct RecordShape {
    std::string_view name;   // "Stack"; an error expects "struct Stack"
    std::span<const std::string_view> keys;
};

// The field error with the record and key in front ("Fitted.s: invalid value: ..."),
// so the reader of a nested record tells where it stopped.
Error field_error(const RecordShape& shape, size_t field, const Error& inner);
std::unexpected<Error> not_a_record(const boost::json::value& v, const RecordShape& shape);

// Reads a record: from an object by exact key (unknown keys skipped, missing
// ones left at their defaults) or from an array by position (a shorter one
// leaves the rest at their defaults, a longer one is refused). `set(out, field,
// value)` reads the field of that index.
template <class R, class SetField>
Result<R> read_record(const boost::json::value& v, const RecordShape& shape, SetField set) {
    R out;
    if (const boost::json::object* o = v.if_object()) {
        for (const auto& member : *o) {
            const std::string_view key(member.key().data(), member.key().size());
            for (size_t field = 0; field < shape.keys.size(); ++field) {
                if (shape.keys[field] != key) continue;
                if (Status read = set(out, field, member.value()); !read)
                    return std::unexpected(field_error(shape, field, read.error()));
                break;
            }
        }
        return out;
    }
    if (const boost::json::array* a = v.if_array()) {
        if (a->size() > shape.keys.size()) return invalid_length(a->size(), kFewer);
        for (size_t field = 0; field < a->size(); ++field)
            if (Status read = set(out, field, (*a)[field]); !read)
                return std::unexpected(field_error(shape, field, read.error()));
        return out;
    }
    return not_a_record(v, shape);
}

}  // namespace vantrel::domain::fit_read

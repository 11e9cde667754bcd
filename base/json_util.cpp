/*
 * Reads members and numbers out of parsed JSON. The keyed readers go through json_member, test the
 * kind before they take the value, and otherwise give an empty result or the caller's default. No
 * state is kept between calls, so they may run in any order.
 */
#include "base/json_util.hpp"

#include <limits>

namespace vantrel {

namespace json = boost::json;

const json::value* json_member(const json::value& v, std::string_view key) {
    // The pointer returned leads into `v` itself, so it holds only while `v` lives and is not
    // changed. A `v` that is no object ends in null here, which spares callers a kind test of
    // their own.
    const json::object* obj = v.if_object();
    if (!obj) return nullptr;
    return obj->if_contains(key);
}

std::optional<int64_t> json_opt_i64(const json::value& v) {
    if (v.is_int64()) return v.get_int64();
    // The parser only makes uint64 values above the signed range, but a value
    // built in code may hold a small one.
    if (v.is_uint64() && v.get_uint64() <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
        return static_cast<int64_t>(v.get_uint64());
    return std::nullopt;
}

std::optional<double> json_opt_f64(const json::value& v) {
    switch (v.kind()) {
        case json::kind::double_: return v.get_double();
        // Integers beyond 2^53 in size may round: 9007199254740993 becomes 9007199254740992.
        case json::kind::int64: return static_cast<double>(v.get_int64());
        case json::kind::uint64: return static_cast<double>(v.get_uint64());
        default: return std::nullopt;
    }
}

bool json_flag(const json::value& v) { return v.is_bool() && v.get_bool(); }

int64_t json_i64_or_zero(const json::value& v, std::string_view key) {
    return json_member_i64(v, key).value_or(0);
}

std::optional<int64_t> json_member_i64(const json::value& v, std::string_view key) {
    const json::value* m = json_member(v, key);
    return m ? json_opt_i64(*m) : std::nullopt;
}

double json_f64_or(const json::value& v, std::string_view key, double fallback) {
    const json::value* m = json_member(v, key);
    if (!m) return fallback;
    return json_opt_f64(*m).value_or(fallback);
}

bool json_bool_or(const json::value& v, std::string_view key, bool fallback) {
    const json::value* m = json_member(v, key);
    return m && m->is_bool() ? m->get_bool() : fallback;
}

std::string json_string_or_empty(const json::value& v, std::string_view key) {
    const json::value* m = json_member(v, key);
    if (!m || !m->is_string()) return {};
    return std::string(m->get_string());
}

std::optional<int64_t> json_key_i64(const json::value& v) { return json_member_i64(v, "_key"); }

std::optional<std::string> json_english_name(const json::value& v) {
    const json::value* name = json_member(v, "name");
    // A plain-string name gives nothing: {"name": "Ore"} hands localized_en a string, in which
    // json_member finds no "en".
    return name ? localized_en(*name) : std::nullopt;
}

std::optional<std::string> json_text_en(const json::value& v, std::string_view key) {
    const json::value* m = json_member(v, key);
    if (!m) return std::nullopt;
    if (m->is_string()) {
        if (!m->get_string().empty()) return std::string(m->get_string());
        return std::nullopt;
    }
    const json::value* en = json_member(*m, "en");
    // {"en": ""} gives nothing here, while localized_en returns the empty string for it.
    if (en && en->is_string() && !en->get_string().empty()) return std::string(en->get_string());
    return std::nullopt;
}

std::optional<std::string> localized_en(const json::value& field) {
    const json::value* en = json_member(field, "en");
    if (en && en->is_string()) return std::string(en->get_string());
    return std::nullopt;
}

}  // namespace vantrel

/*
 * Turns a scan result row into a JSON object and back, taking either the object form or a
 * four-value array. Both forms go through `site_of`, so they accept the same types, and one
 * missing or mistyped value refuses the whole row.
 */
#include "domain/scan/site.hpp"

#include "base/json_read.hpp"

#include <boost/json.hpp>

namespace vantrel::domain::scan {

namespace json = boost::json;

namespace {

std::optional<std::string> text_of(const json::value* v) {
    if (!v || !v->is_string()) return std::nullopt;
    return std::string(v->get_string());
}

// JSON parsing keeps integers apart from real numbers, so a signal written as 100 or 100.0 must
// both end up as the same double.
std::optional<double> number_of(const json::value* v) {
    if (!v) return std::nullopt;
    if (v->is_double()) return v->get_double();
    if (v->is_int64()) return static_cast<double>(v->get_int64());
    if (v->is_uint64()) return static_cast<double>(v->get_uint64());
    return std::nullopt;
}

std::optional<Site> site_of(const json::value* id, const json::value* group, const json::value* name,
                            const json::value* signal) {
    auto i = text_of(id), g = text_of(group), n = text_of(name);
    auto s = number_of(signal);
    if (!i || !g || !n || !s) return std::nullopt;
    return Site{std::move(*i), std::move(*g), std::move(*n), *s};
}

}  // namespace

// "ABC" overlaps "ABC-123", but "ABC-1" and "ABC-2" don't. An empty text overlaps everything.
bool ids_overlap(std::string_view a, std::string_view b) { return a.starts_with(b) || b.starts_with(a); }

json::value site_to_json(const Site& site) {
    return json::object{{"id", site.id}, {"group", site.group}, {"name", site.name}, {"signal", site.signal}};
}

std::optional<Site> site_from_json(const json::value& value) {
    // `if_contains` gives null for an absent member, which the readers above treat like a wrong
    // type.
    if (const json::object* o = value.if_object())
        return site_of(o->if_contains("id"), o->if_contains("group"), o->if_contains("name"), o->if_contains("signal"));
    if (const json::array* a = value.if_array()) {
        // The size is checked first because `[]` needs an index in range.
        if (a->size() != 4) return std::nullopt;
        return site_of(&(*a)[0], &(*a)[1], &(*a)[2], &(*a)[3]);
    }
    return std::nullopt;
}

std::optional<Site> site_from_json_text(std::string_view text) {
    auto value = parse_json(text, {.reject_duplicate_keys = true});
    if (!value) return std::nullopt;
    return site_from_json(*value);
}

}  // namespace vantrel::domain::scan

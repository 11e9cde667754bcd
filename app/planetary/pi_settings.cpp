/*
 * Turns the stored "pi" value into a PiSettings one member at a time, checking each for kind and
 * range. A member that doesn't pass leaves its default standing, so parsing has no failure result.
 * System names used as keys or in the factory set are lower-cased here, and the factory test
 * relies on that. The restart lead isn't part of PiSettings, so it has its own read from the same
 * key.
 */
#include "app/planetary/pi_settings.hpp"

#include "app/planetary/pi_state.hpp"
#include "app/records/settings_values.hpp"
#include "base/ascii.hpp"
#include "base/utf8.hpp"

#include <boost/json/object.hpp>

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

namespace vantrel::app {

namespace json = boost::json;

namespace {

// Integers and fractions both count as numbers; a number in quotes is a string and reads as
// absent.
std::optional<double> number_at(const json::object& o, std::string_view key) {
    auto* v = o.if_contains(key);
    if (!v || !v->is_number()) return std::nullopt;
    return v->to_number<double>();
}

// Zero and negative numbers read as absent, so a caller's value_or supplies the default for them
// too.
std::optional<double> positive_at(const json::object& o, std::string_view key) {
    auto n = number_at(o, key);
    if (n && *n > 0) return n;
    return std::nullopt;
}

// An unsigned value above the int64 range is refused, since the cast would turn it negative. A
// number held as a double is refused as well, even a whole one such as 5.0.
std::optional<int64_t> signed_integer(const json::value& v) {
    if (v.is_int64()) return v.get_int64();
    if (v.is_uint64() && v.get_uint64() <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
        return static_cast<int64_t>(v.get_uint64());
    return std::nullopt;
}

std::vector<std::string> systems_of(const json::object& o) {
    std::vector<std::string> out;
    // An array here settles the answer even when it is empty, so a list the player has cleared
    // isn't refilled from "system".
    if (auto* list = o.if_contains("systems"); list && list->is_array()) {
        for (const auto& e : list->get_array()) {
            if (!e.is_string()) continue;
            auto name = trim_white_space(e.get_string());
            if (!name.empty()) out.emplace_back(name);
        }
        return out;
    }
    // Reached only when "systems" is missing or not an array; this form holds all names in one
    // comma-separated text.
    if (auto* older = o.if_contains("system"); older && older->is_string())
        return comma_separated_names(older->get_string());
    return out;
}

// Members in ascending byte order of their keys, so that of two keys that
// lower-case alike the later one wins whatever order they were stored in.
std::vector<const json::key_value_pair*> by_key(const json::object& o) {
    // The pointers lead into the object passed in, so they hold only while it lives and isn't
    // changed.
    std::vector<const json::key_value_pair*> members;
    members.reserve(o.size());
    for (const auto& kv : o) members.push_back(&kv);
    std::ranges::sort(members, {}, [](const json::key_value_pair* kv) { return std::string_view(kv->key()); });
    return members;
}

}  // namespace

std::vector<std::string> comma_separated_names(std::string_view text) {
    std::vector<std::string> out;
    for (;;) {
        auto comma = text.find(',');
        auto name = trim_white_space(text.substr(0, comma));
        if (!name.empty()) out.emplace_back(name);
        // This must come before the prefix is removed: npos + 1 wraps to 0, so nothing would be
        // cut and the loop would never end. "a, ,b" gives "a" and "b".
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return out;
}

PiSettings pi_settings_from_json(const json::value& stored) {
    PiSettings s;
    if (!stored.is_object()) return s;
    const json::object& o = stored.get_object();

    s.systems = systems_of(o);
    // The general figure also stands in for the other two. With only "per_head" stored as 600 all
    // three become 600; adding a "per_head_low" of 300 changes that one alone; with none stored
    // all are 400.
    auto high = positive_at(o, "per_head");
    s.per_head = high.value_or(400);
    s.per_head_low = positive_at(o, "per_head_low").or_else([&] { return high; }).value_or(400);
    s.per_head_null = positive_at(o, "per_head_null").or_else([&] { return high; }).value_or(400);

    if (auto* terms = o.if_contains("system_terms"); terms && terms->is_object()) {
        for (const auto* kv : by_key(terms->get_object())) {
            SystemTerms t;
            if (kv->value().is_object()) {
                const json::object& entry = kv->value().get_object();
                // Zero is a valid tax and is kept, while a negative one leaves the system's tax
                // unset. Percent becomes a fraction: 5 is stored as 0.05.
                if (auto tax = number_at(entry, "tax_pct"); tax && *tax >= 0) t.tax = *tax / 100;
                t.per_head = positive_at(entry, "per_head");
            }
            // The whole entry is replaced, not merged. "ABC" sorts before "abc", so the terms
            // under "abc" win and nothing of the other's remains. An entry that isn't an object
            // still gets a place, with default terms.
            s.system_terms.insert_or_assign(lower_name(kv->key()), t);
        }
    }

    if (auto* taxes = o.if_contains("planet_tax"); taxes && taxes->is_object()) {
        for (const auto* kv : by_key(taxes->get_object())) {
            auto id = parse_decimal_i64(kv->key());
            if (!id || !kv->value().is_number()) continue;
            double pct = kv->value().to_number<double>();
            if (pct >= 0) s.planet_tax.insert_or_assign(*id, pct / 100);
        }
    }

    if (auto tax = number_at(o, "tax_pct"); tax && *tax >= 0) s.tax = *tax / 100;
    // 30 days becomes 14, while zero or a negative number keeps the default of 7.
    if (auto days = positive_at(o, "visit_days")) s.visit_days = std::min(*days, 14.0);

    if (auto* factory = o.if_contains("factory_systems"); factory && factory->is_array()) {
        for (const auto& e : factory->get_array()) {
            if (!e.is_string()) continue;
            auto name = lower_name(trim_white_space(e.get_string()));
            if (!name.empty()) s.factory_systems.insert(std::move(name));
        }
    }

    if (auto* products = o.if_contains("factory_product"); products && products->is_object()) {
        for (const auto* kv : by_key(products->get_object()))
            if (auto id = signed_integer(kv->value())) s.factory_product.insert_or_assign(lower_name(kv->key()), *id);
    }
    return s;
}

PiSettings pi_settings_load() { return pi_settings_from_json(settings_get(kPiSettingsKey)); }

std::optional<double> stored_restart_lead_hours() {
    // Kept in a local because the pointers taken below lead into it.
    const boost::json::value pi = settings_get(kPiSettingsKey);
    const boost::json::object* o = pi.if_object();
    if (!o) return std::nullopt;
    const boost::json::value* hours = o->if_contains("restart_lead_hours");
    if (!hours || !hours->is_number()) return std::nullopt;
    return hours->to_number<double>();
}

// The set's transparent comparison finds a string_view without building a string.
bool is_factory_system(const PiSettings& settings, std::string_view lowered_name) {
    return settings.factory_systems.contains(lowered_name);
}

}  // namespace vantrel::app

/*
 * Converts the flip filters to and from JSON and decides which filters a request runs with. One
 * table of key and member pointer drives the writer, both stored forms and the bar's reader, so a
 * key and its place in the order are spelled once. flip_filters_from_query takes a reset first,
 * then a submitted bar, then the stored text. The last two pass through sanitize_flip_filters,
 * because the readers here check a value's type and not its range. A failed write is logged and
 * the caller still gets its filters.
 */
#include "app/market/flip_filter_setting.hpp"

#include "app/pagekit/page_cache.hpp"
#include "base/json_read.hpp"
#include "base/utf8.hpp"
#include "core/db/db.hpp"
#include "core/db/settings.hpp"
#include "core/storage/config.hpp"
#include "core/storage/logger.hpp"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/value_from.hpp>

#include <array>
#include <charconv>
#include <optional>
#include <variant>

namespace vantrel::app {
namespace {

using domain::FlipFilters;
using Field = std::variant<std::string FlipFilters::*, double FlipFilters::*, bool FlipFilters::*>;

// One filter: its key in the JSON and in the query, and a member pointer whose variant alternative
// decides which kind of value is accepted.
struct Member {
    std::string_view name;
    Field field;
};

// The stored order.
const std::array<Member, 13> kMembers{{
    {"cat", &FlipFilters::cat},
    {"min_margin", &FlipFilters::min_margin},
    {"max_margin", &FlipFilters::max_margin},
    {"min_vol", &FlipFilters::min_vol},
    {"max_price", &FlipFilters::max_price},
    {"share", &FlipFilters::share},
    {"min_day", &FlipFilters::min_day},
    {"hide_bait", &FlipFilters::hide_bait},
    {"hide_junk", &FlipFilters::hide_junk},
    {"hide_falling", &FlipFilters::hide_falling},
    {"hide_mine", &FlipFilters::hide_mine},
    {"stock_days", &FlipFilters::stock_days},
    {"wallet_cap", &FlipFilters::wallet_cap},
}};

// False when the value has the wrong JSON type for the field.
bool take(FlipFilters& f, const Field& field, const boost::json::value& v) {
    if (auto* text = std::get_if<std::string FlipFilters::*>(&field)) {
        if (!v.is_string()) return false;
        f.*(*text) = std::string(v.get_string());
    } else if (auto* flag = std::get_if<bool FlipFilters::*>(&field)) {
        if (!v.is_bool()) return false;
        f.*(*flag) = v.get_bool();
    } else {
        // is_number holds for integers as well as doubles, so a stored 5 and 5.0 read the same.
        if (!v.is_number()) return false;
        f.*std::get<double FlipFilters::*>(field) = v.to_number<double>();
    }
    return true;
}

// The words for infinity and not-a-number read too: the limits deal with them.
std::optional<double> query_number(std::string_view text) {
    text = trim_white_space(text);
    // from_chars takes no plus sign, so one is dropped first: "+5" gives 5, while "++5" still
    // starts with a plus and gives nothing.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.front() == '+') return std::nullopt;
    double d = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), d);
    // The whole text must be the number: for "5%" the parse stops at the percent sign, so there is
    // no value.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return d;
}

// A browser leaves an unticked box out of the query, so a missing flag means off, not its default.
// A missing or unreadable number keeps what f already holds: the default, or 0 for the two limits
// set below.
FlipFilters from_submitted_bar(const QueryMap& query) {
    FlipFilters f;
    // Empty margin cap and price limit mean no limit on the bar.
    f.max_margin = 0;
    f.max_price = 0;
    for (const auto& m : kMembers) {
        auto it = query.find(m.name);
        if (auto* text = std::get_if<std::string FlipFilters::*>(&m.field)) {
            f.*(*text) = it == query.end() ? std::string() : it->second;
        } else if (auto* flag = std::get_if<bool FlipFilters::*>(&m.field)) {
            f.*(*flag) = it != query.end() && it->second == "1";
        } else if (it != query.end()) {
            if (auto n = query_number(it->second)) f.*std::get<double FlipFilters::*>(m.field) = *n;
        }
    }
    return f;
}

void store(const boost::json::value& value) {
    if (!in_foreground_render()) return;
    if (auto saved = core::setting_set(core::db_path(), "flip_filters", value); !saved)
        core::log_warn("vantrel::market", "flip filters not stored: {}", saved.error().text);
}

}  // namespace

boost::json::value flip_filters_json(const FlipFilters& f) {
    boost::json::object out;
    for (const auto& m : kMembers) {
        std::visit([&](auto field) { out[m.name] = boost::json::value_from(f.*field); }, m.field);
    }
    return out;
}

FlipFilters flip_filters_from_text(std::string_view text) {
    auto parsed = parse_json(text, {.reject_duplicate_keys = true});
    if (!parsed) return {};
    FlipFilters f;
    if (parsed->is_object()) {
        // Unknown members are ignored and missing ones keep their defaults, so the `{}` that a
        // reset stores reads as all defaults. One mistyped member discards the whole object, not
        // just itself.
        const auto& obj = parsed->get_object();
        for (const auto& m : kMembers)
            if (auto* v = obj.if_contains(m.name); v && !take(f, m.field, *v)) return {};
        return f;
    }
    if (parsed->is_array()) {
        const auto& arr = parsed->get_array();
        // A shorter array fills the leading members: two values set cat and min_margin, the rest
        // stay default.
        if (arr.size() > kMembers.size()) return {};
        for (size_t i = 0; i < arr.size(); ++i)
            if (!take(f, kMembers[i].field, arr[i])) return {};
        return f;
    }
    return {};
}

FlipFilters flip_filters_from_query(const QueryMap& query) {
    if (query.contains("reset")) {
        store(boost::json::object{});
        return {};
    }
    // The bar submits its margin box even when empty, so the key's presence, not its value, marks
    // a submission.
    if (query.contains("min_margin")) {
        FlipFilters f = domain::sanitize_flip_filters(from_submitted_bar(query));
        store(flip_filters_json(f));
        return f;
    }
    auto text = core::setting_text(core::db_path(), "flip_filters");
    if (!text || !*text) return {};
    return domain::sanitize_flip_filters(flip_filters_from_text(**text));
}

}  // namespace vantrel::app

/*
 * Turns stored JSON into typed settings and posted forms back into stored JSON. The loaders fetch
 * a value and hand it to a pure converter, which starts from the struct's defaults and overrides a
 * field only when the stored member passes its check. The save functions for the "industry" and
 * "industry_slots" objects hold an edit lock, read the stored object, change the posted members
 * and write it back, so members the form doesn't touch survive. Range limits are mostly applied on
 * reading, so a stored number can lie outside the range the rest of the program sees.
 */
#include "app/industry/industry_settings.hpp"

#include "app/industry/industry_state.hpp"
#include "app/records/settings_values.hpp"
#include "base/ascii.hpp"
#include "base/json_util.hpp"
#include "core/db/db.hpp"
#include "core/db/settings.hpp"

#include <boost/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

namespace vantrel::app {
namespace {

namespace json = boost::json;

// One object under this key feeds both IndustrySettings and ProjectSettings, so a save must merge
// into it rather than replace it.
constexpr std::string_view kIndustryKey = "industry";
constexpr std::string_view kMakeKey = "industry_make";
constexpr std::string_view kSlotsKey = "industry_slots";
constexpr std::string_view kHiddenKindsKey = "industry_hidden_kinds";

// The member when it is a number of at least 0.
std::optional<double> figure(const json::value& v, std::string_view key) {
    const json::value* m = json_member(v, key);
    if (!m) return std::nullopt;
    auto f = json_opt_f64(*m);
    // Written as a negated comparison so that NaN is refused along with negatives; a plain "less
    // than 0" would let NaN through.
    if (!f || !(*f >= 0)) return std::nullopt;
    return f;
}

std::optional<std::string> text_member(const json::value& v, std::string_view key) {
    const json::value* m = json_member(v, key);
    if (!m || !m->is_string()) return std::nullopt;
    return std::string(m->get_string());
}

// The first field of the name, trimmed; the later ones don't count.
std::optional<std::string_view> first_field(const FormPairs& fields, std::string_view name) {
    for (const auto& [n, v] : fields)
        if (n == name) return ascii_trim(v);
    return std::nullopt;
}

// A decimal number as typed, an exponent allowed; one too large for a double
// reads as infinite, which the caller stores as null.
std::optional<double> posted_number(std::string_view text) {
    if (auto finite = parse_decimal_f64(text)) return finite;
    std::string_view digits = text;
    // std::from_chars takes no leading plus, so one is removed here. A second sign is refused on
    // the next line, because from_chars would accept the minus in "+-5".
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    if (digits.empty() || digits.front() == '-' || digits.front() == '+') return std::nullopt;
    double v = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    // The whole text must be used up, so "12abc" is no number. This holds for out-of-range input
    // too, since from_chars still reports where the number ended.
    if (end != digits.data() + digits.size()) return std::nullopt;
    if (ec == std::errc::result_out_of_range) {
        // Out of range either way: too large is infinite, too small is 0.
        const auto e = digits.find_first_of("eE");
        // from_chars leaves v untouched when out of range, so the sign of the exponent decides:
        // "1e400" gives infinity, "1e-400" gives 0.
        const bool tiny = e != std::string_view::npos && e + 1 < digits.size() && digits[e + 1] == '-';
        return tiny ? 0.0 : std::numeric_limits<double>::infinity();
    }
    if (ec != std::errc{}) return std::nullopt;
    return v;
}

// Whole figures stay integers in the stored text, as they were typed.
json::value number_value(double v) {
    // JSON has no infinity or NaN, so these become null.
    if (!std::isfinite(v)) return nullptr;
    // Below 9e15 a whole double is exact and fits int64_t, so the cast loses nothing: 18000.0 is
    // stored as 18000, while 0.5 stays a double.
    if (v == std::trunc(v) && std::fabs(v) < 9e15) return static_cast<int64_t>(v);
    return v;
}

json::object stored_object(const std::optional<json::value>& stored) {
    if (stored && stored->is_object()) return stored->get_object();
    return {};
}

// The stored object for an edit: a failed read fails it, since starting from
// nothing would drop every key the player saved; absent or not JSON starts empty.
std::expected<json::object, std::string> object_for_edit(std::string_view key, std::string_view what) {
    auto stored = core::setting_get(core::db_path(), key);
    if (!stored) return std::unexpected(setting_unreadable_text(what, stored.error().text));
    return stored_object(*stored);
}

}  // namespace

IndustrySettings industry_settings_from_json(const json::value& setting) {
    IndustrySettings s;
    if (auto v = figure(setting, "per_jump")) s.courier.per_jump = *v;
    // A contract carries something and may hold some collateral: 0 would divide by nothing.
    if (auto v = figure(setting, "load_m3")) s.courier.load_m3 = std::max(*v, 1.0);
    if (auto v = figure(setting, "collateral_cap")) s.courier.collateral_cap = std::max(*v, 1.0);
    // Stored as a percentage, used as a fraction: 10 becomes 0.1, 0 is raised to 0.001 and 250 is
    // cut to 1.
    if (auto v = figure(setting, "share_pct")) s.share = std::clamp(*v / 100, 0.001, 1.0);
    if (auto v = text_member(setting, "facility")) s.facility = std::move(*v);
    if (auto v = text_member(setting, "me_rig")) s.me_rig = std::move(*v);
    if (auto v = text_member(setting, "te_rig")) s.te_rig = std::move(*v);
    s.home = json_member_i64(setting, "home").value_or(0);
    // Saving accepts any integer here, so 0 or a negative id can be stored; such a value reads as
    // the default hub.
    if (auto hub = json_member_i64(setting, "buy_hub"); hub && *hub > 0) s.buy_hub = *hub;
    if (auto v = figure(setting, "own_per_m3")) s.own_per_m3 = *v;
    if (auto v = figure(setting, "structure_tax_pct")) s.structure_tax = std::clamp(*v / 100, 0.0, 0.5);
    return s;
}

IndustrySettings load_industry_settings() {
    auto stored = core::setting_get(core::db_path(), kIndustryKey);
    // The outer test is a failed read, the inner one an absent setting. Both give defaults here,
    // whereas an edit must tell them apart.
    if (!stored || !*stored) return IndustrySettings{};
    return industry_settings_from_json(**stored);
}

ProjectSettings project_settings_from_json(const json::value& setting) {
    ProjectSettings p;
    // The match is exact; any other text, or none, leaves MakeRule::Owned.
    if (auto rule = text_member(setting, "make_rule")) {
        if (*rule == "all") p.make_rule = MakeRule::All;
        if (*rule == "none") p.make_rule = MakeRule::None;
    }
    if (const json::value* hours = json_member(setting, "job_hours"))
        if (auto h = json_opt_f64(*hours); h && *h >= 1) p.job_hours = std::min(*h, 720.0);
    if (const json::value* me = json_member(setting, "me_unowned"))
        if (auto m = json_opt_f64(*me)) p.me_unowned = static_cast<int32_t>(std::clamp(std::isnan(*m) ? 0 : *m, 0.0, 10.0));
    return p;
}

ProjectSettings read_project_settings() { return project_settings_from_json(settings_get(kIndustryKey)); }

MakeFilters make_filters_from_json(const json::value& setting) {
    MakeFilters f;
    if (auto v = figure(setting, "min_margin_pct")) f.min_margin = std::min(*v, 100.0) / 100;
    if (auto v = figure(setting, "min_daily")) f.min_daily = *v;
    // Clamping before the cast keeps the value within what uint32_t can hold: 3 gives 5, 1000
    // gives 250, and a missing or negative figure gives 25.
    f.shown = static_cast<uint32_t>(std::clamp(figure(setting, "shown").value_or(25), 5.0, 250.0));
    return f;
}

MakeFilters load_make_filters() { return make_filters_from_json(settings_get(kMakeKey)); }

SlotSettings slot_settings_from_json(const json::value& setting) {
    SlotSettings s;
    if (auto v = figure(setting, "bp_max")) s.bp_max = *v;
    if (const json::value* skip = json_member(setting, "skip"); skip && skip->is_array())
        for (const auto& e : skip->get_array())
            if (e.is_string()) s.skip.emplace_back(e.get_string());
    return s;
}

SlotSettings load_slot_settings() { return slot_settings_from_json(settings_get(kSlotsKey)); }

std::set<std::string, std::less<>> hidden_kinds_from_value(const json::value& setting) {
    std::set<std::string, std::less<>> kinds;
    if (!setting.is_array()) return kinds;
    for (const auto& e : setting.get_array())
        if (e.is_string()) kinds.emplace(e.get_string());
    return kinds;
}

std::set<std::string, std::less<>> load_hidden_kinds() { return hidden_kinds_from_value(settings_get(kHiddenKindsKey)); }

std::vector<std::string> hidden_kinds_from_form(const FormPairs& fields) {
    // Collected in a pass of its own, so a "show" field counts even when it comes after its "all"
    // field. The views point into fields, which outlives the set.
    std::set<std::string_view> shown;
    for (const auto& [n, v] : fields)
        if (n == "show") shown.insert(v);
    std::vector<std::string> hidden;
    for (const auto& [n, v] : fields)
        if (n == "all" && !shown.contains(v)) hidden.push_back(v);
    return hidden;
}

std::expected<std::string, std::string> save_industry_settings(const FormPairs& fields) {
    {
        // Held from the read to the write, so that another edit taking the same lock can't slip
        // between them and be overwritten. The block ends the lock before the worker is started.
        auto lock = setting_edit_lock(kIndustryKey);
        auto object = object_for_edit(kIndustryKey, "industry settings");
        if (!object) return std::unexpected(std::move(object.error()));
        json::object& o = *object;
        // Automatic (0) and anything that isn't a station id is no build station.
        if (auto home = parse_decimal_i64(first_field(fields, "home").value_or("")); home && *home >= 1)
            o["home"] = *home;
        else
            o.erase("home");
        if (auto hub = parse_decimal_i64(first_field(fields, "buy_hub").value_or(""))) o["buy_hub"] = *hub;
        // An empty or missing choice keeps the stored one, unlike the build station above, which
        // is erased.
        for (std::string_view key : {"facility", "me_rig", "te_rig", "make_rule"})
            if (auto v = first_field(fields, key); v && !v->empty()) o[key] = *v;
        for (std::string_view key : {"per_jump", "load_m3", "collateral_cap", "own_per_m3", "share_pct",
                                     "structure_tax_pct", "job_hours", "me_unowned"})
            if (auto v = posted_number(first_field(fields, key).value_or("")); v && *v >= 0) o[key] = number_value(*v);
        if (auto saved = settings_set(kIndustryKey, o); !saved) return std::unexpected(db_error_text(saved.error()));
    }
    (void)ensure_industry_worker();
    return std::string(kIndustrySavedText);
}

std::expected<std::string, std::string> save_make_bar(const FormPairs& fields) {
    auto number = [&](std::string_view key) { return parse_decimal_f64(first_field(fields, key).value_or("")); };
    auto at_least_zero = [](std::optional<double> v, double fallback) { return v && *v >= 0 ? *v : fallback; };
    // Only the slots object is read and merged, so only its key is locked; the filters object is
    // built whole from the form.
    auto lock = setting_edit_lock(kSlotsKey);
    // Read before the first write, so an unreadable store changes nothing at all.
    auto slots = object_for_edit(kSlotsKey, "Make bar settings");
    if (!slots) return std::unexpected(std::move(slots.error()));

    json::object make;
    // A blank or negative entry falls back to the same default the reader uses, here 8 percent, so
    // clearing a box resets it.
    make["min_margin_pct"] = number_value(std::min(at_least_zero(number("min_margin_pct"), 8), 100.0));
    make["min_daily"] = number_value(at_least_zero(number("min_daily"), 10));
    make["shown"] = number_value(std::clamp(at_least_zero(number("shown"), 25), 5.0, 250.0));
    if (auto saved = settings_set(kMakeKey, make); !saved) return std::unexpected(db_error_text(saved.error()));

    // The form gives the cap in millions: 50 is stored as 50000000. Without a usable number the
    // stored cap stays.
    if (auto cap = number("bp_max_m"); cap && *cap >= 0) (*slots)["bp_max"] = number_value(*cap * 1'000'000);
    // Without the "skip" member the reader returns an empty list, so no pilot is left out. Any
    // other value keeps the stored list.
    if (first_field(fields, "all_pilots") == "1") slots->erase("skip");
    if (auto saved = settings_set(kSlotsKey, *slots); !saved) return std::unexpected(db_error_text(saved.error()));
    return std::string(kMakeBarSavedText);
}

Status save_hidden_kinds(const FormPairs& fields) {
    json::array kinds;
    // The stored list is replaced, not merged, so a kind stays hidden only if the form posts it
    // again as "all" without a matching "show".
    for (auto& kind : hidden_kinds_from_form(fields)) kinds.emplace_back(kind);
    if (auto saved = settings_set(kHiddenKindsKey, kinds); !saved) return fail(db_error_text(saved.error()));
    return ok();
}

}  // namespace vantrel::app

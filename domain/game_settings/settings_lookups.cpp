/*
 * Finds values in a decoded settings tree by walking text keys, unwrapping stamped pairs and
 * turning stored numbers into whole ones. The pointers and references handed out point into the
 * caller's tree, so they last only as long as that tree stays alive and unchanged. The Local
 * window lookup is built from these pieces: its six place numbers are required, while the
 * minimized flag, list width and condensed flag fall back to defaults.
 */
#include "domain/game_settings/settings_lookups.hpp"

#include <cmath>
#include <limits>

namespace vantrel::domain::game_settings {

namespace {

bool is_sequence(const SettingsValue& v) { return v.is(SettingsKind::List) || v.is(SettingsKind::Tuple); }

// An Int other than 0 or a true Bool.
bool is_set(const SettingsValue& v) {
    return (v.is(SettingsKind::Int) && v.integer != 0) || (v.is(SettingsKind::Bool) && v.boolean);
}

bool non_empty_dict(const SettingsValue* v) { return v && v->is(SettingsKind::Dict) && !v->entries.empty(); }

}  // namespace

const SettingsValue* settings_dict_get(const SettingsValue& value, std::string_view key) {
    if (!value.is(SettingsKind::Dict)) return nullptr;
    for (const SettingsEntry& e : value.entries)
        if (e.key.is(SettingsKind::Text) && e.key.text == key) return &e.value;
    return nullptr;
}

// The test is on shape alone: (stamp, dict) gives the dict, but a plain pair such as (5, 7) also
// gives 7. Anything else comes back as itself, so it can be called on values with or without a
// stamp.
const SettingsValue& stored_value(const SettingsValue& value) {
    if (value.is(SettingsKind::Tuple) && value.items.size() == 2 && value.items[0].is(SettingsKind::Int))
        return value.items[1];
    return value;
}

std::optional<int64_t> whole_integer(const SettingsValue& value) {
    switch (value.kind) {
        case SettingsKind::Bool: return value.boolean ? 1 : 0;
        case SettingsKind::Int: return value.integer;
        case SettingsKind::Float: {
            const double d = value.real;
            if (std::isnan(d)) return 0;
            constexpr double top = 0x1p63;   // the first value past the range
            // The largest int64_t has no exact double, so the bound is 2^63 itself. Converting a
            // double outside the range is undefined in C++, so both ends are clamped before the
            // cast; 2.9 gives 2 and -2.9 gives -2.
            if (d >= top) return std::numeric_limits<int64_t>::max();
            if (d <= -top) return std::numeric_limits<int64_t>::min();
            return static_cast<int64_t>(d);
        }
        default: return std::nullopt;
    }
}

std::optional<double> whole_number(const SettingsValue& value) {
    const auto n = whole_integer(value);
    if (!n) return std::nullopt;
    // Beyond 2^53 a double can't hold each integer, so large values may be rounded here.
    return static_cast<double>(*n);
}

std::optional<double> list_item_number(std::span<const SettingsValue> items, size_t index) {
    return whole_number(items[index]);
}

// Only the places dict, the minimized dict and the two `ui` values are unwrapped from a stamp;
// `windows`, `ui` and the window's own entry are used as they stand.
std::optional<SavedLocalWindow> local_userlist_settings(const SettingsValue& top) {
    if (!top.is(SettingsKind::Dict)) return std::nullopt;
    const SettingsValue* windows = settings_dict_get(top, "windows");
    if (!non_empty_dict(windows)) return std::nullopt;
    const SettingsValue* places = settings_dict_get(*windows, "windowSizesAndPositions_1");
    if (!places) return std::nullopt;
    places = &stored_value(*places);
    if (!non_empty_dict(places)) return std::nullopt;
    const SettingsValue* local = settings_dict_get(*places, "chatchannel_local");
    if (!local || !is_sequence(*local) || local->items.size() < 6) return std::nullopt;

    double n[6];
    // One item that isn't a number drops the whole record; items after the sixth are ignored.
    for (size_t i = 0; i < 6; ++i) {
        const auto v = list_item_number(local->items, i);
        if (!v) return std::nullopt;
        n[i] = *v;
    }
    SavedLocalWindow s{n[0], n[1], n[2], n[3], n[4], n[5], kDefaultUserListWidth, false, SavedLocalState::shown};

    // From here on nothing can fail: a missing or unusable entry leaves the window shown, the
    // width at its default and condensed false.
    if (const SettingsValue* minimized = settings_dict_get(*windows, "minimizedWindows")) {
        const SettingsValue& m = stored_value(*minimized);
        if (non_empty_dict(&m))
            if (const SettingsValue* flag = settings_dict_get(m, "chatchannel_local"); flag && is_set(*flag))
                s.state = SavedLocalState::minimized;
    }
    if (const SettingsValue* ui = settings_dict_get(top, "ui")) {
        if (const SettingsValue* width = settings_dict_get(*ui, "chatchannel_local_userlistwidth"))
            s.list_width = whole_number(stored_value(*width)).value_or(kDefaultUserListWidth);
        if (const SettingsValue* condensed = settings_dict_get(*ui, "chatCondensedUserList_local"))
            s.condensed = is_set(stored_value(*condensed));
    }
    return s;
}

}  // namespace vantrel::domain::game_settings

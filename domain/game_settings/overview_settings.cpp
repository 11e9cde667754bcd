/*
 * Builds, reads and extends the overview settings held in one section of a settings tree.
 * build_overview_settings returns the full setup as a list of updates, merging into the player's
 * dictionaries where entries are carried over and replacing the rest. check_overview_presets uses
 * the two readers to find groups absent from the installed presets, and add_groups_to_presets
 * turns its result into updates for the same section. None of these change the section they are
 * given; section_with_updates applies updates to a copy. Values are written as (stamp, value)
 * pairs, which the readers unwrap first.
 */
#include "domain/game_settings/overview_settings.hpp"

#include "base/ascii.hpp"
#include "domain/game_settings/settings_lookups.hpp"

#include <algorithm>

namespace vantrel::domain::game_settings {

namespace {

using V = SettingsValue;

constexpr std::string_view kPresetsKey = "overviewProfilePresets";
constexpr std::string_view kUnsavedPresetsKey = "overviewProfilePresets_notSaved";
constexpr std::string_view kTabsKey = "tabsettings_new";
constexpr std::string_view kGroupsKey = "groups";
// The key of a tab's label and the first half of one kind of blink key are string table entries,
// not texts, and are recognised by these indexes.
constexpr uint8_t kTabLabelEntry = 52;
constexpr uint8_t kBlinkEntry = 29;
// The first number free after the program's own tabs, which take 0 to 3. A fifth own tab would
// collide with it.
constexpr int64_t kScanTab = 4;
// Sorts tabs whose key isn't a number behind those numbered below 99.
constexpr int64_t kUnnumberedTab = 99;

// Written as it stands for both flags and backgrounds. Its sequence is the setting itself, so it
// must not be sorted.
const std::vector<int64_t> kFlagOrder = {13, 44, 52, 68, 11, 12, 14, 15, 16, 45, 49, 19,
                                         18, 51, 50, 9,  53, 10, 66, 17, 48, 21, 20};
const std::vector<int64_t> kBlinkingStates = {13, 44, 52, 68, 51, 50, 9, 19};
// The states own_state_colours gives a colour to; background_states turns the background on for
// each.
const std::vector<int64_t> kBackgroundStates = {11, 12, 14, 15, 16, 45, 49, 13, 44,
                                                19, 51, 18, 52, 9,  53, 50, 10, 21};

// A top-level setting stands for the second item of an (Int stamp, value)
// pair; a Tuple of any other length stands for nothing.
const V* unwrapped(const V* value) {
    // Null passes through, so a failed lookup can be handed straight in. A value that isn't a
    // Tuple stands for itself.
    if (!value || !value->is(SettingsKind::Tuple)) return value;
    if (value->items.size() != 2) return nullptr;
    return &stored_value(*value);
}

const V* top_setting(const V& section, std::string_view key) { return unwrapped(settings_dict_get(section, key)); }

bool is_dict(const V* v) { return v && v->is(SettingsKind::Dict); }
bool non_empty_dict(const V* v) { return is_dict(v) && !v->entries.empty(); }

// The player's entries of a setting this one keeps, as a copy to change.
V carried_dict(const V& section, std::string_view key) {
    // A setting that is absent or isn't a Dict starts out empty. The clone keeps later edits away
    // from the caller's section.
    const V* existing = top_setting(section, key);
    return is_dict(existing) ? clone_value(*existing) : V::dict({});
}

// Builds the pair that unwrapped takes apart.
V stamped(int64_t stamp, V value) { return V::tuple({V::of_int(stamp), std::move(value)}); }

// Replaces the value of the first equal key in place, so the entry keeps its position, or appends
// a new entry. Keys are compared as whole values, which lets the Tuple keys of colours and blinks
// work as well as texts.
void dict_upsert(V& dict, V key, V value) {
    for (SettingsEntry& e : dict.entries) {
        if (values_equal(e.key, key)) {
            e.value = std::move(value);
            return;
        }
    }
    dict.entries.push_back({std::move(key), std::move(value)});
}

// The pointer leads into the dictionary's own entries and holds only until entries are added to or
// removed from it.
V* dict_text_entry(V& dict, std::string_view key) {
    for (SettingsEntry& e : dict.entries)
        if (e.key.is(SettingsKind::Text) && e.key.text == key) return &e.value;
    return nullptr;
}

V int_list(std::span<const int64_t> numbers) {
    std::vector<V> items;
    items.reserve(numbers.size());
    for (int64_t n : numbers) items.push_back(V::of_int(n));
    return V::list(std::move(items));
}

V text_list(std::span<const std::string_view> texts) {
    std::vector<V> items;
    for (std::string_view t : texts) items.push_back(V::of_text(std::string(t)));
    return V::list(std::move(items));
}

V text_key(std::string_view text) { return V::of_text(std::string(text)); }

// The numbers of a List or Tuple (Bool, Int and Float items), others skipped.
std::set<int64_t> number_set_of_values(const V& value) {
    std::set<int64_t> out;
    if (!value.is(SettingsKind::List) && !value.is(SettingsKind::Tuple)) return out;
    // The kind test must come first, because the result of whole_integer is dereferenced without a
    // check.
    for (const V& item : value.items)
        if (item.is(SettingsKind::Bool) || item.is(SettingsKind::Int) || item.is(SettingsKind::Float))
            out.insert(*whole_integer(item));
    return out;
}

V preset_value(const OverviewPreset& p) {
    return V::dict({{text_key("filteredStates"), int_list(p.filtered_states)},
                    {text_key("groups"), int_list(p.groups)},
                    {text_key("alwaysShownStates"), int_list(p.always_shown_states)}});
}

V tab_value(const OwnOverviewTab& tab) {
    // The colour's six digits follow 0xff, so 4c8dff is written as 0xff4c8dff. When the tabs are
    // read back, strip_markup reduces the label to its bare text.
    std::string label = "<color=0xff";
    label += tab.colour;
    label += "><b>";
    label += tab.label;
    label += "</b></color>";
    return V::dict({{V::string_entry(kTabLabelEntry), V::of_text(std::move(label))},
                    {text_key("color"), V::none()},
                    {text_key("overview"), text_key(tab.preset)},
                    {text_key("bracket"), text_key(kSpacePresetName)},
                    {text_key("showNone"), V::of_bool(false)},
                    {text_key("showAll"), V::of_bool(false)},
                    {text_key("showSpecials"), V::of_bool(false)},
                    {text_key("tabColumns"), text_list(tab.columns)},
                    {text_key("tabColumnOrder"), text_list(overview_column_order())}});
}

// The player's first tab whose preset names a scan: the D-scan tab stays.
const V* scan_tab(const V& section) {
    const V* tabs = top_setting(section, kTabsKey);
    if (!is_dict(tabs)) return nullptr;
    for (const SettingsEntry& e : tabs->entries) {
        if (!non_empty_dict(&e.value)) continue;
        const V* preset = settings_dict_get(e.value, "overview");
        // Goes by the preset's name in any letter case, not by the tab's label. The first match in
        // stored order wins, whatever its number.
        if (preset && preset->is(SettingsKind::Text) && ascii_lower(preset->text).find("scan") != std::string::npos)
            return &e.value;
    }
    return nullptr;
}

// Starts from an empty dictionary, so of the player's tabs only the scan tab survives. It is
// renumbered on the way: one stored under 7 comes back under 4.
V new_tabs(const V& section) {
    V tabs = V::dict({});
    int64_t number = 0;
    for (const OwnOverviewTab& tab : own_overview_tabs()) tabs.entries.push_back({V::of_int(number++), tab_value(tab)});
    if (const V* scan = scan_tab(section)) tabs.entries.push_back({V::of_int(kScanTab), clone_value(*scan)});
    return tabs;
}

V state_colours(const V& section) {
    V colours = carried_dict(section, "stateColors");
    // Keys are pairs of "background" and the state. Colours the player gave to states outside the
    // table stay as they were.
    for (const StateColour& c : own_state_colours())
        dict_upsert(colours, V::tuple({text_key("background"), V::of_int(c.state)}), state_colour_value(c.colour));
    return colours;
}

V state_blinks(const V& section) {
    V blinks = carried_dict(section, "stateBlinks");
    for (int64_t state : kBlinkingStates) {
        // Each state gets two entries, one under the string table key and one under "background",
        // so the eight states make sixteen upserts. Other blink entries are kept.
        dict_upsert(blinks, V::tuple({V::string_entry(kBlinkEntry), V::of_int(state)}), V::of_bool(true));
        dict_upsert(blinks, V::tuple({text_key("background"), V::of_int(state)}), V::of_bool(true));
    }
    return blinks;
}

V background_states(const V& section) {
    std::set<int64_t> states;
    if (const V* existing = settings_dict_get(section, "backgroundStates2"))
        states = number_set_of_values(stored_value(*existing));
    // Adds to the player's own states instead of replacing them. The set drops repeats and makes
    // the written list ascending.
    states.insert(kBackgroundStates.begin(), kBackgroundStates.end());
    return int_list(std::vector<int64_t>(states.begin(), states.end()));
}

bool is_own_preset_key(const V& key) {
    return key.is(SettingsKind::Text) && std::ranges::find(kOverviewPresetNames, key.text) != kOverviewPresetNames.end();
}

int64_t tab_number(const V& key) {
    switch (key.kind) {
        case SettingsKind::Bool:
        case SettingsKind::Int:
        case SettingsKind::Float: return *whole_integer(key);
        default: return kUnnumberedTab;
    }
}

// Gives null when the dictionary is null, of another kind or empty, so callers can pass a lookup's
// result without testing it.
const V* preset_in(const V* presets, std::string_view name) {
    if (!non_empty_dict(presets)) return nullptr;
    return settings_dict_get(*presets, name);
}

}  // namespace

std::vector<OverviewUpdate> build_overview_settings(const SettingsValue& section, std::span<const GroupRecord> groups,
                                                    int64_t stamp) {
    V presets = carried_dict(section, kPresetsKey);
    // A preset already stored under one of the own names is replaced whole, including groups the
    // player added to it; presets under other names are untouched.
    for (const OverviewPreset& p : own_overview_presets(groups)) dict_upsert(presets, V::of_text(p.name), preset_value(p));

    V unsaved = carried_dict(section, kUnsavedPresetsKey);
    // overview_presets_from_settings looks among the unsaved presets first, so an old copy left
    // here would hide the preset just written.
    std::erase_if(unsaved.entries, [](const SettingsEntry& e) { return is_own_preset_key(e.key); });

    std::vector<OverviewUpdate> updates;
    // All updates of one call carry the same stamp.
    const auto add = [&](std::string_view key, V value) {
        updates.push_back({std::string(key), stamped(stamp, std::move(value))});
    };
    add(kPresetsKey, std::move(presets));
    add(kUnsavedPresetsKey, std::move(unsaved));
    add(kTabsKey, new_tabs(section));
    add("activeOverviewPreset", text_key(kPvePresetName));
    add("stateColors", state_colours(section));
    add("flagOrder2", int_list(kFlagOrder));
    add("backgroundOrder2", int_list(kFlagOrder));
    add("stateBlinks", state_blinks(section));
    add("backgroundStates2", background_states(section));
    return updates;
}

std::vector<OverviewTab> read_overview_tabs(const SettingsValue& section) {
    const V* tabs = top_setting(section, kTabsKey);
    if (!is_dict(tabs)) return {};
    std::vector<const SettingsEntry*> order;
    for (const SettingsEntry& e : tabs->entries) order.push_back(&e);
    // Sorts pointers, so no tab is copied. Stored keys 10, 2 and a text come out as 2, 10 and the
    // text; being stable, the sort keeps the stored order among equal numbers, such as several
    // unnumbered tabs.
    std::ranges::stable_sort(order, {}, [](const SettingsEntry* e) { return tab_number(e->key); });

    std::vector<OverviewTab> out;
    for (const SettingsEntry* e : order) {
        OverviewTab tab;
        // A tab that isn't a Dict still yields an entry with empty fields, so the result has as
        // many tabs as are stored.
        if (e->value.is(SettingsKind::Dict)) {
            for (const SettingsEntry& field : e->value.entries) {
                // The label's key is no text, so the fields are searched by index. The search ends
                // at the first such key even when its value isn't a text, which leaves the label
                // empty.
                if (field.key.is(SettingsKind::StringTableEntry) && field.key.string_index == kTabLabelEntry) {
                    if (field.value.is(SettingsKind::Text)) tab.label = strip_markup(field.value.text);
                    break;
                }
            }
            if (const V* preset = settings_dict_get(e->value, "overview"); preset && preset->is(SettingsKind::Text))
                tab.preset = preset->text;
            if (const V* bracket = settings_dict_get(e->value, "bracket"); bracket && bracket->is(SettingsKind::Text))
                tab.bracket = bracket->text;
        }
        out.push_back(std::move(tab));
    }
    return out;
}

std::optional<std::set<int64_t>> overview_presets_from_settings(const SettingsValue& section, std::string_view name) {
    const V* preset = preset_in(top_setting(section, kUnsavedPresetsKey), name);
    // The saved presets are tried only when no unsaved one has this name. An unsaved preset that
    // is found but lacks groups gives nullopt and doesn't fall back. An empty set, by contrast,
    // means the groups entry is there but holds no numbers.
    if (!preset) preset = preset_in(top_setting(section, kPresetsKey), name);
    if (!non_empty_dict(preset)) return std::nullopt;
    const V* groups = settings_dict_get(*preset, kGroupsKey);
    if (!groups) return std::nullopt;
    return number_set_of_values(*groups);
}

PresetCheck check_overview_presets(const SettingsValue& section, std::span<const GroupRecord> groups,
                                   const PresetSkipMap& skip) {
    PresetCheck check;
    const std::vector<OverviewTab> tabs = read_overview_tabs(section);
    // Only the lowest-numbered tab decides this. The search for missing groups below runs either
    // way, so the missing list alone doesn't mean the setup is installed.
    check.installed = !tabs.empty() && tabs.front().preset == kPvePresetName;
    // A lasting empty set, so that skip_set can refer to it when a preset has nothing to skip.
    static const std::set<int64_t> kNone;
    for (const OverviewPreset& p : own_overview_presets(groups)) {
        const auto installed = overview_presets_from_settings(section, p.name);
        // A preset that can't be read from the section is passed over, not reported as missing all
        // its groups.
        if (!installed) continue;
        const auto skipped = skip.find(p.name);
        const std::set<int64_t>& skip_set = skipped == skip.end() ? kNone : skipped->second;
        std::vector<int64_t> missing;
        // With rule groups 6, 7 and 9, of which 6 is installed and 9 is skipped, only 7 is
        // missing. The ids stay ascending, as in the preset.
        for (int64_t id : p.groups)
            if (!installed->contains(id) && !skip_set.contains(id)) missing.push_back(id);
        if (!missing.empty()) check.missing.emplace_back(p.name, std::move(missing));
    }
    return check;
}

// Counts per preset: a group missing from two presets adds two.
size_t missing_group_count(const PresetCheck& check) {
    size_t n = 0;
    for (const auto& [name, ids] : check.missing) n += ids.size();
    return n;
}

std::vector<OverviewUpdate> add_groups_to_presets(const SettingsValue& section, const PresetCheck& check,
                                                  int64_t stamp) {
    std::vector<OverviewUpdate> updates;
    if (!check.installed || check.missing.empty()) return updates;
    // Saved and unsaved copies are extended separately. Since reading prefers the unsaved copy,
    // extending only the saved one would leave the next check reporting the same groups.
    for (std::string_view key : {kPresetsKey, kUnsavedPresetsKey}) {
        V presets = carried_dict(section, key);
        bool found = false;
        for (const auto& [name, missing] : check.missing) {
            V* preset = dict_text_entry(presets, name);
            if (!preset || !preset->is(SettingsKind::Dict)) continue;
            std::set<int64_t> ids;
            if (const V* current = settings_dict_get(*preset, kGroupsKey)) ids = number_set_of_values(*current);
            // Merges with what is stored, so groups the player added remain: 6 and 9 with 7
            // missing become 6, 7 and 9. The preset's other fields aren't touched.
            ids.insert(missing.begin(), missing.end());
            dict_upsert(*preset, text_key(kGroupsKey), int_list(std::vector<int64_t>(ids.begin(), ids.end())));
            found = true;
        }
        // A dictionary that holds none of the presets concerned gets no update, so it isn't
        // restamped.
        if (found) updates.push_back({std::string(key), stamped(stamp, std::move(presets))});
    }
    return updates;
}

SettingsValue section_with_updates(const SettingsValue& section, std::span<const OverviewUpdate> updates) {
    // Anything but a Dict is replaced by an empty one, so the result is always a Dict.
    V out = section.is(SettingsKind::Dict) ? clone_value(section) : V::dict({});
    for (const OverviewUpdate& u : updates) {
        // Updates apply in order, and an added key can be found by the next one; of two updates
        // with the same key, the later wins. Values are cloned, which leaves the list usable
        // afterwards.
        if (V* existing = dict_text_entry(out, u.key)) {
            *existing = clone_value(u.value);
        } else {
            out.entries.push_back({text_key(u.key), clone_value(u.value)});
        }
    }
    return out;
}

}  // namespace vantrel::domain::game_settings

/*
 * Turns the decoded settings tree into a map of window placements by walking from the top
 * dictionary to the two window tables and joining them on the window id. The positions table
 * decides which windows appear; the stacks table only adds to them.
 */
#include "domain/game_settings/window_layout.hpp"

#include "domain/game_settings/settings_lookups.hpp"

#include <vector>

namespace vantrel::domain::game_settings {

WindowLayout extract_window_layout(const SettingsValue& top) {
    WindowLayout layout;
    const SettingsValue* windows = settings_dict_get(top, "windows");
    if (!windows || !windows->is(SettingsKind::Dict)) return layout;
    const SettingsValue* stacks = settings_dict_get(*windows, "stacksWindows");
    const SettingsValue* places = settings_dict_get(*windows, "windowSizesAndPositions_1");
    if (!places) return layout;
    // Tested for null before the dereference, as a missing stacks table is allowed and just leaves
    // each placement without a stack.
    if (stacks) stacks = &stored_value(*stacks);
    places = &stored_value(*places);
    if (!places->is(SettingsKind::Dict)) return layout;

    for (const SettingsEntry& e : places->entries) {
        if (!e.key.is(SettingsKind::Text)) continue;
        if (!e.value.is(SettingsKind::List) && !e.value.is(SettingsKind::Tuple)) continue;
        std::vector<double> n;
        // Skipped items close the gap: (none, 10, 20, 300, 200, 1920, 1080) gives left 10 and
        // ref_height 1080. Numbers after the sixth are ignored.
        for (const SettingsValue& item : e.value.items) {
            if (item.is(SettingsKind::Int)) n.push_back(static_cast<double>(item.integer));
            else if (item.is(SettingsKind::Float)) n.push_back(item.real);
        }
        if (n.size() < 6) continue;
        WindowPlacement p{std::nullopt, n[0], n[1], n[2], n[3], n[4], n[5]};
        if (stacks && stacks->is(SettingsKind::Dict))
            if (const SettingsValue* s = settings_dict_get(*stacks, e.key.text); s && s->is(SettingsKind::Text))
                p.stack = s->text;
        // A window id that occurs twice keeps its last usable entry.
        layout.insert_or_assign(e.key.text, std::move(p));
    }
    return layout;
}

}  // namespace vantrel::domain::game_settings

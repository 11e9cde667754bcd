/*
 * Binds the settings' key texts to numbered desktop-wide grabs and turns a press back into a
 * client window to bring forward. Registration records in state.hotkeys what each id means, and
 * the press handler looks the id up there, so changed key settings take effect only once
 * registration runs again.
 */
#include "app/previews/preview_hotkeys.hpp"

#include "app/previews/preview_layout.hpp"
#include "app/previews/preview_shared.hpp"
#include "base/utf8.hpp"
#include "domain/previews/preview_hotkeys.hpp"

#include <algorithm>

namespace vantrel::app {

namespace geo = domain::previews;

namespace {

// step is 1 or -1 for the cycle keys and 0 for a pilot's own key, the one case where row_key is
// filled.
struct Wanted {
    std::string text;
    int step = 0;
    std::string row_key;
};

}  // namespace

void register_preview_hotkeys(PreviewState& state) {
    // Old grabs go first: the ids start over below, so a leftover grab would share its id with a
    // new one.
    for (const PreviewHotkey& held : state.hotkeys) state.display.ungrab_hotkey(held.id);
    state.hotkeys.clear();

    std::vector<Wanted> wanted{{state.settings.next_key, 1, {}}, {state.settings.prev_key, -1, {}}};
    for (const auto& [row_key, text] : state.settings.keys) wanted.push_back({text, 0, row_key});

    std::vector<std::string> taken;
    int32_t id = kPreviewHotkeyIdBase;
    for (const Wanted& w : wanted) {
        if (trim_white_space(w.text).empty()) continue;
        auto parsed = geo::parse_hotkey(w.text);
        if (!parsed) {
            taken.push_back(w.text);
            continue;
        }
        ++id;
        if (state.display.grab_hotkey(id, {parsed->modifiers, parsed->key}))
            state.hotkeys.push_back({id, w.step, w.row_key});
        else
            taken.push_back(w.text);
    }
    // Set even when empty, which clears the texts of an earlier registration.
    preview_taken_hotkeys().set(std::move(taken));
}

void on_preview_hotkey(PreviewState& state, int32_t id) {
    auto key = std::ranges::find(state.hotkeys, id, &PreviewHotkey::id);
    if (key == state.hotkeys.end()) return;
    if (key->step == 0) {
        auto it = std::ranges::find_if(state.previews, [&](const ClientPreview& p) { return preview_row_key(p) == key->row_key; });
        if (it != state.previews.end()) switch_to_client(state, it->client_window);
        return;
    }
    // Clients at the character selection are not part of the cycle.
    std::vector<X11Window> named;
    for (size_t i : sorted_preview_indices(state))
        if (!state.previews[i].pilot.empty()) named.push_back(state.previews[i].client_window);
    // Stays empty when no client is active or the active one has no pilot name; the cycle rule
    // then gets no starting point.
    std::optional<size_t> active;
    if (state.active_window)
        if (auto it = std::ranges::find(named, *state.active_window); it != named.end())
            active = static_cast<size_t>(it - named.begin());
    if (auto target = geo::cycle_target(named.size(), active, key->step)) switch_to_client(state, named[*target]);
}

}  // namespace vantrel::app

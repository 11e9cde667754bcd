/*
 * Works out the previews' order, merges the thread's settings into the stored ones and publishes
 * the flags. The order is a list of positions in `previews`, which itself stays as it is, so the
 * result holds only until that list changes.
 */
#include "app/previews/preview_state.hpp"

#include "app/previews/preview_shared.hpp"
#include "core/storage/logger.hpp"

#include <algorithm>
#include <numeric>

namespace vantrel::app {

std::string preview_row_key(const ClientPreview& preview) {
    return platform::game_clients::preview_key(preview.pilot, preview.process_id);
}

std::vector<size_t> sorted_preview_indices(const PreviewState& state) {
    std::vector<domain::previews::ClientSortKey> keys;
    for (const auto& p : state.previews)
        keys.push_back(domain::previews::client_sort_key(p.pilot, p.process_id, state.strip_index));
    std::vector<size_t> order(state.previews.size());
    std::iota(order.begin(), order.end(), size_t{0});
    // Compares positions by their keys: keys C, A, B give the order 1, 2, 0.
    std::ranges::stable_sort(order, [&](size_t a, size_t b) { return keys[a] < keys[b]; });
    return order;
}

void save_preview_state(const PreviewState& state) {
    // Read afresh because the page may have saved since the thread took its copy, whose older
    // opacity or keys would otherwise overwrite the new ones. Another field the thread changes
    // needs a line here too.
    Settings stored = load_preview_settings();
    stored.pos = state.settings.pos;
    stored.width = state.settings.width;
    stored.hidden = state.settings.hidden;
    stored.layout = state.settings.layout;
    stored.strip_dir = state.settings.strip_dir;
    stored.strip_pos = state.settings.strip_pos;
    if (auto saved = store_preview_settings(stored); !saved)
        core::log_warn(kPreviewsTarget, "previews: couldn't save settings: {}", saved.error().text);
}

void publish_preview_flags(const PreviewState& state) {
    std::vector<PreviewFlag> flags;
    for (const auto& p : state.previews) flags.push_back({preview_row_key(p), p.is_active, p.shown});
    preview_flags().set(std::move(flags));
}

}  // namespace vantrel::app

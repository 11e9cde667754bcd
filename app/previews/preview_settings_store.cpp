/*
 * Reads and writes the settings as one record under a single key, and makes the strip order by
 * handing the saved order and the characters' names to the domain code. Both order functions take
 * the same path and differ only in what an unreadable characters file gives.
 */
#include "app/previews/preview_settings_store.hpp"

#include "app/records/settings_values.hpp"
#include "core/db/db.hpp"
#include "core/db/settings.hpp"
#include "core/storage/character_store.hpp"
#include "core/storage/config.hpp"

namespace vantrel::app {

namespace previews = domain::previews;

Settings load_preview_settings() {
    auto stored = core::setting_get(core::db_path(), previews::kPreviewSettingsKey);
    // The caller gets a usable record either way and can't tell defaults from stored values.
    if (!stored) return Settings{};
    return previews::settings_from_value(*stored);
}

Status store_preview_settings(const Settings& settings) {
    return settings_set(previews::kPreviewSettingsKey, previews::settings_to_value(settings));
}

Result<std::vector<std::string>> pilot_strip_order_checked(std::span<const std::string> order) {
    // Asked every 2 seconds: the shared decoded file, not a store of its own.
    auto characters = core::read_characters_cached(core::config()->characters_file);
    if (!characters) return fail(characters.error().text());
    std::vector<std::string> names;
    for (const core::Character* c : core::list_character_refs(**characters)) names.push_back(c->name);
    return previews::strip_order(order, names);
}

std::vector<std::string> pilot_strip_order(std::span<const std::string> order) {
    return pilot_strip_order_checked(order).value_or(std::vector<std::string>{});
}

}  // namespace vantrel::app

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
    if (!stored) return Settings{};
    return previews::settings_from_value(*stored);
}

Status store_preview_settings(const Settings& settings) {
    return settings_set(previews::kPreviewSettingsKey, previews::settings_to_value(settings));
}

std::vector<std::string> pilot_strip_order(std::span<const std::string> order) {
    std::vector<std::string> names;
    // Asked every 2 seconds: the shared decoded file, not a store of its own.
    if (auto characters = core::read_characters_cached(core::config()->characters_file))
        for (const core::Character* c : core::list_character_refs(**characters)) names.push_back(c->name);
    return previews::strip_order(order, names);
}

}  // namespace vantrel::app

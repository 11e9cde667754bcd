#include "app/records/settings_values.hpp"

#include "base/json_text.hpp"
#include "core/db/db.hpp"
#include "core/db/settings.hpp"

#include <fmt/format.h>

#include <map>
#include <memory>
#include <mutex>

namespace vantrel::app {

namespace json = boost::json;

namespace {

// One lock per key that was ever edited; the few record keys keep the map small.
std::mutex& edit_lock(std::string_view key) {
    static std::mutex map_lock;
    static auto* locks = new std::map<std::string, std::unique_ptr<std::mutex>, std::less<>>;
    std::scoped_lock lock(map_lock);
    auto it = locks->find(key);
    if (it == locks->end()) it = locks->emplace(std::string(key), std::make_unique<std::mutex>()).first;
    return *it->second;
}

}  // namespace

json::value settings_get(std::string_view key) {
    auto stored = core::setting_get(core::db_path(), key);
    if (!stored || !*stored) return nullptr;
    return std::move(**stored);
}

Status settings_set(std::string_view key, const json::value& value) {
    const auto file = core::db_path();
    // A stored text that reads back to the same value is left alone: no write, and
    // no change for the page cache to hear of.
    if (auto stored = core::setting_get(file, key); stored && *stored && json_compact(**stored) == json_compact(value))
        return ok();
    return core::setting_set(file, key, value);
}

std::string setting_unreadable_text(std::string_view what, std::string_view why) {
    return fmt::format("Couldn't read the saved {}: {}. Nothing was changed.", what, why);
}

std::string setting_wrong_form_text(std::string_view what) {
    return fmt::format("The saved {} aren't in a form Vantrel can read. Nothing was changed.", what);
}

Status edit_setting(std::string_view key, std::string_view what, const SettingChange& change) {
    std::scoped_lock lock(edit_lock(key));
    auto stored = core::setting_get_as(core::db_path(), key);
    if (!stored) return fail(setting_unreadable_text(what, stored.error()));
    json::value next = TRY(change(*stored));
    return settings_set(key, next);
}

}  // namespace vantrel::app

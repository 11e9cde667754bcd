#include "app/records/settings_values.hpp"

#include "base/json_text.hpp"
#include "core/db/db.hpp"
#include "core/db/settings.hpp"

#include <fmt/format.h>

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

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

// A copy whose objects hold their members in ascending byte order of the key.
json::value sorted_members(const json::value& v) {
    if (v.is_array()) {
        json::array out;
        out.reserve(v.get_array().size());
        for (const auto& e : v.get_array()) out.push_back(sorted_members(e));
        return out;
    }
    if (!v.is_object()) return v;
    std::vector<const json::key_value_pair*> members;
    for (const auto& kv : v.get_object()) members.push_back(&kv);
    std::ranges::sort(members, {}, [](const json::key_value_pair* kv) { return std::string_view(kv->key()); });
    json::object out;
    out.reserve(members.size());
    for (const auto* kv : members) out.emplace(kv->key(), sorted_members(kv->value()));
    return out;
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
    // Sorted keys make one value one text, whatever order its members were built in.
    const json::value next = sorted_members(value);
    if (auto stored = core::setting_get(file, key); stored && *stored && json_compact(sorted_members(**stored)) == json_compact(next))
        return ok();
    return core::setting_set(file, key, next);
}

std::string db_error_text(Error error) { return std::move(error.text); }

std::unique_lock<std::mutex> setting_edit_lock(std::string_view key) { return std::unique_lock(edit_lock(key)); }

std::string setting_unreadable_text(std::string_view what, std::string_view why) {
    return fmt::format("Couldn't read the saved {}: {}. Nothing was changed.", what, why);
}

std::string setting_wrong_form_text(std::string_view what) {
    return fmt::format("The saved {} aren't in a form Vantrel can read. Nothing was changed.", what);
}

Status edit_setting(std::string_view key, std::string_view what, const SettingChange& change) {
    auto lock = setting_edit_lock(key);
    auto stored = core::setting_get_as(core::db_path(), key);
    if (!stored) return fail(setting_unreadable_text(what, stored.error()));
    json::value next = TRY(change(*stored));
    return settings_set(key, next);
}

}  // namespace vantrel::app

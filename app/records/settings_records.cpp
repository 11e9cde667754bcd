/*
 * Builds the next version of three JSON records from the stored one or from a posted form.
 * edit_staples and bookmarks_remove pass a lambda to edit_setting, which holds the key's lock
 * while it reads the record, calls the lambda and stores the result; a lambda that fails ends the
 * edit before the store. staples_update and plex_vault_from_form only compute a value and touch no
 * storage.
 */
#include "app/records/settings_records.hpp"

#include "app/pagekit/fragments.hpp"
#include "app/records/settings_values.hpp"
#include "base/json_util.hpp"

#include <fmt/format.h>

namespace vantrel::app {

namespace json = boost::json;

namespace {

constexpr std::string_view kStaplesWords = "staples";
constexpr std::string_view kBookmarksWords = "bookmarks";
constexpr std::string_view kVaultPrefix = "vault:";

}  // namespace

json::object staples_update(const json::value& current, int64_t type_id, std::optional<std::string_view> name,
                            double now) {
    json::object out;
    // edit_staples refuses other non-objects beforehand, so through it only an absent or null
    // record starts from empty here.
    if (const json::object* o = current.if_object()) out = *o;
    const std::string key = fmt::format("{}", type_id);
    if (name)
        out[key] = json::object{{"name", *name}, {"added", now}};
    else
        out.erase(key);
    return out;
}

Status edit_staples(int64_t type_id, std::optional<std::string_view> name, double now) {
    return edit_setting(kStaplesKey, kStaplesWords,
                        [&](const std::optional<json::value>& stored) -> Result<json::value> {
                            // A stored null is what a never-stored record reads as elsewhere.
                            if (stored && !stored->is_object() && !stored->is_null())
                                return fail(setting_wrong_form_text(kStaplesWords));
                            return staples_update(stored ? *stored : json::value(), type_id, name, now);
                        });
}

Status bookmarks_remove(int64_t location_id) {
    return edit_setting(kBookmarksKey, kBookmarksWords,
                        [&](const std::optional<json::value>& stored) -> Result<json::value> {
                            json::array kept;
                            // An absent or null list becomes an empty array, which edit_setting
                            // then stores.
                            if (!stored || stored->is_null()) return kept;
                            const json::array* list = stored->if_array();
                            if (!list) return fail(setting_wrong_form_text(kBookmarksWords));
                            for (const json::value& element : *list) {
                                const json::value* id = json_member(element, "location_id");
                                // An element without an integer location_id never equals the id,
                                // so entries that can't be read survive the removal.
                                if (id && json_opt_i64(*id) == location_id) continue;
                                kept.push_back(element);
                            }
                            return kept;
                        });
}

json::object plex_vault_from_form(const FormPairs& pairs) {
    json::object out;
    for (const auto& [field, value] : pairs) {
        // The size test drops a bare "vault:" field, which names no item.
        if (!field.starts_with(kVaultPrefix) || field.size() == kVaultPrefix.size()) continue;
        auto count = parse_form_int(strip_spaces_and_commas(value));
        if (!count) continue;
        // "1,500" is stored as 1500 and "-3" as 0. A later field for the same item overwrites the
        // earlier one.
        out[field.substr(kVaultPrefix.size())] = *count < 0 ? 0 : *count;
    }
    return out;
}

}  // namespace vantrel::app

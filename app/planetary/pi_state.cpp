#include "app/planetary/pi_state.hpp"

#include "base/json_read.hpp"
#include "core/db/db.hpp"
#include "core/db/settings.hpp"

#include <boost/json/object.hpp>

namespace vantrel::app {

namespace json = boost::json;

Result<json::value> pi_setting_for_edit(std::string_view key) {
    auto stored = TRY(core::setting_text(core::db_path(), key));
    const bool choices = key == kPiSettingsKey;
    if (!stored) return choices ? json::value(json::object()) : json::value(nullptr);
    auto value = parse_json(*stored, {.reject_duplicate_keys = !choices});
    if (choices) {
        if (!value || !value->is_object()) return fail(std::string(kPiSettingsUnreadableText));
        return std::move(*value);
    }
    if (!value) return json::value(nullptr);
    return std::move(*value);
}

}  // namespace vantrel::app

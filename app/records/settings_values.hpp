// One setting of the user database as a JSON value, for the pages and bodies that
// keep their choices in the settings table: settings_get and settings_set, and
// edit_setting, the read-change-store of a record with one edit of a key at a time.
// Feature pages, the form-action bodies and the shared record edits call these.
#pragma once
#include "base/result.hpp"

#include <boost/json/value.hpp>

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::app {

// The stored value; null when the key is absent, its text isn't JSON or the
// database can't be read. Never the start of an edit: it can't tell those apart.
boost::json::value settings_get(std::string_view key);

// Stores the value's compact text (object keys in ascending byte order) under
// the key, unless that is already the stored value. The storage error as the failure.
Status settings_set(std::string_view key, const boost::json::value& value);

// The failure's own text, for the page or job that shows a database error.
std::string db_error_text(Error error);

// Held across a read-change-store of the key that doesn't go through
// edit_setting; the same lock edit_setting takes.
std::unique_lock<std::mutex> setting_edit_lock(std::string_view key);

// What the saved `what` ("staples") could not be read as, for the edit's failure.
std::string setting_unreadable_text(std::string_view what, std::string_view why);
std::string setting_wrong_form_text(std::string_view what);

// Gives the new value from the stored one (nothing when the key is absent), or
// fails, and then nothing is stored.
using SettingChange = std::function<Result<boost::json::value>(const std::optional<boost::json::value>& stored)>;

// Reads the key (a failed read or a text that isn't JSON fails the edit with
// setting_unreadable_text), applies the change and stores its result. Edits of
// one key wait for each other, so two edits arriving together both land.
Status edit_setting(std::string_view key, std::string_view what, const SettingChange& change);

}  // namespace vantrel::app

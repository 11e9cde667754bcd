// The settings table of the user database: each value is kept as the compact
// JSON text of a JSON value. Pages and jobs read and write their choices here;
// the dashboard installs the change hook to learn when a stored value changed.
#pragma once
#include "base/result.hpp"

#include <boost/json/value.hpp>

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::core {

namespace fs = std::filesystem;

// The stored value; nothing when there is no row or the stored text isn't JSON.
Result<std::optional<boost::json::value>> setting_get(const fs::path& db_file, std::string_view key);

// The same, with every failure as its text (a stored text that isn't JSON is one).
std::expected<std::optional<boost::json::value>, std::string> setting_get_as(const fs::path& db_file,
                                                                             std::string_view key);

// The stored text as it is, for readers that must see a value's exact form.
Result<std::optional<std::string>> setting_text(const fs::path& db_file, std::string_view key);

// Stores the value (always written); the hook hears of it when the text changed.
Status setting_set(const fs::path& db_file, std::string_view key, const boost::json::value& value);

using SettingHook = std::function<void(std::string_view key)>;

// Installs the process's one change hook; the first installation wins.
void on_setting_change(SettingHook hook);

}  // namespace vantrel::core

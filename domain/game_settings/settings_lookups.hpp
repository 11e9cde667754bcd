// Small read-only lookups over a decoded settings tree: a dictionary entry by
// text key, a stored number as a whole number, and the saved place of the
// Local chat window (its LocalUserList record is the Local watch's
// SavedLocalWindow). None of them fails: what isn't found gives nothing. The
// Local watch, the Local check and the game-settings pages call them.
#pragma once
#include "domain/game_settings/settings_value.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace vantrel::domain::game_settings {

// The value of the first entry of a Dict whose key is a Text equal to `key`
// byte for byte; none for anything else.
const SettingsValue* settings_dict_get(const SettingsValue& value, std::string_view key);

// A Tuple of exactly two items whose first is an Int stands for its second item.
const SettingsValue& stored_value(const SettingsValue& value);

// Bool as 0 or 1, Int as it is, Float cut toward zero into the 64-bit range
// (NaN as 0); none for other kinds. whole_number gives the same as a double.
std::optional<int64_t> whole_integer(const SettingsValue& value);
std::optional<double> whole_number(const SettingsValue& value);
// The whole number of items[index]; the caller keeps index below the length.
std::optional<double> list_item_number(std::span<const SettingsValue> items, size_t index);

enum class SavedLocalState : uint8_t { shown = 0, minimized = 1, not_saved = 2 };

// Where the game saved the Local window, in its own units.
struct SavedLocalWindow {
    double left = 0, top = 0, width = 0, height = 0;   // whole numbers
    double area_width = 0, area_height = 0;            // what the four refer to
    double list_width = 130;                           // the member list's width
    bool condensed = false;                            // read, not used by the watch
    SavedLocalState state = SavedLocalState::not_saved;

    bool operator==(const SavedLocalWindow&) const = default;
};

inline constexpr double kDefaultUserListWidth = 130;

// The saved Local window of a character's settings (state shown or
// minimized); none when `windows`, `windowSizesAndPositions_1` or a
// `chatchannel_local` entry of six whole numbers is missing.
std::optional<SavedLocalWindow> local_userlist_settings(const SettingsValue& top);

}  // namespace vantrel::domain::game_settings

// The settings table of the test home's user database as stored text, for tests
// that must see exactly what was (or was not) written: raw reads and writes, and
// a table that can't be read while a BrokenSettingsTable lives (or only can't be
// read, while a SettingReadsFail lives).
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::test {

// The stored text of the key, or nothing when there is no row.
std::optional<std::string> raw_setting(std::string_view key);
// Stores the text as it is, JSON or not.
void put_raw_setting(std::string_view key, std::string_view text);

// Renames the settings table away so that every read and write of a setting
// fails; the rows come back untouched when the object goes.
class BrokenSettingsTable {
public:
    BrokenSettingsTable();
    ~BrokenSettingsTable();
    BrokenSettingsTable(const BrokenSettingsTable&) = delete;
    BrokenSettingsTable& operator=(const BrokenSettingsTable&) = delete;
};

// Makes every read of a setting fail while writes still land, as when a read
// meets a busy database, until the object goes: only such a store shows that a
// failed read is never saved over.
class SettingReadsFail {
public:
    SettingReadsFail();
    ~SettingReadsFail();
    SettingReadsFail(const SettingReadsFail&) = delete;
    SettingReadsFail& operator=(const SettingReadsFail&) = delete;
};

}  // namespace vantrel::test

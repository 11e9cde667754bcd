// The settings table of the test home's user database as stored text, for tests
// that must see exactly what was (or was not) written: raw reads and writes, and
// a table that can't be read while a BrokenSettingsTable lives.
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

}  // namespace vantrel::test

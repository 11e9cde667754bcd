// Game client settings files made by the tests: a SettingsValue tree written
// in the file format by the program's encoder (no shared objects), the settings tree that holds a saved
// Local window, and the file put into a profile folder of a settings root that
// LOCALAPPDATA points at.
#pragma once
#include "domain/game_settings/settings_value.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::test {

using domain::game_settings::SettingsEntry;
using domain::game_settings::SettingsValue;

// "~", a shared count of 0, then the value's opcodes.
std::string encode_settings_file(const SettingsValue& top);
// A hand-made file: "~", the table's count, the stream, the table.
std::vector<uint8_t> settings_file_bytes(const std::vector<uint8_t>& stream, const std::vector<uint32_t>& table = {});

// Text key -> value entries of a Dict, in order.
SettingsValue settings_dict(std::vector<std::pair<std::string, SettingsValue>> entries);
// A list of integers.
SettingsValue settings_numbers(const std::vector<int64_t>& numbers);

// The bulk of a large generated file, one group `g` of it: nine options, each of
// four nested settings (a number, a float and a text) and a flag. For benchmarks.
SettingsValue bulk_settings_group(int g);

struct SavedLocalFixture {
    std::vector<int64_t> place;   // left, top, width, height, area width, area height
    std::optional<int64_t> list_width;
    bool minimized = false;
};
// {"windows": {"windowSizesAndPositions_1": {"chatchannel_local": [...]}, "minimizedWindows": ...},
//  "ui": {"chatchannel_local_userlistwidth": ...}}
SettingsValue local_settings_tree(const SavedLocalFixture& local);

// Writes {LOCALAPPDATA}/CCP/EVE/{installation}/{profile}/core_char_{id}.dat and gives its path.
std::filesystem::path write_char_settings(const std::filesystem::path& local_app_data, int64_t character_id,
                                          const std::string& bytes, const std::string& profile = "settings_Default",
                                          const std::string& installation = "c_eve_sharedcache_tq_tranquility");

}  // namespace vantrel::test

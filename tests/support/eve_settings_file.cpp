/*
 * Builds settings trees and turns them into file bytes for the tests. A tree from
 * local_settings_tree or bulk_settings_group is made of nested settings_dict calls;
 * encode_settings_file turns such a tree into bytes, and write_char_settings puts bytes where a
 * profile keeps a character's file. settings_file_bytes skips the encoder, so a test can lay out a
 * stream and table of its own.
 */
#include "tests/support/eve_settings_file.hpp"

#include "domain/game_settings/settings_encoder.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

namespace vantrel::test {

std::string encode_settings_file(const SettingsValue& top) {
    // 0x7E is "~"; the four zero bytes are the shared count.
    std::vector<uint8_t> out = {0x7E, 0, 0, 0, 0};
    // An encoder error marks the running test as failed but does not stop it: the bytes written so
    // far are still returned.
    if (auto done = domain::game_settings::encode_value(top, out); !done) ADD_FAILURE() << done.error().text;
    return std::string(out.begin(), out.end());
}

std::vector<uint8_t> settings_file_bytes(const std::vector<uint8_t>& stream, const std::vector<uint32_t>& table) {
    std::vector<uint8_t> out = {0x7E};
    const auto put = [&](uint32_t v) {
        // Lowest byte first, whatever the machine's own order: 0x01020304 is written as 04 03 02
        // 01.
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    // The count goes before the stream, though the table itself comes after it.
    put(static_cast<uint32_t>(table.size()));
    out.insert(out.end(), stream.begin(), stream.end());
    for (uint32_t slot : table) put(slot);
    return out;
}

SettingsValue settings_dict(std::vector<std::pair<std::string, SettingsValue>> entries) {
    std::vector<SettingsEntry> out;
    // Entries keep their order, and a repeated key is kept twice.
    for (auto& [key, value] : entries) out.push_back({SettingsValue::of_text(key), std::move(value)});
    return SettingsValue::dict(std::move(out));
}

SettingsValue settings_numbers(const std::vector<int64_t>& numbers) {
    std::vector<SettingsValue> items;
    for (int64_t n : numbers) items.push_back(SettingsValue::of_int(n));
    return SettingsValue::list(std::move(items));
}

// The content depends on g alone, so each run gives the same tree. For g = 2, option_3 and
// setting_1 the value is 2031, the scale 1.25 and the label "group 2 item 3". Within a group the
// values add at most 83 to g * 1000, so groups do not share any.
SettingsValue bulk_settings_group(int g) {
    std::vector<std::pair<std::string, SettingsValue>> options;
    for (int i = 0; i < 9; ++i) {
        std::vector<std::pair<std::string, SettingsValue>> inner;
        for (int j = 0; j < 4; ++j)
            inner.push_back({"setting_" + std::to_string(j),
                             settings_dict({{"value", SettingsValue::of_int(g * 1000 + i * 10 + j)},
                                            {"scale", SettingsValue::of_float(0.25 * (i + j + 1))},
                                            {"label", SettingsValue::of_text("group " + std::to_string(g) + " item " +
                                                                             std::to_string(i))}})});
        inner.push_back({"enabled", SettingsValue::of_bool(i % 2 == 0)});
        options.push_back({"option_" + std::to_string(i), settings_dict(std::move(inner))});
    }
    return settings_dict(std::move(options));
}

SettingsValue local_settings_tree(const SavedLocalFixture& local) {
    std::vector<std::pair<std::string, SettingsValue>> windows = {
        {"windowSizesAndPositions_1", settings_dict({{"chatchannel_local", settings_numbers(local.place)}})}};
    // A window that is not minimized has no "minimizedWindows" key at all, rather than a false
    // one; "ui" is likewise left out without a list width.
    if (local.minimized)
        windows.push_back({"minimizedWindows", settings_dict({{"chatchannel_local", SettingsValue::of_bool(true)}})});
    std::vector<std::pair<std::string, SettingsValue>> top = {{"windows", settings_dict(std::move(windows))}};
    if (local.list_width)
        top.push_back({"ui", settings_dict({{"chatchannel_local_userlistwidth", SettingsValue::of_int(*local.list_width)}})});
    return settings_dict(std::move(top));
}

std::filesystem::path write_char_settings(const std::filesystem::path& local_app_data, int64_t character_id,
                                          const std::string& bytes, const std::string& profile,
                                          const std::string& installation) {
    const auto folder = local_app_data / "CCP" / "EVE" / installation / profile;
    // Folders that already exist are no error, so several characters can share one profile.
    std::filesystem::create_directories(folder);
    const auto path = folder / ("core_char_" + std::to_string(character_id) + ".dat");
    write_file(path, bytes);
    return path;
}

}  // namespace vantrel::test

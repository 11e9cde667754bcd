#include "tests/support/eve_settings_file.hpp"

#include "tests/support/temp_home.hpp"

#include <bit>
#include <cstring>
#include <limits>

namespace vantrel::test {

namespace {

using domain::game_settings::SettingsKind;

void put_le(std::string& out, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}

void put_size(std::string& out, size_t n) {
    if (n < 0xFF) {
        out.push_back(static_cast<char>(n));
    } else {
        out.push_back(static_cast<char>(0xFF));
        put_le(out, n, 4);
    }
}

void encode(std::string& out, const SettingsValue& v) {
    switch (v.kind) {
        case SettingsKind::None: out.push_back(0x01); return;
        case SettingsKind::Bool: out.push_back(v.boolean ? 0x1F : 0x20); return;
        case SettingsKind::Int:
            if (v.integer >= std::numeric_limits<int32_t>::min() && v.integer <= std::numeric_limits<int32_t>::max()) {
                out.push_back(0x04);
                put_le(out, static_cast<uint64_t>(v.integer), 4);
            } else {
                out.push_back(0x03);
                put_le(out, static_cast<uint64_t>(v.integer), 8);
            }
            return;
        case SettingsKind::Float:
            out.push_back(0x0A);
            put_le(out, std::bit_cast<uint64_t>(v.real), 8);
            return;
        case SettingsKind::Text:
            out.push_back(0x2E);
            put_size(out, v.text.size());
            out += v.text;
            return;
        case SettingsKind::Bytes:
            out.push_back(0x0D);
            put_size(out, v.text.size());
            out += v.text;
            return;
        case SettingsKind::List:
        case SettingsKind::Tuple:
            out.push_back(v.is(SettingsKind::List) ? 0x15 : 0x14);
            put_size(out, v.items.size());
            for (const auto& item : v.items) encode(out, item);
            return;
        case SettingsKind::Dict:
            out.push_back(0x16);
            put_size(out, v.entries.size());
            for (const auto& e : v.entries) {
                encode(out, e.value);
                encode(out, e.key);
            }
            return;
        case SettingsKind::Instance:
            out.push_back(0x22);
            encode(out, v.items.empty() ? SettingsValue::none() : v.items[0]);
            for (size_t i = 1; i < v.items.size(); ++i) encode(out, v.items[i]);
            out.push_back(0x2D);
            out.push_back(0x2D);
            return;
        case SettingsKind::StringTableEntry:
            out.push_back(0x11);
            out.push_back(static_cast<char>(v.string_index));
            return;
    }
}

}  // namespace

std::string encode_settings_file(const SettingsValue& top) {
    std::string out = "~";
    put_le(out, 0, 4);
    encode(out, top);
    return out;
}

SettingsValue settings_dict(std::vector<std::pair<std::string, SettingsValue>> entries) {
    std::vector<SettingsEntry> out;
    for (auto& [key, value] : entries) out.push_back({SettingsValue::of_text(key), std::move(value)});
    return SettingsValue::dict(std::move(out));
}

SettingsValue settings_numbers(const std::vector<int64_t>& numbers) {
    std::vector<SettingsValue> items;
    for (int64_t n : numbers) items.push_back(SettingsValue::of_int(n));
    return SettingsValue::list(std::move(items));
}

SettingsValue local_settings_tree(const SavedLocalFixture& local) {
    std::vector<std::pair<std::string, SettingsValue>> windows = {
        {"windowSizesAndPositions_1", settings_dict({{"chatchannel_local", settings_numbers(local.place)}})}};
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
    std::filesystem::create_directories(folder);
    const auto path = folder / ("core_char_" + std::to_string(character_id) + ".dat");
    write_file(path, bytes);
    return path;
}

}  // namespace vantrel::test

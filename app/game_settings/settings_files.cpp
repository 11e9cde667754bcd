/*
 * Finds the client's settings files by walking folders and judging names, and compares them by
 * modification time. The search runs from the root through the installations to the profile
 * folders, and char_settings_path and settings_folder_in_use both work from that one ordered list,
 * so its order decides their ties. Building and parsing file names share the same prefix and
 * extension, so a name made here reads back to its id. Nothing is cached, and a folder or file
 * that can't be read counts as absent instead of raising an error.
 */
#include "app/game_settings/settings_files.hpp"

#include "app/game_settings/settings_clock.hpp"
#include "app/localwatch/picture_files.hpp"
#include "app/sync/overview_applied.hpp"
#include "base/utf8.hpp"
#include "platform/user_folders.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <string>
#include <system_error>

#include <sys/stat.h>

namespace vantrel::app {

namespace {

constexpr std::string_view kInstallationSuffix = "_tranquility";
constexpr std::string_view kProfilePrefix = "settings_";
constexpr std::string_view kDefaultProfile = "settings_Default";
constexpr std::string_view kSettingsExtension = ".dat";
// Copies players keep beside the real profile: never searched.
constexpr std::array<std::string_view, 4> kSetAsideWords = {"backup", "copy", "old", "before"};

// Judges the name before touching the disk. The set-aside words match anywhere in the lower-cased
// name, so "settings_Main_Backup2" is refused for its "backup". The name has to be valid UTF-8
// before it is lower-cased.
bool is_profile_folder(const fs::path& path) {
    const std::string name = path.filename().native();
    if (!is_valid_utf8(name) || name.size() < kProfilePrefix.size() || !name.starts_with(kProfilePrefix)) return false;
    const std::string lower = unicode_lower(name);
    for (std::string_view word : kSetAsideWords)
        if (lower.find(word) != std::string::npos) return false;
    std::error_code ec;
    return fs::is_directory(path, ec);
}

std::optional<fs::file_time_type> write_time(const fs::path& path) {
    std::error_code ec;
    const auto t = fs::last_write_time(path, ec);
    if (ec) return std::nullopt;
    return t;
}

}  // namespace

std::vector<fs::path> folder_entries(const fs::path& folder) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return {};
    return dir_entry_paths(std::move(it));
}

std::optional<fs::path> settings_root() {
    const auto local = platform::game_local_app_data_dir();
    if (!local) return std::nullopt;
    return *local / "CCP" / "EVE";
}

std::vector<fs::path> settings_profile_folders() {
    const auto root = settings_root();
    if (!root) return {};
    std::vector<fs::path> out;
    for (const fs::path& installation : folder_entries(*root)) {
        if (!utf8_lossy(installation.filename().native()).ends_with(kInstallationSuffix)) continue;
        for (fs::path& entry : folder_entries(installation))
            if (is_profile_folder(entry)) out.push_back(std::move(entry));
    }
    // The order matters to callers that let the later folder win a tie: with the default profile
    // last, it wins over a named profile written at the same instant. The stable form keeps the
    // listing order within both groups.
    std::stable_partition(out.begin(), out.end(),
                          [](const fs::path& p) { return p.filename().native() != kDefaultProfile; });
    return out;
}

std::optional<int64_t> settings_file_id(const fs::path& path, std::string_view prefix) {
    const std::string name = path.filename().native();
    // Requires at least one character between prefix and extension, which also keeps the length
    // subtraction below from wrapping around.
    if (name.size() <= prefix.size() + kSettingsExtension.size() || !name.starts_with(prefix) ||
        !name.ends_with(kSettingsExtension))
        return std::nullopt;
    std::string_view number(name);
    number = number.substr(prefix.size(), number.size() - prefix.size() - kSettingsExtension.size());
    std::string_view digits = number;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
    // Checked after one sign is taken off, so "+-5" is refused here; otherwise dropping the plus
    // below would leave "-5", which from_chars accepts.
    if (digits.empty() || !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    if (number.front() == '+') number.remove_prefix(1);   // from_chars takes a "-" only
    int64_t id = 0;
    const auto [end, err] = std::from_chars(number.data(), number.data() + number.size(), id);
    // All-digit text can still be too large: 9223372036854775808 is one past the signed 64-bit
    // range and gives none, not a clipped id.
    if (err != std::errc() || end != number.data() + number.size()) return std::nullopt;
    return id;
}

std::string settings_file_name(std::string_view prefix, int64_t id) {
    return std::string(prefix) + std::to_string(id) + std::string(kSettingsExtension);
}

std::optional<fs::path> char_settings_path(int64_t character_id) {
    const std::string name = settings_file_name(kCharSettingsPrefix, character_id);
    std::optional<fs::path> chosen;
    std::optional<fs::file_time_type> chosen_time;
    for (const fs::path& folder : settings_profile_folders()) {
        fs::path candidate = folder / name;
        std::error_code ec;
        if (!fs::is_regular_file(candidate, ec)) continue;
        const auto time = write_time(candidate);
        if (chosen) {
            // Equal times don't count as older, so the later folder replaces the earlier one. With
            // times 100, unreadable and 100 in three folders, the first is chosen, the second
            // skipped and the third wins.
            const bool older = (time && chosen_time && *time < *chosen_time) || (!time && chosen_time);
            if (older) continue;
        }
        chosen = std::move(candidate);
        chosen_time = time;
    }
    return chosen;
}

std::optional<uint64_t> settings_file_time(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    // Worked out in signed numbers so that times before 1970 come out right: one second before it,
    // tv_sec is -1 and the result is 116444735990000000.
    const int64_t ticks = static_cast<int64_t>(st.st_mtim.tv_sec) * static_cast<int64_t>(kFiletimeTicksPerSecond) +
                          st.st_mtim.tv_nsec / 100 + static_cast<int64_t>(kFiletimeAt1970);
    if (ticks < 0) return std::nullopt;   // before 1601: no Windows file time
    return static_cast<uint64_t>(ticks);
}

std::optional<fs::path> settings_folder_in_use() { return newest_settings_folder(settings_profile_folders()); }

std::vector<std::string> account_file_pilots(const fs::path& folder, uint64_t account_file_time,
                                             std::span<const core::Character> characters) {
    std::vector<std::string> names;
    for (const fs::path& entry : folder_entries(folder)) {
        const auto id = settings_file_id(entry, kCharSettingsPrefix);
        if (!id) continue;
        // Files of characters the program doesn't know are passed over, since there is no name to
        // give for them.
        const auto pilot = std::ranges::find(characters, *id, &core::Character::character_id);
        if (pilot == characters.end()) continue;
        const auto time = settings_file_time(entry);
        if (!time) continue;
        // The times are unsigned, so the smaller is taken from the larger; the other way round
        // would wrap to a huge distance.
        const uint64_t apart = *time > account_file_time ? *time - account_file_time : account_file_time - *time;
        // The division drops the fraction: 60.9 seconds apart counts as 60 and matches, 61.0
        // doesn't.
        if (apart / kFiletimeTicksPerSecond < kSameLoginSeconds) names.push_back(pilot->name);
    }
    return names;
}

}  // namespace vantrel::app

/*
 * Builds the surroundings the game-settings tests work in: a LOCALAPPDATA folder with one profile,
 * a process scan with a chosen answer, and an encoded sample account file. Constructing
 * GameSettingsHome installs its scan for the whole process and the destructor puts the former one
 * back; in between, tests steer the answer through the shared scan object. overview_account_file()
 * only returns bytes, which write_account() can store under the name account_path() gives.
 */
#include "tests/support/game_settings_home.hpp"

#include "tests/support/eve_settings_file.hpp"

namespace vantrel::test {

using V = SettingsValue;

// The failing flag wins over the client count. With clients = 2 the answer has three entries: pid
// 1, which isn't the game, then pids 100 and 101.
Result<std::vector<platform::RunningProcess>> FixedProcessScan::running() {
    if (failing) return fail("no process list here");
    std::vector<platform::RunningProcess> out = {{1, "systemd", "/sbin/init"}};
    for (size_t i = 0; i < clients; ++i)
        out.push_back({static_cast<uint32_t>(100 + i), "wine64-preloade", "C:\\EVE\\bin\\exefile.exe"});
    return out;
}

// scan is declared before previous_scan_, so it already exists when this initialiser installs it.
GameSettingsHome::GameSettingsHome() : previous_scan_(platform::set_process_scan(scan)) {
    home.set_env("LOCALAPPDATA", local.string());
    fs::create_directories(profile);
}

GameSettingsHome::~GameSettingsHome() { platform::set_process_scan(previous_scan_); }

fs::path GameSettingsHome::account_path(int64_t user_id) const {
    return profile / ("core_user_" + std::to_string(user_id) + ".dat");
}

fs::path GameSettingsHome::write_account(int64_t user_id, std::string_view bytes) {
    const fs::path path = account_path(user_id);
    write_file(path, bytes);
    return path;
}

std::string overview_account_file() {
    const auto stamped = [](V value) { return V::tuple({V::of_int(133'000'000'000'000'000), std::move(value)}); };
    // Tab 0 names the preset defined below; tab 1 names one that the presets entry doesn't hold.
    const V tabs = V::dict({
        {V::of_int(0), V::dict({{V::string_entry(52), V::of_text("<b>Mine</b>")},
                                {V::of_text("overview"), V::of_text("My preset")}})},
        {V::of_int(1), V::dict({{V::string_entry(52), V::of_text("Scan")},
                                {V::of_text("overview"), V::of_text("Deep Scan")}})},
    });
    const V presets = settings_dict({{"My preset", settings_dict({{"groups", settings_numbers({25})}})}});
    const V colours = V::dict({{V::tuple({V::of_text("background"), V::of_int(7)}),
                                V::tuple({V::of_float(0.5), V::of_float(0.5), V::of_float(0.5), V::of_float(1.0)})}});
    const V overview = settings_dict({{"tabsettings_new", stamped(tabs)},
                                      {"overviewProfilePresets", stamped(presets)},
                                      {"stateColors", stamped(colours)}});
    return encode_settings_file(settings_dict({
        {"windows", settings_dict({{"windowSizesAndPositions_1",
                                    settings_dict({{"overview", settings_numbers({10, 20, 300, 400, 1920, 1080})}})}})},
        {"overview", overview},
        {"ui", settings_dict({{"chatchannel_local_userlistwidth", V::of_int(200)}})},
    }));
}

}  // namespace vantrel::test

// A test home for the game-settings writers: LOCALAPPDATA pointing at a settings
// root of its own with one profile folder, a process scan that answers with as
// many game clients as the test says (or fails), the static data's item groups,
// and account files whose overview holds the player's own tabs and presets
// beside other sections. The overview and layout tests share it.
#pragma once
#include "platform/process_scan.hpp"
#include "tests/support/temp_home.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace vantrel::test {

// A process scan that answers with `clients` processes running the game's
// image (and one that doesn't), or fails when told to.
class FixedProcessScan final : public platform::ProcessScan {
public:
    size_t clients = 0;
    bool failing = false;
    Result<std::vector<platform::RunningProcess>> running() override;
};

class GameSettingsHome {
public:
    GameSettingsHome();
    ~GameSettingsHome();
    GameSettingsHome(const GameSettingsHome&) = delete;
    GameSettingsHome& operator=(const GameSettingsHome&) = delete;

    // Writes core_user_{id}.dat into the profile folder and gives its path.
    fs::path write_account(int64_t user_id, std::string_view bytes);
    fs::path account_path(int64_t user_id) const;

    TempHome home;
    fs::path local = home.root() / "AppData" / "Local";
    fs::path profile = local / "CCP" / "EVE" / "x_tranquility" / "settings_Default";
    std::shared_ptr<FixedProcessScan> scan = std::make_shared<FixedProcessScan>();

private:
    std::shared_ptr<platform::ProcessScan> previous_scan_;
};

// A few item groups of the static data: ships (category 6), a stargate and a
// wreck (category 2), as INSERT rows for write_installed_universe.
inline constexpr std::string_view kOverviewGroupRows =
    "INSERT INTO inv_groups VALUES (25, 'Frigate', 6, 'Ship', 1), (26, 'Cruiser', 6, 'Ship', 1),"
    " (10, 'Stargate', 2, 'Celestial', 1), (186, 'Wreck', 2, 'Celestial', 1);";

// An account settings file: "windows" first, then "overview" with the player's
// stamped `tabsettings_new` (tab 0 "Mine" on preset "My preset", tab 1 a D-scan
// tab), `overviewProfilePresets` ({"My preset": {"groups": [25]}}) and
// `stateColors`, then "ui".
std::string overview_account_file();

}  // namespace vantrel::test

// Finding and starting the game's launcher (eve-online.exe, CCP's launcher) under
// the game's local application-data folder, and telling whether it runs. POST
// /launch runs launch_eve_client; pressing Play starts the launcher through it.
#pragma once
#include "base/result.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::app {

inline constexpr std::string_view kLauncherImage = "eve-online.exe";
inline constexpr std::string_view kLauncherAccessibilityFlag = "--force-renderer-accessibility";
inline constexpr std::string_view kLauncherRunnerSetting = "VANTREL_LAUNCHER_RUNNER";
inline constexpr std::string_view kLauncherNotFoundText = "EVE launcher not found under {}";
inline constexpr std::string_view kLauncherFrontText = "Launcher brought to the front.";
inline constexpr std::string_view kLauncherStartingText = "Launcher starting…";
inline constexpr std::string_view kLaunchFailedText = "Couldn't start the launcher.";

struct LaunchResult {
    bool ok = false;
    std::string message;
    bool operator==(const LaunchResult&) const = default;
};

// The decimal numbers of a name in order; runs of digits too long for 64 bits are left out.
std::vector<uint64_t> version_numbers(std::string_view name);

// eve-online in the local application-data folder (platform/user_folders.hpp).
std::filesystem::path launcher_folder();

// Of the folder's app-* folders that hold eve-online.exe the one of the highest
// version (the last listed of equals), else eve-online.exe in the folder itself.
std::optional<std::filesystem::path> find_launcher_program(const std::filesystem::path& folder);

// A process runs eve-online.exe; a scan that fails counts as not running.
bool launcher_is_running();

// The words the launcher is started behind (["wine"]), from VANTREL_LAUNCHER_RUNNER:
// none when it is unset, empty or []; anything but a JSON array of non-empty
// texts is a failure that names the setting.
Result<std::vector<std::string>> launcher_runner();

// Starts the launcher (which brings a running one to the front) with the
// accessibility flag, in its own folder, detached and never through a shell.
LaunchResult launch_eve_client();

}  // namespace vantrel::app

// Pressing Play in the game's launcher for one account or for every account:
// starting the launcher when it isn't running, waiting until its buttons can be
// pressed, finding the account's card and pressing its Play button through the
// launcher automation, and learning the word that names a card without a pilot
// name on it. POST /launch/account and /launch/all run these as blocking tasks.
#pragma once
#include "app/game_actions/launcher.hpp"

#include <boost/json/object.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::app {

inline constexpr std::string_view kLauncherAccountNamesKey = "launcher_account_names";
inline constexpr std::string_view kNoAccountCharactersText = "No characters on that account.";
inline constexpr std::string_view kLauncherNotStartedText = "Couldn't start the EVE launcher.";
inline constexpr std::string_view kLauncherStillStartingText =
    "The launcher didn't finish starting. Try again in a moment.";
inline constexpr std::string_view kPlayFailedText = "Play failed.";
inline constexpr std::string_view kPlayAllFailedText = "Play all failed.";
inline constexpr int kLauncherProbes = 40;

// Presses the launcher's buttons: "list" answers {"cards": [...]}, "play" presses
// the Play button of the first card showing one of the names; failures answer
// {"error": code, "detail": text}.
class LauncherAutomation {
public:
    virtual ~LauncherAutomation() = default;
    virtual boost::json::object run(std::string_view action, const std::vector<std::string>& names) = 0;
};

// Pressing another program's buttons needs the desktop's accessibility interface
// of Windows, which this build has no way to reach: every call answers
// {"error":"script_failed","detail":"couldn't start PowerShell"}.
class UnavailableLauncherAutomation final : public LauncherAutomation {
public:
    boost::json::object run(std::string_view action, const std::vector<std::string>& names) override;
};

// The automation Play uses; tests put a double in its place (nullptr puts the real one back).
std::shared_ptr<LauncherAutomation> set_launcher_automation(std::shared_ptr<LauncherAutomation> automation);
boost::json::object run_launcher_script(std::string_view action, const std::vector<std::string>& names);

// The pauses between readiness probes and between accounts; tests make them instant.
using LauncherSleep = std::function<void(std::chrono::milliseconds)>;
void set_launcher_sleep(LauncherSleep sleep);

// Play for the pilots' names (and the word learned for the account, when one is).
LaunchResult launcher_play(const std::vector<std::string>& names, std::string_view account);

// Play for the pilots of one account ("Unassigned": those without one).
LaunchResult launch_eve_task(std::string_view account);

// Play for every account in the characters' order, 3 seconds apart; one
// "account: message" part each, joined by " · ".
LaunchResult launcher_play_all();

}  // namespace vantrel::app

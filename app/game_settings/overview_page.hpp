// The Overview screen (/overview): for every game account on the PC whether
// the program's overview is in its settings file and current, which groups
// are missing, whether a client must close first and whether a backup can be
// put back; what the setup holds; the apply, update and restore forms; and
// the auto-update switch with its own small operation. The screen table
// renders it; the /overview/auto route calls overview_auto_set.
#pragma once
#include "app/pagekit/handler_frame.hpp"

#include <string>

namespace vantrel::app {

inline constexpr std::string_view kGameDataLoadingParagraph =
    "The game data is loading (this version needs CCP's full group list). Reload in a minute.";
inline constexpr std::string_view kNoEveSettingsRow = "No EVE settings found on this PC: log in once with the client.";
inline constexpr std::string_view kAutoOnText = "Auto update on: new CCP groups are added while you're logged out.";
inline constexpr std::string_view kAutoOffText = "Auto update off.";

// The screen's content; never fails: every problem shows in the page. Every
// account file is read once.
std::string render_eve_settings_panel();

// Stores the switch in the `overview` setting, keeping its other members:
// kAutoOnText or kAutoOffText, or "Couldn't save that." as a failure.
ActionOutcome overview_auto_set(bool on);

}  // namespace vantrel::app

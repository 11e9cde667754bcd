// The "Client previews" screen at /previews: one row per running game client
// in strip order (its pilot, account, system, ship, whether it is in front,
// its preview switch and hot key), the pilots not logged in, the summary of
// what the previews do and which keys another program holds, the settings
// form, the screen buttons, the help, and the script that posts the changes to
// /previews/*. Works in both programs; the route table adds it as the
// "previews" screen.
#pragma once
#include "app/wormhole/preview_status.hpp"
#include "platform/desktop/game_clients.hpp"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::app {

inline constexpr std::string_view kNoClientRow =
    R"(<tr><td colspan="9" class="muted">No EVE client is running. Start one with Play in the pilot strip above.</td></tr>)";
inline constexpr std::string_view kThumbnailsDesktopOnlyHtml =
    R"(<span class="warnc">Thumbnails only run in the desktop app (start vantrel_desk). Settings saved here apply there.</span>)";
inline constexpr std::string_view kPreviewsOffHtml = R"(<span class="warnc">Previews are switched off.</span>)";

// The page's content for the `char` query value (possibly empty), for the
// running game clients with their pilots' status. Never fails.
std::string render_previews_panel(std::string_view char_name);
// The same for the clients given, with each named client's status from `status_of`.
std::string render_previews_panel_for(std::string_view char_name, std::vector<platform::game_clients::GameClient> clients,
                                      const std::function<PreviewStatus(std::string_view pilot)>& status_of);

}  // namespace vantrel::app

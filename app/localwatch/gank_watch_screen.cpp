/*
 * Builds the whole screen as one HTML string, with the script after the markup.
 */
#include "app/localwatch/gank_watch_screen.hpp"

#include "app/gankwatch/gank_watch_page.hpp"
#include "app/localwatch/local_watch_panel.hpp"
#include "app/localwatch/local_watch_script.hpp"
#include "app/localwatch/local_watch_section.hpp"
#include "app/localwatch/local_watcher.hpp"

namespace vantrel::app {

std::string render_gank_watch_screen() {
    std::string out = "<div id=\"lw-live\">" + render_local_watch() + "</div>" + render_local_watch_settings();
    // The gank page is rendered either way; the closing tag in the else branch pairs with the one
    // kGankPausedOpening leaves open.
    if (any_pilot_in_empire_space())
        out += render_gank_watch();
    else
        out += std::string(kGankPausedOpening) + render_gank_watch() + "</details>";
    out += '\n';
    out += kLocalWatchScript;
    return out;
}

}  // namespace vantrel::app

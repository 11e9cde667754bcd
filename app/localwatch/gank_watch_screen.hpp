// The gank-watch screen ("gankers"): the Local watch's live panel inside
// <div id="lw-live">, its settings section, the gank watch's own page (folded
// away in a closed <details> while no pilot is in high- or low-sec, since it
// then has nothing to watch) and the Local watch's script. The Local watch
// routes add it to the screen table in the gank watch page's place.
#pragma once
#include <string>
#include <string_view>

namespace vantrel::app {

inline constexpr std::string_view kGankPausedOpening =
    "<details class=\"gw-paused\"><summary><b>Gank alert and ganker marks</b> <span class=\"muted\">· paused while no "
    "pilot is in high- or low-sec. Open for the list and settings.</span></summary>";

// Never fails: each part shows its own problems.
std::string render_gank_watch_screen();

}  // namespace vantrel::app

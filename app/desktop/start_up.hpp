// The desktop program's start-up, from the logger to the window's event loop:
// one copy only, the data folder repaired, the dashboard server started and
// waited for, the Local watch, the trade ticket's hotkeys and the previews
// started, the window opened at its place with the web view, and the bounded
// stop when it closes. Every failure on the way ends in one box. Called by
// vantrel_desk's main with the real window system; tests pass doubles.
#pragma once
#include "app/desktop/web_view.hpp"
#include "base/result.hpp"
#include "platform/desktop_ui.hpp"
#include "platform/global_keys.hpp"
#include "platform/monitor_list.hpp"
#include "platform/preview_display.hpp"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace vantrel::app {

inline constexpr std::string_view kAlreadyRunningText =
    "Vantrel is already running, but its window isn't open yet (it may still be starting or closing).\n\nWait a "
    "moment and open it again.";

// "Vantrel couldn't start.\n\n{}\n\nRestarting the PC clears most causes. ..."
std::string start_failed_text(std::string_view reason);
// The reason when there is no display to open the window on.
std::string no_display_text(std::string_view display);
// The reason when the one-copy lock can't be taken: "flock: {}".
std::string instance_lock_failed_text(std::string_view error);

struct DesktopSystem {
    // Connects to the display; the reason text when there is none.
    std::function<Status()> start_display;
    platform::MessageBoxes& boxes;
    platform::WindowSystem& windows;
    platform::ShellWindow& window;
    BrowserOpener browser;
    // The live previews' own connection to the display; without it no previews run.
    std::function<std::unique_ptr<platform::PreviewDisplay>()> open_previews = {};
    // The trade ticket's hotkeys' own connection; without it they are not taken.
    std::function<std::unique_ptr<platform::GlobalKeys>()> open_ticket_keys = {};
    // The monitors as the previews page lists them.
    platform::MonitorLister list_monitors = {};
};

// The whole start-up and, once the window is open, its loop. The exit status: 0
// when another copy runs, when the user answered No, or when the window closed;
// an error is the reason that ended the start-up.
Result<int> run_desktop(DesktopSystem& system);

// run_desktop with its end: a reason is logged as one line and shown in the start
// failure box (without a display it goes to standard error), status 1. Before it
// returns, the program's threads are stopped within a bound and the shutdown steps
// run. The status to exit with.
int desktop_main(DesktopSystem& system);

}  // namespace vantrel::app

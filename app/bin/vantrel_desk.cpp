// The desktop program: the dashboard in a window of its own, on GTK and WebKitGTK
// under X11. Everything it does is the desktop start-up's (app/desktop/start_up).
#include "app/desktop/start_up.hpp"
#include "app/server/workers.hpp"
#include "platform/browser.hpp"
#include "platform/desktop/gtk_message_boxes.hpp"
#include "platform/desktop/gtk_session.hpp"
#include "platform/desktop/gtk_shell_window.hpp"
#include "platform/desktop/gtk_window_system.hpp"
#include "platform/desktop/x11_global_keys.hpp"
#include "platform/desktop/x11_monitors.hpp"
#include "platform/desktop/x11_preview_display.hpp"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

int main() {
    using namespace vantrel;
    int status = 1;
    try {
        platform::GtkMessageBoxes boxes;
        platform::GtkWindowSystem windows;
        platform::GtkShellWindow window;
        app::DesktopSystem system{
            .start_display = []() -> Status {
                if (!platform::start_gtk()) return fail(app::no_display_text(platform::display_name()));
                return ok();
            },
            .boxes = boxes,
            .windows = windows,
            .window = window,
            // The browser may take its time to start: never on the window's thread.
            .browser =
                [](const std::string& url) {
                    app::spawn_detached("open in browser", [url] { (void)platform::open_in_browser(url); });
                },
            .open_previews = platform::open_x11_preview_display,
            .open_ticket_keys = platform::open_x11_global_keys,
            .list_monitors = platform::default_display_monitors,
        };
        status = app::desktop_main(system);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "unexpected failure\n");
    }
    // No static destructor may run while a thread the stop could not join still works.
    std::fflush(nullptr);
    std::_Exit(status);
}

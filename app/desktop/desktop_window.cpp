/*
 * Chooses where the window opens and then keeps its saved place up to date from the event loop. A
 * move first becomes a candidate and turns into the current place only when the burst is over, at
 * a minimise or at the close. Saving is delayed by a pending time, which is checked after each
 * event except the close, and the returned control asks the loop to wake up when it is due.
 */
#include "app/desktop/desktop_window.hpp"

#include "app/desktop/web_view.hpp"

#include <fmt/format.h>

#include <utility>

namespace vantrel::app {

using platform::LoopControl;
using platform::WindowEvent;

WindowOpening window_opening(const std::optional<WindowPlace>& saved, const std::vector<platform::Monitor>& monitors) {
    WindowOpening opening;
    opening.spec.title = std::string(kWindowTitle);
    std::vector<platform::ScreenRect> work;
    work.reserve(monitors.size());
    for (const auto& m : monitors) work.push_back(m.work);
    // A place that fails the test, say on a monitor since unplugged, is dropped whole: the spec
    // keeps its defaults and the handler starts without a place.
    if (saved && title_bar_covered(*saved, work)) {
        opening.spec.place = platform::WindowSpec::Place{saved->x, saved->y, saved->w, saved->h};
        opening.spec.maximized = saved->maximized;
        opening.place = saved;
    }
    return opening;
}

std::string window_failed_text(std::string_view error) {
    return fmt::format("GTK couldn't open Vantrel's window ({}).", error);
}

WindowHandler::WindowHandler(platform::ShellWindow& window, std::filesystem::path db_file, std::uint16_t port,
                             std::optional<WindowPlace> place, Clock now)
    : window_(window), db_file_(std::move(db_file)), port_(port), place_(std::move(place)), now_(std::move(now)) {}

LoopControl WindowHandler::handle(const WindowEvent& event) {
    LoopControl control;
    switch (event.kind) {
        case WindowEvent::Kind::MovedOrResized: {
            // X11 reports the move of a maximise before the state that explains it: a
            // normal-state place becomes the place only once the burst has settled (or
            // the window was minimised), and a maximise drops it.
            const platform::WindowState state = window_.state();
            if (state.minimized) {
                // Takes the candidate and leaves none behind. Without one the earlier place
                // stands, and the minimised window's own coordinates aren't recorded.
                if (candidate_) place_ = *std::exchange(candidate_, std::nullopt);
            } else if (state.maximized) {
                candidate_.reset();
                place_ = record_window_place(state, place_);
            } else {
                candidate_ = record_window_place(state, place_);
            }
            // Also while minimised: the delay restarts with every event of a burst.
            pending_save_ = now_();
            break;
        }
        case WindowEvent::Kind::CloseRequested:
            // The close can come before the delay has passed, so the last move is settled and
            // saved here, or it would be lost.
            settle();
            save_window_place(db_file_, place_);
            pending_save_.reset();
            control.kind = LoopControl::Kind::Exit;
            control.status = 0;
            return control;
        case WindowEvent::Kind::User:
            window_.load(dashboard_page_url(port_, event.path));
            window_.present();
            break;
        // Needs no work of its own: the wake-up serves to run the check below.
        case WindowEvent::Kind::Timer: break;
    }
    if (pending_save_) {
        // With moves at 0 and 300 ms the save is due at 800 ms. An event in between must ask for
        // the wait again, because the control is made new in each call.
        const auto due = *pending_save_ + kPlaceSaveDelay;
        if (now_() >= due) {
            settle();
            save_window_place(db_file_, place_);
            pending_save_.reset();
        } else {
            control.kind = LoopControl::Kind::WaitUntil;
            control.until = due;
        }
    }
    return control;
}

// Reads the window afresh, since its state may have changed after the last event. Only when
// minimised does it fall back on the candidate, the last normal place seen.
void WindowHandler::settle() {
    const platform::WindowState state = window_.state();
    if (state.minimized) {
        if (candidate_) place_ = *candidate_;
    } else {
        place_ = record_window_place(state, place_);
    }
    candidate_.reset();
}

}  // namespace vantrel::app

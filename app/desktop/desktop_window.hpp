// The desktop window "Vantrel": where it opens (its saved place when that still
// lies on a monitor, else a 1440 by 900 client area) and the handler of its event
// loop, which records and saves the place, loads the paths other threads post,
// and ends the loop when the window is closed. Called by the desktop start-up.
#pragma once
#include "app/desktop/window_place.hpp"
#include "platform/desktop_ui.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace vantrel::app {

inline constexpr std::string_view kWindowTitle = "Vantrel";
// A burst of moves is saved once, this long after the last one.
inline constexpr std::chrono::milliseconds kPlaceSaveDelay{500};

struct WindowOpening {
    platform::WindowSpec spec;
    std::optional<WindowPlace> place;   // the handler's first current place
};

// The window to open for the saved place when its title bar lies on a monitor's work area.
WindowOpening window_opening(const std::optional<WindowPlace>& saved, const std::vector<platform::Monitor>& monitors);

// "GTK couldn't open Vantrel's window ({})."
std::string window_failed_text(std::string_view error);

class WindowHandler {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    WindowHandler(platform::ShellWindow& window, std::filesystem::path db_file, std::uint16_t port,
                  std::optional<WindowPlace> place, Clock now);

    platform::LoopControl handle(const platform::WindowEvent& event);

    const std::optional<WindowPlace>& place() const { return place_; }

private:
    // The place as the window shows it once a burst of events is over.
    void settle();

    platform::ShellWindow& window_;
    std::filesystem::path db_file_;
    std::uint16_t port_;
    std::optional<WindowPlace> place_;
    std::optional<WindowPlace> candidate_;   // a normal-state place not yet settled
    std::optional<std::chrono::steady_clock::time_point> pending_save_;
    Clock now_;
};

}  // namespace vantrel::app

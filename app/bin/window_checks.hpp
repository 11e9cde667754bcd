// What the console's window checks (scanner-check, local-check) share: the
// desktop they look at (the game clients, a client area's size, the two kinds
// of picture, the clocks and the pause between frames), handed in so tests
// script it; the pilots by name; and the texts of their report lines.
#pragma once
#include "base/picture.hpp"
#include "platform/desktop/game_clients.hpp"
#include "platform/x11_capture.hpp"

#include <fmt/format.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::app::cli {

using platform::ClientSize;
using platform::X11Window;
using platform::game_clients::GameClient;

struct WindowCheckDesk {
    std::function<std::vector<GameClient>()> list_clients;
    std::function<std::optional<ClientSize>(X11Window)> client_size;
    // The whole client area as the window draws it (capture_window_bitmap).
    std::function<std::optional<Picture>(X11Window)> window_copy;
    // A rectangle of the client area as the screen shows it (capture_window_region).
    std::function<std::optional<Picture>(X11Window, uint32_t left, uint32_t top, uint32_t width, uint32_t height)>
        region_copy;
    std::function<std::chrono::steady_clock::time_point()> mono_now;
    std::function<double()> wall_now;   // Unix seconds
    std::function<void(std::chrono::milliseconds)> sleep;
};

// The display's clients, the X11 captures, the system clocks and a real pause.
WindowCheckDesk real_window_check_desk();

// Stored character name (byte for byte) -> character id.
using PilotMap = std::map<std::string, int64_t, std::less<>>;

// Every stored character; empty when the characters file can't be loaded.
PilotMap stored_pilot_map();

// Whole milliseconds from `start` to `end`, cut, not rounded.
int64_t elapsed_ms(std::chrono::steady_clock::time_point start, std::chrono::steady_clock::time_point end);

// "Some({})" with the value, or "None".
template <class T>
std::string optional_text(const std::optional<T>& value) {
    return value ? fmt::format("Some({})", *value) : std::string("None");
}

}  // namespace vantrel::app::cli

// Comparing a pilot's window layout with a template pilot's for the 14 key
// windows (overview, Local, d-scan, inventories...): each one the same, moved
// or resized (rescaled to the template's screen first), restacked in or out of
// the chat stack, or never opened on the pilot; and the short text a
// difference reads as. The window layouts page shows them.
#pragma once
#include "domain/game_settings/window_layout.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::domain::game_settings {

struct KeyWindow {
    std::string_view id;      // the game's window id
    std::string_view label;   // what the page shows
};

inline constexpr std::array<KeyWindow, 14> kKeyWindows = {{
    {"overview", "Overview"},
    {"selecteditemview", "Selected item"},
    {"chatchannel_local", "Local"},
    {"ChatWindowStack", "Chat"},
    {"droneview", "Drones"},
    {"fleetwindow", "Fleet"},
    {"watchlistpanel", "Watch list"},
    {"directionalScannerWindow", "D-scan"},
    {"probeScannerWindow", "Probe scanner"},
    {"locations", "Locations"},
    {"ShipCargo", "Cargo"},
    {"InventorySpace", "Inventory (space)"},
    {"InventoryStation", "Inventory (station)"},
    {"lobbyWnd", "Station services"},
}};

inline constexpr std::string_view kChatStack = "ChatWindowStack";
inline constexpr std::string_view kStackOwn = "own";
inline constexpr std::string_view kStackChat = "chat";
inline constexpr std::string_view kStackOther = "own stack";

// kStackOwn without a stack, kStackChat in the chat stack, kStackOther in any other.
std::string_view stack_kind(const WindowPlacement& placement);

// Differences up to this many of the template's units still match.
inline constexpr double kLayoutTolerance = 8;

struct WindowDifference {
    enum class Kind : uint8_t { Same, Moved, Restacked, NeverOpened };
    Kind kind = Kind::Same;
    // Moved: the pilot's numbers rescaled to the template's reference sizes,
    // minus the template's.
    double dx = 0, dy = 0, dw = 0, dh = 0;
    // Restacked: the two stack kinds, one of them kStackChat.
    std::string_view pilot_stack, template_stack;
};

struct KeyWindowDifference {
    KeyWindow window;
    WindowDifference difference;
};

// One result per key window the template's layout holds, in table order; a
// NaN among the numbers counts as beyond the tolerance.
std::vector<KeyWindowDifference> compare_window_layouts(const WindowLayout& template_layout,
                                                        const WindowLayout& pilot_layout);

// "same", "never opened on this pilot", "in the chat stack here, on its own on
// the template", or "moved 20 down; 20 narrower" (whole numbers, halves away
// from zero; only the numbers beyond the tolerance).
std::string describe_window_move(const WindowDifference& difference);

}  // namespace vantrel::domain::game_settings

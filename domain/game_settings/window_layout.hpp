// The window places a character's settings file holds: for every window id the
// six saved numbers (left, top, width, height and the reference width and
// height they are measured against) and the window stack it belongs to. The
// scan watch looks its scanner windows up in it; the window-layout pages
// compare two characters' layouts with it.
#pragma once
#include "domain/game_settings/settings_value.hpp"

#include <map>
#include <optional>
#include <string>

namespace vantrel::domain::game_settings {

struct WindowPlacement {
    std::optional<std::string> stack;
    double left = 0, top = 0, width = 0, height = 0;
    double ref_width = 0, ref_height = 0;

    bool operator==(const WindowPlacement&) const = default;
};

// Window id -> placement, ordered by id (byte order).
using WindowLayout = std::map<std::string, WindowPlacement, std::less<>>;

// Every entry of `windowSizesAndPositions_1` under `windows` whose key is a
// text and whose list or tuple holds at least six numbers (integers and floats;
// other items skipped), with its stack from `stacksWindows` when that is a
// text. Either of the two may be stored as a pair whose first item is an
// integer. Empty when the file holds no placements; never fails.
WindowLayout extract_window_layout(const SettingsValue& top);

}  // namespace vantrel::domain::game_settings

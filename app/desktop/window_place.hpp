// The desktop window's saved place (setting `window_place`): its JSON forms, the
// test that a place still lies on some monitor, and how the place is recorded
// from the window as the user moves, resizes and maximises it. Used by the
// desktop window's event handler and its opening.
#pragma once
#include "base/result.hpp"
#include "platform/desktop_ui.hpp"

#include <boost/json/value.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

namespace vantrel::app {

inline constexpr std::string_view kWindowPlaceKey = "window_place";

// x and y: the frame's top-left corner; w and h: the client area; physical pixels.
// When maximized, x, y, w and h keep the last place the window had before.
struct WindowPlace {
    std::int32_t x = 0, y = 0, w = 0, h = 0;
    bool maximized = false;
    bool operator==(const WindowPlace&) const = default;
};

boost::json::value window_place_to_json(const WindowPlace& place);

// An object with x, y, w, h (maximized may be missing) or an array of four or five
// values. A member given twice, one missing or of the wrong kind (a number outside
// the signed 32-bit range included) makes the value unusable: nothing.
std::optional<WindowPlace> window_place_from_json(std::string_view text);

// True when the place's title strip overlaps one of the rectangles by more than
// 119 pixels across and 14 down: a user can still reach the title bar there.
bool title_bar_covered(const WindowPlace& place, std::span<const platform::ScreenRect> rects);

// The place as the window shows it now: unchanged while minimised, only the flag
// when maximised (the normal-state place stays), else the window's own place.
std::optional<WindowPlace> record_window_place(const platform::WindowState& window,
                                               std::optional<WindowPlace> current);

// The saved place, when there is a usable one; a failed read counts as none.
std::optional<WindowPlace> load_window_place(const std::filesystem::path& db_file);
// Writes the place; a failure is ignored: the next start just opens at the default.
void save_window_place(const std::filesystem::path& db_file, const std::optional<WindowPlace>& place);

}  // namespace vantrel::app

// The arithmetic of the live previews: how big a preview and a lookout preview
// are, the alpha of an opacity, the label bar and picture area of a cell, where
// a new preview goes (the free-slot rule and the choice of monitor), the
// line-up grid, the strip's cells, and the rounded tiles of a window's shape.
// Pure; the previews thread (app/previews) applies them to its windows.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace vantrel::domain::previews {

// Left and top inside, right and bottom outside; physical pixels.
struct Rect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    int32_t width() const { return right - left; }
    int32_t height() const { return bottom - top; }
    bool operator==(const Rect&) const = default;
};

struct Point {
    int32_t x = 0, y = 0;
    bool operator==(const Point&) const = default;
};

struct Size {
    int32_t w = 0, h = 0;
    bool operator==(const Size&) const = default;
};

// A monitor as the previews see it, in number order (1, 2, ...).
struct MonitorArea {
    int number = 0;
    Rect area;
    Rect work;
};

inline constexpr int32_t kPlaceGap = 8;   // new previews and line-ups keep this from edges
inline constexpr int32_t kStripGap = 6;   // between the strip's cells

int32_t clamp_preview_width(int32_t width);
Size preview_size(int32_t width_setting, int32_t client_w, int32_t client_h);
Size lookout_size(int32_t width_setting, int32_t lookout_pct, int32_t client_w, int32_t client_h);
uint8_t opacity_alpha(int32_t opacity);

// The label bar's height for a cell that wide: 22 below 160 pixels, 26 otherwise.
int32_t label_bar_height(int32_t width);
// Where the live picture goes inside a window for a cell at `cell` of `size`.
Rect picture_rect(Point cell, Size size);

bool overlaps(const Rect& a, const Rect& b);
Point free_slot(const Rect& work, int32_t w, int32_t h, std::span<const Rect> occupied, int32_t gap);
std::vector<Point> line_up_grid(size_t n, const Rect& work, int32_t w, int32_t h, int32_t gap);

// The monitor whose area holds the point (left and top inclusive); none when none does.
std::optional<size_t> monitor_at(std::span<const MonitorArea> monitors, Point p);
// The monitor the rectangle overlaps most; none when it overlaps none.
std::optional<size_t> monitor_of_rect(std::span<const MonitorArea> monitors, const Rect& r);
// The monitor a window on that rectangle counts as on: the one it overlaps most,
// else the primary one (given by index), else the first.
size_t monitor_of_window(std::span<const MonitorArea> monitors, const Rect& r, size_t primary);

// Where a new separate preview of size w by h goes. `existing` are the windows
// of the previews there already; `client_monitor` is the index of the game
// client's monitor. The first preview goes to another monitor than the game's
// when there is one.
Point new_preview_place(std::span<const MonitorArea> monitors, std::span<const Rect> existing,
                        std::optional<size_t> client_monitor, Size size);
// Where the strip window goes: its saved place when that lies on a monitor,
// else the corner of the first monitor that is not the game's.
Point strip_place(std::span<const MonitorArea> monitors, const std::optional<Point>& saved,
                  std::optional<size_t> client_monitor, Size size, std::string_view strip_dir);

// Where a menu of that size opens for the pointer at `at`: its top-left corner
// there, or its right or bottom edge there when it would pass the edge of the
// pointer's monitor (the first one when none holds the point), kept on it.
Point menu_place(std::span<const MonitorArea> monitors, Point at, Size size);

struct LineGeometry {
    std::vector<Point> positions;
    Size extent;
};
LineGeometry line_geometry(std::span<const Size> sizes, std::string_view direction, int32_t gap);
// The main cells in a line, the lookout cells in rows under it that wrap at the
// line's width (one row when there are no main cells).
LineGeometry strip_geometry(std::span<const Size> main, std::span<const Size> lookouts, std::string_view direction,
                            int32_t gap);
std::vector<Rect> cell_rects(std::span<const Point> positions, std::span<const Size> sizes);

// The rectangles that make up the tiles with their corners rounded (a circle of
// `corner` pixels across), row spans where a corner cuts in; for a window shape.
std::vector<Rect> rounded_tiles(std::span<const Rect> tiles, int32_t corner);
inline constexpr int32_t kTileCorner = 12;

}  // namespace vantrel::domain::previews

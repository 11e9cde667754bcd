/*
 * Computes the sizes and positions of preview windows from plain numbers, without touching a
 * window or keeping state. Sizes start from a clamped width, and the height follows the game
 * client's proportions plus a label bar and border. Placement first picks a monitor, by a point,
 * by overlap or by avoiding the client's, and then works inside that monitor's rectangle. For the
 * strip, line_geometry lays out the main cells and strip_geometry adds the lookouts below;
 * cell_rects can turn such positions into rectangles, the form that rounded_tiles takes.
 */
#include "domain/previews/preview_geometry.hpp"

#include <algorithm>
#include <cmath>

namespace vantrel::domain::previews {

namespace {

constexpr double kDefaultAspect = 0.5625;   // 9 / 16
constexpr Point kNoMonitorPlace{40, 40};

// Height over width. A client without a real size gets the default, which also keeps the division
// away from zero.
double client_aspect(int32_t client_w, int32_t client_h) {
    if (client_w < 1 || client_h < 1) return kDefaultAspect;
    return static_cast<double>(client_h) / static_cast<double>(client_w);
}

// The 4 is the border of 2 pixels on the left and right that picture_rect cuts off. A width of 320
// at 0.5625 gives 316 * 0.5625 = 177.75, rounded to 178.
int32_t picture_height(int32_t w, double aspect) { return static_cast<int32_t>(std::lround((w - 4) * aspect)); }

int64_t shared_area(const Rect& a, const Rect& b) {
    const int64_t w = std::min(a.right, b.right) - std::max(a.left, b.left);
    const int64_t h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    // Both sides are tested because two negative ones would multiply to a positive area. The
    // 64-bit sides keep the product from overflowing.
    return w > 0 && h > 0 ? w * h : 0;
}

// The first monitor that is not the game client's, else the first.
size_t away_from_client(std::span<const MonitorArea> monitors, std::optional<size_t> client_monitor) {
    for (size_t i = 0; i < monitors.size(); ++i)
        if (!client_monitor || i != *client_monitor) return i;
    return 0;
}

}  // namespace

int32_t clamp_preview_width(int32_t width) { return std::clamp(width, 160, 640); }

Size preview_size(int32_t width_setting, int32_t client_w, int32_t client_h) {
    const int32_t w = clamp_preview_width(width_setting);
    // The 28 is the 26-pixel label bar plus the 2-pixel bottom border; the clamped width is at
    // least 160, so the bar has its taller form.
    return {w, picture_height(w, client_aspect(client_w, client_h)) + 28};
}

Size lookout_size(int32_t width_setting, int32_t lookout_pct, int32_t client_w, int32_t client_h) {
    const int32_t base = clamp_preview_width(width_setting);
    const int32_t pct = std::clamp(lookout_pct, 25, 75);
    // At the smallest settings, 160 * 25 / 100 = 40 is raised to 100.
    const int32_t w = std::max(base * pct / 100, 100);
    // From 160 pixels on the lookout has the taller label bar.
    const int32_t bar_extra = base * pct >= 16000 ? 4 : 0;
    return {w, picture_height(w, client_aspect(client_w, client_h)) + 24 + bar_extra};
}

// Maps 20 to 100 percent onto 51 to 255, so a preview can't become fully transparent by its
// setting.
uint8_t opacity_alpha(int32_t opacity) { return static_cast<uint8_t>(std::clamp(opacity, 20, 100) * 255 / 100); }

int32_t label_bar_height(int32_t width) { return width < 160 ? 22 : 26; }

// The inverse of the size functions: a 320 by 206 cell leaves a picture of 316 by 178.
Rect picture_rect(Point cell, Size size) {
    return {cell.x + 2, cell.y + label_bar_height(size.w), cell.x + size.w - 2, cell.y + size.h - 2};
}

bool overlaps(const Rect& a, const Rect& b) {
    // Rectangles that merely touch don't overlap, since right and bottom lie outside.
    return !(a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top);
}

// Tries slots from the top right corner downwards, then column by column to the left, and takes
// the first that meets no occupied rectangle. When none is free, or the size doesn't fit the work
// area, the top right slot is used even if it covers another window.
Point free_slot(const Rect& work, int32_t w, int32_t h, std::span<const Rect> occupied, int32_t gap) {
    const Point top_right{work.right - w - gap, work.top + gap};
    if (top_right.x < work.left || work.bottom < work.top + h + gap || occupied.empty()) return top_right;
    // The step w + gap must be positive, or the loop would not move left.
    for (int32_t x = top_right.x; x >= work.left; x -= w + gap) {
        for (int32_t y = work.top + gap; y + h <= work.bottom; y += h + gap) {
            const Rect candidate{x, y, x + w, y + h};
            if (std::ranges::none_of(occupied, [&](const Rect& r) { return overlaps(candidate, r); })) return {x, y};
        }
    }
    return top_right;
}

// Fills rows from left to right, starting at the top left. A work area 1000 wide with cells of 320
// and a gap of 8 has 1008 / 328 = 3 columns. An area too narrow for one cell still gets one
// column, which keeps the remainder and division below valid.
std::vector<Point> line_up_grid(size_t n, const Rect& work, int32_t w, int32_t h, int32_t gap) {
    const int32_t columns = std::max<int32_t>((work.width() + gap) / std::max(w + gap, 1), 1);
    std::vector<Point> out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const auto column = static_cast<int32_t>(i % static_cast<size_t>(columns));
        const auto row = static_cast<int32_t>(i / static_cast<size_t>(columns));
        out.push_back({work.left + gap + (w + gap) * column, work.top + gap + (h + gap) * row});
    }
    return out;
}

std::optional<size_t> monitor_at(std::span<const MonitorArea> monitors, Point p) {
    for (size_t i = 0; i < monitors.size(); ++i) {
        const Rect& a = monitors[i].area;
        // With right and bottom excluded, a point on the edge shared by two monitors belongs to
        // one of them.
        if (p.x >= a.left && p.x < a.right && p.y >= a.top && p.y < a.bottom) return i;
    }
    return std::nullopt;
}

std::optional<size_t> monitor_of_rect(std::span<const MonitorArea> monitors, const Rect& r) {
    std::optional<size_t> best;
    int64_t best_area = 0;
    for (size_t i = 0; i < monitors.size(); ++i) {
        const int64_t a = shared_area(monitors[i].area, r);
        // Starting from 0 with a strict comparison, a rectangle that overlaps nothing finds no
        // monitor, and equal areas go to the earlier one.
        if (a > best_area) best_area = a, best = i;
    }
    return best;
}

size_t monitor_of_window(std::span<const MonitorArea> monitors, const Rect& r, size_t primary) {
    if (auto on = monitor_of_rect(monitors, r)) return *on;
    return primary < monitors.size() ? primary : 0;
}

Point new_preview_place(std::span<const MonitorArea> monitors, std::span<const Rect> existing,
                        std::optional<size_t> client_monitor, Size size) {
    if (monitors.empty()) return kNoMonitorPlace;
    size_t target = 0;
    // Later previews join the monitor that holds the top left corner of the first existing one, so
    // the client's monitor matters just for the first preview.
    if (!existing.empty())
        target = monitor_at(monitors, {existing.front().left, existing.front().top}).value_or(0);
    else
        target = away_from_client(monitors, client_monitor);
    return free_slot(monitors[target].work, size.w, size.h, existing, kPlaceGap);
}

Point strip_place(std::span<const MonitorArea> monitors, const std::optional<Point>& saved,
                  std::optional<size_t> client_monitor, Size size, std::string_view strip_dir) {
    // Any overlap is enough to keep the saved place unchanged, even if part of the strip lies
    // outside. An empty monitor list can't match, so it reaches the check below.
    if (saved && monitor_of_rect(monitors, {saved->x, saved->y, saved->x + size.w, saved->y + size.h})) return *saved;
    if (monitors.empty()) return kNoMonitorPlace;
    const Rect& work = monitors[away_from_client(monitors, client_monitor)].work;
    // A strip running down starts in the top right corner, any other in the top left.
    if (strip_dir == "down") return {work.right - size.w - kPlaceGap, work.top + kPlaceGap};
    return {work.left + kPlaceGap, work.top + kPlaceGap};
}

Point menu_place(std::span<const MonitorArea> monitors, Point at, Size size) {
    if (monitors.empty()) return at;
    const Rect& area = monitors[monitor_at(monitors, at).value_or(0)].area;
    Point p = at;
    // Flips the menu to the other side of the pointer: at x = 1900 with a width of 200 and a right
    // edge of 1920, it opens at 1700.
    if (p.x + size.w > area.right) p.x = at.x - size.w;
    if (p.y + size.h > area.bottom) p.y = at.y - size.h;
    // Done after the flips, so a menu larger than the space keeps its top left corner visible.
    p.x = std::max(p.x, area.left);
    p.y = std::max(p.y, area.top);
    return p;
}

// Places cells one after another and reports the space they fill. Widths of 100 and 120 with a gap
// of 6 start at 0 and 106 and give a length of 226, with no gap after the last. The extent across
// is that of the largest cell.
LineGeometry line_geometry(std::span<const Size> sizes, std::string_view direction, int32_t gap) {
    LineGeometry out;
    if (sizes.empty()) return out;
    const bool down = direction == "down";
    int32_t along = 0, across = 0;
    for (size_t i = 0; i < sizes.size(); ++i) {
        if (i > 0) along += (down ? sizes[i - 1].h : sizes[i - 1].w) + gap;
        out.positions.push_back(down ? Point{0, along} : Point{along, 0});
        across = std::max(across, down ? sizes[i].w : sizes[i].h);
    }
    const int32_t length = along + (down ? sizes.back().h : sizes.back().w);
    out.extent = down ? Size{across, length} : Size{length, across};
    return out;
}

// Lookout positions are appended after the main ones, so sizes passed on to cell_rects need the
// same order: main first, then lookouts.
LineGeometry strip_geometry(std::span<const Size> main, std::span<const Size> lookouts, std::string_view direction,
                            int32_t gap) {
    LineGeometry out = line_geometry(main, direction, gap);
    if (lookouts.empty()) return out;
    const Size line = out.extent;
    const bool has_main = !main.empty();
    int32_t x = 0, y = has_main ? line.h + gap : 0, row_height = 0, right = 0;
    for (const Size& s : lookouts) {
        // The x > 0 test keeps a lookout wider than the line in its row instead of leaving an
        // empty row above it. With a line of 320, a second lookout of 160 would end at 166 + 160 =
        // 326 and wraps.
        if (x > 0 && has_main && x + s.w > line.w) {
            y += gap + row_height;
            x = 0;
            row_height = 0;
        }
        out.positions.push_back({x, y});
        right = std::max(right, x + s.w);
        row_height = std::max(row_height, s.h);
        x += s.w + gap;
    }
    // A lookout can reach past the main line, so the wider of the two counts.
    out.extent = {std::max(line.w, right), y + row_height};
    return out;
}

std::vector<Rect> cell_rects(std::span<const Point> positions, std::span<const Size> sizes) {
    std::vector<Rect> out;
    // Entries without a partner in the other list are ignored.
    const size_t n = std::min(positions.size(), sizes.size());
    for (size_t i = 0; i < n; ++i)
        out.push_back({positions[i].x, positions[i].y, positions[i].x + sizes[i].w, positions[i].y + sizes[i].h});
    return out;
}

std::vector<Rect> rounded_tiles(std::span<const Rect> tiles, int32_t corner) {
    std::vector<Rect> out;
    for (const Rect& t : tiles) {
        if (t.width() <= 0 || t.height() <= 0) continue;
        // Corner is a diameter, so 12 gives a radius of 6. Limiting it to half of each side keeps
        // the top and bottom rows of a small tile from crossing.
        const int32_t r = std::min({corner / 2, t.width() / 2, t.height() / 2});
        // How far the rounded edge stands in on each of the r rows nearest an edge.
        for (int32_t i = 0; i < r; ++i) {
            // Measured from the middle of the pixel row to the circle's centre, hence the half.
            // For a radius of 6 the insets from the edge inwards are 4, 2, 1, 1, 0, 0.
            const double dy = r - i - 0.5;
            const auto inset = static_cast<int32_t>(std::lround(r - std::sqrt(double(r) * r - dy * dy)));
            out.push_back({t.left + inset, t.top + i, t.right - inset, t.top + i + 1});
            out.push_back({t.left + inset, t.bottom - i - 1, t.right - inset, t.bottom - i});
        }
        // The full-width middle is added when rows remain between the rounded ones, so no empty
        // rectangle goes out.
        if (t.height() > 2 * r) out.push_back({t.left, t.top + r, t.right, t.bottom - r});
    }
    return out;
}

}  // namespace vantrel::domain::previews

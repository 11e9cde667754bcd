/*
 * Pins the pixel arithmetic of previews with exact numbers: window sizes, where new previews, the
 * strip and menus go, how rows and grids wrap, and how tile corners are cut. The tests share no
 * state; plain values go in and the result is compared. A size worked out in the first test, 300
 * by 195, is the one the placing and wrapping tests then lay out.
 */
#include "domain/previews/preview_geometry.hpp"

#include <gtest/gtest.h>

namespace vantrel::domain::previews {
// GoogleTest finds PrintTo by argument-dependent lookup, so these overloads stand in the namespace
// of the types; inside the unnamed namespace below they would not be found.
void PrintTo(const Size& s, std::ostream* os) { *os << s.w << "x" << s.h; }
void PrintTo(const Point& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }
void PrintTo(const Rect& r, std::ostream* os) { *os << "[" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "]"; }

namespace {

TEST(PreviewGeometry, SizesFollowTheWidthAndTheClientsShape) {
    struct Case {
        int32_t width, client_w, client_h;
        Size want;
    };
    // The client's shape applies to the picture, not the window: 300 less 2 pixels each side is
    // 296, which at 16 by 9 gives 166.5, rounded to 167; 28 pixels of bar and border make 195.
    const Case previews[] = {
        {300, 1920, 1080, {300, 195}},
        {100, 1920, 1080, {160, 116}},   // clamped up
        {1000, 1920, 1080, {640, 386}},  // clamped down
        {300, 0, 0, {300, 195}},         // unread client: 16 by 9
        {300, 1000, 1000, {300, 324}},
    };
    for (const auto& c : previews) EXPECT_EQ(preview_size(c.width, c.client_w, c.client_h), c.want) << c.width;
    struct Lookout {
        int32_t width, pct, client_w, client_h;
        Size want;
    };
    // The percentage is held to 25 to 75, then the width to at least 100. 40 % of 300 is 120, the
    // picture is 116 by 65, and the lower bar adds 24 instead of 28: 89.
    const Lookout lookouts[] = {
        {300, 40, 16, 9, {120, 89}},
        {300, 10, 16, 9, {100, 78}},   // 25 % is 75: at least 100 wide
        {400, 40, 16, 9, {160, 116}},  // 16,000: the taller bar
        {640, 90, 16, 9, {480, 296}},  // 75 % at most
    };
    for (const auto& c : lookouts) EXPECT_EQ(lookout_size(c.width, c.pct, c.client_w, c.client_h), c.want) << c.width;
    // Opacity is held to 20 to 100 and the alpha is rounded down: 50 * 255 / 100 is 127.5, so 127.
    for (auto [opacity, alpha] : {std::pair{100, 255}, {50, 127}, {20, 51}, {5, 51}, {150, 255}})
        EXPECT_EQ(opacity_alpha(opacity), alpha) << opacity;
    EXPECT_EQ(picture_rect({10, 20}, {150, 100}), (Rect{12, 42, 158, 118})) << "22-pixel bar below 160";
    EXPECT_EQ(picture_rect({0, 0}, {300, 195}), (Rect{2, 26, 298, 193}));
}

TEST(PreviewGeometry, FreeSlotFillsColumnsFromTheTopRight) {
    const Rect work{0, 0, 1000, 700};
    EXPECT_EQ(free_slot(work, 300, 195, {}, 8), (Point{692, 8})) << "nothing placed yet";
    const std::vector<Rect> one = {{692, 8, 992, 203}};
    EXPECT_EQ(free_slot(work, 300, 195, one, 8), (Point{692, 211})) << "down the column";
    // A fourth place down would run from 609 + 8 = 617 to 812, past the bottom at 700, so the
    // search moves left to 692 - 8 - 300 = 384.
    const std::vector<Rect> column = {{692, 8, 992, 203}, {692, 211, 992, 406}, {692, 414, 992, 609}};
    EXPECT_EQ(free_slot(work, 300, 195, column, 8), (Point{384, 8})) << "then the next column to the left";
    const std::vector<Rect> touching = {{600, 0, 692, 8}};
    EXPECT_EQ(free_slot(work, 300, 195, touching, 8), (Point{692, 8})) << "touching edges don't overlap";
    EXPECT_EQ(free_slot({0, 0, 200, 700}, 300, 195, one, 8), (Point{-108, 8})) << "wider than the work area";
    const std::vector<Rect> full = {{0, 0, 1000, 700}};
    EXPECT_EQ(free_slot(work, 300, 195, full, 8), (Point{692, 8})) << "no room: the default";
}

TEST(PreviewGeometry, NewPreviewsGoAwayFromTheGameMonitor) {
    const std::vector<MonitorArea> two = {
        {1, {0, 0, 1920, 1080}, {0, 0, 1920, 1040}},
        {2, {1920, 0, 3840, 1080}, {1920, 30, 3840, 1080}},
    };
    const Size size{300, 195};
    // The game's monitor is given as an index into the list, not as an id: 0 is the monitor with
    // id 1. On the other one, x is 3840 - 8 - 300 and y is 30 + 8.
    EXPECT_EQ(new_preview_place(two, {}, 0, size), (Point{3532, 38})) << "game on 1: monitor 2's work area";
    EXPECT_EQ(new_preview_place(two, {}, 1, size), (Point{1612, 8}));
    EXPECT_EQ(new_preview_place(std::span(two).first(1), {}, 0, size), (Point{1612, 8})) << "one monitor";
    const std::vector<Rect> placed = {{1612, 8, 1912, 203}};
    EXPECT_EQ(new_preview_place(two, placed, 1, size), (Point{1612, 211})) << "next to the first preview";
    EXPECT_EQ(new_preview_place({}, {}, std::nullopt, size), (Point{40, 40}));

    EXPECT_EQ(strip_place(two, Point{2000, 100}, 0, size, "down"), (Point{2000, 100})) << "saved and on a monitor";
    EXPECT_EQ(strip_place(two, Point{5000, 100}, 0, size, "down"), (Point{3532, 38})) << "saved off every monitor";
    // A strip going right starts at the left of the work area, 1920 + 8; one going down starts at
    // the right.
    EXPECT_EQ(strip_place(two, std::nullopt, 0, size, "right"), (Point{1928, 38}));
    EXPECT_EQ(strip_place({}, std::nullopt, 0, size, "right"), (Point{40, 40}));
    // 120 pixels of the width lie on the first monitor and 180 on the second. The result is an
    // index too.
    EXPECT_EQ(monitor_of_window(two, {1800, 0, 2100, 100}, 0), 1u) << "most of it is on 2";
    EXPECT_EQ(monitor_of_window(two, {9000, 0, 9100, 100}, 1), 1u) << "on none: the primary";
}

TEST(PreviewGeometry, LineUpGridWrapsAtTheWorkWidth) {
    // The third cell ends at 1024 and a fourth would pass 1100, so the next row starts at 58 + 195
    // + 8 = 261.
    const auto cells = line_up_grid(5, {100, 50, 1100, 500}, 300, 195, 8);
    EXPECT_EQ(cells, (std::vector<Point>{{108, 58}, {416, 58}, {724, 58}, {108, 261}, {416, 261}}));
    EXPECT_EQ(line_up_grid(2, {0, 0, 100, 100}, 300, 195, 8), (std::vector<Point>{{8, 8}, {8, 211}})) << "at least one column";
}

TEST(PreviewGeometry, StripPutsLookoutsInRowsUnderTheMainLine) {
    const std::vector<Size> main = {{300, 195}}, lookouts = {{120, 89}, {120, 89}, {120, 89}};
    const auto across = strip_geometry(main, lookouts, "right", 6);
    // The main line comes first in the list, then the lookouts. The third lookout would end at 252
    // + 120 = 372, past the main line's 300, so it wraps to 201 + 89 + 6 = 296.
    EXPECT_EQ(across.positions, (std::vector<Point>{{0, 0}, {0, 201}, {126, 201}, {0, 296}}));
    EXPECT_EQ(across.extent, (Size{300, 385}));

    const std::vector<Size> two = {{300, 195}, {300, 180}};
    const auto down = line_geometry(two, "down", 6);
    EXPECT_EQ(down.positions, (std::vector<Point>{{0, 0}, {0, 201}}));
    EXPECT_EQ(down.extent, (Size{300, 381}));
    const auto right = line_geometry(two, "Down", 6);
    EXPECT_EQ(right.positions, (std::vector<Point>{{0, 0}, {306, 0}})) << "only exactly \"down\" is down";
    EXPECT_EQ(right.extent, (Size{606, 195}));

    const auto only_lookouts = strip_geometry({}, lookouts, "down", 6);
    EXPECT_EQ(only_lookouts.positions, (std::vector<Point>{{0, 0}, {126, 0}, {252, 0}})) << "one row";
    EXPECT_EQ(only_lookouts.extent, (Size{372, 89}));
    EXPECT_EQ(strip_geometry({}, {}, "down", 6).extent, (Size{0, 0}));
    EXPECT_EQ(cell_rects(across.positions, main), (std::vector<Rect>{{0, 0, 300, 195}})) << "the shorter list";
}

TEST(PreviewGeometry, AMenuOpensAtThePointerAndTurnsAtTheMonitorsEdges) {
    const std::vector<MonitorArea> monitors = {{1, {0, 0, 1920, 1080}, {0, 0, 1920, 1050}},
                                               {2, {1920, 0, 3840, 1080}, {1920, 0, 3840, 1080}}};
    const Size menu{200, 150};
    EXPECT_EQ(menu_place(monitors, {100, 100}, menu), (Point{100, 100}));
    // Each axis turns on its own: 1800 + 200 passes 1920 and 1000 + 150 passes the bottom, so the
    // menu ends at the pointer.
    EXPECT_EQ(menu_place(monitors, {1800, 1000}, menu), (Point{1600, 850})) << "left of and above the pointer";
    EXPECT_EQ(menu_place(monitors, {3700, 50}, menu), (Point{3500, 50})) << "the pointer's own monitor";
    EXPECT_EQ(menu_place(monitors, {100, 120}, {200, 1500}), (Point{100, 0})) << "too tall: from the top";
    EXPECT_EQ(menu_place({}, {5, 6}, menu), (Point{5, 6}));
}

TEST(PreviewGeometry, RoundedTilesCutTheCornersOnly) {
    const std::vector<Rect> tile = {{10, 20, 110, 80}};
    // The 12 acts as a diameter: the whole band starts 6 rows in, so a corner loses less than 6 *
    // 6 = 36 pixels.
    const auto spans = rounded_tiles(tile, 12);
    int64_t area = 0;
    for (const Rect& r : spans) {
        EXPECT_GE(r.left, 10);
        EXPECT_LE(r.right, 110);
        area += int64_t(r.width()) * r.height();
    }
    EXPECT_LT(area, 100 * 60);
    EXPECT_GT(area, 100 * 60 - 4 * 36) << "less than a square corner is cut";
    EXPECT_EQ(spans.front(), (Rect{14, 20, 106, 21})) << "the top row stands in most";
    EXPECT_EQ(spans.back(), (Rect{10, 26, 110, 74})) << "the middle band is whole";
    EXPECT_TRUE(rounded_tiles({}, 12).empty());
}

}  // namespace
}  // namespace vantrel::domain::previews

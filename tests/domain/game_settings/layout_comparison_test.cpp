/*
 * Checks how a pilot's window layout is compared with a template and how the difference is put
 * into words. A layout maps window ids to placements; compare_window_layouts rescales the pilot's
 * placement to the template's reference size and gives one result for each key window the template
 * holds. describe_window_move then turns a result into text, naming only the numbers beyond a
 * tolerance of 8.
 */
#include "domain/game_settings/layout_comparison.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <limits>

namespace vantrel::domain::game_settings {
namespace {

using Kind = WindowDifference::Kind;

// Leaving out the stack means the window stands alone, which differs from a stack with an empty
// name.
WindowPlacement at(double left, double top, double width, double height, double ref_w = 1920, double ref_h = 1080,
                   std::optional<std::string> stack = std::nullopt) {
    return {std::move(stack), left, top, width, height, ref_w, ref_h};
}

// Every key window at the same place on a 1920x1080 screen.
WindowLayout all_key_windows() {
    WindowLayout layout;
    for (const KeyWindow& w : kKeyWindows) layout[std::string(w.id)] = at(100, 200, 300, 400);
    return layout;
}

// Joins the results in the order they arrive, so one string comparison covers order, count and
// wording together.
std::string summary(const std::vector<KeyWindowDifference>& results) {
    std::vector<std::string> parts;
    for (const auto& r : results) parts.push_back(fmt::format("{}: {}", r.window.label, describe_window_move(r.difference)));
    return fmt::format("{}", fmt::join(parts, " | "));
}

TEST(LayoutComparison, StackKinds) {
    // Only the exact spelling "ChatWindowStack" is the chat stack. Any other name, even an empty
    // one, is "own stack", and no name at all is "own".
    EXPECT_EQ(stack_kind(at(0, 0, 0, 0)), "own");
    EXPECT_EQ(stack_kind(at(0, 0, 0, 0, 1, 1, "ChatWindowStack")), "chat");
    EXPECT_EQ(stack_kind(at(0, 0, 0, 0, 1, 1, "chatwindowstack")), "own stack");
    EXPECT_EQ(stack_kind(at(0, 0, 0, 0, 1, 1, "")), "own stack");
}

TEST(LayoutComparison, ComparesEachKeyWindowAfterRescaling) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::string what;
        WindowPlacement pilot;
        Kind want;
        std::string text;
    };
    // A reference size of 0 read as 1 scales by 1920 and 1080: left becomes 100 * 1920 = 192000,
    // which is 191900 beyond the template's 100. A NaN counts as moved, since it isn't within the
    // tolerance, but it names no direction and leaves the text empty.
    const Case cases[] = {
        {"the same", at(100, 200, 300, 400), Kind::Same, "same"},
        {"off by exactly 8 in all four", at(108, 192, 308, 392), Kind::Same, "same"},
        {"left 8.5 less", at(91.5, 200, 300, 400), Kind::Moved, "moved 9 left"},
        {"twice the screen, twice the numbers", at(200, 400, 600, 800, 3840, 2160), Kind::Same, "same"},
        {"a reference size of 0 counts as 1", at(100, 200, 300, 400, 0, 0), Kind::Moved,
         "moved 191900 right, 215800 down; 575700 wider; 431600 taller"},
        {"in another stack: place and size only", at(100, 200, 300, 400, 1920, 1080, "Inventory"), Kind::Same, "same"},
        {"a NaN is beyond", at(nan, 200, 300, 400), Kind::Moved, ""},
    };
    for (const auto& c : cases) {
        const WindowLayout tmpl = {{"overview", at(100, 200, 300, 400)}};
        const WindowLayout pilot = {{"overview", c.pilot}};
        const auto got = compare_window_layouts(tmpl, pilot);
        // Guards the got[0] reads below.
        ASSERT_EQ(got.size(), 1u) << c.what;
        EXPECT_EQ(got[0].window.label, "Overview");
        EXPECT_EQ(got[0].difference.kind, c.want) << c.what;
        EXPECT_EQ(describe_window_move(got[0].difference), c.text) << c.what;
    }

    // Both layouts start equal, so each "same" in the summary is a window left alone and each
    // other text comes from one of the edits below.
    WindowLayout tmpl = all_key_windows(), pilot = all_key_windows();
    tmpl.erase("fleetwindow");                                  // not compared at all
    pilot.erase("droneview");                                   // never opened here
    tmpl["ChatWindowStack"].stack = "ChatWindowStack";          // chat there, alone here
    pilot["chatchannel_local"].stack = "ChatWindowStack";       // chat here, alone there
    pilot["watchlistpanel"] = at(100, 220, 279.6, 400);         // 20 down, 20.4 narrower
    pilot["lobbyWnd"] = at(110.5, 189, 309, 412.5);             // halves away from zero
    // Not a key window, so it must add nothing to the results.
    pilot["unknownWindow"] = at(0, 0, 0, 0);
    EXPECT_EQ(summary(compare_window_layouts(tmpl, pilot)),
              "Overview: same | Selected item: same | Local: in the chat stack here, on its own on the template | "
              "Chat: on its own here, in the chat stack on the template | Drones: never opened on this pilot | "
              "Watch list: moved 20 down; 20 narrower | D-scan: same | Probe scanner: same | Locations: same | "
              "Cargo: same | Inventory (space): same | Inventory (station): same | "
              "Station services: moved 11 right, 11 up; 9 wider; 13 taller");
}

TEST(LayoutComparison, DescribesAMoveByTheNumbersBeyondTheTolerance) {
    struct Case {
        double dx, dy, dw, dh;
        std::string want;
    };
    // A number within 8 is left out even when another one is beyond it: 5 across and 20 down gives
    // only "20 down". Rounding comes after that test, with halves going away from zero, so -8.5
    // reads as 9 left.
    const Case cases[] = {
        {5, 20, -20.4, 0, "moved 20 down; 20 narrower"},
        {-8.5, -9, 0, 0, "moved 9 left, 9 up"},
        {9, 0, 0, -12.5, "moved 9 right; 13 shorter"},
        {0, 0, 10, 8, "10 wider"},
        {0, 0, 0, 8.4, "8 taller"},   // beyond 8, though it rounds to 8
        {8, -8, 8, -8, ""},
    };
    for (const auto& c : cases) {
        // The kind is set to Moved by hand, so the last case shows that a move with no number
        // beyond 8 gives empty text.
        WindowDifference d{Kind::Moved, c.dx, c.dy, c.dw, c.dh, {}, {}};
        EXPECT_EQ(describe_window_move(d), c.want) << c.dx << " " << c.dy << " " << c.dw << " " << c.dh;
    }
}

}  // namespace
}  // namespace vantrel::domain::game_settings

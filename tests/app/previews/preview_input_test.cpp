// What the pointer and the switch keys do to the previews, over a window
// system double: clicks, drags and the wheel, the menu with each of its lines,
// the keys taken and what their presses switch to, and the painted label bars.
#include "app/previews/preview_hotkeys.hpp"
#include "app/previews/preview_menu.hpp"
#include "app/previews/preview_paint.hpp"
#include "app/previews/preview_window_proc.hpp"
#include "app/server/server_state.hpp"
#include "tests/app/previews/previews_fixture.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace vantrel::app {
namespace {

using namespace std::chrono_literals;
using platform::PaintOp;
using platform::PreviewEvent;
using Kind = platform::PreviewEvent::Kind;
using Keys = std::vector<std::string>;

// Drives the previews by handing events straight to on_preview_event and reading the result from
// the display double, the running state and the stored settings.
class PreviewInput : public PreviewsFixture {
protected:
    // Statuses, lookouts and the event sink live outside the fixture and would reach the next
    // test. This runs before the base fixture's members are destroyed.
    ~PreviewInput() override { reset_server_state_for_tests(); }

    // Coordinates are those of the screen, not of the window. Button 0 stands for a movement with
    // nothing pressed; the default 1 makes a motion part of a drag.
    void pointer(Kind kind, X11Window window, int32_t x, int32_t y, int button = 1) {
        on_preview_event(*state, {.kind = kind, .window = window, .x = x, .y = y, .button = button, .left_held = button == 1});
    }
    // Releases where the motion ended, so a nonzero `moved` tests the tolerance of a click.
    void click(X11Window window, int32_t x, int32_t y, int32_t moved = 0) {
        pointer(Kind::Press, window, x, y);
        if (moved) pointer(Kind::Motion, window, x + moved, y);
        pointer(Kind::Release, window, x + moved, y);
    }
    std::pair<int32_t, int32_t> place(X11Window window) {
        return {display.windows.at(window).spec.x, display.windows.at(window).spec.y};
    }
    X11Window window_of(std::string_view title) {
        for (const auto& [id, w] : display.windows)
            if (w.spec.title == title) return id;
        // ASSERT can't be used in a function that returns a value, so a missing title is recorded
        // and 0 returned.
        ADD_FAILURE() << "no window " << title;
        return 0;
    }
    // The menu's lines, with "-" for a separator.
    Keys menu_lines() {
        Keys out;
        // Gives an empty list when no menu is open, so a comparison fails instead of dereferencing
        // nothing.
        if (state->menu)
            for (const auto& item : state->menu->items) out.push_back(item.id == 0 ? "-" : item.text);
        return out;
    }
    // A left click on the menu's line that reads `text`.
    void choose(std::string_view text) {
        ASSERT_TRUE(state->menu);
        const PreviewMenu& m = *state->menu;
        for (size_t i = 0; i < m.items.size(); ++i)
            if (m.items[i].text == text) {
                // Rows are measured from the menu's origin; 20 across and 5 down lands inside the
                // line.
                const int32_t x = m.origin.x + 20, y = m.origin.y + m.rows[i].top + 5;
                // Hovers over the line first, as a real pointer would, then presses and releases
                // on it.
                pointer(Kind::Motion, m.window, x, y, 0);
                pointer(Kind::Press, m.window, x, y);
                pointer(Kind::Release, m.window, x, y);
                // Choosing a line can close the menu and end the life of what m refers to, so
                // nothing may read it after the release.
                return;
            }
        FAIL() << "no menu line " << text;
    }
};

TEST_F(PreviewInput, AClickSwitchesToThatClientAndAShortMoveIsStillAClick) {
    PreviewState& s = start();
    const X11Window strip = *s.strip_window;
    // 1920 less the width of 300 and a margin of 8 gives 1612.
    ASSERT_EQ(place(strip), (std::pair{1612, 8}));
    // The second cell starts 201 below the strip's top: a height of 195 and a gap of 6.
    click(strip, 1612 + 150, 8 + 201 + 100, 3);   // Bob's cell, moved 3 pixels
    EXPECT_EQ(s.active_window, kBob);
    EXPECT_EQ(flag_keys(), (Keys{"Ann", "Bob*"})) << "the mark moves at once";
    EXPECT_EQ(place(strip), (std::pair{1612, 8})) << "no drag";
    EXPECT_EQ(load_preview_settings().strip_pos, std::nullopt);

    // 197 falls between 195 and 201, so the click belongs to no cell and the active client stays.
    click(strip, 1612 + 150, 8 + 197);   // the gap between the cells
    EXPECT_EQ(s.active_window, kBob);
    click(strip, 1612 + 10, 8 + 10);
    EXPECT_EQ(flag_keys(), (Keys{"Ann*", "Bob"}));
}

TEST_F(PreviewInput, ADragMovesTheWindowAndStoresWhereItWasLeft) {
    store([](Settings& x) { x.layout = "free"; });
    PreviewState& s = start();
    const X11Window ann = window_of("Preview: Ann");
    ASSERT_EQ(place(ann), (std::pair{1612, 8}));
    // Movement is measured from this press. Once the drag begins the window takes the full offset,
    // including the pixels used up before it was recognised: 8 and 2 give (1620, 10).
    pointer(Kind::Press, ann, 1700, 100);
    pointer(Kind::Motion, ann, 1704, 100);
    EXPECT_EQ(place(ann), (std::pair{1612, 8})) << "4 pixels are not a drag yet";
    pointer(Kind::Motion, ann, 1708, 102);
    EXPECT_EQ(place(ann), (std::pair{1620, 10}));
    EXPECT_EQ(display.pointer_holder, ann) << "the pointer is held while it moves";
    // Now 10 left of and 30 below the press, hence (1602, 38); the earlier offset is not added on
    // top.
    pointer(Kind::Motion, ann, 1690, 130);
    pointer(Kind::Release, ann, 1690, 130);
    EXPECT_EQ(place(ann), (std::pair{1602, 38}));
    EXPECT_EQ(display.pointer_holder, std::nullopt);
    // Bob wasn't moved, so he gets no stored place and stays under automatic placement.
    EXPECT_EQ(load_preview_settings().pos, (std::map<std::string, domain::previews::ScreenPoint>{{"Ann", {1602, 38}}}));
    EXPECT_EQ(s.active_window, std::nullopt) << "a drag is no click";

    start();   // the next start of the program
    EXPECT_EQ(place(window_of("Preview: Ann")), (std::pair{1602, 38}));

    store([](Settings& x) { x.layout = "strip"; });
    // Storing a setting doesn't reach the running previews by itself; this command makes them read
    // it again.
    command(kPreviewsSettingsChanged);
    const X11Window strip = *state->strip_window;
    pointer(Kind::Press, strip, 1700, 100);
    pointer(Kind::Motion, strip, 1680, 115);
    pointer(Kind::Release, strip, 1680, 115);
    // The strip has a stored place of its own: 1612 - 20 and 8 + 15.
    EXPECT_EQ(load_preview_settings().strip_pos, (domain::previews::ScreenPoint{1592, 23}));
}

TEST_F(PreviewInput, TheWheelMakesEveryPreviewWiderOrNarrowerWithinItsLimits) {
    store([](Settings& x) { x.layout = "free"; });
    PreviewState& s = start();
    const X11Window bob = window_of("Preview: Bob");
    // Buttons 4 and 5 are the wheel's two directions in X11. One notch changes the width by 20,
    // here from 300 to 320.
    pointer(Kind::Press, bob, 1700, 300, 4);
    EXPECT_EQ(load_preview_settings().width, 320);
    for (const auto& p : s.previews) EXPECT_EQ(p.size.w, 320) << p.pilot;
    EXPECT_EQ(display.windows.at(window_of("Preview: Ann")).spec.w, 320);

    store([](Settings& x) { x.width = 630; });
    // The running settings are changed too, as the wheel works from them. From 630 the first notch
    // would reach 650 and is held at 640; the second changes nothing.
    s.settings.width = 630;
    pointer(Kind::Press, bob, 1700, 300, 4);
    pointer(Kind::Press, bob, 1700, 300, 4);
    EXPECT_EQ(load_preview_settings().width, 640);
    // Here the stored width is still 640, yet the result is 160, which shows that the running
    // value is the starting point.
    s.settings.width = 170;
    pointer(Kind::Press, bob, 1700, 300, 5);
    pointer(Kind::Press, bob, 1700, 300, 5);
    EXPECT_EQ(load_preview_settings().width, 160);
    EXPECT_EQ(display.windows.at(bob).spec.w, 160);
}

TEST_F(PreviewInput, TheMenuOffersWhatFitsWhereItWasOpenedAndEachLineDoesItsJob) {
    // The second client has no name, so its menu line says Character select and its stored key is
    // built from the 77.
    display.clients = {{"Ann Bee", kAnn, 100, false}, {"", kBob, 77, false}};
    std::vector<std::string> posted;
    // Collects the paths the menu asks the desktop program to open, so the test can compare them.
    register_desktop_event_sink([&](std::string path) {
        posted.push_back(std::move(path));
        return true;
    });
    PreviewState& s = start();
    const X11Window strip = *s.strip_window;

    // The menu opens on the release of button 3. Between the cells there is no client, so just the
    // lines about the strip as a whole appear.
    pointer(Kind::Release, strip, 1612 + 150, 8 + 197, 3);   // between the cells
    EXPECT_EQ(menu_lines(), (Keys{"Lay the strip across", "Separate thumbnails (move each one)", "Preview settings…"}));
    ASSERT_TRUE(s.menu);
    EXPECT_EQ(display.windows.at(s.menu->window).spec.title, kPreviewMenuTitle);
    EXPECT_EQ(display.pointer_holder, s.menu->window);
    EXPECT_TRUE(display.keyboard_held);
    const X11Window menu_window = s.menu->window;
    // The keyboard is held along with the pointer so that Escape can reach the menu. Closing has
    // to give both back and destroy the window.
    on_preview_event(s, {.kind = Kind::Escape, .window = menu_window});
    EXPECT_FALSE(s.menu);
    EXPECT_FALSE(display.windows.contains(menu_window));
    EXPECT_EQ(display.pointer_holder, std::nullopt);

    pointer(Kind::Release, strip, 1612 + 10, 8 + 10, 3);   // Ann Bee
    EXPECT_EQ(menu_lines(), (Keys{"Bring Ann Bee to front", "Open Ann Bee in Vantrel", "Hide this preview", "-",
                                  "Lay the strip across", "Separate thumbnails (move each one)", "Preview settings…"}));
    choose("Open Ann Bee in Vantrel");
    EXPECT_FALSE(s.menu);
    // The name goes into a query string, so its space is encoded as %20.
    EXPECT_EQ(posted, Keys{"/previews/open?name=Ann%20Bee"});

    pointer(Kind::Release, strip, 1612 + 10, 8 + 10, 3);
    pointer(Kind::Press, strip, 100, 100);   // elsewhere: closes it, nothing done
    EXPECT_FALSE(s.menu);
    EXPECT_EQ(posted.size(), 1u);

    pointer(Kind::Release, strip, 1612 + 10, 8 + 201 + 10, 3);   // the character selection
    EXPECT_EQ(menu_lines().front(), "Bring Character select to front");
    EXPECT_EQ(menu_lines()[1], "Hide this preview") << "no pilot to open";
    choose("Hide this preview");
    // Without a pilot's name the process number identifies the hidden preview.
    EXPECT_EQ(load_preview_settings().hidden, Keys{"client 77"});
    EXPECT_EQ(s.strip_members, Keys{"Ann Bee"});

    pointer(Kind::Release, strip, 1612 + 10, 8 + 10, 3);
    choose("Preview settings…");
    EXPECT_EQ(posted.back(), "/previews");

    pointer(Kind::Release, strip, 1612 + 10, 8 + 10, 3);
    choose("Lay the strip across");
    EXPECT_EQ(load_preview_settings().strip_dir, "right");
    // One cell is left in the strip, so the same point still hits Ann Bee after the direction
    // changed.
    pointer(Kind::Release, strip, 1612 + 10, 8 + 10, 3);
    // Index 4 is the first line about the strip, after three for the client and the separator. It
    // now offers the way back.
    EXPECT_EQ(menu_lines()[4], "Lay the strip down");

    // Uses the menu that was opened to read its lines just above.
    choose("Separate thumbnails (move each one)");
    EXPECT_EQ(load_preview_settings().layout, "free");
    EXPECT_FALSE(s.strip_window);
    const X11Window ann = window_of("Preview: Ann Bee");
    pointer(Kind::Release, ann, 1700, 50, 3);
    // With separate windows the lines about the strip give way to lining up and joining.
    EXPECT_EQ(menu_lines(), (Keys{"Bring Ann Bee to front", "Open Ann Bee in Vantrel", "Hide this preview", "-",
                                  "Line up all previews on this screen", "Join them into one strip", "Preview settings…"}));
    choose("Join them into one strip");
    EXPECT_EQ(load_preview_settings().layout, "strip");
    EXPECT_TRUE(s.strip_window);
    EXPECT_EQ(display.pointer_holder, std::nullopt);
}

TEST_F(PreviewInput, LineUpFromTheMenuUsesTheScreenThePreviewIsOn) {
    // Two screens side by side; the second starts at x 1920, so its coordinates don't begin at 0.
    display.screens = {{1, {0, 0, 1920, 1080}, {0, 0, 1920, 1050}, true}, {2, {1920, 0, 3840, 1080}, {1920, 0, 3840, 1080}, false}};
    store([](Settings& x) { x.layout = "free"; });
    PreviewState& s = start();
    const X11Window ann = window_of("Preview: Ann");
    ASSERT_GE(place(ann).first, 1920) << "on screen 2, away from the game";
    pointer(Kind::Release, ann, place(ann).first + 5, 20, 3);
    choose("Line up all previews on this screen");
    // Both start from the screen's own corner: 1920 + 8 for Ann, then 1928 + 300 + 8 = 2236 for
    // Bob.
    EXPECT_EQ(load_preview_settings().pos,
              (std::map<std::string, domain::previews::ScreenPoint>{{"Ann", {1928, 8}}, {"Bob", {2236, 8}}}));
    EXPECT_FALSE(s.menu);
}

TEST_F(PreviewInput, SwitchKeysAreTakenInOrderAndThoseHeldElsewhereAreListed) {
    display.held_elsewhere = {{platform::kKeyControl | platform::kKeyAlt, 0x74}};   // Ctrl+Alt+F5
    // Three different inputs: a valid key, one that can't be read and a blank. The unreadable one
    // is reported with the refused key, while the blank means no key and is not reported.
    store([](Settings& x) { x.keys = {{"Ann", "Ctrl+Alt+1"}, {"Zed", "Ctrl+Q1"}, {"Bob", " "}}; });
    PreviewState& s = start();
    register_preview_hotkeys(s);
    // The middle number is the step through the cycle, -1 for the previous client; a pilot's key
    // has 0 and the name instead.
    EXPECT_EQ(s.hotkeys, (std::vector<PreviewHotkey>{{20482, -1, ""}, {20483, 0, "Ann"}}))
        << "the refused F5 used up 20481; the blank key and the unreadable one take no id";
    EXPECT_EQ(display.hotkeys.size(), 2u);
    EXPECT_EQ(preview_taken_hotkeys().get(), (Keys{"Ctrl+Alt+F5", "Ctrl+Q1"}));

    store([](Settings& x) {
        // With the next key blank, the previous one moves up from 20482 to 20481.
        x.next_key = "";
        x.keys.clear();
    });
    command(kPreviewsSettingsChanged);
    EXPECT_EQ(s.hotkeys, (std::vector<PreviewHotkey>{{20481, -1, ""}})) << "counted afresh";
    EXPECT_EQ(display.hotkeys, (std::map<int32_t, platform::KeyCombination>{{20481, {3, 0x75}}})) << "the old keys let go";
    EXPECT_EQ(preview_taken_hotkeys().get(), Keys{});
}

TEST_F(PreviewInput, PressesCycleNamedClientsInStripOrderOrSwitchToAPilot) {
    constexpr X11Window kCat = 13, kSelect = 14;
    // The system reports Cat first, but the cycle runs Ann, Bob, Cat. The flags checked further
    // down keep the reported order, so the two must not be mixed up.
    display.clients = {{"Cat", kCat, 102, false}, {"Ann", kAnn, 100, false}, {"", kSelect, 5, false}, {"Bob", kBob, 101, false}};
    store([](Settings& x) { x.keys = {{"Ann", "Ctrl+Alt+1"}, {"Zed", "Ctrl+Alt+2"}}; });
    PreviewState& s = start();
    register_preview_hotkeys(s);
    const auto press = [&](int32_t id) { on_preview_event(s, {.kind = Kind::HotKey, .hotkey = id}); };
    // Ids follow the order of registration: next, previous, then the pilots by name.
    constexpr int32_t kNext = 20481, kPrevious = 20482, kAnnKey = 20483, kZedKey = 20484;

    press(kNext);
    EXPECT_EQ(s.active_window, kAnn) << "none active: the first";
    // Set directly, so that the next press starts from the middle of the cycle and has to go on to
    // Cat.
    s.active_window = kBob;
    press(kNext);
    EXPECT_EQ(s.active_window, kCat);
    press(kNext);
    EXPECT_EQ(s.active_window, kAnn) << "past the end to the first; the character selection is not in the cycle";
    press(kPrevious);
    EXPECT_EQ(s.active_window, kCat);
    s.active_window.reset();
    press(kPrevious);
    EXPECT_EQ(s.active_window, kCat) << "none active: the last";
    EXPECT_EQ(flag_keys(), (Keys{"Cat*", "Ann", "client 5", "Bob"}));

    press(kZedKey);
    EXPECT_EQ(s.active_window, kCat) << "Zed has no client";
    press(kAnnKey);
    EXPECT_EQ(s.active_window, kAnn);
    // An id that belongs to no registered key is ignored.
    press(99);
    EXPECT_EQ(s.active_window, kAnn);
}

// The label bar's texts and dot as "text@x colour face".
Keys bar_texts(const std::vector<PaintOp>& ops) {
    // Leaves out the fills, so texts can be compared without the frame. The vertical place is
    // reported for the dot alone.
    Keys out;
    for (const auto& op : ops) {
        if (op.kind == PaintOp::Kind::Ellipse)
            out.push_back(fmt::format("dot@{},{} {:06x}", op.rect.left, op.rect.top, op.rgb));
        else if (op.kind == PaintOp::Kind::Text)
            out.push_back(fmt::format("{}@{} {:06x}{}{}", op.text, op.rect.left, op.rgb,
                                      op.font == platform::PreviewFont::Name        ? ""
                                      : op.font == platform::PreviewFont::NameSmall ? " small"
                                      : op.font == platform::PreviewFont::Detail    ? " detail"
                                                                                    : " detail small",
                                      op.centred ? " centred" : ""));
    }
    return out;
}

TEST_F(PreviewInput, TheLabelBarShowsThePilotAndStatusOrTheAlertCutAtTheEdge) {
    store([](Settings& x) { x.layout = "free"; });
    // A status is security, system, ship and a note. Bob's 40-character system is there to push
    // what follows past the edge.
    preview_pilot_status().set({{"Ann", PreviewStatus{0.04, "Amamake", "Rifter", "queue empty"}},
                                {"Bob", PreviewStatus{std::nullopt, std::string(40, 'X'), "Raven", ""}}});
    PreviewState& s = start();
    ClientPreview& ann = s.previews[0];
    ClientPreview& bob = s.previews[1];
    const X11Window ann_window = *ann.window;
    const auto paint = [&](X11Window w) { return preview_window_paint(s, w); };

    ann.is_active = true;
    auto ops = paint(ann_window);
    // Steps are checked by index because later ones paint over earlier ones: background, frame,
    // bar, picture area, then the line under the bar. The active frame shows 2 pixels at each
    // side.
    EXPECT_EQ(ops[0], (PaintOp{.kind = PaintOp::Kind::Fill, .rect = {0, 0, 300, 195}, .rgb = 0x08090b}));
    EXPECT_EQ(ops[1], (PaintOp{.kind = PaintOp::Kind::Fill, .rect = {0, 0, 300, 195}, .rgb = 0x4c8dff})) << "active frame";
    EXPECT_EQ(ops[2], (PaintOp{.kind = PaintOp::Kind::RoundFill, .rect = {2, 2, 298, 193}, .rgb = 0x14202f, .corner = 8}));
    EXPECT_EQ(ops[3], (PaintOp{.kind = PaintOp::Kind::Fill, .rect = {2, 26, 298, 193}, .rgb = 0x111418})) << "picture area";
    EXPECT_EQ(ops[4], (PaintOp{.kind = PaintOp::Kind::Fill, .rect = {2, 25, 298, 26}, .rgb = 0x2a3038})) << "bar line";
    // 6 pixels a character here; 5 between every text and separator.
    EXPECT_EQ(bar_texts(ops), (Keys{"dot@9,10 a9c6ff", "Ann@20 a9c6ff", "·@43 7c8694 detail", "Amamake@54 f2b33d detail",
                                    "·@101 7c8694 detail", "Rifter@112 7c8694 detail", "·@153 7c8694 detail",
                                    "queue empty@164 f2b33d detail"}))
        << "0.04 is low-sec: amber";

    s.settings.active_colour = "gold";
    // An alert takes the place of system, ship and note, and colours the dot and the name as well.
    ann.alert = "Red in Amamake";
    s.blink_phase = true;
    ops = paint(ann_window);
    EXPECT_EQ(ops[1].rgb, 0xf26d6du) << "an alert outranks the active colour";
    EXPECT_EQ(ops[2].rgb, 0x39272bu) << "the blink's phase";
    EXPECT_EQ(ops[4].rgb, 0xf26d6du);
    EXPECT_EQ(bar_texts(ops), (Keys{"dot@9,10 f26d6d", "Ann@20 f26d6d", "·@43 7c8694 detail", "Red in Amamake@54 f26d6d detail"}));
    ann.alert.reset();
    // Index 1 is the name, because the dot of an active preview comes first.
    EXPECT_EQ(bar_texts(paint(ann_window))[1], "Ann@20 ffc400") << "other colours name in the active colour";

    bob.minimised = true;
    ops = paint(*bob.window);
    EXPECT_EQ(ops[1].rgb, 0x2a3038u);
    // An inactive preview has a frame of 1 pixel and a rounder bar.
    EXPECT_EQ(ops[2], (PaintOp{.kind = PaintOp::Kind::RoundFill, .rect = {1, 1, 299, 194}, .rgb = 0x161a1f, .corner = 10}));
    // With no dot the name starts at 9. The system ends at 43 + 240 = 283, so the separator at 288
    // still fits before 293 while the next text would start at 299.
    EXPECT_EQ(bar_texts(ops), (Keys{"Bob@9 eceff3", "·@32 7c8694 detail", std::string(40, 'X') + "@43 eceff3 detail",
                                    "·@288 7c8694 detail", "Minimised · click to restore@2 7c8694 detail centred"}))
        << "unknown security; after the separator the ship would start past the edge at 293";
}

TEST_F(PreviewInput, ALookoutNarrowerThan160HasTheSmallBarAndFacesAndNoShip) {
    store([](Settings& x) { x.layout = "free"; });
    preview_lookouts().set({"Bob"});
    preview_pilot_status().set({{"Bob", PreviewStatus{0.5, "Jita", "Raven", "log in again"}}});
    PreviewState& s = start();
    const ClientPreview& bob = s.previews[1];
    ASSERT_EQ(bob.size, (domain::previews::Size{120, 89}));
    const auto ops = preview_window_paint(s, *bob.window);
    // The picture begins at 22 instead of 26, which leaves the small preview more room for it.
    EXPECT_EQ(ops[3], (PaintOp{.kind = PaintOp::Kind::Fill, .rect = {2, 22, 118, 87}, .rgb = 0x111418})) << "22-pixel bar";
    // "log in again" runs from 81 to 153, beyond the window's 120 pixels, and is still issued: a
    // text is dropped for where it starts, not for where it ends.
    EXPECT_EQ(bar_texts(ops), (Keys{"Bob@7 eceff3 small", "·@30 7c8694 detail small", "Jita@41 3fd08a detail small",
                                    "·@70 7c8694 detail small", "log in again@81 f2b33d detail small"}));
}

}  // namespace
}  // namespace vantrel::app

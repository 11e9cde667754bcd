// The saved window place: both JSON forms, the on-screen test and the recording
// from the window's state.
#include "app/desktop/window_place.hpp"

#include "base/json_text.hpp"
#include "core/db/settings.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace vantrel::app {
namespace {

using platform::ScreenRect;
using platform::WindowState;

TEST(WindowPlaceJson, ReadsBothFormsAndRefusesAnythingDoubtful) {
    struct Case {
        std::string_view text;
        std::optional<WindowPlace> want;
    };
    const Case cases[] = {
        {R"({"x":10,"y":10,"w":1200,"h":800})", WindowPlace{10, 10, 1200, 800, false}},
        {R"({"x":-1920,"y":0,"w":800,"h":600,"maximized":true,"extra":[1]})", WindowPlace{-1920, 0, 800, 600, true}},
        {R"([10,10,1200,800])", WindowPlace{10, 10, 1200, 800, false}},
        {R"([10,10,1200,800,true])", WindowPlace{10, 10, 1200, 800, true}},
        {R"({"x":10,"y":10,"w":1200,"h":800,"x":500})", std::nullopt},   // a member twice
        {R"({"x":10,"y":10,"w":1200})", std::nullopt},
        {R"({"x":10.0,"y":10,"w":1200,"h":800})", std::nullopt},
        {R"({"x":"10","y":10,"w":1200,"h":800})", std::nullopt},
        {R"({"x":2147483648,"y":10,"w":1200,"h":800})", std::nullopt},
        {R"({"x":-2147483648,"y":2147483647,"w":1,"h":1})", WindowPlace{INT32_MIN, INT32_MAX, 1, 1, false}},
        {R"({"x":10,"y":10,"w":1200,"h":800,"maximized":1})", std::nullopt},
        {R"({"x":10,"y":10,"w":1200,"h":800,"maximized":null})", std::nullopt},
        {R"([10,10,1200])", std::nullopt},
        {R"([10,10,1200,800,true,1])", std::nullopt},
        {R"([10,10,1200,800,"yes"])", std::nullopt},
        {R"("10,10,1200,800")", std::nullopt},
        {R"(null)", std::nullopt},
        {R"({"x":10,)", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(window_place_from_json(c.text), c.want) << c.text;
}

TEST(WindowPlaceJson, WritesTheObjectFormThatReadsBack) {
    const WindowPlace place{-5, 20, 1440, 900, true};
    const std::string text = json_compact(window_place_to_json(place));
    EXPECT_EQ(text, R"({"x":-5,"y":20,"w":1440,"h":900,"maximized":true})");
    EXPECT_EQ(window_place_from_json(text), place);
}

TEST(TitleBarCovered, TheTitleStripMustOverlapAWorkArea) {
    const std::vector<ScreenRect> one{{0, 0, 1920, 1040}};
    const std::vector<ScreenRect> two{{-1920, 0, 0, 1080}, {0, 0, 2560, 1400}};
    struct Case {
        WindowPlace place;
        std::vector<ScreenRect> rects;
        bool want;
    };
    const Case cases[] = {
        {{100, 100, 1440, 900}, one, true},
        {{-1500, 100, 1200, 800}, two, true},    // on the left monitor
        {{-1500, 100, 1200, 800}, one, false},   // that monitor is gone
        {{100, 100, 399, 900}, one, false},      // too narrow, wherever it lies
        {{100, 100, 1440, 299}, one, false},
        {{100, 100, 400, 300}, one, true},
        {{100, 100, 1440, 900}, {}, false},
        // The strip runs from x+40 to x+w-140 and y to y+30: more than 119 across...
        {{1920 - 40 - 120, 0, 1440, 900}, one, true},
        {{1920 - 40 - 119, 0, 1440, 900}, one, false},
        // ...and more than 14 down.
        {{100, 1040 - 15, 1440, 900}, one, true},
        {{100, 1040 - 14, 1440, 900}, one, false},
        {{100, -16, 1440, 900}, one, false},
        {{100, -15, 1440, 900}, one, true},
        // Near the limits nothing wraps round into view.
        {{INT32_MAX - 100, 0, INT32_MAX, 900}, one, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(title_bar_covered(c.place, c.rects), c.want)
            << c.place.x << "," << c.place.y << " " << c.place.w << "x" << c.place.h;
    }
}

TEST(RecordWindowPlace, KeepsTheNormalPlaceWhileMinimisedOrMaximised) {
    const WindowPlace before{10, 20, 1200, 800, false};
    struct Case {
        WindowState window;
        std::optional<WindowPlace> current, want;
    };
    const Case cases[] = {
        {{.visible = true, .x = 5, .y = 6, .w = 700, .h = 500}, std::nullopt, WindowPlace{5, 6, 700, 500, false}},
        {{.visible = true, .x = 5, .y = 6, .w = 700, .h = 500}, WindowPlace{1, 1, 900, 900, true},
         WindowPlace{5, 6, 700, 500, false}},
        {{.minimized = true, .x = -32000, .y = -32000, .w = 160, .h = 28}, before, before},
        {{.minimized = true}, std::nullopt, std::nullopt},
        {{.maximized = true, .x = 0, .y = 0, .w = 1920, .h = 1040}, before, WindowPlace{10, 20, 1200, 800, true}},
        {{.maximized = true, .x = 0, .y = 0, .w = 1920, .h = 1040}, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(record_window_place(c.window, c.current), c.want);
}

TEST(WindowPlaceSetting, SavedAndLoadedThroughTheSettingsTable) {
    test::TempHome home;
    const auto db = home.data() / "vantrel.db";
    EXPECT_EQ(load_window_place(db), std::nullopt);
    save_window_place(db, std::nullopt);   // nothing recorded: nothing written
    EXPECT_EQ(core::setting_text(db, kWindowPlaceKey).value(), std::nullopt);
    save_window_place(db, WindowPlace{3, 4, 1000, 700, true});
    EXPECT_EQ(load_window_place(db), (WindowPlace{3, 4, 1000, 700, true}));
    ASSERT_TRUE(core::setting_set(db, kWindowPlaceKey, boost::json::value("somewhere")));
    EXPECT_EQ(load_window_place(db), std::nullopt);
}

}  // namespace
}  // namespace vantrel::app

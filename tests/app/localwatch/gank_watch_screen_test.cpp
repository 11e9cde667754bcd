/*
 * Renders the combined screen and compares it with its parts put together in order: live panel,
 * settings, gank page, script. The pilots' systems decide whether the gank page is folded away.
 * The routes test then checks that the router serves the same output.
 */
#include "app/localwatch/gank_watch_screen.hpp"

#include "app/gankwatch/gank_watch_page.hpp"
#include "app/localwatch/local_watch_panel.hpp"
#include "app/localwatch/local_watch_routes.hpp"
#include "app/localwatch/local_watch_script.hpp"
#include "app/localwatch/local_watch_section.hpp"
#include "tests/app/localwatch/panel_world.hpp"

#include <gtest/gtest.h>

namespace vantrel::app {
namespace {

class GankWatchScreen : public ::testing::Test {
protected:
    test::PanelWorld w;
};

TEST_F(GankWatchScreen, TheGankPageFoldsAwayWhileNoPilotIsInHighOrLowSec) {
    w.install_map();
    w.pilot(90000001, "Ann", test::kNullA);
    // Rendered before the second pilot is added, because the panel depends on the pilots present.
    const std::string head = "<div id=\"lw-live\">" + render_local_watch() + "</div>" + render_local_watch_settings();
    const std::string tail = "\n" + std::string(kLocalWatchScript);
    EXPECT_EQ(render_gank_watch_screen(), head + std::string(kGankPausedOpening) + render_gank_watch() + "</details>" + tail);

    // One pilot in high sec is enough to unfold the page, although Ann stays where she was.
    w.pilot(90000002, "Bea", test::kHighSec);
    const std::string live = "<div id=\"lw-live\">" + render_local_watch() + "</div>" + render_local_watch_settings();
    EXPECT_EQ(render_gank_watch_screen(), live + render_gank_watch() + tail);
}

TEST_F(GankWatchScreen, TheLocalWatchRoutesServeTheScreenAndItsPanel) {
    Router router;
    ScreenTable screens;
    add_local_watch_routes(router, screens);
    const ScreenTable::Entry* gankers = screens.find("gankers");
    ASSERT_TRUE(gankers);
    EXPECT_TRUE(gankers->note_banner);
    EXPECT_EQ(gankers->render(ScreenRequest{"gankers", {}, {}, {}}), render_gank_watch_screen());

    {
        LocalWatchGuard state;
        state->in_front = PilotStatus{"Ann", "X-7OMU", "", 1, -0.3, {4, 0}};
    }
    const Response r = finish_now(router.dispatch(Request::make("GET", "/localwatch/panel")));
    EXPECT_EQ(r.status, 200u);
    EXPECT_EQ(r.headers.get("content-type"), "text/html; charset=utf-8");
    EXPECT_EQ(r.body, render_local_watch());
    EXPECT_NE(r.body.find("Watching Ann (in front) · X-7OMU"), std::string::npos);
}

}  // namespace
}  // namespace vantrel::app

#include "app/market/market_page.hpp"

#include "app/pagekit/page_cache.hpp"
#include "tests/support/esi_test_env.hpp"
#include "tests/support/raw_settings.hpp"

#include <gtest/gtest.h>

namespace vantrel::app {
namespace {

TEST(MarketPage, WithoutTheStarMapOnlyTheNoticeShows) {
    test::EsiTestEnv env;
    EXPECT_EQ(render_market_page({}), kStarMapMissingPanel);
}

TEST(MarketPage, OnlyAForegroundRenderRemembersTheChoices) {
    test::EsiTestEnv env;
    // A background re-render of an old address must not put its range back.
    (void)render_market_page({{"jumps", "5"}, {"avail", "0"}});
    EXPECT_EQ(test::raw_setting("market_range"), std::nullopt);
    EXPECT_EQ(test::raw_setting("market_available_only"), std::nullopt);
    {
        ForegroundRender foreground;
        (void)render_market_page({{"jumps", " JITA "}, {"avail", "0"}});
        EXPECT_EQ(test::raw_setting("market_range"), "\"Jita\"");
        EXPECT_EQ(test::raw_setting("market_available_only"), "false");
        (void)render_market_page({{"jumps", "here"}, {"avail", "yes"}});
        EXPECT_EQ(test::raw_setting("market_range"), "\"here\"");
        EXPECT_EQ(test::raw_setting("market_available_only"), "false");
    }
    (void)render_market_page({{"jumps", "7"}});
    EXPECT_EQ(test::raw_setting("market_range"), "\"here\"");
}

TEST(MarketPage, ReloadScriptFollowsStaleCopiesAndARunningSearch) {
    EXPECT_EQ(market_reload_script(false, false), "");
    const std::string soon = market_reload_script(true, true);
    EXPECT_EQ(soon,
              "<!--loading--><script>setTimeout(function again() { const a = document.activeElement; if (a && "
              "/^(INPUT|SELECT|TEXTAREA)$/.test(a.tagName)) { setTimeout(again, 2000); return; } (window.softReload ? "
              "softReload() : location.reload()); }, 2500);</script>");
    EXPECT_EQ(market_reload_script(false, true),
              "<!--loading--><script>setTimeout(function again() { const a = document.activeElement; if (a && "
              "/^(INPUT|SELECT|TEXTAREA)$/.test(a.tagName)) { setTimeout(again, 4000); return; } (window.softReload ? "
              "softReload() : location.reload()); }, 8000);</script>");
}

}  // namespace
}  // namespace vantrel::app

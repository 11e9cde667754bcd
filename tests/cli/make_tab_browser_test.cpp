// The Ideas tab's chip bar in a real browser: headless Chromium on a loopback
// page holding the tab of a fixture scan. "Ready now" hides every row whose
// materials aren't on hand and "All" shows them again, with no script error
// on the way. Skips when chromium is not installed.
#include "app/industry/make_tab.hpp"
#include "tests/support/headless_browser.hpp"
#include "tests/support/http_fake.hpp"
#include "tests/support/temp_home.hpp"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <chrono>

namespace vantrel::test {
namespace {

using namespace std::chrono_literals;

app::MakeIdea idea(int64_t id, std::string name, int64_t material) {
    app::MakeIdea i;
    i.product_type_id = id;
    i.name = std::move(name);
    i.units_per_run = 1;
    i.batch_units = 1;
    i.units_per_day = 1;
    i.revenue = 1000;
    i.material_cost = 100;
    i.hub_daily_units = 100;
    i.isk_per_day = 1e6 - static_cast<double>(id);
    i.builders = {"Al"};
    i.owned_blueprints = {{.owner = "Al", .runs = -1}};
    i.materials = {{material, 1, 100}};
    return i;
}

TEST(MakeTabInBrowser, ChipsFilterTheRankedRows) {
    auto chromium = find_chromium();
    if (!chromium) GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
    TempHome home;
    app::IndustryScan scan;
    scan.sell_hub.name = "Jita";
    scan.ideas = {idea(1, "Held", 34), idea(2, "Bought", 35), idea(3, "Held too", 34)};
    scan.home_stock = {{34, 10}};
    std::string tab;
    app::render_make_tab(tab, scan, std::nullopt);
    HttpFake site;
    site.reply("GET", "/make",
               FakeReply::text(200, "<!doctype html><html><body>" + tab + "</body></html>")
                   .with_header("Content-Type", "text/html; charset=utf-8"));

    HeadlessBrowser browser(*chromium, home.root() / "chromium-profile");
    ASSERT_TRUE(browser.ok()) << browser.error();
    ASSERT_TRUE(browser.watch_pages()) << browser.error();
    ASSERT_TRUE(browser.navigate(site.base_url() + "/make")) << browser.error();

    const std::string visible =
        "Array.from(document.querySelectorAll('#make-list tbody tr')).filter(r => !r.hidden).map(r => r.dataset.key)";
    EXPECT_EQ(browser.evaluate(visible), R"(["1","2","3"])");
    EXPECT_EQ(browser.evaluate("document.querySelector('[data-f=ready]').click();" + visible), R"(["1","3"])");
    EXPECT_EQ(browser.evaluate("document.querySelector('[data-f=ready]').classList.contains('on')"), "true");
    EXPECT_EQ(browser.evaluate("document.querySelector('[data-f=\"\"]').click();" + visible), R"(["1","2","3"])");
    browser.pump(200ms);
    for (const auto& ev : browser.events()) {
        const auto* method = ev.if_contains("method");
        ASSERT_TRUE(!method || !method->is_string() || method->as_string() != "Runtime.exceptionThrown")
            << boost::json::serialize(ev);
    }
}

}  // namespace
}  // namespace vantrel::test

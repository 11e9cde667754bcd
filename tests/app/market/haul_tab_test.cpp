/*
 * Checks the hauling tab's HTML in its waiting, running, failed and filled states. Most tests
 * replace the scan's work with a function that returns a fixed result, start it through
 * ensure_haul_scan, join the background thread and then render. One test goes through the router
 * instead and lets the real scan fail. Joining before rendering matters, because the scan
 * publishes its outcome from another thread and an early render would still show it as running.
 */
#include "app/market/haul_tab.hpp"

#include "app/market/flip_routes.hpp"
#include "app/market/flips_screen.hpp"
#include "app/market/hauling.hpp"
#include "app/market/market_worker.hpp"
#include "app/market/trade_hub_choice.hpp"
#include "app/pagekit/page_cache.hpp"
#include "app/server/workers.hpp"
#include "tests/support/router_calls.hpp"
#include "tests/support/temp_home.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace vantrel::app {
namespace {

using namespace std::chrono_literals;
using domain::trade::HaulRow;

bool has(std::string_view html, std::string_view part) { return html.find(part) != std::string_view::npos; }

size_t count_of(std::string_view html, std::string_view part) {
    size_t n = 0;
    for (size_t at = html.find(part); at != std::string_view::npos; at = html.find(part, at + 1)) ++n;
    return n;
}

class HaulTab : public ::testing::Test {
protected:
    test::TempHome home;
    ForegroundRender foreground;

    HaulTab() {
        reset_haul_state_for_tests();
        reset_market_state_for_tests();
    }
    // Threads are joined first, so a late scan cannot write into state that has just been reset or
    // into a home that is about to be removed. Only then is the replaced work taken out.
    ~HaulTab() override {
        join_every_owned_thread_for_tests(std::chrono::steady_clock::now() + 10s);
        set_haul_scan_work_for_tests({});
        set_fee_follower(FeeFollower::Haul, {});
        reset_haul_state_for_tests();
        reset_market_state_for_tests();
    }
    static void seed(HaulScan scan) {
        // The work holds its own copy of the scan, because it runs on another thread and must not
        // depend on this call's parameter.
        set_haul_scan_work_for_tests([scan] { return std::expected<HaulScan, std::string>(scan); });
        ensure_haul_scan();
        join_every_owned_thread_for_tests(std::chrono::steady_clock::now() + 10s);
    }
    // The figures agree with each other: 2 units at 400 profit make 800. Even numbers are sold by
    // listing and odd ones to a buy order, so a result with both shows both labels.
    static HaulRow row(int i) {
        return {.name = fmt::format("Item {}", i), .type_id = i, .buy_price = 1000, .sell_price = 1500,
                .courier_per_unit = 10, .profit_per_unit = 400, .units = 2, .profit = 800, .return_fraction = 0.124,
                .volume = 3, .listed = i % 2 == 0, .buy_hub = domain::kTradeHubs[1], .jumps = 9};
    }
};

TEST_F(HaulTab, BeforeAnyScanItWaits) {
    const std::string html = render_haul_tab();
    EXPECT_EQ(html,
              "<!--waiting--><section class=\"panel\"><header><h2>Hauling</h2></header><div class=\"body\"><p>No hauling "
              "scan yet. Rescan (above) or wait for the background job (every 30 minutes).</p></div></section>");
    // The screen puts it after the bar.
    EXPECT_TRUE(render_flips_screen("haul", std::nullopt, {}).starts_with("<div class=\"ind-bar\">"));
}

TEST_F(HaulTab, RescanWithoutPilotsOrHistoryShowsWhy) {
    Router router;
    ScreenTable screens;
    router.set_state(std::make_shared<ServerState>());
    add_flip_routes(router, screens);
    install_hauling();
    const Response r = test::post_form(router, "/flips/rescan", "tab=haul");
    EXPECT_EQ(r.headers.get("location").value_or(""), "/flips?tab=haul");
    // The post answers with the redirect while the scan goes on in the background, so its error
    // can be expected only after the join.
    join_every_owned_thread_for_tests(std::chrono::steady_clock::now() + 10s);
    const std::string html = render_haul_tab();
    EXPECT_TRUE(html.starts_with("<!--waiting-->"));
    EXPECT_TRUE(has(html, R"(<p class="bad">No Jita market history cached yet. Run the Flip finder scan first.</p>)"))
        << html;
}

TEST_F(HaulTab, ShowsTheFirst150RowsOfTheResult) {
    HaulScan scan{.skipped = {"Rens (no high-sec route)", "Hek <x> (Fuzzwork didn't answer)"},
                  .hub = domain::kTradeHubs[0], .scanned_at = 1'738'332'309, .checked = 900};
    // 200 rows against a limit of 150. The summary counts all 200 but adds up only the shown ones:
    // 150 × 800 = 120.00K.
    for (int i = 0; i < 200; ++i) scan.rows.push_back(row(i));
    seed(scan);
    const std::string html = render_haul_tab();
    EXPECT_TRUE(html.starts_with("<!--keep--><section class=\"panel\"><header><h2>Hauling into Jita</h2>")) << html.substr(0, 80);
    EXPECT_EQ(count_of(html, "<tr><td>Item "), 150u);
    EXPECT_TRUE(has(html, "<tr><td>Item 0</td><td>Amarr <span class=\"muted small\">9j</span></td><td class=\"num\">1.00K</td><td class=\"num\">1.50K <span class=\"muted small\">list</span></td><td class=\"num\">2</td><td class=\"num\">3</td><td class=\"num\">10</td><td class=\"num\">400</td><td class=\"num\"><b class=\"good\">800</b></td><td class=\"num\">12%</td></tr>"));
    EXPECT_TRUE(has(html, "<span class=\"muted small\">sell to buy order</span>"));
    EXPECT_TRUE(has(html, "<p class=\"summary\"><b>200</b> items clear 5% after fees and courier, <b class=\"good\">120.00K</b> if you did the top 150. Checked 900 items, scanned <span data-ago=\"2025-01-31T14:05:09Z\">2025-01-31T14:05:09Z</span>. <span class=\"warnc\">Skipped: Rens (no high-sec route), Hek &lt;x&gt; (Fuzzwork didn&#39;t answer).</span>"))
        << html;
    EXPECT_TRUE(has(html, "capped at your 10% share of Jita's daily volume. Courier 1.10M a high-sec jump per 18,000 m³ or 1.50B collateral (Industry settings)."));
    EXPECT_FALSE(has(html, "These results sell into"));

    // Changing the hub leaves the old result in place and adds a warning that names both hubs.
    ASSERT_TRUE(set_trade_hub(60008494));
    EXPECT_TRUE(has(render_haul_tab(), R"(<p class="warnc">These results sell into Jita. Rescan to sell into Amarr.</p>)"));
}

TEST_F(HaulTab, AnEmptyResultAndARunningScanSayWhereThingsStand) {
    // A scan that finds nothing is still a result: the table appears with a single message row,
    // and the checks below expect the keep marker rather than the waiting one.
    seed(HaulScan{.hub = domain::kTradeHubs[0]});
    EXPECT_TRUE(has(render_haul_tab(), R"(<tr><td colspan="10" class="muted">Nothing clears the bar right now.</td></tr>)"));

    std::mutex gate;
    // Holding the gate keeps the scan inside its work, so the running state can be rendered
    // without a race. It must be released before the join, which would otherwise wait until its 10
    // s deadline.
    std::unique_lock hold(gate);
    set_haul_scan_work_for_tests([&]() -> std::expected<HaulScan, std::string> {
        std::scoped_lock wait(gate);
        return std::unexpected(std::string("Fuzzwork didn't answer. Try again in a minute."));
    });
    ensure_haul_scan();
    EXPECT_TRUE(render_haul_tab().starts_with("<!--keep--><p>Scanning the other hubs…</p>"));
    hold.unlock();
    join_every_owned_thread_for_tests(std::chrono::steady_clock::now() + 10s);
    // The error goes above the earlier result's section and does not replace it.
    EXPECT_TRUE(render_haul_tab().starts_with(
        "<!--keep--><p class=\"bad\">Fuzzwork didn&#39;t answer. Try again in a minute.</p><section"));
}

}  // namespace
}  // namespace vantrel::app

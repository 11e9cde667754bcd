/*
 * Drives the loyalty point page and its rescan route through a real router, with the scan replaced
 * by one that the test can hold back. The scan runs on a worker thread and stops at a gate, which
 * lets a test look at the page, the redirects and the shared state while it is running. Opening
 * the gate and joining the workers then makes the outcome visible. The state, the scan work and
 * the registered starters belong to the whole process, so the fixture clears them at both ends or
 * on leaving.
 */
#include "app/lp/lp_routes.hpp"

#include "app/bin/wiring.hpp"
#include "app/lp/lp_page.hpp"
#include "app/lp/lp_state.hpp"
#include "app/market/flip_routes.hpp"
#include "app/server/workers.hpp"
#include "app/starmap/star_map.hpp"
#include "app/sync/sync_jobs.hpp"
#include "tests/support/router_calls.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

namespace vantrel::app {
namespace {

using namespace std::chrono_literals;

// The bar with "What to buy" selected, which is also what an unknown tab name falls back to.
constexpr std::string_view kTabs =
    R"(<nav class="tabs"><a class="tab on" href="/lp?tab=buy">What to buy</a><a class="tab" href="/lp?tab=offers">All offers</a><a class="tab" href="/lp?tab=points">Your points</a></nav>)";

class LpRoutes : public ::testing::Test {
protected:
    test::TempHome home;
    Router router;
    ScreenTable screens;
    std::mutex mu;
    std::condition_variable cv;
    // Guarded by mu while a scan may be waiting. Once opened, the gate stays open until a test
    // sets this back to false.
    bool release = false;
    std::atomic<int> scans = 0;

    LpRoutes() {
        reset_lp_state_for_tests();
        router.set_state(std::make_shared<ServerState>());
        add_lp_routes(router, screens);
    }
    // The order matters: a scan held at the gate has to be let go before the join, or the join
    // would wait for it in vain. The hooks and the state go only after the join, as a running scan
    // still uses them and this fixture.
    ~LpRoutes() override {
        open_gate();
        join_every_owned_thread_for_tests(std::chrono::steady_clock::now() + 10s);
        set_lp_scan_work_for_tests({});
        reset_lp_state_for_tests();
        // The starters add_lp_routes registered leave with the test.
        set_job_work("lp-scan", {});
        set_fee_follower(FeeFollower::LoyaltyPoints, {});
        set_star_map_follow_up(StarMapFollowUp::LoyaltyPoints, {});
        set_new_pilot_scan(NewPilotScan::LoyaltyPoints, {});
    }
    void open_gate() {
        std::scoped_lock lock(mu);
        // Set under the lock, so a scan between its check and its wait can't miss the wake-up.
        release = true;
        cv.notify_all();
    }
    // Scans that wait until the gate opens, then give `outcome`.
    void gated_scans(std::expected<LpSnapshot, std::string> outcome) {
        // The outcome is copied into the work, so it can be given again for each later scan.
        set_lp_scan_work_for_tests([this, outcome]() -> std::expected<LpSnapshot, std::string> {
            // Counted before the gate, so a second scan shows even if both are held there.
            ++scans;
            lp_progress_set("Reading LP stores\u2026");
            std::unique_lock lock(mu);
            cv.wait(lock, [this] { return release; });
            return outcome;
        });
    }
    // Returns once the workers have ended, so the count and the state can be read without a race.
    void finish_scans() {
        open_gate();
        join_every_owned_thread_for_tests(std::chrono::steady_clock::now() + 10s);
    }
    Response post(std::string body) { return test::post_form(router, "/lp/rescan", std::move(body)); }
    static std::string location(const Response& r) { return std::string(r.headers.get("location").value_or("")); }
};

TEST_F(LpRoutes, RescanRedirectsToTheKeptTab) {
    gated_scans(std::unexpected(std::string("x")));
    struct Case {
        std::string body, location;
    };
    // No tab or an empty one goes to the offers. A name that isn't known exactly, capitals
    // included, gives an empty tab, so the text sent in does not reach the redirect.
    const Case cases[] = {
        {"", "/lp?tab=offers"},           {"tab=", "/lp?tab=offers"},     {"tab=points", "/lp?tab=points"},
        {"tab=buy", "/lp?tab=buy"},       {"tab=offers", "/lp?tab=offers"}, {"tab=Points", "/lp?tab="},
        {"tab=%3Cx%3E", "/lp?tab="},
    };
    for (const auto& c : cases) {
        auto r = post(c.body);
        EXPECT_EQ(static_cast<int>(r.status), 303) << c.body;
        EXPECT_EQ(location(r), c.location) << c.body;
    }
    finish_scans();
    // Seven posts, one scan: the first one is held at the gate, and the others find it running.
    EXPECT_EQ(scans.load(), 1);
}

TEST_F(LpRoutes, TheJobTheRescanAndOtherStartersShareOneScan) {
    gated_scans(std::unexpected(std::string("x")));
    run_job("lp-scan");
    EXPECT_EQ(static_cast<int>(post("tab=buy").status), 303);
    ensure_lp_worker();
    finish_scans();
    EXPECT_EQ(scans.load(), 1);
    // The gate is still open, so this scan runs straight through. The count of 2 shows that
    // starters share a scan only while it is running.
    run_job("lp-scan");
    finish_scans();
    EXPECT_EQ(scans.load(), 2);
}

TEST_F(LpRoutes, PageBeforeAnyScanWaitsForOne) {
    // The empty, upper-case and cut-off names must all give the same page as "buy", down to the
    // hidden field of the rescan form.
    for (std::string_view tab : {"", "buy", "OFFERS", "point"}) {
        const auto html = lp_offers_render(tab, std::nullopt);
        EXPECT_NE(html.find(kTabs), std::string::npos) << tab;
        EXPECT_NE(html.find(R"(<form method="post" action="/lp/rescan" class="inline"><input type="hidden" name="tab" value="buy"><button class="btn sm">Rescan</button></form>)"),
                  std::string::npos);
        EXPECT_NE(html.find(std::string("<span class=\"muted\">") + std::string(kLpNoScanText) + "</span>"),
                  std::string::npos);
        EXPECT_NE(html.find(std::string("<!--waiting--><section class=\"panel\"><div class=\"body\"><p>") +
                            std::string(kLpFirstScanText) + "</p></div></section>"),
                  std::string::npos);
    }
}

TEST_F(LpRoutes, RunningScanShowsProgressAndReloadsAndOnlyOneRuns) {
    gated_scans(std::unexpected(std::string(
        "None of your pilots hold loyalty points (or none granted the loyalty scope on EVE access).")));
    post("tab=buy");
    post("tab=buy");
    std::string html;
    // The worker sets its progress text at a time of its own, so the page is drawn again every
    // 5ms, up to 200 times or about a second.
    for (int i = 0; i < 200; ++i) {
        html = lp_offers_render("buy", std::nullopt);
        if (html.find("Reading LP stores") != std::string::npos) break;
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_NE(html.find("<span class=\"muted\">Reading LP stores\u2026</span><!--loading--><script>setTimeout("),
              std::string::npos)
        << html;
    finish_scans();
    EXPECT_EQ(scans.load(), 1);
    // The scan has ended, so its error takes the place of the progress text and the page no longer
    // reloads itself.
    html = lp_offers_render("buy", std::nullopt);
    EXPECT_NE(html.find(R"(<span class="bad">None of your pilots hold loyalty points (or none granted the loyalty scope on EVE access).</span></div>)"),
              std::string::npos);
    EXPECT_EQ(html.find("<!--loading-->"), std::string::npos);
}

TEST_F(LpRoutes, FailedScanKeepsTheLastSnapshotAndRescanClearsTheError) {
    LpSnapshot snap;
    // Two days and 5 seconds after the start of 1970, which the page shows as 1970-01-03. The 41.6
    // seconds below are rounded to 42s.
    snap.scanned_at = 86'400 * 2 + 5;
    snap.duration = 41.6;
    snap.hub = domain::kTradeHubs[0];
    gated_scans(snap);
    ensure_lp_worker();
    finish_scans();
    auto html = lp_offers_render("points", std::nullopt);
    EXPECT_NE(html.find("<!--keep--><span class=\"muted small\">Scanned 1970-01-03 · 42s</span>"), std::string::npos);

    // Can be written without the lock, as finish_scans() has joined every worker.
    release = false;
    // An exception must end as an ordinary scan error: the page shows a general sentence and not
    // the exception's own text, and the snapshot from before stays.
    set_lp_scan_work_for_tests([]() -> std::expected<LpSnapshot, std::string> { throw std::runtime_error("boom"); });
    ensure_lp_worker();
    finish_scans();
    html = lp_offers_render("points", std::nullopt);
    EXPECT_NE(html.find("<span class=\"bad\">The LP scan stopped unexpectedly.</span>"), std::string::npos);
    EXPECT_NE(html.find("<h2>Your points</h2>"), std::string::npos);

    release = false;
    gated_scans(snap);
    ensure_lp_worker();
    {
        std::scoped_lock lock(lp_state_lock());
        // Looked at while the gate is shut, so the scan can't have ended yet. The old error has to
        // go when a scan starts, not when it succeeds.
        EXPECT_TRUE(lp_state().error.empty());
        EXPECT_TRUE(lp_state().running);
        // Only the first word is compared, as the worker may or may not have set its own progress
        // text by now.
        EXPECT_EQ(lp_state().progress.substr(0, 7), "Reading");
    }
    finish_scans();
}

}  // namespace
}  // namespace vantrel::app

/*
 * Posts forms to the flip routes through the fixture's own Router and checks the answer, the
 * settings left behind and the work that was started. The flip scan and the three fee followers
 * are replaced by stubs that write their names into `started`. Scans do this on their own thread,
 * so `mu` guards the list and take_started() joins the threads before emptying it. The stubs are
 * installed in state that outlives a test, so the fixture takes them out again once the threads
 * have ended.
 */
#include "app/market/flip_routes.hpp"

#include "app/market/market_worker.hpp"
#include "app/market/trade_hub_choice.hpp"
#include "app/server/workers.hpp"
#include "tests/support/raw_settings.hpp"
#include "tests/support/router_calls.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace vantrel::app {
namespace {

using namespace std::chrono_literals;

class FlipRoutes : public ::testing::Test {
protected:
    test::TempHome home;
    Router router;
    ScreenTable screens;
    std::mutex mu;
    std::vector<std::string> started;       // the followers, and "scan:{region}" per flip scan

    FlipRoutes() {
        reset_market_state_for_tests();
        router.set_state(std::make_shared<ServerState>());
        add_flip_routes(router, screens);
        // The hub is looked up when the scan runs, not when the stub is installed, so the noted
        // region shows whether a hub change was in force before its scan began.
        set_flip_scan_work_for_tests([this]() -> std::expected<MarketScan, std::string> {
            note("scan:" + std::to_string(current_trade_hub().region_id));
            return MarketScan{};
        });
        set_fee_follower(FeeFollower::LoyaltyPoints, [this] { note("lp"); });
        set_fee_follower(FeeFollower::Industry, [this] { note("industry"); });
        set_fee_follower(FeeFollower::Haul, [this] { note("haul"); });
    }
    // The threads are joined first because the stubs hold `this` and write to `started` under
    // `mu`; one still running afterwards would touch a dead fixture. The stubs are then replaced
    // by empty ones so that no later test calls into this object.
    ~FlipRoutes() override {
        join_every_owned_thread_for_tests(std::chrono::steady_clock::now() + 10s);
        for (auto f : {FeeFollower::LoyaltyPoints, FeeFollower::Industry, FeeFollower::Haul}) set_fee_follower(f, {});
        set_flip_scan_work_for_tests({});
        reset_market_state_for_tests();
    }

    void note(std::string what) {
        std::scoped_lock lock(mu);
        started.push_back(std::move(what));
    }
    // What was started, once every scan thread has ended; forgotten afterwards.
    std::vector<std::string> take_started() {
        // Joining has to come before taking the lock: a scan needs `mu` to note itself, so waiting
        // for it with the lock held would stall until the deadline.
        join_every_owned_thread_for_tests(std::chrono::steady_clock::now() + 10s);
        std::scoped_lock lock(mu);
        return std::exchange(started, {});
    }
    Response post(std::string path, std::string body) { return test::post_form(router, std::move(path), std::move(body)); }
    static std::string location(const Response& r) { return std::string(r.headers.get("location").value_or("")); }
};

using Started = std::vector<std::string>;

// The scans run on their own thread, so only the followers' order is fixed: the
// scans come first here, in the order they were noted.
Started scans_first(Started got) {
    // The partition is stable, so the followers keep their own order and a wrong one still fails:
    // lp, scan, industry, haul becomes scan, lp, industry, haul.
    std::ranges::stable_partition(got, [](const std::string& s) { return s.starts_with("scan:"); });
    return got;
}

TEST_F(FlipRoutes, RescanGoesBackToTheNormalisedTabAndStartsItsScan) {
    struct Case {
        std::string body, location;
        Started started;
    };
    // A tab has to match exactly. A capital letter, a trailing space or markup falls back to
    // flips, so the submitted text never gets into the redirect. The haul tab starts its follower
    // in place of a flip scan.
    const Case cases[] = {
        {"tab=deals", "/flips?tab=deals", {"scan:10000002"}},
        {"tab=orders", "/flips?tab=orders", {"scan:10000002"}},
        {"tab=staples", "/flips?tab=staples", {"scan:10000002"}},
        {"tab=haul", "/flips?tab=haul", {"haul"}},
        {"tab=Deals", "/flips?tab=flips", {"scan:10000002"}},
        {"tab=deals%20", "/flips?tab=flips", {"scan:10000002"}},
        {"tab=%3Cb%3E", "/flips?tab=flips", {"scan:10000002"}},
        {"", "/flips?tab=flips", {"scan:10000002"}},
    };
    for (const Case& c : cases) {
        const Response r = post("/flips/rescan", c.body);
        EXPECT_EQ(r.status, 303u) << c.body;
        EXPECT_EQ(location(r), c.location) << c.body;
        EXPECT_EQ(take_started(), c.started) << c.body;
    }
    EXPECT_EQ(post("/flips/rescan", "tab=a&tab=b").status, 422u) << "a field given twice";
}

TEST_F(FlipRoutes, TwoRescansWhileAScanRunsStartOneScan) {
    std::mutex gate;
    // The test holds the gate while it posts, so the first scan is stuck inside its work and is
    // certain to be still running when the second request arrives.
    std::unique_lock hold(gate);
    set_flip_scan_work_for_tests([&]() -> std::expected<MarketScan, std::string> {
        note("scan");
        std::scoped_lock wait(gate);
        return MarketScan{};
    });
    EXPECT_EQ(location(post("/flips/rescan", "tab=flips")), "/flips?tab=flips");
    EXPECT_EQ(location(post("/flips/rescan", "tab=flips")), "/flips?tab=flips");
    EXPECT_TRUE(market_view().running);
    // The gate must open before take_started(), whose join would otherwise wait for a scan that
    // can't finish. That join also ends the scan before the locals it captured by reference go
    // away.
    hold.unlock();
    EXPECT_EQ(take_started(), Started{"scan"});
}

TEST_F(FlipRoutes, SavedFeesNoteTheOutcomeAndStartTheFollowers) {
    struct Case {
        std::string body, location;
        Started started;
    };
    // The cases run in order on one store. "2%2C5%25" decodes to "2,5%", so a decimal comma and a
    // percent sign are both accepted. A broker fee of 51 is over the limit of 50, and then neither
    // the scan nor a follower starts.
    const Case cases[] = {
        {"tab=deals&broker=2%2C5%25&tax=", "/flips?tab=deals&note=Your%20fees%20are%20saved.%20Rescanning.",
         {"scan:10000002", "lp", "industry", "haul"}},
        {"broker=&tax=",
         "/flips?tab=flips&note=Fees%20follow%20your%20trader%27s%20skills%20and%20standings.%20Rescanning.",
         {"scan:10000002", "lp", "industry", "haul"}},
        {"tab=haul&broker=51&tax=1",
         "/flips?tab=haul&note=Broker%20fee%20should%20be%20a%20percentage%20between%200%20and%2050%2C%20or%20empty."
         "&bad=1",
         {}},
    };
    for (const Case& c : cases) {
        const Response r = post("/flips/fees", c.body);
        EXPECT_EQ(r.status, 303u) << c.body;
        EXPECT_EQ(location(r), c.location) << c.body;
        EXPECT_EQ(scans_first(take_started()), c.started) << c.body;
    }
    // The second case emptied the fees saved by the first, and the refused third wrote nothing,
    // not even its valid tax of 1.
    EXPECT_EQ(test::raw_setting("trader_fees"), "{}");

    // One follower that throws keeps neither the others nor the answer from coming.
    set_fee_follower(FeeFollower::LoyaltyPoints, [] { throw std::runtime_error("no thread"); });
    EXPECT_EQ(location(post("/flips/fees", "tax=3")), "/flips?tab=flips&note=Your%20fees%20are%20saved.%20Rescanning.");
    EXPECT_EQ(scans_first(take_started()), (Started{"scan:10000002", "industry", "haul"}));

    test::BrokenSettingsTable broken;
    const Response unwritable = post("/flips/fees", "tax=3");
    EXPECT_NE(location(unwritable).find("&bad=1"), std::string::npos) << location(unwritable);
    // Fees that couldn't be saved change nothing, so there is no reason to rescan.
    EXPECT_EQ(take_started(), Started{});
}

TEST_F(FlipRoutes, ANewHubScansItsRegionThenStartsTheFollowers) {
    struct Case {
        std::string body, location;
        Started started;
    };
    // The order counts: the first case puts station 60008494 in force, which is what makes the
    // second one a change to the same hub that starts nothing.
    const Case cases[] = {
        {"tab=orders&station_id=60008494", "/flips?tab=orders", {"scan:10000043", "lp", "industry", "haul"}},
        {"station_id=60008494", "/flips?tab=flips", {}},                 // the hub in force already
        {"tab=deals&station_id=60000001", "/flips?tab=deals", {}},      // no trade hub
    };
    for (const Case& c : cases) {
        const Response r = post("/flips/hub", c.body);
        EXPECT_EQ(r.status, 303u) << c.body;
        EXPECT_EQ(location(r), c.location) << c.body;
        EXPECT_EQ(r.headers.get("location")->find("note="), std::string_view::npos);
        EXPECT_EQ(scans_first(take_started()), c.started) << c.body;
    }
    // The station that is no trade hub was turned down without replacing the stored one.
    EXPECT_EQ(test::raw_setting("market_hub"), R"({"station_id":60008494})");
    EXPECT_EQ(post("/flips/hub", "tab=deals").status, 422u) << "no station";
    EXPECT_EQ(post("/flips/hub", "station_id=amarr").status, 422u);
    EXPECT_EQ(take_started(), Started{});
}

}  // namespace
}  // namespace vantrel::app

namespace vantrel::app {
namespace {

TEST_F(FlipRoutes, MarkButtonsAnswerJsonAndStoreTheMark) {
    struct Case { std::string path, body, reply; };
    // A missing type or order id is answered with status 200 and ok false, so the page gets a
    // message it can show. Only a value that can't be read as a number, such as type_id=abc
    // further down, is a 422.
    const Case cases[] = {
        {"/flips/placed", "type_id=34&price=0",
         R"({"message":"Marked ordered. It stays hidden until your orders update.","ok":true})"},
        {"/flips/placed", "price=5", R"({"message":"That item has no type.","ok":false})"},
        {"/flips/repriced", "type_id=34&price=12.5&character=Pilot",
         R"({"message":"That order has no id.","ok":false})"},
        {"/flips/repriced", "type_id=34&price=12.5&character=Pilot&order_id=77",
         R"({"message":"Marked re-priced. It stays quiet until the market data catches up.","ok":true})"},
    };
    for (const auto& c : cases) {
        const Response r = post(c.path, c.body);
        EXPECT_EQ(r.status, 200u) << c.body;
        EXPECT_EQ(r.body, c.reply) << c.path << " " << c.body;
    }
    const auto placed = test::raw_setting("flips_placed").value_or("");
    // The submitted price of 0 is stored as null, meaning no price, while the 12.5 of the
    // re-priced order is kept as it is.
    EXPECT_NE(placed.find(R"("price":null,"type_id":34)"), std::string::npos) << placed;
    const auto modified = test::raw_setting("orders_modified").value_or("");
    EXPECT_NE(modified.find(R"("price":12.5,"type_id":34)"), std::string::npos) << modified;
    EXPECT_EQ(post("/flips/placed", "type_id=abc").status, 422u);

    // A mark that can't be written must not make the row vanish.
    test::BrokenSettingsTable broken;
    const Response r = post("/flips/placed", "type_id=35&price=1");
    EXPECT_NE(r.body.find(R"("ok":false)"), std::string::npos) << r.body;
}

TEST_F(FlipRoutes, TheScreensTakeTheirTabAndOnlyAReadableItem) {
    const auto* flips = screens.find("flips");
    const auto* orders = screens.find("orders");
    ASSERT_TRUE(flips && orders);
    // The orders screen stays on My orders even when its query names another tab; the flips screen
    // follows the query.
    EXPECT_TRUE(orders->render({.key = "orders", .query = {{"tab", "deals"}}}).find("<h2>My orders</h2>") !=
                std::string::npos);
    const std::string deals = flips->render({.key = "flips", .query = {{"tab", "deals"}}});
    // No scan has finished in this test, so there is no result to show and the page opens with the
    // waiting mark.
    EXPECT_TRUE(deals.starts_with("<!--waiting-->"));
    EXPECT_NE(deals.find(R"(<a class="tab on" href="/flips?tab=deals">Deals</a>)"), std::string::npos);
    // No item to chart: nothing is asked of ESI for these.
    for (std::string bad : {"-5", "abc", "+-3", ""}) {
        const std::string html = flips->render({.key = "flips", .query = {{"type_id", bad}}});
        EXPECT_EQ(html.find("30 days in"), std::string::npos) << bad;
    }
}

TEST_F(FlipRoutes, UnmarkGoesBackToTheTabItCameFrom) {
    test::put_raw_setting("orders_modified", R"({"77":1,"78":2})");
    test::put_raw_setting("flips_placed", R"({"34":1})");
    // The order id picks both the list and the tab: only mark 77 goes, 78 stays, and the answer
    // leads to the orders tab. Without an id it is the placed marks that are cleared, and the
    // answer leads to flips.
    EXPECT_EQ(location(post("/flips/unmark", "order_id=77")), "/flips?tab=orders&note=Mark%20taken%20back.");
    EXPECT_EQ(test::raw_setting("orders_modified"), R"({"78":2})");
    EXPECT_EQ(location(post("/flips/unmark", "")), "/flips?tab=flips&note=Mark%20taken%20back.");
    EXPECT_EQ(test::raw_setting("flips_placed"), "{}");
    test::BrokenSettingsTable broken;
    EXPECT_EQ(location(post("/flips/unmark", "")), "/flips?tab=flips&note=Couldn%27t%20save%20that.&bad=1");
}

}  // namespace
}  // namespace vantrel::app

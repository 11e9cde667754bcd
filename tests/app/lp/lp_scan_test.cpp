#include "app/lp/lp_scan.hpp"

#include "app/lp/lp_page.hpp"
#include "app/lp/lp_routes.hpp"
#include "app/market/flip_routes.hpp"
#include "app/readmodel/prices.hpp"
#include "app/server/jobs.hpp"
#include "app/server/workers.hpp"
#include "app/starmap/star_map.hpp"
#include "app/sync/sync_jobs.hpp"
#include "core/sde/universe_db.hpp"
#include "core/storage/characters_file.hpp"
#include "core/storage/config.hpp"
#include "domain/trade/dates.hpp"
#include "tests/support/esi_test_env.hpp"
#include "tests/support/http_fake.hpp"
#include "tests/support/market_replies.hpp"
#include "tests/support/pilot_esi_fake.hpp"
#include "tests/support/router_calls.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace vantrel::app {
namespace {

using test::FakeReply;

constexpr int64_t kAnn = 90000001, kBo = 90000002, kCy = 90000003;

class LpScanTest : public ::testing::Test {
protected:
    test::HttpFake esi;
    test::HttpFake fuzzwork;
    test::EsiTestEnv env{esi.base_url()};
    core::CharacterMap pilots;

    LpScanTest() {
        env.home().set_env(std::string(kFuzzworkBaseVar), fuzzwork.base_url());
        reset_prices_for_tests();
        reset_lp_state_for_tests();
    }
    ~LpScanTest() override {
        esi.stop();
        fuzzwork.stop();
        reset_prices_for_tests();
        reset_lp_state_for_tests();
    }
    void add(int64_t id, std::string name, bool scope, std::string role = "") {
        auto c = test::pilot_record(id, std::move(name), "Main", std::move(role));
        if (scope) c.scopes.push_back(std::string(kLpScope));
        pilots[id] = c;
    }
    void save() { ASSERT_TRUE(core::write_character_records(core::config()->characters_file, pilots)); }
};

TEST_F(LpScanTest, WithoutBalancesTheScanFailsWithItsText) {
    save();
    auto got = build_lp_snapshot();
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error(), kNoLpText);

    // A pilot without the scope is skipped silently; one whose read fails warns.
    add(kAnn, "Ann", false);
    add(kBo, "Bo", true);
    save();
    esi.reply("GET", fmt::format("/characters/{}/loyalty/points", kBo), test::esi_error(503, "down"));
    got = build_lp_snapshot();
    ASSERT_FALSE(got);
    EXPECT_TRUE(got.error().starts_with("Bo LP: ")) << got.error();
    EXPECT_EQ(esi.count("GET", fmt::format("/characters/{}/loyalty/points", kAnn)), 0u);
}

TEST_F(LpScanTest, StoresAndCorporationsAreReadOnceADay) {
    add(kAnn, "Ann", true, "trader");
    add(kCy, "Cy", true);
    save();
    esi.reply("GET", fmt::format("/characters/{}/loyalty/points", kAnn),
              FakeReply::json(200, R"([{"corporation_id":1000035,"loyalty_points":1500},)"
                                   R"({"corporation_id":1000036,"loyalty_points":0},)"
                                   R"({"corporation_id":1000037,"loyalty_points":2.5}])"));
    esi.reply("GET", fmt::format("/characters/{}/loyalty/points", kCy),
              FakeReply::json(200, R"([{"corporation_id":1000035,"loyalty_points":20},)"
                                   R"({"corporation_id":1000040,"loyalty_points":7}])"));
    esi.reply("GET", "/universe/factions", FakeReply::json(200, R"([{"faction_id":500001,"name":"Caldari State"}])"));
    esi.reply("GET", "/corporations/1000035", FakeReply::json(200, R"({"name":"Caldari Navy","faction_id":500001})"));
    esi.reply("GET", "/corporations/1000040", FakeReply::json(200, R"({"name":"Nobody"})"));
    esi.reply("GET", "/loyalty/stores/1000035/offers",
              FakeReply::json(200, R"([{"offer_id":1,"type_id":34,"lp_cost":100,"isk_cost":1000,"quantity":0}])"));
    esi.reply("GET", "/loyalty/stores/1000040/offers", test::esi_error(404, "no store"));

    for (int scan = 0; scan < 2; ++scan) {
        auto got = build_lp_snapshot();
        ASSERT_FALSE(got);   // no static data here: no item is known, so Fuzzwork prices nothing
        EXPECT_EQ(got.error(), "Couldn't read Jita prices from Fuzzwork. Try Rescan in a minute.");
    }
    for (const char* route : {"/universe/factions", "/corporations/1000035", "/corporations/1000040",
                              "/loyalty/stores/1000035/offers", "/loyalty/stores/1000040/offers"})
        EXPECT_EQ(esi.count("GET", route), 1u) << route;
    EXPECT_EQ(esi.count("GET", "/corporations/1000036"), 0u);
    EXPECT_EQ(esi.count("GET", "/corporations/1000037"), 0u);
    EXPECT_EQ(esi.count("GET", fmt::format("/characters/{}/loyalty/points", kAnn)), 2u);

    // The 404 store was kept as an empty list.
    auto store = cached_public_get("lpoffers:1000040", kLpOffersSeconds, "/loyalty/stores/1000040/offers");
    ASSERT_TRUE(store);
    EXPECT_TRUE(store->is_array() && store->get_array().empty());
    EXPECT_EQ(esi.count("GET", "/loyalty/stores/1000040/offers"), 1u);
}

TEST_F(LpScanTest, CachedPublicGetKeepsNothingOfAFailure) {
    esi.reply("GET", "/corporations/5", test::esi_error(503, "down"));
    EXPECT_FALSE(cached_public_get("lp:corp:5", kLpCorporationSeconds, "/corporations/5"));
    EXPECT_FALSE(cached_public_get("lp:corp:5", kLpCorporationSeconds, "/corporations/5"));
    EXPECT_GE(esi.count("GET", "/corporations/5"), 2u);
}

// A whole scan through Rescan: one store of 60 priced items, every one read for
// how fast it sells at the hub.
class LpRescanTest : public LpScanTest {
protected:
    static constexpr int64_t kFirstItem = 3001;
    static constexpr int kItems = 60;
    // Requests past this many wait at the gate, so the page can be read mid-way.
    static constexpr int kAnsweredFreely = 50;

    Router router;
    ScreenTable screens;
    std::mutex mu;
    std::condition_variable cv;
    bool open = false;
    int asked = 0, in_flight = 0, most_in_flight = 0;

    LpRescanTest() {
        router.set_state(std::make_shared<ServerState>());
        add_lp_routes(router, screens);
    }
    ~LpRescanTest() override {
        open_gate();
        join_every_owned_thread_for_tests(std::chrono::steady_clock::now() + std::chrono::seconds(10));
        set_job_work("lp-scan", {});
        set_fee_follower(FeeFollower::LoyaltyPoints, {});
        set_star_map_follow_up(StarMapFollowUp::LoyaltyPoints, {});
        set_new_pilot_scan(NewPilotScan::LoyaltyPoints, {});
    }
    void open_gate() {
        std::scoped_lock hold(mu);
        open = true;
        cv.notify_all();
    }

    void serve_store() {
        add(kAnn, "Ann", true, "trader");
        save();
        esi.reply("GET", fmt::format("/characters/{}/loyalty/points", kAnn),
                  FakeReply::json(200, R"([{"corporation_id":1000035,"loyalty_points":100000}])"));
        esi.reply("GET", "/universe/factions", FakeReply::json(200, "[]"));
        esi.reply("GET", "/corporations/1000035", FakeReply::json(200, R"({"name":"Caldari Navy"})"));
        std::string offers = "[";
        std::string rows;
        for (int i = 0; i < kItems; ++i) {
            const int64_t type = kFirstItem + i;
            offers += fmt::format(R"({}{{"offer_id":{},"type_id":{},"lp_cost":100,"isk_cost":0,"quantity":1}})",
                                  i ? "," : "", i + 1, type);
            rows += fmt::format("{}({}, 'Item {}', 1, 'Charge', 8, 'Charge', NULL, 1, 1.0, 1)", i ? "," : "", type,
                                type);
        }
        esi.reply("GET", "/loyalty/stores/1000035/offers", FakeReply::json(200, offers + "]"));
        auto db = core::open_universe_db(core::universe_db_path());
        ASSERT_TRUE(db) << db.error().text;
        ASSERT_TRUE(db->exec("INSERT INTO type_info VALUES " + rows));

        fuzzwork.on("GET", "/aggregates/", [](const test::FakeRequest& req) {
            std::string types = test::query_value(req, "types");
            for (size_t at; (at = types.find("%2C")) != std::string::npos;) types.replace(at, 3, " ");
            std::ranges::replace(types, ',', ' ');
            std::string body = "{";
            std::istringstream in(types);
            for (int64_t id; in >> id;)
                body += fmt::format(R"({}"{}":{{"buy":{{"max":"500000"}},"sell":{{"min":"1000000","orderCount":"5"}}}})",
                                    body.size() > 1 ? "," : "", id);
            return FakeReply::json(200, body + "}");
        });
        const std::string recent = domain::date_minus_days(domain::date_text(static_cast<int64_t>(env.clock.now())), 1);
        esi.on("GET", "/markets/10000002/history", [this, recent](const test::FakeRequest&) {
            {
                std::unique_lock hold(mu);
                ++in_flight;
                most_in_flight = std::max(most_in_flight, in_flight);
                cv.notify_all();
                if (++asked > kAnsweredFreely) cv.wait_for(hold, std::chrono::seconds(20), [this] { return open; });
            }
            // Long enough that the six workers overlap.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            {
                std::scoped_lock hold(mu);
                --in_flight;
            }
            return test::expired_json(
                200, fmt::format(R"([{{"date":"{}","average":900000,"volume":40,"highest":950000,"lowest":850000}}])",
                                 recent));
        });
    }
};

TEST_F(LpRescanTest, RescanShowsTheSellSpeedProgressAndAsksEachTypeOnce) {
    serve_store();
    EXPECT_EQ(static_cast<int>(test::post_form(router, "/lp/rescan", "tab=buy").status), 303);
    const std::string progress = "<span class=\"muted\">Checking how fast items sell in Jita\u2026 50 / 60</span>";
    std::string html;
    for (int i = 0; i < 2000; ++i) {
        html = lp_offers_render("buy", std::nullopt);
        if (html.find(progress) != std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_NE(html.find(progress), std::string::npos) << html;
    {
        // The workers past the fiftieth type all wait at the gate: six of them at most.
        std::unique_lock hold(mu);
        cv.wait_for(hold, std::chrono::seconds(10), [this] { return in_flight >= 6; });
    }

    open_gate();
    join_every_owned_thread_for_tests(std::chrono::steady_clock::now() + std::chrono::seconds(20));
    html = lp_offers_render("buy", std::nullopt);
    EXPECT_NE(html.find("<span class=\"muted small\">Scanned "), std::string::npos) << html;
    EXPECT_NE(lp_offers_render("offers", std::nullopt).find("Item 3001"), std::string::npos);

    const auto requests = esi.requests_to("GET", "/markets/10000002/history");
    std::vector<std::string> types;
    for (const auto& r : requests) types.push_back(test::query_value(r, "type_id"));
    std::ranges::sort(types);
    EXPECT_EQ(types.size(), static_cast<size_t>(kItems));
    EXPECT_EQ(std::ranges::adjacent_find(types), types.end()) << "a type asked twice in one scan";
    std::scoped_lock hold(mu);
    EXPECT_EQ(most_in_flight, 6);
}

}  // namespace
}  // namespace vantrel::app

// The Market page of one item, with two pilots, after the region's book that a
// flip scan read has passed its five minutes. The page shown rests on that book
// (its orders, and the side panel's price of the item); the render behind it
// gets no expired book and reads the item's orders on their own. A reload the
// note's poll asks for must bring that render's page, so that the poll after it
// finds nothing newer, and a render behind that got nothing fresher must not be
// called newer at all: otherwise every reload shows the old book again.
#include "app/bin/wiring.hpp"
#include "app/market/market_item_view.hpp"
#include "app/market/market_page.hpp"
#include "app/market/order_book_store.hpp"
#include "app/market/structure_markets.hpp"
#include "app/pagekit/background_render.hpp"
#include "app/pagekit/kept_render.hpp"
#include "app/pagekit/page_cache.hpp"
#include "app/pagekit/page_loader.hpp"
#include "app/pagekit/ui_routes.hpp"
#include "app/server/jobs.hpp"
#include "app/server/server.hpp"
#include "app/shell/players_online.hpp"
#include "core/esi/reply_memory.hpp"
#include "core/storage/token_refresh.hpp"
#include "domain/trade/market_orders.hpp"
#include "domain/trade/order_book.hpp"
#include "tests/support/esi_temp_home.hpp"
#include "tests/support/headless_browser.hpp"
#include "tests/support/http_fake.hpp"
#include "tests/support/kept_reply.hpp"
#include "tests/support/market_replies.hpp"
#include "tests/support/market_universe.hpp"
#include "tests/support/pilot_esi_fake.hpp"
#include "tests/support/saved_pilots.hpp"
#include "tests/support/served_router.hpp"
#include "tests/support/shell_content_page.hpp"
#include "tests/support/test_jwt.hpp"

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace vantrel::app {
namespace {

constexpr int64_t kForge = 10000002;
constexpr std::string_view kKey = "market|0||type_id=34";

// Tritanium's orders in The Forge, in ESI's form, from the first price up.
std::string forge_orders(double first_price) {
    std::string orders = "[";
    for (int i = 0; i < 40; ++i)
        orders += fmt::format(
            R"({}{{"duration":90,"is_buy_order":{},"issued":"2026-12-01T10:00:00Z","location_id":60003760,)"
            R"("min_volume":1,"order_id":{},"price":{},"range":"region","system_id":30000142,"type_id":34,)"
            R"("volume_remain":9,"volume_total":9}})",
            i ? "," : "", i % 2 ? "true" : "false", 100 + i, first_price + i);
    return orders + "]";
}

// What a flip scan leaves in the store: The Forge's whole book, where Tritanium
// sells as ESI has it now, or for what it did when the scan ran.
std::shared_ptr<const domain::OrderBook> scanned_forge_book(bool market_moved) {
    return std::make_shared<const domain::OrderBook>(domain::make_order_book(
        domain::orders_from_json_page(boost::json::parse(forge_orders(market_moved ? 3.0 : 5.0)))));
}

// The note's poll parameters as the page carries them.
SnapFreshQuery poll_of(const std::string& page) {
    auto value = [&](std::string_view name) {
        const std::string open = fmt::format("p.append(\"{}\",\"", name);
        const size_t at = page.find(open);
        if (at == std::string::npos) return std::string();
        const size_t from = at + open.size();
        return page.substr(from, page.find('"', from) - from);
    };
    SnapFreshQuery q;
    q.key = std::string(kKey);
    q.built = std::stod(value("built").empty() ? "0" : value("built"));
    q.data = value("data");
    q.shown = value("shown");
    return q;
}

struct Poll {
    bool newer = false;
    bool building = false;
};

Poll ask(const SnapFreshQuery& q) {
    const Response r = snap_fresh(q);
    const auto v = boost::json::parse(r.body);
    return Poll{v.at("newer").as_bool(), v.at("building").as_bool()};
}

std::string note_text(const std::string& page) {
    const std::string open = "<p class=\"muted small\" id=\"snap-note\">";
    const size_t at = page.find(open);
    if (at == std::string::npos) return "(no note)";
    const size_t from = at + open.size();
    return page.substr(from, page.find("</p>", from) - from);
}

bool settles(std::string_view key) {
    for (int i = 0; i < 2000 && render_in_flight(key); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return !render_in_flight(key);
}

class MarketItemReload : public ::testing::Test {
protected:
    test::HttpFake esi;
    test::EsiTempHome env{esi.base_url()};
    ThreadStarter previous_starter;
    MarketItemView previous_view;
    std::atomic<double> book_clock{5000};
    OrderBookStore::MonotonicClock previous_clock;

    void SetUp() override {
        reset_page_cache_for_tests();
        forget_kept_renders();
        core::reply_memory().clear();
        core::reset_token_refresh_state_for_tests();
        previous_starter = set_status_thread_starter([](std::string_view, std::function<void()>) { return false; });
        set_structure_scan_for_tests({});
        previous_clock = order_book_store().replace_clock_for_tests([this] { return book_clock.load(); });
        test::reply_hub_books_and_histories(esi, env.clock.now());
        esi.reply("GET", "/markets/10000002/orders", test::kept_json(forge_orders(5.0)));
        esi.reply("POST", "/universe/names",
                  test::kept_json(R"([{"id":60000144,"name":"Perimeter Station","category":"station"}])"));
        test::write_market_universe();
        previous_view = set_market_item_view(render_item_view);
    }
    void TearDown() override {
        EXPECT_TRUE(settles(kKey));
        forget_kept_renders();
        set_market_item_view(previous_view);
        order_book_store().book_put(kForge, nullptr);
        order_book_store().replace_clock_for_tests(previous_clock);
        set_status_thread_starter(previous_starter);
        reset_page_cache_for_tests();
        esi.stop();
    }

    // Two pilots in Jita, as a trader with an alt has them, with access tokens
    // of EVE's form (a render with fresh data names their replies by the token's pilot).
    void add_two_pilots() {
        test::SavedPilots pilots;
        for (int64_t id : {91000001, 91000002}) {
            const std::vector<std::string> scopes = {"esi-location.read_location.v1"};
            core::Character& pilot = pilots.add(id, fmt::format("Pilot {}", id), scopes);
            pilot.access_token = test::access_token_for_grant(
                {.character_id = id, .name = pilot.name, .owner = pilot.owner_hash, .expires_at = pilot.expires_at,
                 .scopes = scopes});
            esi.reply("GET", fmt::format("/characters/{}/location", id),
                      test::kept_json(R"({"solar_system_id":30000142,"station_id":60003760})"));
        }
        pilots.save();
    }
};

TEST_F(MarketItemReload, AfterTheScannedBookExpiresAReloadBringsTheNewerPageOrNoneIsAsked) {
    struct Case {
        std::string what;
        bool market_moved;                              // since the scan
        std::optional<test::FakeReply> forge_orders;   // none: the item's orders as the hubs' fake has them
        bool newer;                                     // what the first poll says of the re-render
    };
    const Case cases[] = {
        {"the market unchanged since the scan", false, std::nullopt, false},
        {"the market moved since the scan", true, std::nullopt, true},
        {"ESI not answering for the item's orders", true, test::esi_error(503, "Service Unavailable"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        reset_page_cache_for_tests();
        core::reply_memory().clear();
        if (c.forge_orders) esi.reply("GET", "/markets/10000002/orders", *c.forge_orders);
        add_two_pilots();
        test::ServedRouter served(MUST(build_router()));
        ASSERT_TRUE(served.listening());
        order_book_store().book_put(kForge, scanned_forge_book(c.market_moved));
        book_clock = book_clock + kOrderBookLifeSeconds + 1;

        auto r = served.get("/market?type_id=34");
        ASSERT_TRUE(r && r->status == 200);
        const std::string shown = r->body;
        EXPECT_EQ(note_text(shown), kStaleRenderNote) << "the page rests on the expired book";
        ASSERT_TRUE(settles(kKey));
        EXPECT_EQ(ask(poll_of(shown)).newer, c.newer);
        if (!c.newer) continue;

        r = served.get("/market?type_id=34");
        ASSERT_TRUE(r && r->status == 200);
        const std::string reloaded = r->body;
        EXPECT_NE(note_text(reloaded), kStaleRenderNote) << "the reload shows what the re-render read";
        ASSERT_TRUE(settles(kKey));
        EXPECT_FALSE(ask(poll_of(reloaded)).newer) << "the page the reload brought is the newer one";
    }
}

// The same page in a browser, left open with the jobs running: over twenty
// seconds of the note's own polling the page is fetched once, and once more
// for the newer data, never again.
TEST_F(MarketItemReload, AnOpenPageFetchesItselfAtMostTwiceInTwentySeconds) {
    using namespace std::chrono_literals;
    auto chromium = test::find_chromium();
    if (!chromium) GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
    add_two_pilots();
    test::ServedRouter served(MUST(build_router()));
    ASSERT_TRUE(served.listening());
    order_book_store().book_put(kForge, scanned_forge_book(true));
    book_clock = book_clock + kOrderBookLifeSeconds + 1;
    // The job that keeps visited pages current runs as the server runs it.
    spawn_jobs([](std::string_view id) {
        if (id == "warm-pages") run_job_work(id);
    });
    struct StopJobs {
        ~StopJobs() { stop_jobs(); }
    } stop;

    test::HeadlessBrowser browser(*chromium, env.home().root() / "chromium-profile");
    ASSERT_TRUE(browser.ok()) << browser.error();
    ASSERT_TRUE(browser.watch_pages()) << browser.error();
    const size_t since = browser.events().size();
    ASSERT_TRUE(browser.navigate(fmt::format("http://127.0.0.1:{}/market?type_id=34&k={}", served.port(),
                                             session_token())))
        << browser.error();
    browser.pump(20s);

    size_t fetched = 0;
    for (size_t i = since; i < browser.events().size(); ++i) {
        const auto& ev = browser.events()[i];
        if (test::json_text_of(ev, "method") != "Network.requestWillBeSent") continue;
        const std::string url(ev.at("params").as_object().at("request").as_object().at("url").as_string());
        // The first address carries the session token and is only sent on, without it, to the page.
        if (url.find("/market?") != std::string::npos && url.find("type_id=34") != std::string::npos &&
            url.find("k=") == std::string::npos)
            ++fetched;
    }
    EXPECT_GE(fetched, 1u);
    EXPECT_LE(fetched, 2u) << "the page reloads once for newer data and then stays";
    EXPECT_EQ(browser.evaluate("document.getElementById('snap-note').textContent"), "\"\"");
}

}  // namespace
}  // namespace vantrel::app

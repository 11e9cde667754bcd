/*
 * Runs the hauling scan against fake servers for ESI and Fuzzwork, a small star map and a history
 * cache that the tests fill themselves. The first tests call haul_flip_candidates directly and
 * check its route, price and quantity arithmetic, its wait for market history and its errors. The
 * last one replaces the work and drives ensure_haul_scan and haul_view, to check how runs are
 * started, reported and kept. A scan needs a stored pilot and cached Jita history before it prices
 * anything, so most tests set up both first.
 */
#include "app/market/hauling.hpp"

#include "app/market/market_history.hpp"
#include "app/market/market_worker.hpp"
#include "app/readmodel/prices.hpp"
#include "app/server/workers.hpp"
#include "core/esi/esi_clock.hpp"
#include "core/esi/static_cache.hpp"
#include "core/sde/universe_db.hpp"
#include "core/storage/character_store.hpp"
#include "core/storage/config.hpp"
#include "domain/trade/dates.hpp"
#include "tests/support/esi_temp_home.hpp"
#include "tests/support/fake_time.hpp"
#include "tests/support/http_fake.hpp"
#include "tests/support/market_replies.hpp"
#include "tests/support/pilot_esi_fake.hpp"
#include "tests/support/raw_settings.hpp"

#include <boost/json/array.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace vantrel::app {
namespace {

using namespace std::chrono_literals;
using test::FakeReply;
using test::FakeRequest;

// Jita, Perimeter and Amarr in a line, Dodixie and Hek one gate from Jita, Rens
// cut off; Tritanium, Pyerite and a 500 m³ item in the static data.
constexpr std::string_view kHaulUniverse =
    "INSERT INTO regions VALUES (10000002, 'The Forge'), (10000043, 'Domain'), (10000032, 'Sinq Laison'),"
    " (10000030, 'Heimatar'), (10000042, 'Metropolis');"
    "INSERT INTO systems VALUES (30000142, 'Jita', 1, 10000002, 0.9, NULL), (30000144, 'Perimeter', 1, 10000002, 1.0, NULL),"
    " (30002187, 'Amarr', 2, 10000043, 1.0, NULL), (30002659, 'Dodixie', 3, 10000032, 0.9, NULL),"
    " (30002510, 'Rens', 4, 10000030, 0.9, NULL), (30002053, 'Hek', 5, 10000042, 0.5, NULL);"
    "INSERT INTO gates VALUES (30000142, 30000144), (30000144, 30000142), (30000144, 30002187), (30002187, 30000144),"
    " (30000142, 30002659), (30002659, 30000142), (30000142, 30002053), (30002053, 30000142);"
    "INSERT INTO type_info VALUES (34, 'Tritanium', 18, 'Mineral', 4, 'Material', NULL, 1, 0.01, 1),"
    " (35, 'Pyerite', 18, 'Mineral', 4, 'Material', NULL, 1, 0.01, 1),"
    " (36, 'Big Crate', 20, 'Container', 2, 'Celestial', NULL, 1, 500, 1);";

// Rens has no station here because the scan gives up on it for lack of a route and never asks for
// its prices.
constexpr int64_t kJitaStation = 60003760, kAmarrStation = 60008494, kDodixieStation = 60011866,
                  kHekStation = 60005686;

// 30 days of `volume` a day at `price`, up to the fake clock's today.
std::string history_body(double volume, double price) {
    const std::string today = domain::date_text(static_cast<int64_t>(core::esi_now()));
    boost::json::array out;
    for (int d = 29; d >= 0; --d)
        out.push_back({{"date", domain::date_minus_days(today, d)}, {"average", price}, {"highest", price},
                       {"lowest", price}, {"order_count", 10}, {"volume", volume}});
    return boost::json::serialize(out);
}

// The ESI server is declared before env, whose setup needs its address. The Fuzzwork handler reads
// records at request time, so a test may change them after construction; the destructor stops that
// server before records goes away.
class HaulScanTest : public ::testing::Test {
protected:
    test::HttpFake esi;
    test::HttpFake fuzzwork;
    test::EsiTempHome env{esi.base_url()};
    // Per station, type id to its record; a station not listed answers 500.
    std::map<int64_t, std::map<int64_t, std::string>> records;

    HaulScanTest() {
        env.home().set_env(std::string(kFuzzworkBaseVar), fuzzwork.base_url());
        reset_prices_for_tests();
        reset_haul_state_for_tests();
        reset_market_state_for_tests();
        auto conn = core::open_universe_db(core::universe_db_path());
        EXPECT_TRUE(conn && conn->exec(kHaulUniverse));
        // Moves the write time ahead by 0 to 99,999 seconds, so that databases made by successive
        // tests in one process are unlikely to carry the same time.
        std::filesystem::last_write_time(core::universe_db_path(),
                                         std::filesystem::file_time_type::clock::now() + std::chrono::seconds(rand() % 100000));
        // Both fees are typed, so the expected profits do not depend on a pilot's skills or
        // standings.
        test::put_raw_setting("trader_fees", R"({"broker_pct":1.5,"sales_tax_pct":3.375})");
        // Ignores which types were asked for and returns the station's whole set of records.
        fuzzwork.on("GET", "/aggregates/", [this](const FakeRequest& req) {
            const int64_t station = std::stoll(test::query_value(req, "station"));
            auto it = records.find(station);
            if (it == records.end()) return FakeReply::json(500, "{}");
            std::string body;
            for (const auto& [type, record] : it->second) body += fmt::format("{}\"{}\":{}", body.empty() ? "" : ",", type, record);
            return FakeReply::json(200, "{" + body + "}");
        });
        // Numbers as texts, as Fuzzwork writes them.
        records[kJitaStation] = {{34, R"({"buy":{"max":"90"},"sell":{"min":"110"}})"},
                                 {36, R"({"buy":{"max":"1900000"},"sell":{"min":"2100000"}})"}};
        // The crate's percentile is a bare number while the others are texts, so both forms have
        // to parse.
        records[kAmarrStation] = {{34, R"({"sell":{"percentile":"50","volume":"10000"}})"},
                                  {36, R"({"sell":{"percentile":1000000,"volume":"100"}})"}};
        // Too dear to pay: a sale at 100 leaves 95.125 after the 4.875% fees, while buying costs
        // 95 and one jump of courier about 0.61.
        records[kHekStation] = {{34, R"({"sell":{"percentile":"95","volume":"10000"}})"}};
    }
    ~HaulScanTest() override {
        // Joined before anything else is undone, because a running scan may still call the
        // replaced clock and work, which refer to a test's local variables, or the two servers.
        join_every_owned_thread_for_tests(std::chrono::steady_clock::now() + 10s);
        set_haul_clock({});
        set_haul_scan_work_for_tests({});
        set_flip_scan_work_for_tests({});
        fuzzwork.stop();
        esi.stop();
        reset_prices_for_tests();
        reset_haul_state_for_tests();
        reset_market_state_for_tests();
    }

    static void store_pilot() {
        core::CharacterMap pilots;
        pilots[90000001] = test::pilot_record(90000001, "Ana");
        const auto file = core::config()->characters_file;
        std::filesystem::create_directories(file.parent_path());
        ASSERT_TRUE(core::write_character_records(file, pilots));
    }
    static void cache_history(int64_t type_id, double volume, double price) {
        // The key names region 10000002, The Forge, since the scan picks its items by what trades
        // around Jita and not at the hub it buys from.
        ASSERT_TRUE(core::ttl_put(core::open_static_cache(), history_cache_key(10000002, type_id),
                                  boost::json::parse(history_body(volume, price)), kHistorySeconds));
    }
    void cache_jita_history() {
        cache_history(34, 1000, 100);
        cache_history(35, 4, 1000000);   // 4 a day: never priced
        cache_history(36, 10, 2000000);
    }
};

TEST_F(HaulScanTest, PricesTheBusiestItemsAtTheOtherHubs) {
    store_pilot();
    cache_jita_history();
    auto scan = haul_flip_candidates();
    ASSERT_TRUE(scan) << scan.error();
    EXPECT_EQ(scan->hub.name, "Jita");
    // Tritanium and the crate remain; Pyerite falls out for its low volume before any prices are
    // fetched.
    EXPECT_EQ(scan->checked, 2u);
    EXPECT_EQ(scan->skipped, (std::vector<std::string>{"Dodixie (Fuzzwork didn't answer)", "Rens (no high-sec route)"}));
    ASSERT_EQ(scan->rows.size(), 2u) << "Hek's Tritanium doesn't pay";

    const auto& crate = scan->rows[0];
    EXPECT_EQ(crate.name, "Big Crate");
    EXPECT_EQ(crate.buy_hub.name, "Amarr");
    EXPECT_EQ(crate.jumps, 2);
    EXPECT_TRUE(crate.listed);
    // Jita's lowest sell order is 2,100,000, so the average of 2,000,000 is the limit. Tritanium
    // is held to 100 instead of 110 in the same way.
    EXPECT_DOUBLE_EQ(crate.sell_price, 2'000'000) << "capped at the 30-day average";
    // The crate fills 500 of 18,000 m³, and two jumps at 1.1M each bring its share to about 61,111
    // ISK.
    EXPECT_NEAR(crate.courier_per_unit, 500.0 / 18'000 * 2 * 1'100'000, 1e-6);
    // 10% of the 10 crates traded a day.
    EXPECT_DOUBLE_EQ(crate.units, 1);

    const auto& tritanium = scan->rows[1];
    EXPECT_EQ(tritanium.type_id, 34);
    EXPECT_DOUBLE_EQ(tritanium.buy_price, 50);
    EXPECT_DOUBLE_EQ(tritanium.sell_price, 100);
    EXPECT_DOUBLE_EQ(tritanium.units, 100) << "10 % of 1,000 a day";
    // Fuzzwork asked once per hub, for the two kept items.
    EXPECT_EQ(fuzzwork.count("GET", "/aggregates/"), 4u);
}

TEST_F(HaulScanTest, FuzzworkFailingAtTheTradeHubEndsTheScan) {
    store_pilot();
    cache_jita_history();
    // Without selling prices at the trade hub no haul can be valued, so this failure ends the
    // scan, whereas a failing source hub is merely listed as skipped.
    records.erase(kJitaStation);
    auto scan = haul_flip_candidates();
    ASSERT_FALSE(scan);
    EXPECT_EQ(scan.error(), "Fuzzwork didn't answer. Try again in a minute.");
}

TEST_F(HaulScanTest, WaitsForTheFlipScanToCacheHistory) {
    store_pilot();
    test::FakeTime time(1'700'000'000);
    std::vector<std::string> statuses;
    int flip_scans = 0;
    bool writes_history = true;
    set_flip_scan_work_for_tests([&]() -> std::expected<MarketScan, std::string> {
        ++flip_scans;
        if (writes_history) cache_jita_history();
        return MarketScan{};
    });
    bool stop_now = false;
    // Time moves only through this fake, so the long waits take no real time. The sleep callback
    // notes the status and joins the flip scan's thread, so the history is in the cache before the
    // next look. Returning false tells the scan that the program is stopping.
    set_haul_clock({.monotonic = [&] { return time.monotonic(); },
                    .sleep = [&](double s) {
                        statuses.push_back(haul_view().status);
                        join_every_owned_thread_for_tests(std::chrono::steady_clock::now() + 10s);
                        time.sleep(s);
                        return !stop_now;
                    }});
    auto scan = haul_flip_candidates();
    ASSERT_TRUE(scan) << scan.error();
    EXPECT_EQ(flip_scans, 1);
    EXPECT_EQ(time.sleeps(), std::vector<double>{30});
    EXPECT_EQ(statuses, std::vector<std::string>{"Waiting for the Flip finder scan to cache Jita market history…"});

    // No history ever: 40 waits of 30 s, the flip scan started only on the first.
    for (int64_t t : {34, 35, 36})
        ASSERT_TRUE(core::ttl_put(core::open_static_cache(), history_cache_key(10000002, t), boost::json::array(),
                                  kHistorySeconds));
    writes_history = false;
    time.clear_sleeps();
    scan = haul_flip_candidates();
    ASSERT_FALSE(scan);
    EXPECT_EQ(scan.error(), "No Jita market history cached yet. Run the Flip finder scan first.");
    // 40 waits of 30 s add up to 20 minutes before the scan gives up. The flip scan count rises by
    // one for the whole run, not once per wait.
    EXPECT_EQ(time.sleeps().size(), 40u);
    EXPECT_EQ(flip_scans, 2);

    // The program's stop ends the wait at once.
    stop_now = true;
    time.clear_sleeps();
    EXPECT_FALSE(haul_flip_candidates());
    EXPECT_EQ(time.sleeps().size(), 1u);
}

TEST_F(HaulScanTest, WithoutPilotsItFailsAtOnce) {
    // The message is the same as for missing history, so the absence of Fuzzwork requests is
    // checked as well.
    auto scan = haul_flip_candidates();
    ASSERT_FALSE(scan);
    EXPECT_EQ(scan.error(), "No Jita market history cached yet. Run the Flip finder scan first.");
    EXPECT_EQ(fuzzwork.count("GET", "/aggregates/"), 0u);
}

TEST_F(HaulScanTest, EachStartScansOnceAndKeepsTheLastGoodResult) {
    std::mutex gate;
    std::unique_lock hold(gate);
    int runs = 0;
    std::vector<std::expected<HaulScan, std::string>> outcomes;
    outcomes.push_back(HaulScan{.checked = 7});
    outcomes.push_back(std::unexpected(std::string("No Jita market history cached yet. Run the Flip finder scan first.")));
    // The first run succeeds, the second returns an error and the third throws. The throw comes
    // before the increment, so runs stays at 2. The gate holds the first run until the running
    // state has been seen.
    set_haul_scan_work_for_tests([&]() -> std::expected<HaulScan, std::string> {
        std::scoped_lock wait(gate);
        if (runs == 2) throw std::runtime_error("boom");
        return outcomes[static_cast<size_t>(runs++)];
    });
    auto settle = [] { join_every_owned_thread_for_tests(std::chrono::steady_clock::now() + 10s); };

    ensure_haul_scan();
    ensure_haul_scan();   // running: starts nothing
    HaulView view = haul_view();
    EXPECT_TRUE(view.running);
    EXPECT_EQ(view.status, "Scanning the other hubs…");
    hold.unlock();
    settle();
    view = haul_view();
    EXPECT_FALSE(view.running);
    EXPECT_EQ(view.status, "");
    ASSERT_TRUE(view.last);
    EXPECT_EQ(view.last->checked, 7u);
    // One run for two starts: the second call neither ran beside the first nor queued behind it.
    EXPECT_EQ(runs, 1);

    ensure_haul_scan();
    settle();
    view = haul_view();
    EXPECT_EQ(view.error, "No Jita market history cached yet. Run the Flip finder scan first.");
    EXPECT_EQ(view.last->checked, 7u) << "a failure keeps the old result";

    ensure_haul_scan();
    settle();
    view = haul_view();
    EXPECT_FALSE(view.running);
    // An exception must not escape the worker thread. It becomes this fixed sentence, its own text
    // is not shown, and the scan no longer counts as running.
    EXPECT_EQ(view.error, "The hauling scan stopped unexpectedly.");
    EXPECT_EQ(view.last->checked, 7u);
}

}  // namespace
}  // namespace vantrel::app

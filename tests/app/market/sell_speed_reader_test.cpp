/*
 * Checks how market histories are read by several workers at once and turned into selling speeds
 * per type. The first tests hand sell_speed_scope a fetch function of their own, to pin down
 * progress texts, the 30-day window and what a throwing worker does. The fixture's tests go
 * through the hub readers to a fake ESI server and look at the requests and the cache rows left
 * behind. Workers finish in no fixed order, so whatever they collect is guarded by a lock and
 * sorted or counted before it is compared.
 */
#include "app/market/sell_speed_reader.hpp"

#include "app/market/market_history.hpp"
#include "core/esi/static_cache.hpp"
#include "domain/trade/dates.hpp"
#include "tests/support/esi_test_env.hpp"
#include "tests/support/http_fake.hpp"
#include "tests/support/market_replies.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <numeric>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace vantrel::app {
namespace {

using domain::trade::HistoryDay;

constexpr std::string_view kToday = "2026-12-31";
constexpr int64_t kAmarrRegion = 10000043;

// Consecutive ids: type_range(1000, 130) runs from 1000 to 1129.
std::vector<int64_t> type_range(int64_t first, size_t count) {
    std::vector<int64_t> types(count);
    std::iota(types.begin(), types.end(), first);
    return types;
}

// Collects progress texts from any thread.
struct ProgressLog {
    std::mutex lock;
    std::vector<std::string> texts;
    // The returned function points back at this log, so the log has to outlive the read that
    // reports to it.
    SellSpeedProgress sink() {
        return [this](const std::string& text) {
            std::scoped_lock hold(lock);
            texts.push_back(text);
        };
    }
    // Sorted as text, not by number: "100 / 120" comes before "50 / 120", which is why the
    // expected lists below have that order.
    std::vector<std::string> sorted() {
        std::scoped_lock hold(lock);
        auto out = texts;
        std::ranges::sort(out);
        return out;
    }
};

TEST(SellSpeedScope, ReportsEachFiftiethFinishedTypeOfTheTotal) {
    struct Case {
        size_t count;
        std::vector<std::string> want;
    };
    // A text comes at each full fifty and there is no closing one: 51 types report 50 and stay
    // silent about the last, 120 types report 50 and 100.
    const Case cases[] = {
        {0, {}},
        {1, {}},
        {50, {"Checking how fast items sell in Amarr\u2026 50 / 50"}},
        {51, {"Checking how fast items sell in Amarr\u2026 50 / 51"}},
        {120,
         {"Checking how fast items sell in Amarr\u2026 100 / 120", "Checking how fast items sell in Amarr\u2026 50 / 120"}},
    };
    for (const auto& c : cases) {
        ProgressLog log;
        const auto types = type_range(1, c.count);
        // Types without history count as finished too.
        auto read = sell_speed_scope(types, "Amarr", kToday, [](int64_t) { return std::vector<HistoryDay>{}; },
                                     log.sink());
        ASSERT_TRUE(read) << read.error().text;
        EXPECT_TRUE(read->empty());
        EXPECT_EQ(log.sorted(), c.want) << c.count;
    }
}

TEST(SellSpeedScope, KeepsOnlyHistoriesWithADayInTheLastThirty) {
    // Counted from 2026-12-31 these are 2026-12-29, inside the window, and 2026-11-30, just
    // outside it.
    const std::string recent = domain::date_minus_days(kToday, 2);
    const std::string too_old = domain::date_minus_days(kToday, 31);
    std::mutex lock;
    std::vector<int64_t> asked;
    auto fetch = [&](int64_t type) -> std::vector<HistoryDay> {
        {
            std::scoped_lock hold(lock);
            asked.push_back(type);
        }
        if (type == 1) return {};
        if (type == 2) return {{.date = too_old, .average = 9, .volume = 90}};
        // The old day has a price and volume far from the recent one, so it would show in both
        // figures if it were counted.
        return {{.date = recent, .average = static_cast<double>(type), .volume = 60},
                {.date = too_old, .average = 1000, .volume = 1000}};
    };
    auto read = sell_speed_scope(type_range(1, 20), "Jita", kToday, fetch, nullptr);
    ASSERT_TRUE(read) << read.error().text;
    EXPECT_EQ(read->size(), 18u);
    EXPECT_FALSE(read->contains(1));
    EXPECT_FALSE(read->contains(2));
    ASSERT_TRUE(read->contains(7));
    // Type 7 traded 60 units at 7 on its one recent day. The volume is spread over the 30 days of
    // the window, not over the days with trade, so it gives 60 / 30 = 2 a day.
    EXPECT_DOUBLE_EQ(read->at(7).vwap, 7);
    EXPECT_DOUBLE_EQ(read->at(7).daily_volume, 2);
    std::ranges::sort(asked);
    EXPECT_EQ(asked, type_range(1, 20)) << "each type is asked exactly once";
}

TEST(SellSpeedScope, AThrowingWorkerFailsTheReadOnlyOnceTheOthersHaveEnded) {
    std::atomic<int> running{0}, calls{0};
    auto fetch = [&](int64_t type) -> std::vector<HistoryDay> {
        ++running;
        ++calls;
        // Lowers the count on the way out by return or by exception. A plain decrement before the
        // return would be skipped for type 3 and leave running at 1.
        struct Leave {
            std::atomic<int>& n;
            ~Leave() { --n; }
        } leave{running};
        if (type == 3) throw std::runtime_error("history exploded");
        std::this_thread::yield();
        return {};
    };
    auto read = sell_speed_scope(type_range(1, 40), "Jita", kToday, fetch, nullptr);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().text, "The sell-speed check stopped: history exploded");
    // The fetch function works on this test's local variables, so a worker still running after the
    // read is back could touch them once they are gone.
    EXPECT_EQ(running.load(), 0);
    EXPECT_EQ(calls.load(), 40) << "the other workers finish the list";
}

class SellSpeedReaderTest : public ::testing::Test {
protected:
    test::HttpFake fake;
    test::EsiTestEnv env{fake.base_url()};

    // Taken from the environment's clock, so that the dates in the replies fit the day the reader
    // takes as today.
    std::string today() const { return domain::date_text(static_cast<int64_t>(env.clock.now())); }

    static std::string days_json(std::string_view date, double average, double volume) {
        return fmt::format(R"([{{"date":"{}","average":{},"volume":{},"highest":{},"lowest":{}}}])", date, average,
                           volume, average + 1, average - 1);
    }
};

TEST_F(SellSpeedReaderTest, ReadsEveryTypeOnceWithSixInFlight) {
    const std::string recent = domain::date_minus_days(today(), 1);
    std::mutex lock;
    std::condition_variable changed;
    int in_flight = 0, most = 0;
    fake.on("GET", fmt::format("/markets/{}/history", kAmarrRegion), [&](const test::FakeRequest& req) {
        {
            std::unique_lock hold(lock);
            // The peak is taken under the same lock as the count. It never falls, so once six
            // requests have met, later ones pass the wait below at once.
            most = std::max(most, ++in_flight);
            changed.notify_all();
            // The first requests wait for a full pool, so a slow thread start can't hide one;
            // a reader with fewer workers lets them go at the time limit.
            changed.wait_for(hold, std::chrono::seconds(5), [&] { return most >= 6; });
        }
        // Held back without the lock, so that requests overlap and a seventh worker would push the
        // peak above 6.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        {
            std::scoped_lock hold(lock);
            --in_flight;
        }
        const std::string type = test::query_value(req, "type_id");
        // Three ways to end up without a figure: a failed request, a type ESI doesn't know and a
        // history whose one day is long past. That leaves 127 of the 130 types.
        if (type == "1003") return test::expired_json(503, R"({"error":"down"})");
        if (type == "1004") return test::expired_json(404, R"({"error":"Type not found!"})");
        if (type == "1005") return test::expired_json(200, days_json("2001-01-01", 5, 5));
        // The average is the type's own id, so a reply filed under the wrong type would show in
        // its price.
        return test::expired_json(200, days_json(recent, std::stod(type), 30));
    });
    const auto types = type_range(1000, 130);
    ProgressLog log;
    auto read = hub_history_stats(types, kAmarrRegion, "Amarr", log.sink());
    ASSERT_TRUE(read) << read.error().text;

    EXPECT_EQ(read->size(), 127u);
    for (int64_t gone : {1003, 1004, 1005}) EXPECT_FALSE(read->contains(gone)) << gone;
    ASSERT_TRUE(read->contains(1100));
    EXPECT_DOUBLE_EQ(read->at(1100).vwap, 1100);
    EXPECT_EQ(log.sorted(), (std::vector<std::string>{"Checking how fast items sell in Amarr\u2026 100 / 130",
                                                      "Checking how fast items sell in Amarr\u2026 50 / 130"}));

    std::map<std::string, int> asked;
    for (const auto& r : fake.requests_to("GET", fmt::format("/markets/{}/history", kAmarrRegion)))
        ++asked[test::query_value(r, "type_id")];
    EXPECT_EQ(asked.size(), 130u);
    for (const auto& [type, times] : asked)
        if (type != "1003") EXPECT_EQ(times, 1) << type;   // the 503 is retried by the ESI client itself
    EXPECT_EQ(most, 6);

    // Every reply the six wrote is in the cache but the failed one, the unknown type as [].
    const core::StaticCache cache = core::open_static_cache();
    for (int64_t type : types) {
        // Two layers: the outer value says whether the cache could be read, the inner one whether
        // it holds a row for the key.
        auto stored = core::ttl_get(cache, history_cache_key(kAmarrRegion, type));
        ASSERT_TRUE(stored) << type;
        EXPECT_EQ(stored->has_value(), type != 1003) << type;
    }
    // An empty array is a row of its own. It tells a type known to have no history, 1004, from one
    // whose read failed, 1003, which has no row.
    auto unknown = core::ttl_get(cache, history_cache_key(kAmarrRegion, 1004));
    ASSERT_TRUE(unknown && *unknown);
    EXPECT_TRUE((*unknown)->is_array() && (*unknown)->as_array().empty());
}

TEST_F(SellSpeedReaderTest, WithoutAContactNothingIsAsked) {
    // A good reply stands ready, so empty results can't be blamed on the server.
    fake.reply("GET", "/markets/10000002/history", test::expired_json(200, days_json(today(), 5, 30)));
    for (const std::string contact : {"", "unset"}) {
        env.set_contact(contact);
        ProgressLog log;
        // Sixty types would report once at 50, so the empty log shows that the list wasn't even
        // walked. A missing contact gives an empty result, not an error.
        auto read = hub_sell_speeds(type_range(1, 60), log.sink());
        ASSERT_TRUE(read) << read.error().text;
        EXPECT_TRUE(read->empty()) << contact;
        EXPECT_TRUE(log.sorted().empty()) << contact;
    }
    EXPECT_TRUE(fake.requests().empty());
}

TEST_F(SellSpeedReaderTest, TheThinFormReadsTheChosenHub) {
    // One reply serves all types, as the route is matched without the type. Its day is today, so
    // each of the 50 types has a figure.
    fake.reply("GET", "/markets/10000002/history", test::expired_json(200, days_json(today(), 5, 30)));
    ProgressLog log;
    auto read = hub_sell_speeds(type_range(1, 50), log.sink());
    ASSERT_TRUE(read) << read.error().text;
    EXPECT_EQ(read->size(), 50u);
    EXPECT_EQ(log.sorted(), std::vector<std::string>{"Checking how fast items sell in Jita\u2026 50 / 50"});
}

TEST_F(SellSpeedReaderTest, SixWritersLoseNoCacheRow) {
    // The writers share this one handle and write 6 x 60 = 360 rows under separate keys, so none
    // may overwrite another. The block joins them before the rows are read back.
    const core::StaticCache cache = core::open_static_cache();
    constexpr int kWriters = 6, kRows = 60;
    {
        std::vector<std::jthread> writers;
        for (int w = 0; w < kWriters; ++w)
            writers.emplace_back([&, w] {
                for (int i = 0; i < kRows; ++i)
                    EXPECT_TRUE(core::ttl_put(cache, fmt::format("history:{}:{}", w, i), boost::json::array{i},
                                              kHistorySeconds));
            });
    }
    for (int w = 0; w < kWriters; ++w)
        for (int i = 0; i < kRows; ++i) {
            auto stored = core::ttl_get(cache, fmt::format("history:{}:{}", w, i));
            ASSERT_TRUE(stored && *stored) << w << ":" << i;
            EXPECT_EQ(**stored, boost::json::array{i});
        }
}

}  // namespace
}  // namespace vantrel::app

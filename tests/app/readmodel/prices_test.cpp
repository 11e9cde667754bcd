/*
 * Exercises the price readers against two fake servers, one for Fuzzwork's hub aggregates and one
 * for ESI's market list. Ids pass through fetch_fuzzwork_aggregates, which answers from a cache
 * kept per station and type and asks for the rest in chunks. lookup_item_prices puts ESI's
 * averages behind those records, while market_prices_load uses the ESI list alone. The cache and
 * the checked base address outlive a single call, so the fixture resets them around each test.
 * Time moves only through the environment's clock, which makes the 300 s limit exact.
 */
#include "app/readmodel/prices.hpp"

#include "base/json_text.hpp"
#include "base/siphash.hpp"
#include "core/esi/request_tracker.hpp"
#include "core/storage/config.hpp"
#include "core/storage/logger.hpp"
#include "tests/support/esi_test_env.hpp"
#include "tests/support/http_fake.hpp"

#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <map>
#include <numeric>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace vantrel::app {
namespace {

namespace json = boost::json;
using test::FakeReply;
using test::FakeRequest;

constexpr int64_t kJita = 60003760;

// The "types" of an aggregates request, in the order sent.
std::vector<int64_t> asked_types(const FakeRequest& req) {
    std::string query = req.query;
    // The commas may arrive percent-encoded. Each pass turns one "%2C" into a comma and so removes
    // one match, which ends the loop.
    for (size_t at; (at = query.find("%2C")) != std::string::npos;) query.replace(at, 3, ",");
    const size_t start = query.find("types=");
    std::vector<int64_t> ids;
    if (start == std::string::npos) return ids;
    // The 6 is the length of "types=". The view points into the local copy, which outlives the
    // loop.
    std::string_view rest = std::string_view(query).substr(start + 6);
    while (!rest.empty()) {
        const size_t comma = rest.find(',');
        ids.push_back(std::stoll(std::string(rest.substr(0, comma))));
        // For "34,35" the first pass takes 34 and leaves "35". The second finds no comma, takes
        // the whole rest and leaves an empty view, which ends the loop.
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    return ids;
}

std::string record_text(int64_t type) {
    // Doubled braces are fmt's way of writing one brace. Type 1000 gives a buy maximum of text
    // "1000.5" and a sell minimum of number 1100, so tests that read prices expect 1100.0 for it.
    // The order counts are texts.
    return fmt::format(R"({{"buy":{{"max":"{}.5","orderCount":"3"}},"sell":{{"min":{},"orderCount":"7"}}}})", type,
                       type + 100);
}

// Fuzzwork's answer to any request: a record for every type asked.
FakeReply records_for(const FakeRequest& req) {
    std::string body = "{";
    // The body holds only the opening brace before the first record, so a size above 1 means that
    // a comma is due.
    for (int64_t id : asked_types(req)) body += fmt::format("{}\"{}\":{}", body.size() > 1 ? "," : "", id, record_text(id));
    return FakeReply::json(200, body + "}");
}

std::vector<int64_t> ids_from(int64_t first, int64_t count) {
    std::vector<int64_t> ids(static_cast<size_t>(count));
    std::iota(ids.begin(), ids.end(), first);
    return ids;
}

// env is declared after esi because its initializer reads esi's address. Destruction runs the
// other way round, so the servers have to be stopped by hand before env goes.
class PricesTest : public ::testing::Test {
protected:
    test::HttpFake fuzzwork;
    test::HttpFake esi;
    test::EsiTestEnv env{esi.base_url()};

    PricesTest() {
        // The base is set before the reset, since the address is checked once and then kept; the
        // first fetch after the reset reads this one.
        env.home().set_env(std::string(kFuzzworkBaseVar), fuzzwork.base_url());
        reset_prices_for_tests();
        fuzzwork.on("GET", "/aggregates/", records_for);
    }
    ~PricesTest() override {
        // The fakes' threads (a slow answer still under way) end before the log
        // capture and the home they may touch go.
        fuzzwork.stop();
        esi.stop();
        reset_prices_for_tests();
    }

    size_t asked() const { return fuzzwork.count("GET", "/aggregates/"); }
};

TEST_F(PricesTest, EachRequestHoldsAtMostTwoHundredAscendingDistinctIds) {
    // 450 types, out of order and some twice.
    std::vector<int64_t> ids = ids_from(1000, 450);
    std::reverse(ids.begin(), ids.end());
    // That makes 453 entries for 450 distinct ids. Sorted and cut by 200 they start at 1000, 1200
    // and 1400, the last chunk holding 50.
    ids.insert(ids.end(), {1200, 1000, 1449});

    auto got = fetch_fuzzwork_aggregates(kJita, ids);
    EXPECT_TRUE(got.complete);
    ASSERT_TRUE(got.prices);
    EXPECT_EQ(got.prices->size(), 450u);
    // Both sides are written by the same serializer, so spacing in the reply can't make them
    // differ.
    EXPECT_EQ(json_compact(got.prices->at(1234)), json_compact(json::parse(record_text(1234))));

    const auto requests = fuzzwork.requests_to("GET", "/aggregates/");
    ASSERT_EQ(requests.size(), 3u);
    const std::vector<std::pair<int64_t, size_t>> want = {{1000, 200}, {1200, 200}, {1400, 50}};
    for (size_t i = 0; i < requests.size(); ++i) {
        EXPECT_TRUE(requests[i].query.starts_with("station=60003760&types=")) << requests[i].query;
        EXPECT_EQ(asked_types(requests[i]), ids_from(want[i].first, static_cast<int64_t>(want[i].second)))
            << "request " << i;
        EXPECT_EQ(requests[i].header("User-Agent"), core::user_agent());
    }

    // Within 300 s no type is asked again, at this station; another station is its own.
    env.clock.advance(200);
    auto again = fetch_fuzzwork_aggregates(kJita, ids);
    EXPECT_TRUE(again.complete);
    ASSERT_TRUE(again.prices);
    EXPECT_EQ(again.prices->size(), 450u);
    EXPECT_EQ(asked(), 3u);
    const std::vector<int64_t> one = {1000};
    // Type 1000 is still fresh for the first station, so a request here shows that the station is
    // part of what a record is held under.
    EXPECT_TRUE(fetch_fuzzwork_aggregates(60008494, one).complete);
    ASSERT_EQ(asked(), 4u);
    EXPECT_EQ(fuzzwork.requests().back().query, "station=60008494&types=1000");
}

TEST_F(PricesTest, EmptyListsAskNothing) {
    auto got = fetch_fuzzwork_aggregates(kJita, {});
    EXPECT_TRUE(got.complete);
    // An empty answer still holds a map. Without this a caller couldn't tell "nothing asked" from
    // "everything failed", which leaves prices unset.
    ASSERT_TRUE(got.prices) << "nothing asked is a complete, empty answer";
    EXPECT_TRUE(got.prices->empty());
    EXPECT_TRUE(lookup_item_prices(kJita, {}).empty());
    std::unordered_map<int64_t, double> prices;
    EXPECT_TRUE(market_prices_load({}, prices));
    EXPECT_TRUE(prices.empty());
    EXPECT_TRUE(fuzzwork.requests().empty());
    EXPECT_TRUE(esi.requests().empty());
}

TEST_F(PricesTest, ACachedRecordServesUntilItIsThreeHundredSecondsOld) {
    struct Case {
        double age;
        std::optional<core::TrackMode> tracker;
        bool asked_again;
    };
    // A record serves at 299.9 s and no longer at exactly 300 s. Only AllowStale lifts the limit,
    // and then even a day-old record will do. Having no tracker works like DemandFresh.
    const Case cases[] = {
        {0, std::nullopt, false},
        {299.9, std::nullopt, false},
        {300, std::nullopt, true},
        {300, core::TrackMode::DemandFresh, true},
        {300, core::TrackMode::AllowStale, false},
        {86'400, core::TrackMode::AllowStale, false},
    };
    const std::vector<int64_t> ids = {34};
    for (const Case& c : cases) {
        reset_prices_for_tests();
        fuzzwork.clear_log();
        // This fetch fills the cache before a tracker is in scope, and the log was just emptied.
        // The count below is therefore 1 when the cache answered and 2 when it didn't.
        ASSERT_TRUE(fetch_fuzzwork_aggregates(kJita, ids).complete);
        env.clock.advance(c.age);
        core::TrackContext ctx;
        // Without a mode the context stays empty, so the scope opened next tracks nothing.
        if (c.tracker) ctx.emplace(std::make_shared<core::RequestTracker>(), *c.tracker);
        core::TrackScope scope(ctx);
        auto got = fetch_fuzzwork_aggregates(kJita, ids);
        EXPECT_TRUE(got.complete);
        EXPECT_TRUE(got.prices && got.prices->contains(34));
        EXPECT_EQ(asked(), c.asked_again ? 2u : 1u) << "age " << c.age;
    }
}

TEST_F(PricesTest, TrackedPagesSeeEachRecordAndEachRequest) {
    const std::vector<int64_t> first = {34, 35};
    const double t0 = env.clock.now();
    {
        auto tracker = std::make_shared<core::RequestTracker>();
        core::TrackScope scope(core::TrackContext{{tracker, core::TrackMode::DemandFresh}});
        ASSERT_TRUE(fetch_fuzzwork_aggregates(kJita, first).complete);
        // Two records were missing but they went out in one chunk; misses counts requests, not
        // records.
        EXPECT_EQ(tracker->misses, 1u) << "one request went past the cache";
        EXPECT_EQ(tracker->earliest_expiry, t0 + 300);
        EXPECT_FALSE(tracker->stale);
        std::string framed = json_compact(json::parse(record_text(34)));
        // The fingerprint covers the record's compact text followed by one 0xFF byte. Hashing the
        // text without that byte would give another value and fail the comparison.
        framed.push_back('\xFF');
        ASSERT_EQ(tracker->seen.size(), 2u);
        EXPECT_EQ(tracker->seen.at(core::track_key_fingerprint("price:60003760:34")), siphash13(0, 0, framed));
        EXPECT_TRUE(tracker->seen.contains(core::track_key_fingerprint("price:60003760:35")));
    }

    // A cached record is noted with its own fetch time; one past its time marks the page stale.
    env.clock.advance(350);
    const std::vector<int64_t> second = {34, 36};
    auto tracker = std::make_shared<core::RequestTracker>();
    core::TrackScope scope(core::TrackContext{{tracker, core::TrackMode::AllowStale}});
    ASSERT_TRUE(fetch_fuzzwork_aggregates(kJita, second).complete);
    EXPECT_EQ(tracker->misses, 1u);
    // Type 34 ran out at t0 + 300, 50 s ago, while type 36 is fetched now and lasts until t0 +
    // 650. The earlier of the two is kept.
    EXPECT_EQ(tracker->earliest_expiry, t0 + 300);
    EXPECT_TRUE(tracker->stale);
    // The stale record of 34 was served, so only the type that was missing altogether went out.
    EXPECT_EQ(asked_types(fuzzwork.requests().back()), (std::vector<int64_t>{36}));
}

TEST_F(PricesTest, AFailedChunkIsLoggedAndTheNextStillTried) {
    // The failure line is written at DEBUG level, so it would not reach the captured log without
    // this switch.
    core::set_debug_logging(true);
    set_fuzzwork_timeout_for_tests(std::chrono::milliseconds(200));
    struct Case {
        std::string what;
        FakeReply reply;
    };
    // The cases cover error statuses, bodies of the wrong shape and failures of the connection
    // itself. The slow answer waits 5 s against a timeout of 200 ms, so the caller gives up long
    // before it comes.
    const Case cases[] = {
        {"503", FakeReply::json(503, R"({"error":"busy"})")},
        {"404", FakeReply::text(404, "not found")},
        {"a body that isn't JSON", FakeReply::text(200, "<html>busy</html>")},
        {"a top-level array", FakeReply::json(200, "[1, 2]")},
        {"a slow answer", [] {
             FakeReply r = FakeReply::json(200, "{}");
             r.delay = std::chrono::seconds(5);
             return r;
         }()},
        {"a dropped connection", [] {
             FakeReply r;
             r.close_without_reply = true;
             return r;
         }()},
    };
    for (const Case& c : cases) {
        reset_prices_for_tests();
        // Set after the reset, so the short limit holds for this case whatever the reset does to
        // it.
        set_fuzzwork_timeout_for_tests(std::chrono::milliseconds(200));
        fuzzwork.clear_log();
        env.clear_log();
        // Only the chunk starting at 1200 gets the bad reply; the others are answered as usual.
        // The reply is captured by value because the handler stays installed after the test body,
        // and its cases, are gone.
        fuzzwork.on("GET", "/aggregates/", [reply = c.reply](const FakeRequest& req) {
            return asked_types(req).front() == 1200 ? reply : records_for(req);
        });
        auto got = fetch_fuzzwork_aggregates(kJita, ids_from(1000, 450));
        EXPECT_FALSE(got.complete) << c.what;
        ASSERT_TRUE(got.prices) << c.what;
        // Of 450 types the 200 from 1200 to 1399 are lost. What is left is 1000 to 1199 and 1400
        // to 1449.
        EXPECT_EQ(got.prices->size(), 250u) << c.what;
        EXPECT_FALSE(got.prices->contains(1200)) << c.what;
        EXPECT_TRUE(got.prices->contains(1449)) << c.what << ": the chunk after the failed one";
        // libcurl sends again by itself over a fresh connection when a pooled one
        // closes before any reply byte; the chunks asked are what counts.
        std::set<int64_t> chunks;
        for (const auto& req : fuzzwork.requests_to("GET", "/aggregates/")) chunks.insert(asked_types(req).front());
        EXPECT_EQ(chunks, (std::set<int64_t>{1000, 1200, 1400})) << c.what;
        // The whole log is compared, so a failed chunk gives exactly one line, even when libcurl
        // sent the request twice.
        EXPECT_EQ(env.log_lines(), std::vector<std::string>{"DEBUG vantrel::readmodel: Fuzzwork: a chunk of 200 types failed"})
            << c.what;
    }
    core::set_debug_logging(false);
}

TEST_F(PricesTest, WithEveryChunkFailingOnlyTheCacheAnswers) {
    fuzzwork.reply("GET", "/aggregates/", FakeReply::json(503, "{}"));
    const std::vector<int64_t> ids = {34, 35};
    // complete is false in both failing fetches of this test; whether prices holds a map tells
    // "nothing at all" from "some of it".
    auto nothing = fetch_fuzzwork_aggregates(kJita, ids);
    EXPECT_FALSE(nothing.complete);
    EXPECT_FALSE(nothing.prices) << "nothing cached and no request succeeded";

    fuzzwork.on("GET", "/aggregates/", records_for);
    const std::vector<int64_t> cached = {34};
    ASSERT_TRUE(fetch_fuzzwork_aggregates(kJita, cached).complete);
    // The server fails again, so 34 can only come from the cache and 35 stays missing. The result
    // is partial, not empty.
    fuzzwork.reply("GET", "/aggregates/", FakeReply::json(503, "{}"));
    auto part = fetch_fuzzwork_aggregates(kJita, ids);
    EXPECT_FALSE(part.complete);
    ASSERT_TRUE(part.prices);
    EXPECT_EQ(part.prices->size(), 1u);
    EXPECT_TRUE(part.prices->contains(34));

    // A reply that names nothing usable still succeeded: an empty map, complete.
    fuzzwork.reply("GET", "/aggregates/", FakeReply::json(200, R"({"abc":{}})"));
    const std::vector<int64_t> unknown = {99};
    auto empty = fetch_fuzzwork_aggregates(kJita, unknown);
    EXPECT_TRUE(empty.complete);
    ASSERT_TRUE(empty.prices);
    EXPECT_TRUE(empty.prices->empty());
}

TEST_F(PricesTest, MembersAreStoredUnderTheNumberTheirNameReadsAs) {
    // Names that read as a whole number are kept, sign included: "+35" is 35 and "-36" is -36.
    // Dropped are letters, a fraction, the empty name, a trailing space and a number too large for
    // 64 bits. "+38" and "38" both read as 38, so one must replace the other.
    fuzzwork.reply("GET", "/aggregates/", FakeReply::json(200, R"({"34":{"sell":{"min":1}},"+35":{"sell":{"min":2}},
        "abc":{"sell":{"min":3}},"-36":{"sell":{"min":4}},"1.5":{},"":{},"37 ":{},"99999999999999999999":{},
        "+38":{"sell":{"min":5}},"38":{"sell":{"min":6}}})"));
    const std::vector<int64_t> ids = {34, 35};
    auto got = fetch_fuzzwork_aggregates(kJita, ids);
    EXPECT_TRUE(got.complete);
    ASSERT_TRUE(got.prices);
    std::map<int64_t, std::string> seen;
    // Only 34 and 35 were asked, yet -36 and 38 must come back too: members that the reply adds
    // unasked are part of the result.
    for (const auto& [id, record] : *got.prices) seen.emplace(id, json_compact(record));
    const std::map<int64_t, std::string> want = {{34, R"({"sell":{"min":1}})"},
                                                 {35, R"({"sell":{"min":2}})"},
                                                 {-36, R"({"sell":{"min":4}})"},
                                                 {38, R"({"sell":{"min":6}})"}};   // "38" sorts after "+38"
    EXPECT_EQ(seen, want);

    const std::vector<int64_t> later = {35, -36, 38};
    EXPECT_EQ(fetch_fuzzwork_aggregates(kJita, later).prices->size(), 3u);
    EXPECT_EQ(asked(), 1u) << "every stored member is served from the cache";
}

TEST_F(PricesTest, AnUnusableBaseLeavesPricesOffWithOneWarning) {
    struct Case {
        std::string base, why;
    };
    const Case cases[] = {
        {"http://market.example.com", "must use https (plain http only for localhost, 127.0.0.1 or ::1)"},
        {"ftp://127.0.0.1", "is not an http or https address"},
        {"market.fuzzwork", "is not a web address"},
        {"https://127.0.0.1/?x=1", "must not hold a query or fragment"},
    };
    const std::vector<int64_t> ids = {34};
    for (const Case& c : cases) {
        env.home().set_env(std::string(kFuzzworkBaseVar), c.base);
        // The reset has to follow the new base, because the result of the check is otherwise kept
        // from the previous case.
        reset_prices_for_tests();
        env.clear_log();
        // The second round must fail in the same way without adding a second warning to the log.
        for (int i = 0; i < 2; ++i) {
            auto got = fetch_fuzzwork_aggregates(kJita, ids);
            EXPECT_FALSE(got.complete) << c.base;
            EXPECT_FALSE(got.prices) << c.base;
        }
        EXPECT_EQ(env.log_lines(),
                  std::vector<std::string>{fmt::format(
                      "WARN vantrel::readmodel: Fuzzwork prices are off: VANTREL_FUZZWORK_BASE is not usable: \"{}\" {}",
                      c.base, c.why)})
            << c.base;
    }
    EXPECT_TRUE(fuzzwork.requests().empty());

    // The check is made once: a good value later in the run changes nothing.
    env.home().set_env(std::string(kFuzzworkBaseVar), fuzzwork.base_url());
    EXPECT_FALSE(fetch_fuzzwork_aggregates(kJita, ids).prices);
    EXPECT_TRUE(fuzzwork.requests().empty());
}

TEST_F(PricesTest, TheCacheIsSweptOnceItHoldsMoreThanFiftyThousand) {
    // One reply may name more types than were asked; every one is kept.
    auto fill = [&](int64_t count) {
        std::string body = "{";
        for (int64_t id = 1; id <= count; ++id) body += fmt::format("{}\"{}\":{{}}", id > 1 ? "," : "", id);
        fuzzwork.reply("GET", "/aggregates/", FakeReply::json(200, body + "}"));
        const std::vector<int64_t> first = {1};
        ASSERT_TRUE(fetch_fuzzwork_aggregates(kJita, first).complete);
        fuzzwork.on("GET", "/aggregates/", records_for);
    };
    auto insert = [&](int64_t id) {
        const std::vector<int64_t> ids = {id};
        ASSERT_TRUE(fetch_fuzzwork_aggregates(kJita, ids).complete);
    };
    // A page that may be shown stale data still finds an old record, unless it was swept.
    auto still_cached = [&](int64_t id) {
        core::TrackScope scope(core::TrackContext{{std::make_shared<core::RequestTracker>(), core::TrackMode::AllowStale}});
        const size_t before = asked();
        const std::vector<int64_t> ids = {id};
        (void)fetch_fuzzwork_aggregates(kJita, ids);
        return asked() == before;
    };

    fill(50'000);
    env.clock.advance(300);
    // All 50,000 records are now old enough to go, and this adds one more. That id 2 survives
    // shows that the size is judged before the new record is counted.
    insert(100'000);
    EXPECT_TRUE(still_cached(2)) << "50,000 entries are not swept";

    reset_prices_for_tests();
    fill(50'001);
    env.clock.advance(299);
    insert(100'000);
    EXPECT_TRUE(still_cached(2)) << "the sweep takes only records 300 s old or older";
    // This brings the first records to exactly 300 s, while 100'000 is one second old. The next
    // fetch finds more than 50,000 entries and takes out the old ones alone.
    env.clock.advance(1);
    insert(100'001);
    EXPECT_FALSE(still_cached(2)) << "swept once 300 s old";
    EXPECT_TRUE(still_cached(100'000)) << "a young record outlives the sweep";
}

TEST_F(PricesTest, TheCacheIsFreeWhileARequestIsOut) {
    const std::vector<int64_t> cached = {34};
    ASSERT_TRUE(fetch_fuzzwork_aggregates(kJita, cached).complete);

    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> arrived;
    bool released_in_time = false;
    // Holds the reply back until the main thread has its cached answer. The wait is limited to 5
    // s, so if the cache were locked during a request the test would fail through released_in_time
    // instead of hanging.
    fuzzwork.on("GET", "/aggregates/", [&](const FakeRequest& req) {
        arrived.set_value();
        released_in_time = released.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
        return records_for(req);
    });
    std::thread slow([] {
        const std::vector<int64_t> missing = {35};
        (void)fetch_fuzzwork_aggregates(kJita, missing);
    });
    // Without this wait the cached fetch could run before the slow request is out, and the test
    // would prove nothing.
    arrived.get_future().wait();
    auto got = fetch_fuzzwork_aggregates(kJita, cached);
    release.set_value();
    slow.join();
    EXPECT_TRUE(got.prices && got.prices->contains(34));
    EXPECT_TRUE(released_in_time) << "a cached record had to wait for another caller's request";
}

// The arguments go in as raw JSON, so 10 makes a number and "3" with its quotes makes a text. An
// empty argument leaves the member out: "4" and an empty orders give a sell object with only min
// in it.
std::string hub_record(std::string_view sell_min, std::string_view orders) {
    std::string sell = sell_min.empty() ? "" : fmt::format(R"("min":{})", sell_min);
    if (!orders.empty()) sell += fmt::format(R"({}"orderCount":{})", sell.empty() ? "" : ",", orders);
    return fmt::format(R"({{"buy":{{"max":"1"}},"sell":{{{}}}}})", sell);
}

TEST_F(PricesTest, ItemPricesAreTheHubsLowestSellElseEsisAverage) {
    fuzzwork.reply("GET", "/aggregates/",
                   FakeReply::json(200, "{" + fmt::format(R"("34":{},"35":{},"36":{},"37":{},"38":{},"39":{},"41":{},"42":{})",
                                                          hub_record("5.5", "10"), hub_record(R"("6.25")", R"("3")"),
                                                          hub_record(R"("0")", "5"), hub_record("4", "0"),
                                                          hub_record("4", ""), hub_record("4", R"("abc")"),
                                                          hub_record(R"("abc")", "2"), hub_record("3", "1")) +
                                           "}"));
    esi.reply("GET", "/markets/prices", FakeReply::json(200, R"([
        {"type_id":36,"average_price":7.0,"adjusted_price":6.0},
        {"type_id":37,"average_price":0,"adjusted_price":6.0},
        {"type_id":39,"average_price":9.5},
        {"type_id":40,"average_price":11},
        {"type_id":42,"average_price":99.0},
        {"type_id":43.0,"average_price":8.0},
        {"type_id":44,"average_price":"8.0"},
        {"type_id":50,"average_price":12.0},
        {"average_price":13.0}])"));
    // No price is expected for five of these. 37 has no sell orders and an ESI average of 0. 38
    // has no order count and 41 an unreadable minimum, and ESI lists neither. 43 is listed under a
    // fractional number, 44 with a text price. ESI's type 50 was not asked for, so it must not
    // appear either.
    const std::vector<int64_t> ids = {34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44};
    const std::unordered_map<int64_t, ItemPrice> want = {
        {34, {5.5, false}},   // numbers
        {35, {6.25, false}},  // texts
        {36, {7.0, true}},    // a sell minimum of text "0"
        {39, {9.5, true}},    // an order count that doesn't read skips the hub
        {40, {11.0, true}},   // not at the hub at all
        {42, {3.0, false}},   // the hub's price wins over ESI's
    };
    EXPECT_EQ(lookup_item_prices(kJita, ids), want);
    EXPECT_EQ(esi.count("GET", "/markets/prices"), 1u);

    // ESI failing leaves the hub's prices.
    esi.reply("GET", "/markets/prices", FakeReply::json(404, R"({"error":"gone"})"));
    // Type 40 had 11.0 from ESI a moment ago and now gets no entry, so the earlier list isn't held
    // over. Type 34 needs only the hub.
    const std::vector<int64_t> some = {34, 40};
    EXPECT_EQ(lookup_item_prices(kJita, some), (std::unordered_map<int64_t, ItemPrice>{{34, {5.5, false}}}));
}

TEST_F(PricesTest, ItemPricesAskEsiOnlyForTypesTheHubLacks) {
    esi.reply("GET", "/markets/prices", FakeReply::json(200, R"([{"type_id":34,"average_price":1.0}])"));
    // Every type priced by the hub, one asked twice: ESI is not asked.
    const std::vector<int64_t> ids = {1000, 1001, 1000};
    EXPECT_EQ(lookup_item_prices(kJita, ids),
              (std::unordered_map<int64_t, ItemPrice>{{1000, {1100.0, false}}, {1001, {1101.0, false}}}));
    EXPECT_EQ(esi.count("GET", "/markets/prices"), 0u);

    // A record the hub sent unasked doesn't stand in for a requested type.
    fuzzwork.reply("GET", "/aggregates/", FakeReply::json(200, "{\"1\":" + hub_record("2", "1") + "}"));
    // The hub answers with type 1 alone. Going by the number of records would suggest that the one
    // distinct type asked for was found; going by id shows that 34 still needs ESI.
    const std::vector<int64_t> other = {34, 34};
    EXPECT_EQ(lookup_item_prices(kJita, other).at(34), (ItemPrice{1.0, true}));
    EXPECT_EQ(esi.count("GET", "/markets/prices"), 1u);
}

TEST_F(PricesTest, AveragePricesFillWhatTheCallerLacks) {
    // The average comes first, and adjusted_price fills in when the average is missing (36) or not
    // a number (38). An average of 0 is a number, so 37 doesn't fall back, and it is dropped for
    // not being above zero, as is the -2.0 of 41.
    esi.reply("GET", "/markets/prices", FakeReply::json(200, R"([
        {"type_id":34,"average_price":1.0},
        {"type_id":35,"average_price":5.0,"adjusted_price":4.0},
        {"type_id":36,"adjusted_price":4.0},
        {"type_id":37,"average_price":0,"adjusted_price":4.0},
        {"type_id":38,"average_price":"5","adjusted_price":3.0},
        {"type_id":39,"average_price":null},
        {"type_id":40,"average_price":2.0},
        {"type_id":41,"average_price":-2.0},
        {"type_id":"42","average_price":2.0}])"));
    // The caller already holds 9.0 for 34, and ESI's 1.0 must not overwrite it.
    std::unordered_map<int64_t, double> prices = {{34, 9.0}};
    const std::vector<int64_t> ids = {34, 35, 36, 37, 38, 39, 41, 42};
    EXPECT_TRUE(market_prices_load(ids, prices));
    const std::unordered_map<int64_t, double> want = {{34, 9.0}, {35, 5.0}, {36, 4.0}, {38, 3.0}};
    EXPECT_EQ(prices, want);
    EXPECT_EQ(esi.count("GET", "/markets/prices"), 1u);

    const std::vector<int64_t> known = {34, 35};
    EXPECT_TRUE(market_prices_load(known, prices));
    EXPECT_EQ(esi.count("GET", "/markets/prices"), 1u) << "every type already priced";
}

TEST_F(PricesTest, AveragePricesReportWhatFailed) {
    struct Case {
        std::string what;
        std::optional<FakeReply> reply;   // none: no client can be made
    };
    // The case without a contact comes last because set_contact is not undone inside the loop. It
    // would make the cases after it fail for the wrong reason.
    const Case cases[] = {
        {"a failed request", FakeReply::json(404, R"({"error":"gone"})")},
        {"a reply that is no list", FakeReply::json(200, R"({"type_id":35})")},
        {"no contact", std::nullopt},
    };
    const std::vector<int64_t> ids = {35};
    for (const Case& c : cases) {
        if (c.reply) {
            esi.reply("GET", "/markets/prices", *c.reply);
        } else {
            env.set_contact("");
        }
        std::unordered_map<int64_t, double> prices = {{34, 9.0}};
        EXPECT_FALSE(market_prices_load(ids, prices)) << c.what;
        // A failure must leave the caller's map as it was, so prices gathered earlier remain
        // usable.
        EXPECT_EQ(prices, (std::unordered_map<int64_t, double>{{34, 9.0}})) << c.what;
    }
}

}  // namespace
}  // namespace vantrel::app

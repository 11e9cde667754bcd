/*
 * Reads region order books from a fake ESI server and checks what is kept, what is asked again and
 * what a page is told when it can't wait. The fixture's store takes its time from a number the
 * tests move, so a book ages without sleeping. The fixture's page replies have no freshness of
 * their own, so a read that the store doesn't answer shows up in the fake's request count. Reads
 * made inside a TrackScope run under its mode and leave their marks on a tracker for the test to
 * look at.
 */
#include "app/market/region_books.hpp"

#include "core/esi/esi_pilot.hpp"
#include "core/esi/request_tracker.hpp"
#include "tests/support/esi_test_env.hpp"
#include "tests/support/http_fake.hpp"
#include "tests/support/kept_reply.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vantrel::app {
namespace {

using test::FakeReply;

constexpr int64_t kForge = 10000002;

std::string esi_order(int64_t id, int64_t type, double price, bool buy = false) {
    return fmt::format(R"({{"duration":90,"is_buy_order":{},"issued":"2026-12-01T10:00:00Z","location_id":60003760,)"
                       R"("min_volume":1,"order_id":{},"price":{},"range":"region","system_id":30000142,)"
                       R"("type_id":{},"volume_remain":10,"volume_total":10}})",
                       buy ? "true" : "false", id, price, type);
}

// A page that ESI says is already out of date, so the reply memory keeps none
// and every read is a request the fake counts.
FakeReply page_reply(std::string body, int pages) {
    // An Expires equal to Date means zero seconds of freshness. X-Pages is the total the reader
    // has to follow, so each page states it.
    return FakeReply::json(200, std::move(body))
        .with_header("X-Pages", std::to_string(pages))
        .with_header("Date", "Thu, 31 Dec 2026 10:00:00 GMT")
        .with_header("Expires", "Thu, 31 Dec 2026 10:00:00 GMT");
}

// A request without a page parameter counts as page 1. In "page=2&order_type=all" the match is at
// 0 and the '&' at 6, so 6 - 0 - 5 leaves one character, "2". With no '&' behind it the length
// comes out huge and substr cuts it at the end of the query.
std::string page_of(const test::FakeRequest& req) {
    auto at = req.query.find("page=");
    if (at == std::string::npos) return "1";
    return req.query.substr(at + 5, req.query.find('&', at) - at - 5);
}

class RegionBooksTest : public ::testing::Test {
protected:
    // Members are built in this order: the server has its address before env takes it, and env is
    // in place before the client is made.
    test::HttpFake fake;
    test::EsiTestEnv env{fake.base_url()};
    double now = 100;
    // The store asks the lambda for the time, so adding seconds to now ages its books at once.
    OrderBookStore store{[this] { return now; }};
    core::EsiClient client = core::esi_client_public().value();
    // Page numbers start at 1, so 0 fails none of them.
    std::atomic<int> failing_page{0};

    // Three pages: page 2 repeats an order of page 1 and holds one without a price.
    void SetUp() override {
        fake.on("GET", region_orders_route(kForge), [this](const test::FakeRequest& req) {
            const std::string page = page_of(req);
            if (page == std::to_string(failing_page.load())) return FakeReply::json(503, R"({"error":"down"})");
            if (page == "1") return page_reply("[" + esi_order(1, 34, 5.5) + "," + esi_order(2, 35, 7, true) + "]", 3);
            if (page == "2")
                return page_reply("[" + esi_order(1, 34, 9.9) + "," +
                                      R"({"is_buy_order":false,"location_id":1,"order_id":3,"type_id":34,"volume_remain":1})" +
                                      "," + esi_order(4, 34, 6) + "]",
                                  3);
            return page_reply("[" + esi_order(5, 36, 1) + "]", 3);
        });
    }
    // Keeps the sequence of the orders, so a comparison also checks how the pages were joined.
    std::vector<int64_t> ids(const std::vector<domain::MarketOrder>& orders) const {
        std::vector<int64_t> out;
        for (const auto& o : orders) out.push_back(o.order_id);
        return out;
    }
    // Counts page requests, not books: one full read of the fixture's region adds 3.
    size_t downloads() const { return fake.count("GET", region_orders_route(kForge)); }
};

TEST_F(RegionBooksTest, DownloadsEveryPageOnceAndServesTheStoredBookAfter) {
    auto book = region_order_book(store, client, kForge);
    ASSERT_TRUE(book) << book.error();
    // Page 1 gives 1 and 2, page 2 adds just 4 because 1 is already there and 3 has no price, and
    // page 3 adds 5.
    EXPECT_EQ(ids((*book)->orders), (std::vector<int64_t>{1, 2, 4, 5}));
    EXPECT_EQ((*book)->orders[0].price, 5.5) << "the first copy of a repeated order";
    EXPECT_EQ(downloads(), 3u);
    for (const auto& r : fake.requests()) EXPECT_NE(r.query.find("order_type=all"), std::string::npos) << r.target;

    // The book was read at 100. At 399 it is 299 seconds old and still served; at 401 it is 301
    // seconds old and read again, so its life ends between the two.
    now += 299;
    auto again = region_order_book(store, client, kForge);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *book);
    EXPECT_EQ(downloads(), 3u);

    now += 2;   // past its life: read afresh
    auto fresh = region_order_book(store, client, kForge);
    ASSERT_TRUE(fresh);
    EXPECT_NE(*fresh, *book);
    EXPECT_EQ(downloads(), 6u);
    EXPECT_EQ(store.keys(), (std::vector<int64_t>{kForge}));
}

TEST_F(RegionBooksTest, AFailingPageFailsTheReadAndLeavesTheStoreAlone) {
    // Page 1 still answers, yet nothing may be stored: a book with a page missing would pass for a
    // complete one until its life ran out.
    failing_page = 2;
    auto book = region_order_book(store, client, kForge);
    ASSERT_FALSE(book);
    EXPECT_TRUE(book.error().starts_with("EVE's servers have a problem; try again in a few minutes")) << book.error();
    EXPECT_TRUE(store.keys().empty());

    failing_page = 0;
    ASSERT_TRUE(region_order_book(store, client, kForge)) << "the next call tries again";
    EXPECT_EQ(store.keys(), (std::vector<int64_t>{kForge}));
}

TEST_F(RegionBooksTest, ARenderThatMustNotWaitAsksForNothingAndIsMarkedStale) {
    auto tracker = std::make_shared<core::RequestTracker>();
    {
        // The braces end the scope before the plain read further down, which has to be free to
        // download.
        core::TrackScope page(std::make_pair(tracker, core::TrackMode::AllowStale));
        auto book = region_order_book(store, client, kForge);
        ASSERT_FALSE(book);
        EXPECT_EQ(book.error(), "reading the order book now, this page fills in by itself");
    }
    EXPECT_TRUE(tracker->marked_stale);
    EXPECT_EQ(fake.requests().size(), 0u);

    ASSERT_TRUE(region_order_book(store, client, kForge));
    now += 400;
    // The assignment inside make_pair gives the variable and the scope the same new tracker, so
    // marks from the first render can't satisfy the check on stale. The book is 400 seconds old
    // here, past its life.
    core::TrackScope page(std::make_pair(tracker = std::make_shared<core::RequestTracker>(), core::TrackMode::AllowStale));
    ASSERT_TRUE(region_order_book(store, client, kForge)) << "an expired book is served to such a render";
    EXPECT_TRUE(tracker->stale);
    EXPECT_EQ(downloads(), 3u);
}

TEST_F(RegionBooksTest, TwoAskingAtOnceMakeOneDownload) {
    std::atomic<int> first_pages{0};
    std::promise<void> downloading;
    fake.on("GET", region_orders_route(kForge), [&](const test::FakeRequest& req) {
        // Counts the downloads begun, as each starts with page 1. The test for 1 also keeps
        // set_value to a single call; a second one would throw.
        if (page_of(req) == "1" && ++first_pages == 1) {
            downloading.set_value();
            // The second caller is on its way in meanwhile; without the download
            // lock it would find no book and fetch its own.
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
        }
        return page_reply("[" + esi_order(std::stoll(page_of(req)), 34, 1) + "]", 2);
    });
    // Each thread writes its own slot, so no lock is needed. The slots are read after the block
    // below, where the jthreads join.
    std::vector<std::expected<SharedOrderBook, std::string>> got(2);
    {
        std::jthread a([&] { got[0] = region_order_book(store, client, kForge); });
        // Waits until the first caller is inside its download; otherwise the second could start
        // first and the overlap would be left to chance.
        downloading.get_future().wait();
        std::jthread b([&] { got[1] = region_order_book(store, client, kForge); });
    }
    ASSERT_TRUE(got[0] && got[1]);
    EXPECT_EQ(*got[0], *got[1]);
    EXPECT_EQ(first_pages.load(), 1);
    EXPECT_EQ(downloads(), 2u);
}

TEST_F(RegionBooksTest, OneTypeComesFromTheStoredBookOrItsOwnPagedRead) {
    fake.on("GET", region_orders_route(10000043), [](const test::FakeRequest& req) {
        EXPECT_NE(req.query.find("type_id=34"), std::string::npos) << req.query;
        EXPECT_NE(req.query.find("order_type=all"), std::string::npos) << req.query;
        if (page_of(req) == "1") return page_reply("[" + esi_order(7, 34, 1) + "," + esi_order(7, 34, 2) + "]", 2);
        return page_reply("[" + esi_order(8, 34, 3) + "]", 2);
    });
    // No book of this region is stored, so the type is asked for by itself, over both pages. Order
    // 7 comes twice and is kept once, as in a book.
    auto alone = esi_market_orders_path(store, client, 10000043, 34);
    ASSERT_TRUE(alone) << alone.error();
    EXPECT_EQ(ids(*alone), (std::vector<int64_t>{7, 8}));
    EXPECT_TRUE(store.keys().empty()) << "a one-type read is not a book";

    ASSERT_TRUE(region_order_book(store, client, kForge));
    // Empties the log after the book's download, so that the check for no requests covers the
    // one-type read alone. Of the stored orders 1, 2, 4 and 5, just 1 and 4 are of type 34.
    fake.clear_log();
    auto stored = esi_market_orders_path(store, client, kForge, 34);
    ASSERT_TRUE(stored);
    EXPECT_EQ(ids(*stored), (std::vector<int64_t>{1, 4}));
    EXPECT_TRUE(fake.requests().empty());

    fake.reply("GET", region_orders_route(10000032), FakeReply::json(404, R"({"error":"Not found"})"));
    auto missing = esi_market_orders_path(store, client, 10000032, 34);
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().starts_with("EVE has no such record")) << missing.error();
}


// A book past its life and the type's own read: a render that may show stale
// data keeps to the book until the type's orders are held fresh, and a render
// with fresh data that gets no answer for them shows the book it replaces, the
// way a kept reply covers a failed request.
TEST_F(RegionBooksTest, AnExpiredBookGivesWayToTheTypesFreshOrdersAndCoversTheirSilence) {
    struct Case {
        std::string what;
        core::TrackMode mode;
        std::optional<FakeReply> type_reply;   // none: never read before and not answered
        bool read_before;                      // the type's orders were read with fresh data first
        std::vector<int64_t> ids;              // empty: the read fails
        bool stale, fell_back;
    };
    // A 503 leaves the read unanswered, so the expired book (1 and 4) covers it and fell_back is
    // set. A 404 is an answer, so the book isn't used and the read fails. In the first row the
    // handler's 404 is never reached, because that render sends nothing.
    const Case cases[] = {
        {"stale allowed, the type never read", core::TrackMode::AllowStale, std::nullopt, false, {1, 4}, true, false},
        {"stale allowed, the type held fresh", core::TrackMode::AllowStale, test::kept_json("[" + esi_order(9, 34, 2) + "]"),
         true, {9}, false, false},
        {"fresh data, the type's read unanswered", core::TrackMode::DemandFresh,
         FakeReply::json(503, R"({"error":"down"})"), false, {1, 4}, false, true},
        {"fresh data, the type's read refused", core::TrackMode::DemandFresh,
         FakeReply::json(404, R"({"error":"Not found"})"), false, {}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Replies kept for an earlier case would answer this one: order 9 of the second case must
        // not reach the third. The store is new in each round for the same reason, while now
        // simply runs on.
        core::reply_memory().clear();
        OrderBookStore cases_store{[this] { return now; }};
        fake.on("GET", region_orders_route(kForge), [this, &c](const test::FakeRequest& req) {
            // The type's own read and the book share one route, so type_id decides which reply
            // goes out.
            if (req.query.find("type_id=34") != std::string::npos)
                return c.type_reply ? *c.type_reply : FakeReply::json(404, R"({"error":"Not found"})");
            if (page_of(req) == "1") return page_reply("[" + esi_order(1, 34, 5.5) + "," + esi_order(2, 35, 7) + "]", 2);
            return page_reply("[" + esi_order(4, 34, 6) + "]", 2);
        });
        ASSERT_TRUE(region_order_book(cases_store, client, kForge));
        now += kOrderBookLifeSeconds + 1;
        if (c.read_before) {
            // The book is one second past its life, so this read goes to ESI and leaves the type's
            // reply in the reply memory for the render below.
            ASSERT_TRUE(esi_market_orders_path(cases_store, client, kForge, 34));
        }
        fake.clear_log();

        auto tracker = std::make_shared<core::RequestTracker>();
        std::expected<std::vector<domain::MarketOrder>, std::string> got;
        {
            core::TrackScope page(std::make_pair(tracker, c.mode));
            got = esi_market_orders_path(cases_store, client, kForge, 34);
        }
        if (c.ids.empty()) {
            EXPECT_FALSE(got);
        } else {
            ASSERT_TRUE(got) << got.error();
            EXPECT_EQ(ids(*got), c.ids);
        }
        EXPECT_EQ(tracker->stale, c.stale);
        EXPECT_EQ(tracker->fell_back, c.fell_back);
        if (c.mode == core::TrackMode::AllowStale) {
            EXPECT_TRUE(fake.requests().empty()) << "nothing is waited for";
        }
    }
}

}  // namespace
}  // namespace vantrel::app

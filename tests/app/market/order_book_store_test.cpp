/*
 * Checks the in-memory store of order books: how long a book counts as fresh, what a page's
 * request tracker learns when one is read, and which books are dropped when the store grows too
 * large. The store runs on a clock the test sets by hand, so ages are exact and nothing sleeps.
 * Reads happen inside a tracking scope where freshness or tracker notes matter, and outside one
 * elsewhere.
 */
#include "app/market/order_book_store.hpp"

#include "core/esi/request_tracker.hpp"
#include "tests/support/fake_esi_clock.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace vantrel::app {
namespace {

// The orders are default values, because the tests here depend on how many there are and not on
// what they say.
SharedOrderBook book_of(size_t orders) {
    return std::make_shared<const domain::OrderBook>(domain::OrderBook{std::vector<domain::MarketOrder>(orders), {}});
}

// The store's clock reads this object's own field through a captured pointer. A copy would keep
// reading the time of the original, so each test uses its instance in place.
struct ClockedStore {
    double now = 5000;
    OrderBookStore store{[this] { return now; }};
};

// The tracker is handed back through the reference so that the test can inspect it after the read.
core::TrackContext page(core::TrackMode mode, std::shared_ptr<core::RequestTracker>& tracker) {
    tracker = std::make_shared<core::RequestTracker>();
    return std::make_pair(tracker, mode);
}

// The limit of 300 s is tested from both sides. At 301 s the book is still there, but only a page
// that allows stale data gets it, and its tracker is marked stale. A read outside any page is
// treated like one that demands fresh data.
TEST(OrderBookStore, ABookIsFreshForFiveMinutesAndThenOnlyForPagesThatAllowStaleData) {
    test::FakeEsiClock wall;
    ClockedStore s;
    const auto book = book_of(3);
    s.store.book_put(10000002, book);
    EXPECT_EQ(s.store.fetched_at(10000002), 5000);

    struct Case { double age; std::optional<core::TrackMode> mode; bool served; bool stale; };
    const Case cases[] = {
        {299, core::TrackMode::DemandFresh, true, false},
        {299, core::TrackMode::AllowStale, true, false},
        {299, std::nullopt, true, false},
        {301, core::TrackMode::DemandFresh, false, false},
        {301, core::TrackMode::AllowStale, true, true},
        {301, std::nullopt, false, false},
    };
    for (const auto& c : cases) {
        s.now = 5000 + c.age;
        std::shared_ptr<core::RequestTracker> tracker;
        // Optional, so that the cases without a mode read with no scope in force at all.
        std::optional<core::TrackScope> scope;
        if (c.mode) scope.emplace(page(*c.mode, tracker));
        const auto got = s.store.book_get(10000002);
        EXPECT_EQ(got, c.served ? book : nullptr) << c.age;
        if (!tracker) continue;
        EXPECT_EQ(tracker->stale, c.stale) << c.age;
        EXPECT_EQ(tracker->seen.contains(core::track_key_fingerprint("book:10000002")), c.served) << c.age;
        // The store's clock gives the age, but the expiry is told in wall time: at 299 s it lies
        // one second ahead, at 301 s one second back.
        if (c.served) EXPECT_DOUBLE_EQ(tracker->earliest_expiry, wall.now() + 300 - c.age) << c.age;
    }
    EXPECT_EQ(s.store.book_get(10000043), nullptr);
    EXPECT_EQ(s.store.keys(), (std::vector<int64_t>{10000002})) << "reading never drops an expired book";
}

// What the tracker was told the book of the key was, on a fresh page.
std::optional<uint64_t> noted_body(const OrderBookStore& store, int64_t key) {
    std::shared_ptr<core::RequestTracker> tracker;
    core::TrackScope scope(page(core::TrackMode::DemandFresh, tracker));
    // A missing book and a book the tracker heard nothing about both give no value, so callers
    // assert that they got one before comparing.
    if (!store.book_get(key)) return std::nullopt;
    auto it = tracker->seen.find(core::track_key_fingerprint("book:" + std::to_string(key)));
    if (it == tracker->seen.end()) return std::nullopt;
    return it->second;
}

TEST(OrderBookStore, ReadingAgainReplacesTheEntryAndChangesWhatThePageIsTold) {
    test::FakeEsiClock wall;
    ClockedStore s;
    s.store.book_put(10000002, book_of(2));
    s.store.book_put(10000043, book_of(1));
    const auto first = noted_body(s.store, 10000002);
    ASSERT_TRUE(first);
    EXPECT_EQ(noted_body(s.store, 10000002), first) << "the same book reads the same";

    // The same size again, and maybe the same address once the first is freed.
    s.now += 10;
    const auto second = book_of(2);
    s.store.book_put(10000002, second);
    // The key is replaced, not added twice, and moves to the front because the list runs from
    // newest to oldest.
    EXPECT_EQ(s.store.keys(), (std::vector<int64_t>{10000002, 10000043}));
    EXPECT_EQ(s.store.book_get(10000002), second);
    EXPECT_EQ(s.store.fetched_at(10000002), 5010);
    const auto reread = noted_body(s.store, 10000002);
    ASSERT_TRUE(reread);
    EXPECT_NE(*reread, *first);
}

// Books are added up from the newest while the total stays within 700,000 orders. In the first
// case 400k + 200k fit and another 150k would make 750k, so the oldest goes. The newest is kept
// even if it is too large by itself. In the last case the 500k book breaks the limit, and the
// older one of 10 orders goes with it although it would fit.
TEST(OrderBookStore, TrimsTheOldestBooksPastSevenHundredThousandOrders) {
    struct Case { const char* what; std::vector<size_t> sizes; std::vector<int64_t> kept; };   // sizes oldest first
    const Case cases[] = {
        {"400k, 200k, 150k newest first", {150'000, 200'000, 400'000}, {3, 2}},
        {"exactly 700k", {300'000, 400'000}, {2, 1}},
        {"one past 700k", {300'001, 400'000}, {2}},
        {"a newest book of 900k stays alone", {100, 200'000, 900'000}, {3}},
        {"past the first dropped, all go", {10, 500'000, 100'000, 400'000}, {4, 3}},
    };
    for (const auto& c : cases) {
        ClockedStore s;
        for (size_t i = 0; i < c.sizes.size(); ++i) {
            // Moving the clock gives each book its own age, so the highest key is also the newest.
            s.now += 1;
            s.store.book_put(int64_t(i + 1), book_of(c.sizes[i]));
        }
        EXPECT_EQ(s.store.keys(), c.kept) << c.what;
    }
}

// The second book brings the total to 800,000, so the first is dropped. The reader shares
// ownership of it, so its orders stay valid until the reader lets go.
TEST(OrderBookStore, AReaderKeepsItsBookAfterTheStoreLetItGo) {
    ClockedStore s;
    s.store.book_put(1, book_of(600'000));
    auto held = s.store.book_get(1);
    s.now += 1;
    s.store.book_put(2, book_of(200'000));
    EXPECT_EQ(s.store.keys(), (std::vector<int64_t>{2}));
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->orders.size(), 600'000u);
}

}  // namespace
}  // namespace vantrel::app

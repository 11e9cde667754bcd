/*
 * Runs multi-page ESI reads, the joining of their JSON, the senders, stored-first reads and the
 * id-to-name lookup against a local HTTP fake. A test installs a handler or canned reply on the
 * fixture's fake, calls the client, then checks both the returned value and what the fake logged:
 * which requests came, how many and with what headers. The small builders for bodies and replies
 * give each page distinct orders, so a lost, doubled or misplaced page shows up in the comparison.
 * Tests that loop over cases share one fake, so they clear its log, the recorded sleeps or the
 * reply memory between cases where an earlier case would disturb the counts.
 */
#include "core/esi/esi_paging.hpp"

#include "base/json_text.hpp"
#include "core/esi/esi_clock.hpp"
#include "core/esi/request_tracker.hpp"
#include "tests/support/esi_temp_home.hpp"
#include "tests/support/http_fake.hpp"

#include <boost/json/monotonic_resource.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace vantrel::core {
namespace {

namespace json = boost::json;
using test::EsiTempHome;
using test::FakeReply;
using test::FakeRequest;
using test::HttpFake;

// Also the key for looking requests up in the fake's log, where it matches whatever query string
// follows the path.
constexpr std::string_view kOrders = "/markets/10000002/orders/";

// The value of one query parameter of a request, or "" when it has none.
std::string query_param(const FakeRequest& req, std::string_view name) {
    // Only the view shrinks as pairs are passed over; the request stays untouched and the value
    // found is copied out. With "order_type=all&page=3" the first pair is skipped, 15 characters
    // are dropped and "page=3" gives "3". Values come back as sent, without percent-decoding.
    std::string_view q = req.query;
    while (!q.empty()) {
        auto amp = q.find('&');
        std::string_view pair = q.substr(0, amp);
        // The '=' must follow the name directly, so "page" doesn't match "page_size=5". The size
        // check comes first because it keeps the index inside the pair when a bare "page" has no
        // '='.
        if (pair.starts_with(name) && pair.size() > name.size() && pair[name.size()] == '=')
            return std::string(pair.substr(name.size() + 1));
        // The last pair has no '&' after it. Without this break, npos + 1 would wrap to 0, nothing
        // would be removed and the loop would never end.
        if (amp == std::string_view::npos) break;
        q.remove_prefix(amp + 1);
    }
    return "";
}

// The client asks for the first page without a page parameter, so a missing one counts as page 1.
// A value that isn't a number makes std::stoi throw.
int page_of(const FakeRequest& req) {
    auto p = query_param(req, "page");
    return p.empty() ? 1 : std::stoi(p);
}

// The id encodes page and position: page 3, index 2 gives 3002 at price 3.25. Ids stay distinct
// across pages as long as a page holds at most 1000 orders.
std::string order_json(int page, int i) {
    return fmt::format(R"({{"order_id":{},"range":"region","issued":"2026-08-17T09:12:44Z","price":{}.25}})",
                       page * 1000 + i, page);
}

// Page 2 with two orders holds ids 2000 and 2001; a count of zero gives the empty list "[]".
std::string page_body(int page, int per_page) {
    std::string body = "[";
    for (int i = 0; i < per_page; ++i) body += (i ? "," : "") + order_json(page, i);
    return body + "]";
}

// The single list a correct read must produce: the orders of page 1, then page 2, and so on, built
// without going through the client.
std::string joined_body(int pages, int per_page) {
    std::string body = "[";
    // The index restarts at 0 on each page, so it can't tell where a comma belongs. The body's
    // length can: it is 1, just the bracket, only before the very first order.
    for (int p = 1; p <= pages; ++p)
        for (int i = 0; i < per_page; ++i) body += (body.size() > 1 ? "," : "") + order_json(p, i);
    return body + "]";
}

// A paged list route: every page answers with its orders and the page count.
FakeReply list_page(int page, int pages, int per_page) {
    // The page count travels on each page, not just the first, so a handler needs no special case
    // for page 1.
    return FakeReply::json(200, page_body(page, per_page)).with_header("X-Pages", std::to_string(pages));
}

// Turns request tracking on for the enclosing block. The tests read the counters through the
// tracker while the scope is still open.
struct Tracked {
    explicit Tracked(TrackMode mode) : tracker(std::make_shared<RequestTracker>()), scope(std::make_pair(tracker, mode)) {}
    // Must stay declared before scope: members are initialised in declaration order, and the scope
    // is built from this handle. Destruction runs the other way, so the scope ends while the
    // handle is still valid.
    TrackerHandle tracker;
    TrackScope scope;
};

// Member order is part of the setup: the environment needs the fake's address, and the client is
// built once that environment is in place.
class EsiPagingTest : public ::testing::Test {
protected:
    HttpFake fake;
    EsiTempHome env{fake.base_url()};
    // value() throws when no client can be built, which fails the test before its body runs.
    EsiClient client = esi_client().value();

    // Pages in the order the fake logged them. That order is meaningful for the sequential read
    // only; tests with several workers sort the result first.
    std::vector<int> pages_asked() const {
        std::vector<int> pages;
        for (const auto& r : fake.requests_to("GET", kOrders)) pages.push_back(page_of(r));
        return pages;
    }
};

// ---------------------------------------------------------------- paged reads

using Reader = std::function<EsiResult<json::value>(const EsiClient&, std::string_view, const QueryPairs&)>;

// The name goes into the failure trace, and one test compares it to pick out the sequential
// reader, so changing the text in readers() means changing it there too.
struct NamedReader {
    std::string name;
    Reader read;
};

// The sequential read always comes first, followed by one parallel reader per worker count: {1, 4}
// yields three readers. This lets one test body hold both implementations to the same result.
std::vector<NamedReader> readers(std::initializer_list<size_t> worker_counts) {
    std::vector<NamedReader> out{{"one after the other", [](const EsiClient& c, std::string_view p, const QueryPairs& q) {
                                      return esi_get_paged(c, p, q);
                                  }}};
    for (size_t n : worker_counts)
        out.push_back({fmt::format("{} workers", n), [n](const EsiClient& c, std::string_view p, const QueryPairs& q) {
                           // The count is captured by value because the lambda is called long
                           // after the loop variable is gone.
                           return esi_get_pages_parallel(c, p, q, n);
                       }});
    return out;
}

// Results must not depend on how the work is split: four readers get the same 30 pages and must
// return identical JSON.
TEST_F(EsiPagingTest, AListReadsTheSameInPageOrderWithAnyNumberOfWorkers) {
    constexpr int kPages = 30, kPerPage = 5;
    fake.on("GET", std::string(kOrders), [](const FakeRequest& req) {
        const int page = page_of(req);
        FakeReply reply = list_page(page, kPages, kPerPage);
        // Later pages answer sooner, so workers finish out of page order.
        reply.delay = std::chrono::milliseconds(kPages - page);
        return reply;
    });
    // The expected text goes through the same parse and compact steps as the result, so number
    // formatting and spacing can't cause a difference.
    const std::string want = json_compact(json::parse(joined_body(kPages, kPerPage)));
    const QueryPairs query = {{"order_type", "all"}};

    for (const auto& reader : readers({1, 4, 6})) {
        SCOPED_TRACE(reader.name);
        // The readers share one fake. Without this the second reader's pages would be counted on
        // top of the first's.
        fake.clear_log();
        auto got = reader.read(client, kOrders, query);
        ASSERT_TRUE(got) << esi_error_text(got.error());
        EXPECT_EQ(json_compact(*got), want);

        auto asked = pages_asked();
        std::sort(asked.begin(), asked.end());
        // Comparing the sorted log with exactly 1 to 30 catches both a page asked for twice and a
        // page never asked for, which a plain count could miss if the two cancelled out.
        std::vector<int> every_page(kPages);
        for (int p = 0; p < kPages; ++p) every_page[size_t(p)] = p + 1;
        EXPECT_EQ(asked, every_page) << "each page is asked for once";
        for (const auto& r : fake.requests_to("GET", kOrders)) {
            const int page = page_of(r);
            // The caller's own parameters must be on each page's request and come before the page
            // number.
            EXPECT_EQ(r.target, page == 1 ? fmt::format("{}?order_type=all", kOrders)
                                          : fmt::format("{}?order_type=all&page={}", kOrders, page));
        }
    }
}

// Measures the real number of simultaneous requests instead of trusting the worker count passed
// in.
TEST_F(EsiPagingTest, NoMoreWorkersThanPagesLeftAndAtLeastOne) {
    struct Case {
        int pages;
        size_t requested;
        int most_at_once;
    };
    // The first page is read before any worker is needed, so the cap is pages minus one. Three
    // pages leave two, and six requested workers become two; ten pages leave nine, so four stay
    // four. Zero requested is raised to one, or the remaining pages would never be read.
    const Case cases[] = {{10, 4, 4}, {3, 6, 2}, {5, 0, 1}, {10, 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("{} pages, {} workers asked for", c.pages, c.requested));
        std::mutex mu;
        std::condition_variable cv;
        // Fresh for each case and shared with the handler by reference. The handler can run for
        // several requests at once, so it changes them only under mu.
        int in_flight = 0, arrived = 0, most = 0;
        fake.on("GET", std::string(kOrders), [&](const FakeRequest& req) {
            const int page = page_of(req);
            // Page 1 is not counted: it is fetched alone, before the workers start, and waiting
            // here for companions would only cost the full timeout.
            if (page > 1) {
                std::unique_lock lock(mu);
                // The peak is taken under the same lock as the increment, so no higher value can
                // slip by between the two.
                most = std::max(most, ++in_flight);
                // Unlike in_flight this never goes down, so just the first wave waits; once enough
                // requests have arrived, later pages pass straight through. If too few come, the
                // wait gives up after two seconds and the count check fails instead of the test
                // hanging.
                ++arrived;
                cv.notify_all();
                // Hold the first pages until every expected worker has one, so
                // a surplus worker would be seen asking at the same time.
                cv.wait_for(lock, std::chrono::seconds(2), [&] { return arrived >= c.most_at_once; });
            }
            // Sleeps after the lock is released, so other requests can enter and be counted while
            // this one is still in flight.
            std::this_thread::sleep_for(std::chrono::milliseconds(page > 1 ? 20 : 0));
            if (page > 1) {
                std::lock_guard lock(mu);
                --in_flight;
            }
            return list_page(page, c.pages, 1);
        });
        auto got = esi_get_pages_parallel(client, kOrders, {}, c.requested);
        ASSERT_TRUE(got) << esi_error_text(got.error());
        // With one order per page, the number of elements equals the number of pages, so a page
        // skipped by the pool shows here.
        EXPECT_EQ(got->as_array().size(), size_t(c.pages));
        EXPECT_EQ(most, c.most_at_once);
    }
}

// The error must come from the page itself, with its status and message, and no partial list may
// be returned for the pages that did succeed.
TEST_F(EsiPagingTest, AFailingPageFailsTheReadWithItsOwnError) {
    fake.on("GET", std::string(kOrders), [](const FakeRequest& req) {
        const int page = page_of(req);
        if (page == 3) return FakeReply::json(404, R"({"error":"page three is gone"})");
        return list_page(page, 5, 2);
    });
    for (const auto& reader : readers({1, 4})) {
        SCOPED_TRACE(reader.name);
        fake.clear_log();
        auto got = reader.read(client, kOrders, {});
        ASSERT_FALSE(got);
        // The text joins the general sentence for the status with the status, the path and the
        // message taken from the reply's "error" field.
        EXPECT_EQ(esi_error_text(got.error()), "EVE has no such record [404 /markets/10000002/orders/: page three is gone]");
        // Only the sequential read has a fixed set of requests: it stops at page 3. Parallel
        // workers may already have taken pages 4 and 5, so their log isn't checked.
        if (reader.name == "one after the other") {
            EXPECT_EQ(pages_asked(), (std::vector<int>{1, 2, 3}));
        }
    }
}

// Two workers can fail at nearly the same time; the read must report a single error, not the
// status of one with the text of the other.
TEST_F(EsiPagingTest, WhenSeveralPagesFailTheErrorIsOneOfThemWhole) {
    fake.on("GET", std::string(kOrders), [](const FakeRequest& req) {
        const int page = page_of(req);
        if (page == 3) return FakeReply::json(403, R"({"error":"three"})");
        if (page == 4) return FakeReply::json(500, R"({"error":"four"})");
        return list_page(page, 6, 2);
    });
    // One worker meets page 3 first and stops there.
    auto alone = esi_get_pages_parallel(client, kOrders, {}, 1);
    ASSERT_FALSE(alone);
    // With a single worker pages are taken in ascending order, so the result is exact: page 4 is
    // never reached.
    EXPECT_EQ(alone.error().status, 403);
    EXPECT_EQ(alone.error().detail, "three");

    // Which page fails first depends on thread timing, so the read is repeated to give different
    // interleavings a chance.
    for (int run = 0; run < 5; ++run) {
        auto got = esi_get_pages_parallel(client, kOrders, {}, 4);
        ASSERT_FALSE(got);
        const auto& e = got.error();
        // Status and detail are checked as pairs; 403 with "four" would mean two errors had been
        // mixed.
        EXPECT_TRUE((e.status == 403 && e.detail == "three") || (e.status == 500 && e.detail == "four"))
            << esi_error_text(e);
    }
}

TEST_F(EsiPagingTest, AfterTheFirstFailedPageNoWorkerTakesAnother) {
    // After page 1 there are 39 pages left for four workers. A pool that carried on after the
    // failure would go far past the limit of five requests checked below.
    constexpr int kPages = 40;
    constexpr size_t kWorkers = 4;
    fake.on("GET", std::string(kOrders), [](const FakeRequest& req) {
        const int page = page_of(req);
        if (page == 2) return FakeReply::json(404, R"({"error":"page two is gone"})");
        FakeReply reply = list_page(page, kPages, 1);
        // The others are still reading their first page when page 2 fails.
        if (page > 2) reply.delay = std::chrono::milliseconds(300);
        return reply;
    });
    auto got = esi_get_pages_parallel(client, kOrders, {}, kWorkers);
    ASSERT_FALSE(got);
    EXPECT_EQ(esi_error_text(got.error()), "EVE has no such record [404 /markets/10000002/orders/: page two is gone]");
    auto asked = pages_asked();
    // Worker requests can be logged in any order; sorting makes the front the lowest page number.
    std::sort(asked.begin(), asked.end());
    // Page 1, page 2 and at most the one page each other worker had already taken.
    EXPECT_LE(asked.size(), 2 + (kWorkers - 1)) << fmt::format("pages asked: {}", fmt::join(asked, ","));
    EXPECT_EQ(asked.front(), 1);
}

// The deadline is set by the calling thread while the waiting happens in worker threads, so it has
// to be handed on to them.
TEST_F(EsiPagingTest, WorkersReadUnderTheCallersDeadline) {
    FakeReply hang = list_page(2, 3, 1);
    // Such a reply never completes, so only a time limit can end the read of pages 2 and 3.
    hang.hang = true;
    // By value: the fake may still be answering a worker after this test has ended.
    fake.on("GET", std::string(kOrders), [hang](const FakeRequest& req) {
        const int page = page_of(req);
        return page == 1 ? list_page(1, 3, 1) : hang;
    });
    // Runs on a thread of its own so the test can put a limit on the wait. If that limit is
    // missed, the future's destructor still waits for the read to finish before the test function
    // returns.
    auto read = std::async(std::launch::async, [&] {
        // Opened inside the lambda because it must be active on the same thread that starts the
        // paged read.
        EsiDeadlineScope in_time(std::chrono::steady_clock::now() + std::chrono::seconds(1));
        return esi_get_pages_parallel(client, kOrders, {}, 2);
    });
    // A worker without the deadline would wait four times 30 seconds for its page.
    ASSERT_EQ(read.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    auto got = read.get();
    ASSERT_FALSE(got);
    // Status 0 stands for no HTTP answer at all, and the text for it says the servers can't be
    // reached.
    EXPECT_EQ(got.error().status, 0);
    EXPECT_EQ(esi_status_text(got.error().status), "EVE's servers can't be reached");
}

// A page count that can't be used is treated as one page and is not an error. The last two cases
// have a usable count of three, but a first body that isn't an array gives nothing to append
// further pages to.
TEST_F(EsiPagingTest, WithoutAPageCountOverAnArrayTheFirstPageIsTheResult) {
    struct Case {
        std::string name;
        std::optional<std::string> x_pages;
        std::string body;
    };
    const Case cases[] = {
        {"one page", "1", "[1,2]"},
        {"no X-Pages", std::nullopt, "[1,2]"},
        {"X-Pages not a number", "two", "[1,2]"},
        {"X-Pages with more than digits", "3x", "[1,2]"},
        {"X-Pages below one", "-3", "[1,2]"},
        {"an object over three pages", "3", R"({"a":1})"},
        {"not JSON over three pages", "3", "not json"},
    };
    for (const auto& c : cases) {
        // Gives two readers, the sequential one and one with six workers, so both must interpret
        // the header in the same way.
        for (const auto& reader : readers({6})) {
            SCOPED_TRACE(c.name + ", " + reader.name);
            fake.clear_log();
            auto reply = FakeReply::json(200, c.body);
            // Leaves the header out altogether for the case without a value, which is not the same
            // as sending it empty.
            if (c.x_pages) reply.with_header("X-Pages", *c.x_pages);
            fake.reply("GET", std::string(kOrders), reply);
            auto got = reader.read(client, kOrders, {});
            ASSERT_TRUE(got) << esi_error_text(got.error());
            // A body that can't be parsed is read as JSON null, not reported as a failure, hence
            // the special expectation.
            EXPECT_EQ(json_compact(*got), c.body == "not json" ? "null" : c.body);
            // Holds even where the header announces three pages: the shape of the first body is
            // looked at before any further page is requested.
            EXPECT_EQ(pages_asked(), std::vector<int>{1});
        }
    }
}

// Held means a read of every page would be answered from memory with nothing
// past its expiry: the first page and each page it announces fresh.
TEST_F(EsiPagingTest, PagesAreHeldOnlyWhileEveryAnnouncedPageIsFresh) {
    struct Case {
        std::string name;
        int pages;               // 0: never read
        std::set<int> expired;   // pages ESI sends already out of date
        bool held;
    };
    const Case cases[] = {
        {"never read", 0, {}, false},
        {"one fresh page", 1, {}, true},
        {"three fresh pages", 3, {}, true},
        {"the first of three expired", 3, {1}, false},
        {"the last of three expired", 3, {3}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The reply memory outlives a single case, so pages kept by the previous one would
        // otherwise count as held in this one.
        reply_memory().clear();
        fake.on("GET", std::string(kOrders), [&c](const FakeRequest& req) {
            const int page = page_of(req);
            auto reply = list_page(page, c.pages, 2);
            // Expires equal to Date gives the page a lifetime of zero, so it is already stale on
            // arrival while its neighbours stay fresh.
            if (c.expired.contains(page))
                return reply.with_header("Date", "Thu, 31 Dec 2026 10:00:00 GMT")
                    .with_header("Expires", "Thu, 31 Dec 2026 10:00:00 GMT");
            return reply.with_header("Expires", "Thu, 31 Dec 2099 10:00:00 GMT");
        });
        // Zero pages means the route is never read, which leaves nothing in memory to be held.
        if (c.pages > 0) {
            ASSERT_TRUE(esi_get_paged(client, kOrders, {}));
        }
        // Expiring the first and the last page separately shows that the answer looks beyond page
        // 1.
        EXPECT_EQ(esi_pages_held(client, kOrders, {}), c.held);
        // The remaining steps prove that no request is needed, which can be expected only when the
        // pages are held.
        if (!c.held) continue;
        fake.clear_log();
        ASSERT_TRUE(esi_get_paged(client, kOrders, {}));
        EXPECT_EQ(pages_asked(), std::vector<int>{}) << "answered from memory";
    }
}

// Each page carries a different marker, so the value tells which page's headers survived the join.
// The lookup uses lower case on purpose: header names don't depend on case.
TEST_F(EsiPagingTest, TheSequentialReadKeepsTheFirstPagesHeaders) {
    fake.on("GET", std::string(kOrders), [](const FakeRequest& req) {
        return list_page(page_of(req), 3, 1).with_header("X-Marker", fmt::format("page {}", page_of(req)));
    });
    auto got = esi_get_pages(client, kOrders, {});
    ASSERT_TRUE(got) << esi_error_text(got.error());
    EXPECT_EQ(got->headers.get("x-marker"), "page 1");
    EXPECT_EQ(got->json.as_array().size(), 3u);
}

// Tracking belongs to the thread that opened the scope, so pages fetched by workers leave no trace
// in it.
TEST_F(EsiPagingTest, OnlyTheCallersThreadReportsToItsTracker) {
    fake.on("GET", std::string(kOrders), [](const FakeRequest& req) { return list_page(page_of(req), 4, 1); });
    {
        Tracked page(TrackMode::DemandFresh);
        ASSERT_TRUE(esi_get_pages_parallel(client, kOrders, {}, 3));
        std::lock_guard lock(page.tracker->lock);
        // One of the four pages: the first, read on the calling thread. The other three are read
        // by workers.
        EXPECT_EQ(page.tracker->misses, 1u);
        EXPECT_EQ(page.tracker->seen.size(), 1u);
    }
    {
        Tracked page(TrackMode::DemandFresh);
        ASSERT_TRUE(esi_get_paged(client, kOrders, {}));
        std::lock_guard lock(page.tracker->lock);
        // The sequential read stays on the calling thread, so here each of the four pages is
        // counted.
        EXPECT_EQ(page.tracker->misses, 4u);
        EXPECT_EQ(page.tracker->seen.size(), 4u);
    }
}

// Joining must not copy element text. Equal text wouldn't prove that, so the test compares the
// address of each string's characters before and after.
TEST(EsiJoinPages, MovesElementsOutOfTheirPagesAndKeepsThemAlive) {
    // Long strings, so none fits Boost.JSON's small-string buffer.
    const std::string long_a(40, 'a'), long_b(40, 'b'), long_c(40, 'c');
    json::value first = esi_parse_body(fmt::format(R"(["{}",{{"name":"{}"}}])", long_a, long_b));
    json::value second = esi_parse_body(fmt::format(R"(["{}"])", long_c));
    json::value not_a_list = esi_parse_body(R"({"a":1})");
    json::value plain_heap = json::parse(R"(["from the heap, copied in as it must be"])");
    // Taken before the moves below, after which first and second can no longer be asked for their
    // elements.
    const char* a_at = first.as_array()[0].as_string().data();
    const char* b_at = first.as_array()[1].as_object().at("name").as_string().data();
    const char* c_at = second.as_array()[0].as_string().data();

    std::vector<json::value> rest;
    rest.push_back(std::move(second));
    rest.push_back(std::move(not_a_list));
    rest.push_back(std::move(plain_heap));
    // Both arguments are moved in. The object page adds nothing, so the join has two elements from
    // the first page, one from the second and one from the heap page.
    json::value joined = esi_join_pages(std::move(first), std::move(rest));
    // Every page value is gone now; only the join holds their arenas.
    ASSERT_TRUE(joined.is_array());
    const auto& all = joined.as_array();
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0].as_string(), long_a);
    EXPECT_EQ(all[0].as_string().data(), a_at);
    EXPECT_EQ(all[1].as_object().at("name").as_string(), long_b);
    EXPECT_EQ(all[1].as_object().at("name").as_string().data(), b_at);
    EXPECT_EQ(all[2].as_string(), long_c);
    EXPECT_EQ(all[2].as_string().data(), c_at);
    // Compared by text only: this page was parsed into different memory, so its characters have to
    // be copied and their address changes.
    EXPECT_EQ(all[3].as_string(), "from the heap, copied in as it must be");

    // The joined value is an ordinary value: it can change and be copied.
    json::value copy = joined;
    // Growing the copy to five elements and adding a key inside a nested object must leave the
    // joined value with its four.
    copy.as_array().emplace_back("added");
    copy.as_array()[1].as_object()["more"] = long_c;
    EXPECT_EQ(copy.as_array().size(), 5u);
    EXPECT_EQ(joined.as_array().size(), 4u);
}

// ---------------------------------------------------------------- senders

enum class Send { PostOnce, Post, Put, Delete };

// Gives the four senders one result type so a single table can drive them. A delete returns no
// JSON, so its success becomes an empty EsiSent, the same value that a change answered without a
// body yields.
EsiResult<EsiSent> send(const EsiClient& client, Send how, std::string_view path) {
    const json::value body = json::parse(R"({"recipients":[{"recipient_id":90000001}],"subject":"Hi"})");
    switch (how) {
        case Send::PostOnce: return esi_post_json_once(client, path, body);
        case Send::Post: return esi_post_json(client, path, body);
        case Send::Put: return esi_put_json(client, path, body);
        case Send::Delete: {
            auto r = esi_delete(client, path);
            // The error is passed on whole, because the table checks its status, path and text.
            if (!r) return std::unexpected(r.error());
            return EsiSent{};
        }
    }
    return EsiSent{};
}

// Both kinds of POST look the same on the wire; they differ only in what the client may repeat.
std::string_view method_of(Send how) {
    switch (how) {
        case Send::PostOnce:
        case Send::Post: return "POST";
        case Send::Put: return "PUT";
        case Send::Delete: return "DELETE";
    }
    return "";
}

// The connection closes before any status line, so the client can't know whether the change was
// carried out.
FakeReply dropped() {
    FakeReply r;
    r.close_without_reply = true;
    return r;
}

// A table of sender, replies and expected outcome. The fake clock's recorded sleeps show the retry
// plan alongside the number of requests.
TEST_F(EsiPagingTest, SendersRepeatWhatMaySafelyBeRepeated) {
    constexpr std::string_view kPath = "/characters/90000001/mail/";
    const std::string kNothing = "nothing";
    struct Case {
        std::string name;
        Send how;
        std::vector<FakeReply> replies;
        std::optional<size_t> requests;   // none where libcurl may retry a dead pooled connection itself
        std::vector<double> sleeps;
        std::string want;   // the JSON sent back, "nothing", or the error's text
        uint16_t status = 0;
    };
    // A once POST may be repeated after 429, which refuses the request, but not after 503 or a
    // lost reply, when the change may have happened. Retry-After of 0.5 leads to a sleep of 1. The
    // PUT tried four times sleeps between tries: 1, 2, then 4. A body that is empty or only a line
    // break counts as nothing sent back, while text that isn't JSON is an error even with status
    // 200.
    const Case cases[] = {
        {"a once POST is not repeated after 503", Send::PostOnce, {FakeReply::json(503, R"({"error":"down"})")}, 1, {},
         R"(EVE's servers have a problem; try again in a few minutes [503 /characters/90000001/mail/: {"error":"down"}])",
         503},
        {"a once POST is repeated after 429", Send::PostOnce,
         {FakeReply::json(429, "{}").with_header("Retry-After", "0.5"), FakeReply::json(201, "7")}, 2, {1}, "7"},
        {"a POST is repeated after 503", Send::Post, {FakeReply::json(503, "{}"), FakeReply::json(201, "[1]")}, 2, {1},
         "[1]"},
        {"a PUT with no reply is tried four times", Send::Put, {dropped()}, std::nullopt, {1, 2, 4}, "", 0},
        {"a once POST with no reply is not repeated", Send::PostOnce, {dropped()}, 1, {}, "", 0},
        {"a DELETE answered 204", Send::Delete, {FakeReply::text(204, "")}, 1, {}, kNothing},
        {"a DELETE answered 200 with JSON", Send::Delete, {FakeReply::json(200, R"({"a":1})")}, 1, {}, kNothing},
        {"a POST answered 201 with a number", Send::Post, {FakeReply::json(201, "42")}, 1, {}, "42"},
        {"a once POST answered 200 without a body", Send::PostOnce, {FakeReply::json(200, "")}, 1, {}, kNothing},
        {"a PUT answered 200 without a body", Send::Put, {FakeReply::json(200, "")}, 1, {}, kNothing},
        {"a DELETE answered 200 without a body", Send::Delete, {FakeReply::json(200, "")}, 1, {}, kNothing},
        {"a POST answered 202 with only a line break", Send::Post, {FakeReply::json(202, "\r\n")}, 1, {}, kNothing},
        {"a POST answered 200 with text", Send::Post, {FakeReply::text(200, "mail sent")}, 1, {},
         "EVE refused the request [200 /characters/90000001/mail/: syntax error]", 200},
        {"a refusal carries the whole body", Send::Post, {FakeReply::json(400, R"({"error":"bad recipient"})")}, 1, {},
         R"(EVE refused the request [400 /characters/90000001/mail/: {"error":"bad recipient"}])", 400},
        {"a 420 is final", Send::Put, {FakeReply::json(420, "calm down")}, 1, {},
         "EVE asked the app to slow down; it tries again by itself [420 /characters/90000001/mail/: calm down]", 420},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake.clear_log();
        // Sleeps add up on the shared clock, so the previous case's waits must go before this
        // one's are compared.
        env.clock.clear_sleeps();
        fake.reply_sequence(std::string(method_of(c.how)), std::string(kPath), c.replies);
        auto got = send(client, c.how, kPath);
        if (c.requests) {
            EXPECT_EQ(fake.count(method_of(c.how), kPath), *c.requests);
        }
        EXPECT_EQ(env.clock.sleeps(), c.sleeps);
        // An empty expectation marks the cases without any reply. They are checked by status 0 and
        // by being unreachable, not by their text.
        if (c.want.empty()) {
            ASSERT_FALSE(got);
            EXPECT_EQ(got.error().status, c.status);
            EXPECT_EQ(got.error().path, kPath);
            EXPECT_TRUE(esi_error_is_unreachable(got.error()));
        } else if (!got) {
            // A case meant to succeed also lands here when it fails, and the mismatch then prints
            // the error text.
            EXPECT_EQ(esi_error_text(got.error()), c.want);
            EXPECT_EQ(got.error().status, c.status);
        } else {
            // The outer dereference opens the result, the inner one the optional JSON. A case that
            // should have failed but succeeded is caught here, since its JSON can't equal an error
            // text.
            EXPECT_EQ(*got ? json_compact(**got) : kNothing, c.want);
        }
    }
}

TEST_F(EsiPagingTest, AOnceChangeIsSentOnceEvenWhenItsConnectionDies) {
    constexpr std::string_view kPath = "/characters/90000001/mail/";
    // A kept-alive connection first: a dead reused connection is where an HTTP
    // client would quietly send the request a second time.
    fake.reply("GET", "/status/", FakeReply::json(200, "{}"));
    ASSERT_TRUE(esi_get(client, "/status/"));
    fake.reply("POST", std::string(kPath), dropped());

    auto got = esi_post_json_once(client, kPath, json::parse(R"({"subject":"Hi"})"));
    ASSERT_FALSE(got);
    EXPECT_TRUE(esi_error_is_unreachable(got.error()));
    // Counted at the fake, so a repeat made inside the HTTP library would show as well as one made
    // by the client.
    EXPECT_EQ(fake.count("POST", kPath), 1u);
    // No sleep means the client didn't plan a retry of its own either.
    EXPECT_TRUE(env.clock.sleeps().empty());
}

// Hands out a constant token, so tests can look for that exact text in the Authorization header
// and in error messages.
class FixedToken final : public TokenSource {
public:
    std::expected<std::string, std::string> token() const override { return "access-token"; }
};

TEST_F(EsiPagingTest, SendersSendCompactJsonWithThePilotsToken) {
    auto pilot = esi_client_build(std::make_shared<FixedToken>()).value();
    fake.reply("POST", "/ui/openwindow/marketdetails/", FakeReply::text(204, ""));
    fake.reply("DELETE", "/characters/1/contacts/", FakeReply::text(204, ""));
    // The odd spacing is deliberate: spaces between tokens must vanish from the sent body while
    // the one inside "a b" stays.
    const json::value body = json::parse(R"({ "type_id" : 34,  "note" : "a b" })");

    // The path has no leading slash here, yet the target checked below has one: the client adds
    // it.
    ASSERT_TRUE(esi_post_json_once(pilot, "ui/openwindow/marketdetails/", body, {{"type_id", "34"}}));
    ASSERT_TRUE(esi_delete(pilot, "/characters/1/contacts/", {{"contact_ids", "5,6"}}));

    auto posts = fake.requests_to("POST", "/ui/openwindow/marketdetails/");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].target, "/ui/openwindow/marketdetails/?type_id=34");
    EXPECT_EQ(posts[0].body, R"({"type_id":34,"note":"a b"})");
    EXPECT_EQ(posts[0].header("Content-Type"), "application/json");
    EXPECT_EQ(posts[0].header("Authorization"), "Bearer access-token");
    EXPECT_EQ(posts[0].header("X-Compatibility-Date"), "2026-08-18");

    auto deletes = fake.requests_to("DELETE", "/characters/1/contacts/");
    ASSERT_EQ(deletes.size(), 1u);
    // The comma in the value is percent-encoded, so the list of ids travels as one parameter.
    EXPECT_EQ(deletes[0].target, "/characters/1/contacts/?contact_ids=5%2C6");
    EXPECT_EQ(deletes[0].body, "");
    // A delete has no body and therefore must not announce a content type.
    EXPECT_FALSE(deletes[0].has_header("Content-Type"));
}

// A server may repeat the token it was sent, and error texts can end up on screen or in logs, so
// the token must be replaced on each of these paths.
TEST_F(EsiPagingTest, AnEchoedTokenIsRedactedInEveryFailureText) {
    auto pilot = esi_client_build(std::make_shared<FixedToken>()).value();
    const std::string echo = R"({"error":"token access-token is not valid"})";
    struct Case {
        std::string what;
        // Returns nothing when the call succeeds, so an unexpected success fails the check below
        // instead of being taken for an error.
        std::function<std::optional<EsiError>()> call;
        std::string want;
    };
    // Reads show just the message from the "error" field, while the failed change shows the whole
    // body. The token is replaced in both forms and the words around it stay.
    const Case cases[] = {
        {"a read", [&]() -> std::optional<EsiError> {
             auto r = esi_get(pilot, "/characters/1/wallet/");
             return r ? std::nullopt : std::optional(r.error());
         },
         "EVE didn't accept this pilot's login (Update on EVE, on EVE access, renews it) "
         "[401 /characters/1/wallet/: token [redacted] is not valid]"},
        {"a read answered in plain text", [&]() -> std::optional<EsiError> {
             auto r = esi_get(pilot, "/characters/1/assets/");
             return r ? std::nullopt : std::optional(r.error());
         },
         "EVE refused the request [400 /characters/1/assets/: Bearer [redacted]]"},
        {"a change", [&]() -> std::optional<EsiError> {
             auto r = esi_post_json_once(pilot, "/characters/1/mail/", json::value(1));
             return r ? std::nullopt : std::optional(r.error());
         },
         R"(EVE didn't accept this pilot's login (Update on EVE, on EVE access, renews it) )"
         R"([401 /characters/1/mail/: {"error":"token [redacted] is not valid"}])"},
        {"a removal", [&]() -> std::optional<EsiError> {
             auto r = esi_delete(pilot, "/characters/1/contacts/");
             return r ? std::nullopt : std::optional(r.error());
         },
         "EVE refused the request [400 /characters/1/contacts/: Bearer [redacted]]"},
    };
    // The replies can be set up after the table because the lambdas in it don't run until the
    // loop.
    fake.reply("GET", "/characters/1/wallet/", FakeReply::json(401, echo));
    fake.reply("GET", "/characters/1/assets/", FakeReply::text(400, "Bearer access-token"));
    fake.reply("POST", "/characters/1/mail/", FakeReply::json(401, echo));
    fake.reply("DELETE", "/characters/1/contacts/", FakeReply::text(400, "Bearer access-token"));
    for (const auto& c : cases) {
        auto e = c.call();
        ASSERT_TRUE(e) << c.what;
        EXPECT_EQ(esi_error_text(*e), c.want) << c.what;
    }
}

// ---------------------------------------------------------------- stored first

TEST_F(EsiPagingTest, PreferStoredAnswersFromAnyStoredCopyWithoutARequest) {
    constexpr std::string_view kLabels = "/universe/stations/60003760/";
    fake.reply("GET", std::string(kLabels),
               FakeReply::json(200, R"({"name":"Jita IV - Moon 4"})").with_header("ETag", "\"v1\""));
    // Nothing has been read yet, so there is no copy; this is the baseline for the same question
    // after the first read.
    EXPECT_FALSE(esi_has_stored_reply(client, kLabels));

    auto first = esi_get_prefer_stored(client, kLabels);
    ASSERT_TRUE(first) << esi_error_text(first.error());
    EXPECT_EQ(json_compact(*first), R"({"name":"Jita IV - Moon 4"})");
    EXPECT_TRUE(esi_has_stored_reply(client, kLabels));

    env.clock.advance(30 * 86400);   // long past the copy's minute
    // If the client asked again it would meet this failure, so the old name coming back proves
    // that the stored copy was used.
    fake.reply("GET", std::string(kLabels), FakeReply::json(500, "{}"));
    {
        Tracked page(TrackMode::DemandFresh);
        auto again = esi_get_prefer_stored(client, kLabels);
        ASSERT_TRUE(again) << esi_error_text(again.error());
        EXPECT_EQ(json_compact(*again), R"({"name":"Jita IV - Moon 4"})");
        std::lock_guard lock(page.tracker->lock);
        // A stored answer is not a miss, whatever its age, and isn't listed among the replies
        // seen.
        EXPECT_EQ(page.tracker->misses, 0u);
        EXPECT_TRUE(page.tracker->seen.empty());
    }
    EXPECT_EQ(fake.count("GET", kLabels), 1u);
}

// The route is read without a leading slash and looked up with one; both spellings have to find
// the same stored row.
TEST_F(EsiPagingTest, AKeptRouteFoundOnlyOnDiskCountsAsStored) {
    fake.reply("GET", "/markets/prices",
               FakeReply::json(200, R"([{"type_id":34,"average_price":5.1}])").with_header("ETag", "\"p\""));
    ASSERT_TRUE(esi_get(client, "markets/prices"));
    // Leaves the copy on disk as the only one, as it would be after a restart.
    reply_memory().clear();

    EXPECT_TRUE(esi_has_stored_reply(client, "/markets/prices"));
    EXPECT_EQ(reply_memory().size(), 1u) << "the row read from disk is remembered";
    auto stored = esi_get_prefer_stored(client, "/markets/prices");
    ASSERT_TRUE(stored);
    EXPECT_EQ(json_compact(*stored), R"([{"type_id":34,"average_price":5.1}])");
    EXPECT_EQ(fake.count("GET", "/markets/prices"), 1u);
}

// ---------------------------------------------------------------- names

// /universe/names as ESI answers it: 404 for the whole list when one id is
// unknown, 500 for lists holding a broken id, otherwise a name per id.
void serve_names(HttpFake& fake, std::set<int64_t> unknown, std::set<int64_t> broken = {}) {
    // The sets are captured by value because the handler runs after this function has returned.
    fake.on("POST", "/universe/names", [unknown, broken](const FakeRequest& req) {
        auto ids = json::parse(req.body).as_array();
        // The whole list is checked for unknown ids before broken ones, so a list holding both is
        // answered 404, which makes the lookup split it further.
        for (const auto& id : ids)
            if (unknown.contains(id.as_int64()))
                return FakeReply::json(404, R"({"error":"Ensure all IDs are valid before resolving."})");
        for (const auto& id : ids)
            if (broken.contains(id.as_int64())) return FakeReply::json(500, R"({"error":"boom"})");
        json::array out;
        for (const auto& id : ids)
            out.push_back(json::object{{"category", "character"}, {"id", id}, {"name", fmt::format("Pilot {}", id.as_int64())}});
        return FakeReply::json(200, json::serialize(out));
    });
}

TEST_F(EsiPagingTest, UnknownIdsAreBisectedOutAndEveryOtherIdIsNamed) {
    serve_names(fake, {777});
    std::vector<int64_t> ids;
    for (int64_t id = 1; id <= 1000; ++id) ids.push_back(id);
    std::map<int64_t, std::string> names;
    auto r = esi_universe_names(client, ids, names);
    ASSERT_TRUE(r) << esi_error_text(r.error());
    EXPECT_EQ(names.size(), 999u);
    EXPECT_FALSE(names.contains(777));
    EXPECT_EQ(names.at(1), "Pilot 1");
    EXPECT_EQ(names.at(1000), "Pilot 1000");

    // Halving 1000 ids ten times leaves 777 alone; each level asks twice.
    auto asked = fake.requests_to("POST", "/universe/names");
    // One request for the full list plus two for each of ten levels makes 21.
    EXPECT_LE(asked.size(), 21u);
    // The unknown id has to be asked for by itself; only then is it certain that the 404 belongs
    // to it and not to a neighbour.
    EXPECT_TRUE(std::any_of(asked.begin(), asked.end(), [](const FakeRequest& r) { return r.body == "[777]"; }));
    EXPECT_EQ(asked.front().header("Content-Type"), "application/json");
}

// Ids 1 to 8 get 404 because of 3 and are split. In the left half 1 and 2 are named, 3 is dropped
// and 4 is named. The right half holds 7 and gets 500, which ends the lookup, so 5, 6 and 8 stay
// unnamed.
TEST_F(EsiPagingTest, ANameLookupFailureOtherThan404EndsItButKeepsWhatWasFound) {
    serve_names(fake, {3}, {7});
    const std::vector<int64_t> ids = {1, 2, 3, 4, 5, 6, 7, 8};
    std::map<int64_t, std::string> names;
    auto r = esi_universe_names(client, ids, names);
    ASSERT_FALSE(r);
    EXPECT_EQ(esi_error_text(r.error()),
              R"(EVE's servers have a problem; try again in a few minutes [500 /universe/names: {"error":"boom"}])");
    EXPECT_EQ(names, (std::map<int64_t, std::string>{{1, "Pilot 1"}, {2, "Pilot 2"}, {4, "Pilot 4"}}));
}

// Entries are skipped one by one without failing the reply: a string id, a missing name, a
// floating-point id, an id too large for int64_t, a numeric name and an element that isn't an
// object.
TEST_F(EsiPagingTest, OnlyWellFormedNameEntriesAreTaken) {
    fake.reply("POST", "/universe/names",
               FakeReply::json(200, R"([{"id":5,"name":"Five"},{"id":"6","name":"Six"},{"id":7},)"
                                    R"({"id":8.0,"name":"Eight"},{"id":18446744073709551615,"name":"Huge"},)"
                                    R"({"id":9,"name":9},"ten",{"id":5,"name":"Five again"}])"));
    // The lookup adds to the caller's map, so an entry already there must survive. Id 5 arrives
    // twice and the later name wins.
    std::map<int64_t, std::string> names = {{1, "kept"}};
    ASSERT_TRUE(esi_universe_names(client, std::vector<int64_t>{5, 6, 7, 8, 9}, names));
    EXPECT_EQ(names, (std::map<int64_t, std::string>{{1, "kept"}, {5, "Five again"}}));

    serve_names(fake, {42});
    ASSERT_TRUE(esi_universe_names(client, std::vector<int64_t>{42}, names)) << "a lone unknown id is no failure";
    EXPECT_FALSE(names.contains(42));
}

}  // namespace
}  // namespace vantrel::core

/*
 * Checks a page cache that lives twice, in memory and in an encrypted SQLite file. A finished
 * render goes to save_page_snapshot, which stores or forgets it by its duration and its markers;
 * snap_get answers from memory, or from the file once memory has been reset. Writes, use counts
 * and visits are batched, so a test must flush before it looks at the file, or look without
 * flushing to prove that nothing was written yet. Visits and freshness records together decide
 * which pages are due for another render. Time comes from a fake clock, and the change stamp, the
 * shutdown flag and the foreground mark are shared by the process, so tests have to put them back.
 */
#include "app/pagekit/page_cache.hpp"

#include "app/server/pages_changed.hpp"
#include "core/storage/config.hpp"
#include "core/db/db.hpp"
#include "core/db/settings.hpp"
#include "base/shutdown.hpp"
#include "tests/support/fake_page_clock.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <latch>
#include <limits>
#include <optional>
#include <thread>

namespace vantrel::app {
namespace {

using namespace std::string_literals;

// The members are built before SetUp and destroyed after TearDown, so both resets run with the
// temporary home and the fake clock in place. Use count() for the settled state of the file and
// count_now() or text_now() for its state at this moment.
class PageCache : public ::testing::Test {
protected:
    void SetUp() override { reset_page_cache_for_tests(); }
    void TearDown() override { reset_page_cache_for_tests(); }

    // What the file holds once the changes on their way are written.
    int64_t count(std::string_view sql) {
        flush_page_cache();
        return count_now(sql);
    }
    std::string text_now(std::string_view sql) {
        // Stays when the query fails or yields NULL, so a failed lookup can't pass for an empty
        // text.
        std::string got = "(none)";
        look_at_page_cache_for_tests([&](core::DbConn& db) {
            auto t = db.query_text(sql);
            if (t && *t) got = **t;
        });
        return got;
    }
    // What the file holds now.
    int64_t count_now(std::string_view sql) {
        // No count can be -1, so a failed query differs from a count of 0.
        int64_t got = -1;
        look_at_page_cache_for_tests([&](core::DbConn& db) {
            auto n = db.query_int(sql);
            if (n && *n) got = **n;
        });
        return got;
    }

    test::TempHome home_;
    // In seconds, while pages_changed_at() holds milliseconds; the expected stamps below are
    // therefore a thousand times larger.
    test::FakePageClock clock_{1'700'000'000.0};
};

TEST_F(PageCache, TheFileIsEncryptedWithWalAndTheThreeTables) {
    auto db = open_page_cache();
    ASSERT_TRUE(db);
    EXPECT_EQ(db->query_text("PRAGMA journal_mode").value().value_or(""), "wal");
    EXPECT_EQ(db->query_text("SELECT group_concat(name, ',') FROM (SELECT name FROM sqlite_master WHERE type = 'table' "
                             "ORDER BY name)")
                  .value()
                  .value_or(""),
              "meta,snaps,visits");
    // Gives up the connection before the file's raw bytes are read.
    db.reset();
    std::ifstream in(core::config()->data_dir / "page_cache.db", std::ios::binary);
    std::string head(16, '\0');
    in.read(head.data(), 16);
    // An unencrypted SQLite file begins with these 16 bytes: 15 characters and a NUL. The s suffix
    // keeps the NUL in the string, where a plain literal would be cut at it.
    EXPECT_NE(head, "SQLite format 3\0"s) << "page_cache.db holds pilots' pages: it is keyed like the others";
}

TEST_F(PageCache, SlowRendersAreStoredAndFastOnesForgotten) {
    struct Case { std::string html; int64_t ms; bool stored; };
    // The limit is 250 ms inclusive. The keep marker lets a faster render in, at 120 ms here, but
    // the loading marker outweighs it even at 900 ms.
    const Case cases[] = {
        {"slow", 250, true},
        {"fast", 249, false},
        {"fast but kept <!--keep-->", 120, true},
        {"placeholder <!--loading--> <!--keep-->", 900, false},
    };
    for (const auto& c : cases) {
        // Every case starts from a stored snapshot, so an empty result means the second save
        // removed it and not merely that it stored nothing.
        save_page_snapshot("market|0||", "earlier", 300);
        save_page_snapshot("market|0||", c.html, c.ms);
        // Both copies must agree: the one in memory and the one a restart reads.
        auto got = snap_get("market|0||");
        // Empties memory, so the next lookup has to come from the file.
        reset_page_cache_for_tests();
        auto from_file = snap_get("market|0||");
        if (c.stored) {
            ASSERT_TRUE(got && from_file) << c.html;
            EXPECT_EQ(got->html, c.html);
            EXPECT_EQ(from_file->html, c.html);
            EXPECT_EQ(got->built, clock_.now());
        } else {
            EXPECT_FALSE(got) << c.html;
            EXPECT_FALSE(from_file) << c.html;
        }
    }
}

TEST_F(PageCache, AWaitingRenderLeavesTheSnapshotAlone) {
    save_page_snapshot("market|0||", "real", 400);
    save_page_snapshot("market|0||", "still fetching <!--waiting-->", 400);
    // At 10 ms a render would normally make the cache forget the page; the waiting marker is
    // looked at first and leaves the stored copy as it is.
    save_page_snapshot("market|0||", "still fetching <!--waiting-->", 10);
    ASSERT_TRUE(snap_get("market|0||"));
    EXPECT_EQ(snap_get("market|0||")->html, "real");
}

TEST_F(PageCache, AFastRenderAfterARestartStillForgetsTheStoredCopy) {
    save_page_snapshot("market|0||", "slow render", 400);
    reset_page_cache_for_tests();   // a new process: memory is empty, the file is not
    // Memory has no entry to remove here, so the save mustn't conclude from this that the file has
    // none either.
    save_page_snapshot("market|0||", "now fast", 20);
    EXPECT_FALSE(snap_get("market|0||"));
}

// Fast renders in a row queue one forget between them; a slow render in between
// is stored and the next fast one forgets it again, in memory and in the file.
TEST_F(PageCache, FastRendersInARowEndForgottenAndASlowOneBetweenIsKept) {
    // What counts is the last render of each row. The third and fourth rows put a slow render
    // after a fast one, so a forget that is still queued must neither swallow the later store nor
    // stand in for the later forget.
    const struct { std::vector<std::pair<std::string, int64_t>> renders; std::optional<std::string> kept; } cases[] = {
        {{{"slow", 400}, {"fast", 20}, {"fast", 20}, {"fast", 20}}, std::nullopt},
        {{{"fast", 20}, {"fast", 20}, {"slow", 400}}, "slow"},
        {{{"slow", 400}, {"fast", 20}, {"fast", 20}, {"slow again", 400}, {"fast", 20}}, std::nullopt},
        {{{"fast", 20}, {"slow", 400}, {"fast", 20}, {"slow again", 400}}, "slow again"},
    };
    for (const auto& c : cases) {
        reset_page_cache_for_tests();
        for (const auto& [html, ms] : c.renders) save_page_snapshot("market|0||", html, ms);
        const auto got = snap_get("market|0||");
        reset_page_cache_for_tests();
        const auto from_file = snap_get("market|0||");
        EXPECT_EQ(got ? std::optional(got->html) : std::nullopt, c.kept);
        EXPECT_EQ(from_file ? std::optional(from_file->html) : std::nullopt, c.kept);
    }
}

TEST_F(PageCache, AChangeStampMakesEverySnapshotBuiltBeforeItStale) {
    save_page_snapshot("a|0||", "A", 400);
    clock_.advance(5);
    // The snapshot was built at second 1,700,000,000 and the stamp is 1,700,000,005,000 ms, five
    // seconds later, so memory and file both have to refuse it.
    pages_changed_at().store(static_cast<uint64_t>(clock_.now() * 1000));
    EXPECT_FALSE(snap_get("a|0||"));
    EXPECT_EQ(count("SELECT count(*) FROM snaps"), 1) << "stale rows stay until replaced";
    // Moves past the stamp, so that the new snapshot is clearly built after the change.
    clock_.advance(1);
    save_page_snapshot("a|0||", "A2", 400);
    ASSERT_TRUE(snap_get("a|0||"));
    EXPECT_EQ(snap_get("a|0||")->html, "A2");
}

TEST_F(PageCache, ServingASnapshotCountsItsUse) {
    save_page_snapshot("a|0||", "A", 400);
    clock_.advance(30);
    ASSERT_TRUE(snap_get("a|0||"));
    ASSERT_TRUE(snap_get("a|0||"));
    EXPECT_EQ(count("SELECT uses FROM snaps WHERE key = 'a|0||'"), 2);
    // used is the time of the last serving and built that of the render, 30 seconds apart.
    EXPECT_EQ(count("SELECT CAST(used - built AS INTEGER) FROM snaps WHERE key = 'a|0||'"), 30);
    // Saving again replaces the html but not the count; a plain delete and insert would put uses
    // back to 0.
    save_page_snapshot("a|0||", "A again", 400);
    EXPECT_EQ(count("SELECT uses FROM snaps WHERE key = 'a|0||'"), 2) << "a replaced row keeps its count";
}

TEST_F(PageCache, MemoryAndFileKeepTwoHundred) {
    // One second between saves gives each snapshot its own build time, so which of the 201 has to
    // go is never a tie.
    for (int i = 0; i < 201; ++i) {
        clock_.advance(1);
        save_page_snapshot("p" + std::to_string(i) + "|0||", "html", 300);
    }
    EXPECT_EQ(snapshot_memory_size(), 200u);
    EXPECT_FALSE(snapshot_memory_has("p0|0||")) << "the one built longest ago goes";
    EXPECT_TRUE(snapshot_memory_has("p1|0||"));
    EXPECT_EQ(count("SELECT count(*) FROM snaps"), 200);
    EXPECT_EQ(count("SELECT count(*) FROM snaps WHERE key = 'p0|0||'"), 0);
}

TEST_F(PageCache, ANewBuildEmptiesTheSnapshotsAndKeepsTheVisits) {
    save_page_snapshot("a|0||", "A", 400);
    visits_record("a|0||");
    // The reset below works straight on the file, so the queued snapshot and visit must be in it
    // first.
    flush_page_cache();
    look_at_page_cache_for_tests([](core::DbConn& db) { page_cache_build_reset(db, build_stamp()); });
    EXPECT_EQ(count("SELECT count(*) FROM snaps"), 1) << "the same build keeps its snapshots";
    std::string stamp;
    look_at_page_cache_for_tests([&](core::DbConn& db) {
        // A stamp other than the stored one empties snaps and is then stored itself, so that the
        // next start with the same build keeps its snapshots.
        page_cache_build_reset(db, "0.7.23:1:2");
        stamp = db.query_text("SELECT value FROM meta WHERE key = 'build'").value().value_or("");
    });
    EXPECT_EQ(count("SELECT count(*) FROM snaps"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM visits"), 1);
    EXPECT_EQ(stamp, "0.7.23:1:2");
    EXPECT_TRUE(build_stamp().starts_with("0.7.23:"));
    EXPECT_NE(build_stamp(), "0.7.23:");
}

TEST_F(PageCache, ForgettingEmptiesSnapshotsAndVisits) {
    save_page_snapshot("a|0||", "A", 400);
    visits_record("a|0||");
    forget_all_snapshots();
    EXPECT_FALSE(snap_get("a|0||"));
    EXPECT_EQ(count("SELECT count(*) FROM snaps"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM visits"), 0);
}

// A search is a one-off view and leaves no row, so the first count is 1 and not 2.
TEST_F(PageCache, VisitsLiveThreeDaysAndOneOffViewsAreNotKept) {
    visits_record("market|0||");
    visits_record("search|0||q=veldspar");
    EXPECT_EQ(count("SELECT count(*) FROM visits"), 1);
    // Three days are 259,200 seconds; this is one second more.
    clock_.advance(259'201);
    visits_record("flips|0||");
    EXPECT_EQ(count("SELECT count(*) FROM visits"), 1) << "the three-day-old visit is gone";
}

TEST_F(PageCache, RecentVisitsAreTheDueOnesNewestFirst) {
    // Midnight keeps the test clear of the daily downtime, during which nothing is due.
    clock_.set_now(1'700'006'400.0);   // 00:00 UTC
    const double now = clock_.now();
    struct Case { std::string key; std::optional<PageFreshness> rec; bool due; };
    // The ages refer to now, but the clock moves on one second per case and ends at now + 8.
    // orders is then 298 s old, two short of 300, and lp 408 s of its 500.
    const Case cases[] = {
        {"market|0||", std::nullopt, true},
        {"mining|0||", PageFreshness{false, 0, now - 9999, 1, 1, 1, false}, false},   // rests on no ESI data
        {"flips|0||", PageFreshness{true, now - 10, now - 301, 1, 1, 0.5, false}, true},
        {"orders|0||", PageFreshness{true, now - 10, now - 290, 1, 1, 0.5, false}, false},   // five minutes not up
        {"plex|0||", PageFreshness{true, now + 50, now - 1000, 1, 1, 0.5, false}, false},    // data not expired
        {"lp|0||", PageFreshness{true, now - 10, now - 400, 1, 1, 5, false}, false},          // 100 renders: 500 s
        {"pi|0||", PageFreshness{true, now - 10, now - 501, 1, 1, 5, false}, true},
        {"login|0||", std::nullopt, false},                                                   // not a warmable page
    };
    for (const auto& c : cases) {
        clock_.advance(1);
        visits_record(c.key);
        if (c.rec) freshness_put(c.key, *c.rec);
    }
    std::vector<std::string> want;
    // Visits were recorded in table order, so newest first is the table backwards.
    for (auto it = std::rbegin(cases); it != std::rend(cases); ++it)
        if (it->due) want.push_back(it->key);
    EXPECT_EQ(snap_recent_visits(), want);
}

// The gap between visit and build is 5000 s, a tenth of it 500. The 0.1 s render would ask for
// just 10 s and the floor for 300, so the gap decides. The wait ends inclusively: not due at 499
// s, due at 500 s.
TEST_F(PageCache, AVisitLongBeforeTheRenderWaitsATenthOfTheGap) {
    clock_.set_now(1'700'006'400.0);
    visits_record("market|0||");
    const double used = clock_.now();
    // Built 5000 s after the visit: the wait is max(500, 300) = 500 s after the build.
    freshness_put("market|0||", PageFreshness{true, 1, used + 5000, 1, 1, 0.1, false});
    clock_.set_now(used + 5000 + 499);
    EXPECT_TRUE(snap_recent_visits().empty());
    clock_.set_now(used + 5000 + 500);
    EXPECT_EQ(snap_recent_visits(), std::vector<std::string>{"market|0||"});
}

// The rest after a build is the largest of 300 s, 100 times the render's duration and a tenth of
// the time from last visit to build. A page is due when its expiry has been reached and the rest
// is over, both inclusive. Without a record it is due at once; with a record that has no expiry it
// never is.
TEST_F(PageCache, APageIsDueOnceItsDataExpiredAndItsRestIsOver) {
    const double now = 1'700'006'400.0;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // PageFreshness{has_expiry, expiry, built, replies, content, render_seconds, offline}
    struct Case { std::string key; double used; std::optional<PageFreshness> rec; bool due; };
    // A NaN takes just its own term out. With a NaN use the 300 s floor still holds, so 400 s is
    // due and 200 s is not; with a NaN build the expiry alone decides, and with a NaN expiry the
    // rest alone. If both are NaN nothing is left to decide by, and the page is not due.
    const Case cases[] = {
        {"k:unrendered", now, std::nullopt, true},
        {"k:untracked", now - 200'000, PageFreshness{false, 0, now - 100'000, 1, 1, 0.1, false}, false},
        // built 1000 s ago after 2000 s unvisited: max(200, 300) = 300 s rest, long over
        {"k:rested", now - 3000, PageFreshness{true, now - 500, now - 1000, 1, 1, 0.5, false}, true},
        // built 100 s ago and visited since: 200 s of the 300 s rest still to go
        {"k:resting", now - 50, PageFreshness{true, now - 10, now - 100, 1, 1, 1, false}, false},
        {"k:rest-just-over", now - 50, PageFreshness{true, now - 10, now - 300, 1, 1, 1, false}, true},
        // a 5 s render rests 500 s
        {"k:slow-render", now - 450, PageFreshness{true, now - 10, now - 450, 1, 1, 5, false}, false},
        {"k:slow-render-over", now - 500, PageFreshness{true, now - 10, now - 500, 1, 1, 5, false}, true},
        // unvisited 50,000 s before the build: a 5,000 s wait
        {"k:long-idle", now - 54'000, PageFreshness{true, now - 10, now - 4000, 1, 1, 0.1, false}, false},
        {"k:data-fresh", now - 5000, PageFreshness{true, now + 1, now - 5000, 1, 1, 0.1, false}, false},
        {"k:data-just-expired", now - 5000, PageFreshness{true, now, now - 5000, 1, 1, 0.1, false}, true},
        // what isn't a number drops out of the rule
        {"k:nan-render", now - 400, PageFreshness{true, now - 10, now - 400, 1, 1, nan, false}, true},
        {"k:nan-use", nan, PageFreshness{true, now - 10, now - 400, 1, 1, 0.1, false}, true},
        {"k:nan-use-resting", nan, PageFreshness{true, now - 10, now - 200, 1, 1, 0.1, false}, false},
        {"k:nan-built", now, PageFreshness{true, now - 10, nan, 1, 1, 0.1, false}, true},
        {"k:nan-built-fresh", now, PageFreshness{true, now + 10, nan, 1, 1, 0.1, false}, false},
        {"k:nan-expiry", now - 400, PageFreshness{true, nan, now - 400, 1, 1, 0.1, false}, true},
        {"k:nan-all", now, PageFreshness{true, nan, nan, 1, 1, 0.1, false}, false},
    };
    std::vector<PageVisit> visits;
    std::vector<std::string> want;
    for (const auto& c : cases) {
        if (c.rec) freshness_put(c.key, *c.rec);
        visits.push_back({c.key, c.used});
        if (c.due) want.push_back(c.key);
    }
    // The visits and the time are passed in, so this checks the rule without the visit log or the
    // clock.
    EXPECT_EQ(select_due_pages(visits, now), want);
    // The list's order is kept whatever it is.
    std::reverse(visits.begin(), visits.end());
    std::reverse(want.begin(), want.end());
    EXPECT_EQ(select_due_pages(visits, now), want);
}

TEST_F(PageCache, NothingIsDueDuringTheDailyDowntime) {
    // The page was never rendered and so would be due at once; the time of day is all that holds
    // it back until 11:15.
    clock_.set_now(1'700'006'400.0 + 11 * 3600 + 5 * 60);   // 11:05 UTC
    visits_record("market|0||");
    EXPECT_TRUE(snap_recent_visits().empty());
    clock_.set_now(1'700'006'400.0 + 11 * 3600 + 15 * 60);   // 11:15
    EXPECT_EQ(snap_recent_visits(), std::vector<std::string>{"market|0||"});
}

// Age is measured against the build time of the record being put, not the clock, which stands far
// later. With the new record built at 4650 the limit is 4650 − 3600 = 1050: old50, built at
// exactly 1050, goes and old51 stays.
TEST_F(PageCache, TheFreshnessMapShedsOldRecordsAndHoldsAtMostTwoHundred) {
    for (int i = 0; i < 200; ++i) freshness_put("old" + std::to_string(i), PageFreshness{.built = 1000.0 + i});
    freshness_put("new", PageFreshness{.built = 1000.0 + 3600 + 50});
    EXPECT_FALSE(page_freshness_get("old0"));
    EXPECT_FALSE(page_freshness_get("old50"));
    EXPECT_TRUE(page_freshness_get("old51"));
    EXPECT_TRUE(page_freshness_get("new"));

    reset_page_cache_for_tests();
    // Built from 5000 to 5199 and then 5300, none is an hour old, so the limit of two hundred is
    // what removes one.
    for (int i = 0; i < 200; ++i) freshness_put("k" + std::to_string(i), PageFreshness{.built = 5000.0 + i});
    freshness_put("one more", PageFreshness{.built = 5300});
    EXPECT_FALSE(page_freshness_get("k0")) << "all within the hour: the oldest makes room";
    EXPECT_TRUE(page_freshness_get("one more"));
    freshness_put("k1", PageFreshness{.built = 5400});   // replacing never evicts another
    EXPECT_TRUE(page_freshness_get("k2"));
}

// A number followed by a time unit, with at most one blank between, is left out of the
// fingerprint, so a page that merely got older counts as unchanged. Decimals, thousands separators
// and several units in a row are covered; the unit must end where the word does, or m3 would pass
// for minutes.
TEST(PageFingerprint, ElapsedTimesDoNotChangeTheStamp) {
    struct Case { std::string a, b; bool same; };
    const Case cases[] = {
        {"Updated 5 min ago", "Updated 6 min ago", true},
        {"2h 5m left", "3h 59m left", true},
        {"built 1,234.5 hours ago", "built 9 hours ago", true},
        {"x5min", "x7min", true},
        {"12 seconds", "59 seconds", true},
        {"12seconds", "59seconds", true},
        {"5 pilots", "6 pilots", false},
        {"5 m3", "6 m3", false},         // cubic metres are no time
        {"5  min", "6  min", false},     // more than one blank between
        {"", "", true},
        {"<td>1 d</td>", "<td>2 d</td>", true},
    };
    for (const auto& c : cases) EXPECT_EQ(page_fingerprint(c.a) == page_fingerprint(c.b), c.same) << c.a << " / " << c.b;
}

TEST_F(PageCache, ServingAndVisitingWriteNothingUntilTheFileIsRead) {
    save_page_snapshot("market|0||", "A", 400);
    // Puts the row itself into the file, so that the 0 uses read below mean not counted yet and
    // not a missing row.
    flush_page_cache();
    clock_.advance(30);
    ASSERT_TRUE(snap_get("market|0||"));
    ASSERT_TRUE(snap_get("market|0||"));
    visits_record("market|0||");
    EXPECT_EQ(count_now("SELECT uses FROM snaps WHERE key = 'market|0||'"), 0) << "a read must not write";
    EXPECT_EQ(count_now("SELECT count(*) FROM visits"), 0);
    // Reading the visits writes the whole batch first, the use counts included, as the two checks
    // after it show.
    EXPECT_EQ(snap_recent_visits(), std::vector<std::string>{"market|0||"}) << "the visit log is written before it is read";
    EXPECT_EQ(count_now("SELECT uses FROM snaps WHERE key = 'market|0||'"), 2);
    EXPECT_EQ(count_now("SELECT CAST(used - built AS INTEGER) FROM snaps WHERE key = 'market|0||'"), 30);
}

// In the file p0 still looks like the row used longest ago, since its serving is only batched. The
// trim has to apply waiting uses first; then p1 is the oldest and makes room for the new row.
TEST_F(PageCache, TheTrimKeepsTheSnapshotsServedLatelyThoughTheirUsesAreNotWrittenYet) {
    for (int i = 0; i < 200; ++i) {
        clock_.advance(1);
        save_page_snapshot("p" + std::to_string(i) + "|0||", "html", 300);
    }
    flush_page_cache();
    clock_.advance(1);
    ASSERT_TRUE(snap_get("p0|0||"));   // the oldest row becomes the one served last
    clock_.advance(1);
    save_page_snapshot("new|0||", "html", 300);
    EXPECT_EQ(count("SELECT count(*) FROM snaps"), 200);
    EXPECT_EQ(count("SELECT count(*) FROM snaps WHERE key = 'p0|0||'"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM snaps WHERE key = 'p1|0||'"), 0);
}

TEST_F(PageCache, AStopWritesWhatWasBatched) {
    save_page_snapshot("a|0||", "A", 400);
    flush_page_cache();
    ASSERT_TRUE(snap_get("a|0||"));
    visits_record("a|0||");
    // The snapshot is already in the file, while one use and one visit are still waiting.
    request_shutdown();
    // Nothing here flushes: the writer does it on its way out.
    bool written = false;
    // Polls for about ten seconds at most (2000 × 5 ms) and ends early once both are there. It
    // reads with count_now, because count would flush and do the writer's work for it.
    for (int i = 0; i < 2000 && !written; ++i) {
        written = count_now("SELECT uses FROM snaps WHERE key = 'a|0||'") == 1 &&
                  count_now("SELECT count(*) FROM visits") == 1;
        if (!written) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The flag belongs to the process, so it is cleared before the check and can't reach later
    // tests.
    reset_shutdown_for_tests();
    EXPECT_TRUE(written);
}

// While a write holds the file (another program's, or a long one of our own), the
// calls a page request makes still answer, and what they changed lands afterwards.
TEST_F(PageCache, NoRequestWaitsWhileTheFileIsBusy) {
    save_page_snapshot("kept|0||", "kept", 400);
    flush_page_cache();
    // holding tells that the writer has the file, release lets it go. Without the first the
    // requests could run before the file was busy, and the test would prove nothing.
    std::latch holding(1), release(1);
    std::thread writer([&] {
        look_at_page_cache_for_tests([&](core::DbConn&) {
            holding.count_down();
            release.wait();
        });
    });
    holding.wait();
    auto requests = std::async(std::launch::async, [] {
        std::vector<std::string> seen;
        auto html = [](std::string_view key) {
            auto s = snap_get(key);
            return s ? s->html : std::string("(none)");
        };
        seen.push_back(html("kept|0||"));                  // a hit, counted
        visits_record("kept|0||");
        seen.push_back(html("empty|0||"));                 // a page that has no snapshot
        save_page_snapshot("empty|0||", "fast", 20);        // and stays without one
        save_page_snapshot("slow|0||", "slow", 400);
        seen.push_back(html("slow|0||"));                  // the next request sees it at once
        save_page_snapshot("kept|0||", "fast now", 20);
        seen.push_back(html("kept|0||"));
        return seen;
    });
    // The time limit turns a request that blocks into a failed check instead of a test that hangs.
    const bool answered = requests.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    // Must come before the assertion: ASSERT_TRUE returns from the test, and a thread still
    // joinable would end the process, while the future's destructor would wait for requests that
    // can't go on.
    release.count_down();
    writer.join();
    ASSERT_TRUE(answered) << "a request waited for the file";
    EXPECT_EQ(requests.get(), (std::vector<std::string>{"kept", "(none)", "slow", "(none)"}));
    flush_page_cache();
    // What the requests changed meanwhile arrives in order: kept was forgotten by its fast render,
    // empty never got a row, slow was stored.
    EXPECT_EQ(text_now("SELECT group_concat(key, ',') FROM (SELECT key FROM snaps ORDER BY key)"), "slow|0||");
    EXPECT_EQ(count("SELECT count(*) FROM visits"), 1);
}

TEST_F(PageCache, SettingsChangedDuringAForegroundRenderMakeSnapshotsStale) {
    mark_snapshots_stale_on_setting();
    EXPECT_EQ(pages_changed_at().load(), 0u) << "background renders and jobs change nothing";
    {
        // The mark lasts as long as this object, so the inner scope is the render; the same call
        // just before it left the stamp at 0.
        ForegroundRender mark;
        EXPECT_TRUE(in_foreground_render());
        mark_snapshots_stale_on_setting();
    }
    EXPECT_FALSE(in_foreground_render());
    EXPECT_EQ(pages_changed_at().load(), 1'700'000'000'000u);
}

}  // namespace
}  // namespace vantrel::app

namespace vantrel::app {
namespace {

// Goes through the real settings store rather than calling the cache directly. The first write
// happens outside a render and leaves the stamp alone; the second, under the mark, moves it.
TEST_F(PageCache, TheSettingsStoreTellsTheCacheOfChangesMadeWhileAPageRenders) {
    install_page_cache_setting_hook();
    ASSERT_TRUE(core::setting_set(core::db_path(), "routes_fly_as", boost::json::value(7)));
    EXPECT_EQ(pages_changed_at().load(), 0u);
    // The half second must survive the conversion to milliseconds: 1,700,000,002.5 s becomes
    // 1,700,000,002,500.
    clock_.advance(2.5);
    {
        ForegroundRender mark;
        ASSERT_TRUE(core::setting_set(core::db_path(), "routes_fly_as", boost::json::value(8)));
    }
    EXPECT_EQ(pages_changed_at().load(), 1'700'000'002'500u);
}

}  // namespace
}  // namespace vantrel::app

#include "app/pagekit/page_cache.hpp"

#include "app/server/pages_changed.hpp"
#include "core/storage/config.hpp"
#include "core/db/db.hpp"
#include "core/db/settings.hpp"
#include "tests/support/fake_page_clock.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace vantrel::app {
namespace {

using namespace std::string_literals;

class PageCache : public ::testing::Test {
protected:
    void SetUp() override { reset_page_cache_for_tests(); }
    void TearDown() override { reset_page_cache_for_tests(); }

    int64_t count(std::string_view sql) {
        auto db = open_page_cache();
        EXPECT_TRUE(db);
        auto n = db->query_int(sql);
        return n && *n ? **n : -1;
    }

    test::TempHome home_;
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
    db.reset();
    std::ifstream in(core::config()->data_dir / "page_cache.db", std::ios::binary);
    std::string head(16, '\0');
    in.read(head.data(), 16);
    EXPECT_NE(head, "SQLite format 3\0"s) << "page_cache.db holds pilots' pages: it is keyed like the others";
}

TEST_F(PageCache, SlowRendersAreStoredAndFastOnesForgotten) {
    struct Case { std::string html; int64_t ms; bool stored; };
    const Case cases[] = {
        {"slow", 250, true},
        {"fast", 249, false},
        {"fast but kept <!--keep-->", 120, true},
        {"placeholder <!--loading--> <!--keep-->", 900, false},
    };
    for (const auto& c : cases) {
        save_page_snapshot("market|0||", "earlier", 300);
        save_page_snapshot("market|0||", c.html, c.ms);
        // Both copies must agree: the one in memory and the one a restart reads.
        auto got = snap_get("market|0||");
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
    save_page_snapshot("market|0||", "still fetching <!--waiting-->", 10);
    ASSERT_TRUE(snap_get("market|0||"));
    EXPECT_EQ(snap_get("market|0||")->html, "real");
}

TEST_F(PageCache, AFastRenderAfterARestartStillForgetsTheStoredCopy) {
    save_page_snapshot("market|0||", "slow render", 400);
    reset_page_cache_for_tests();   // a new process: memory is empty, the file is not
    save_page_snapshot("market|0||", "now fast", 20);
    EXPECT_FALSE(snap_get("market|0||"));
}

TEST_F(PageCache, AChangeStampMakesEverySnapshotBuiltBeforeItStale) {
    save_page_snapshot("a|0||", "A", 400);
    clock_.advance(5);
    pages_changed_at().store(static_cast<uint64_t>(clock_.now() * 1000));
    EXPECT_FALSE(snap_get("a|0||"));
    EXPECT_EQ(count("SELECT count(*) FROM snaps"), 1) << "stale rows stay until replaced";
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
    EXPECT_EQ(count("SELECT CAST(used - built AS INTEGER) FROM snaps WHERE key = 'a|0||'"), 30);
    save_page_snapshot("a|0||", "A again", 400);
    EXPECT_EQ(count("SELECT uses FROM snaps WHERE key = 'a|0||'"), 2) << "a replaced row keeps its count";
}

TEST_F(PageCache, MemoryAndFileKeepTwoHundred) {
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
    auto db = open_page_cache();
    ASSERT_TRUE(db);
    page_cache_build_reset(*db, build_stamp());
    EXPECT_EQ(count("SELECT count(*) FROM snaps"), 1) << "the same build keeps its snapshots";
    page_cache_build_reset(*db, "0.7.23:1:2");
    EXPECT_EQ(count("SELECT count(*) FROM snaps"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM visits"), 1);
    EXPECT_EQ(db->query_text("SELECT value FROM meta WHERE key = 'build'").value().value_or(""), "0.7.23:1:2");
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

TEST_F(PageCache, VisitsLiveThreeDaysAndOneOffViewsAreNotKept) {
    visits_record("market|0||");
    visits_record("search|0||q=veldspar");
    EXPECT_EQ(count("SELECT count(*) FROM visits"), 1);
    clock_.advance(259'201);
    visits_record("flips|0||");
    EXPECT_EQ(count("SELECT count(*) FROM visits"), 1) << "the three-day-old visit is gone";
}

TEST_F(PageCache, RecentVisitsAreTheDueOnesNewestFirst) {
    clock_.set_now(1'700'006'400.0);   // 00:00 UTC
    const double now = clock_.now();
    struct Case { std::string key; std::optional<PageFreshness> rec; bool due; };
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
    for (auto it = std::rbegin(cases); it != std::rend(cases); ++it)
        if (it->due) want.push_back(it->key);
    EXPECT_EQ(snap_recent_visits(), want);
}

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

TEST_F(PageCache, NothingIsDueDuringTheDailyDowntime) {
    clock_.set_now(1'700'006'400.0 + 11 * 3600 + 5 * 60);   // 11:05 UTC
    visits_record("market|0||");
    EXPECT_TRUE(snap_recent_visits().empty());
    clock_.set_now(1'700'006'400.0 + 11 * 3600 + 15 * 60);   // 11:15
    EXPECT_EQ(snap_recent_visits(), std::vector<std::string>{"market|0||"});
}

TEST_F(PageCache, TheFreshnessMapShedsOldRecordsAndHoldsAtMostTwoHundred) {
    for (int i = 0; i < 200; ++i) freshness_put("old" + std::to_string(i), PageFreshness{.built = 1000.0 + i});
    freshness_put("new", PageFreshness{.built = 1000.0 + 3600 + 50});
    EXPECT_FALSE(page_freshness_get("old0"));
    EXPECT_FALSE(page_freshness_get("old50"));
    EXPECT_TRUE(page_freshness_get("old51"));
    EXPECT_TRUE(page_freshness_get("new"));

    reset_page_cache_for_tests();
    for (int i = 0; i < 200; ++i) freshness_put("k" + std::to_string(i), PageFreshness{.built = 5000.0 + i});
    freshness_put("one more", PageFreshness{.built = 5300});
    EXPECT_FALSE(page_freshness_get("k0")) << "all within the hour: the oldest makes room";
    EXPECT_TRUE(page_freshness_get("one more"));
    freshness_put("k1", PageFreshness{.built = 5400});   // replacing never evicts another
    EXPECT_TRUE(page_freshness_get("k2"));
}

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

TEST_F(PageCache, SettingsChangedDuringAForegroundRenderMakeSnapshotsStale) {
    mark_snapshots_stale_on_setting();
    EXPECT_EQ(pages_changed_at().load(), 0u) << "background renders and jobs change nothing";
    {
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

TEST_F(PageCache, TheSettingsStoreTellsTheCacheOfChangesMadeWhileAPageRenders) {
    install_page_cache_setting_hook();
    ASSERT_TRUE(core::setting_set(core::db_path(), "routes_fly_as", boost::json::value(7)));
    EXPECT_EQ(pages_changed_at().load(), 0u);
    clock_.advance(2.5);
    {
        ForegroundRender mark;
        ASSERT_TRUE(core::setting_set(core::db_path(), "routes_fly_as", boost::json::value(8)));
    }
    EXPECT_EQ(pages_changed_at().load(), 1'700'000'002'500u);
}

}  // namespace
}  // namespace vantrel::app

/*
 * Runs gank_sweep() against fake zKillboard and ESI servers and checks which pages it asks for,
 * what it stores and what it leaves in the saved state. A first pass loads the area system by
 * system and remembers how far it got; once the area is loaded, later passes read only the recent
 * kills of its regions. The pass then prunes old kills and updates the contacts. Time comes from a
 * fake clock, so pauses and waiting periods can be counted exactly. Tests clear the request log
 * between passes when they need the numbers of one pass alone.
 */
#include "app/gankwatch/history_sweep.hpp"

#include "app/gankwatch/area_lookup.hpp"
#include "app/gankwatch/kill_store.hpp"
#include "app/gankwatch/zkill_client.hpp"
#include "tests/support/gank_world.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <future>
#include <thread>

namespace vantrel::app {
namespace {

using test::FakeReply;
using test::FakeRequest;
using test::GankTestEnv;
using test::GankWorld;
using test::kHub;

constexpr int64_t kAnn = 2112000001;

// The path has to match what the client builds exactly, or a prepared reply is never used and the
// counts stay at zero. Pages start at 1.
std::string system_page(int64_t system, int page) {
    return GankTestEnv::api_path(fmt::format("/systemID/{}/ganked/page/{}/", system, page));
}
// 10800 seconds are three hours: the recent read looks back only that far, whatever window the
// settings have.
std::string region_page(int64_t region, int page) {
    return GankTestEnv::api_path(fmt::format("/regionID/{}/highsec/pastSeconds/10800/page/{}/", region, page));
}

// The game's killmail of a gank by one outlaw.
std::string esi_killmail(int64_t id, const std::string& time, int64_t system) {
    // Doubled braces are literal ones in a fmt format string; the single pairs take the id, the
    // time and the system.
    return fmt::format(R"({{"killmail_id":{},"killmail_time":"{}","solar_system_id":{},)"
                       R"("attackers":[{{"character_id":91000001,"corporation_id":98200001,"security_status":-7.5}}],)"
                       R"("victim":{{"character_id":93000001,"corporation_id":98400001}}}})",
                       id, time, system);
}

// Written without outer braces so that page_of() can place it in both shapes, next to the hash or
// by itself.
constexpr std::string_view kZkb = R"("labels":["ganked","loc:highsec"],"totalValue":3e6)";

// A page of `n` entries from killmail `first` on, as whole killmails or by id and hash.
std::string page_of(int64_t first, size_t n, const GankWorld& w, int64_t system, bool whole) {
    std::vector<std::string> entries;
    for (size_t i = 0; i < n; ++i) {
        const int64_t id = first + static_cast<int64_t>(i);
        // The hash is the id times 7919 in hex, so serve_killmails() can check it without a table.
        // Id 1 gives 1eef.
        entries.push_back(whole ? fmt::format(R"({{"esi":{},"zkb":{{{}}}}})", esi_killmail(id, w.ago(3600), system), kZkb)
                                : fmt::format(R"({{"killmail_id":{},"zkb":{{"hash":"{:x}",{}}}}})", id, id * 7919, kZkb));
    }
    return fmt::format("[{}]", fmt::join(entries, ","));
}

// ESI's killmail of every id asked by its hash, all in Hub an hour ago.
void serve_killmails(GankWorld& w) {
    // The handler keeps a reference to the world, which therefore has to outlive its use.
    w.esi.set_fallback([&w](const FakeRequest& r) {
        int64_t id = 0;
        char hash[64] = {};
        // Both parts must be read and the hash must belong to the id, otherwise the answer is 404.
        // A client that mixed up ids and hashes would thus store nothing. The width 63 leaves room
        // for the terminating zero.
        if (std::sscanf(r.path.c_str(), "/killmails/%ld/%63s", &id, hash) == 2 && fmt::format("{:x}", id * 7919) == hash)
            return FakeReply::json(200, esi_killmail(id, w.ago(3600), kHub));
        return FakeReply::json(404, R"({"error":"not found"})");
    });
}

std::vector<int64_t> area_systems(const GankWorld& w) {
    const auto area = watch_area(w.watching()).value();
    std::vector<int64_t> ids(area.area.begin(), area.area.end());
    // The sweep goes through the systems by ascending id, so after sorting systems[11] is the
    // twelfth one it asks for.
    std::ranges::sort(ids);
    return ids;
}

// Counts kills in the systems with ids from kHub to kL5, both included.
size_t stored_count() {
    domain::IdSet systems;
    for (int64_t id = test::kHub; id <= test::kL5; ++id) systems.insert(id);
    return gank_kills_since("", systems).size();
}

class SweepTest : public ::testing::Test {
protected:
    GankWorld w;
    // Ann and the settings are saved before each test, so a test can call gank_sweep() straight
    // away.
    void SetUp() override {
        w.add_pilot(kAnn, "Ann");
        w.save_cfg(w.watching());
    }
    // Counts requests of all kinds since the log was last cleared.
    size_t zkill_gets() const { return w.env.zkill.requests().size(); }
};

// The first pass sends one request for each of the 40 systems and none for the regions.
TEST_F(SweepTest, AFirstPassLoadsEverySystemThenOnlyTheRegionsAreReread) {
    const auto systems = area_systems(w);
    ASSERT_EQ(systems.size(), 40u);
    gank_sweep();
    EXPECT_EQ(zkill_gets(), 40u);
    for (int64_t s : systems) EXPECT_EQ(w.env.zkill.count("GET", system_page(s, 1)), 1u) << s;
    const domain::State s = w.state();
    // The last part of the key is the window in days, which is why changing it to 60 below makes
    // the area count as not loaded.
    EXPECT_EQ(s.loaded, "v2:30000001:1:30");
    EXPECT_EQ(s.loading_key, s.loaded);
    EXPECT_EQ(s.loading_done, 40u);
    EXPECT_EQ(s.sweep_at, "2025-03-01T12:01:00Z");   // after 40 pauses of 1.5 s
    EXPECT_EQ(s.errors_at, s.sweep_at);
    EXPECT_TRUE(s.errors.empty());
    EXPECT_EQ(w.env.clock.sleeps(), std::vector<double>(40, 1.5));
    // The two counters differ at the end: loading_done is 40, while the progress keeps the number
    // of systems done before the last one began, 39.
    EXPECT_EQ(sweep_progress(), (SweepProgress{false, 39, 40}));

    w.env.zkill.clear_log();
    gank_sweep();
    // One page for each of the two regions the area touches.
    EXPECT_EQ(zkill_gets(), 2u);
    EXPECT_EQ(w.env.zkill.count("GET", region_page(test::kHubRegion, 1)), 1u);
    EXPECT_EQ(w.env.zkill.count("GET", region_page(test::kStarRegion, 1)), 1u);

    // Another window is another area: the load starts over.
    domain::Cfg sixty = w.watching();
    sixty.days = 60;
    w.save_cfg(sixty);
    w.env.zkill.clear_log();
    gank_sweep();
    EXPECT_EQ(zkill_gets(), 40u);
    EXPECT_EQ(w.state().loaded, "v2:30000001:1:60");
}

TEST_F(SweepTest, AnErrorStopsTheLoadAndTheNextPassResumesThere) {
    const auto systems = area_systems(w);
    // The first eleven systems succeed and the twelfth request fails, which gives 12 requests and
    // 11 systems done.
    w.env.zkill.reply("GET", system_page(systems[11], 1), FakeReply::text(429, "slow down").with_header("Retry-After", "120"));
    gank_sweep();
    EXPECT_EQ(zkill_gets(), 12u);
    domain::State s = w.state();
    EXPECT_EQ(s.loading_done, 11u);
    EXPECT_TRUE(s.loaded.empty());
    EXPECT_EQ(s.errors, (std::vector<std::string>{"zKillboard: zKillboard answered 429"}));
    EXPECT_EQ(sweep_progress(), (SweepProgress{false, 11, 40}));

    // While zKillboard's wait runs the pass fails at once with the waiting text.
    w.env.zkill.clear_log();
    // 120 - 75 leaves the 45 seconds named in the message below. The new text replaces the earlier
    // error and doesn't join it.
    w.env.clock.advance(75);
    gank_sweep();
    EXPECT_EQ(zkill_gets(), 0u);
    EXPECT_EQ(w.state().errors, (std::vector<std::string>{"zKillboard: waiting 45 s before asking again (it was slow or refused)"}));
    EXPECT_EQ(w.state().loading_done, 11u);

    // A 404 counts as a system without kills, so the load moves on.
    w.env.zkill.reply("GET", system_page(systems[11], 1), FakeReply::text(404, ""));
    // 75 + 45 reaches the full 120 seconds, and at that moment asking is allowed again.
    w.env.clock.advance(45);
    gank_sweep();
    // 40 - 11 = 29: the pass begins with the system that failed, and those before it aren't read
    // again.
    EXPECT_EQ(zkill_gets(), 29u);
    EXPECT_EQ(w.env.zkill.count("GET", system_page(systems[10], 1)), 0u);
    EXPECT_EQ(w.env.zkill.count("GET", system_page(systems[11], 1)), 1u);
    EXPECT_EQ(w.state().loaded, "v2:30000001:1:30");
    EXPECT_TRUE(w.state().errors.empty());
}

TEST_F(SweepTest, PagesByIdAndHashAreFilledInFromEsi) {
    serve_killmails(w);
    // All 200 entries are kept, so page 2 is asked for. That one has 199 and ends the paging: 200
    // + 199 = 399 kills.
    w.env.zkill.reply("GET", system_page(kHub, 1), FakeReply::json(200, page_of(1, 200, w, kHub, false)));
    w.env.zkill.reply("GET", system_page(kHub, 2), FakeReply::json(200, page_of(201, 199, w, kHub, false)));
    gank_sweep();
    EXPECT_EQ(stored_count(), 399u);
    EXPECT_EQ(w.env.zkill.count("GET", system_page(kHub, 3)), 0u);
    EXPECT_EQ(w.esi_count("GET", "/killmails/1/1eef"), 1u);
    // A killmail read once is kept for good: a load of another window asks ESI no more.
    domain::Cfg sixty = w.watching();
    sixty.days = 60;
    w.save_cfg(sixty);
    gank_sweep();
    EXPECT_EQ(w.esi_count("GET", "/killmails/1/1eef"), 1u);
}

// The next page is asked for only if this one had 200 entries and all of them were kept.
TEST(Sweep, ASystemsPagingStopsAtAShortPageOrOneThatKeptLess) {
    using Page = std::function<std::string(const GankWorld&)>;
    struct Case {
        std::string name;
        Page page1;
        bool asks_page2;
        size_t stored;
    };
    const Case cases[] = {
        {"200 kept of 200", [](const GankWorld& w) { return page_of(1, 200, w, kHub, true); }, true, 200},
        {"199 entries", [](const GankWorld& w) { return page_of(1, 199, w, kHub, true); }, false, 199},
        {"180 of 200 in the area",
         [](const GankWorld& w) {
             // 20 of them in a system outside both areas.
             std::string mixed = page_of(1, 180, w, kHub, true);
             // Drops the closing bracket here and the opening one below to join two arrays into
             // one of 180 + 20 = 200 entries. The page is full, so only the kept count can stop
             // the paging.
             mixed.pop_back();
             return mixed + "," + page_of(181, 20, w, 30000050, true).substr(1);
         },
         false, 180},
        {"a bad hash",
         [](const GankWorld& w) {
             // Its entry is left out, so the page kept 199 of 200.
             std::string page = page_of(1, 199, w, kHub, false);
             // The bracket makes way for a 200th entry, again to have a full page of which one
             // entry less is kept.
             page.pop_back();
             return page + R"(,{"killmail_id":200,"zkb":{"hash":"../../x","labels":["ganked"]}}])";
         },
         false, 199},
        {"not an array", [](const GankWorld&) { return std::string(R"({"error":"x"})"); }, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GankWorld w;
        w.add_pilot(kAnn, "Ann");
        w.save_cfg(w.watching());
        // Needed by the case that lists ids and hashes; the whole killmails don't depend on it.
        serve_killmails(w);
        w.env.zkill.reply("GET", system_page(kHub, 1), FakeReply::json(200, c.page1(w)));
        gank_sweep();
        EXPECT_EQ(w.env.zkill.count("GET", system_page(kHub, 2)), c.asks_page2 ? 1u : 0u);
        EXPECT_EQ(stored_count(), c.stored);
    }
}

TEST_F(SweepTest, TheRecentReadFollowsFullRegionPages) {
    domain::State s;
    // Marks the area as loaded under its current key, so the pass goes straight to the recent
    // read.
    s.loaded = "v2:30000001:1:30";
    w.put_state(s);
    w.env.zkill.reply("GET", region_page(test::kHubRegion, 1), FakeReply::json(200, page_of(1, 200, w, kHub, true)));
    w.env.zkill.reply("GET", region_page(test::kHubRegion, 2), FakeReply::json(200, page_of(201, 199, w, kHub, true)));
    // Unlike a system's paging, this one goes by the number of entries alone: none of these 200 is
    // kept and page 2 is still asked for.
    w.env.zkill.reply("GET", region_page(test::kStarRegion, 1), FakeReply::json(200, page_of(401, 200, w, 30000050, true)));
    gank_sweep();
    EXPECT_EQ(w.env.zkill.count("GET", region_page(test::kHubRegion, 3)), 0u);
    // Full of kills outside the area, still a full page.
    EXPECT_EQ(w.env.zkill.count("GET", region_page(test::kStarRegion, 2)), 1u);
    EXPECT_EQ(stored_count(), 399u);
}

TEST_F(SweepTest, ThePassPrunesAndThenMarks) {
    // One day older than the 30-day window, so this kill is pruned and its pilot gets no contact.
    w.store_kill({1, w.ago(31 * 86400), kHub, 0, {{91000001, 98200001, 0}}});
    w.store_kill({2, w.ago(3600), kHub, 0, {{91000002, 98200002, 0}}});
    domain::State s;
    s.loaded = "v2:30000001:1:30";
    w.put_state(s);
    gank_sweep();
    EXPECT_EQ(stored_count(), 1u);
    // The remaining pilot has one gank and is written with -5. Nothing is written for the pilot
    // whose kill was pruned.
    EXPECT_EQ(w.writes(), (std::vector<std::string>{"POST characters/2112000001 standing=-5 [91000002]"}));
}

TEST(Sweep, SwitchedOffItOnlyMarksAndWithoutEmpirePilotsItDoesNothing) {
    GankWorld off;
    off.add_pilot(kAnn, "Ann");
    domain::Cfg cfg = off.watching();
    cfg.enabled = false;
    off.save_cfg(cfg);
    domain::State s;
    s.applied = {{std::to_string(kAnn), {91000001}}};
    off.put_state(s);
    // The contact is both in the tool's record and on Ann's list, so switching the watch off leads
    // to its removal.
    off.set_contacts("characters/2112000001", {{91000001, -10.0}});
    gank_sweep();
    EXPECT_TRUE(off.env.zkill.requests().empty());
    EXPECT_EQ(off.writes(), (std::vector<std::string>{"DELETE characters/2112000001 [91000001]"}));

    GankWorld away;
    away.add_pilot(kAnn, "Ann");
    away.save_cfg(away.watching());
    away.store_kill({1, away.ago(31 * 86400), kHub, 0, {{91000001, 98200001, 0}}});
    away.set_in_empire_space(false);
    gank_sweep();
    EXPECT_TRUE(away.env.zkill.requests().empty());
    EXPECT_TRUE(away.esi.requests().empty());
    // The kill is past the window and still there: a pass without pilots in empire space doesn't
    // even prune.
    EXPECT_EQ(stored_count(), 1u);
    EXPECT_EQ(away.state(), domain::State{});
}

TEST(Sweep, AnAreaThatCantBeFoundIsTheOneProblem) {
    GankWorld w;
    w.add_pilot(kAnn, "Ann");
    domain::Cfg cfg = w.watching();
    // The blanks are trimmed before the lookup, as the message without them shows.
    cfg.center = " Atlantis ";
    w.save_cfg(cfg);
    domain::State s;
    s.errors = {"zKillboard: zKillboard answered 503"};
    s.sweep_at = "2025-03-01T11:00:00Z";
    w.put_state(s);
    gank_sweep();
    // Only the errors differ from the state before. The time of the last sweep stays, so a pass
    // that found no area doesn't count as one.
    domain::State want = s;
    want.errors = {"No system called Atlantis."};
    EXPECT_EQ(w.state(), want);
    EXPECT_TRUE(w.env.zkill.requests().empty());
    EXPECT_TRUE(w.esi.requests().empty());
}

TEST(Sweep, ASecondPassWhileOneRunsReturnsAtOnce) {
    GankWorld w;
    w.add_pilot(kAnn, "Ann");
    w.save_cfg(w.watching());
    // The first pass is held inside its first request while a second one starts.
    std::promise<void> arrived, release;
    // Shared so that the handler can wait on it by reference from the server's thread.
    std::shared_future<void> released = release.get_future().share();
    w.env.zkill.on("GET", system_page(kHub, 1), [&](const FakeRequest&) {
        // A promise can be fulfilled only once, so this handler works for a single request to the
        // page, which is also what the count below expects.
        arrived.set_value();
        released.wait();
        return FakeReply::text(404, "");
    });
    std::jthread first([] { gank_sweep(); });
    arrived.get_future().wait();
    // Runs on the test's own thread and must return by itself: the first pass is released only
    // afterwards, so waiting for it here would block the test.
    gank_sweep();
    release.set_value();
    // The requests are counted after the first pass has ended, when its 40 are complete. More than
    // 40 would mean the second pass had asked too.
    first.join();
    EXPECT_EQ(w.env.zkill.count("GET", system_page(kHub, 1)), 1u);
    EXPECT_EQ(w.env.zkill.requests().size(), 40u);
}

}  // namespace
}  // namespace vantrel::app

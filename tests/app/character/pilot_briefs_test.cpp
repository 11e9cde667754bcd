/*
 * Checks the short pilot briefs taken from cached summaries: what a call returns at once, and when
 * it starts a refresh in the background. The tests move time with page.advance() and count reads
 * of the identity route to see how often a summary was built. A plain call refreshes what is
 * missing or 120 seconds old; under a request tracker the mode decides between stale briefs and a
 * reread first. The refresh runs on another thread, so wait_for_refresh() has to come before its
 * reads are counted.
 */
#include "app/character/pilot_briefs.hpp"

#include "app/server/workers.hpp"
#include "base/shutdown.hpp"
#include "tests/app/character/summary_fixture.hpp"

#include <bit>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace vantrel::app {
namespace {

using test::FakeReply;


class PilotBriefsTest : public SummaryFixture {
protected:
    void SetUp() override {
        SummaryFixture::SetUp();
        reset_shutdown_for_tests();
        add_pilot(kAna, "Ana Pilot");
        add_pilot(kBea, "Bea Pilot");
        save_pilots();
        for (int64_t id : {kAna, kBea}) test::serve_pilot(esi, test::full_pilot(id, page.now()));
    }
    void TearDown() override {
        // A refresh still running would go on using the fake ESI, so it is joined before the base
        // fixture's own teardown.
        wait_for_refresh();
        reset_shutdown_for_tests();
        SummaryFixture::TearDown();
    }

    double cache(int64_t id) {
        auto s = character_summary_cached(id);
        EXPECT_TRUE(s) << s.error().text;
        return s ? s->fetched_at : 0;
    }
    static void wait_for_refresh() {
        join_every_owned_thread_for_tests(std::chrono::steady_clock::now() + std::chrono::seconds(20));
    }
    size_t identity_reads(int64_t id) const { return reads_of(id, ""); }
};

TEST_F(PilotBriefsTest, BriefsAreCopiedFromTheCacheAndFreshOnesStartNothing) {
    EXPECT_TRUE(cached_pilot_briefs({}).empty());
    wait_for_refresh();
    EXPECT_TRUE(esi.requests().empty()) << "an empty list starts nothing";

    cache(kAna);
    cache(kBea);
    // Just inside the limit of 120 seconds, which the next test hits exactly.
    page.advance(119.9);
    // Bea is asked for twice and gets one entry, as the result is keyed by id.
    const auto briefs = cached_pilot_briefs({kBea, kAna, kBea});
    wait_for_refresh();
    // One expected brief does for both, since full_pilot() serves them the same details.
    const PilotBrief ana{1234567890.0, "Jita", "Rifter (Ana's Rifter)", "Drones 2",
                         test::kJitaSystem, 30.4, true, false};
    ASSERT_EQ(briefs.size(), 2u);
    EXPECT_EQ(briefs.at(kAna), ana);
    EXPECT_EQ(briefs.at(kBea), ana);
    EXPECT_EQ(identity_reads(kAna) + identity_reads(kBea), 2u) << "nothing was stale, so nothing was read again";
}

TEST_F(PilotBriefsTest, AnOldOrMissingSummaryStartsOneBackgroundRefresh) {
    cache(kAna);
    page.advance(120);   // exactly 120 seconds old
    const auto briefs = cached_pilot_briefs({kAna, kBea});
    EXPECT_EQ(briefs.size(), 1u) << "the old brief comes back at once; the missing one doesn't";
    wait_for_refresh();
    // One read filled the cache and one came from the refresh; Bea had none before, so hers is the
    // refresh alone.
    EXPECT_EQ(identity_reads(kAna), 2u);
    EXPECT_EQ(identity_reads(kBea), 1u);

    const auto after = cached_pilot_briefs({kAna, kBea});
    wait_for_refresh();
    EXPECT_EQ(after.size(), 2u);
    EXPECT_EQ(identity_reads(kAna), 2u) << "the refresh left fresh summaries behind";
}

TEST_F(PilotBriefsTest, TwoCallersAtOnceStartOneRefreshBetweenThem) {
    // The refresh stays in flight until both callers are done.
    auto gate = std::make_shared<std::pair<std::mutex, std::condition_variable>>();
    auto open = std::make_shared<bool>(false);
    const FakeReply identity = test::full_pilot(kAna, page.now()).routes.at("");
    esi.on("GET", fmt::format("/characters/{}", kAna), [gate, open, identity](const test::FakeRequest&) {
        std::unique_lock lock(gate->first);
        // Holding the reply here keeps the first refresh in flight while the other caller looks;
        // the 20 seconds keep a failing test from hanging.
        gate->second.wait_for(lock, std::chrono::seconds(20), [&] { return *open; });
        return identity;
    });
    {
        // The jthreads join at the closing brace, so both calls have returned before the gate
        // opens: a caller doesn't wait for the refresh.
        std::jthread one([] { (void)cached_pilot_briefs({kAna}); });
        std::jthread two([] { (void)cached_pilot_briefs({kAna}); });
    }
    {
        std::lock_guard lock(gate->first);
        *open = true;
    }
    gate->second.notify_all();
    wait_for_refresh();
    EXPECT_EQ(identity_reads(kAna), 1u);
}

TEST_F(PilotBriefsTest, UnderAPagesTrackerTheStaleBriefsComeBackAndNothingStarts) {
    const double built = cache(kAna);
    // Gives what a tracker noted for Ana under the fingerprint of her pilot key, or nothing when
    // it has no entry.
    const auto noted = [&](const core::RequestTracker& t) {
        auto it = t.seen.find(core::track_key_fingerprint(fmt::format("pilot:{}", kAna)));
        return it == t.seen.end() ? std::optional<uint64_t>() : std::optional<uint64_t>(it->second);
    };

    page.advance(60);
    auto fresh = std::make_shared<core::RequestTracker>();
    {
        core::TrackScope scope(core::TrackContext{{fresh, core::TrackMode::AllowStale}});
        EXPECT_EQ(cached_pilot_briefs({kAna}).size(), 1u);
    }
    EXPECT_FALSE(fresh->stale);
    // The bits of the double are compared, so a change in build time, however small, gives another
    // value.
    EXPECT_EQ(noted(*fresh), std::bit_cast<uint64_t>(built)) << "the build time stands for the body";
    EXPECT_EQ(fresh->earliest_expiry, built + 120);

    page.advance(60);   // 120 seconds old; Bea was never read
    auto stale = std::make_shared<core::RequestTracker>();
    {
        core::TrackScope scope(core::TrackContext{{stale, core::TrackMode::AllowStale}});
        // Ana's old brief is returned and Bea's is left out, so the size is 1 although two were
        // asked for.
        EXPECT_EQ(cached_pilot_briefs({kAna, kBea}).size(), 1u);
    }
    wait_for_refresh();
    EXPECT_TRUE(stale->stale);
    EXPECT_TRUE(stale->marked_stale) << "a missing pilot marks the page";
    EXPECT_EQ(identity_reads(kAna) + identity_reads(kBea), 1u) << "a tracked render starts no refresh";

    // A rebuilt summary changes what the page's stamp rests on.
    const double rebuilt = cache(kAna);
    auto again = std::make_shared<core::RequestTracker>();
    {
        core::TrackScope scope(core::TrackContext{{again, core::TrackMode::AllowStale}});
        (void)cached_pilot_briefs({kAna});
    }
    EXPECT_EQ(noted(*again), std::bit_cast<uint64_t>(rebuilt));
    EXPECT_NE(noted(*again), noted(*fresh));
}

TEST_F(PilotBriefsTest, ATrackerDemandingFreshDataRereadsEveryPilotFirst) {
    cache(kAna);
    page.advance(10);
    auto tracker = std::make_shared<core::RequestTracker>();
    std::map<int64_t, PilotBrief> briefs;
    {
        core::TrackScope scope(core::TrackContext{{tracker, core::TrackMode::DemandFresh}});
        // At 10 seconds old, Ana's brief would do for a plain call. This mode reads both pilots
        // before it returns, so Bea is in the result too.
        briefs = cached_pilot_briefs({kAna, kBea});
    }
    EXPECT_EQ(briefs.size(), 2u);
    EXPECT_EQ(identity_reads(kAna), 2u);
    EXPECT_EQ(identity_reads(kBea), 1u);
    wait_for_refresh();
    EXPECT_EQ(identity_reads(kAna) + identity_reads(kBea), 3u) << "and starts nothing after";
    EXPECT_FALSE(tracker->seen.contains(core::track_key_fingerprint(fmt::format("pilot:{}", kAna))));
}

TEST_F(PilotBriefsTest, ARefreshThatCannotStartLeavesTheWayOpenForTheNext) {
    request_shutdown();   // no owned thread starts once the program is stopping
    EXPECT_TRUE(cached_pilot_briefs({kAna}).empty());
    wait_for_refresh();
    EXPECT_EQ(identity_reads(kAna), 0u);

    reset_shutdown_for_tests();
    // Still empty, because the refresh that this call starts fills the cache for later calls.
    EXPECT_TRUE(cached_pilot_briefs({kAna}).empty());
    wait_for_refresh();
    EXPECT_EQ(identity_reads(kAna), 1u) << "the flag was cleared when the first refresh didn't start";
}

}  // namespace
}  // namespace vantrel::app

/*
 * Checks how the replies used for a page are noted in a tracker. Each thread has a slot holding an
 * optional tracker and mode; TrackScope or track_scope_enter fills it, and the track_ functions
 * act on what the current thread's slot holds. Most tests read the notes from the tracker itself
 * once the scope has ended. With an empty slot the notes go nowhere, so work on another thread has
 * to be handed the slot's content.
 */
#include "core/esi/request_tracker.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace vantrel::core {
namespace {

// Runs notes on this thread under a fresh tracker and gives the tracker back.
template <class F>
TrackerHandle tracked(TrackMode mode, F&& f) {
    auto t = std::make_shared<RequestTracker>();
    // scope is destroyed before the caller gets the tracker, so the slot is already restored when
    // the notes are read.
    TrackScope scope(std::make_pair(t, mode));
    f();
    return t;
}

TEST(RequestTracker, EarliestExpiryNeverBelowOneAndOnlyMovesEarlier) {
    struct Case { std::vector<double> expiries; double want; };
    // 0 means that no expiry was noted, so an expiry below 1 is raised to 1: {0} gives 1 while {}
    // gives 0.
    const Case cases[] = {
        {{500, 300, 0.5}, 1},
        {{300, 500}, 300},
        {{}, 0},
        {{0}, 1},
    };
    for (const auto& c : cases) {
        auto t = tracked(TrackMode::AllowStale, [&] {
            for (double e : c.expiries) track_note_reply("k", 1, e, 0);
        });
        // The tracker's fields are guarded by its lock, even though no other thread is noting
        // here.
        std::lock_guard g(t->lock);
        EXPECT_EQ(t->earliest_expiry, c.want) << c.expiries.size() << " notes";
    }
}

TEST(RequestTracker, StaleWhenTheExpiryIsNotLaterThanNow) {
    struct Case { double expiry; double now; bool stale; };
    const Case cases[] = {{100, 100, true}, {101, 100, false}, {99.5, 100, true}};
    for (const auto& c : cases) {
        // Starts as true, so the last check also fails if the lambda never ran.
        bool saw = true;
        auto t = tracked(TrackMode::DemandFresh, [&] {
            track_note_reply("k", 1, c.expiry, c.now);
            saw = track_saw_stale();
        });
        std::lock_guard g(t->lock);
        EXPECT_EQ(t->stale, c.stale) << c.expiry << " at " << c.now;
        // A stale reply is not the page marking itself stale.
        EXPECT_FALSE(t->marked_stale);
        EXPECT_FALSE(saw);
    }
}

TEST(RequestTracker, SeenKeepsTheLastBodyPerKeyFingerprint) {
    auto t = tracked(TrackMode::AllowStale, [] {
        track_note_reply("/a?", 11, 500, 0);
        track_note_reply("/b?", 22, 500, 0);
        track_note_reply("/a?", 33, 500, 0);
    });
    std::lock_guard g(t->lock);
    ASSERT_EQ(t->seen.size(), 2u);
    // 33 replaced 11: the entry tells which body was used last, and a repeated key adds no second
    // entry.
    EXPECT_EQ(t->seen.at(track_key_fingerprint("/a?")), 33u);
    EXPECT_EQ(t->seen.at(track_key_fingerprint("/b?")), 22u);
}

// Values of an independent SipHash-1-3 (keys 0, 0) over the key's bytes and 0xFF:
// the keys are compared across runs, so the framing must not drift.
TEST(RequestTracker, KeyFingerprintIsTheStableHashOfTheKeyAndFF) {
    struct Case { const char* key; uint64_t want; };
    // "abc" is hashed as the bytes 61 62 63 FF, and the empty key as the single byte FF.
    const Case cases[] = {
        {"", 0x30406ea523c53defULL},
        {"abc", 0xef09e0f4895a251dULL},
        {"char:90000001|/characters/90000001/wallet/?", 0xcaff5cced036c795ULL},
    };
    for (const auto& c : cases) EXPECT_EQ(track_key_fingerprint(c.key), c.want) << c.key;
}

TEST(RequestTracker, ReportsAndMarksLandInTheSlotsTracker) {
    // These are asked inside the lambda because the slot is restored once tracked returns.
    bool allows = false, active = false, saw_after_mark = false;
    auto t = tracked(TrackMode::AllowStale, [&] {
        allows = track_allows_stale();
        active = track_is_active();
        track_note_failure();
        track_note_failure();
        track_note_fell_back();
        track_mark_stale();
        saw_after_mark = track_saw_stale();
    });
    EXPECT_TRUE(allows);
    EXPECT_TRUE(active);
    EXPECT_TRUE(saw_after_mark);
    std::lock_guard g(t->lock);
    EXPECT_TRUE(t->stale);
    EXPECT_TRUE(t->marked_stale);
    EXPECT_TRUE(t->fell_back);
    // Failures are counted, while the other marks are plain flags.
    EXPECT_EQ(t->misses, 2u);
}

TEST(RequestTracker, EnterAndSetRestoreWhatTheSlotHeld) {
    auto outer = std::make_shared<RequestTracker>();
    auto inner = std::make_shared<RequestTracker>();
    {
        auto kept_outer = track_scope_enter(std::make_pair(outer, TrackMode::DemandFresh));
        EXPECT_FALSE(kept_outer.has_value());
        // Entering gives back what the slot held, and that value is needed to leave again. The two
        // are put back in reverse order, inner first, or the slot would end up holding a tracker
        // whose work is over.
        auto kept_inner = track_scope_enter(std::make_pair(inner, TrackMode::AllowStale));
        ASSERT_TRUE(kept_inner.has_value());
        EXPECT_EQ(kept_inner->first, outer);
        track_note_failure();
        track_set(std::move(kept_inner));
        EXPECT_EQ(track_current()->first, outer);
        EXPECT_EQ(track_mode(), TrackMode::DemandFresh);
        EXPECT_FALSE(track_allows_stale());
        track_set(std::move(kept_outer));
    }
    EXPECT_FALSE(track_current().has_value());
    EXPECT_EQ(inner->misses, 1u);
    EXPECT_EQ(outer->misses, 0u);
    // Only the slot held them; with it restored, nothing else keeps them alive.
    EXPECT_EQ(outer.use_count(), 1);
    EXPECT_EQ(inner.use_count(), 1);
}

TEST(RequestTracker, AnEmptySlotReportsNowhere) {
    ASSERT_FALSE(track_is_active());
    // With a tracker, an expiry of 0 at time 100 would be stale; here it must leave no trace.
    track_note_reply("k", 1, 0, 100);
    track_note_failure();
    track_note_fell_back();
    track_mark_stale();
    EXPECT_FALSE(track_saw_stale());
    EXPECT_FALSE(track_allows_stale());
    EXPECT_FALSE(track_mode().has_value());
}

TEST(RequestTracker, WorkHandedToThreadsCarriesTheTrackerExplicitly) {
    bool untracked_worker_active = true;
    bool carried_worker_allows_stale = false;
    auto t = tracked(TrackMode::AllowStale, [&] {
        // ctx is taken while the lambda is built, on the thread that holds the slot. Calling
        // track_current() inside the worker would read the worker's own, empty slot.
        std::jthread carried([&, ctx = track_current()] {
            TrackScope scope(ctx);
            carried_worker_allows_stale = track_allows_stale();
            track_note_failure();
            track_note_reply("/w?", 7, 50, 0);
        });
        // Both threads are joined when the outer lambda ends, so the flags and the tracker are
        // complete before tracked returns.
        std::jthread plain([&] {
            untracked_worker_active = track_is_active();
            track_note_failure();
        });
    });
    EXPECT_TRUE(carried_worker_allows_stale);
    EXPECT_FALSE(untracked_worker_active);
    std::lock_guard g(t->lock);
    // The plain worker's failure is not in the count.
    EXPECT_EQ(t->misses, 1u);
    EXPECT_EQ(t->earliest_expiry, 50);
}

}  // namespace
}  // namespace vantrel::core

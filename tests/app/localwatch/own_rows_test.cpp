/*
 * Checks how the app decides, from a picture of the member list, whether the pilot's own row is
 * there, and how it learns which mark stands next to the pilot's name. A call answers at once from
 * the last finding and may start a background worker that reads the names in the candidate rows.
 * The tests therefore call, join the workers, then look at the stored answer and at the number of
 * reads. The world's clock moves when a test advances it, so a time limit can be met exactly or
 * just passed.
 */
#include "app/localwatch/own_rows.hpp"

#include "app/localwatch/local_watcher.hpp"
#include "tests/app/localwatch/watch_world.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>

namespace vantrel::app {
namespace {

using M = MarkKind;
constexpr uint64_t kAnn = 90000001;

class OwnRows : public ::testing::Test {
protected:
    // Text recognition of the list that counts its reads and can be held.
    void recognise(const test::PaintedList& list) {
        auto inner = list.recogniser();
        TextRecogniser counted = inner;
        counted.recognise = [this, inner](std::span<const uint8_t> grey, int w, int h) {
            {
                std::unique_lock lock(gate_mutex);
                ++reads;
                // The read is counted before this wait, and the wait gives up gate_mutex, so a
                // test can see the count reach 1 while the worker is still held here.
                gate_open.wait(lock, [&] { return !held; });
            }
            return inner.recognise(grey, w, h);
        };
        set_text_recogniser(std::move(counted));
    }
    void release() {
        {
            std::lock_guard lock(gate_mutex);
            held = false;
        }
        gate_open.notify_all();
    }
    OwnRow check(const test::PaintedList& list, M own = M::none) {
        return own_row_check(watcher, kAnn, "Ann Pilot", own, list.rows, list.picture, 0);
    }
    int read_count() {
        std::lock_guard lock(gate_mutex);
        return reads;
    }

    test::WatchWorld world;
    LocalWatcher watcher{PilotReader{}};
    std::mutex gate_mutex;
    std::condition_variable gate_open;
    // Guarded by gate_mutex together with reads, because a worker and the test thread both use
    // them.
    bool held = false;
    int reads = 0;
};

TEST_F(OwnRows, RowsWithAMarkTopToBottom) {
    const std::vector<LocalRow> rows = {{0, 1, M::none}, {2, 3, M::blue}, {4, 5, M::none}};
    EXPECT_EQ(rows_with_mark(rows, M::none), (std::vector<size_t>{0, 2}));
    EXPECT_TRUE(rows_with_mark(rows, M::red).empty());
}

TEST_F(OwnRows, TheCheckAnswersAtOnceAndSettlesOnTheWorkersFinding) {
    const auto list = test::PaintedList::of({{M::blue, "Bea Pilot"}, {M::none, "Evil Guy"}, {M::none, "Ann Pilot"}});
    recognise(list);
    EXPECT_FALSE(check(list, M::red).found) << "no row with the own mark";
    world.join_workers();
    EXPECT_EQ(read_count(), 0) << "and nothing started";

    const auto first = check(list);
    EXPECT_TRUE(first.found) << "before any answer: yes, with the topmost such row";
    EXPECT_EQ(first.row, 1u);
    world.join_workers();
    EXPECT_EQ(own_row_answer(kAnn), (OwnRowAnswer{{1, 2}, true, 2}));

    // Exactly 3 s after the check started the finding still stands, so row 2 comes back without a
    // new read; the extra 0.5 s below makes 3.5 s and brings the second read.
    world.advance(3);
    const auto settled = check(list);
    EXPECT_TRUE(settled.found);
    EXPECT_EQ(settled.row, 2u);
    world.join_workers();
    EXPECT_EQ(read_count(), 1) << "settled: checked again only after more than 3 s";
    world.advance(0.5);
    check(list);
    world.join_workers();
    EXPECT_EQ(read_count(), 2);

    // Ann's row shows another mark now: the none rows hold only the newcomer.
    const auto moved = test::PaintedList::of({{M::blue, "Bea Pilot"}, {M::none, "Evil Guy"}, {M::blue, "Ann Pilot"}});
    recognise(moved);
    const auto unsettled = check(moved);
    EXPECT_TRUE(unsettled.found) << "other rows: the last finding until a worker has read them";
    // Row 2 from the last finding is blue now and no candidate, so the yes falls back to the
    // topmost unmarked row, 1, which is Evil Guy's.
    EXPECT_EQ(unsettled.row, 1u);
    world.advance(1);
    check(moved);
    world.join_workers();
    EXPECT_EQ(read_count(), 2) << "unsettled: exactly 1 s is not enough";
    world.advance(0.5);
    check(moved);
    world.join_workers();
    EXPECT_EQ(read_count(), 3);
    EXPECT_EQ(own_row_answer(kAnn), (OwnRowAnswer{{1}, false, 0}));
    EXPECT_FALSE(check(moved).found);
    world.advance(3);
    check(moved);
    world.join_workers();
    EXPECT_EQ(read_count(), 3) << "settled: exactly 3 s is not enough";

    const auto back = check(list);
    EXPECT_FALSE(back.found) << "the first rows again: unsettled, and the last finding was no";
    EXPECT_EQ(back.row, 1u);
}

TEST_F(OwnRows, OneCheckAtATimePerPilot) {
    const auto list = test::PaintedList::of({{M::none, "Ann Pilot"}});
    {
        std::lock_guard lock(gate_mutex);
        held = true;
    }
    recognise(list);
    check(list);
    ASSERT_TRUE([&] {
        // Up to 1000 waits of 2 ms, about 2 s of real time, for the worker to reach the
        // recogniser; the world's clock stands still meanwhile.
        for (int i = 0; i < 1000 && read_count() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return read_count() == 1;
    }());
    world.advance(1.5);
    check(list);
    release();
    world.join_workers();
    EXPECT_EQ(read_count(), 1) << "due, but a check was still running";
    // This makes 3.5 s since the first check started, over the 3 s for a settled answer. Counted
    // from its end, just 2 s would have passed and no read would follow.
    world.advance(2);
    check(list);
    world.join_workers();
    EXPECT_EQ(read_count(), 2) << "due and none running";
}

TEST_F(OwnRows, TheProbeRemembersTheMarkNextToThePilotsName) {
    const auto list = test::PaintedList::of({{M::blue, "Bea Pilot"}, {M::grey, "Ann Pilot"}});
    recognise(list);
    EXPECT_EQ(own_mark(kAnn), std::nullopt);
    start_own_mark_probe(kAnn, "Ann Pilot", list.picture, 0, list.rows);
    world.join_workers();
    EXPECT_EQ(own_mark(kAnn), M::grey);

    const auto unnamed = test::PaintedList::of({{M::red, "Bea Pilot"}, {M::red, ""}});
    recognise(unnamed);
    start_own_mark_probe(kAnn, "Ann Pilot", unnamed.picture, 0, unnamed.rows);
    world.join_workers();
    EXPECT_EQ(own_mark(kAnn), M::grey) << "a probe that reads no name changes nothing";
    remember_own_mark(kAnn, M::none);
    EXPECT_EQ(own_mark(kAnn), M::none);

    {
        std::lock_guard lock(gate_mutex);
        held = true;
        // The earlier probes were counted too, so the count starts again from 0; holding the first
        // probe keeps it running while the second is asked for.
        reads = 0;
    }
    recognise(list);
    start_own_mark_probe(kAnn, "Ann Pilot", list.picture, 0, list.rows);
    start_own_mark_probe(kAnn, "Ann Pilot", list.picture, 0, list.rows);
    release();
    world.join_workers();
    EXPECT_EQ(read_count(), 1) << "one probe at a time per pilot";
}

}  // namespace
}  // namespace vantrel::app

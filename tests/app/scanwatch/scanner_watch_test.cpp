/*
 * Drives the scan watch round by round in a scripted world and checks what it reads, stores and
 * publishes. A round finds the game clients, matches them to pilots with a fresh location and,
 * once a pilot has been in a system for 15 s, looks at the scanner windows. A reading has to be
 * seen twice before it reaches the chain map's stores, while the row is published from the first
 * look on. Per-pilot state carries the tallies from one round to the next, so the spacing of the
 * rounds is part of each test.
 */
#include "app/scanwatch/scanner_watch.hpp"

#include "tests/app/scanwatch/scan_watch_world.hpp"
#include "tests/support/raw_settings.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel::app {
namespace {

using test::kHomeSystem;
using test::kNextSystem;
using test::kScanPilot;
using test::ScanWatchWorld;

Site sig(std::string id) { return Site{std::move(id), "Wormhole", "Unstable Wormhole", 100}; }

ProbeReading probe(std::vector<Site> signatures, bool complete = true) { return {std::move(signatures), complete}; }

// By default a full 360° scan with nothing filtered out; an empty `narrow` stands for an angle
// that could not be read.
DscanReading dscan(std::vector<std::string> types, std::optional<bool> narrow = false) {
    DscanReading r;
    for (auto& t : types) r.objects.push_back({std::nullopt, 10.0, "", std::move(t)});
    r.filtered = 0;
    r.narrow = narrow;
    return r;
}

class ScannerWatchTest : public ::testing::Test {
protected:
    // Must be declared before `watch`: the work handed over there calls back into this object, so
    // it has to be built first and destroyed last.
    ScanWatchWorld w;
    ScannerWatch watch{w.work()};

    // A round `seconds` after the last one, both clocks moving on and the
    // location polled just now unless the test placed it otherwise.
    void round_after(double seconds, bool fresh_location = true) {
        w.world.advance(seconds);
        // Puts the pilot back in `current_system_`, overwriting whatever a test placed before. A
        // test that wants an older location, or none, passes false or calls the watch's round
        // itself.
        if (fresh_location) w.place(current_system_);
        watch.round();
    }
    // The pilot met, and the first look 15 s later.
    void arrive() {
        round_after(0);
        round_after(15);
    }
    // Changes the remembered system as well as the location; otherwise the next `round_after`
    // would send the pilot back.
    void move_to(int64_t system) {
        current_system_ = system;
        w.place(system);
    }
    // Points into the watch's own map, so fetch it again after a round: a round can erase the
    // state. Null means the pilot has none.
    const CharacterScanState* state() const {
        auto it = watch.states.find(kScanPilot);
        return it == watch.states.end() ? nullptr : &it->second;
    }

    int64_t current_system_ = kHomeSystem;
};

TEST_F(ScannerWatchTest, TheSwitchAndThePause) {
    struct Case {
        std::optional<std::string> setting;
        bool runs;
    };
    const Case cases[] = {{std::nullopt, true}, {"[]", true}, {"not json", true}, {R"({"on":"no"})", true},
                          {R"({"on":true})", true}, {R"({"on":false})", false}};
    for (const Case& c : cases) {
        // The absent case has to come first, because a setting stored by one case stays for the
        // next.
        if (c.setting) test::put_raw_setting(kScannerWatchKey, *c.setting);
        watch.states.clear();
        // Pilot 1 has no game client. While the watch is on, such a state is left alone as long as
        // some game window is open; switched off, it goes with the rest.
        watch.states[1] = new_scan_state(kHomeSystem, 0);   // a pilot seen before
        w.world.forget_outputs();
        round_after(1);
        EXPECT_EQ(w.world.pauses(), std::vector<double>{3}) << c.setting.value_or("absent");
        EXPECT_EQ(state() != nullptr, c.runs) << c.setting.value_or("absent");
        EXPECT_EQ(watch.states.contains(1), c.runs) << "off drops every state";
    }
    EXPECT_TRUE(w.probe_reads.empty()) << "nothing looked at in the first 15 s";
}

TEST_F(ScannerWatchTest, WhoIsWatched) {
    round_after(0);
    ASSERT_TRUE(state());
    EXPECT_EQ(state()->system_id, kHomeSystem);

    // Polled 45 s ago: skipped, the state kept as it is.
    w.world.advance(20);
    // The poll must be under 45 s old: at 45 the new system is ignored, at 44.9 it is taken over.
    w.place(kNextSystem, 45);
    watch.round();
    ASSERT_TRUE(state());
    EXPECT_EQ(state()->system_id, kHomeSystem);
    w.place(kNextSystem, 44.9);
    watch.round();
    EXPECT_EQ(state()->system_id, kNextSystem) << "44.9 s is fresh";

    // Not followed any more: the state goes.
    ScanWatchWorld::unplace();
    round_after(3, false);
    EXPECT_FALSE(state());

    // A client of someone who isn't one of the player's pilots, or none at all.
    round_after(3);
    ASSERT_TRUE(state());
    // Names are compared with their case, so this client matches no stored pilot. It still counts
    // as a game window, which is why the state survives here and goes only when the client list is
    // empty.
    w.set_client(false, "ann pilot");
    round_after(3);
    EXPECT_TRUE(state()) << "not visited, not dropped";
    w.world.set_clients({});
    round_after(3);
    EXPECT_TRUE(watch.states.empty()) << "no game window: every state goes";
}

TEST_F(ScannerWatchTest, TheFirstLookComesFifteenSecondsAfterArrival) {
    w.probe_answer = probe({sig("ABC-123")});
    round_after(0);
    round_after(14.9);
    EXPECT_TRUE(w.probe_reads.empty());
    EXPECT_FALSE(ScanWatchWorld::row());
    round_after(0.1);
    ASSERT_EQ(w.probe_reads.size(), 1u);
    // The place was saved in a 1600 × 1200 canvas and the client is 800 × 600, so 600 × 800 is cut
    // out as 300 × 400 at scale 0.5.
    EXPECT_EQ(w.probe_reads[0], (ScanWatchWorld::Read{300, 400, 0.5})) << "the saved place in the client's pixels";
    // The row appears with the first look but counts 0 signatures, since one reading makes nothing
    // sure.
    EXPECT_EQ(ScanWatchWorld::row(), (ScanWatchRow{"Ann Pilot", "", kHomeSystem, w.world.now(), 0, false}));
}

TEST_F(ScannerWatchTest, StatusTextsOfTheProbeLook) {
    struct Case {
        std::function<void(ScanWatchWorld&)> setup;
        std::string_view status;
    };
    // Each failure before or during the reading ends in a text in the row rather than a missing
    // row. The smallest client accepted is 200 pixels in both directions: 199 in either one is too
    // small, and 200 × 200 goes through.
    const Case cases[] = {
        {[](ScanWatchWorld& w) { w.set_client(true); }, kWindowMinimisedText},
        {[](ScanWatchWorld& w) { w.set_client_size(199, 400); }, kWindowTooSmallText},
        {[](ScanWatchWorld& w) { w.set_client_size(400, 199); }, kWindowTooSmallText},
        {[](ScanWatchWorld& w) { w.save_places({.probe = std::nullopt}); }, kProbeNotSavedText},
        {[](ScanWatchWorld& w) { w.world.set_screen_copy_works(false); }, kProbeNotInSightText},
        {[](ScanWatchWorld& w) { w.probe_answer = std::unexpected(Error{"no scan results in sight"}); },
         kProbeNotInSightText},
        {[](ScanWatchWorld& w) { w.set_client_size(200, 200); }, ""},
    };
    for (const Case& c : cases) {
        // A new world resets the live locations and published rows, which all worlds share, so no
        // row of an earlier case can satisfy the checks.
        ScanWatchWorld world;
        ScannerWatch watch(world.work());
        c.setup(world);
        world.world.advance(15);
        world.place(kHomeSystem);
        // The clocks begin at 5000, so a state met at 0 is long past its 15 s wait and the single
        // round below already looks.
        watch.states[kScanPilot] = new_scan_state(kHomeSystem, 0);   // arrived long ago
        watch.round();
        const auto row = ScanWatchWorld::row();
        ASSERT_TRUE(row) << c.status;
        EXPECT_EQ(row->status, c.status);
        EXPECT_EQ(row->signatures, 0);
        // Neither a failed look nor an empty list leaves ids to confirm, so no early second
        // reading is asked for.
        EXPECT_FALSE(watch.states.at(kScanPilot).probe_recheck) << c.status;
    }
}

TEST_F(ScannerWatchTest, APictureIsReadOnceUnlessARecheckIsDue) {
    w.probe_answer = probe({sig("ABC-123"), sig("DEF-456"), sig("GHI-789")});
    round_after(0);
    round_after(15);
    ASSERT_EQ(w.probe_reads.size(), 1u);
    EXPECT_TRUE(state()->probe_recheck) << "read once: nothing sure yet";
    EXPECT_TRUE(w.applied.empty());

    // Only 3 s after the first look, but a pending recheck overrides both the 10 s spacing and the
    // rule that an unchanged picture isn't read.
    round_after(3);
    ASSERT_EQ(w.probe_reads.size(), 2u) << "the recheck reads the same picture again";
    ASSERT_EQ(w.applied.size(), 1u);
    EXPECT_EQ(w.applied[0], (test::AppliedScan{kHomeSystem, {sig("ABC-123"), sig("DEF-456"), sig("GHI-789")}, true}));
    EXPECT_FALSE(state()->probe_recheck);
    EXPECT_EQ(ScanWatchWorld::row()->signatures, 3);

    round_after(3);
    EXPECT_EQ(w.probe_reads.size(), 2u) << "under 10 s since the last look";
    // Now 10 s have passed, so the window is looked at again. Its picture is unchanged and isn't
    // read, yet the row gets the new time.
    round_after(7);
    EXPECT_EQ(w.probe_reads.size(), 2u) << "the same picture isn't read again";
    EXPECT_EQ(ScanWatchWorld::row(), (ScanWatchRow{"Ann Pilot", "", kHomeSystem, w.world.now(), 3, false}));

    // A changed picture is read at the next look. It shows the same three ids, already sure, so
    // the store isn't called again.
    w.change_probe_picture();
    round_after(10);
    EXPECT_EQ(w.probe_reads.size(), 3u);
    EXPECT_EQ(w.applied.size(), 1u) << "nothing new became sure";
}

TEST_F(ScannerWatchTest, ANewSystemOrAnHourStartsANewTally) {
    w.probe_answer = probe({sig("ABC-123")});
    w.dscan_answer = dscan({"Rifter"});
    round_after(0);
    round_after(15);
    round_after(3);
    ASSERT_EQ(w.applied.size(), 1u);
    ASSERT_EQ(w.saved.size(), 1u);
    const auto committed = state()->dscan.committed;

    // An hour in one system: a new tally; the d-scan state stays.
    round_after(3600 - 18 + 0.9);
    EXPECT_EQ(domain::scan::confirmed_count(state()->probe), 1u) << "exactly 3600 s is not past";
    round_after(1);
    EXPECT_EQ(state()->tally_started, 5000 + 3600 + 1.9);
    EXPECT_EQ(state()->dscan.committed, committed);
    // The scripted store returns 100 plus the number of saves, so the first row is 101. Keeping it
    // lets a later extension of the scan go to the same row.
    EXPECT_EQ(state()->saved_dscan_id, 101);
    EXPECT_EQ(domain::scan::confirmed_count(state()->probe), 0u) << "read once since";

    // Another system: everything but the d-scan history starts again, and 15 s pass before a look.
    move_to(kNextSystem);
    const size_t reads = w.probe_reads.size();
    round_after(3);
    EXPECT_EQ(state()->system_id, kNextSystem);
    EXPECT_TRUE(state()->probe.remembered.empty());
    EXPECT_TRUE(state()->dscan.committed.objects.empty());
    EXPECT_FALSE(state()->saved_dscan_id);
    EXPECT_EQ(w.probe_reads.size(), reads);
    const size_t dscan_reads = w.dscan_reads.size();
    round_after(15);
    EXPECT_EQ(w.dscan_reads.size(), dscan_reads + 1) << "the same d-scan picture is read again in the new system";
    // The history outlives the jump so that a list still standing in the window from the last
    // system can be recognised as a repeat.
    EXPECT_TRUE(domain::scan::dscan_is_repeat(watch.states.at(kScanPilot).dscan.history, dscan({"Rifter"}).objects))
        << "the last system's scan is remembered";
}

TEST_F(ScannerWatchTest, DirectionalScansAreStoredOnceSettledAndNeverANarrowOne) {
    struct Case {
        std::optional<bool> narrow;
        size_t saved;
        const char* what;
    };
    const Case cases[] = {{true, 0, "60°: never stored"}, {std::nullopt, 1, "unread: a full scan"}, {false, 1, "360°"}};
    for (const Case& c : cases) {
        ScanWatchWorld world;
        ScannerWatch watch(world.work());
        world.dscan_answer = dscan({"Rifter", "Loki"}, c.narrow);
        watch.states[kScanPilot] = new_scan_state(kHomeSystem, 0);
        for (int i = 0; i < 3; ++i) {
            world.world.advance(3);
            world.place(kHomeSystem);
            // A new picture each round makes every round read the d-scan afresh. The same list
            // comes back three times and is still stored at most once.
            world.change_dscan_picture();
            watch.round();
        }
        EXPECT_EQ(world.saved.size(), c.saved) << c.what;
        // Even a narrow scan that is never stored counts as seen, in the state and in the row.
        EXPECT_TRUE(watch.states.at(kScanPilot).dscan_seen) << c.what;
        EXPECT_EQ(ScanWatchWorld::row()->dscan_seen, true) << c.what;
    }
}

TEST_F(ScannerWatchTest, ADscanInUseKeepsItsWindowWatchedAndExtendsItsRow) {
    const std::vector<std::string> top = {"Rifter", "Loki", "Tengu", "Moon", "Venture"};
    DscanReading first = dscan(top);
    // Says that the list goes on below the visible part, as it does when only its top is in sight.
    first.more_below = true;
    w.dscan_answer = first;
    w.probe_answer = probe({sig("ABC-123")});
    arrive();
    round_after(3);
    ASSERT_EQ(w.saved.size(), 1u);
    EXPECT_EQ(w.saved[0].previous_id, std::nullopt) << "a new scan";

    // The d-scan is in use: its window is looked at every round, and the
    // same picture is read again while a reading waits to be seen twice.
    w.dscan_answer = dscan({"Tengu", "Moon", "Venture", "Drake", "Astrahus"});
    w.change_dscan_picture();
    round_after(3);
    round_after(3);
    ASSERT_EQ(w.saved.size(), 2u);
    EXPECT_EQ(w.saved[1].previous_id, 101) << "the extension updates the same row";
    EXPECT_EQ(w.saved[1].scan.objects.size(), 7u);
    EXPECT_EQ(w.dscan_reads.size(), 4u);
    round_after(3);
    EXPECT_EQ(w.dscan_reads.size(), 4u) << "the same picture, nothing pending: not read";
    EXPECT_EQ(ScanWatchWorld::row()->at, w.world.now())
        << "while the d-scan is in use a sure Probe Scanner list is looked at every round, not every 10 s";

    // A failing store is logged and the row id kept.
    w.save_fails = "database is locked";
    // Shares nothing with the scan before it. Two rounds settle it, then the store refuses it, so
    // the id stays at 102 from the last save that worked.
    w.dscan_answer = dscan({"Nyx"});
    w.change_dscan_picture();
    round_after(3);
    round_after(3);
    EXPECT_EQ(state()->saved_dscan_id, 102);
    const auto log = w.world.env.log_lines();
    EXPECT_NE(std::find(log.begin(), log.end(), "WARN vantrel::scanwatch: scanner watch: database is locked"), log.end());
}

TEST_F(ScannerWatchTest, AListThatDoesntFitIsHeldBackUntilTheLocationConfirmsIt) {
    w.probe_answer = probe({sig("ABC-123"), sig("DEF-456")});
    arrive();
    round_after(3);
    ASSERT_EQ(w.applied.size(), 1u);

    // A list none of whose ids the tally holds: perhaps still the last system's.
    w.probe_answer = probe({sig("XYZ-789")});
    w.change_probe_picture();
    w.change_dscan_picture();
    const size_t dscan_reads = w.dscan_reads.size();
    // The location is still the one polled 10 s earlier, so the pilot may have jumped since
    // without the watch knowing. The unfamiliar list is therefore kept out of the tally, and the
    // row goes on showing the 2 signatures already sure.
    round_after(10, false);
    EXPECT_EQ(w.applied.size(), 1u);
    ASSERT_TRUE(state()->first_look);
    EXPECT_EQ(*state()->first_look, w.world.now());
    EXPECT_TRUE(state()->probe_recheck);
    EXPECT_EQ(ScanWatchWorld::row()->signatures, 2);

    // The location polled again, but under 10 s after the first look: still held.
    round_after(3);
    EXPECT_EQ(w.applied.size(), 1u);
    EXPECT_EQ(w.dscan_reads.size(), dscan_reads) << "the d-scan waits too";
    // The location is now polled 10 s after the first look and still names the same system. That
    // releases the list into the tally, and the changed d-scan picture is read in the same round.
    round_after(7);
    EXPECT_EQ(state()->probe.remembered.count("XYZ-789"), 1u) << "merged once confirmed";
    EXPECT_EQ(w.dscan_reads.size(), dscan_reads + 1);
}

TEST_F(ScannerWatchTest, AFirstListLongAfterArrivalIsHeldBackToo) {
    struct Case {
        double since_arrival;
        bool held;
    };
    // With no tally to compare with, the time since arrival decides: a first list at 45.9 s is
    // merged at once, one at 46 s is held. The picture is read in both cases; only what happens to
    // the reading differs.
    for (const Case c : {Case{45.9, false}, Case{46, true}}) {
        ScanWatchWorld world;
        ScannerWatch watch(world.work());
        world.probe_answer = probe({sig("ABC-123")});
        world.world.advance(c.since_arrival);
        world.place(kHomeSystem);
        // Met at 5000 on the monotonic clock, when the world's clocks began.
        watch.states[kScanPilot] = new_scan_state(kHomeSystem, 5000);
        watch.round();
        ASSERT_EQ(world.probe_reads.size(), 1u);
        EXPECT_EQ(watch.states.at(kScanPilot).first_look.has_value(), c.held) << c.since_arrival;
        EXPECT_EQ(watch.states.at(kScanPilot).probe.remembered.empty(), c.held) << c.since_arrival;
    }
}

TEST_F(ScannerWatchTest, StoringFailuresAreLoggedAndAFailingPassStartsAfresh) {
    w.probe_answer = probe({sig("ABC-123")});
    w.apply_answer = std::unexpected(Error{"database is locked"});
    arrive();
    round_after(3);
    ASSERT_EQ(w.applied.size(), 1u);
    const auto log = w.world.env.log_lines();
    EXPECT_NE(std::find(log.begin(), log.end(), "WARN vantrel::scanwatch: scanner watch: database is locked"), log.end());
    EXPECT_EQ(ScanWatchWorld::row()->signatures, 1) << "the pass carries on";

    w.throw_in_probe_read = true;
    w.change_probe_picture();
    // Clears the recorded pauses, so the check below sees just those of the failing round.
    w.world.forget_outputs();
    round_after(10);
    EXPECT_TRUE(watch.states.empty());
    // The usual 3 s pause is recorded before the pass fails, and the failure adds a pause of 60 s.
    // All states are dropped, so every pilot is met anew afterwards.
    EXPECT_EQ(w.world.pauses(), (std::vector<double>{3, 60}));
    const auto after = w.world.env.log_lines();
    EXPECT_EQ(after.back(), "ERROR vantrel::scanwatch: scanner watch: a pass failed: the reader broke");
}

TEST_F(ScannerWatchTest, AJumpDuringTheLookDropsTheReadingAndItsRow) {
    w.probe_answer = probe({sig("ABC-123")});
    // Moves the pilot while the reader is at work. The location has to be checked again after the
    // reading, or the home system would be given signatures seen around a jump.
    w.during_probe_read = [this] { w.place(kNextSystem); };
    arrive();
    ASSERT_EQ(w.probe_reads.size(), 1u);
    EXPECT_TRUE(state()->probe.remembered.empty()) << "read in one system, the pilot in another";
    EXPECT_FALSE(ScanWatchWorld::row()) << "nothing published for a look that spanned a jump";
}

TEST_F(ScannerWatchTest, SwitchingOffEmptiesTheRowsAtOnce) {
    w.probe_answer = probe({sig("ABC-123")});
    round_after(0);
    round_after(15);
    ASSERT_TRUE(ScanWatchWorld::row());
    ASSERT_TRUE(scanner_watch_set(false));
    // Empty before any round has run: the setter itself clears the rows, while the watch drops its
    // states in the next round.
    EXPECT_TRUE(scan_watch_snapshot().empty());
    round_after(3);
    EXPECT_TRUE(watch.states.empty());

    ASSERT_TRUE(scanner_watch_set(true));
    round_after(3);
    EXPECT_TRUE(state());
    // The state was made anew in the round before, so its 15 s count from there: 14 s gives no
    // row, 1 s more does.
    round_after(14);
    EXPECT_TRUE(scan_watch_snapshot().empty()) << "a new state waits 15 s";
    round_after(1);
    EXPECT_TRUE(ScanWatchWorld::row());
}

}  // namespace
}  // namespace vantrel::app

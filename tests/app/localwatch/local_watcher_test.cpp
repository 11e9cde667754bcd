/*
 * Runs the Local watcher one pass at a time over made-up clients, windows and time, and checks
 * whom it reads, what it reports, when it sounds and how long it waits. A pass picks the pilot in
 * front, hands it to the reader callback, goes through the lookouts, and repeats or clears alarms.
 * The callbacks here only note their calls and answer with a flag the test sets. Results are read
 * back from the shared watch state under its guard, while pilots' places go in through the live
 * state. Both the order of setup and the clock matter: settings are stored before a watcher is
 * built, and time is moved by hand between passes.
 */
#include "app/localwatch/local_watcher.hpp"

#include "app/gankwatch/watch_hooks.hpp"
#include "app/localwatch/local_alarms.hpp"
#include "app/wormhole/live_state.hpp"
#include "app/wormhole/universe_map_loader.hpp"
#include "core/db/db.hpp"
#include "core/db/settings.hpp"
#include "tests/app/localwatch/watch_world.hpp"
#include "tests/support/installed_universe.hpp"
#include "tests/support/wormhole_fixture.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace vantrel::app {
namespace {

constexpr uint64_t kAnn = 90000001, kBea = 90000002, kCyd = 90000003;
constexpr X11Window kAnnWindow = 0x100, kBeaWindow = 0x200, kCydWindow = 0x300, kSelectWindow = 0x400;
// A window that belongs to no client in these tests; it stands for the player looking at something
// else.
constexpr X11Window kDashboard = 0x999;
constexpr int64_t kNull = 30000001, kOtherNull = 30000002, kLow = 30000003;

// Watchers made here hold callbacks that point back at the fixture, so they must not outlive the
// test body.
class LocalWatcherTest : public ::testing::Test {
protected:
    // The live state belongs to the process and not to the fixture, so it is reset before and
    // after each test; otherwise places set by one test would show up in the next.
    void SetUp() override {
        world.pilots.add(kAnn, "Ann Pilot", {});
        world.pilots.add(kBea, "Bea Pilot", {});
        world.pilots.add(kCyd, "Cyd Pilot", {});
        world.pilots.save();
        reset_live_state_for_tests();
    }
    void TearDown() override { reset_live_state_for_tests(); }

    // A watcher whose pilot read records each call and answers `looked`.
    LocalWatcher watcher(std::optional<Config> config = std::nullopt) {
        // Must come before the watcher is built, because that is when it first reads the settings.
        // A record stored later is seen only after more than three seconds.
        if (config) store(*config);
        return LocalWatcher(PilotReader{
            [this](LocalWatcher&, const PilotReadCall& call) {
                // Thrown before the call is noted, so a failed read leaves no entry in `reads`.
                if (read_fails) throw std::runtime_error("the picture broke");
                // A lookout that is minimised reads, for example, "lookout Cyd Pilot 0x300
                // minimised"; a visible pilot in front reads "Ann Pilot 0x100".
                reads.push_back(fmt::format("{}{} {:#x}{}", call.lookout ? "lookout " : "", call.pilot_name,
                                            call.window, call.minimised ? " minimised" : ""));
                return looked;
            },
            [this](LocalWatcher&, uint64_t id) { forgotten.push_back(id); },
        });
    }
    void store(const Config& c) {
        ASSERT_TRUE(core::setting_set(core::db_path(), kLocalWatchKey, local_watch_config_json(c)));
    }
    static Config with_lookouts(std::vector<int64_t> ids) {
        Config c;
        c.lookouts = std::move(ids);
        return c;
    }
    // Calling it again for the same pilot moves that pilot and leaves the others where they are.
    static void place(uint64_t pilot, int64_t system) {
        LiveStateGuard state;
        PilotLive& p = state.create({}).pilots[static_cast<int64_t>(pilot)];
        p.online = true;
        p.location = PilotLocation{1'700'000'000, system, 0, false};
    }
    // The temporary guard lasts to the end of the full expression, so the status is copied out
    // while the state is still held.
    static std::optional<PilotStatus> in_front() { return LocalWatchGuard()->in_front; }
    static std::map<uint64_t, std::string> lookout_reasons() {
        std::map<uint64_t, std::string> out;
        LocalWatchGuard state;
        for (const auto& [id, s] : state->lookout_statuses) out[id] = s.reason;
        return out;
    }
    // Returns the reads and empties the list, so each check sees only the passes since the last
    // one.
    std::vector<std::string> take_reads() { return std::exchange(reads, {}); }
    // Raises an alarm without a reading. It also marks a sound as played now, so the repeat time
    // counts from this call.
    uint64_t open_alarm(uint64_t pilot, std::string pilot_name, int64_t system, bool lookout = false) {
        LocalWatchGuard state;
        LocalAlarm a;
        a.pilot_id = pilot;
        a.pilot_name = std::move(pilot_name);
        a.system_id = static_cast<uint64_t>(system);
        a.system_name = "X-7OMU";
        a.raised_at = world.now();
        a.lookout = lookout;
        a.id = ++state->last_alarm_id;
        state->alarms.push_back(a);
        state->last_sound_at = world.now();
        return a.id;
    }

    test::WatchWorld world;
    std::vector<std::string> reads;
    // Not emptied between passes, so a test with several passes searches it for an id.
    std::vector<uint64_t> forgotten;
    // The reader's answer: true makes the pass ask for the short wait of 0.25 s. False leaves 0.4
    // s, unless a lookout calls for the short one.
    bool looked = false;
    bool read_fails = false;
};

TEST_F(LocalWatcherTest, WithNoClientNothingIsInFrontAndPassesTakeTheSlowPace) {
    auto w = watcher(with_lookouts({kBea}));
    // Unlike pass(), which only returns the wait, this also carries it out, and the world records
    // it.
    w.pass_and_pause();
    EXPECT_EQ(in_front(), std::nullopt);
    EXPECT_EQ(lookout_reasons(), (std::map<uint64_t, std::string>{{kBea, "client not running"}}));
    EXPECT_EQ(world.pauses(), std::vector<double>{0.4});
    EXPECT_TRUE(reads.empty());
    EXPECT_TRUE(forgotten.empty()) << "no pilot known yet";
    // The first pass had no known pilots to forget. By the second they are known, and each one
    // without a client is forgotten.
    w.pass();
    EXPECT_EQ(forgotten, (std::vector<uint64_t>{kAnn, kBea, kCyd})) << "no pilot's client runs";
}

TEST_F(LocalWatcherTest, TheClientInFrontStaysChosenWhileThePlayerIsElsewhere) {
    auto w = watcher();
    // The last value of each client says whether it is minimised. Ann is, so with the dashboard in
    // front the choice falls on Bea.
    world.set_clients({{"Ann Pilot", kAnnWindow, 1, true}, {"Bea Pilot", kBeaWindow, 2, false}, {"Cyd Pilot", kCydWindow, 3, false}});
    world.set_foreground(kDashboard);
    looked = true;
    EXPECT_EQ(w.pass(), 0.25) << "the pilot read looked at Local";
    EXPECT_EQ(take_reads(), std::vector<std::string>{"Bea Pilot 0x200"}) << "the first client that can be seen";

    // A client in the foreground wins over the earlier choice, minimised or not.
    world.set_foreground(kAnnWindow);
    w.pass();
    EXPECT_EQ(take_reads(), std::vector<std::string>{"Ann Pilot 0x100 minimised"}) << "in front, though minimised";
    world.set_foreground(kDashboard);
    looked = false;
    EXPECT_EQ(w.pass(), 0.4);
    EXPECT_EQ(take_reads(), std::vector<std::string>{"Ann Pilot 0x100 minimised"}) << "kept on the dashboard";

    // Losing the chosen client takes one pass in which nobody is read or shown as in front; the
    // next pass chooses again.
    world.set_clients({{"Bea Pilot", kBeaWindow, 2, false}, {"Cyd Pilot", kCydWindow, 3, false}});
    w.pass();
    EXPECT_TRUE(take_reads().empty()) << "Ann's client closed";
    EXPECT_EQ(in_front(), std::nullopt);
    EXPECT_NE(std::ranges::find(forgotten, kAnn), forgotten.end());
    w.pass();
    EXPECT_EQ(take_reads(), std::vector<std::string>{"Bea Pilot 0x200"}) << "chosen afresh";
}

TEST_F(LocalWatcherTest, ACharacterSelectionScreenIsInFrontOnlyWhenItIsTheForegroundWindow) {
    auto w = watcher();
    // A client with an empty pilot name is a selection screen. It is listed first here, yet the
    // fallback passes over it to the stranger.
    world.set_clients({{"", kSelectWindow, 4, false}, {"Zed Stranger", kCydWindow, 5, false}});
    world.set_foreground(kDashboard);
    w.pass();
    ASSERT_TRUE(in_front());
    EXPECT_EQ(in_front()->pilot_name, "Zed Stranger") << "the fallback skips the selection screen";
    EXPECT_EQ(in_front()->reason, kNotYourPilotText);

    world.set_foreground(kSelectWindow);
    w.pass();
    // Compared as a whole status, so a field filled in by mistake would fail the test, not only a
    // wrong reason.
    PilotStatus want;
    want.reason = kNotYourPilotText;
    EXPECT_EQ(in_front(), want) << "an empty pilot name, no system, nothing else";
    EXPECT_TRUE(reads.empty());
}

TEST_F(LocalWatcherTest, LookoutsAreReadUnlessInFrontCoveredOrNotRunning) {
    // Id 777 belongs to no saved pilot and gets no status at all, while Bea, who is saved but has
    // no client, gets one with a reason.
    auto w = watcher(with_lookouts({kAnn, kBea, kCyd, 777}));
    world.set_clients({{"Ann Pilot", kAnnWindow, 1, false}, {"Cyd Pilot", kCydWindow, 3, true}});
    world.set_foreground(kAnnWindow);
    // Ann in front and Cyd in the same system means one reading of Local serves both, so Cyd is
    // not read and the pass keeps the slow pace.
    place(kAnn, kNull);
    place(kCyd, kNull);
    EXPECT_EQ(w.pass(), 0.4);
    EXPECT_EQ(take_reads(), std::vector<std::string>{"Ann Pilot 0x100"}) << "read once, as the pilot flown";
    EXPECT_EQ(lookout_reasons(), (std::map<uint64_t, std::string>{{kAnn, "in front: watched as the pilot you fly"},
                                                                   {kBea, "client not running"},
                                                                   {kCyd, "same system as the pilot in front: covered"}}));

    // In different systems Cyd must be read separately, even minimised, and that alone brings the
    // fast pace, since `looked` is still false.
    place(kCyd, kOtherNull);
    EXPECT_EQ(w.pass(), 0.25);
    EXPECT_EQ(take_reads(), (std::vector<std::string>{"Ann Pilot 0x100", "lookout Cyd Pilot 0x300 minimised"}));
    // No time has passed since the last read, so the lookout is left out this time. The pilot in
    // front has no such limit.
    EXPECT_EQ(w.pass(), 0.25) << "read just now: skipped, still the fast pace";
    EXPECT_EQ(take_reads(), std::vector<std::string>{"Ann Pilot 0x100"});
    world.advance(0.25);
    w.pass();
    EXPECT_EQ(take_reads().size(), 2u) << "again 250 ms later";
    world.advance(1.5);
    EXPECT_EQ(w.pass(), 0.25);
    EXPECT_EQ(take_reads().size(), 2u);

    // With both places unknown the watcher can't tell that Cyd is covered, so it reads rather than
    // miss something.
    reset_live_state_for_tests();
    world.advance(0.25);
    w.pass();
    EXPECT_EQ(take_reads().size(), 2u) << "neither place known: read";

    Config fewer = with_lookouts({kCyd});
    store(fewer);
    // More than three seconds, so that the next pass reads the newly stored settings.
    world.advance(3.5);
    w.pass();
    EXPECT_EQ(lookout_reasons().size(), 1u) << "statuses of pilots no longer lookouts go";
    store(Config{});
    world.advance(3.5);
    EXPECT_EQ(w.pass(), 0.4);
    EXPECT_TRUE(lookout_reasons().empty());
}

TEST_F(LocalWatcherTest, SettingsAreReadAgainOnlyAfterMoreThanThreeSeconds) {
    auto w = watcher(with_lookouts({kBea}));
    // Stored after the watcher was built, so the watcher still holds Bea as a lookout.
    store(Config{});
    // The limit is strict: at exactly 3 s the old settings stay, and at 3.5 s the new ones are
    // read.
    world.advance(3);
    w.pass();
    EXPECT_EQ(w.config.lookouts, std::vector<int64_t>{kBea}) << "exactly 3 s";
    world.advance(0.5);
    w.pass();
    EXPECT_TRUE(w.config.lookouts.empty());
}

TEST_F(LocalWatcherTest, TheNewestOpenAlarmSoundsAgainEveryRepeatSeconds) {
    Config c;
    c.repeat_secs = 5;
    // Different from the main sound, so the names heard show which kind of alarm was repeated.
    c.lookout_sound = Sound::pulse;
    auto w = watcher(c);
    open_alarm(kAnn, "Ann Pilot", kNull);
    world.set_clients({{"Ann Pilot", kAnnWindow, 1, false}});
    // The alarm counts as sounded at its raise. At 4.5 s the repeat isn't due, and at exactly 5 s
    // it is.
    world.advance(4.5);
    w.pass();
    EXPECT_TRUE(world.sounds->heard().empty());
    world.advance(0.5);
    w.pass();
    EXPECT_EQ(world.sounds->names(), std::vector<std::string>{"beeps 100"});
    // A second pass at the same moment must not sound again; the count of 2 below covers this pass
    // and the one 5 s later.
    w.pass();
    world.advance(5);
    w.pass();
    EXPECT_EQ(world.sounds->names().size(), 2u);

    // Ann's alarm is still open, but only the newest open one sounds, and being a lookout's it
    // uses the lookout sound.
    open_alarm(kBea, "Bea Pilot", kNull, true);
    world.set_clients({{"Ann Pilot", kAnnWindow, 1, false}, {"Bea Pilot", kBeaWindow, 2, false}});
    world.advance(5);
    w.pass();
    EXPECT_EQ(world.sounds->names().back(), "pulse 100") << "the newest open one is a lookout's";

    // Without an id each call silences the newest open alarm, so two calls are needed for Bea's
    // and then Ann's.
    ack_local_alert(std::nullopt);
    ack_local_alert(std::nullopt);
    world.sounds->clear();
    open_alarm(kAnn, "Ann Pilot", kOtherNull);
    // At 6 s the 5 s repeat is due but held back. At exactly 8 s the quiet time is over, and the
    // waiting sound plays at once.
    LocalWatchGuard()->quiet_until = world.now() + 8;
    world.advance(6);
    w.pass();
    EXPECT_TRUE(world.sounds->heard().empty()) << "quiet";
    world.advance(2);
    w.pass();
    EXPECT_EQ(world.sounds->names(), std::vector<std::string>{"beeps 100"});

    c.repeat_secs = 0;
    // A new watcher reads the changed record as it is built. The alarm is still open, so the
    // silence comes from the 0 and not from a missing alarm.
    auto once = watcher(c);
    world.sounds->clear();
    world.advance(60);
    once.pass();
    EXPECT_TRUE(world.sounds->heard().empty()) << "0: sounded once only";
}

TEST_F(LocalWatcherTest, AlarmsOfPilotsThatLeftOrClosedTheirClientAreCleared) {
    Config once;
    // Keeps repeats out of the heard sounds, so the only one that can appear is the stop.
    once.repeat_secs = 0;
    auto w = watcher(once);
    world.set_clients({{"Ann Pilot", kAnnWindow, 1, false}, {"Bea Pilot", kBeaWindow, 2, false}});
    place(kBea, kNull);
    const uint64_t ann = open_alarm(kAnn, "Ann Pilot", kNull);
    const uint64_t bea = open_alarm(kBea, "Bea Pilot", kNull);
    // Ann's client closes while both alarms are new. Alarms are cleared only when more than 15 s
    // old, so at exactly 15 s hers stays.
    world.set_clients({{"Bea Pilot", kBeaWindow, 2, false}});
    world.advance(15);
    w.pass();
    auto cleared = [](uint64_t id) {
        LocalWatchGuard state;
        for (const auto& a : state->alarms)
            if (a.id == id) return a.cleared;
        return false;
    };
    EXPECT_FALSE(cleared(ann)) << "exactly 15 s after the raise";
    world.advance(0.5);
    w.pass();
    EXPECT_TRUE(cleared(ann)) << "its client closed";
    EXPECT_FALSE(cleared(bea)) << "still in the same system";
    EXPECT_TRUE(world.sounds->heard().empty()) << "Bea's alarm is still open";

    // Bea's client still runs, but her place no longer matches the alarm's system. The alarm is
    // already past its 15 s, so the next pass clears it.
    place(kBea, kLow);
    w.pass();
    EXPECT_TRUE(cleared(bea)) << "Bea left the system";
    EXPECT_EQ(world.sounds->names(), std::vector<std::string>{"stop"}) << "the last open alarm went";
}

TEST_F(LocalWatcherTest, AFailedPassWaitsTwoSecondsAndTheNextGoesOn) {
    auto w = watcher();
    world.set_clients({{"Ann Pilot", kAnnWindow, 1, false}});
    world.set_foreground(kAnnWindow);
    read_fails = true;
    // The exception doesn't leave pass(): it is logged with its text, and the longer wait of 2 s
    // is returned. The same watcher carries on afterwards.
    EXPECT_EQ(w.pass(), 2.0);
    const auto logs = world.env.log_lines();
    EXPECT_NE(std::ranges::find(logs, "ERROR vantrel::localwatch: local watch: a pass failed: the picture broke"),
              logs.end());
    read_fails = false;
    looked = true;
    EXPECT_EQ(w.pass(), 0.25);
}

TEST_F(LocalWatcherTest, TheLogKeepsThreeHundredChangesNewestFirst) {
    // A state of its own, apart from the shared one, so no guard is needed.
    LocalWatchState state;
    // Times run from 0 to 300, which is 301 events. New ones go to the front, and the one over the
    // limit, time 0, falls off the back.
    for (int i = 0; i < 301; ++i) add_local_event(state, LocalEvent{"X", "+1 neutral", double(i), 0, 1, false});
    ASSERT_EQ(state.events.size(), kLocalEventLimit);
    EXPECT_EQ(state.events.front().at, 300);
    EXPECT_EQ(state.events.back().at, 1) << "the first one was dropped";
}

TEST_F(LocalWatcherTest, EmpireSpaceNeedsAPilotInHighOrLowSecAndTheMap) {
    EXPECT_FALSE(any_pilot_in_empire_space()) << "no map, no pilots";
    // Drops any map already loaded, so that the one written next is used.
    reset_universe_map_for_tests();
    test::write_installed_universe(test::MapFixture()
                                       .null_sec(kNull)
                                       .low_sec(kLow)
                                       .high_sec(30000004)
                                       .wormhole(31000001)
                                       .system(31000002, 0.7, 2)
                                       .sql());
    place(kAnn, kNull);
    EXPECT_FALSE(any_pilot_in_empire_space());
    // This system's security of 0.7 would pass for high-sec by the number alone, so the check must
    // also tell wormhole space apart.
    place(kBea, 31000002);
    EXPECT_FALSE(any_pilot_in_empire_space()) << "wormhole space with a security figure";
    place(kCyd, kLow);
    EXPECT_TRUE(any_pilot_in_empire_space());
    {
        // The inner block releases the guard before the check below runs.
        LiveStateGuard state;
        state->pilots[static_cast<int64_t>(kCyd)].online = false;
    }
    EXPECT_FALSE(any_pilot_in_empire_space()) << "an offline pilot isn't anywhere";
    place(kAnn, 30000004);
    EXPECT_TRUE(any_pilot_in_empire_space());

    // Hooks this check into the gank watch for the whole process.
    install_local_watch();
    EXPECT_TRUE(gank_pilot_in_empire_space()) << "the gank watch asks the Local watch";
    reset_live_state_for_tests();
    EXPECT_FALSE(gank_pilot_in_empire_space());
    // An empty function takes the hook out again, and the map goes too, so later tests in this
    // process start without either.
    set_empire_space_check({});
    reset_universe_map_for_tests();
}

}  // namespace
}  // namespace vantrel::app

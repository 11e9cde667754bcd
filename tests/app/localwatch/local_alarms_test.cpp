/*
 * Raises, acknowledges, clears, moves and copies Local alarms in a scripted WatchWorld, then
 * checks the sounds, clipboard, notices, ESI requests and shared watch state that result.
 * raise_local_alarm plays the sound and lists the alarm at once, while a worker does the naming,
 * copying and notifying, so the tests join the workers before they look at those results. They
 * move the clock with world.advance, which lets them stand exactly on either side of a time limit.
 * Alarm ids count up from 1 in each test, and acknowledgements refer to alarms by those ids.
 */
#include "app/localwatch/local_alarms.hpp"

#include "app/localwatch/watch_config.hpp"
#include "base/json_text.hpp"
#include "core/db/db.hpp"
#include "core/db/settings.hpp"
#include "tests/app/localwatch/watch_world.hpp"

#include <boost/json.hpp>
#include <gtest/gtest.h>

namespace vantrel::app {
namespace {

namespace json = boost::json;
using M = MarkKind;

constexpr uint64_t kAnn = 90000001, kBea = 90000002;
// The tests pass a system's name beside its id: kHome goes with X-7OMU and kNext with Y-2.
constexpr uint64_t kHome = 30000001, kNext = 30000002;

class LocalAlarms : public ::testing::Test {
protected:
    void SetUp() override {
        // The reply spells the name "Evil Guy" while the painted list reads "evil guy", so a test
        // can tell whether a text came from ESI or from the picture.
        world.esi.reply("POST", "/universe/ids",
                        test::FakeReply::json(200, R"({"characters":[{"id":91000001,"name":"Evil Guy"}]})"));
    }

    // Ann's Local with her own row and one neutral come in.
    AlarmRaise raise_for(uint64_t pilot, std::string pilot_name, uint64_t system, std::string system_name) {
        // Calling this also installs the recogniser for the painted list. A test that wants other
        // text recognised has to install its own after this call and before the alarm is raised.
        const auto list = test::PaintedList::of({{M::blue, "Bea Pilot"}, {M::none, "evil guy"}});
        world.set_text_recogniser(list);
        AlarmRaise r;
        r.pilot_id = pilot;
        r.pilot_name = std::move(pilot_name);
        r.system_id = system;
        r.system_name = std::move(system_name);
        r.members_before = 1;
        // The counts are everyone in Local, those who aren't blue, two kinds that are both worded
        // as neutral, then orange and red. Here that is 2 in Local with 1 neutral, and with
        // members_before at 1 the texts say "Local 1 → 2 · 1 neutral".
        r.tally = {2, 1, 1, 0, 0, 0};
        r.reading = {list.rows, list.picture, 20, std::nullopt};
        return r;
    }
    void store_config(const Config& c) {
        // ASSERT_TRUE leaves only this helper when it fails; the calling test is marked failed but
        // runs on.
        ASSERT_TRUE(core::setting_set(core::db_path(), kLocalWatchKey, local_watch_config_json(c)));
    }
    // Parsed so that a test can check one field by itself. With no alert open there are no fields
    // to look up, so tests for that case ask current_local_alert().is_null() instead.
    json::value alert() { return json::parse(json_text(current_local_alert())); }

    test::WatchWorld world;
};

TEST_F(LocalAlarms, TheSoundComesAtOnceThenTheWorkerNamesCopiesAndNotifies) {
    raise_local_alarm(raise_for(kAnn, "Ann Pilot", kHome, "X-7OMU"));
    // Checked before join_workers on purpose: the sound must not wait for the name lookup.
    EXPECT_EQ(world.sounds->names(), std::vector<std::string>{"beeps 100"}) << "before the worker has run";
    world.join_workers();

    const auto& asked = world.esi.requests();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].body, R"(["evil guy"])") << "only the member that raised it";
    EXPECT_EQ(world.clipboard(), std::vector<std::string>{"X-7OMU  Evil Guy"}) << "ESI's spelling";
    EXPECT_EQ(world.toasts(), std::vector<std::string>{
                                  "Vantrel · Neutral in X-7OMU | Local 1 → 2: 1 neutral (Ann Pilot). Copied for intel: "
                                  "X-7OMU  Evil Guy"});
    EXPECT_EQ(json_text(current_local_alert()),
              R"({"id":1,"title":"Neutral in X-7OMU","text":"Local 1 → 2 · 1 neutral · Ann Pilot",)"
              R"("report":"X-7OMU  Evil Guy","at":1700000000.0})");
    {
        // The guard has a scope of its own so that it is gone before the calls below read the same
        // state.
        LocalWatchGuard state;
        ASSERT_EQ(state->alarms.size(), 1u);
        EXPECT_EQ(state->alarms[0].names, (std::vector<ResolvedName>{{91000001, "Evil Guy"}}));
        EXPECT_EQ(state->last_sound_at, world.now());
    }
    EXPECT_EQ(local_alerts_for_previews(), (std::vector<std::pair<std::string, std::string>>{{"Ann Pilot", "Neutral in X-7OMU"}}));
    EXPECT_TRUE(alarmed_recently(kAnn));
    EXPECT_FALSE(alarmed_recently(kBea));
    // The limit is exclusive: an alarm exactly 10 s old no longer counts as recent.
    world.advance(10);
    EXPECT_FALSE(alarmed_recently(kAnn)) << "10 s is no longer recent";
}

TEST_F(LocalAlarms, ANameTheScrollbarCrossesIsLookedUpWithoutTheBar) {
    // Built first because raise_for installs its own recogniser, which the next statement then
    // replaces. The reading still holds the rows and picture of the plain list; only the
    // recognised text gains the bar.
    const AlarmRaise r = raise_for(kAnn, "Ann Pilot", kHome, "X-7OMU");
    // The same list with the scrollbar's bar read after the newcomer's name.
    world.set_text_recogniser(test::PaintedList::of({{M::blue, "Bea Pilot"}, {M::none, "evil guy |"}}));
    raise_local_alarm(r);
    world.join_workers();
    const auto& asked = world.esi.requests();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].body, R"(["evil guy"])");
    EXPECT_EQ(world.clipboard(), std::vector<std::string>{"X-7OMU  Evil Guy"});
    LocalWatchGuard state;
    ASSERT_EQ(state->alarms.size(), 1u);
    EXPECT_EQ(state->alarms[0].names, (std::vector<ResolvedName>{{91000001, "Evil Guy"}}));
}

TEST_F(LocalAlarms, ALookoutsAlarmHasItsOwnSoundAndTitleAndCopiesNothingWithoutAClipboard) {
    Config c;
    c.lookout_sound = Sound::chime;
    // Volumes go down to a multiple of 5, so 47 is heard as "chime 45".
    c.lookout_volume = 47;
    c.toast = true;
    store_config(c);
    world.set_clipboard_works(false);
    AlarmRaise r = raise_for(kBea, "Bea Pilot", kHome, "X-7OMU");
    r.lookout = true;
    // One orange and one red: the notice lists both, but the title names only the red. The total
    // of 3 against members_before of 1 gives "Local 1 → 3".
    r.tally = {3, 2, 0, 0, 1, 1};
    raise_local_alarm(std::move(r));
    world.join_workers();
    EXPECT_EQ(world.sounds->names(), std::vector<std::string>{"chime 45"});
    // With the clipboard failing, the notice ends after the pilot's name; the "Copied for intel"
    // part appears only when the line was really copied.
    EXPECT_EQ(world.toasts(),
              std::vector<std::string>{"Vantrel · LOOKOUT · Red in X-7OMU | Local 1 → 3: 1 orange, 1 red (Bea Pilot)."});
    EXPECT_EQ(alert().at("title"), "LOOKOUT · Red in X-7OMU");

    // The workers were joined before this change, so the first alarm's notice was sent under the
    // old setting. The new one applies from the next alarm.
    c.toast = false;
    store_config(c);
    raise_local_alarm(raise_for(kAnn, "Ann Pilot", kNext, "Y-2"));
    world.join_workers();
    EXPECT_EQ(world.toasts().size(), 1u) << "no notice with toast off";
}

// An alarm is replaced only by one of the same pilot in the same system. The first three raises
// differ in pilot or system and get ids 1, 2 and 3; the fourth repeats Ann at home, so 4 takes the
// place of 1.
TEST_F(LocalAlarms, ANewerAlarmReplacesThePilotsAlarmInThatSystemAndOldClearedOnesGo) {
    raise_local_alarm(raise_for(kAnn, "Ann Pilot", kHome, "X-7OMU"));
    raise_local_alarm(raise_for(kBea, "Bea Pilot", kHome, "X-7OMU"));
    raise_local_alarm(raise_for(kAnn, "Ann Pilot", kNext, "Y-2"));
    world.join_workers();
    local_clear(false, kNext);
    world.advance(599);
    raise_local_alarm(raise_for(kAnn, "Ann Pilot", kHome, "X-7OMU"));
    // Takes the guard anew for each call and lets it go before the next raise. The ids are read
    // without joining the workers, so the list has to be right as soon as raise_local_alarm
    // returns.
    auto ids = [] {
        std::vector<uint64_t> out;
        LocalWatchGuard state;
        for (const auto& a : state->alarms) out.push_back(a.id);
        return out;
    };
    EXPECT_EQ(ids(), (std::vector<uint64_t>{2, 3, 4})) << "Ann's first alarm at home replaced; the cleared one still young";
    // Alarm 3 was cleared 599 s before the last raise and is 600 s past its clearing now. The new
    // alarm is Bea's, so it can't have replaced Ann's alarm 3: only age removes it. Alarm 2 is
    // just as old but was never cleared, and stays.
    world.advance(1);
    raise_local_alarm(raise_for(kBea, "Bea Pilot", kNext, "Y-2"));
    EXPECT_EQ(ids(), (std::vector<uint64_t>{2, 4, 5})) << "cleared 600 s ago: dropped";
}

TEST_F(LocalAlarms, AnAlarmRaisedWhileQuietIsRecordedSilently) {
    quiet_local_alerts(10);
    // Going quiet stops the sound, which the player records as "stop". Clearing that record leaves
    // the later check to see only what the raise itself plays.
    world.sounds->clear();
    world.advance(30);
    raise_local_alarm(raise_for(kAnn, "Ann Pilot", kHome, "X-7OMU"));
    world.join_workers();
    EXPECT_TRUE(world.sounds->heard().empty());
    EXPECT_TRUE(world.clipboard().empty());
    EXPECT_TRUE(world.toasts().empty());
    EXPECT_TRUE(current_local_alert().is_null());
    LocalWatchGuard state;
    ASSERT_EQ(state->alarms.size(), 1u);
    EXPECT_TRUE(state->alarms[0].silent);
    EXPECT_EQ(state->alarms[0].report, "X-7OMU  Evil Guy") << "the worker still names it";
    // A silent alarm still sets the time of the last sound, though nothing was played.
    EXPECT_EQ(state->last_sound_at, world.now());
}

// The worker reads the newcomer's name, finds that it is the pilot's own, removes the alarm and
// stops the sound that had already started. No name goes to ESI and nothing is copied. The same
// raise marked as a test is kept, since a test alarm has to show even when no stranger is there.
TEST_F(LocalAlarms, TheOwnRowAsTheOnlyNewcomerTakesTheAlarmBack) {
    // Ann has no standing icon on her own row, which was the one that came in.
    const auto list = test::PaintedList::of({{M::blue, "Bea Pilot"}, {M::none, "Ann Pilot"}});
    world.set_text_recogniser(list);
    AlarmRaise r;
    r.pilot_id = kAnn;
    r.pilot_name = "Ann Pilot";
    r.system_id = kHome;
    r.system_name = "X-7OMU";
    r.members_before = 1;
    r.tally = {2, 1, 1, 0, 0, 0};
    r.reading = {list.rows, list.picture, 500, std::nullopt};   // the name column past the edge reads from the last column
    raise_local_alarm(r);
    world.join_workers();
    EXPECT_TRUE(current_local_alert().is_null());
    EXPECT_TRUE(LocalWatchGuard()->alarms.empty());
    EXPECT_EQ(world.sounds->names(), (std::vector<std::string>{"beeps 100", "stop"}));
    EXPECT_EQ(own_mark(kAnn), MarkKind::none);
    EXPECT_TRUE(world.clipboard().empty());
    EXPECT_EQ(world.esi.requests().size(), 0u);
    const auto logs = world.env.log_lines();
    EXPECT_NE(std::ranges::find(logs, "INFO vantrel::localwatch: local watch: alarm on Ann Pilot was their own row "
                                      "(no standing): taken back"),
              logs.end());

    r.test = true;
    raise_local_alarm(r);
    world.join_workers();
    ASSERT_FALSE(current_local_alert().is_null()) << "a test alarm stays";
    EXPECT_EQ(alert().at("title"), "TEST · Neutral in X-7OMU");
    EXPECT_EQ(LocalWatchGuard()->alarms[0].tally, r.tally) << "a test alarm keeps its raise-time counts";
}

// The alert shows the newest open alarm and counts the others, with "alarm" or "alarms" to match.
// Acknowledging moves it on to the next newest, and the sound stops once none is open.
TEST_F(LocalAlarms, TheAlertCountsTheOtherOpenAlarms) {
    raise_local_alarm(raise_for(kAnn, "Ann Pilot", kHome, "X-7OMU"));
    raise_local_alarm(raise_for(kBea, "Bea Pilot", kHome, "X-7OMU"));
    world.join_workers();
    EXPECT_EQ(alert().at("text"), "Local 1 → 2 · 1 neutral · Bea Pilot · 1 more alarm after this");
    raise_local_alarm(raise_for(kAnn, "Ann Pilot", kNext, "Y-2"));
    world.join_workers();
    EXPECT_EQ(alert().at("text"), "Local 1 → 2 · 1 neutral · Ann Pilot · 2 more alarms after this");
    EXPECT_EQ(alert().at("id"), 3);

    world.sounds->clear();
    ack_local_alert(99);
    EXPECT_EQ(alert().at("id"), 3) << "an id that is gone silences nothing";
    EXPECT_TRUE(world.sounds->heard().empty()) << "alarms still open: the sound goes on";
    // No id means the newest open alarm, here 3, which leaves 2 on show.
    ack_local_alert(std::nullopt);
    EXPECT_EQ(alert().at("id"), 2) << "the newest open one was acknowledged";
    // Alarm 1 is acknowledged while 2 is still open, so only the second of these two calls stops
    // the sound. That is why a single "stop" is expected.
    ack_local_alert(1);
    ack_local_alert(2);
    EXPECT_TRUE(current_local_alert().is_null());
    EXPECT_EQ(world.sounds->names(), std::vector<std::string>{"stop"});
    ack_local_alert(12345);
    EXPECT_EQ(world.sounds->names(), (std::vector<std::string>{"stop", "stop"})) << "none open: stopped anyway";
}

// Ids are 1 for Ann at home, 2 for Bea's test alarm at home and 3 for Ann in the next system. A
// test alarm outlives a clear until it is 60 s old, so that an ordinary clear reading doesn't end
// it before it is seen.
TEST_F(LocalAlarms, LocalClearEndsEveryAlarmOfTheSystemButAYoungTest) {
    raise_local_alarm(raise_for(kAnn, "Ann Pilot", kHome, "X-7OMU"));
    AlarmRaise test_alarm = raise_for(kBea, "Bea Pilot", kHome, "X-7OMU");
    test_alarm.test = true;
    raise_local_alarm(std::move(test_alarm));
    raise_local_alarm(raise_for(kAnn, "Ann Pilot", kNext, "Y-2"));
    world.join_workers();
    world.forget_outputs();

    world.advance(59);
    // Ends alarm 1 only: the test alarm is 59 s old, and alarm 3 belongs to another system.
    local_clear(true, kHome);
    EXPECT_EQ(world.toasts(), std::vector<std::string>{"Vantrel · Local clear | No hostiles left in X-7OMU."});
    EXPECT_TRUE(world.sounds->heard().empty()) << "two alarms still open";
    EXPECT_EQ(alert().at("id"), 3);
    local_clear(true, kNext);
    EXPECT_EQ(alert().at("title"), "TEST · Neutral in X-7OMU") << "the test alarm is 59 s old";
    // At exactly 60 s the test alarm is cleared like the others. It is the last open one, so the
    // sound stops, and its notice is the third.
    world.advance(1);
    local_clear(true, kHome);
    EXPECT_TRUE(current_local_alert().is_null());
    EXPECT_EQ(world.sounds->names(), std::vector<std::string>{"stop"});
    EXPECT_EQ(world.toasts().size(), 3u);
    local_clear(true, kHome);
    EXPECT_EQ(world.toasts().size(), 3u) << "nothing left to clear: no notice";

    raise_local_alarm(raise_for(kAnn, "Ann Pilot", kHome, "X-7OMU"));
    world.join_workers();
    // Counted after the raise has sent its own notice, so the comparison below covers the clear
    // alone.
    const size_t before = world.toasts().size();
    quiet_local_alerts(10);
    local_clear(true, kHome);
    EXPECT_EQ(world.toasts().size(), before) << "quiet: no notice";
    EXPECT_TRUE(LocalWatchGuard()->alarms.back().cleared);
}

TEST_F(LocalAlarms, AJumpMovesTheAlarmAndCopiesOnlyAnOpenOnesLine) {
    AlarmRaise r = raise_for(kAnn, "Ann Pilot", kHome, "X-7OMU");
    r.jump_suspect = true;
    raise_local_alarm(r);
    world.join_workers();
    world.forget_outputs();

    // An alarm can still move at exactly 15 s. The age runs from the raise and not from the last
    // move, so one more second, 16 s in all, is too late even though the alarm had just been
    // moved.
    world.advance(15);
    jump_repoint(kAnn, kNext, "Y-2");
    EXPECT_EQ(world.clipboard(), std::vector<std::string>{"Y-2  Evil Guy"});
    {
        LocalWatchGuard state;
        EXPECT_EQ(state->alarms[0].system_id, kNext);
        EXPECT_EQ(state->alarms[0].report, "Y-2  Evil Guy");
    }
    jump_repoint(kAnn, kNext, "Y-2");
    EXPECT_EQ(world.clipboard().size(), 1u) << "already in that system";

    // Acknowledged, then moved: the player's clipboard is left alone.
    ack_local_alert(std::nullopt);
    jump_repoint(kAnn, kHome, "X-7OMU");
    EXPECT_EQ(world.clipboard().size(), 1u);
    EXPECT_EQ(LocalWatchGuard()->alarms[0].report, "X-7OMU  Evil Guy") << "moved all the same";

    world.advance(1);
    jump_repoint(kAnn, kNext, "Y-2");
    EXPECT_EQ(LocalWatchGuard()->alarms[0].system_id, kHome) << "16 s after the raise: left where it is";
    // Bea has no alarm, so her jump must leave Ann's where it is.
    jump_repoint(kBea, kNext, "Y-2");
    EXPECT_EQ(LocalWatchGuard()->alarms[0].system_id, kHome);
}

TEST_F(LocalAlarms, CopyTakesTheNewestOpenAlarmAndBringsItsClientForward) {
    EXPECT_EQ(copy_intel_line().error().text, kNoIntelLineText);
    // Bea's client is minimised, and copying her line is still expected to give it the focus.
    world.set_clients({{"Ann Pilot", 0x500001, 11, false}, {"Bea Pilot", 0x500002, 12, true}});
    raise_local_alarm(raise_for(kAnn, "Ann Pilot", kHome, "X-7OMU"));
    raise_local_alarm(raise_for(kBea, "Bea Pilot", kNext, "Y-2"));
    world.join_workers();
    world.forget_outputs();

    EXPECT_EQ(copy_intel_line().value(), "Y-2  Evil Guy");
    EXPECT_EQ(world.clipboard(), std::vector<std::string>{"Y-2  Evil Guy"});
    EXPECT_EQ(world.focused(), std::vector<X11Window>{0x500002});
    ack_local_alert(2);
    EXPECT_EQ(copy_intel_line().value(), "X-7OMU  Evil Guy");
    // With both acknowledged the newest alarm, 2, is used again. The three copies so far gave
    // three focus calls, the number that must not grow once the clients are gone.
    ack_local_alert(1);
    EXPECT_EQ(copy_intel_line().value(), "Y-2  Evil Guy") << "none open: the newest of all";
    world.set_clients({});
    EXPECT_TRUE(copy_intel_line());
    EXPECT_EQ(world.focused().size(), 3u) << "no window, no focus";
    world.set_clipboard_works(false);
    EXPECT_EQ(copy_intel_line().error().text, kCouldntCopyText);
}

TEST_F(LocalAlarms, QuietSilencesEverythingUntilListeningAgain) {
    raise_local_alarm(raise_for(kAnn, "Ann Pilot", kHome, "X-7OMU"));
    world.join_workers();
    quiet_local_alerts(10);
    // The argument is in minutes: 10 gives a quiet time that ends 600 s from now.
    EXPECT_EQ(local_watch_quiet_until(), world.now() + 600);
    EXPECT_TRUE(current_local_alert().is_null());
    EXPECT_EQ(world.sounds->names().back(), "stop");
    unquiet_local_alerts();
    EXPECT_EQ(local_watch_quiet_until(), 0);
    EXPECT_TRUE(current_local_alert().is_null()) << "the alarms stay silent";
}

TEST_F(LocalAlarms, EachVolumeStepIsMadeOnceAndPlayedFromWhereItIs) {
    struct Case {
        uint8_t volume;
        std::string heard;
    };
    // Steps of 5 are taken downwards, so 4 plays as 0 and 7 as 5, and anything above 100 is held
    // at 100. Volume 0 still reaches the player, as a sound of step 0.
    const Case cases[] = {{0, "siren 0"}, {4, "siren 0"}, {7, "siren 5"}, {100, "siren 100"}, {255, "siren 100"}};
    for (const auto& c : cases) play_sound(Sound::siren, c.volume);
    std::vector<std::string> want;
    for (const auto& c : cases) want.push_back(c.heard);
    EXPECT_EQ(world.sounds->names(), want);
    const auto heard = world.sounds->heard();
    // Compares the pointers, not the bytes: volumes 0 and 4 must share the very same sound data,
    // not two equal copies.
    EXPECT_EQ(heard[0].get(), heard[1].get()) << "one cached entry per step";
    EXPECT_EQ(*heard[2], domain::localwatch::alarm_sound_wav(Sound::siren, 5));
    stop_alarm_sound();
    EXPECT_EQ(world.sounds->names().back(), "stop");
}

}  // namespace
}  // namespace vantrel::app

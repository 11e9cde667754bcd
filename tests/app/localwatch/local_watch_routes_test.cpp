// The alarm routes over real sockets, with the watch's state set up in this
// process: the exact JSON and redirects each answers.
#include "app/localwatch/local_watch_routes.hpp"

#include "app/localwatch/local_alarms.hpp"
#include "app/localwatch/watch_config.hpp"
#include "core/db/db.hpp"
#include "core/db/settings.hpp"
#include "tests/app/localwatch/watch_world.hpp"
#include "tests/support/raw_settings.hpp"
#include "tests/support/served_router.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vantrel::app {
namespace {

// The ack post is answered with 415 when it comes as text/plain, so post() sends this type.
constexpr std::string_view kForm = "application/x-www-form-urlencoded";

// Members are destroyed in reverse order of declaration, so the server goes before the world it
// answers from.
class LocalWatchRoutes : public ::testing::Test {
protected:
    // The router is filled before it is moved into the server. `screens` ends with this call, so a
    // handler that kept a reference to it would dangle.
    void SetUp() override {
        Router router;
        ScreenTable screens;
        add_local_watch_routes(router, screens);
        server = std::make_unique<test::ServedRouter>(std::move(router));
        ASSERT_TRUE(server->listening());
    }
    // A missing answer becomes a text that no expected JSON equals, so the caller's comparison
    // fails without touching an empty optional. The checks are EXPECT because ASSERT can't be used
    // in a function that returns a value. Redirects and refusals go through server->post directly,
    // since they are not 200 with JSON.
    std::string body_of(std::optional<test::RawResponse> r) {
        if (!r) return "(no answer)";
        EXPECT_EQ(r->status, 200) << r->body;
        EXPECT_EQ(r->header("content-type"), "application/json") << r->body;
        return r->body;
    }
    std::string get(std::string_view path) { return body_of(server->get(path)); }
    std::string post(std::string_view path, std::string_view body = {}) { return body_of(server->post(path, kForm, body)); }
    // Puts an alarm straight into the shared state, without a watcher pass. The guard ends on
    // return, before the test sends its next request.
    uint64_t alarm(std::string pilot, std::string report) {
        LocalWatchGuard state;
        LocalAlarm a;
        a.pilot_name = std::move(pilot);
        a.system_name = "X-7OMU";
        a.report = std::move(report);
        // Together with members_before this gives "Local 1 → 2 · 1 neutral" in the state test: 1
        // member before, 2 now.
        a.tally = {2, 1, 1, 0, 0, 0};
        a.members_before = 1;
        // A quarter second is exact in binary, so the JSON can be compared as the text
        // 1700000000.25.
        a.raised_at = 1'700'000'000.25;
        // Incremented before use, so the first alarm gets id 1, and appended below, so the newest
        // alarm is last.
        a.id = ++state->last_alarm_id;
        state->alarms.push_back(a);
        return a.id;
    }
    // The flags come in the order the alarms were raised: index 0 is the alarm with id 1.
    std::vector<bool> silent() {
        std::vector<bool> out;
        LocalWatchGuard state;
        for (const auto& a : state->alarms) out.push_back(a.silent);
        return out;
    }

    test::WatchWorld world;
    std::unique_ptr<test::ServedRouter> server;
};

TEST_F(LocalWatchRoutes, StateGivesTheNewestOpenAlarmAndTheQuietMinutesLeft) {
    EXPECT_EQ(get("/localwatch/state"), R"({"alarm":null,"quiet_min":0})");
    alarm("Ann Pilot", "X-7OMU +1");
    EXPECT_EQ(get("/localwatch/state"),
              R"({"alarm":{"id":1,"title":"Neutral in X-7OMU","text":"Local 1 → 2 · 1 neutral · Ann Pilot",)"
              R"("report":"X-7OMU +1","at":1700000000.25},"quiet_min":0})");

    // Quiet also settles the alarm that is open: it stays null below even after the ten minutes
    // have run out.
    EXPECT_EQ(post("/localwatch/quiet"), R"({"message":"Local watch is quiet for 10 minutes.","ok":true})");
    EXPECT_EQ(get("/localwatch/state"), R"({"alarm":null,"quiet_min":10})");
    // 570 of the 600 seconds are gone. The 30 left are half a minute, which rounds up to 1.
    world.advance(9 * 60 + 30);
    EXPECT_EQ(get("/localwatch/state"), R"({"alarm":null,"quiet_min":1})");
    world.advance(30);
    EXPECT_EQ(get("/localwatch/state"), R"({"alarm":null,"quiet_min":0})") << "the quiet time has ended";
    EXPECT_EQ(post("/localwatch/unquiet"), R"({"message":"Local watch is listening again.","ok":true})");
    EXPECT_EQ(local_watch_quiet_until(), 0);

    struct Case {
        double left;
        uint32_t minutes;
    };
    // Part minutes round up: 570 s is 9.5 minutes and gives 10, and 0.001 s still gives 1. Time
    // already past and NaN give 0. Values too large for the result stop at UINT32_MAX, because
    // converting an out-of-range double to an integer is undefined in C++.
    const Case cases[] = {{0, 0},   {-5, 0},  {0.001, 1}, {60, 1}, {60.5, 2}, {570, 10}, {600, 10},
                          {1e300, UINT32_MAX}, {std::nan(""), 0}, {std::numeric_limits<double>::infinity(), UINT32_MAX}};
    for (const auto& c : cases) EXPECT_EQ(quiet_minutes_left(1000 + c.left, 1000), c.minutes) << c.left;
}

TEST_F(LocalWatchRoutes, AckTakesANumberElseTheNewestOpenAlarm) {
    for (int i = 0; i < 4; ++i) alarm("Ann Pilot", "X-7OMU +1");
    const std::string got_it = R"({"message":"Got it.","ok":true})";
    // The plus must be sent as %2B, since a bare plus in form data stands for a space.
    EXPECT_EQ(post("/localwatch/ack", "id=%2B2"), got_it);
    EXPECT_EQ(silent(), (std::vector<bool>{false, true, false, false})) << "\"+2\"";
    // Falls back to the newest alarm that is still open, here id 4.
    EXPECT_EQ(post("/localwatch/ack", "id=-3"), got_it);
    EXPECT_EQ(silent(), (std::vector<bool>{false, true, false, true})) << "not a number: the newest open one";
    // The first id is no number, so the newest open alarm is taken. Id 4 is already silent, which
    // leaves 3; the valid id=1 behind it is not looked at.
    EXPECT_EQ(post("/localwatch/ack", "id=abc&id=1"), got_it);
    EXPECT_EQ(silent(), (std::vector<bool>{false, true, true, true})) << "only the first id counts";
    // A proper number that matches no alarm does not fall back to the newest one, yet the answer
    // is the same.
    EXPECT_EQ(post("/localwatch/ack", "id=99"), got_it);
    EXPECT_EQ(silent(), (std::vector<bool>{false, true, true, true})) << "an alarm that no longer exists";
    EXPECT_TRUE(world.sounds->heard().empty()) << "one is still open";
    // This is 2^64, one more than a uint64_t holds. It counts as no number, so the last open
    // alarm, id 1, is silenced, and only then is the sound stopped.
    EXPECT_EQ(post("/localwatch/ack", "id=18446744073709551616"), got_it) << "past 64 bits: no number";
    EXPECT_EQ(silent(), (std::vector<bool>{true, true, true, true}));
    EXPECT_EQ(world.sounds->names(), std::vector<std::string>{"stop"});

    const auto refused = server->post("/localwatch/ack", "text/plain", "id=1");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 415);
}

TEST_F(LocalWatchRoutes, CopyAnswersWithTheLineOrWhyNot) {
    EXPECT_EQ(post("/localwatch/copy"), R"({"message":"No intel line yet.","ok":false})");
    // The client's name matches the alarm's pilot, so copying also brings that pilot's window,
    // 0x700, to the front.
    world.set_clients({{"Ann Pilot", 0x700, 1, false}});
    // The two spaces must come through unchanged in both the message and the clipboard.
    alarm("Ann Pilot", "X-7OMU  Evil Guy");
    EXPECT_EQ(post("/localwatch/copy"),
              R"({"message":"Copied: X-7OMU  Evil Guy. Paste it in your intel channel.","ok":true})");
    EXPECT_EQ(world.clipboard(), std::vector<std::string>{"X-7OMU  Evil Guy"});
    EXPECT_EQ(world.focused(), std::vector<X11Window>{0x700});
    world.set_clipboard_works(false);
    EXPECT_EQ(post("/localwatch/copy"), R"({"message":"Couldn't copy.","ok":false})");
}

// Sound and volume fall back to the stored record separately, so a bad value in one field leaves
// the other in force.
TEST_F(LocalWatchRoutes, TestPlaysTheNamedSoundAtTheGivenVolumeElseTheStoredOnes) {
    Config stored;
    stored.sound = Sound::klaxon;
    stored.volume = 35;
    ASSERT_TRUE(core::setting_set(core::db_path(), kLocalWatchKey, local_watch_config_json(stored)));
    struct Case {
        std::string body, heard;
    };
    // Names are case-sensitive, so PULSE gives the stored klaxon while its volume of 80 still
    // counts. A volume of 150 is cut to 100, but 300 and "loud" give the stored 35. A volume of 7
    // goes to the nearest step of 5, and the first of two sounds wins.
    const Case cases[] = {
        {"sound=pulse", "pulse 35"},
        {"sound=PULSE&volume=80", "klaxon 80"},
        {"sound=siren&volume=300", "siren 35"},
        {"sound=siren&volume=loud", "siren 35"},
        {"sound=siren&volume=150", "siren 100"},
        {"sound=siren&volume=%2B55", "siren 55"},
        {"volume=7&sound=chime&sound=pulse", "chime 5"},
        {"", "klaxon 35"},
    };
    for (const auto& c : cases) {
        // Emptied for each case, so the list compared below holds one sound.
        world.sounds->clear();
        EXPECT_EQ(post("/localwatch/test", c.body), R"({"message":"That's the alarm.","ok":true})");
        EXPECT_EQ(world.sounds->names(), std::vector<std::string>{c.heard}) << c.body;
    }
}

TEST_F(LocalWatchRoutes, SettingsGoBackToTheGankWatchWithANote) {
    const auto saved = server->post("/localwatch/settings", kForm,
                                    "sound=siren&volume=40&repeat_secs=0&toast=1&lookout=9000001&lookout=abc");
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->status, 303);
    EXPECT_EQ(saved->header("location"), "/gankers?note=Local%20watch%20settings%20saved.");
    // The post stands for the whole form: a checkbox that isn't sent is stored as false, while the
    // lookout sound and volume, also not sent, get klaxon and 100. The lookout "abc" is dropped
    // and the numeric one kept.
    EXPECT_EQ(test::raw_setting(kLocalWatchKey),
              R"({"clear_toast":false,"hostile":{"grey":false,"none":false,"orange":false,"red":false},)"
              R"("lookout_sound":"klaxon","lookout_volume":100,"lookouts":[9000001],"repeat_secs":0,)"
              R"("rules":{"any_change":false,"change_while_hostile":false},"sound":"siren","toast":true,)"
              R"("try_model":false,"volume":40})");

    // From here to the end of the test the save fails. The answer is still a redirect, with the
    // database's error in the note and bad=1 added.
    test::BrokenSettingsTable broken;
    const auto failed = server->post("/localwatch/settings", kForm, "sound=chime");
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->status, 303);
    EXPECT_EQ(failed->header("location"), "/gankers?note=Not%20saved%3A%20no%20such%20table%3A%20settings&bad=1");
}

}  // namespace
}  // namespace vantrel::app

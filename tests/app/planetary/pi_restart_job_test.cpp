/*
 * Tests the reminders for planetary extractors that are about to stop or have stopped, at two
 * levels. PiRestartPass saves a state, calls pi_restart_pass with a recording callback and a fixed
 * clock, then checks both the notices and the state written back. PiRestartJob goes through the
 * job table and run_job on virtual time, with a shell script in place of the desktop's notice
 * program. What links one pass to the next is the stored mark per colony, which holds the stop
 * time it was made for and the stage already told.
 */
#include "app/planetary/pi_restart_job.hpp"

#include "app/bin/wiring.hpp"
#include "app/planetary/pi_state.hpp"
#include "platform/toast.hpp"
#include "tests/support/fake_page_clock.hpp"
#include "tests/support/log_capture.hpp"
#include "tests/support/raw_settings.hpp"
#include "tests/support/temp_home.hpp"
#include "tests/support/virtual_job_timer.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace vantrel::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::put_raw_setting;
using test::raw_setting;

constexpr double kNow = 1'700'000'000.0;

// All three strings count in a comparison, so a notice with the right text and the wrong sound
// still fails.
struct Notice {
    std::string title, body, sound;
    bool operator==(const Notice&) const = default;
};
// Leaves out the sound: if two notices print alike in a failure message, that is where they
// differ.
std::ostream& operator<<(std::ostream& os, const Notice& n) { return os << n.title << " | " << n.body; }

// The members are set up in order: the temporary home and the clock exist before any state is
// saved, and shown exists before the callback that fills it.
class PiRestartPass : public ::testing::Test {
protected:
    test::TempHome home;
    test::FakePageClock clock{kNow};
    std::vector<Notice> shown;
    // Copies the text, because the views need not outlive the call.
    NoticeShow recorder = [this](std::string_view t, std::string_view b, std::string_view s) {
        shown.push_back({std::string(t), std::string(b), std::string(s)});
    };

    // Fills in what these tests don't vary. A colony without first_stop gets neither a notice nor
    // a mark.
    static Colony colony(int64_t pilot_id, std::string pilot, int64_t planet_id, std::string planet,
                         std::optional<double> first_stop) {
        return Colony{pilot_id, std::move(pilot), planet_id, std::move(planet), 2, first_stop, std::nullopt};
    }
};

// Used for "due" and "stopped" notices alike, as both are expected with the same reminder sound.
Notice due(std::string title, std::string body) {
    return {std::move(title), std::move(body), std::string(platform::kToastReminderSound)};
}

// Stages are 0 for nothing told, 1 for the due notice and 2 for the stopped one. A mark silences a
// notice only while its stop time equals the colony's: a mark at -50 with a stop now at 600 means
// the extractors were restarted, so the due notice is given again.
TEST_F(PiRestartPass, EachStopTimeGivesOneNoticeBeforeAndOneAfter) {
    constexpr double kHour = 3600;
    struct Case {
        std::string name;
        double remaining;                // first_stop - now
        std::optional<Toasted> mark;     // by first_stop - now, stage
        std::optional<std::string> lead; // the "pi" setting's restart_lead_hours as JSON
        std::vector<Notice> want;
        uint8_t stage_after;
    };
    const Notice due_10{due("PI restart due: 1 colony", "Extractors stop: Ann Jita IV in 10 min.")};
    const Notice stopped{due("PI stopped: 1 colony", "Restart the extractors: Ann Jita IV.")};
    // Rows sit on each side of a limit. A stop exactly now counts as stopped, and one exactly 6 h
    // ahead is already due. Time left drops the minutes once days are shown: 72 h less a minute
    // reads "2 d 23 h". The lead "10" as text must not be read as ten hours, or 6 h and 1 min
    // would give a notice.
    const Case cases[] = {
        {"due, no mark", 600, std::nullopt, std::nullopt, {due_10}, 1},
        {"due, already told", 600, Toasted{600, 1}, std::nullopt, {}, 1},
        {"due, restarted since the mark", 600, Toasted{-50, 2}, std::nullopt, {due_10}, 1},
        {"stopped, no mark", -1, std::nullopt, std::nullopt, {stopped}, 2},
        {"stopped the moment it is now", 0, std::nullopt, std::nullopt, {stopped}, 2},
        {"stopped after the due notice", -1, Toasted{-1, 1}, std::nullopt, {stopped}, 2},
        {"stopped, already told", -1, Toasted{-1, 2}, std::nullopt, {}, 2},
        {"beyond the default lead", 6 * kHour + 1, std::nullopt, std::nullopt, {}, 0},
        {"at the default lead", 6 * kHour, std::nullopt, std::nullopt,
         {due("PI restart due: 1 colony", "Extractors stop: Ann Jita IV in 6 h.")}, 1},
        {"lead 100 h is held at 72 h", 72 * kHour - 60, std::nullopt, "100",
         {due("PI restart due: 1 colony", "Extractors stop: Ann Jita IV in 2 d 23 h.")}, 1},
        {"lead 100 h, past 72 h", 72 * kHour + 60, std::nullopt, "100", {}, 0},
        {"lead 0.5 h", 1700, std::nullopt, "0.5",
         {due("PI restart due: 1 colony", "Extractors stop: Ann Jita IV in 28 min.")}, 1},
        {"lead 0.5 h, past it", 1900, std::nullopt, "0.5", {}, 0},
        {"lead -3 h is the default", 6 * kHour - 60, std::nullopt, "-3",
         {due("PI restart due: 1 colony", "Extractors stop: Ann Jita IV in 5 h 59 min.")}, 1},
        {"lead -3 h, past the default", 6 * kHour + 60, std::nullopt, "-3", {}, 0},
        {"lead as text is the default", 6 * kHour + 60, std::nullopt, R"("10")", {}, 0},
    };
    for (const Case& c : cases) {
        shown.clear();
        RestartState state{{colony(9, "Ann", 40, "Jita IV", kNow + c.remaining)}, 5, {}};
        // Marks are keyed by pilot id and planet id, so colony(9, ..., 40, ...) is found under
        // "9:40".
        if (c.mark) state.toasted["9:40"] = Toasted{kNow + c.mark->first_stop, c.mark->stage};
        pi_restart_state_save(state);
        // Written on every round, with "{}" when the row has no lead, so that the lead of an
        // earlier row can't carry over.
        put_raw_setting("pi", c.lead ? fmt::format(R"({{"restart_lead_hours":{}}})", *c.lead) : "{}");
        pi_restart_pass(recorder);
        EXPECT_EQ(shown, c.want) << c.name;
        const RestartState after = pi_restart_state_load();
        EXPECT_EQ(after.colonies, state.colonies) << c.name;
        // The mark is written even when nothing was shown: a colony beyond the lead gets stage 0
        // with its current stop time.
        EXPECT_EQ(after.toasted, (domain::ToastedMap{{"9:40", Toasted{kNow + c.remaining, c.stage_after}}})) << c.name;
    }
}

TEST_F(PiRestartPass, StoppedColoniesComeFirstAndTheListsArePlural) {
    // Within a notice the colonies keep their stored order: Bo, stopped 30 s ago, comes before Di,
    // stopped 4000 s ago. Ann's 90 s are rounded up to 2 min, and Ed, three days ahead, is past
    // the default lead.
    pi_restart_state_save(RestartState{{colony(1, "Ann", 10, "Amarr I", kNow + 90),
                                        colony(2, "Bo", 20, "Dodixie II", kNow - 30),
                                        colony(3, "Cy", 30, "Rens III", std::nullopt),
                                        colony(4, "Di", 40, "Hek IV", kNow - 4000),
                                        colony(5, "Ed", 50, "Jita V", kNow + 3 * 86400)},
                                       0,
                                       {{"7:70", Toasted{kNow, 1}}}});
    pi_restart_pass(recorder);
    EXPECT_EQ(shown, (std::vector<Notice>{
                         due("PI stopped: 2 colonies", "Restart the extractors: Bo Dodixie II, Di Hek IV."),
                         due("PI restart due: 1 colony", "Extractors stop: Ann Amarr I in 2 min."),
                     }));
    // Marks follow the colonies with a stop time; the vanished colony's mark is gone.
    EXPECT_EQ(pi_restart_state_load().toasted, (domain::ToastedMap{{"1:10", Toasted{kNow + 90, 1}},
                                                                   {"2:20", Toasted{kNow - 30, 2}},
                                                                   {"4:40", Toasted{kNow - 4000, 2}},
                                                                   {"5:50", Toasted{kNow + 3 * 86400, 0}}}));
}

// Covers an empty object, an empty list, broken JSON, a repeated key and a colony without its
// fields. Each must stay character for character as it was, with nothing logged, so a pass can't
// overwrite a state it couldn't read.
TEST_F(PiRestartPass, AStateWithNothingInItOrThatDoesNotReadIsLeftAlone) {
    test::LogCapture log;
    for (std::string_view stored : {"{}", R"({"colonies":[],"read_at":3})", "{broken", R"({"read_at":1,"read_at":1})",
                                    R"({"colonies":[{"pilot":"Ann"}],"toasted":{"1:1":{"first_stop":1,"stage":2}}})"}) {
        put_raw_setting("pi_restart_state", stored);
        pi_restart_pass(recorder);
        EXPECT_TRUE(shown.empty()) << stored;
        EXPECT_EQ(raw_setting("pi_restart_state"), std::string(stored)) << stored;
    }
    EXPECT_TRUE(log.lines().empty());

    // Marks without colonies are saved away.
    put_raw_setting("pi_restart_state", R"({"toasted":{"1:1":{"first_stop":1,"stage":2}}})");
    pi_restart_pass(recorder);
    EXPECT_EQ(raw_setting("pi_restart_state"), R"({"colonies":[],"read_at":0.0,"toasted":{}})");
}

TEST_F(PiRestartPass, AFailedReadShowsNothingAndSavesNothing) {
    // With working reads this would give a stopped notice and move the mark to stage 2, so silence
    // here is due to the failed read.
    const RestartState state{{colony(1, "Ann", 10, "Amarr I", kNow - 1)}, 0, {{"1:10", Toasted{kNow - 1, 1}}}};
    pi_restart_state_save(state);
    const auto stored = raw_setting("pi_restart_state");
    {
        test::SettingReadsFail reads_fail;
        pi_restart_pass(recorder);
    }
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(raw_setting("pi_restart_state"), stored);
}

// Showing is tried once per stop: the marks move on although both calls threw, so the next pass
// won't repeat them. The first exception must not keep the second notice from being tried.
TEST_F(PiRestartPass, AFailingNoticeStillSavesTheMarks) {
    pi_restart_state_save(RestartState{{colony(1, "Ann", 10, "Amarr I", kNow - 1), colony(2, "Bo", 20, "Hek I", kNow + 60)}, 0, {}});
    int calls = 0;
    pi_restart_pass([&](std::string_view, std::string_view, std::string_view) {
        ++calls;
        throw std::runtime_error("no desktop");
    });
    EXPECT_EQ(calls, 2) << "the due notice is still tried";
    EXPECT_EQ(pi_restart_state_load().toasted,
              (domain::ToastedMap{{"1:10", Toasted{kNow - 1, 2}}, {"2:20", Toasted{kNow + 60, 1}}}));
}

TEST_F(PiRestartPass, AClockBefore1970CountsAsZero) {
    // With the time taken as 0, a stop at 600 is 10 min away. Using -5000 as it is would make it
    // 5600 s, over an hour and a half.
    clock.set_now(-5000);
    pi_restart_state_save(RestartState{{colony(1, "Ann", 10, "Amarr I", 600)}, 0, {}});
    pi_restart_pass(recorder);
    EXPECT_EQ(shown, (std::vector<Notice>{due("PI restart due: 1 colony", "Extractors stop: Ann Amarr I in 10 min.")}));
}

// The job as the server runs it: the real job table and dispatcher, and the
// desktop's notice program replaced by a recording one on PATH.
class PiRestartJob : public ::testing::Test {
protected:
    test::TempHome home;
    test::FakePageClock clock{kNow};
    fs::path bin = home.root() / "bin";
    test::VirtualJobTimer timer{job_table.size()};
    // Guards runs while jobs may be working on other threads. The tests read runs without it,
    // after runner.stop().
    std::mutex mu;
    std::vector<int64_t> runs;

    void SetUp() override {
        fs::create_directories(bin);
        // The script writes its arguments one per line to rec.<its process id>, so each notice
        // gets its own file. The stream is a temporary and closes at the end of the statement,
        // before the script is made executable and run.
        std::ofstream(bin / platform::kNotifyProgram)
            << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$(dirname \"$0\")/rec.$$\"\n";
        fs::permissions(bin / platform::kNotifyProgram, fs::perms::owner_all);
        const char* path = std::getenv("PATH");
        // Our directory goes first so that the script is found before any real notice program. The
        // old PATH stays behind it because the script itself calls dirname.
        home.set_env("PATH", fmt::format("{}:{}", bin.string(), path ? path : "/usr/bin:/bin"));
    }
    // run_jobs_for has normally halted the timer already, so halt() must accept a second call.
    void TearDown() override { timer.halt(); }

    // Runs the pi-restart job through run_job for `seconds` of virtual time; the
    // other jobs only wait.
    void run_jobs_for(int64_t seconds) {
        JobRunner runner(job_table, timer, [this](std::string_view id) {
            if (id != "pi-restart") return;
            {
                // Held just for the push; run_job runs outside the lock.
                std::scoped_lock lock(mu);
                runs.push_back(timer.now());
            }
            run_job(id);
        });
        ASSERT_TRUE(timer.run_until(seconds));
        timer.halt();
        runner.stop();
        // Notices are separate processes that may still be writing. This waits until none is left
        // to reap, for at most 1000 × 10 ms, so that notices() reads finished files.
        for (int i = 0; i < 1000 && platform::reap_toasts() != 0; ++i) std::this_thread::sleep_for(10ms);
    }

    // Directory order is unspecified, so comparing the whole list works only while a test expects
    // at most one notice.
    std::vector<std::vector<std::string>> notices() const {
        std::vector<std::vector<std::string>> out;
        for (const auto& e : fs::directory_iterator(bin)) {
            if (!e.path().filename().string().starts_with("rec.")) continue;
            std::ifstream in(e.path());
            std::vector<std::string> lines;
            for (std::string line; std::getline(in, line);) lines.push_back(line);
            out.push_back(std::move(lines));
        }
        return out;
    }
};

TEST_F(PiRestartJob, TheFirstRunGivesTheDueNoticeOnceAndTheNextRunNothing) {
    pi_restart_state_save(RestartState{{Colony{9, "Ann", 40, "Jita IV", 2, kNow + 600, kNow + 900}}, 0, {}});
    // Long enough for runs at 105 and 405. The page clock doesn't follow the virtual timer: the
    // text still says 10 min at the first run, and the second run is kept quiet by the stage 1
    // mark, not by the time.
    run_jobs_for(406);
    EXPECT_EQ(runs, (std::vector<int64_t>{105, 405}));
    EXPECT_EQ(notices(), (std::vector<std::vector<std::string>>{
                             {"--app-name=Vantrel", "--hint=string:sound-name:alarm-clock-elapsed", "--",
                              "PI restart due: 1 colony", "Extractors stop: Ann Jita IV in 10 min."}}));
    EXPECT_EQ(pi_restart_state_load().toasted, (domain::ToastedMap{{"9:40", Toasted{kNow + 600, 1}}}));
}

TEST_F(PiRestartJob, AStopAlreadyPastGivesOnlyTheStoppedNotice) {
    // The last time in the colony is still ahead, but the notice goes by the first stop, which
    // passed a minute ago.
    pi_restart_state_save(RestartState{{Colony{9, "Ann", 40, "Jita IV", 2, kNow - 60, kNow + 900}}, 0, {}});
    // The end time is included, so the first run at 105 does happen.
    run_jobs_for(105);
    EXPECT_EQ(notices(), (std::vector<std::vector<std::string>>{
                             {"--app-name=Vantrel", "--hint=string:sound-name:alarm-clock-elapsed", "--",
                              "PI stopped: 1 colony", "Restart the extractors: Ann Jita IV."}}));
}

}  // namespace
}  // namespace vantrel::app

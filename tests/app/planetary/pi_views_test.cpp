/*
 * Checks the background worker that scans views and stores the reports under a key for each view.
 * A scripted scan replaces the real one, records what it was asked for and can be held in mid-run,
 * which lets a test act while the worker is busy. Tests start the worker, wait for the expected
 * number of calls, wait until it is idle, and then read a copy of the shared state. That state and
 * the installed hooks are global, so the fixture clears them around each test.
 */
#include "app/planetary/pi_views.hpp"

#include "tests/support/raw_settings.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <stdexcept>
#include <thread>

namespace vantrel::app {
namespace {

using namespace std::chrono_literals;

// A scan double: records the views asked for, answers from a script, and can
// hold its first call until the test lets it go.
struct FakeScan {
    std::mutex mu;
    std::condition_variable cv;
    std::vector<PiView> asked;
    bool hold_first = false;
    bool released = false;
    std::function<Result<PiReport>(const PiView&, size_t call)> answer = [](const PiView&, size_t) {
        return Result<PiReport>(PiReport{});
    };

    // The call is recorded and announced before it may block, so wait_for_calls() returns while
    // the first scan is still held. The answer is copied under the mutex and run after the unlock,
    // so a slow or throwing answer doesn't hold up the test's own access.
    Result<PiReport> operator()(const PiView& view) {
        std::unique_lock lock(mu);
        const size_t call = asked.size();
        asked.push_back(view);
        cv.notify_all();
        if (call == 0 && hold_first) cv.wait(lock, [&] { return released; });
        auto answer_now = answer;
        lock.unlock();
        return answer_now(view, call);
    }
    // Counts calls that have begun, not ended, so a test has to wait for idle as well before it
    // reads results. The ten seconds keep a lost call from hanging the run.
    void wait_for_calls(size_t n) {
        std::unique_lock lock(mu);
        ASSERT_TRUE(cv.wait_for(lock, 10s, [&] { return asked.size() >= n; }));
    }
    void release() {
        std::scoped_lock lock(mu);
        released = true;
        cv.notify_all();
    }
};

// Copies the state under its lock, so a test can look at several fields of one moment. The reports
// are held by shared pointers and are not copied themselves.
PiShared snapshot() {
    std::scoped_lock lock(pi_shared_lock());
    return pi_shared();
}

void wait_idle() {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (snapshot().running) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline);
        std::this_thread::sleep_for(1ms);
    }
}

PiReport report_with(std::string warning) {
    PiReport r;
    r.scan_warnings = {std::move(warning)};
    return r;
}

class PiViews : public ::testing::Test {
protected:
    void SetUp() override {
        reset_pi_views_for_tests();
        set_pi_scan_for_tests([this](const PiView& v) { return (*scan)(v); });
    }
    void TearDown() override {
        // The installed scan reaches the fixture through this, so the worker has to finish before
        // the hooks go and the fixture is destroyed.
        wait_idle();
        set_pi_scan_for_tests({});
        set_pi_thread_start_for_tests({});
        reset_pi_views_for_tests();
    }
    test::TempHome home;
    std::shared_ptr<FakeScan> scan = std::make_shared<FakeScan>();
};

TEST_F(PiViews, AStartDuringARunGivesExactlyOneRerun) {
    scan->hold_first = true;
    start_pi_view_worker({std::nullopt});
    scan->wait_for_calls(1);
    {
        const PiShared s = snapshot();
        EXPECT_TRUE(s.running);
        EXPECT_EQ(s.status, "Reading planets…");
    }
    // Both starts arrive while the first scan is held. They must merge into one more run instead
    // of queueing two, and neither Jita nor Amarr is scanned for them.
    start_pi_view_worker({std::string("Jita")});
    start_pi_view_worker({std::string("Amarr")});
    scan->release();
    scan->wait_for_calls(2);
    wait_idle();
    // Gives an unwanted third scan a moment to show itself; without the pause the check could pass
    // before it began.
    std::this_thread::sleep_for(20ms);
    wait_idle();
    std::scoped_lock lock(scan->mu);
    // The rerun reads the settings afresh: every system, no view picked.
    EXPECT_EQ(scan->asked, (std::vector<PiView>{std::nullopt, std::nullopt}));
}

TEST_F(PiViews, EachViewIsStoredUnderItsKeyAndTheDefaultWritesItsTemplates) {
    // With HOME unset, template writing fails, which makes it visible which view tried to write:
    // the default view carries the error, the single system has none.
    home.set_env("HOME", std::nullopt);
    scan->answer = [](const PiView& v, size_t) {
        PiReport r = report_with(v.value_or("all"));
        r.templates = {{"Jita IV barren", "{}"}};
        return Result<PiReport>(std::move(r));
    };
    // The scan receives "JITA" as given, while the report is stored under the folded key "jita".
    start_pi_view_worker({std::nullopt, std::string("JITA")});
    scan->wait_for_calls(2);
    wait_idle();
    const PiShared s = snapshot();
    EXPECT_EQ(s.status, "");
    EXPECT_EQ(s.error, "");
    ASSERT_EQ(s.views.size(), 2u);
    EXPECT_EQ(s.views.at("")->scan_warnings, std::vector<std::string>{"all"});
    EXPECT_EQ(s.views.at("")->template_error, "Couldn't find your Documents folder.");
    EXPECT_TRUE(s.views.at("")->templates_written.empty());
    EXPECT_EQ(s.views.at("jita")->scan_warnings, std::vector<std::string>{"JITA"});
    EXPECT_EQ(s.views.at("jita")->template_error, "");   // one system writes nothing
}

TEST_F(PiViews, FailuresKeepTheOlderReportAndTheRunGoesOn) {
    start_pi_view_worker({std::nullopt});
    scan->wait_for_calls(1);
    wait_idle();
    // Kept as a pointer, so the later comparison proves that the very same report is still stored,
    // not an equal one.
    const auto older = pi_view_report("");
    ASSERT_TRUE(older);

    struct Case {
        const char* what;
        std::function<Result<PiReport>()> outcome;
        std::string error;
    };
    const std::vector<Case> cases{
        {"returned", [] { return Result<PiReport>(fail("The planets aren't downloaded yet.")); },
         "The planets aren't downloaded yet."},
        {"thrown", []() -> Result<PiReport> { throw std::runtime_error("bad reply"); },
         "The PI scan stopped unexpectedly."},
        {"thrown non-exception", []() -> Result<PiReport> { throw 7; }, "The PI scan stopped unexpectedly."},
    };
    for (const Case& c : cases) {
        const size_t before = [&] {
            std::scoped_lock lock(scan->mu);
            return scan->asked.size();
        }();
        // Only the default view fails; Amarr, asked for second, has to be scanned all the same.
        // The lambda refers to the current case, which is fine because the worker is idle again
        // before the loop moves on.
        scan->answer = [&c](const PiView& v, size_t) {
            return v ? Result<PiReport>(report_with("system")) : c.outcome();
        };
        start_pi_view_worker({std::nullopt, std::string("Amarr")});
        scan->wait_for_calls(before + 2);
        wait_idle();
        const PiShared s = snapshot();
        EXPECT_EQ(s.error, c.error) << c.what;
        EXPECT_FALSE(s.running) << c.what;
        EXPECT_EQ(s.status, "") << c.what;
        EXPECT_EQ(s.views.at(""), older) << c.what;
        ASSERT_TRUE(s.views.contains("amarr")) << c.what;
    }
    // The next start empties the error.
    scan->answer = [](const PiView&, size_t) { return Result<PiReport>(PiReport{}); };
    scan->hold_first = false;
    // The snapshot is taken without waiting, so the old error has to be gone as soon as the start
    // returns.
    start_pi_view_worker({std::nullopt});
    EXPECT_EQ(snapshot().error, "");
}

TEST_F(PiViews, AThreadThatCantStartLeavesTheViewsIdle) {
    // A start can fail by returning false or by throwing. In both cases running must be taken
    // back, or the next start would be treated as a request during a run and nothing would ever
    // scan.
    set_pi_thread_start_for_tests([](std::function<void()>) { return false; });
    start_pi_view_worker({std::nullopt});
    PiShared s = snapshot();
    EXPECT_FALSE(s.running);
    EXPECT_EQ(s.status, "");
    EXPECT_EQ(s.error, "The PI scan stopped unexpectedly.");

    set_pi_thread_start_for_tests([](std::function<void()>) -> bool { throw std::system_error(EAGAIN, std::generic_category()); });
    start_pi_view_worker({std::nullopt});
    EXPECT_FALSE(snapshot().running);

    set_pi_thread_start_for_tests({});
    start_pi_view_worker({std::nullopt});   // not swallowed
    scan->wait_for_calls(1);
    wait_idle();
    EXPECT_TRUE(pi_view_report(""));
}

TEST_F(PiViews, LastKnownSkillsComeFromAnyStoredReport) {
    EXPECT_EQ(last_known_skills(90), std::nullopt);
    scan->answer = [](const PiView& v, size_t) {
        PiReport r;
        PiPilot p{.name = "Ann", .character_id = 90, .command_center_level = 4, .colony_limit = 6, .customs_level = 2};
        // Just the Jita report has the pilot, so the lookup must go past the default view. The
        // result carries command center level, colony limit and customs level: 4, 6 and 2.
        if (v) r.pilots.push_back(p);
        return Result<PiReport>(std::move(r));
    };
    start_pi_view_worker({std::nullopt, std::string("Jita")});
    scan->wait_for_calls(2);
    wait_idle();
    EXPECT_EQ(last_known_skills(90), (LastSkills{4, 6, 2}));
    EXPECT_EQ(last_known_skills(91), std::nullopt);
}

TEST(PiViewKeys, FoldTheWholeOfUnicode) {
    EXPECT_EQ(pi_view_key(std::nullopt), "");
    EXPECT_EQ(pi_view_key(std::string("Jita")), "jita");
    // Lowercasing ASCII alone would leave Ö and Å as they are and give one system two keys.
    EXPECT_EQ(pi_view_key(std::string("ÖSTERÅS")), "österås");
}

TEST(PiCurrentView, PicksTheSavedSystemInItsSavedSpelling) {
    test::TempHome home;
    const std::vector<std::string> systems{"Jita", "Amarr"};
    EXPECT_EQ(pi_current_view(systems), std::nullopt);
    // The stored name is trimmed and compared without regard to case, and the answer uses the
    // spelling from the systems list: " jITA " gives "Jita". A name outside the list, a value that
    // isn't a string and text that isn't JSON all fall back to no view picked.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        {R"(" jITA ")", "Jita"}, {R"("amarr")", "Amarr"}, {R"("Dodixie")", std::nullopt},
        {"null", std::nullopt},  {"7", std::nullopt},     {R"(["Jita"])", std::nullopt},
        {"not json", std::nullopt},
    };
    for (const auto& [stored, want] : cases) {
        // Written raw, since text that is not valid JSON has to get into the store too.
        test::put_raw_setting("pi_view", stored);
        EXPECT_EQ(pi_current_view(systems), want) << stored;
    }
}

}  // namespace
}  // namespace vantrel::app

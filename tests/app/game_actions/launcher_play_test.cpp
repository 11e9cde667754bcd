// Pressing Play through an automation double: the readiness probes, every
// answer the automation can give, the learned card word, one account or all
// of them, and the launch routes' answers.
#include "app/game_actions/launcher_play.hpp"

#include "app/game_actions/game_action_routes.hpp"
#include "app/records/settings_values.hpp"
#include "core/storage/config.hpp"
#include "platform/process_scan.hpp"
#include "tests/support/pilot_esi_fake.hpp"
#include "tests/support/router_calls.hpp"
#include "tests/support/saved_pilots.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <deque>
#include <filesystem>
#include <functional>
#include <stdexcept>

namespace vantrel::app {

// GoogleTest finds PrintTo by argument-dependent lookup, which doesn't look into an unnamed
// namespace, so it stands outside the one below. With it a failed comparison shows the outcome and
// its message instead of raw bytes.
static void PrintTo(const LaunchResult& r, std::ostream* os) { *os << (r.ok ? "ok: " : "failed: ") << r.message; }

namespace {

namespace fs = std::filesystem;
namespace json = boost::json;

// Stands in for the machine's process list, so no real process decides a test. The launcher entry
// carries a Wine loader's name; only its Windows path names the launcher, so detection has to work
// from that path.
class Processes final : public platform::ProcessScan {
public:
    // Off by default: a test that doesn't set it goes through finding, starting and probing the
    // launcher before Play is sent.
    bool launcher = false;
    Result<std::vector<platform::RunningProcess>> running() override {
        std::vector<platform::RunningProcess> out = {{1, "systemd", "/sbin/init"}};
        if (launcher) out.push_back({2, "wine64-preload", "C:\\eve-online\\eve-online.exe"});
        return out;
    }
};

// The defaulted comparison lets a test compare whole call lists, so a missing, extra or reordered
// call fails as well as a wrong name.
struct Call {
    std::string action;
    std::vector<std::string> names;
    bool operator==(const Call&) const = default;
};

// Answers from a queue (the last answer again once it runs out) and records the calls.
class AutomationDouble final : public LauncherAutomation {
public:
    std::vector<Call> calls;
    std::deque<json::object> answers;
    // Runs ahead of the recording, so when it throws, the call is neither recorded nor does it use
    // up an answer.
    std::function<void()> before;   // e.g. throws
    json::object run(std::string_view action, const std::vector<std::string>& names) override {
        if (before) before();
        calls.push_back({std::string(action), names});
        // The queue must hold at least one answer before run() is reached, since front() on an
        // empty deque is undefined. A test that expects no call can leave it empty.
        json::object a = answers.front();
        // Keeping the last entry lets a single answer serve a whole polling loop, as in the test
        // where 40 probes get the same error.
        if (answers.size() > 1) answers.pop_front();
        return a;
    }
};

// The text must be a JSON object; malformed text throws out of parse and fails the test that wrote
// it.
json::object answer(std::string_view text) { return json::parse(text).as_object(); }

// Puts doubles in place of the process scan, the automation and the sleep, which are set for the
// whole process and so have to be put back in TearDown. The fixture keeps shared pointers to its
// doubles, so a test can change their state after SetUp has installed them.
class LauncherPlay : public ::testing::Test {
protected:
    test::TempHome home;
    std::shared_ptr<Processes> processes = std::make_shared<Processes>();
    std::shared_ptr<AutomationDouble> automation = std::make_shared<AutomationDouble>();
    // Waits are noted here rather than slept, so the 39 one-second pauses of the longest test can
    // be counted without taking that time.
    std::vector<std::chrono::milliseconds> slept;
    fs::path local = test::make_temp_dir("vantrel-play");
    std::shared_ptr<platform::ProcessScan> scan_before;

    void SetUp() override {
        home.set_env("LOCALAPPDATA", local.string());
        // Cleared so that a runner configured on the developer's machine can't change how the
        // launcher script is started.
        home.set_env(std::string(kLauncherRunnerSetting), std::nullopt);
        // The setter hands back the scan it replaces, which TearDown needs to restore.
        scan_before = platform::set_process_scan(processes);
        set_launcher_automation(automation);
        // The callback holds a pointer to this fixture, so it must not outlive it; TearDown
        // replaces it with an empty one.
        set_launcher_sleep([this](std::chrono::milliseconds d) { slept.push_back(d); });
    }
    void TearDown() override {
        platform::set_process_scan(scan_before);
        set_launcher_automation(nullptr);
        set_launcher_sleep({});
        fs::remove_all(local);
    }
    // A launcher that starts and ends at once.
    void install_launcher() {
        const auto exe = local / "eve-online" / kLauncherImage;
        fs::create_directories(exe.parent_path());
        test::write_file(exe, "#!/bin/sh\nexit 0\n");
        // With no runner set, the script is executed directly and so needs the execute permission.
        fs::permissions(exe, fs::perms::owner_all);
    }
    static void save(const std::vector<core::Character>& list) { test::save_pilots(list); }
};

// Goes through the answers with the launcher already running, so each case is one automation call
// and its translation into a message.
TEST_F(LauncherPlay, EveryAnswerOfTheAutomation) {
    processes->launcher = true;
    struct Case {
        std::string answer;
        LaunchResult want;
    };
    // The detail is shown only when it is text: with the number 7 the message falls back to the
    // error code, bad_action. An unknown status and an empty object both end as not ready, and a
    // missing button leaves the space after "it says:" empty.
    const Case cases[] = {
        {R"({"error":"not_running"})",
         {false, "The EVE launcher isn't running. Press Launcher at the bottom left first."}},
        {R"({"error":"no_accessibility"})",
         {false, "The launcher was opened outside Vantrel, so its buttons can't be pressed. Quit it (tray icon, "
                 "Quit), then press Launcher at the bottom left here."}},
        {R"({"error":"play_button_not_found","card":"x"})",
         {false, "Couldn't find the launcher's Play button: a launcher update may have moved it. Press Play in the "
                 "launcher itself, and look for an Vantrel update (EVE access)."}},
        {R"({"error":"account_not_in_launcher"})",
         {false, "This account isn't added to the EVE launcher yet. In the launcher click ADD ACCOUNT and sign in "
                 "once; after that this button works."}},
        {R"({"error":"script_failed","detail":"boom at line 3"})", {false, "Launcher automation failed: boom at line 3"}},
        {R"({"error":"bad_action","detail":7})", {false, "Launcher automation failed: bad_action"}},
        {R"({"status":"running","card":"Ana","button":"RUNNING"})", {true, "Already running."}},
        {R"({"status":"launched","card":"Ana","button":"PLAY"})", {true, "Starting the game client…"}},
        {R"({"status":"not_ready","card":"Ana","button":"UPDATE"})",
         {false, "Launcher isn't ready to play this account (it says: UPDATE)."}},
        {R"({"status":"odd"})", {false, "Launcher isn't ready to play this account (it says: )."}},
        {R"({})", {false, "Launcher isn't ready to play this account (it says: )."}},
    };
    for (const auto& c : cases) {
        automation->answers = {answer(c.answer)};
        automation->calls.clear();
        EXPECT_EQ(launcher_play({"Ana", "O'Neil ‘Q’"}, ""), c.want) << c.answer;
        // A running launcher is not probed; the names go to the automation as they are.
        EXPECT_EQ(automation->calls, (std::vector<Call>{{"play", {"Ana", "O'Neil ‘Q’"}}})) << c.answer;
    }
    // Checked after the loop, so it covers every case: no answer, failed or not, leads to a wait
    // or a retry.
    EXPECT_TRUE(slept.empty());
}

// With the double removed, the failure comes back as an ordinary result under the same "Launcher
// automation failed" wording that script errors get; nothing is thrown at the caller.
TEST_F(LauncherPlay, WithoutTheRealAutomationPlaySaysPowerShellCouldNotStart) {
    processes->launcher = true;
    set_launcher_automation(nullptr);
    EXPECT_EQ(launcher_play({"Ana"}, "Main"), (LaunchResult{false, "Launcher automation failed: couldn't start PowerShell"}));
}

TEST_F(LauncherPlay, StartsTheLauncherAndWaitsUntilItCanBeAutomated) {
    // Nothing is installed yet, so the start fails, and the automation must not be asked about a
    // launcher that can't come up.
    EXPECT_EQ(launcher_play({"Ana"}, ""), (LaunchResult{false, "Couldn't start the EVE launcher."}));
    EXPECT_TRUE(automation->calls.empty());

    install_launcher();
    // Both errors mean "not yet" while the launcher starts, so each costs one wait. The third
    // answer has no error, which ends the probing, and the fourth answers the real play call:
    // three probes, two waits, one play.
    automation->answers = {answer(R"({"error":"not_running"})"), answer(R"({"error":"no_accessibility"})"),
                           answer(R"({"cards":[]})"), answer(R"({"status":"launched","card":"Ana"})")};
    EXPECT_EQ(launcher_play({"Ana"}, ""), (LaunchResult{true, "Starting the game client…"}));
    // A probe is a list request with a placeholder name, so waiting for the launcher can't press
    // anything.
    const Call probe{"list", {"__probe__"}};
    EXPECT_EQ(automation->calls, (std::vector<Call>{probe, probe, probe, {"play", {"Ana"}}}));
    EXPECT_EQ(slept, (std::vector<std::chrono::milliseconds>(2, std::chrono::milliseconds(1000))));

    automation->calls.clear();
    slept.clear();
    // One answer that repeats for good drives the loop to its limit.
    automation->answers = {answer(R"({"error":"no_accessibility"})")};
    EXPECT_EQ(launcher_play({"Ana"}, ""),
              (LaunchResult{false, "The launcher didn't finish starting. Try again in a moment."}));
    EXPECT_EQ(automation->calls.size(), 40U);
    // Waits fall between probes only: 40 probes make 39 waits, with none after the last. All 40
    // calls are probes, or the play call would have made 41.
    EXPECT_EQ(slept.size(), 39U);
}

// An account's word is the last word on a card that shows one of its pilots. It is stored under
// the account's name, and later calls send it along with the pilot names.
TEST_F(LauncherPlay, LearnsTheCardWordOfAnAccount) {
    processes->launcher = true;
    ASSERT_TRUE(settings_set(kLauncherAccountNamesKey, json::parse(R"({"Other":"OTHER"})")));
    // A card that shows no pilot name teaches nothing.
    automation->answers = {answer(R"({"error":"play_button_not_found","card":"Somebody ALTS1"})")};
    // Neither Ana nor Bo is on the card, so ALTS1 can't be tied to the account even though the
    // card has a last word.
    launcher_play({"Ana", "Bo"}, "Alts");
    EXPECT_EQ(json::serialize(settings_get(kLauncherAccountNamesKey)), R"({"Other":"OTHER"})");

    // Repeated spaces, a tab and a trailing space separate the words here. Bo matches, and the
    // word taken is ALTS1, not everything that follows the name.
    automation->answers = {answer(R"({"status":"launched","card":"Bo  Pilot\tALTS1 "})")};
    EXPECT_TRUE(launcher_play({"Ana", "Bo"}, "Alts").ok);
    // Learning adds one entry and keeps those of other accounts.
    EXPECT_EQ(json::serialize(settings_get(kLauncherAccountNamesKey)), R"({"Alts":"ALTS1","Other":"OTHER"})");

    // The learned word is looked for after the names, and nothing is learned without an account.
    automation->calls.clear();
    automation->answers = {answer(R"({"status":"launched","card":"Ana NEWWORD"})")};
    // This call still sends the old ALTS1, because the word is read before the answer arrives; the
    // answer then replaces it with NEWWORD.
    launcher_play({"Ana"}, "Alts");
    launcher_play({"Ana"}, "");
    EXPECT_EQ(automation->calls, (std::vector<Call>{{"play", {"Ana", "ALTS1"}}, {"play", {"Ana"}}}));
    EXPECT_EQ(json::serialize(settings_get(kLauncherAccountNamesKey)), R"({"Alts":"NEWWORD","Other":"OTHER"})");

    // A stored value that isn't an object counts as none and is replaced.
    ASSERT_TRUE(settings_set(kLauncherAccountNamesKey, json::parse("[1]")));
    // A client that is already running teaches the word just as a fresh start does.
    automation->answers = {answer(R"({"status":"running","card":"Ana MAIN"})")};
    launcher_play({"Ana"}, "Main");
    EXPECT_EQ(json::serialize(settings_get(kLauncherAccountNamesKey)), R"({"Main":"MAIN"})");
}

TEST_F(LauncherPlay, PlaysOneAccountOrEveryAccountInTurn) {
    processes->launcher = true;
    // The saved order differs from the order of play, so the sequence checked below can't come
    // from the ids.
    save({test::pilot_record(1, "Ana", "Main"), test::pilot_record(2, "Bo", ""), test::pilot_record(3, "Cy", "Alts"),
          test::pilot_record(4, "Di", "Alts")});
    automation->answers = {answer(R"({"status":"launched"})")};
    EXPECT_EQ(launch_eve_task("Nobody"), (LaunchResult{false, "No characters on that account."}));
    EXPECT_EQ(launch_eve_task("Unassigned"), (LaunchResult{true, "Starting the game client…"}));
    // Two launches were asked for but one call was made: an account without pilots is refused
    // before the automation is reached.
    EXPECT_EQ(automation->calls, (std::vector<Call>{{"play", {"Bo"}}}));

    automation->calls.clear();
    // The failure sits in the middle to show that it doesn't stop the run: Main is still played.
    // One failed account makes the whole result not ok, while the message keeps every account's
    // own outcome.
    automation->answers = {answer(R"({"status":"launched"})"), answer(R"({"error":"account_not_in_launcher"})"),
                           answer(R"({"status":"running"})")};
    const auto all = launcher_play_all();
    EXPECT_FALSE(all.ok);
    EXPECT_EQ(all.message,
              "Unassigned: Starting the game client… · Alts: This account isn't added to the EVE launcher yet. In "
              "the launcher click ADD ACCOUNT and sign in once; after that this button works. · Main: Already "
              "running.");
    // The characters' order: by account, the pilots without one first.
    EXPECT_EQ(automation->calls,
              (std::vector<Call>{{"play", {"Bo"}}, {"play", {"Cy", "Di"}}, {"play", {"Ana"}}}));
    // Three accounts make two pauses of 3 seconds, between accounts only. The list wasn't cleared,
    // so it also shows that the single launches above didn't wait.
    EXPECT_EQ(slept, (std::vector<std::chrono::milliseconds>(2, std::chrono::milliseconds(3000))));
}

TEST_F(LauncherPlay, TheRoutesAnswerJsonAtStatus200) {
    Router router;
    add_game_action_routes(router);
    processes->launcher = true;
    save({});
    // With no pilots there is nothing to play and nothing that failed, so the answer is ok with an
    // empty message.
    EXPECT_EQ(test::post_form(router, "/launch/all", "").body, R"({"message":"","ok":true})");

    const Response missing = test::post_form(router, "/launch/account", "");
    EXPECT_EQ(missing.status, 422U);
    EXPECT_EQ(missing.body, "Failed to deserialize form body: missing field `account`");
    // A repeated field is refused like a missing one, instead of one of the two being picked.
    EXPECT_EQ(test::post_form(router, "/launch/account", "account=A&account=B").status, 422U);
    EXPECT_EQ(test::post_form(router, "/launch/account", "account=Alts").body,
              R"({"message":"No characters on that account.","ok":false})");

    save({test::pilot_record(1, "Ana", "Main")});
    automation->answers = {answer(R"({"status":"launched"})")};
    // An exception must end as JSON the page can show. The routes give their own fixed text, so
    // the exception's wording doesn't reach the page.
    automation->before = [] { throw std::runtime_error("automation broke"); };
    EXPECT_EQ(test::post_form(router, "/launch/account", "account=Main").body,
              R"({"message":"Play failed.","ok":false})");
    EXPECT_EQ(test::post_form(router, "/launch/all", "").body, R"({"message":"Play all failed.","ok":false})");
}

}  // namespace
}  // namespace vantrel::app

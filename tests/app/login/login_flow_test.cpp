// The dashboard's login flow end to end: the panel, the status line the panel
// watches, the login thread's log lines, two logins where only the newer one
// reports, logins that can't start, and the panel's script run under Node.
#include "app/login/login_flow.hpp"

#include "app/login/sso_callback.hpp"
#include "app/login/sso_request.hpp"
#include "app/server/server_state.hpp"
#include "core/storage/config.hpp"
#include "tests/support/child_process.hpp"
#include "tests/support/http_fake.hpp"
#include "tests/support/log_capture.hpp"
#include "tests/support/loopback_http.hpp"
#include "tests/support/owned_threads.hpp"
#include "tests/support/sso_browser.hpp"
#include "tests/support/temp_home.hpp"
#include "tests/support/test_jwt.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

namespace vantrel::app {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A login runs here as it does for a user: run_login_flow returns the panel and hands work to a
// login thread, the browser follows the authorize address, and its redirect reaches the listener,
// which ends the login with a status text. The fixture replaces the browser, the SSO server and
// the thread starter, so a test can join the login thread before reading the status and the log.
// The panel's script is cut out of the HTML and run separately against scripted status answers.
// Status line, pending login slot and config are shared by the whole process, so set-up and
// tear-down order matters.
const std::string kWaiting = "Waiting for the EVE login in your browser…";

// Without a script tag, find gives npos and substr returns the whole panel.
std::string panel_html(const std::string& panel) { return panel.substr(0, panel.find("<script>")); }
// Takes the text between the first opening tag and the last closing tag. Searching for the close
// from the end matters: a closing tag smuggled in by a status text would stay inside the result,
// where the test can see it. The 8 is the length of the opening tag: for "<script>a</script>",
// open is 0 and close is 9, which leaves one character, "a".
std::string panel_script(const std::string& panel) {
    const size_t open = panel.find("<script>");
    const size_t close = panel.rfind("</script>");
    if (open == std::string::npos || close == std::string::npos) return {};
    return panel.substr(open + 8, close - open - 8);
}

TEST(LoginPanel, FailurePanelEscapesTheMessage) {
    EXPECT_EQ(login_failure_panel("No <b>app</b> & more"),
              "<section class=\"panel\"><header><h2>Add a character</h2></header><div class=\"scroll\">"
              "<p class=\"bad\">No &lt;b&gt;app&lt;/b&gt; &amp; more</p></div></section>");
}

TEST(LoginPanel, ShowsTheLinkAndTheLabel) {
    struct Case {
        std::string label, shown;
    };
    // An empty label gets a sentence of its own, and a label with markup must come out escaped.
    const Case cases[] = {
        {"", "unassigned until you set one"},
        {"Main", "Main"},
        {"<Alts> & co", "&lt;Alts&gt; &amp; co"},
    };
    for (const auto& c : cases) {
        // The ampersand in the address must be escaped too: a=1&b=2 appears in the href as
        // a=1&amp;b=2.
        EXPECT_EQ(panel_html(login_waiting_panel("https://sso.example/authorize?a=1&b=2", c.label, kWaiting)),
                  "<section class=\"panel\"><header><h2>Add a character</h2></header><div class=\"scroll\">"
                  "<p>The EVE login page should open in your browser. Pick the character, approve the app, and this "
                  "window returns to the fleet.</p>"
                  "<p><a href=\"https://sso.example/authorize?a=1&amp;b=2\">Open the login page</a></p>"
                  "<p id=\"login-bad\" class=\"bad\" hidden></p>"
                  "<p class=\"muted small\">Account label: " +
                      c.shown +
                      "</p><p><a class=\"btn sm\" href=\"/access\">Back to EVE access</a></p></div></section>")
            << c.label;
    }
}

TEST(LoginPanel, AStatusTextCannotEndTheScript) {
    const std::string panel = login_waiting_panel("u", "", "done </script><script>alert(1)");
    const std::string script = panel_script(panel);
    EXPECT_EQ(script.find('<'), std::string::npos) << script;
    EXPECT_TRUE(script.starts_with(
        "(function(){var before=\"done \\u003c/script>\\u003cscript>alert(1)\";var prefix=\"Login didn't finish: \";"))
        << script;
    EXPECT_TRUE(panel.ends_with("</script>"));
}

// Runs the panel's script under Node with the page's pieces stood in for: each
// round fires the polling timer once with the next /ui/status answer and prints
// what the page then shows.
std::optional<std::string> node_program() {
    // getenv gives null when PATH is unset, and a std::string can't be built from null.
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    // The bound is <= so that an empty last entry is still looked at. With "a:" the first round
    // ends at 1, and the second starts at 2, equal to the size, and tries plain "node" in the
    // current directory. The next start is 3, which ends the loop.
    for (size_t at = 0; at <= dirs.size();) {
        size_t end = dirs.find(':', at);
        if (end == std::string::npos) end = dirs.size();
        fs::path candidate = fs::path(dirs.substr(at, end - at)) / "node";
        if (fs::exists(candidate)) return candidate.string();
        at = end + 1;
    }
    return std::nullopt;
}

// The first argument after the harness is the panel script, the second the list of answers. Timers
// are recorded, not started, so minutes of polling pass at once and the harness decides when each
// fires. It reads the first interval as the poll and the first timeout as the limit, so the script
// must register those first. Waiting for setImmediate lets the fetch and json promises settle
// before the page's state is printed. An answer is used up only when the script really fetches,
// which makes the final request count meaningful.
constexpr std::string_view kHarness = R"JS(
const fs = require("fs");
const script = fs.readFileSync(process.argv[2], "utf8");
const answers = JSON.parse(fs.readFileSync(process.argv[3], "utf8"));
const timers = [], timeouts = [], fetched = [];
global.setInterval = (f, ms) => { timers.push({ f, ms, on: true }); return timers.length; };
global.clearInterval = (id) => { timers[id - 1].on = false; };
global.setTimeout = (f, ms) => { timeouts.push({ f, ms }); };
const bad = { textContent: "", hidden: true };
global.document = { getElementById: (id) => (id === "login-bad" ? bad : null) };
global.window = { location: { href: "/login" } };
global.fetch = (url) => {
  fetched.push(url);
  const a = answers.shift();
  if (a === "network") return Promise.reject(new Error("offline"));
  return Promise.resolve({ ok: a.ok, json: () => (a.body === "broken" ? Promise.reject(new Error("json")) : Promise.resolve(a.body)) });
};
eval(script);
(async () => {
  const out = [`every ${timers[0].ms} ms, gives up after ${timeouts[0].ms} ms`];
  const rounds = answers.length;
  for (let i = 0; i < rounds; i++) {
    timers.filter((t) => t.on).forEach((t) => t.f());
    await new Promise((r) => setImmediate(r));
    out.push(`${window.location.href} | ${bad.hidden ? "hidden" : bad.textContent} | ${timers[0].on ? "polling" : "stopped"}`);
  }
  timeouts[0].f();
  out.push(`after the limit: ${timers[0].on ? "polling" : "stopped"}; asked ${fetched.length} times ${[...new Set(fetched)]}`);
  console.log(out.join("\n"));
})();
)JS";

class PanelScript : public ::testing::Test {
protected:
    test::TempHome home;
    // Gives back the harness output, or "skip" when there is no node. The skip itself is left to
    // the tests, because GTEST_SKIP returns from the function it stands in and can't be used in
    // one that returns a string.
    std::string run(std::string_view before, const std::string& answers_json) {
        auto node = node_program();
        if (!node) return "skip";
        const fs::path harness = home.root() / "harness.js", script = home.root() / "panel.js",
                       answers = home.root() / "answers.json";
        test::write_file(harness, kHarness);
        // The third argument is the status text from before the page was shown, which the script
        // compares with each new note.
        test::write_file(script, panel_script(login_waiting_panel("u", "", before)));
        test::write_file(answers, answers_json);
        test::ChildProcess child({*node, harness.string(), script.string(), answers.string()}, {});
        if (!child.wait(20s)) return "node did not end";
        // Error output is appended, so an exception in the script shows up in the failed
        // comparison.
        return child.out() + child.err();
    }
};

TEST_F(PanelScript, GoesHomeOnceANewLoginIsReported) {
    // The first five answers must change nothing: an error status (even with a login note in its
    // body), a network failure, broken JSON, a missing note, and the note the panel started with.
    // The sixth reports a login, so the page goes to "/" and polling stops. The seventh is never
    // asked for, hence 6 requests for 7 rounds.
    const std::string got = run(kWaiting, R"([{"ok": false, "body": {"note": "Logged in Early."}},
        "network", {"ok": true, "body": "broken"}, {"ok": true, "body": {}},
        {"ok": true, "body": {"note": "Waiting for the EVE login in your browser…"}},
        {"ok": true, "body": {"note": "Logged in Ana Ravel."}}, {"ok": true, "body": {"note": "Logged in Bo."}}])");
    if (got == "skip") GTEST_SKIP() << "node is not installed";
    EXPECT_EQ(got,
              "every 2000 ms, gives up after 310000 ms\n"
              "/login | hidden | polling\n"
              "/login | hidden | polling\n"
              "/login | hidden | polling\n"
              "/login | hidden | polling\n"
              "/login | hidden | polling\n"
              "/ | hidden | stopped\n"
              "/ | hidden | stopped\n"
              "after the limit: stopped; asked 6 times /ui/status\n");
}

TEST_F(PanelScript, ALoginReportedBeforeThePanelIsNoRedirectButAFailureShows) {
    // The first note equals the text from before the panel, so it belongs to an older login and is
    // ignored. The second differs and starts with the failure prefix, so it is shown, and the page
    // stays on /login.
    const std::string got = run("Logged in Ana Ravel.", R"([{"ok": true, "body": {"note": "Logged in Ana Ravel."}},
        {"ok": true, "body": {"note": "Login didn't finish: it was cancelled on the EVE page."}}])");
    if (got == "skip") GTEST_SKIP() << "node is not installed";
    EXPECT_EQ(got,
              "every 2000 ms, gives up after 310000 ms\n"
              "/login | hidden | polling\n"
              "/login | Login didn't finish: it was cancelled on the EVE page. Go back to EVE access and try again. | "
              "stopped\n"
              "after the limit: stopped; asked 2 times /ui/status\n");
}

TEST_F(PanelScript, StopsPollingForGoodAtTheLimit) {
    // The note never changes, so polling is still on after the round. Only the limit, fired by
    // hand at the end, turns it off.
    const std::string got = run(kWaiting, R"([{"ok": true, "body": {"note": "Waiting for the EVE login in your browser…"}}])");
    if (got == "skip") GTEST_SKIP() << "node is not installed";
    EXPECT_EQ(got,
              "every 2000 ms, gives up after 310000 ms\n"
              "/login | hidden | polling\n"
              "after the limit: stopped; asked 1 times /ui/status\n");
}

// Login threads are kept here instead of being detached, so that a test can wait for one to end.
class LoginFlow : public ::testing::Test {
protected:
    test::TempHome home;
    test::HttpFake sso;
    test::RecordingBrowser browser;
    test::LogCapture log;
    std::uint16_t port = 0;
    std::mutex threads_mutex;
    std::vector<std::thread> threads;
    bool refuse_threads = false;

    void SetUp() override {
        // What earlier tests left running logs nothing this test reads.
        test::join_owned_threads_now();
        // Cleared after the join, since a thread still running could add a line after the clear.
        log.clear();
        // The port goes into the callback address, and come_back and stray later connect to the
        // same one.
        port = test::free_loopback_port();
        home.set_env("VANTREL_SSO_BASE", sso.base_url());
        home.set_env("EVE_CLIENT_ID", "client-abc");
        home.set_env("EVE_CONTACT", "pilot@example.com");
        home.set_env("EVE_CALLBACK_URL", fmt::format("http://localhost:{}/callback", port));
        core::reset_config_for_tests();
        test::serve_sso_authorize(sso);
        token(test::FakeReply::json(200, test::sso_token_reply({.character_id = 90000001,
                                                                 .name = "Ana Ravel",
                                                                 .owner = "owner-ana",
                                                                 .expires_at = 2'000'000'000,
                                                                 .refresh_token = "rt-1"})));
        // Stands in for the real starter. With refuse_threads set it returns false, as if the
        // system had no thread to give; the flag is read at each call, so a test can set it after
        // SetUp.
        set_login_thread_starter_for_tests([this](std::function<void()> body) {
            if (refuse_threads) return false;
            std::lock_guard lock(threads_mutex);
            threads.emplace_back(std::move(body));
            return true;
        });
        // A known starting text, so that tests can tell "left alone" from "changed".
        set_status_string("Star map ready (build 1)");
    }
    void TearDown() override {
        // Threads are joined first because they may still use the fake SSO server and the status
        // line.
        join_all();
        set_login_thread_starter_for_tests({});
        core::set_default_client_id_for_tests(std::nullopt);
        // Empties the slot, so a login left behind by a failed test isn't picked up by the next
        // one.
        while (take_pending_login()) {
        }
        sso.stop();
    }
    void join_all() {
        // The lock is held while joining, and the starter takes the same lock, so a login thread
        // must not start another login here or both would wait forever.
        std::lock_guard lock(threads_mutex);
        for (auto& t : threads)
            if (t.joinable()) t.join();
    }
    // Waits for one login, counted from 0 in start order. join_all checks joinable() because
    // joining the same thread twice throws.
    void join(size_t i) {
        std::lock_guard lock(threads_mutex);
        threads.at(i).join();
    }
    void token(test::FakeReply r) { sso.reply("POST", "/v2/oauth/token", std::move(r)); }
    // The browser's way back from EVE SSO to the listener.
    std::string come_back(const std::string& address) {
        // Both fallback texts differ from any HTTP status line, so a broken step fails the
        // caller's check and names where the trip ended.
        auto location = test::follow_authorize(address);
        if (!location) return "(no redirect)";
        return test::visit_callback(port, {test::get_request_for(*location)}).value_or("(no answer)");
    }
    // A request that isn't the callback. Getting an answer proves that the listener is up; an
    // empty string means nobody answered.
    std::string stray() { return test::visit_callback(port, {test::get_request_for("http://localhost/favicon.ico")}).value_or(""); }
};

TEST_F(LoginFlow, ALoginEndsWithItsNameInTheStatusLine) {
    browser.fail_with(ENOENT);   // a browser that doesn't open changes nothing: the panel links the address
    auto panel = run_login_flow("Main");
    ASSERT_TRUE(panel) << panel.error().text;
    // Nothing has visited the callback yet, so the thread can't have reported an end and the
    // waiting text is certain.
    EXPECT_EQ(status_text(), kWaiting);
    ASSERT_EQ(browser.addresses().size(), 1u);
    const std::string url = browser.addresses()[0];
    EXPECT_EQ(*panel, login_waiting_panel(url, "Main", kWaiting));

    EXPECT_TRUE(come_back(url).starts_with("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n"));
    // The join is needed before reading status and log, as the page alone doesn't show that the
    // thread has finished reporting.
    join_all();
    EXPECT_EQ(status_text(), "Logged in Ana Ravel.");
    EXPECT_EQ(log.lines(), std::vector<std::string>{"INFO vantrel::login: logged in Ana Ravel"});
}

TEST_F(LoginFlow, ALoginThatFailsSaysWhyInTheStatusLineAndTheLog) {
    // Replaces the good token reply from SetUp; the authorize step still succeeds, so the failure
    // comes from the exchange.
    token(test::FakeReply::json(400, R"({"error":"invalid_grant"})"));
    auto panel = run_login_flow("");
    ASSERT_TRUE(panel);
    come_back(browser.addresses().at(0));
    join_all();
    EXPECT_EQ(status_text(), "Login didn't finish: EVE rejected the login (400 Bad Request).");
    EXPECT_EQ(log.lines(), std::vector<std::string>{"WARN vantrel::login: login: EVE rejected the login (400 Bad Request)."});
}

TEST_F(LoginFlow, OfTwoLoginsOnlyTheNewerOneReports) {
    ASSERT_TRUE(run_login_flow("Main"));
    ASSERT_TRUE(stray().starts_with("HTTP/1.1 400 Bad Request"));   // the first listener is up
    ASSERT_TRUE(run_login_flow("Alts"));
    // Nobody visited the first login's callback, so this join returns only because the second
    // login made the first one give up.
    join(0);   // the first listener gave up silently
    EXPECT_EQ(status_text(), kWaiting);
    EXPECT_TRUE(log.lines().empty());

    const auto urls = browser.addresses();
    ASSERT_EQ(urls.size(), 2u);
    // Both addresses lead back to the same port, where the second listener now answers. It refuses
    // the first login's redirect with 400 and must keep listening, or the next visit would get no
    // answer.
    EXPECT_TRUE(come_back(urls[0]).starts_with("HTTP/1.1 400 Bad Request"));
    EXPECT_TRUE(come_back(urls[1]).starts_with("HTTP/1.1 200 OK"));
    join_all();
    EXPECT_EQ(status_text(), "Logged in Ana Ravel.");
    EXPECT_EQ(log.lines(), std::vector<std::string>{"INFO vantrel::login: logged in Ana Ravel"});
}

TEST_F(LoginFlow, WithoutAnApplicationNothingStarts) {
    home.set_env("EVE_CLIENT_ID", std::nullopt);
    // Unsetting the variable isn't enough, since a built-in client id would take over; the empty
    // default rules that out too.
    core::set_default_client_id_for_tests("");
    core::reset_config_for_tests();
    auto panel = run_login_flow("Main");
    // This case returns a panel to show, not an error, unlike a thread that can't start.
    ASSERT_TRUE(panel);
    EXPECT_EQ(*panel, login_failure_panel("No EVE application is set up. Fill in the setup box on EVE access first."));
    EXPECT_EQ(status_text(), "Star map ready (build 1)");
    EXPECT_TRUE(browser.addresses().empty());
    EXPECT_TRUE(threads.empty());
}

TEST_F(LoginFlow, AThreadThatCantStartLeavesEverythingAsItWas) {
    refuse_threads = true;
    auto panel = run_login_flow("Main");
    ASSERT_FALSE(panel);
    EXPECT_EQ(panel.error().text, "The login couldn't be started: no thread for it.");
    // An empty slot shows that a refused start leaves no pending login behind for a later thread
    // to take.
    EXPECT_FALSE(take_pending_login());
    EXPECT_EQ(status_text(), "Star map ready (build 1)");
    EXPECT_TRUE(browser.addresses().empty());
}

TEST_F(LoginFlow, AThreadFindingTheSlotEmptyEndsAtOnce) {
    // Called directly on the test's own thread, so with an empty slot it has to return without
    // waiting for a browser.
    login_thread_main();
    EXPECT_EQ(status_text(), "Star map ready (build 1)");
    EXPECT_TRUE(log.lines().empty());
}

}  // namespace
}  // namespace vantrel::app

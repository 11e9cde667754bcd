// The /login routes: a GET only shows the page, a POST starts a login for the
// posted label, and a login that can't start shows the fallback.
#include "app/login/login_routes.hpp"

#include "app/login/login_flow.hpp"
#include "app/login/sso_request.hpp"
#include "app/server/server_state.hpp"
#include "app/shell/players_online.hpp"
#include "app/shell/templates.hpp"
#include "core/storage/config.hpp"
#include "tests/support/sso_browser.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

namespace vantrel::app {
namespace {

// Requests go through a real router with the real page templates, while the login thread is
// replaced by a starter that drops its body. A started login therefore stays in the pending slot,
// where a test can take it out and inspect its label. The page text, the recorded browser
// addresses and the status line show what a request set off. Because the slot and both thread
// starters are shared by the process, TearDown resets them.
class LoginRoutes : public ::testing::Test {
protected:
    test::TempHome home;
    test::RecordingBrowser browser;
    Router router;
    // The starter reads this at each call, so a test can switch it off after SetUp.
    bool start_threads = true;
    ThreadStarter previous_status_starter;

    void SetUp() override {
        // The setter hands back the starter it replaces, which TearDown puts back. Refusing here
        // keeps the status thread from running during these tests.
        previous_status_starter = set_status_thread_starter([](std::string_view, std::function<void()>) { return false; });
        home.set_env("EVE_CLIENT_ID", "client-abc");
        home.set_env("VANTREL_SSO_BASE", "http://127.0.0.1:9");
        core::reset_config_for_tests();
        auto templates = load_shell_templates();
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs without
        // templates.
        ASSERT_TRUE(templates) << templates.error().text;
        auto state = std::make_shared<ServerState>();
        state->shell_templates = *templates;
        router.set_state(state);
        add_login_routes(router);
        // The thread is never run: these tests are about what the routes answer.
        set_login_thread_starter_for_tests([this](std::function<void()>) { return start_threads; });
        set_status_string("Ready");
    }
    void TearDown() override {
        set_login_thread_starter_for_tests({});
        set_status_thread_starter(previous_status_starter);
        // Nothing here runs the login thread, so a posted login stays in the slot until someone
        // takes it.
        while (take_pending_login()) {
        }
    }
    Response send(std::string method, std::string body = {}) {
        Request req = Request::make(std::move(method), "/login");
        // The body is checked here, before it is moved into the request below.
        if (!body.empty()) req.headers.set("content-type", "application/x-www-form-urlencoded");
        req.body = std::move(body);
        return finish_now(router.dispatch(std::move(req)));
    }
};

TEST_F(LoginRoutes, AGetShowsThePageAndStartsNothing) {
    Response r = send("GET");
    EXPECT_EQ(r.status, 200u);
    EXPECT_NE(r.body.find("<section class=\"panel\"><header><h2>Add a character</h2></header><div class=\"scroll\"><p>"
                          "Logins start from EVE access, so a link or a prefetch can't open the EVE login page on its "
                          "own.</p><p><a class=\"btn sm\" href=\"/access\">Back to EVE access</a></p></div></section>"),
              std::string::npos)
        << r.body;
    EXPECT_TRUE(browser.addresses().empty());
    EXPECT_FALSE(take_pending_login());
    EXPECT_EQ(status_text(), "Ready");
}

TEST_F(LoginRoutes, APostStartsALoginForThePostedLabel) {
    // The label is decoded once, from %3CAlts%3E to <Alts>. The page must show it escaped, while
    // the pending login keeps the plain text.
    Response r = send("POST", "account=%3CAlts%3E");
    EXPECT_EQ(r.status, 200u);
    EXPECT_NE(r.body.find("Account label: &lt;Alts&gt;"), std::string::npos) << r.body;
    ASSERT_EQ(browser.addresses().size(), 1u);
    auto pending = take_pending_login();
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->account_label, "<Alts>");
    EXPECT_EQ(status_text(), "Waiting for the EVE login in your browser…");
}

TEST_F(LoginRoutes, ALoginThatCantStartShowsTheFallback) {
    start_threads = false;
    Response r = send("POST", "account=Main");
    // The fallback is an ordinary page with status 200, so only its text tells that the login
    // failed.
    EXPECT_EQ(r.status, 200u);
    EXPECT_NE(r.body.find("<p>Login failed to start.</p>"), std::string::npos) << r.body;
    EXPECT_EQ(status_text(), "Ready");
}

}  // namespace
}  // namespace vantrel::app

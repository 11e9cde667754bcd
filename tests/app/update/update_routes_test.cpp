// The Updates page's four routes, in process: the page in the access frame, the
// check that always comes back without a note, the install's answers and the
// checks switch, plus the shell's update line once a release is known.
#include "app/update/update_routes.hpp"

#include "app/pagekit/ui_routes.hpp"
#include "app/records/settings_values.hpp"
#include "app/shell/templates.hpp"
#include "app/update/update_check.hpp"
#include "app/update/update_install.hpp"
#include "tests/support/release_site.hpp"
#include "tests/support/router_calls.hpp"

#include <boost/json/parse.hpp>

#include <gtest/gtest.h>

#include <string>

namespace vantrel::app {
namespace {

using test::FakeReply;

// Requests go straight to the router and nothing listens for the page itself; the release site
// stands in for the feed. A fresh site and router per test keep one test's check result out of the
// next.
class UpdateRoutes : public ::testing::Test {
protected:
    test::ReleaseSite site;
    Router router;

    void SetUp() override {
        // A failed assertion here also stops the test body from running, so no test meets a router
        // without templates.
        auto templates = load_shell_templates();
        ASSERT_TRUE(templates) << templates.error().text;
        auto state = std::make_shared<ServerState>();
        state->shell_templates = *templates;
        router.set_state(state);
        add_update_routes(router);
        add_ui_routes(router);
    }
    Response get(std::string target) { return finish_now(router.dispatch(Request::make("GET", std::move(target)))); }
    Response post(std::string path, std::string body = {}) { return test::post_form(router, std::move(path), std::move(body)); }
    // A missing header reads as an empty string, so a wrong answer fails the comparison instead of
    // throwing.
    static std::string location(const Response& r) { return std::string(r.headers.get("location").value_or("")); }
};

TEST_F(UpdateRoutes, ThePageShowsThePanelInTheAccessFrameWithTheNoteAsText) {
    // The note decodes to <b>done</b>. It must come out escaped, since anyone can put text in the
    // address.
    Response r = get("/update?note=%3Cb%3Edone%3C%2Fb%3E&bad=1");
    EXPECT_EQ(r.status, 200u);
    EXPECT_NE(r.body.find("<section class=\"panel\"><header><h2>Updates</h2>"), std::string::npos) << r.body;
    EXPECT_NE(r.body.find("<div class=\"scroll body\">\n        <p>&lt;b&gt;done&lt;/b&gt;</p><p>Not checked yet.</p>"),
              std::string::npos)
        << "the note stands first, unstyled, even when marked bad";
    EXPECT_NE(r.body.find("<title>EVE access"), std::string::npos) << r.body.substr(0, 400);
}

TEST_F(UpdateRoutes, CheckNowComesBackWithoutANoteWhateverHappened) {
    // One failed check and one that finds 0.7.23, the running version: both must give the same
    // redirect.
    for (auto reply : {FakeReply::text(500, "down"), FakeReply::json(200, R"({"tag_name":"0.7.23"})")}) {
        site.server.reply("GET", "/latest.json", reply);
        Response r = post("/update/check");
        EXPECT_EQ(r.status, 303u);
        EXPECT_EQ(location(r), "/update");
    }
    // Two posts made two requests, so the button doesn't reuse an earlier answer.
    EXPECT_EQ(site.server.count("GET", "/latest.json"), 2u);
    site.home.set_env(std::string(kUpdateUrlVar), "http://127.0.0.1:9/latest.json");   // nothing listens there
    EXPECT_EQ(location(post("/update/check")), "/update");
    // The failure is kept in the stored check, which is why the redirect needs no note of its own.
    ASSERT_TRUE(last_update_check());
    EXPECT_TRUE(last_update_check()->error);
}

TEST_F(UpdateRoutes, AFoundReleaseReachesThePageAndTheShell) {
    test::PublishedRelease release;
    // Three plain bytes are enough here: the check offers the release without unpacking the zip.
    release.zip = "zip";
    site.publish(release);
    EXPECT_EQ(location(post("/update/check")), "/update");
    const Response page = get("/update");
    EXPECT_NE(page.body.find("Version 0.8.0 is available."), std::string::npos);
    EXPECT_NE(page.body.find("Install 0.8.0 now"), std::string::npos);
    EXPECT_NE(page.body.find("Update 0.8.0 available"), std::string::npos) << "the status bar's update line";
    EXPECT_EQ(boost::json::parse(get("/ui/status").body).at("update"), "Update 0.8.0 available");

    // One byte over the limit. The check before it succeeded, so this also shows a failure
    // replacing a found release.
    site.server.reply("GET", "/latest.json", FakeReply::json(200, std::string(kFeedLimit + 1, ' ')));
    post("/update/check");
    EXPECT_NE(get("/update").body.find("The last check failed: The update feed is far bigger than it should be."),
              std::string::npos);
    // The key stays in the JSON with an empty string; at() would throw if it were left out.
    EXPECT_EQ(boost::json::parse(get("/ui/status").body).at("update"), "");
}

TEST_F(UpdateRoutes, InstallAnswersWithItsOutcome) {
    // No check has run in this test, so there is no release to install and the refusal comes back
    // as a percent-encoded note with bad=1.
    Response r = post("/update/install");
    EXPECT_EQ(r.status, 303u);
    EXPECT_EQ(location(r), "/update?note=No%20update%20is%20waiting.%20Check%20again%20first.&bad=1");
}

TEST_F(UpdateRoutes, TheSwitchIsOnOnlyForOne) {
    struct Case {
        std::string body;
        bool on;
    };
    // Only the exact value 1 turns checks on; a missing field counts as off. The first case leaves
    // them on, so the second shows "true" really switching them off.
    const Case cases[] = {{"on=1", true}, {"on=true", false}, {"on=0", false}, {"", false}, {"other=1", false}};
    for (const auto& c : cases) {
        Response r = post("/update/checking", c.body);
        EXPECT_EQ(location(r), c.on ? "/update?note=Update%20checks%20are%20on." : "/update?note=Update%20checks%20are%20off.")
            << c.body;
        EXPECT_EQ(settings_get(kUpdatesSetting), boost::json::parse(c.on ? R"({"check":true})" : R"({"check":false})"))
            << c.body;
    }
    EXPECT_EQ(post("/update/checking", "on=1&on=0").status, 422u) << "a field given twice";
}

}  // namespace
}  // namespace vantrel::app

/*
 * Tests the fitting routes over HTTP, from the request to the status, body, redirect and stored
 * setting. The first test calls fitting_task_answer directly to see what becomes of a task that
 * throws. The others start the app's router on top of a small installed universe and send it real
 * requests. They pin down what counts as a ship id, which bodies are refused before a handler sees
 * them, and how the calc form is merged into the remembered fitting_last setting.
 */
#include "app/fit_editor/fitting_routes.hpp"

#include "app/bin/wiring.hpp"
#include "base/json_text.hpp"
#include "tests/app/fit_editor/edit_universe.hpp"
#include "tests/app/fit_editor/fit_editor_fixture.hpp"
#include "tests/support/installed_universe.hpp"
#include "tests/support/log_capture.hpp"
#include "tests/support/raw_settings.hpp"
#include "tests/support/served_router.hpp"

#include <boost/json.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace vantrel::app {
namespace {

namespace json = boost::json;
constexpr std::string_view kForm = "application/x-www-form-urlencoded";

TEST(FittingTaskAnswer, AThrowingTaskIsLoggedAndAnsweredWithTheFailureObject) {
    test::LogCapture log;
    const Response failed =
        fitting_task_answer("/fittings/edit", []() -> json::value { throw std::runtime_error("boom"); });
    // The status stays 200 even though the task threw: the caller learns of the failure from ok
    // being false, while the exception's text goes to the log and not into the answer.
    EXPECT_EQ(failed.status, 200u);
    EXPECT_EQ(failed.body, R"({"message":"That didn't work. The app's log has the reason.","ok":false})");
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.lines()[0].starts_with("ERROR vantrel::fit_editor: /fittings/edit failed: boom")) << log.lines()[0];

    // A second task shows that the failure left nothing behind, and that a result is passed on as
    // it is, even when it is an array.
    const Response next = fitting_task_answer("/fittings/edit", [] { return json::value(json::array{1, 2}); });
    EXPECT_EQ(next.status, 200u);
    EXPECT_EQ(next.body, "[1,2]");
}

class FittingRoutesServed : public FitEditorFixture {
protected:
    void SetUp() override {
        FitEditorFixture::SetUp();
        // The order matters: the base class provides the fresh home, the universe is written into
        // it, and only then is the router built and served.
        test::write_installed_universe(kEditUniverseRows);
        served = std::make_unique<test::ServedRouter>(MUST(build_router()));
        ASSERT_TRUE(served->listening());
    }
    std::string body_of(std::string_view target) {
        // Without an answer a placeholder is returned, so a lost connection shows up as a mismatch
        // instead of ending the test run.
        auto r = served->get(target);
        if (!r) return "(no answer)";
        EXPECT_EQ(r->status, 200) << target;
        return r->body;
    }
    // The Location of a 303, or what came instead.
    std::string calc(std::string_view body) {
        auto r = served->post("/fittings/calc", kForm, body);
        if (!r) return "(no answer)";
        if (r->status != 303) return "(status " + std::to_string(r->status) + ")";
        return r->header("location").value_or("(no location)");
    }
    std::unique_ptr<test::ServedRouter> served;
};

TEST_F(FittingRoutesServed, ListsReadTheShipStrictly) {
    // The backslashes belong to the expected text: the HTML is sent inside a JSON string, where
    // its quotes are escaped.
    const std::string chosen = R"(<option value=\"587\" selected>Rifter</option>)";
    const std::string none = R"(<option value=\"0\" selected>Pick a hull</option>)";
    struct Case {
        std::string query;
        bool rifter_chosen;
        bool pick_a_hull;
    };
    // Only a whole number that fits in 64 bits is taken as a ship; anything else falls back to
    // Pick a hull. The plus has to be sent as %2B because a bare one in a query can be read as a
    // space. -587 is a valid number but no hull, so it marks neither option.
    const Case cases[] = {
        {"", false, true},
        {"?ship=", false, true},
        {"?ship=abc", false, true},
        {"?ship=587.0", false, true},
        {"?ship=99999999999999999999", false, true},
        {"?ship=587", true, false},
        {"?ship=%2B587", true, false},
        {"?ship=-587", false, false},
    };
    for (const Case& c : cases) {
        const std::string body = body_of("/fittings/lists" + c.query);
        EXPECT_EQ(body.find(chosen) != std::string::npos, c.rifter_chosen) << c.query << ": " << body;
        EXPECT_EQ(body.find(none) != std::string::npos, c.pick_a_hull) << c.query << ": " << body;
    }
}

TEST_F(FittingRoutesServed, PartsInfoWithoutIdsAsksForNone) {
    EXPECT_EQ(body_of("/fittings/parts/info"), "{}");
    EXPECT_EQ(body_of("/fittings/parts/info?ids="), "{}");
}

TEST_F(FittingRoutesServed, JsonRoutesRefuseWhatIsNoJsonAndPassAnyValueOn) {
    // The wrong content type gives 415 and broken JSON under the right one gives 400, both before
    // the fit is looked at.
    auto plain = served->post("/fittings/edit", "text/plain", "{}");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->status, 415);
    auto broken = served->post("/fittings/save", "application/json", "{");
    ASSERT_TRUE(broken);
    EXPECT_EQ(broken->status, 400);

    struct Case {
        std::string route, body, answer;
    };
    // Valid JSON of the wrong shape does reach the handlers, and each answers with its own object
    // and status 200. The two that return html carry the message as an escaped paragraph, hence
    // the encoded apostrophe.
    const Case cases[] = {
        {"/fittings/edit", "7", R"({"message":"Couldn't read the fit. Reload the page.","ok":false})"},
        {"/fittings/save", "[]",
         R"({"href":null,"label":"EVE access","message":"Couldn't read the fit. Reload the page.","ok":false})"},
        {"/fittings/sets", "null", R"({"html":"<p class=\"bad\">Couldn&#39;t read the fit. Reload the page.</p>"})"},
        {"/fittings/improve", "\"x\"",
         R"({"html":"<p class=\"bad\">Couldn&#39;t read the fit. Reload the page.</p>","ok":false})"},
    };
    for (const Case& c : cases) {
        auto r = served->post(c.route, "application/json", c.body);
        ASSERT_TRUE(r) << c.route;
        EXPECT_EQ(r->status, 200) << c.route;
        EXPECT_EQ(r->body, c.answer) << c.route;
    }
    // None of the refused calls may leave a remembered fit behind.
    EXPECT_EQ(test::raw_setting("fitting_last"), std::nullopt);
}

TEST_F(FittingRoutesServed, CalcRemembersTheFitAndOpensTheEditor) {
    // The setting starts with a doc, which the empty form must remove: a new fit text replaces the
    // edited document. Activity and limits missing from the form keep their stored values, while
    // eft and pilot become empty.
    test::put_raw_setting("fitting_last", R"({"activity":"pvp","budget":5.0,"doc":[587],"max_each":7.0})");
    EXPECT_EQ(calc(""), "/fittings");
    EXPECT_EQ(test::raw_setting("fitting_last"),
              R"({"activity":"pvp","budget":5.0,"eft":"","max_each":7.0,"pilot":""})");

    // 1e6 is read as a number and stored as 1000000.0. The budget lots is no number, so the stored
    // 5.0 stays, and the unknown field is ignored.
    EXPECT_EQ(calc("eft=%5BRifter%2C+A%5D&pilot=90000001&activity=mining&max_each=1e6&budget=lots&extra=1"),
              "/fittings");
    EXPECT_EQ(test::raw_setting("fitting_last"),
              R"({"activity":"mining","budget":5.0,"eft":"[Rifter, A]","max_each":1000000.0,"pilot":"90000001"})");

    // A field given twice is refused as a whole, and the setting below is unchanged.
    EXPECT_EQ(calc("eft=a&eft=b"), "(status 422)");
    EXPECT_EQ(test::raw_setting("fitting_last"),
              R"({"activity":"mining","budget":5.0,"eft":"[Rifter, A]","max_each":1000000.0,"pilot":"90000001"})");

    // A save that failed says so rather than opening the older fit without a word.
    test::SettingReadsFail reads;
    const std::string failed = calc("eft=x");
    EXPECT_TRUE(failed.starts_with("/fittings?note=")) << failed;
    EXPECT_TRUE(failed.ends_with("&bad=1")) << failed;
}

}  // namespace
}  // namespace vantrel::app

#include "app/gankwatch/gank_routes.hpp"

#include "tests/support/router_calls.hpp"

#include <gtest/gtest.h>

#include <mutex>
#include <stdexcept>
#include <vector>

namespace vantrel::app {
namespace {

// Routes over work that records what it was given and answers as told.
struct Routes {
    Router router;
    // Guards writes to nevers and forms. The tests read both without it, once the answer has come
    // back.
    std::mutex mu;
    std::vector<std::pair<int64_t, bool>> nevers;
    std::vector<FormPairs> forms;
    RoundOutcome round{true, "2 contacts added, 0 standings changed, 0 removed."};
    // Makes the alerts, settings and apply callbacks throw; never and manual ignore it.
    bool throw_now = false;

    // The callbacks hold this pointer, so the object must stay where it was built. The mutex
    // member sees to that, as it makes Routes impossible to copy or move.
    Routes() {
        GankRouteWork work;
        work.alerts = [this]() -> std::string {
            if (throw_now) throw std::runtime_error("panel broke");
            return "<div class=\"gw-alert\"></div>";
        };
        work.settings = [this](const FormPairs& f) {
            if (throw_now) throw std::runtime_error("no thread could be started for the history sweep");
            std::lock_guard hold(mu);
            forms.push_back(f);
            return ActionOutcome::success("Saved.");
        };
        work.apply = [this] {
            // An int is not a std::exception and carries no description, so the answer can only be
            // the bare "The task failed." and not the longer form that settings gives.
            if (throw_now) throw 42;
            return round;
        };
        work.never = [this](int64_t id, bool on) {
            std::lock_guard hold(mu);
            nevers.emplace_back(id, on);
            return ActionOutcome::success("Allowed.");
        };
        work.manual = [this](const FormPairs& f) {
            std::lock_guard hold(mu);
            forms.push_back(f);
            return ActionOutcome::failure("No pilot, corporation or alliance is named \"<b>\" (the full name, as in game).");
        };
        // work is a local of this constructor, so the routes have to keep their own copy of the
        // callbacks to call them later.
        add_gankwatch_routes(router, work);
    }
    Response post(std::string path, std::string body) { return test::post_form(router, std::move(path), std::move(body)); }
    Response get(std::string path) { return finish_now(router.dispatch(Request::make("GET", std::move(path)))); }
};

TEST(GankRoutes, NeverReadsItsIdAndOnlyOneSaysOn) {
    struct Case {
        std::string body;
        bool on;
    };
    // The id may carry a plus sign: %2B7 decodes to "+7" and reads as 7. For on, only the exact
    // text "1" counts, so "true", "on", an empty value and " 1" (from %201) are all off, as is a
    // missing field. Field order and unknown fields make no difference.
    const Case cases[] = {{"id=7&on=1", true}, {"id=%2B7&on=true", false}, {"on=on&id=7", false},
                          {"id=7&on=", false}, {"id=7", false},           {"id=7&on=1&extra=x", true},
                          {"id=7&on=%201", false}};
    for (const Case& c : cases) {
        Routes r;
        const Response got = r.post("/gankers/never", c.body);
        EXPECT_EQ(got.status, 200u) << c.body;
        EXPECT_EQ(got.body, R"({"message":"Allowed.","ok":true})") << c.body;
        EXPECT_EQ(r.nevers, (std::vector<std::pair<int64_t, bool>>{{7, c.on}})) << c.body;
    }
}

TEST(GankRoutes, ABadNeverBodyIsRefusedBeforeAnythingRuns) {
    struct Case {
        std::string body;
        std::string message;
    };
    // 9223372036854775808 is one more than the largest signed 64-bit integer. A repeated id or on
    // is refused, not settled by taking the first or last value, so a body can't mean two things.
    const Case cases[] = {
        {"on=1", "Failed to deserialize form body: missing field `id`"},
        {"id=abc&on=1", "Failed to deserialize form body: id: invalid digit found in string"},
        {"id=9223372036854775808", "Failed to deserialize form body: id: number too large to fit in target type"},
        {"id=1&id=2", "Failed to deserialize form body: duplicate field `id`"},
        {"id=1&on=1&on=1", "Failed to deserialize form body: duplicate field `on`"},
    };
    for (const Case& c : cases) {
        Routes r;
        const Response got = r.post("/gankers/never", c.body);
        EXPECT_EQ(got.status, 422u) << c.body;
        EXPECT_EQ(got.body, c.message) << c.body;
        EXPECT_TRUE(r.nevers.empty()) << c.body;
    }
    Routes r;
    // Built by hand instead of with post_form, and no content type is set. The body id=1 would be
    // enough for this route, so the 415 is about the kind of request and not its fields.
    Request no_form = Request::make("POST", "/gankers/never");
    no_form.body = "id=1";
    EXPECT_EQ(finish_now(r.router.dispatch(std::move(no_form))).status, 415u);
    EXPECT_TRUE(r.nevers.empty());
}

TEST(GankRoutes, FormsReachTheirWorkAsSentAndAnswerJson) {
    Routes r;
    const Response settings = r.post("/gankers/settings", "char=1&enabled=1&char=2&center=+Hub+");
    EXPECT_EQ(settings.status, 200u);
    EXPECT_EQ(settings.content_type(), "application/json");
    EXPECT_EQ(settings.body, R"({"message":"Saved.","ok":true})");
    const Response manual = r.post("/gankers/manual", "name=%3Cb%3E&kind=any");
    EXPECT_EQ(manual.status, 200u);
    // The typed name comes back as plain text inside the JSON string.
    EXPECT_EQ(manual.body,
              R"({"message":"No pilot, corporation or alliance is named \"<b>\" (the full name, as in game).","ok":false})");
    // Pairs arrive decoded, in the order sent and with both char values kept. The plus signs
    // around Hub become spaces, and the route passes them on untrimmed, leaving any tidying to the
    // work function.
    EXPECT_EQ(r.forms, (std::vector<FormPairs>{{{"char", "1"}, {"enabled", "1"}, {"char", "2"}, {"center", " Hub "}},
                                               {{"name", "<b>"}, {"kind", "any"}}}));
}

TEST(GankRoutes, ApplyFailuresCarryTheAccessLink) {
    Routes r;
    EXPECT_EQ(r.post("/gankers/apply", "").body, R"({"message":"2 contacts added, 0 standings changed, 0 removed.","ok":true})");
    // A failed round gains the href and label that the success above lacks, while its message goes
    // through unchanged.
    r.round = {false, "Ann: allow contacts by logging in again on EVE access."};
    const Response failed = r.post("/gankers/apply", "");
    EXPECT_EQ(failed.status, 200u);
    EXPECT_EQ(failed.body,
              R"({"href":"/access","label":"EVE access","message":"Ann: allow contacts by logging in again on EVE access.","ok":false})");
    // The link is there for a thrown failure too, not just for a round that reports one.
    r.throw_now = true;
    EXPECT_EQ(r.post("/gankers/apply", "").body,
              R"({"href":"/access","label":"EVE access","message":"The task failed.","ok":false})");
}

TEST(GankRoutes, AFailedTaskAnswersWithItsDescription) {
    Routes r;
    r.throw_now = true;
    const Response settings = r.post("/gankers/settings", "center=Hub");
    EXPECT_EQ(settings.status, 200u);
    EXPECT_EQ(settings.body,
              R"({"message":"The task failed: no thread could be started for the history sweep","ok":false})");
    const Response alerts = r.get("/gankers/alerts");
    EXPECT_EQ(alerts.status, 200u);
    EXPECT_EQ(alerts.content_type(), "text/html; charset=utf-8");
    // The panel's failure shows as empty HTML with status 200, so the exception text doesn't reach
    // the page. The same router answers normally again once the callback stops throwing.
    EXPECT_EQ(alerts.body, "");
    r.throw_now = false;
    EXPECT_EQ(r.get("/gankers/alerts").body, "<div class=\"gw-alert\"></div>");
}

}  // namespace
}  // namespace vantrel::app

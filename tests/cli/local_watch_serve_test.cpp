// The Local watch's routes as the page's scripts meet them: the built
// program under `serve`, with no alarm ever raised in it.
#include "app/localmodel/model_summaries.hpp"
#include "app/localwatch/local_watch_panel.hpp"
#include "app/localwatch/watch_config.hpp"
#include "tests/support/raw_settings.hpp"
#include "tests/support/served_program.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

namespace vantrel::test {
namespace {

// One server process answers the whole sequence, so the order of the calls matters: quiet set by
// one request is still there for the next, and the state goes from 0 to 10 minutes and back to 0.
// Moving a line changes what the later ones should see.
TEST(LocalWatchServe, EveryRouteAnswersWithoutAnAlarm) {
    TempHome home{TempHome::Sealing::UserKey};
    ServedProgram server(VANTREL_BINARY, home.home(), home.config_home());
    ASSERT_TRUE(server.ready()) << server.failure();
    // Joins status and body into one string, such as "200 {...}", so a single comparison checks
    // both. The content type is checked on the way, which limits this helper to routes that answer
    // JSON. A request without an answer gives a text that no expectation matches, so the test
    // fails instead of reading an empty result.
    auto answer = [&](std::string_view method, std::string_view target, std::string_view body = {}) {
        auto r = server.send(method, target, {"Content-Type: application/x-www-form-urlencoded"}, body);
        if (!r) return std::string("(no answer)");
        EXPECT_EQ(r->header("content-type"), "application/json") << target;
        return std::to_string(r->status) + " " + r->body;
    };

    EXPECT_EQ(answer("GET", "/localwatch/state"), R"(200 {"alarm":null,"quiet_min":0})");
    // A negative id, a word, an empty body and a number that belongs to no alarm all get the same
    // plain acknowledgement.
    for (std::string_view id : {"id=-3", "id=abc", "", "id=7"})
        EXPECT_EQ(answer("POST", "/localwatch/ack", id), R"(200 {"message":"Got it.","ok":true})") << id;
    // A refusal is still status 200; only "ok" in the body tells it from success.
    EXPECT_EQ(answer("POST", "/localwatch/copy"), R"(200 {"message":"No intel line yet.","ok":false})");
    EXPECT_EQ(answer("POST", "/localwatch/quiet"), R"(200 {"message":"Local watch is quiet for 10 minutes.","ok":true})");
    // Some time has passed since quiet began, yet the answer must still be 10: a remainder just
    // short of ten minutes may not be shown as 9.
    EXPECT_EQ(answer("GET", "/localwatch/state"), R"(200 {"alarm":null,"quiet_min":10})");
    EXPECT_EQ(answer("POST", "/localwatch/unquiet"), R"(200 {"message":"Local watch is listening again.","ok":true})");
    EXPECT_EQ(answer("GET", "/localwatch/state"), R"(200 {"alarm":null,"quiet_min":0})");
    EXPECT_EQ(answer("POST", "/localwatch/simulate"),
              R"(200 {"message":"No EVE client in front. Switch to a pilot in null-sec.","ok":false})")
        << "no watch runs under serve";
    // An empty list, with no "failed" key, stands for a check that ran and found no client.
    EXPECT_EQ(answer("POST", "/localwatch/check"), R"(200 {"rows":[]})");
    // The machine running the tests has no sound device: the sound is silence.
    EXPECT_EQ(answer("POST", "/localwatch/test", "sound=siren&volume=40"), R"(200 {"message":"That's the alarm.","ok":true})");

    // Sent directly because a saved form answers with a redirect, not JSON. The body has no
    // any_change field, as a browser leaves out an unticked box, and the record below must then
    // hold false for it.
    auto saved = server.send("POST", "/localwatch/settings", {"Content-Type: application/x-www-form-urlencoded"},
                             "change_while_hostile=1&none=1&grey=1&orange=1&red=1&repeat_secs=5&sound=beeps&volume=100"
                             "&toast=1&clear_toast=1&lookout_sound=klaxon&lookout_volume=100&try_model=1");
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->status, 303);
    EXPECT_EQ(saved->header("location"), "/gankers?note=Local%20watch%20settings%20saved.");
    // The stored text is compared whole, so a changed key order, an extra key or a number stored
    // as a string fails here.
    EXPECT_EQ(raw_setting(app::kLocalWatchKey),
              R"({"clear_toast":true,"hostile":{"grey":true,"none":true,"orange":true,"red":true},"lookout_sound":"klaxon",)"
              R"("lookout_volume":100,"lookouts":[],"repeat_secs":5,"rules":{"any_change":false,"change_while_hostile":true},)"
              R"("sound":"beeps","toast":true,"try_model":true,"volume":100})")
        << "the default record, as the form states it";
}

TEST(LocalWatchServe, TheGankWatchScreenHoldsTheLocalWatchWithNothingStored) {
    TempHome home{TempHome::Sealing::UserKey};
    ServedProgram server(VANTREL_BINARY, home.home(), home.config_home());
    ASSERT_TRUE(server.ready()) << server.failure();
    const auto has = [](const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; };

    const auto page = server.get("/gankers");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    // Joins the container to the panel's first element with nothing between them, so the part is
    // found only if the panel sits directly inside lw-live. The list below holds just a view of
    // this string, which therefore has to outlive the loop.
    const std::string panel_start = "<div id=\"lw-live\"><div class=\"gw-feat\">";
    for (std::string_view part : {
             std::string_view(panel_start),
             std::string_view("<section class=\"panel fit lw-rules\">"),
             std::string_view("<select name=\"sound\"><option value=\"beeps\" selected>"),
             std::string_view("<select name=\"lookout_sound\"><option value=\"beeps\">Beeps (two-tone)</option><option "
                              "value=\"siren\">Siren (sweep)</option><option value=\"klaxon\" selected>"),
             std::string_view("<span>100%</span>"),
             std::string_view("name=\"repeat_secs\" min=\"0\" max=\"120\" value=\"5\""),
             app::kNoTrialResultsText,
             app::kNothingLearnedText,
             std::string_view("<details class=\"gw-paused\"><summary><b>Gank alert and ganker marks</b>"),
             std::string_view("fetch('/localwatch/panel'"),
         })
        EXPECT_TRUE(has(page->body, part)) << part;

    const auto panel = server.get("/localwatch/panel");
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->status, 200);
    EXPECT_EQ(panel->header("content-type"), "text/html; charset=utf-8");
    // The route returns the bare fragment that goes inside lw-live, without a page or the
    // container around it.
    EXPECT_TRUE(panel->body.starts_with("<div class=\"gw-feat\">")) << panel->body;
    for (std::string_view part : {app::kNoClientRunningText, std::string_view("Paused: no pilot in high- or low-sec"),
                                  app::kNoPilotOnlineText})
        EXPECT_TRUE(has(panel->body, part)) << part;
    EXPECT_FALSE(has(panel->body, "<h2>Local watch</h2>")) << "nothing watched: no section";
    // Compares the two answers byte for byte although they come from separate requests. Text in
    // the panel that differs from one request to the next, such as a running clock, would break
    // this.
    EXPECT_TRUE(has(page->body, panel->body)) << "the page opens with the same panel";
}

}  // namespace
}  // namespace vantrel::test

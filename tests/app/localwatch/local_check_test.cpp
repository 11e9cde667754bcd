// The Local check with capture doubles, and its route and the simulate route
// over real sockets: the texts for people, the JSON rows, and a check that
// fails as a whole.
#include "app/localwatch/local_check.hpp"

#include "app/localwatch/local_simulation.hpp"
#include "app/localwatch/local_watch_routes.hpp"
#include "app/localwatch/own_rows.hpp"
#include "app/localwatch/watch_state.hpp"
#include "tests/app/localwatch/pilot_read_fixture.hpp"
#include "tests/support/served_router.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace vantrel::app {
namespace {

using test::kAnn;
using test::kAnnWindow;
using test::kBeaWindow;
using test::PilotReadWorld;

namespace fs = std::filesystem;
constexpr std::string_view kForm = "application/x-www-form-urlencoded";

class LocalCheckTest : public ::testing::Test {
protected:
    // Whether the window is minimised is passed in by the caller, so a case can set it without a
    // client list.
    LocalCheckOutcome check(bool minimised = false) { return check_local_once(kAnnWindow, kAnn, minimised); }
    // Keeps only the check's own lines, whole and in the order written, so that unrelated logging
    // can't upset an exact comparison.
    std::vector<std::string> check_log() {
        std::vector<std::string> out;
        for (auto& l : w.world.env.log_lines())
            if (l.find("local watch check: ") != std::string::npos) out.push_back(l);
        return out;
    }
    PilotReadWorld w;
};

TEST_F(LocalCheckTest, WordsEachOutcomeForPeople) {
    // Eleven blue members and one red, 12 in all. This is also the list that each case starts
    // from.
    const auto twelve = PilotReadWorld::local_window(PilotReadWorld::members(11, 1));
    // 20 members in a window that shows 14 of them, with its scrollbar.
    const auto scrolled = PilotReadWorld::local_window(PilotReadWorld::members(20), 40 + 14 * 22);
    // Makes sure the fixture really drew a scrollbar. The case below would otherwise fail for a
    // reason that has nothing to do with the check's wording.
    ASSERT_TRUE(scrolled.scrollbar);
    const std::string not_saved =
        "EVE hasn't saved where this pilot's Local is. Open Local in EVE and wait a minute; if this stays, log the "
        "pilot out to character selection once and back in.";
    // arrange changes only what differs from the common start that the loop sets up. In the
    // outcome, the flag is true when there is a problem to mend and false when Local reads fine.
    struct Case {
        std::string what;
        std::function<void()> arrange;
        bool minimised;
        LocalCheckOutcome want;
    };
    const Case cases[] = {
        {"a full list of 12, one red", [&] { w.put_local(twelve); }, false,
         {false, "Local reads fine: 12 in it, 1 red."}},
        {"all blue", [&] { w.put_local(PilotReadWorld::local_window(PilotReadWorld::members(3))); }, false,
         {false, "Local reads fine: 3 in it, all blue."}},
        {"a scrollbar and 14 in view", [&] { w.put_local(scrolled); }, false,
         {true, "Only 14 names in Local fit its window, so anyone out of view is missed. Make the Local window "
                "taller."}},
        {"minimised, without reading any settings", [&] { fs::remove_all(w.local_app_data()); }, true,
         {true, "The EVE window is minimized: EVE draws nothing then. Restore it."}},
        {"no settings file", [&] { fs::remove_all(w.local_app_data()); }, false, {true, not_saved}},
        {"the copy fails", [&] { w.world.set_window_copy_works(false); }, false,
         {true, "Couldn't copy the EVE window's picture. Try EVE in Window or Fixed Window mode (EVE settings, "
                "Display)."}},
        {"saved minimised, nothing there",
         [&] {
             // The window is saved as minimised and nothing is drawn, which gives a more exact
             // text than the next case, where nothing is drawn but the saved settings say the
             // window is open.
             w.save_local(twelve, true);
             w.show_nothing();
         },
         false, {true, "Can't see Local: the Local window is minimized in EVE. Open it again."}},
        {"nothing where it was saved", [&] { w.show_nothing(); }, false,
         {true, "Can't see Local: no Local window where EVE last saved it. Normal in planet view, the map or a "
                "loading screen. Otherwise open Local in EVE; after moving it, wait a minute for EVE to save its new "
                "place."}},
        {"the own mark is known and missing", [&] { remember_own_mark(kAnn, MarkKind::grey); }, false,
         {true, "Can't see Local: your own row couldn't be made out. Vantrel looks for it again every minute; if this "
                "stays, move other windows off Local."}},
    };
    // Every case begins from the same state, because the cases before it leave things behind:
    // settings folders removed, window copies failing, an own mark remembered. put_local comes
    // before arrange so that a case can undo or replace it.
    for (const auto& c : cases) {
        reset_own_rows_for_tests();
        w.world.set_window_copy_works(true);
        w.put_local(twelve);
        c.arrange();
        EXPECT_EQ(check(c.minimised), c.want) << c.what;
    }
    // The log runs on through all nine cases, yet only the last three leave a line. The final one
    // shows why the own row was missing: Ann's remembered mark is grey, worded as neutral, and the
    // list holds eleven blue and one red.
    EXPECT_EQ(check_log(), (std::vector<std::string>{
                               "INFO vantrel::localwatch: local watch check: Local is minimized",
                               "INFO vantrel::localwatch: local watch check: no chat/member-list divider line",
                               "INFO vantrel::localwatch: local watch check: own row (neutral) not in the list "
                               "[\"blue\", \"blue\", \"blue\", \"blue\", \"blue\", \"blue\", \"blue\", \"blue\", "
                               "\"blue\", \"blue\", \"blue\", \"red\"]",
                           }));
    EXPECT_EQ(w.world.take_copies().first, 0) << "always the whole client area";
}

// Rows follow the order of the client list. The client without a pilot name gets none, while a
// stranger's client gets a row saying how to add the pilot. The last field of a row is true when
// Local reads fine, the opposite sense to the flag in LocalCheckOutcome.
TEST_F(LocalCheckTest, GivesARowPerClientWithAPilot) {
    w.put_local(PilotReadWorld::local_window(PilotReadWorld::members(3)));
    w.world.set_clients({{"", 0x300, 3, false}, {"Zed Stranger", 0x400, 4, false}, {"Ann Pilot", kAnnWindow, 1, false},
                         {"Bea Pilot", kBeaWindow, 2, true}});
    EXPECT_EQ(check_all_locals(), (std::vector<LocalCheckRow>{
                                      {"Zed Stranger", "Not one of your pilots in Vantrel. Add them on EVE access.", false},
                                      {"Ann Pilot", "Local reads fine: 3 in it, all blue.", true},
                                      {"Bea Pilot", "The EVE window is minimized: EVE draws nothing then. Restore it.", false},
                                  }));
    EXPECT_EQ(in_front_status(), std::nullopt) << "the check leaves the watch's state alone";
}

// Puts the same world behind a served router, so that the answers are checked as the bytes a
// browser would get. The simulated neutral is reset before and after each test because it is kept
// outside the fixture.
class LocalCheckRoutes : public LocalCheckTest {
protected:
    void SetUp() override {
        reset_simulated_neutral_for_tests();
        Router router;
        ScreenTable screens;
        // The routes go in first, because the router is then moved into the server and can't be
        // added to from here.
        add_local_watch_routes(router, screens);
        server = std::make_unique<test::ServedRouter>(std::move(router));
        ASSERT_TRUE(server->listening());
    }
    void TearDown() override { reset_simulated_neutral_for_tests(); }
    std::string post(std::string_view path) {
        auto r = server->post(path, kForm, "");
        // A missing answer becomes a text of its own, so the caller's comparison fails and shows
        // it. The status and content type are checked here for every post, which means a failed
        // check must also answer 200 with JSON.
        if (!r) return "(no answer)";
        EXPECT_EQ(r->status, 200) << r->body;
        EXPECT_EQ(r->header("content-type"), "application/json") << r->body;
        return r->body;
    }
    std::unique_ptr<test::ServedRouter> server;
};

TEST_F(LocalCheckRoutes, CheckAnswersItsRowsAndTellsAFailedCheckFromNoClient) {
    EXPECT_EQ(post("/localwatch/check"), R"({"rows":[]})") << "no client running";
    w.put_local(PilotReadWorld::local_window(PilotReadWorld::members(3)));
    w.world.set_clients({{"Ann Pilot", kAnnWindow, 1, false}, {"Zed \"Q\"", 0x400, 4, false}});
    EXPECT_EQ(post("/localwatch/check"),
              R"({"rows":[["Ann Pilot","Local reads fine: 3 in it, all blue.",true],)"
              R"(["Zed \"Q\"","Not one of your pilots in Vantrel. Add them on EVE access.",false]]})");

    // The client list itself throws, so no row can be made at all. The answer has to carry
    // "failed", or the page couldn't tell this from the empty rows of no client running. The
    // earlier desk is put back afterwards.
    auto previous = set_watch_desk(WatchDesk{[]() -> std::vector<GameClient> { throw std::runtime_error("gone"); }});
    EXPECT_EQ(post("/localwatch/check"), R"({"rows":[],"failed":true})");
    set_watch_desk(std::move(previous));
}

TEST_F(LocalCheckRoutes, SimulateAnswersTheOutcomeAsJson) {
    EXPECT_EQ(post("/localwatch/simulate"),
              R"({"message":"No EVE client in front. Switch to a pilot in null-sec.","ok":false})");
    // Only names and the pilot id are filled in. The angle brackets show that the message is plain
    // text in JSON and is not escaped for HTML here.
    PilotStatus s;
    s.pilot_name = "Ann <Pilot>";
    s.system_name = "X-7OMU";
    s.pilot_id = kAnn;
    publish_pilot_status(false, kAnn, s);
    EXPECT_EQ(post("/localwatch/simulate"),
              R"({"message":"Simulating a neutral in X-7OMU on Ann <Pilot>'s Local. Press Got it to stop it.","ok":true})");
    // The route only leaves a request behind; it is still there to be taken after the answer was
    // sent.
    EXPECT_TRUE(take_simulated_neutral());
}

}  // namespace
}  // namespace vantrel::app

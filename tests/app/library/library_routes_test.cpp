/*
 * Drives the Library's HTTP routes through an in-process router and checks exact status codes,
 * bodies, redirect targets and stored settings text. The fixture gives the tests a temporary home,
 * a fake wiki and a fixed clock, then registers the routes on a fresh router. The index and the
 * status text live outside the router, so they are reset on both sides of a test. A state request
 * can start a refresh on another thread, so teardown joins those threads before it clears what
 * they may still write.
 */
#include "app/library/library_routes.hpp"

#include "app/library/library_index.hpp"
#include "app/library/library_rebuild.hpp"
#include "app/library/library_refresh.hpp"
#include "app/library/library_status.hpp"
#include "app/library/wiki_reader.hpp"
#include "app/server/jobs.hpp"
#include "app/server/workers.hpp"
#include "app/starmap/star_map.hpp"
#include "app/sync/sync_jobs.hpp"
#include "core/db/db.hpp"
#include "core/db/settings.hpp"
#include "core/sde/universe_db.hpp"
#include "tests/support/fake_page_clock.hpp"
#include "tests/support/raw_settings.hpp"
#include "tests/support/router_calls.hpp"
#include "tests/support/temp_home.hpp"
#include "tests/support/wiki_fake.hpp"
#include "tests/support/work_gate.hpp"

#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <fmt/format.h>

#include <string>
#include <thread>
#include <vector>

namespace vantrel::app {
namespace {

namespace json = boost::json;
using namespace std::chrono_literals;

// One minute before midnight UTC, so that advancing the clock by 60 seconds moves a mark's date
// from 2026-02-03 to 2026-02-04.
constexpr double kLateOnTheThird = 1'770'163'140;   // 2026-02-03T23:59:00Z

class LibraryRoutesTest : public ::testing::Test {
protected:
    // Members are destroyed in reverse order after the destructor body has run, so the home
    // directory and the fake wiki still exist while that body joins the refresh threads.
    test::TempHome home;
    test::WikiFake wiki;
    test::FakePageClock clock{kLateOnTheThird};
    Router router;

    // The wiki address is in the environment before a request can start a refresh, which keeps
    // such a run on the fake. Clearing the status text matters as much as clearing the index:
    // leftover text from an earlier run would keep the first state request from starting a
    // refresh.
    LibraryRoutesTest() {
        home.set_env(std::string(kWikiBaseVar), wiki.base_url());
        reset_library_index_for_tests();
        set_library_status_text({});
        router.set_state(std::make_shared<ServerState>());
        add_library_routes(router);
    }
    ~LibraryRoutesTest() override {
        // Joining comes first because a refresh still running could put back an index or a status
        // text after the resets below. The wait has a deadline 20 seconds ahead.
        join_every_owned_thread_for_tests(std::chrono::steady_clock::now() + 20s);
        reset_library_index_for_tests();
        set_library_status_text({});
        // The starters add_library_routes registered leave with the test.
        set_job_work("library-sync", {});
        set_star_map_follow_up(StarMapFollowUp::Library, {});
        set_new_pilot_scan(NewPilotScan::Library, {});
    }

    Response get(std::string target) { return finish_now(router.dispatch(Request::make("GET", std::move(target)))); }
    Response mark(std::string body) { return test::post_form(router, "/library/mark", std::move(body)); }
    static std::string type_of(const Response& r) { return std::string(r.content_type().value_or("")); }
    // Reads the setting's raw text, so tests can compare key order and spacing. An absent setting
    // gives "(none)", which differs from "{}", the text left once the last mark is removed.
    static std::string marks_text() { return test::raw_setting(kMissionMarksKey).value_or("(none)"); }
};

TEST_F(LibraryRoutesTest, DataIsNotFoundUntilALibraryIsBuiltThenTheListsTextByteForByte) {
    Response none = get("/library/data");
    EXPECT_EQ(none.status, 404u);
    EXPECT_EQ(none.body, "");
    EXPECT_EQ(type_of(none), "");

    // The uneven spaces around the first comma are deliberate: parsing the lists and writing them
    // out again would normalise them, and the comparison of the bodies would fail.
    const std::string lists = R"({"about":{"ccp":"2025-06-01"} , "ore":[["Veldspar"]]})";
    put_library_index(build_library_index(lists));
    Response built = get("/library/data");
    EXPECT_EQ(built.status, 200u);
    EXPECT_EQ(type_of(built), "application/json");
    EXPECT_EQ(built.body, lists);
}

TEST_F(LibraryRoutesTest, TheFirstStateStartsTheRefreshAndAFailedOneIsLeftForTheJob) {
    // Without a star map the run fails at once; its text stays, and nothing starts again.
    const std::string failed =
        fmt::format(R"({{"built":null,"marks":{{}},"progress":"{}","running":false}})", kLibraryNoStarMap);
    (void)get("/library/state");
    // The failure text is written by the refresh thread, so it has to finish before the body is
    // compared. Asking twice then shows that the first answer did not start another run, which
    // would have reported running as true.
    join_every_owned_thread_for_tests(std::chrono::steady_clock::now() + 20s);
    EXPECT_EQ(get("/library/state").body, failed);
    EXPECT_EQ(get("/library/state").body, failed);
    EXPECT_TRUE(wiki.calls().empty());

    // With one, the next start runs until the wiki answers, here with a refusal.
    ASSERT_TRUE(core::open_universe_db(core::universe_db_path()));
    // The text of the failed run is what holds back a new start, so it is emptied before the next
    // request is expected to refresh.
    set_library_status_text({});
    test::WorkGate gate;
    // Holding the wiki's reply at the gate keeps the refresh unfinished while the first answer is
    // checked, so "running":true does not depend on thread timing.
    wiki.intercept([&](const test::WikiCall&, size_t) -> std::optional<test::FakeReply> {
        gate.wait();
        return test::FakeReply::text(404, "");
    });
    const Response first = get("/library/state");
    EXPECT_EQ(first.status, 200u);
    EXPECT_EQ(type_of(first), "application/json");
    // Its progress may already have moved on.
    EXPECT_TRUE(first.body.starts_with(R"({"built":null,"marks":{},"progress":")")) << first.body;
    EXPECT_TRUE(first.body.ends_with(R"(","running":true})")) << "the answer that started the refresh already says so";
    gate.let_through();
    auto index = library_index();
    ASSERT_NE(index, nullptr) << "the first build came before the wiki";
    EXPECT_EQ(get("/library/state").body,
              fmt::format(R"({{"built":"{}","marks":{{}},"progress":"The EVE University wiki didn't answer: 404 )"
                          R"(Not Found","running":false}})",
                          index->version));

    // The stored mark has an old date and a note, and both must come back unchanged. The status
    // text is emptied again, so the built index alone is what prevents a refresh here.
    test::put_raw_setting(kMissionMarksKey, R"({"The Blockade":{"at":"2026-01-01","mark":"fav","note":"x"}})");
    set_library_status_text({});
    put_library_index(build_library_index("{}"));
    EXPECT_EQ(get("/library/state").body,
              fmt::format(R"({{"built":"{}","marks":{{"The Blockade":{{"at":"2026-01-01","mark":"fav","note":"x"}}}},)"
                          R"("progress":"","running":false}})",
                          library_version("{}")));
    EXPECT_FALSE(library_refresh_running()) << "a built Library starts nothing";

    // Valid JSON that is no object and text that is no JSON both read as no marks, and the state
    // request still answers with a parseable body.
    for (const char* stored : {"[1]", "\"fav\"", "not json"}) {
        test::put_raw_setting(kMissionMarksKey, stored);
        EXPECT_EQ(json::parse(get("/library/state").body).at("marks"), json::object()) << stored;
    }
}

TEST_F(LibraryRoutesTest, FindAnswersTheSearchOrAnEmptyArray) {
    EXPECT_EQ(get("/library/find?q=veld").body, "[]") << "nothing built";
    // The lowercase query "veld" has to match both ore names, at the start and after a space,
    // while the guide stays out. The space in "Dense Veldspar" becomes %20 in the link but stays
    // plain in the label.
    put_library_index(build_library_index(R"({"ore":[["Veldspar"],["Dense Veldspar"]],"guides":[["Hacking"]]})"));
    const Response found = get("/library/find?q=veld");
    EXPECT_EQ(found.status, 200u);
    EXPECT_EQ(type_of(found), "application/json");
    EXPECT_EQ(found.body, R"([{"href":"/library?v=ore&p=Veldspar","kind":"Library · Ore","label":"Veldspar"},)"
                          R"({"href":"/library?v=ore&p=Dense%20Veldspar","kind":"Library · Ore","label":"Dense Veldspar"}])");
    // A missing q, an empty q and an unrelated parameter give an empty array even with an index
    // built, so a caller can parse the answer in every case here.
    for (const char* target : {"/library/find", "/library/find?q=", "/library/find?other=veld"})
        EXPECT_EQ(get(target).body, "[]") << target;
}

TEST_F(LibraryRoutesTest, AMarkIsSetDatedTrimmedAndCutOrRemoved) {
    // Trimming comes before cutting: 404 characters lose their four outer spaces, then the
    // remaining 400 are cut to 300. Cutting first would leave 298 letters after the trim.
    const std::string long_note = "  " + std::string(400, 'n') + "  ";
    // One form post with the status it must get and the whole marks setting expected afterwards.
    struct Step {
        std::string body;
        unsigned status;
        std::string stored;
    };
    const std::string n300(300, 'n');
    // The steps build on each other's stored text, so their order matters. "fav" and "skip" set a
    // mark; "Fav", "clear" or no mark at all removes the title, and removing an unknown title
    // still answers 204. A missing title, or a title or mark given twice, answers 422 and leaves
    // the setting alone. Angel Extravaganza is added second yet stored first, as titles are kept
    // in sorted order.
    const Step steps[] = {
        {"title=The+Blockade&mark=fav&note=" + long_note, 204,
         R"({"The Blockade":{"at":"2026-02-03","mark":"fav","note":")" + n300 + R"("}})"},
        {"title=Angel+Extravaganza&mark=skip&note=+%20%09+", 204,
         R"({"Angel Extravaganza":{"at":"2026-02-03","mark":"skip","note":""},"The Blockade":{"at":"2026-02-03","mark":"fav","note":")" +
             n300 + R"("}})"},
        {"title=The+Blockade&mark=Fav&note=", 204, R"({"Angel Extravaganza":{"at":"2026-02-03","mark":"skip","note":""}})"},
        {"title=Never+Marked&mark=clear&note=", 204, R"({"Angel Extravaganza":{"at":"2026-02-03","mark":"skip","note":""}})"},
        {"title=Angel+Extravaganza", 204, "{}"},
        {"title=%C3%84rger&mark=fav&note=+%C3%A9t%C3%A9+", 204, R"({"Ärger":{"at":"2026-02-03","mark":"fav","note":"été"}})"},
        {"mark=fav&note=x", 422, R"({"Ärger":{"at":"2026-02-03","mark":"fav","note":"été"}})"},
        {"title=A&title=B&mark=fav&note=", 422, R"({"Ärger":{"at":"2026-02-03","mark":"fav","note":"été"}})"},
        {"title=A&mark=skip&mark=fav&note=", 422, R"({"Ärger":{"at":"2026-02-03","mark":"fav","note":"été"}})"},
    };
    for (const Step& s : steps) {
        const Response r = mark(s.body);
        EXPECT_EQ(r.status, s.status) << s.body << ": " << r.body;
        if (s.status == 204) {
            EXPECT_EQ(r.body, "") << s.body;
        }
        EXPECT_EQ(marks_text(), s.stored) << s.body;
    }
    EXPECT_EQ(mark("mark=fav").body, "Failed to deserialize form body: missing field `title`");

    // The day is the UTC day of the moment it was set.
    clock.advance(60);
    // Marking a title again replaces its whole entry: the date moves on and the empty note
    // overwrites "été".
    ASSERT_EQ(mark("title=%C3%84rger&mark=fav&note=").status, 204u);
    EXPECT_EQ(marks_text(), R"({"Ärger":{"at":"2026-02-04","mark":"fav","note":""}})");
}

// Unusable stored text must not block marking: the new mark starts a fresh object and the old text
// is dropped. A setting that cannot be read at all is treated differently, as the next test shows.
TEST_F(LibraryRoutesTest, StoredMarksThatAreNoObjectOrNoJsonGiveWayToTheNewMark) {
    for (const char* stored : {"[1]", "not json", "null"}) {
        test::put_raw_setting(kMissionMarksKey, stored);
        ASSERT_EQ(mark("title=X&mark=skip&note=far").status, 204u) << stored;
        EXPECT_EQ(marks_text(), R"({"X":{"at":"2026-02-03","mark":"skip","note":"far"}})") << stored;
    }
}

TEST_F(LibraryRoutesTest, AStoreThatFailsAnswers500WithItsText) {
    test::put_raw_setting(kMissionMarksKey, R"({"X":{"at":"2026-01-01","mark":"fav","note":""}})");
    {
        test::SettingReadsFail reads_fail;
        // The expected text is taken from the same failing read while the failure is in force, so
        // the test does not depend on the database's wording.
        const std::string why = core::setting_get(core::db_path(), kMissionMarksKey).error().text;
        const Response r = mark("title=Y&mark=fav&note=");
        EXPECT_EQ(r.status, 500u);
        EXPECT_EQ(r.body, why);
        EXPECT_EQ(type_of(r), "text/plain; charset=utf-8");
    }
    // Checked after the scope ends, when reads work again. Had the failed read counted as "no
    // marks", saving Y would have erased X.
    EXPECT_EQ(marks_text(), R"({"X":{"at":"2026-01-01","mark":"fav","note":""}})") << "nothing saved over";
    {
        test::BrokenSettingsTable broken;
        const std::string why = core::setting_get(core::db_path(), kMissionMarksKey).error().text;
        const Response r = mark("title=Y&mark=fav&note=");
        EXPECT_EQ(r.status, 500u);
        EXPECT_EQ(r.body, why);
    }
}

// All marks share one setting, so adding one means reading, changing and writing the whole object.
// Two overlapping requests could each write back without the other's title; 8 threads with 10
// distinct titles each must therefore leave exactly 80 entries.
TEST_F(LibraryRoutesTest, MarksSavedAtTheSameMomentAllStay) {
    constexpr int kThreads = 8, kEach = 10;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) EXPECT_EQ(mark(fmt::format("title=M{}-{}&mark=fav&note=", t, i)).status, 204u);
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(json::parse(marks_text()).as_object().size(), size_t{kThreads * kEach});
}

TEST_F(LibraryRoutesTest, OldMissionsAddressesGoToTheLibrary) {
    struct Case {
        const char* query;
        const char* location;
    };
    // A non-blank page wins over q and tab, and a non-blank q wins over tab. Values are trimmed
    // first, so a page of spaces falls through to the tab, and " sites " still counts as "sites".
    // Tab names are case-sensitive: "Fav" gets the plain missions list. Decoded values are encoded
    // again for the target, so a line break in a page name stays %0D%0A and cannot begin a new
    // header.
    const Case cases[] = {
        {"", "/library?v=missions"},
        {"page=The+Blockade+(Level+4)&q=angel&tab=fav", "/library?v=missions&p=The%20Blockade%20%28Level%204%29"},
        {"page=+%20+&tab=skip", "/library?v=missions&f=Your%20mark:Skip"},
        {"tab=fav", "/library?v=missions&f=Your%20mark:Favourite"},
        {"tab=+sites+", "/library?v=sites"},
        {"tab=level4", "/agents"},
        {"tab=Fav", "/library?v=missions"},
        {"q=+++", "/library?v=missions"},
        {"q=+angel+den+&tab=sites", "/library?q=angel%20den"},
        {"page=%C3%84rger%2F1", "/library?v=missions&p=%C3%84rger%2F1"},
        {"page=a%0D%0ALocation:%20x", "/library?v=missions&p=a%0D%0ALocation%3A%20x"},
    };
    for (const Case& c : cases) {
        const Response r = get(std::string("/missions?") + c.query);
        EXPECT_EQ(r.status, 303u) << c.query;
        EXPECT_EQ(r.headers.get("location").value_or(""), c.location) << c.query;
    }
}

}  // namespace
}  // namespace vantrel::app

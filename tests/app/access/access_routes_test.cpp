// The EVE access routes as the page's forms reach them: each answers 303 back to
// /access with its note (URL-encoded, "&bad=1" when the work failed) after its
// work changed the characters file, .env or the backups folder; a task that
// throws gets its route's own fallback; /access/sde answers at once.
#include "app/access/access_routes.hpp"
#include "app/access/access_actions.hpp"
#include "app/login/login_routes.hpp"

#include "app/access/access_settings.hpp"
#include "app/pagekit/screens.hpp"
#include "app/server/server_state.hpp"
#include "app/shell/players_online.hpp"
#include "app/shell/templates.hpp"
#include "base/encoding.hpp"
#include "core/sde/universe_db.hpp"
#include "core/storage/character_store.hpp"
#include "core/storage/config.hpp"
#include "core/storage/seal.hpp"
#include "tests/app/access/star_map_starts.hpp"
#include "tests/support/fake_page_clock.hpp"
#include "tests/support/router_calls.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace vantrel::app {
namespace {

namespace fs = std::filesystem;

// Set as the default client id before each test, so what a blank or UNSET client id falls back to
// doesn't depend on the build that runs the tests.
constexpr std::string_view kBuiltIn = "0123456789abcdef0123456789abcdef";

// Holds a home folder, a router with the login and access routes, and two pilots. Several hooks it
// swaps are process-wide, so SetUp keeps what was there and TearDown puts it back; a hook left
// behind would act in whichever test runs next.
class AccessRoutes : public ::testing::Test {
protected:
    // Declared first, so it is destroyed last, after the router and the starter that may still
    // refer to files under it.
    test::TempHome home{test::TempHome::Sealing::UserKey};
    // The backup's file name is made from this moment: 07:15:09 on 2026-03-04 becomes "Vantrel
    // 2026-03-04 071509.db" in the cases below.
    test::FakePageClock clock{1'772'608'509.0};   // 2026-03-04 07:15:09 UTC
    Router router;
    // While this lives, a save or the star map button records its force flag here and no download
    // thread starts.
    test::StarMapStarts starts;
    ThreadStarter previous_status_starter;
    // The removal steps to switch off. previous_removal_steps has one slot for each, at the same
    // index, so a step added here is saved and put back without another change.
    static constexpr PilotRemovalStep kRemovalSteps[] = {PilotRemovalStep::ProblemReports, PilotRemovalStep::Mail,
                                                         PilotRemovalStep::PlanetaryIndustry};
    TraderChangeWork previous_trader_step;
    PilotRemovalWork previous_removal_steps[std::size(kRemovalSteps)];

    // The order matters: hooks first, then the client id and contact, then the configuration
    // reset, and the characters file last, because its path comes from the configuration.
    void SetUp() override {
        // The routes alone: no feature of a router built earlier follows a
        // removal or a new trader (the flip scan would write the database
        // while a backup copies it).
        previous_trader_step = set_trader_change_step({});
        for (size_t i = 0; i < std::size(kRemovalSteps); ++i)
            previous_removal_steps[i] = set_pilot_removal_step(kRemovalSteps[i], {});
        // Drops the work it is handed and returns false, so no status thread runs behind a test
        // and changes the status text that the star map test compares.
        previous_status_starter = set_status_thread_starter([](std::string_view, std::function<void()>) { return false; });
        core::set_default_client_id_for_tests(std::string(kBuiltIn));
        // Set before the reset below, because a configuration already read would not pick it up.
        home.set_env("EVE_CONTACT", "pilot@example.com");
        core::reset_config_for_tests();
        auto templates = load_shell_templates();
        // A failed ASSERT leaves SetUp at once. gtest then skips the test body but still runs
        // TearDown, and the hooks it puts back have been captured by this point.
        ASSERT_TRUE(templates) << templates.error().text;
        auto state = std::make_shared<ServerState>();
        state->shell_templates = *templates;
        router.set_state(state);
        add_login_routes(router);
        ScreenTable screens;
        // The routes go to the router and the screen goes to the table. Until install_screens
        // takes that table, screen_registered and render_shell_screen can't find the access
        // screen.
        add_access_routes(router, screens);
        install_screens(std::move(screens));
        // Gives the status text a known start, so wording left by an earlier test can't pass for
        // this one's.
        set_status_string("Ready");

        core::CharacterMap pilots;
        pilots[1] = core::Character{.character_id = 1, .name = "Ana", .owner_hash = "o1", .main = true};
        pilots[2] = core::Character{.character_id = 2, .name = "Bo Ek", .owner_hash = "o2"};
        // The write below needs the folder to exist in the fresh home; create_directories does no
        // harm when it already does.
        fs::create_directories(core::config()->characters_file.parent_path());
        ASSERT_TRUE(core::write_character_records(core::config()->characters_file, pilots));
    }
    void TearDown() override {
        // The test with the throwing task leaves its hook set and relies on this line. Without it
        // the next test's tasks would throw too.
        set_access_task_hook_for_tests({});
        set_status_thread_starter(previous_status_starter);
        // The setters return the hook they replace. Here that is the empty one from SetUp, so the
        // result is thrown away.
        for (size_t i = 0; i < std::size(kRemovalSteps); ++i)
            (void)set_pilot_removal_step(kRemovalSteps[i], previous_removal_steps[i]);
        (void)set_trader_change_step(previous_trader_step);
        core::set_default_client_id_for_tests(std::nullopt);
        // Comes after the client id is withdrawn, so the next configuration read can't keep this
        // fixture's value.
        core::reset_config_for_tests();
    }

    Response post(std::string path, std::string body) { return test::post_form(router, std::move(path), std::move(body)); }
    // A missing header reads as "", so the comparison fails with a readable message where
    // dereferencing an empty optional would be undefined.
    static std::string location(const Response& r) { return std::string(r.headers.get("location").value_or("")); }

    // "name[, main]; ..." of the characters file.
    static std::string pilots() {
        // Reads the file again on each call, so the cases compare what was written to disk and not
        // something held in memory.
        auto map = core::read_characters_file(core::config()->characters_file);
        if (!map) return "(unreadable)";
        // With Ana as main and Bo Ek on account Alts this gives "Ana main; Bo Ek @Alts"; the main
        // mark and the account appear only when set.
        std::string out;
        for (const auto& [id, c] : *map)
            out += (out.empty() ? "" : "; ") + c.name + (c.main ? " main" : "") + (c.account.empty() ? "" : " @" + c.account);
        return out;
    }
    // A missing file and an unreadable one get texts of their own, so neither can pass for an
    // empty .env. The file is read through the seal, since this home seals with a user key.
    std::string env_text() const {
        if (!fs::exists(home.home() / ".env")) return "(no .env)";
        return core::read_sealed_file(home.home() / ".env").value_or("(unreadable)");
    }
    std::vector<std::string> backups() const {
        std::vector<std::string> names;
        // With the error code, a folder that doesn't exist yet gives an empty range and not an
        // exception, so "no backup so far" is simply an empty list.
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(home.home() / "Backups", ec))
            names.push_back(e.path().filename().string());
        // Directory order is unspecified; sorting makes the list comparable.
        std::ranges::sort(names);
        return names;
    }
};

// One long session: each case starts from the state the case before it left, so moving, adding or
// dropping a case changes what the later ones must expect.
TEST_F(AccessRoutes, EachFormRedirectsWithItsNoteAfterItsWork) {
    const std::string pilots_before = "Ana main; Bo Ek";
    // pilots, env and backups give the whole state after the request and not just the change, so a
    // route that touches something outside its job fails as well.
    struct Case {
        std::string path, body;
        std::string location;
        std::string pilots, env;
        std::vector<std::string> backups;
    };
    // Some cases turn on a detail. The account " Alts " is stored trimmed. Making Bo Ek main takes
    // the mark from Ana. The line break in the client id is reported although the contact "unset"
    // is bad too. The two passwords differ only in the case of the last letter. The restore
    // through "../Backups/" is refused even though that path leads to the backup just saved; the
    // plain file name is accepted.
    const Case cases[] = {
        {"/access/pilot", "id=2&action=account&account=%20Alts%20", "/access?note=Bo%20Ek%20is%20on%20account%20Alts.",
         "Ana main; Bo Ek @Alts", "(no .env)", {}},
        {"/access/pilot", "id=2&action=main", "/access?note=Bo%20Ek%20is%20now%20your%20main.", "Ana; Bo Ek main @Alts",
         "(no .env)", {}},
        {"/access/pilot", "id=9&action=main", "/access?note=That%20pilot%20isn%27t%20in%20Vantrel%20any%20more.&bad=1",
         "Ana; Bo Ek main @Alts", "(no .env)", {}},
        {"/access/pilot", "id=2&action=remove", "/access?note=Bo%20Ek%20removed%20from%20Vantrel.", "Ana main",
         "(no .env)", {}},
        {"/access/setup", "client_id=a%0Ab&contact=unset&callback=",
         "/access?note=Client%20ID%20must%20not%20contain%20a%20line%20break.&bad=1", "Ana main", "(no .env)", {}},
        {"/access/setup", "client_id=UNSET&contact=me%40x.example&callback=",
         "/access?note=Saved.%20The%20star%20map%20is%20downloading%20%28about%20100%20MB%2C%20once%29.%20Add%20a%20"
         "character%20next.",
         "Ana main", "EVE_CLIENT_ID=UNSET\nEVE_CONTACT=me@x.example\nEVE_CALLBACK_URL=http://localhost:8765/callback\n",
         {}},
        {"/access/setup", "client_id=own&contact=me%40x.example&callback=http%3A%2F%2Flocalhost%3A9000%2Fcb",
         "/access?note=Saved.%20The%20star%20map%20is%20downloading%20%28about%20100%20MB%2C%20once%29.%20Add%20a%20"
         "character%20next.",
         "Ana main", "EVE_CLIENT_ID=own\nEVE_CONTACT=me@x.example\nEVE_CALLBACK_URL=http://localhost:9000/cb\n", {}},
        {"/access/shared", "contact=", "/access?note=A%20contact%20email%20or%20URL%20is%20required.%20%22unset%22%20is%20"
                                       "not%20a%20contact.&bad=1",
         "Ana main", "EVE_CLIENT_ID=own\nEVE_CONTACT=me@x.example\nEVE_CALLBACK_URL=http://localhost:9000/cb\n", {}},
        {"/access/shared", "contact=you%40x.example",
         "/access?note=Now%20using%20the%20shared%20EVE%20application.%20Press%20Update%20on%20EVE%20once%20per%20"
         "account%3A%20logins%20from%20your%20own%20application%20don%27t%20carry%20over.",
         "Ana main", "EVE_CLIENT_ID=\nEVE_CONTACT=you@x.example\nEVE_CALLBACK_URL=http://localhost:8765/callback\n", {}},
        {"/access/backup", "action=save&password=correct%20horse%20battery&again=correct%20horse%20batterY",
         "/access?note=The%20two%20passwords%20aren%27t%20the%20same.%20Nothing%20was%20saved.&bad=1", "Ana main",
         "EVE_CLIENT_ID=\nEVE_CONTACT=you@x.example\nEVE_CALLBACK_URL=http://localhost:8765/callback\n", {}},
        {"/access/backup", "action=save&password=correct%20horse%20battery&again=correct%20horse%20battery",
         "/access?note=Saved%20Vantrel%202026-03-04%20071509.db%20in%20" +
             url_encode((home.home() / "Backups").string()) + ".",
         "Ana main", "EVE_CLIENT_ID=\nEVE_CONTACT=you@x.example\nEVE_CALLBACK_URL=http://localhost:8765/callback\n",
         {"Vantrel 2026-03-04 071509.db"}},
        {"/access/backup", "action=restore&file=..%2FBackups%2FVantrel%202026-03-04%20071509.db&password=x",
         "/access?note=That%20backup%20isn%27t%20in%20the%20folder%20any%20more.&bad=1", "Ana main",
         "EVE_CLIENT_ID=\nEVE_CONTACT=you@x.example\nEVE_CALLBACK_URL=http://localhost:8765/callback\n",
         {"Vantrel 2026-03-04 071509.db"}},
        {"/access/backup", "action=restore&file=Vantrel%202026-03-04%20071509.db&password=correct%20horse%20battery",
         "/access?note=Vantrel%202026-03-04%20071509.db%20is%20ready.%20Close%20Vantrel%20and%20open%20it%20again%20to%20"
         "finish.%20The%20data%20you%20have%20now%20is%20kept%20beside%20it.",
         "Ana main", "EVE_CLIENT_ID=\nEVE_CONTACT=you@x.example\nEVE_CALLBACK_URL=http://localhost:8765/callback\n",
         {"Vantrel 2026-03-04 071509.db"}},
    };
    // Confirms the starting point, so a failure in the first case is not really one of SetUp.
    EXPECT_EQ(pilots(), pilots_before);
    // The checks are EXPECT and not ASSERT, so the session runs to its end, and path and body in
    // the message tell which case failed.
    for (const auto& c : cases) {
        Response r = post(c.path, c.body);
        // Failed work redirects with 303 as well; only "&bad=1" in the location tells the two
        // apart.
        EXPECT_EQ(r.status, 303u) << c.path << " " << c.body;
        EXPECT_EQ(location(r), c.location) << c.path << " " << c.body;
        EXPECT_EQ(pilots(), c.pilots) << c.path << " " << c.body;
        EXPECT_EQ(env_text(), c.env) << c.path << " " << c.body;
        EXPECT_EQ(backups(), c.backups) << c.path << " " << c.body;
    }
    // The accepted restore doesn't swap the database under the running program. It leaves the copy
    // beside it under this name, which fits the note asking for a restart.
    EXPECT_TRUE(fs::exists(core::config()->data_dir / "vantrel.db.restore"));
    // The three starts are the two accepted setup saves and the accepted switch to the shared
    // application. The two refused contact or client id posts add none.
    EXPECT_EQ(starts.forced_flags, (std::vector<bool>{false, false, false})) << "each save without a star map starts one";
}

// These fail while the form is being read, before any task: the answer is a plain 422 with the
// reason, not a redirect with a note.
TEST_F(AccessRoutes, ABodyThatCantBeReadRunsNothing) {
    struct Case {
        std::string path, body;
        unsigned status;
        std::string text;
    };
    // The first id isn't a number. The other two give a field twice, which is refused outright, so
    // neither the first nor the last value wins.
    const Case cases[] = {
        {"/access/pilot", "id=two&action=remove", 422u,
         "Failed to deserialize form body: id: invalid digit found in string"},
        {"/access/pilot", "id=2&action=remove&action=main", 422u,
         "Failed to deserialize form body: duplicate field `action`"},
        {"/access/setup", "contact=a&contact=b", 422u, "Failed to deserialize form body: duplicate field `contact`"},
    };
    for (const auto& c : cases) {
        Response r = post(c.path, c.body);
        EXPECT_EQ(r.status, c.status) << c.body;
        EXPECT_EQ(r.body, c.text) << c.body;
    }
    // Had the repeated action been read either way, Bo Ek would be gone or would be main.
    EXPECT_EQ(pilots(), "Ana main; Bo Ek");
    EXPECT_EQ(env_text(), "(no .env)");
}

TEST_F(AccessRoutes, ATaskThatThrowsGetsItsRoutesFallback) {
    // Stays in force for all four posts until TearDown. Its text "out of luck" must not appear in
    // a note: the expected locations hold the route's own wording.
    set_access_task_hook_for_tests([] { throw std::runtime_error("out of luck"); });
    struct Case {
        std::string path, body, location;
    };
    // The two settings routes share one fallback, while the pilot and backup routes each have
    // their own.
    const Case cases[] = {
        {"/access/setup", "contact=me%40x.example", "/access?note=Couldn%27t%20save%20those%20settings.&bad=1"},
        {"/access/shared", "contact=me%40x.example", "/access?note=Couldn%27t%20save%20those%20settings.&bad=1"},
        {"/access/pilot", "id=2&action=remove", "/access?note=Couldn%27t%20save%20that.&bad=1"},
        {"/access/backup", "action=save&password=a&again=a", "/access?note=The%20backup%20failed.&bad=1"},
    };
    for (const auto& c : cases) {
        Response r = post(c.path, c.body);
        EXPECT_EQ(r.status, 303u) << c.path;
        EXPECT_EQ(location(r), c.location) << c.path;
    }
    // The throw came before the removal did its work, so Bo Ek is still in the file.
    EXPECT_EQ(pilots(), "Ana main; Bo Ek");
}

TEST_F(AccessRoutes, TheStarMapButtonAnswersAtOnceAndSaysWhatStarted) {
    Response r = post("/access/sde", "");
    EXPECT_EQ(r.status, 303u);
    EXPECT_EQ(location(r), "/access?note=Checking%20the%20star%20map.%20The%20status%20bar%20at%20the%20bottom%20shows%20"
                           "the%20progress.");
    EXPECT_EQ(status_text(), "Checking the star map…");
    // The button passes true where a settings save passes false.
    EXPECT_EQ(starts.forced_flags, std::vector<bool>{true}) << "the button downloads again even when a star map is there";

    // From here the starter still records the flag but answers with this error. Its text must
    // reach both the note, with "&bad=1", and the status bar.
    starts.failure = Error{"Couldn't start a thread for the star map download."};
    r = post("/access/sde", "");
    EXPECT_EQ(location(r), "/access?note=Couldn%27t%20start%20a%20thread%20for%20the%20star%20map%20download.&bad=1");
    EXPECT_EQ(status_text(), "Couldn't start a thread for the star map download.");
}

TEST_F(AccessRoutes, TheScreenAndTheLoginPageComeWithTheRoutes) {
    // An ASSERT, because the HTML checks below say nothing useful when the screen isn't
    // registered.
    ASSERT_TRUE(screen_registered("access"));
    const std::string html = render_shell_screen(
        ScreenRequest{"access", std::nullopt, std::nullopt, {{"account", "Fleet & co"}, {"note", "Saved."}}});
    // Anchored at the start of the page, so the note has to come before the panel.
    EXPECT_TRUE(html.starts_with("<p class=\"alert\" role=\"status\">Saved.</p><section class=\"panel\"><header><h2>EVE "
                                 "access</h2></header>"))
        << html;
    // The account from the query fills the input and is escaped on the way: "Fleet & co" becomes
    // "Fleet &amp; co".
    EXPECT_NE(html.find(R"(<input name="account" value="Fleet &amp; co" placeholder="Account label">)"),
              std::string::npos);

    // Goes through the router, unlike the access screen above, so this also proves that the login
    // route was added.
    Response login = finish_now(router.dispatch(Request::make("GET", "/login")));
    EXPECT_EQ(login.status, 200u);
    EXPECT_NE(login.body.find("<h2>Add a character</h2>"), std::string::npos);
}

}  // namespace
}  // namespace vantrel::app

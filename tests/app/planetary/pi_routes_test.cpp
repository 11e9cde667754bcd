/*
 * Posts forms to the planetary routes on a served router and checks the redirect, its note and the
 * setting left in storage. The fixture gives the routes a real settings read but replaces both
 * refresh hooks with counters, so a test can tell that a refresh was asked for without one
 * running. System names are looked up in a small universe database that the fixture creates under
 * a temporary home.
 */
#include "app/planetary/pi_routes.hpp"

#include "app/planetary/pi_state.hpp"
#include "app/planetary/pi_views.hpp"
#include "core/db/sqlite.hpp"
#include "core/sde/universe_db.hpp"
#include "tests/support/raw_settings.hpp"
#include "tests/support/served_router.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

namespace vantrel::app {
namespace {

namespace fs = std::filesystem;
using test::put_raw_setting;
using test::raw_setting;

constexpr std::string_view kForm = "application/x-www-form-urlencoded";

// A new instance per test means a new home, database and server, and counters at zero.
class PiRoutes : public ::testing::Test {
protected:
    // The members, the server included, are built before this body runs. That works because no
    // request is sent until the test itself starts, when the database is ready.
    PiRoutes() {
        // No plan worked out yet, whatever views earlier tests of the program stored.
        reset_pi_views_for_tests();
        fs::create_directories(core::universe_db_path().parent_path());
        auto db = core::DbConn::open(core::universe_db_path());
        EXPECT_TRUE(db) << db.error().text;
        // Two systems with one planet each are enough: a name that isn't here, such as Nowhere, is
        // refused by the forms.
        EXPECT_TRUE(db->exec(
            "CREATE TABLE systems (id INTEGER PRIMARY KEY, name TEXT, security REAL);"
            "CREATE TABLE planets (id INTEGER PRIMARY KEY, system_id INTEGER, type_id INTEGER, celestial_index INTEGER);"
            "INSERT INTO systems VALUES (30000142, 'Jita', 0.9), (30002187, 'Amarr', 1.0);"
            "INSERT INTO planets VALUES (40009077, 30000142, 11, 1), (40139999, 30002187, 13, 7);"));
    }

    Router router() {
        Router r;
        // The hooks capture this, so the router must not outlive the fixture.
        add_pi_routes(r, PiFormHooks{
                             .read_for_edit = [] { return pi_setting_for_edit(kPiSettingsKey); },
                             .spawn_pi_view_refresh = [this] { ++refreshes; },
                             .start_pi_colony_refresh = [this]() -> Status {
                                 ++colony_starts;
                                 return ok();
                             },
                         });
        return r;
    }

    test::TempHome home;
    // Atomic because the hooks may be called on a server thread while the test reads the counts on
    // its own.
    std::atomic<int> refreshes{0};
    std::atomic<int> colony_starts{0};
    // Declared last on purpose: router() uses the members above, and the server is destroyed
    // before the counters its hooks write to.
    test::ServedRouter server{router()};
};

// The rows build on each other, because each form edits what the previous ones stored, so they
// can't be reordered or run alone.
TEST_F(PiRoutes, EachFormRedirectsToThePageWithItsNote) {
    ASSERT_TRUE(server.listening());
    struct Case {
        std::string_view path;
        std::string_view body;
        std::string_view location;
        // Empty means that the planetary setting must stay as the last row that named one left it.
        std::optional<std::string_view> stored;
    };
    // Typed names are stored in the database's spelling, so "jita, AMARR" becomes Jita and Amarr.
    // Removing "amarr" ignores case, while the note repeats it as typed. An empty ov_head stores
    // no key, but a tax of 0 is kept as 0.0, and the planet id "+40009077" is stored without its
    // plus sign.
    const Case cases[] = {
        {"/pi/settings", "systems=jita%2C+AMARR&per_head=300&tax_pct=0",
         "/pi?note=Saved.%20Rescanning.", R"({"per_head":300.0,"systems":["Jita","Amarr"],"tax_pct":0.0})"},
        {"/pi/systems", "system=amarr&mode=remove", "/pi?note=Removed%20amarr.%20Rescanning.",
         R"({"per_head":300.0,"systems":["Jita"],"tax_pct":0.0})"},
        {"/pi/systems", "system=Nowhere&mode=add",
         "/pi?note=No%20system%20with%20planets%20called%20Nowhere.%20Type%20it%20exactly%20as%20the%20game%20shows%"
         "20it.&bad=1",
         R"({"per_head":300.0,"systems":["Jita"],"tax_pct":0.0})"},
        {"/pi/terms", "ov_name=Jita&ov_tax=5&ov_head=", "/pi?note=Saved%20per-system%20terms.%20Rescanning.",
         R"({"per_head":300.0,"system_terms":{"Jita":{"tax_pct":5.0}},"systems":["Jita"],"tax_pct":0.0})"},
        {"/pi/mode", "system=Jita&mode=factory",
         "/pi?note=Jita%3A%20extraction%20planets%20feed%20a%20factory%20planet%20per%20pilot.%20Rescanning.",
         R"({"factory_systems":["Jita"],"per_head":300.0,"system_terms":{"Jita":{"tax_pct":5.0}},"systems":["Jita"],"tax_pct":0.0})"},
        {"/pi/factory-product", "system=Jita&product=2393",
         "/pi?note=Factory%20planets%20in%20Jita%20make%20your%20pick.%20Rescanning.",
         R"({"factory_product":{"Jita":2393},"factory_systems":["Jita"],"per_head":300.0,"system_terms":{"Jita":{"tax_pct":5.0}},"systems":["Jita"],"tax_pct":0.0})"},
        {"/pi/planet-tax", "pt_id=%2B40009077&pt_tax=2.5", "/pi?note=Saved%20office%20taxes.%20Rescanning.",
         R"({"factory_product":{"Jita":2393},"factory_systems":["Jita"],"per_head":300.0,"planet_tax":{"40009077":2.5},"system_terms":{"Jita":{"tax_pct":5.0}},"systems":["Jita"],"tax_pct":0.0})"},
        {"/pi/restart", "lead_hours=100", "/pi?note=Warn%20between%200.5%20and%2072%20hours%20ahead.&bad=1",
         std::nullopt},
        {"/pi/restart", "refresh=1", "/pi?note=Reading%20your%20colonies.%20Reload%20in%20a%20minute.", std::nullopt},
        {"/pi/templates", "",
         "/pi?note=The%20plan%20is%20still%20being%20worked%20out.%20Try%20again%20in%20a%20minute.&bad=1",
         std::nullopt},
    };
    // Carries the expected setting from row to row, so rows without one still prove that nothing
    // was changed.
    std::optional<std::string> last;
    for (const Case& c : cases) {
        auto r = server.post(c.path, kForm, c.body);
        ASSERT_TRUE(r) << c.path;
        EXPECT_EQ(r->status, 303) << c.path << " " << c.body;
        EXPECT_EQ(r->header("location"), std::string(c.location)) << c.path << " " << c.body;
        if (c.stored) last = std::string(*c.stored);
        EXPECT_EQ(raw_setting(kPiSettingsKey), last) << c.path << " " << c.body;
    }
    // Settings, removal, terms, mode, factory product and planet tax make six. The unknown system,
    // both restart posts and the templates post add none.
    EXPECT_EQ(refreshes, 6) << "every stored change but the restart warning";
    EXPECT_EQ(colony_starts, 1);
}

TEST_F(PiRoutes, PostOnlyAndOnlyForms) {
    ASSERT_TRUE(server.listening());
    // The space after the colon is a marker: the routes save without one, so even saving the same
    // value again would change this text.
    put_raw_setting(kPiSettingsKey, R"({"systems": ["Jita"]})");
    for (std::string_view path : {"/pi/rescan", "/pi/settings", "/pi/systems", "/pi/terms", "/pi/mode",
                                  "/pi/templates", "/pi/factory-product", "/pi/planet-tax", "/pi/restart"}) {
        auto got = server.get(path);
        ASSERT_TRUE(got) << path;
        EXPECT_EQ(got->status, 405) << path;
        EXPECT_EQ(got->header("allow"), "POST") << path;
        // Rescan reads no form fields, so it has no content type to refuse; the next test posts
        // JSON to it and expects success.
        if (path == "/pi/rescan") continue;
        auto json = server.post(path, "application/json", R"({"system":"Amarr","systems":"Amarr"})");
        ASSERT_TRUE(json) << path;
        EXPECT_EQ(json->status, 415) << path;
    }
    EXPECT_EQ(raw_setting(kPiSettingsKey), R"({"systems": ["Jita"]})") << "nothing stored";
    EXPECT_EQ(refreshes, 0);
}

TEST_F(PiRoutes, RescanRefreshesAndGoesBackToThePlainPage) {
    ASSERT_TRUE(server.listening());
    // The empty optional sends no content type at all. Both posts must be accepted, which makes
    // the two refreshes counted below.
    for (auto content_type : {std::optional<std::string_view>{}, std::optional<std::string_view>{"application/json"}}) {
        auto r = server.post("/pi/rescan", content_type, "{}");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 303);
        EXPECT_EQ(r->header("location"), "/pi");
    }
    EXPECT_EQ(refreshes, 2);
}

}  // namespace
}  // namespace vantrel::app

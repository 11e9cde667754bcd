/*
 * Form tasks are run against a settings store in a temporary home, checking both the result they
 * return and the exact text left behind. Where a test declares a BrokenSettingsTable it does so
 * last, because storage fails from there to the end of the scope and the task must then report
 * failure. The final test needs no store: it follows a form function's result into the redirect
 * the browser gets.
 */
#include "app/records/form_actions.hpp"

#include "app/records/settings_records.hpp"
#include "tests/support/raw_settings.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

namespace vantrel::app {
namespace {

using test::put_raw_setting;
using test::raw_setting;

TEST(PlexVaultTask, TheFormReplacesTheWholeVault) {
    test::TempHome home;
    put_raw_setting(kPlexVaultKey, R"({"Old item":4})");
    // "1,500" loses its comma and is stored as 1500, while -1 is raised to 0. "Old item" goes
    // because the posted fields aren't merged with the stored ones.
    ASSERT_TRUE(plex_vault_task({{"vault:PLEX", "1,500"}, {"vault:Skins", "-1"}}));
    EXPECT_EQ(raw_setting(kPlexVaultKey), R"({"PLEX":1500,"Skins":0})");

    test::BrokenSettingsTable broken;
    EXPECT_FALSE(plex_vault_task({{"vault:PLEX", "1"}}));
}

TEST(RemoveStapleTask, TheItemLeavesAndOthersStay) {
    test::TempHome home;
    put_raw_setting(kStaplesKey, R"({"34":{"name":"Tritanium","added":1.0},"35":{"name":"Pyerite","added":2.0}})");
    ASSERT_TRUE(remove_staple_task(34));
    EXPECT_EQ(raw_setting(kStaplesKey), R"({"35":{"added":2.0,"name":"Pyerite"}})");
    // An id that isn't on the list is still a success, and the stored text stays the same.
    ASSERT_TRUE(remove_staple_task(99));
    EXPECT_EQ(raw_setting(kStaplesKey), R"({"35":{"added":2.0,"name":"Pyerite"}})");
}

TEST(SetFlyAsTask, StoresThePilotAndSaysWhoRoutesUse) {
    test::TempHome home;
    struct Case {
        int64_t pilot;
        std::string stored, message;
    };
    // Only 0 stands for no picked pilot. A negative id such as -3 is stored as given and gets the
    // same message as a real pick.
    const Case cases[] = {
        {90000001, "90000001", "Routes use the pilot you picked."},
        {0, "0", "Routes use the pilot you are flying (online, main first), else your main."},
        {-3, "-3", "Routes use the pilot you picked."},
    };
    for (const Case& c : cases) {
        auto got = set_fly_as_task(c.pilot);
        ASSERT_TRUE(got) << c.pilot;
        EXPECT_EQ(*got, c.message);
        EXPECT_EQ(raw_setting(kFlyAsKey), c.stored);
    }
    test::BrokenSettingsTable broken;
    EXPECT_FALSE(set_fly_as_task(1));
}

TEST(RunFormAction, RedirectsWithTheFormFunctionsText) {
    struct Case {
        FormFunction form;
        std::string want;
    };
    // Success and failure share the note parameter, and bad=1 is what tells them apart. The word
    // "ice" in the first address shows that the posted pairs reach the form function.
    const Case cases[] = {
        {[](const FormPairs& pairs) -> Result<std::string> { return "Saved " + pairs.at(0).second + "."; },
         "/mining?note=Saved%20ice."},
        {[](const FormPairs&) -> Result<std::string> { return fail("That timer is in the past."); },
         "/mining?note=That%20timer%20is%20in%20the%20past.&bad=1"},
    };
    for (const Case& c : cases) {
        Reply reply = run_form_action({{"what", "ice"}}, "/mining", c.form);
        // Checked before the reply is moved into finish_now, after which it shouldn't be read.
        ASSERT_TRUE(reply.is_blocking()) << c.want;
        Response r = finish_now(std::move(reply));
        // 303 makes the browser fetch the target with GET, so reloading the page doesn't post the
        // form again.
        EXPECT_EQ(r.status, 303u);
        EXPECT_EQ(r.headers.get("location").value_or(""), c.want);
    }
}

}  // namespace
}  // namespace vantrel::app

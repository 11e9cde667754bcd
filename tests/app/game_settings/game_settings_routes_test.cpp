/*
 * Posts forms to the layout and overview routes and checks where each one redirects. The outcome
 * travels in the address as a note, with a marker when it is bad, so comparing the address checks
 * both the screen and the message. The form helpers that read numbers are tested first, since the
 * routes' choice of pilot rests on them.
 */
#include "app/game_settings/game_settings_routes.hpp"

#include "app/game_settings/overview_accounts.hpp"
#include "app/game_settings/window_layouts.hpp"
#include "app/records/settings_values.hpp"
#include "base/encoding.hpp"
#include "tests/support/eve_settings_file.hpp"
#include "tests/support/game_settings_home.hpp"
#include "tests/support/installed_universe.hpp"
#include "tests/support/router_calls.hpp"
#include "tests/support/saved_pilots.hpp"

#include <boost/json.hpp>
#include <fmt/format.h>
#include <gtest/gtest.h>

namespace vantrel::app {
namespace {

TEST(GameSettingsForms, ValuesAreTrimmedWholeNumbers) {
    struct Case {
        FormPairs pairs;
        int64_t first, first_pair;
        std::vector<int64_t> all;
    };
    // With x before 7, first_whole_number goes on to 7, while first_pair_number stops at the
    // unreadable value and gives 0. One above the 64-bit maximum, a fraction, hex and an empty
    // text are skipped, not rounded or cut.
    const Case cases[] = {
        {{{"id", "x"}, {"id", " 7 "}}, 7, 0, {7}},
        {{{"id", "+5"}, {"other", "3"}}, 5, 5, {5}},
        {{{"id", "-3"}, {"id", "4"}}, -3, -3, {-3, 4}},
        {{{"id", "9223372036854775808"}, {"id", "1.5"}, {"id", "0x10"}, {"id", ""}}, 0, 0, {}},
        {{{"id", "9223372036854775807"}}, 9223372036854775807, 9223372036854775807, {9223372036854775807}},
        {{}, 0, 0, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(first_whole_number(c.pairs, "id"), c.first) << c.pairs.size();
        EXPECT_EQ(first_pair_number(c.pairs, "id"), c.first_pair) << c.pairs.size();
        EXPECT_EQ(whole_numbers(c.pairs, "id"), c.all) << c.pairs.size();
    }
}

// Starts with two saved pilots and no game settings files, so a route that needs a file reports it
// missing until a test writes one.
class GameSettingsRoutes : public ::testing::Test {
protected:
    GameSettingsRoutes() {
        router.set_state(std::make_shared<ServerState>());
        add_game_settings_routes(router, screens);
        pilots.add(2, "Bo Alt", {});
        pilots.add(3, "Cy Main", {}).main = true;
        pilots.save();
    }
    // Checks the redirect status for every post, then returns the location; a missing header gives
    // an empty text, which matches no expected address.
    std::string post(std::string path, std::string body) {
        const Response r = test::post_form(router, std::move(path), std::move(body));
        EXPECT_EQ(r.status, 303);
        return std::string(r.headers.get("location").value_or(""));
    }
    static std::string noted(std::string_view target, std::string_view note, bool bad) {
        return fmt::format("{}?note={}{}", target, url_encode(note), bad ? "&bad=1" : "");
    }

    // Declared first, so it is set up before the pilots are saved and outlives the other members.
    test::GameSettingsHome env;
    test::SavedPilots pilots;
    Router router;
    ScreenTable screens;
};

TEST_F(GameSettingsRoutes, EachPostGoesBackToItsScreenWithTheOutcome) {
    EXPECT_TRUE(screens.find("overview"));
    EXPECT_TRUE(screens.find("layouts"));
    // An unknown pilot is told as a plain note, without the bad marker that the failed copy and
    // restores below carry.
    EXPECT_EQ(post("/layouts/template", "id=abc"), noted("/layouts", "Unknown pilot.", false));
    // The x is passed over, and the plus is a space in form encoding, so " 2" is trimmed and pilot
    // 2 becomes the template.
    EXPECT_EQ(post("/layouts/template", "id=x&id=+2"), noted("/layouts", "Template changed.", false));
    EXPECT_EQ(boost::json::serialize(settings_get(kLayoutTemplateKey)), R"({"id":2})");
    // Pilot 2 is the template by now, and its missing file stops the copy to pilot 3.
    EXPECT_EQ(post("/layouts/copy", "to=3"), noted("/layouts", "The template pilot has no EVE settings file on this PC.", true));
    EXPECT_EQ(post("/layouts/restore", "id=x&id=3"), noted("/layouts", "No backup for Cy Main.", true));
    // The same form that names Cy Main for the layouts names no known account here.
    EXPECT_EQ(post("/overview/restore", "id=x&id=3"), noted("/overview", "Unknown account.", true));

    test::write_installed_universe(test::kOverviewGroupRows);
    env.write_account(12345, test::overview_account_file());
    // One open client is enough to refuse the change, and the note says which account was left
    // alone and why.
    env.scan->clients = 1;
    EXPECT_EQ(post("/overview/apply", ""),
              noted("/overview",
                    "Not changed: Account 12345 (pilots not known yet): 1 EVE client is open: close every client "
                    "(not just log out) first.",
                    true));
    env.scan->clients = 0;
    EXPECT_EQ(post("/overview/update", ""), noted("/overview", "Every overview is up to date.", false));
}

TEST_F(GameSettingsRoutes, AutoIsOnOnlyForTheDigitOne) {
    struct Case {
        std::string body;
        bool on;
    };
    // The value must be exactly 1 after decoding. Both "+1" and "%201" arrive as a space and a 1,
    // and unlike the ids they aren't trimmed. An earlier on=0 doesn't outweigh a later on=1.
    const Case cases[] = {{"on=1", true}, {"on=true", false}, {"on=+1", false}, {"on=%201", false},
                          {"x=1&on=0&on=1", true}, {"", false}};
    for (const Case& c : cases) {
        // Stores the opposite of the expected state first, so a route that changed nothing would
        // fail the check.
        ASSERT_TRUE(settings_set(kOverviewKey, boost::json::object{{"auto", !c.on}}));
        EXPECT_EQ(post("/overview/auto", c.body),
                  noted("/overview",
                        c.on ? "Auto update on: new CCP groups are added while you're logged out."
                             : "Auto update off.",
                        false))
            << c.body;
        EXPECT_EQ(overview_auto_on(), c.on) << c.body;
    }
}

}  // namespace
}  // namespace vantrel::app

/*
 * Renders the settings panel to a string and looks for exact HTML fragments in it. The result
 * depends on state that the tests set beforehand: the universe database, the account files, the
 * client count in the scan and the stored overview setting. The panel is rendered anew after each
 * change, so a test can compare the page before and after. The fragments include tags and
 * attributes, so a change to the markup breaks these tests even when the visible text stays the
 * same.
 */
#include "app/game_settings/overview_page.hpp"

#include "app/game_settings/overview_accounts.hpp"
#include "app/game_settings/overview_install.hpp"
#include "app/records/settings_values.hpp"
#include "core/sde/universe_db.hpp"
#include "tests/support/eve_settings_file.hpp"
#include "tests/support/game_settings_home.hpp"
#include "tests/support/installed_universe.hpp"

#include <boost/json.hpp>
#include <gtest/gtest.h>

namespace vantrel::app {
namespace {

namespace json = boost::json;
using V = domain::game_settings::SettingsValue;

bool holds(const std::string& page, std::string_view part) { return page.find(part) != std::string::npos; }

// Matches don't overlap, since the search goes on after the whole match: "aa" is counted twice in
// "aaaa". The part must not be empty, or the same position would be found forever.
size_t count_of(const std::string& page, std::string_view part) {
    size_t n = 0;
    for (size_t at = page.find(part); at != std::string::npos; at = page.find(part, at + part.size())) ++n;
    return n;
}

class OverviewPage : public ::testing::Test {
protected:
    test::GameSettingsHome env;
};

TEST_F(OverviewPage, WithoutGameDataOrSettingsThePageSaysWhatIsMissing) {
    // Neither a database nor an account exists yet, so both gaps show on one page: the loading
    // notice and the empty table row.
    std::string page = render_eve_settings_panel();
    EXPECT_TRUE(holds(page, R"(<p class="warnc">The game data is loading (this version needs CCP's full group list). )"
                            R"(Reload in a minute.</p>)"));
    EXPECT_FALSE(holds(page, ">Tabs<"));
    EXPECT_TRUE(holds(page, R"(<td colspan="4" class="muted">No EVE settings found on this PC: log in once with the )"
                            R"(client.</td>)"));
    EXPECT_TRUE(holds(page, "Use Vantrel's overview on every account")) << "the buttons stay";
    // Rendering must not leave a database file behind, or the missing game data would look
    // installed.
    EXPECT_FALSE(fs::exists(core::universe_db_path()));

    // No accounts: no notice even while a client runs.
    env.scan->clients = 1;
    // The notice depends on there being accounts to change, not just on the client count.
    page = render_eve_settings_panel();
    EXPECT_FALSE(holds(page, "EVE client is open"));

    // Game data missing: the Overview cell is the tab labels alone.
    env.write_account(12345, test::overview_account_file());
    page = render_eve_settings_panel();
    EXPECT_TRUE(holds(page, "<td>Mine \u00b7 Scan</td>")) << page;
}

TEST_F(OverviewPage, ARunningClientIsOneNoticeAndEveryAccountWaits) {
    test::write_installed_universe(test::kOverviewGroupRows);
    env.write_account(12345, test::overview_account_file());
    // As a number 777 comes before 12345, as text it comes after. It is also written second, so
    // the order check below fails for text sorting and for creation order.
    env.write_account(777, test::overview_account_file());
    env.scan->clients = 1;
    std::string page = render_eve_settings_panel();
    // The notice belongs to the page and appears once, while the waiting mark belongs to a row and
    // appears for both accounts.
    EXPECT_EQ(count_of(page, R"(<p class="warnc">1 EVE client is open: close every client (not just log out) first.</p>)"),
              1u);
    EXPECT_EQ(count_of(page, R"(<span class="muted">waits for EVE to close</span>)"), 2u);
    // The space after the number keeps the search from matching a longer id that starts with the
    // same digits.
    EXPECT_LT(page.find("Account 777 "), page.find("Account 12345 ")) << "by user id";
    EXPECT_TRUE(holds(page, R"(<span class="muted">own setup</span> <span class="small muted">Mine · Scan</span>)"));
    EXPECT_TRUE(holds(page, "<b>PvE</b> (2 groups): every rat"));
    EXPECT_TRUE(holds(page, "Every tab shows the same brackets in space (4 groups)"));
    EXPECT_FALSE(holds(page, ">Restore</button>")) << "no backup yet";

    // The same files are rendered again with no client running, so the changed state can come from
    // the scan alone.
    env.scan->clients = 0;
    page = render_eve_settings_panel();
    EXPECT_FALSE(holds(page, "EVE client is open"));
    EXPECT_EQ(count_of(page, R"(<span class="muted">logged out</span>)"), 2u);
}

TEST_F(OverviewPage, AnInstalledOverviewShowsWhetherItIsCurrentAndWhatItLacks) {
    test::write_installed_universe(test::kOverviewGroupRows);
    env.write_account(12345, test::overview_account_file());
    ASSERT_TRUE(apply_overview().ok);
    std::string page = render_eve_settings_panel();
    // Four tabs are the program's own and the last is the player's. Having that extra tab doesn't
    // stop the setup from counting as current.
    EXPECT_TRUE(holds(page, R"(<span class="good">Vantrel, up to date</span> <span class="small muted">PvE · Threat · )"
                            R"(Travel · Loot · Scan</span>)"));
    EXPECT_TRUE(holds(page, R"(<button class="btn sm" form="ov-restore" name="id" value="12345")"));

    // A group CCP added, its name shown escaped.
    test::write_installed_universe("INSERT INTO inv_groups VALUES (187, 'Cargo <Container>', 2, 'Celestial', 1);");
    page = render_eve_settings_panel();
    // One new group counts twice because the Loot and the Space preset both lack it, the same
    // count an update reports.
    EXPECT_TRUE(holds(page, R"(<span class="warnc">2 new groups to add</span>)"));
    EXPECT_TRUE(holds(page, "<li><b>\u2665 Loot (Vantrel)</b>: Cargo &lt;Container&gt;</li>")) << page;
}

TEST_F(OverviewPage, TabLabelsAreEscaped) {
    // The label has closed tags, a tag that never closes and an ampersand. Tags go first, giving
    // "R&D x a<b", then the unclosed rest is cut, giving "R&D x a", and the ampersand is escaped
    // last. Escaping first would turn the tags into visible text.
    const V tabs = V::dict({{V::of_int(0), V::dict({{V::string_entry(52), V::of_text("R&D <b><i>x</i></b> a<b")},
                                                    {V::of_text("overview"), V::of_text("p")}})}});
    env.write_account(5, test::encode_settings_file(test::settings_dict(
                             {{"overview", test::settings_dict({{"tabsettings_new", tabs},
                                                                {"overviewProfilePresets", V::dict({})}})}})));
    // No universe database is written here, so the cell holds the labels alone and can be matched
    // from tag to tag.
    const std::string page = render_eve_settings_panel();
    EXPECT_TRUE(holds(page, "<td>R&amp;D x a</td>")) << page;
}

TEST_F(OverviewPage, TheAutoSwitchKeepsTheSettingsOtherMembers) {
    EXPECT_TRUE(holds(render_eve_settings_panel(), R"(value="1" checked)")) << "on unless stored false";
    // The second member stands for data that the switch knows nothing about. It must still be
    // there after the switch is written.
    ASSERT_TRUE(settings_set(kOverviewKey, json::object{{"auto", true}, {"other", 3}}));

    ActionOutcome off = overview_auto_set(false);
    EXPECT_EQ(off.message, kAutoOffText);
    EXPECT_TRUE(off.ok);
    EXPECT_EQ(json::serialize(settings_get(kOverviewKey)), R"({"auto":false,"other":3})");
    EXPECT_FALSE(holds(render_eve_settings_panel(), R"(value="1" checked)"));

    // A stored value that isn't an object reads as on. The next write replaces it with a new
    // object, since there are no members to keep.
    ASSERT_TRUE(settings_set(kOverviewKey, json::value("not an object")));
    EXPECT_TRUE(overview_auto_on());
    off = overview_auto_set(false);
    EXPECT_EQ(json::serialize(settings_get(kOverviewKey)), R"({"auto":false})");
    const ActionOutcome on = overview_auto_set(true);
    EXPECT_EQ(on.message, kAutoOnText);
    EXPECT_TRUE(overview_auto_on());
}

}  // namespace
}  // namespace vantrel::app

/*
 * Renders the character page from faked ESI replies and compares its overview and skills tabs, its
 * fallbacks and its error panel with expected HTML. A test saves a pilot, serves a full set of
 * replies, replaces the routes it cares about and renders. The summary behind the page is kept
 * between renders, so a test that changes a reply must pass true for refresh to see it. The last
 * test goes through the screen table instead of calling the page directly, to check how the query
 * asks for a refresh.
 */
#include "app/character/character_page.hpp"

#include "app/pagekit/screens.hpp"
#include "core/esi/request_tracker.hpp"
#include "tests/app/character/summary_fixture.hpp"

namespace vantrel::app {
namespace {

using test::FakeReply;

// Neither argument is escaped, so expected texts must be given in their escaped form.
std::string panel(std::string_view title, std::string_view body) {
    return "<section class=\"panel\"><header><h2>" + std::string(title) + "</h2></header><div class=\"scroll\">" +
           std::string(body) + "</div></section>";
}

// Screens are registered outside the fixture object, so they are reset at both ends of a test;
// otherwise one test's registration could reach the next.
class CharacterPageTest : public SummaryFixture {
protected:
    void SetUp() override {
        SummaryFixture::SetUp();
        reset_screens_for_tests();
    }
    void TearDown() override {
        reset_screens_for_tests();
        SummaryFixture::TearDown();
    }
};

TEST_F(CharacterPageTest, TheOverviewShowsTheSummaryLineByLine) {
    // The name and label carry characters that HTML must escape, which the expected text shows as
    // entities.
    add_pilot(kAna, "Ana <Pilot>", "Main & Alts", "hauler");
    save_pilots();
    test::serve_pilot(esi, test::full_pilot(kAna, page.now()));

    // Each block ends with a newline, and the next test relies on that to look for whole lines.
    // Notices run from warnings to information, and the remap wording is singular for 1.
    const std::string want =
        "<div class=\"kpis\">\n"
        "<div class=\"kpi\"><h3>Wallet</h3><div class=\"big\">1.23B</div></div>\n"
        "<div class=\"kpi\"><h3>SP</h3><div class=\"big\">45,000,000</div></div>\n"
        "<div class=\"kpi\"><h3>Ship</h3><div class=\"big\">Rifter (Ana&#39;s Rifter)</div></div>\n"
        "<div class=\"kpi\"><h3>Where</h3><div class=\"big\">Jita IV - Moon 4 - Caldari Navy Assembly Plant</div></div>\n"
        "</div>\n"
        "<section class=\"panel\"><header><h2>Ana &lt;Pilot&gt;</h2></header><div class=\"scroll\">\n"
        "<p>Ana Holdings Ana Alliance \u00B7 Main &amp; Alts \u00B7 hauler</p>\n"
        "<ul><li class=\"warn\">Skill queue runs out in 30 minutes.</li><li class=\"warn\">1,234,567 unallocated SP.</li>"
        "<li class=\"info\">12 unread mail.</li><li class=\"info\">1 attribute remap available.</li></ul>\n"
        "<table><thead><tr><th>Skill</th><th class=\"num\">Level</th><th>Finishes (EVE time)</th></tr></thead><tbody>"
        "<tr><td>Drones</td><td class=\"num\">2</td><td>2023-11-14 22:16</td></tr>"
        "<tr><td>Gunnery</td><td class=\"num\">3</td><td>2023-11-14 22:19</td></tr>"
        "<tr><td>Drones</td><td class=\"num\">4</td><td>2023-11-14 22:22</td></tr>"
        "<tr><td>Gunnery</td><td class=\"num\">5</td><td>2023-11-14 22:25</td></tr>"
        "<tr><td>Drones</td><td class=\"num\">1</td><td>2023-11-14 22:28</td></tr>"
        "<tr><td>Gunnery</td><td class=\"num\">2</td><td>2023-11-14 22:31</td></tr>"
        "<tr><td>Drones</td><td class=\"num\">3</td><td>2023-11-14 22:34</td></tr>"
        "<tr><td>Gunnery</td><td class=\"num\">4</td><td>2023-11-14 22:37</td></tr>"
        "</tbody></table>\n"
        "<table><tbody><tr><td>Intelligence</td><td class=\"num\">20</td></tr><tr><td>Perception</td><td class=\"num\">24</td></tr>"
        "<tr><td>Charisma</td><td class=\"num\">19</td></tr><tr><td>Willpower</td><td class=\"num\">20</td></tr>"
        "<tr><td>Memory</td><td class=\"num\">20</td></tr></tbody></table>\n"
        "<p class=\"muted small\">1,234,567 unallocated SP. 1 remap available.</p>\n"
        "</div></section>\n";
    EXPECT_EQ(render_character_page(kAna, "overview", false), want);
    // Tabs this screen does not draw show the overview; keys compare exactly.
    for (std::string_view tab : {"Skills", "wallet", "Assets", "alerts ", ""})
        EXPECT_EQ(render_character_page(kAna, tab, false), want) << tab;
    // Six renders came before this, one for the overview and five for the tabs above. A count of
    // 11 means that only the first of them read the summary's routes.
    EXPECT_EQ(summary_reads(kAna), 11u) << "one summary serves every tab";
}

// Each case spoils or changes one reply of an otherwise complete pilot and names the one line that
// must result.
TEST_F(CharacterPageTest, TheOverviewFallsBackWhereTheSummaryHasNothing) {
    add_pilot(kAna, "Ana Pilot", "", "");
    save_pilots();
    const double now = page.now();
    struct Case {
        std::string what, suffix, body;
        std::string line;   // a whole line the overview must hold
    };
    // A wallet that is not a number shows "-", while missing remaps count as 0. A location without
    // a station falls back to the system's name. Finish times are cut, not rounded: 12:34:56
    // becomes 12:34, with or without fractions and an offset. A queue with no dates at all is a
    // "bad" notice placed first, whereas one undated entry among dated ones is only marked paused
    // in its row.
    const Case cases[] = {
        {"no wallet", "/wallet", R"("n/a")", "<div class=\"kpi\"><h3>Wallet</h3><div class=\"big\">-</div></div>"},
        {"a fractional wallet", "/wallet", "1234.5", "<div class=\"kpi\"><h3>Wallet</h3><div class=\"big\">1.23K</div></div>"},
        {"no role, no label", "/wallet", "1", "<p>Ana Holdings Ana Alliance \u00B7 Unassigned \u00B7 no role</p>"},
        {"in space", "/location", R"({"solar_system_id":30000142})",
         "<div class=\"kpi\"><h3>Where</h3><div class=\"big\">Jita</div></div>"},
        {"no remaps", "/attributes", R"({"intelligence":20})", "<p class=\"muted small\">1,234,567 unallocated SP. 0 remaps available.</p>"},
        {"two remaps", "/attributes", R"({"bonus_remaps":2})", "<p class=\"muted small\">1,234,567 unallocated SP. 2 remaps available.</p>"},
        {"undated entries are paused; a finish date is cut to its minute",
         "/skillqueue",
         R"([{"skill_id":3300,"finished_level":5},{"skill_id":3300,"finished_level":4,"finish_date":"2099-01-05T12:34:56Z"},)"
         R"({"skill_id":3436,"finished_level":1,"finish_date":"2099-01-05T07:08:09.123+00:00"}])",
         "<table><thead><tr><th>Skill</th><th class=\"num\">Level</th><th>Finishes (EVE time)</th></tr></thead><tbody>"
         "<tr><td>Gunnery</td><td class=\"num\">5</td><td>paused</td></tr>"
         "<tr><td>Gunnery</td><td class=\"num\">4</td><td>2099-01-05 12:34</td></tr>"
         "<tr><td>Drones</td><td class=\"num\">1</td><td>2099-01-05 07:08</td></tr></tbody></table>"},
        {"all undated", "/skillqueue", R"([{"skill_id":3300,"finished_level":5}])",
         "<ul><li class=\"bad\">Skill queue is paused.</li><li class=\"warn\">1,234,567 unallocated SP.</li>"
         "<li class=\"info\">12 unread mail.</li><li class=\"info\">1 attribute remap available.</li></ul>"},
        {"an empty queue", "/skillqueue", "[]",
         "<ul><li class=\"bad\">Skill queue is empty.</li><li class=\"warn\">1,234,567 unallocated SP.</li>"
         "<li class=\"info\">12 unread mail.</li><li class=\"info\">1 attribute remap available.</li></ul>"},
        {"mail that is not JSON counts no unread mail", "/mail/labels", "x",
         "<ul><li class=\"warn\">Skill queue runs out in 30 minutes.</li><li class=\"warn\">1,234,567 unallocated SP.</li>"
         "<li class=\"info\">1 attribute remap available.</li></ul>"},
    };
    for (const auto& c : cases) {
        test::PilotReplies p = test::full_pilot(kAna, now);
        // The full set already has most of these routes, and a plain insert would leave an
        // existing reply in place. Starting from a new copy each time keeps one case's change out
        // of the next.
        p.routes.insert_or_assign(c.suffix, FakeReply::json(200, c.body));
        test::serve_pilot(esi, p);
        // Refresh is true because the summary of the previous case would otherwise be shown again.
        const std::string html = render_character_page(kAna, "overview", true);
        // The newlines on both sides demand the whole line, so an extra notice or table row in it
        // fails the case.
        EXPECT_NE(html.find("\n" + c.line + "\n"), std::string::npos) << c.what << "\n" << html;
    }
}

TEST_F(CharacterPageTest, FailedReadsAreNoticesAndAFailedSummaryIsTheCharacterPanelOnEveryTab) {
    add_pilot(kAna, "Ana Pilot");
    save_pilots();
    test::PilotReplies p = test::full_pilot(kAna, page.now());
    // One refused route must not take the page down; the angle brackets check that ESI's own error
    // text is escaped as well.
    p.routes["/wallet"] = test::esi_error(403, "<scope>");
    test::serve_pilot(esi, p);
    const std::string html = render_character_page(kAna, "overview", false);
    // The closing list tag is part of the search, so the failed read has to be the last notice.
    EXPECT_NE(html.find("<li class=\"bad\">EVE doesn&#39;t allow this pilot to see that [403 /characters/90000001/wallet: "
                        "&lt;scope&gt;]</li></ul>"),
              std::string::npos)
        << html;

    // No pilot with this id was saved. The summary fails as a whole, and each tab shows the same
    // panel in place of its own content.
    for (std::string_view tab : {"overview", "skills", "assets"})
        EXPECT_EQ(render_character_page(12345, tab, false),
                  panel("Character", "<p class=\"bad\">That pilot is not logged in on this machine.</p>"))
            << tab;
}

TEST_F(CharacterPageTest, TheSkillsTabListsEverySkillByName) {
    add_pilot(kAna, "Ana Pilot");
    save_pilots();
    test::PilotReplies p = test::full_pilot(kAna, page.now());
    test::serve_pilot(esi, p);
    const std::string head =
        "<table><thead><tr><th>Skill</th><th class=\"num\">Level</th><th class=\"num\">SP</th></tr></thead><tbody>";
    // Rows are sorted by the shown name. A skill without a known name shows its id, and the digits
    // sort ahead of the letters.
    EXPECT_EQ(render_character_page(kAna, "skills", false),
              panel("Skills", head +
                                  "<tr><td>99999999</td><td class=\"num\">1</td><td class=\"num\">250</td></tr>"
                                  "<tr><td>Gunnery</td><td class=\"num\">4</td><td class=\"num\">45,255</td></tr>"
                                  "<tr><td>Power Grid Management</td><td class=\"num\">5</td><td class=\"num\">181,020</td></tr>"
                                  "<tr><td>Spaceship Command</td><td class=\"num\">3</td><td class=\"num\">8,000</td></tr>"
                                  "</tbody></table>"));
    // An empty skill list still draws the table head. The changed reply is seen only because the
    // render below asks for a refresh.
    p.routes["/skills"] = FakeReply::json(200, R"({"skills":[],"total_sp":0})");
    test::serve_pilot(esi, p);
    EXPECT_EQ(render_character_page(kAna, "skills", true), panel("Skills", head + "</tbody></table>"));
}

TEST_F(CharacterPageTest, RefreshExactlyOneReadsAgainThroughTheRegisteredScreen) {
    add_pilot(kAna, "Ana Pilot");
    save_pilots();
    test::serve_pilot(esi, test::full_pilot(kAna, page.now()));
    Router router;
    ScreenTable screens;
    // The table is filled first and then moved into the installed screens, so `screens` must not
    // be used after that. Without this step the render calls below would have no character screen
    // to reach.
    add_character_routes(router, screens);
    install_screens(std::move(screens));
    ASSERT_TRUE(screen_registered("character"));
    struct Case {
        QueryMap query;
        // The count is a running total, so the order of the cases matters: 11 for the first load,
        // and 22 once a single refresh has read everything again.
        size_t reads;   // of the summary's routes, so far
    };
    // Only the exact text "1" refreshes; "0", "true" and " 1" with its leading space do not. In
    // the last case the query names the skills tab, yet the overview is still expected, since the
    // request's own tab field decides.
    const Case cases[] = {
        {{}, 11},
        {{{"refresh", "0"}}, 11},
        {{{"refresh", "true"}}, 11},
        {{{"refresh", " 1"}}, 11},
        {{{"refresh", "1"}}, 22},
        {{{"tab", "skills"}}, 22},
    };
    for (const auto& c : cases) {
        const std::string html = render_shell_screen(ScreenRequest{"character", kAna, "overview", c.query});
        EXPECT_TRUE(html.starts_with("<div class=\"kpis\">")) << html;
        EXPECT_EQ(summary_reads(kAna), c.reads) << (c.query.empty() ? "" : c.query.begin()->second);
    }
    // Here the tab field itself says skills, and the panel changes accordingly.
    EXPECT_TRUE(render_shell_screen(ScreenRequest{"character", kAna, "skills", {}}).starts_with(
        "<section class=\"panel\"><header><h2>Skills</h2>"));
}

}  // namespace
}  // namespace vantrel::app

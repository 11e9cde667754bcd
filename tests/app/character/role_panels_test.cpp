/*
 * Checks the two panels added for a pilot's role: trade skills against a trader's targets, and
 * mission hulls against the skills they need. Skill ids come from the local market types or, when
 * one is unknown there, from a lookup at ESI; hull requirements come from the dogma attributes in
 * ESI type records. The first tests call those functions directly with fake replies, and the page
 * tests then render the overview with the role stored on the pilot.
 */
#include "app/character/role_panels.hpp"

#include "app/character/character_page.hpp"
#include "core/esi/esi_pilot.hpp"
#include "tests/app/character/tabs_fixture.hpp"

#include <boost/json.hpp>

#include <fmt/format.h>

namespace vantrel::app {
namespace {

namespace json = boost::json;
using test::FakeReply;

// The seven trade skills as the market types know them.
constexpr std::string_view kTradeSkillTypes =
    "(3443, 'Trade', 274, 0.01), (3444, 'Retail', 274, 0.01), (16596, 'Wholesale', 274, 0.01),"
    " (18580, 'Tycoon', 274, 0.01), (16622, 'Accounting', 274, 0.01), (3446, 'Broker Relations', 274, 0.01),"
    " (3447, 'Advanced Broker Relations', 274, 0.01)";

// Met: Tycoon at its target of 4, Accounting 5, both broker skills. Short:
// Trade at 4 of 5, Retail and Wholesale untrained.
const TrainedSkills kTrader = {{3443, 4}, {18580, 4}, {16622, 5}, {3446, 5}, {3447, 4}, {3327, 5}};

class RolePanelsTest : public TabsFixture {
protected:
    core::EsiClient client = *core::esi_client_public();

    // "/universe/ids" knows the trade skills in `known`, plus an unrelated name
    // and an element whose id is no integer.
    void serve_ids(std::vector<std::pair<std::string, int64_t>> known) {
        esi.on("POST", "/universe/ids", [known](const test::FakeRequest&) {
            json::array types;
            for (const auto& [name, id] : known) types.push_back(json::object{{"id", id}, {"name", name}});
            types.push_back(json::object{{"id", 34}, {"name", "Tritanium"}});
            types.push_back(json::object{{"id", 3444.5}, {"name", "Retail"}});
            return FakeReply::json(200, json::serialize(json::object{{"inventory_types", types}}));
        });
    }
};

TEST_F(RolePanelsTest, TradeSkillLevelsAskNothingWhenTheMarketTypesKnowAllSeven) {
    market_types(kTradeSkillTypes);
    // Retail and Wholesale are missing from kTrader and read as level 0, since their ids are
    // known. Skill 3327 is trained too but isn't a trade skill, so it gets no entry.
    const std::map<std::string, int32_t> want = {{"Trade", 4},      {"Retail", 0},           {"Wholesale", 0},
                                                 {"Tycoon", 4},     {"Accounting", 5},       {"Broker Relations", 5},
                                                 {"Advanced Broker Relations", 4}};
    EXPECT_EQ(trade_skill_levels(kTrader, client), want);
    EXPECT_TRUE(esi.requests().empty());
}

TEST_F(RolePanelsTest, TradeSkillLevelsAskEsiForAllSevenOnceWhenOneIsUnknown) {
    market_types("(3443, 'Trade', 274, 0.01), (3444, 'Retail', 274, 0.01)");
    // Advanced Broker Relations is left out of the reply. Level 0 means a known but untrained
    // skill, while no entry means that the id wasn't found, even though kTrader has this skill at
    // 4.
    serve_ids({{"Trade", 3443}, {"Retail", 3444}, {"Wholesale", 16596}, {"Tycoon", 18580}, {"Accounting", 16622},
               {"Broker Relations", 3446}});
    const std::map<std::string, int32_t> want = {{"Trade", 4},  {"Retail", 0},     {"Wholesale", 0},
                                                 {"Tycoon", 4}, {"Accounting", 5}, {"Broker Relations", 5}};
    EXPECT_EQ(trade_skill_levels(kTrader, client), want) << "the seventh, not named, is absent; Tritanium is skipped";
    const auto posts = esi.requests_to("POST", "/universe/ids");
    ASSERT_EQ(posts.size(), 1u);
    // The request holds all seven names, including the two that the market types already know.
    EXPECT_EQ(json::parse(posts[0].body),
              json::parse(R"(["Trade","Retail","Wholesale","Tycoon","Accounting","Broker Relations",)"
                          R"("Advanced Broker Relations"])"));

    // A server error, a list at the top, an object without the member, and a member that isn't a
    // list. Each gives an empty map: the market types still know Trade and Retail, but no half
    // answer is made from them, nor is the earlier good reply used again.
    for (FakeReply reply : {test::esi_error(500, "down"), FakeReply::json(200, "[1,2]"), FakeReply::json(200, "{}"),
                            FakeReply::json(200, R"({"inventory_types":{"id":3443}})")}) {
        esi.reply("POST", "/universe/ids", reply);
        EXPECT_TRUE(trade_skill_levels(kTrader, client).empty()) << reply.body;
    }
}

TEST_F(RolePanelsTest, RequiredSkillsComeFromTheSixDogmaPairsInTheirOrder) {
    struct Case {
        std::string what, record;
        std::vector<std::pair<int64_t, int32_t>> want;
    };
    // A requirement is spread over two attributes, one for the skill and one for its level: here
    // 182 with 277, 183 with 278, 184 with 279 and 1285 with 1286. In the order case 1285 stands
    // before 182 in the record, yet 3338 at 5 comes out before 3318 at 2.
    const Case cases[] = {
        {"no dogma", R"({"type_id":638})", {}},
        {"dogma of another kind", R"({"dogma_attributes":{"attribute_id":182}})", {}},
        {"pairs in table order, not record order",
         R"({"dogma_attributes":[{"attribute_id":1286,"value":2},{"attribute_id":1285,"value":3318},)"
         R"({"attribute_id":277,"value":5.0},{"attribute_id":182,"value":3338.0},{"attribute_id":4,"value":1}]})",
         {{3338, 5}, {3318, 2}}},
        {"a level is cut to a whole number",
         R"({"dogma_attributes":[{"attribute_id":183,"value":3327},{"attribute_id":278,"value":4.9}]})", {{3327, 4}}},
        {"a pair without its level attribute is skipped",
         R"({"dogma_attributes":[{"attribute_id":182,"value":3338},{"attribute_id":184,"value":3327},)"
         R"({"attribute_id":279,"value":1}]})",
         {{3327, 1}}},
        {"a level without its skill, or at 0, adds nothing",
         R"({"dogma_attributes":[{"attribute_id":277,"value":5},{"attribute_id":183,"value":3327},)"
         R"({"attribute_id":278,"value":0}]})",
         {}},
        {"a later element of an id replaces the earlier one",
         R"({"dogma_attributes":[{"attribute_id":182,"value":3338},{"attribute_id":277,"value":3},)"
         R"({"attribute_id":277,"value":4}]})",
         {{3338, 4}}},
        {"huge figures saturate instead of wrapping",
         R"({"dogma_attributes":[{"attribute_id":182,"value":1e30},{"attribute_id":277,"value":1e12},)"
         R"({"attribute_id":183,"value":3327},{"attribute_id":278,"value":-1e12}]})",
         {{INT64_MAX, INT32_MAX}}},
        {"a value that is no number counts as 0",
         R"({"dogma_attributes":[{"attribute_id":182,"value":"3338"},{"attribute_id":277,"value":5},)"
         R"({"attribute_id":"183","value":3327},{"attribute_id":278,"value":2}]})",
         {}},
    };
    // In the saturating case 1e30 and 1e12 stop at the integer limits, as converting a double that
    // doesn't fit is undefined in C++, and the level of -1e12 drops its pair just as 0 does. In
    // the last case the text 3338 reads as 0 and the attribute id 183 sent as text isn't matched,
    // so neither pair is complete.
    for (const auto& c : cases) EXPECT_EQ(required_skills_from_dogma(json::parse(c.record)), c.want) << c.what;

    // The level is printed as given: 10 isn't cut to the game's highest of 5.
    EXPECT_EQ(format_missing_skills({{"Caldari Battleship", 5}, {"Spaceship Command", 10}}),
              (std::vector<std::string>{"Caldari Battleship 5", "Spaceship Command 10"}));
}

TEST_F(RolePanelsTest, MissionHullsJudgeEachHullByItsPublishedRequirements) {
    // Six of the eighteen hulls are in these market types; the other twelve get the line about the
    // local star map. The two skills are listed so that a shortfall can be shown by name.
    market_types("(638, 'Raven', 27, 1), (645, 'Dominix', 27, 1), (17918, 'Rattlesnake', 27, 1),"
                 " (17736, 'Nightmare', 27, 1), (28710, 'Golem', 900, 1), (29984, 'Tengu', 963, 1),"
                 " (3338, 'Caldari Battleship', 257, 0.01), (3327, 'Spaceship Command', 257, 0.01)");
    auto type = [&](int64_t id, std::string body) { esi.reply("GET", fmt::format("/universe/types/{}", id), FakeReply::json(200, body)); };
    // Needs exactly what the pilot below has, 3338 at 4 and 3327 at 3, so equal levels count as
    // enough.
    type(638, R"({"dogma_attributes":[{"attribute_id":182,"value":3338},{"attribute_id":277,"value":4},)"
              R"({"attribute_id":183,"value":3327},{"attribute_id":278,"value":3}]})");
    // One requirement missed by a level, one skill id without a name, and one requirement that is
    // met. The row lists the first two, the second by its number, and leaves the third out.
    type(17918, R"({"dogma_attributes":[{"attribute_id":182,"value":3338},{"attribute_id":277,"value":5},)"
                R"({"attribute_id":183,"value":99999999},{"attribute_id":278,"value":1},)"
                R"({"attribute_id":184,"value":3327},{"attribute_id":279,"value":1}]})");
    // Dogma without a skill pair isn't taken to mean that nothing is required. Dominix gets the
    // same text as Golem, which has no dogma at all, and Tengu, whose read fails.
    type(645, R"({"dogma_attributes":[{"attribute_id":4,"value":1}]})");
    type(28710, R"({"name":"Golem"})");
    esi.reply("GET", "/universe/types/29984", test::esi_error(500, "down"));
    // Nightmare is in the market types but ESI has no record of it: the fake's 404.

    CharacterSummary pilot;
    pilot.skill_levels = {{3338, 4}, {3327, 3}};
    const std::string rows =
        "<tr><td>Raven</td><td class=\"good\">Can fly</td></tr>"
        "<tr><td>Raven Navy Issue</td><td class=\"muted\">Not in the local star map</td></tr>"
        "<tr><td>Scorpion Navy Issue</td><td class=\"muted\">Not in the local star map</td></tr>"
        "<tr><td>Rattlesnake</td><td class=\"\">Caldari Battleship 5, 99999999 1</td></tr>"
        "<tr><td>Dominix</td><td class=\"\">Skill requirements not published</td></tr>"
        "<tr><td>Megathron Navy Issue</td><td class=\"muted\">Not in the local star map</td></tr>"
        "<tr><td>Apocalypse Navy Issue</td><td class=\"muted\">Not in the local star map</td></tr>"
        "<tr><td>Armageddon Navy Issue</td><td class=\"muted\">Not in the local star map</td></tr>"
        "<tr><td>Typhoon Fleet Issue</td><td class=\"muted\">Not in the local star map</td></tr>"
        "<tr><td>Nightmare</td><td class=\"\">Skill requirements not published</td></tr>"
        "<tr><td>Machariel</td><td class=\"muted\">Not in the local star map</td></tr>"
        "<tr><td>Vindicator</td><td class=\"muted\">Not in the local star map</td></tr>"
        "<tr><td>Barghest</td><td class=\"muted\">Not in the local star map</td></tr>"
        "<tr><td>Golem</td><td class=\"\">Skill requirements not published</td></tr>"
        "<tr><td>Kronos</td><td class=\"muted\">Not in the local star map</td></tr>"
        "<tr><td>Paladin</td><td class=\"muted\">Not in the local star map</td></tr>"
        "<tr><td>Vargur</td><td class=\"muted\">Not in the local star map</td></tr>"
        "<tr><td>Tengu</td><td class=\"\">Skill requirements not published</td></tr>";
    MissionHullRows got = mission_hull_rows(pilot);
    EXPECT_EQ(got.can_fly, 1);
    // Hulls that aren't in the market types count as judged too, so the total is the full list.
    EXPECT_EQ(got.judged, 18);
    EXPECT_EQ(got.rows, rows);

    // Published records come from the static cache from now on; failed reads are asked again.
    esi.clear_log();
    // The log was cleared first, so the counts below cover only the second pass. Level 5 now meets
    // Rattlesnake's need for Caldari Battleship, which leaves 99999999 as its one shortfall.
    pilot.skill_levels[3338] = 5;
    got = mission_hull_rows(pilot);
    EXPECT_EQ(got.can_fly, 1) << "still short of the unnamed skill";
    EXPECT_EQ(esi.count("GET", "/universe/types/638"), 0u);
    EXPECT_EQ(esi.count("GET", "/universe/types/17918"), 0u);
    // A failed read must not be kept, or a short outage would leave the hull without requirements
    // later on.
    EXPECT_EQ(esi.count("GET", "/universe/types/29984"), 1u);
}

// The role panels follow the overview for the two roles spelt exactly.
class RolePanelsPageTest : public RolePanelsTest {
protected:
    void serve_skills(const TrainedSkills& trained) {
        test::PilotReplies p = test::full_pilot(kAna, page.now());
        json::array skills;
        for (const auto& [id, level] : trained)
            skills.push_back(json::object{{"skill_id", id}, {"trained_skill_level", level}, {"skillpoints_in_skill", 1000}});
        // Overwrites a skills reply already among the pilot's routes, and has to happen before
        // serve_pilot() hands them to the fake.
        p.routes.insert_or_assign("/skills", FakeReply::json(200, json::serialize(json::object{{"skills", skills}})));
        test::serve_pilot(esi, p);
    }
};

TEST_F(RolePanelsPageTest, ATraderSeesTheTradeSkillsPanelAfterTheOverview) {
    market_types(kTradeSkillTypes);
    TrainedSkills trained = kTrader;
    trained[16596] = 5;   // Wholesale too, for five of seven
    serve_skills(trained);
    // The class keeps a trailing space when a level is short of its target, as for Trade at 4 of
    // 5, and gains the word good when it is met, as for Tycoon at 4 of 4. The five rows with good
    // are the five counted in the first line.
    const std::string panel =
        "<section class=\"panel\"><header><h2>Trade skills</h2></header><div class=\"scroll\">\n"
        "<p>5 of 7 at the trader target.</p>\n"
        "<table><thead><tr><th>Skill</th><th class=\"num\">Have</th><th class=\"num\">Target</th></tr></thead><tbody>"
        "<tr><td>Trade</td><td class=\"num \">4</td><td class=\"num\">5</td></tr>"
        "<tr><td>Retail</td><td class=\"num \">0</td><td class=\"num\">5</td></tr>"
        "<tr><td>Wholesale</td><td class=\"num good\">5</td><td class=\"num\">5</td></tr>"
        "<tr><td>Tycoon</td><td class=\"num good\">4</td><td class=\"num\">4</td></tr>"
        "<tr><td>Accounting</td><td class=\"num good\">5</td><td class=\"num\">5</td></tr>"
        "<tr><td>Broker Relations</td><td class=\"num good\">5</td><td class=\"num\">5</td></tr>"
        "<tr><td>Advanced Broker Relations</td><td class=\"num good\">4</td><td class=\"num\">4</td></tr>"
        "</tbody></table>\n"
        "</div></section>";
    struct Case {
        std::string role;
        bool panel;
    };
    // The role is matched letter for letter, so a capital or a trailing space gives no panel.
    for (const Case& c : {Case{"trader", true}, Case{"Trader", false}, Case{"trader ", false}, Case{"", false}}) {
        // The list starts empty for each role, so that it holds Ana once, with the role under
        // test.
        pilots.clear();
        add_pilot(kAna, "Ana Pilot", "Main", c.role);
        save_pilots();
        const std::string html = render_character_page(kAna, "overview", true);
        EXPECT_EQ(html.ends_with("</div></section>\n" + panel), c.panel) << c.role << "\n" << html;
        // The check of the ending alone would miss a panel placed elsewhere in the page.
        EXPECT_EQ(html.find("Trade skills") != std::string::npos, c.panel) << c.role;
    }
}

TEST_F(RolePanelsPageTest, AMissionRunnerSeesTheMissionHullsPanelAfterTheOverview) {
    // No type record is served for 638, so Raven is found locally but its requirements can't be
    // read, which gives 0 of 18.
    market_types("(638, 'Raven', 27, 1)");
    serve_skills(kTrader);
    for (std::string_view role : {"missions", "Missions"}) {
        pilots.clear();
        add_pilot(kAna, "Ana Pilot", "Main", std::string(role));
        save_pilots();
        const std::string html = render_character_page(kAna, "overview", true);
        const bool want = role == "missions";
        // Compares the start of the panel, down to the second of eighteen rows; the last check
        // covers its end.
        EXPECT_EQ(html.find("</div></section>\n<section class=\"panel\"><header><h2>Mission hulls</h2></header>"
                            "<div class=\"scroll\">\n<p>0 of 18 can fly.</p>\n"
                            "<table><thead><tr><th>Hull</th><th>Skills</th></tr></thead><tbody>"
                            "<tr><td>Raven</td><td class=\"\">Skill requirements not published</td></tr>"
                            "<tr><td>Raven Navy Issue</td><td class=\"muted\">Not in the local star map</td></tr>") !=
                      std::string::npos,
                  want)
            << role << "\n" << html;
        EXPECT_EQ(html.ends_with("</tbody></table>\n</div></section>"), want) << role;
    }
}

}  // namespace
}  // namespace vantrel::app

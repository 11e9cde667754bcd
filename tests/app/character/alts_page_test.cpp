/*
 * Tests the alts panel, which tells for each pilot how close they are to five supporting roles,
 * and the two functions its verdicts rest on. One hull table feeds both the static data rows and
 * the fake ESI records, so a render finds a hull in the first and its required skills in the
 * second. The fixture lays that data down before a test adds pilots, saves them, serves their
 * skills and compares the HTML. The last two tests need no fixture and call missing_skills_for and
 * alt_roles directly with small inputs.
 */
#include "app/character/alts_page.hpp"

#include "core/sde/universe_db.hpp"
#include "core/storage/token_refresh.hpp"
#include "tests/app/character/summary_fixture.hpp"

#include <boost/json.hpp>

namespace vantrel::app {
namespace {

using test::FakeReply;
namespace fs = std::filesystem;


// Title and body go in as they are, with no escaping, so expected text must already hold entities
// such as &lt; and &#39;.
std::string panel(std::string_view title, std::string_view body) {
    return "<section class=\"panel\"><header><h2>" + std::string(title) + "</h2></header><div class=\"scroll\">" +
           std::string(body) + "</div></section>";
}

// Skills the fixture's hulls need, by type id, all market types of the static data.
enum Skill : int64_t {
    // The enum is unscoped with int64_t beneath it, so its values convert without a cast to the
    // ids in hull needs and skill replies.
    kOreIndustrial = 3184,
    kAmarrIndustrial = 3343,
    kCaldariIndustrial = 3342,
    kTransportShips = 19719,
    kCovertOps = 12093,
    kCaldariFrigate = 3330,
    kGallenteFrigate = 3328,
    kCloaking = 11579,
    kCaldariBattleship = 3338,
    kGallenteBattleship = 3336,
    kMinmatarBattleship = 3337,
    kAmarrBattleship = 3339,
    kStrategicCruiser = 30651,
    kMarauders = 28667,
    // From here on no hull asks for the skills: they feed the trader role's order slots and fees.
    kTrade = 3443,
    kRetail = 3444,
    kWholesale = 16596,
    kTycoon = 18580,
    kAccounting = 16622,
    kBrokerRelations = 3446,
    kAdvancedBrokerRelations = 12180,
};
// A skill no lookup can name: it shows as its id.
constexpr int64_t kNamelessSkill = test::kUnknownId;

struct Hull {
    int64_t id;
    const char* name;
    // Pairs of skill id and required level, four at most, because type_record has four attribute
    // pairs to put them in. Their order matters too, as the Scout text names skills in this order.
    std::vector<std::pair<int64_t, int>> needs;
};
// Built once and shared by reference. A hull added here gets its static row and its ESI record
// from SetUp, but may also change the expected hull lists and nearest hulls in the tests.
const std::vector<Hull>& hulls() {
    static const std::vector<Hull> h = {
        {2998, "Noctis", {{kOreIndustrial, 2}}},
        {12753, "Impel", {{kAmarrIndustrial, 5}, {kTransportShips, 1}}},
        {12729, "Crane", {{kCaldariIndustrial, 5}, {kTransportShips, 1}}},
        {11192, "Buzzard", {{kNamelessSkill, 2}, {kCovertOps, 1}, {kCaldariFrigate, 5}, {kCloaking, 4}}},
        {11172, "Helios", {{kCovertOps, 1}, {kGallenteFrigate, 5}}},
        {638, "Raven", {{kCaldariBattleship, 3}}},
        {645, "Dominix", {{kGallenteBattleship, 3}}},
        {17736, "Nightmare", {{kAmarrBattleship, 3}}},
        {17738, "Machariel", {{kMinmatarBattleship, 3}, {kGallenteBattleship, 3}}},
        {28710, "Golem", {{kMarauders, 1}, {kCaldariBattleship, 5}}},
        {29984, "Tengu", {{kStrategicCruiser, 3}}},
    };
    return h;
}
// In the static data, but ESI won't give its record.
constexpr int64_t kProwler = 12735;

// /universe/types/{id} in ESI's form: the required skills as dogma attribute pairs.
std::string type_record(const Hull& h) {
    // In each pair the first attribute carries the skill's id and the second the level needed.
    // Noctis thus gets 182 = 3184 and 277 = 2, and no other attributes.
    static constexpr std::pair<int, int> pairs[] = {{182, 277}, {183, 278}, {184, 279}, {1285, 1286}};
    boost::json::array attrs;
    // The index runs over the needs and also picks the attribute pair, so a fifth need would read
    // past the end of the table.
    for (size_t i = 0; i < h.needs.size(); ++i) {
        attrs.push_back({{"attribute_id", pairs[i].first}, {"value", static_cast<double>(h.needs[i].first)}});
        attrs.push_back({{"attribute_id", pairs[i].second}, {"value", static_cast<double>(h.needs[i].second)}});
    }
    return boost::json::serialize(
        boost::json::object{{"type_id", h.id}, {"name", h.name}, {"dogma_attributes", attrs}});
}

// The pilot's /skills reply holding these levels.
FakeReply skills_reply(const std::vector<std::pair<int64_t, int>>& levels) {
    // Skill points stay at 1000 whatever the level and the total is fixed as well, so pilots
    // differ by trained level alone.
    boost::json::array skills;
    for (auto [id, level] : levels)
        skills.push_back({{"skill_id", id}, {"trained_skill_level", level}, {"skillpoints_in_skill", 1000}});
    return FakeReply::json(200, boost::json::serialize(boost::json::object{{"skills", skills}, {"total_sp", 1000}}));
}

class AltsPageTest : public SummaryFixture {
protected:
    void SetUp() override {
        // This override hides the base class's SetUp, which GoogleTest won't call by itself.
        SummaryFixture::SetUp();

        // Prowler opens the list so that each later row can start with a comma. Names are pasted
        // between single quotes, so one with an apostrophe would break the statement.
        std::string rows = fmt::format("({}, 'Prowler', 1, 1)", kProwler);
        for (const Hull& h : hulls()) {
            rows += fmt::format(", ({}, '{}', 1, 1)", h.id, h.name);
            esi.reply("GET", fmt::format("/universe/types/{}", h.id), FakeReply::json(200, type_record(h)));
        }
        // Because this record fails, Prowler must stay out of the results: Ana has the hauler
        // skills, yet her line names just Crane and Impel.
        esi.reply("GET", fmt::format("/universe/types/{}", kProwler), test::esi_error(500, "Internal Server Error"));
        const std::pair<int64_t, const char*> skills[] = {
            {kOreIndustrial, "ORE Industrial"}, {kAmarrIndustrial, "Amarr Industrial"},
            {kCaldariIndustrial, "Caldari Industrial"}, {kTransportShips, "Transport Ships"},
            {kCovertOps, "Covert Ops"}, {kCaldariFrigate, "Caldari Frigate"}, {kGallenteFrigate, "Gallente Frigate"},
            {kCloaking, "Cloaking"}, {kCaldariBattleship, "Caldari Battleship"},
            {kGallenteBattleship, "Gallente Battleship"}, {kMinmatarBattleship, "Minmatar Battleship"},
            {kAmarrBattleship, "Amarr Battleship"}, {kStrategicCruiser, "Caldari Strategic Cruiser"},
            {kMarauders, "Marauders"}, {kTrade, "Trade"}, {kRetail, "Retail"}, {kWholesale, "Wholesale"},
            {kTycoon, "Tycoon"}, {kAccounting, "Accounting"}, {kBrokerRelations, "Broker Relations"},
            {kAdvancedBrokerRelations, "Advanced Broker Relations"},
        };
        // kNamelessSkill is left out of these rows on purpose, so the panel has to fall back to
        // its number.
        for (auto [id, name] : skills) rows += fmt::format(", ({}, '{}', 1, 1)", id, name);
        auto conn = core::open_universe_db(core::universe_db_path());
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test renders against
        // half-filled data.
        ASSERT_TRUE(conn && conn->exec("INSERT INTO market_types VALUES " + rows));
    }

    // Changes the static data and moves the file's time on, as a new import does.
    void change_static_data(const std::string& sql, int minutes_later) {
        {
            // The inner block ends the connection's life before the file time is set, so that
            // closing it can't touch the file after the stamp.
            auto conn = core::open_universe_db(core::universe_db_path());
            ASSERT_TRUE(conn && conn->exec(sql));
        }
        // The time is set ahead of now, and a second change in the same test must pass a larger
        // number, so that two quick edits still get clearly different times.
        fs::last_write_time(core::universe_db_path(),
                            fs::file_time_type::clock::now() + std::chrono::minutes(minutes_later));
    }

    // Starts from a complete set of replies for the pilot and swaps the skills route alone.
    void serve_with_skills(int64_t id, const std::vector<std::pair<int64_t, int>>& levels) {
        test::PilotReplies p = test::full_pilot(id, page.now());
        p.routes["/skills"] = skills_reply(levels);
        test::serve_pilot(esi, p);
    }
};

TEST_F(AltsPageTest, EachPilotGetsACardWithItsNoteAndFiveRoles) {
    add_pilot(kAna, "Ana Pilot", "Main").main = true;
    add_pilot(kBea, "Bea <Trader>", "Alts");
    add_pilot(kCid, "Cid Pilot", "Alts");
    add_lapsed_pilot(kDee, "Dee & Co", "Alts");
    save_pilots();

    // Skills shared by hulls, such as Transport Ships, land here twice, which does no harm as both
    // entries say level 5.
    std::vector<std::pair<int64_t, int>> everything;
    for (const Hull& h : hulls())
        for (auto [skill, level] : h.needs) everything.push_back({skill, 5});
    for (int64_t s : {kTrade, kRetail, kWholesale, kAccounting, kBrokerRelations}) everything.push_back({s, 5});
    // Ana's slots come to 5 + 5×4 + 5×8 + 5×16 + 4×32 = 273.
    everything.push_back({kTycoon, 4});
    // The expected fee of 1.50% is already reached by five Broker Relations levels at 0.30 each
    // off 3.00%, so this skill leaves the text unchanged.
    everything.push_back({kAdvancedBrokerRelations, 4});
    serve_with_skills(kAna, everything);
    // Bea has 5 + 20 + 40 + 64 + 96 = 225 slots, enough for the trader role, and no hull skills,
    // so her other four roles show what is missing.
    serve_with_skills(kBea, {{kTrade, 5}, {kRetail, 5}, {kWholesale, 4}, {kTycoon, 3}});
    // Cid is one level short of the Crane, against two for Noctis, three for Raven and five for
    // Helios, which makes Safe hauler his closest role. The text gives the level required, 5, not
    // the one level left to train.
    serve_with_skills(kCid, {{kCaldariIndustrial, 4}, {kTransportShips, 1}, {kCovertOps, 1}});

    const std::string roles_of_ana =
        "<li class=\"good\"><b>Salvager</b>: Can fly Noctis.</li>"
        "<li class=\"good\"><b>Safe hauler</b>: Can fly Crane, Impel.</li>"
        "<li class=\"good\"><b>Second mission runner</b>: Can fly Dominix, Golem, Machariel, Nightmare +2.</li>"
        "<li class=\"good\"><b>Scout</b>: Can fly Buzzard, Helios.</li>"
        "<li class=\"good\"><b>Second trader</b>: 273 order slots, broker 1.50% (before standings), sales tax "
        "3.37%.</li>";
    // Comparing the whole panel also pins the order of pilots and roles, the escaping of names and
    // the cut after four hull names: Ana flies six mission hulls, so Raven and Tengu become "+2".
    const std::string want = panel(
        "What each alt is for",
        "<div class=\"alt-grid\">"
        "<div><h3>Ana Pilot</h3><p class=\"muted\">Your main.</p><ul>" + roles_of_ana + "</ul></div>"
        "<div><h3>Bea &lt;Trader&gt;</h3><p class=\"muted\">Useful now as a Second trader.</p><ul>"
        "<li class=\"\"><b>Salvager</b>: Noctis needs ORE Industrial 2.</li>"
        "<li class=\"\"><b>Safe hauler</b>: Impel needs Amarr Industrial 5, Transport Ships 1.</li>"
        "<li class=\"\"><b>Second mission runner</b>: Raven needs Caldari Battleship 3.</li>"
        "<li class=\"\"><b>Scout</b>: Helios needs Covert Ops 1, Gallente Frigate 5.</li>"
        "<li class=\"good\"><b>Second trader</b>: 225 order slots, broker 3.00% (before standings), sales tax "
        "7.50%.</li></ul></div>"
        "<div><h3>Cid Pilot</h3><p class=\"muted\">Not useful yet; closest role: Safe hauler.</p><ul>"
        "<li class=\"\"><b>Salvager</b>: Noctis needs ORE Industrial 2.</li>"
        "<li class=\"\"><b>Safe hauler</b>: Crane needs Caldari Industrial 5.</li>"
        "<li class=\"\"><b>Second mission runner</b>: Raven needs Caldari Battleship 3.</li>"
        "<li class=\"\"><b>Scout</b>: Helios needs Gallente Frigate 5.</li>"
        "<li class=\"\"><b>Second trader</b>: 5 order slots, broker 3.00% (before standings), sales tax "
        "7.50%.</li></ul></div>"
        "<div>Dee &amp; Co: Dee &amp; Co&#39;s login has expired or was revoked. Press Update on EVE for them on EVE "
        "access.</div>"
        "</div>");
    EXPECT_EQ(render_alts_panel(), want);

    // The hulls' records stay in the static cache: a second render asks ESI for none.
    const size_t raven_reads = esi.count("GET", "/universe/types/638");
    // Three pilots were judged against the Raven in that render, yet its record was fetched once.
    EXPECT_EQ(raven_reads, 1u);
    // Without this reset the second render could be answered from the summary cache, and the count
    // below would prove nothing about the hull records.
    reset_summary_cache_for_tests();
    (void)render_alts_panel();
    EXPECT_EQ(esi.count("GET", "/universe/types/638"), 1u);
    EXPECT_EQ(esi.count("POST", "/universe/ids"), 0u) << "the static data knows the seven trade skills";
}

TEST_F(AltsPageTest, AScoutNeedsAtMostThreeSkillsNamedAndAPilotWithoutHullsHasNoRole) {
    add_pilot(kBea, "Bea Pilot", "Alts");
    save_pilots();
    serve_with_skills(kBea, {{kGallenteFrigate, 1}});
    // Helios is out of the static data: the Buzzard is the nearest Covert Ops hull left.
    change_static_data("DELETE FROM market_types WHERE name = 'Helios'", 1);
    // Helios would have won with five levels missing against the Buzzard's twelve, hence its
    // removal. The Buzzard lacks four skills, and the fourth, Cloaking 4, is dropped from the text
    // without a mark.
    const std::string html = render_alts_panel();
    EXPECT_NE(html.find("<li class=\"\"><b>Scout</b>: Buzzard needs 99999999 2, Covert Ops 1, Caldari Frigate 5.</li>"),
              std::string::npos)
        << html;

    // No hull left at all: every role finds none, and no gap is above 0.
    std::string hull_ids = std::to_string(kProwler);
    for (const Hull& h : hulls()) hull_ids += fmt::format(",{}", h.id);
    change_static_data(fmt::format("DELETE FROM market_types WHERE id IN ({})", hull_ids), 2);
    // The trader line survives because it needs no hull. Its gap is 0 even when unmet, so it can't
    // be named as the closest role and the note falls back to "No supporting role yet."
    EXPECT_EQ(render_alts_panel(),
              panel("What each alt is for",
                    "<div class=\"alt-grid\"><div><h3>Bea Pilot</h3><p class=\"muted\">No supporting role yet.</p><ul>"
                    "<li class=\"\"><b>Salvager</b>: No suitable hull found.</li>"
                    "<li class=\"\"><b>Safe hauler</b>: No suitable hull found.</li>"
                    "<li class=\"\"><b>Second mission runner</b>: No suitable hull found.</li>"
                    "<li class=\"\"><b>Scout</b>: No suitable hull found.</li>"
                    "<li class=\"\"><b>Second trader</b>: 5 order slots, broker 3.00% (before standings), sales tax "
                    "7.50%.</li></ul></div></div>"));
}

TEST_F(AltsPageTest, WithoutPilotsAFileOrAContactTheAltsPanelSaysWhy) {
    EXPECT_EQ(render_alts_panel(),
              panel("Alts", "<p>No characters yet. <a href=\"/access\">Add one on EVE access</a>.</p>"));
    add_pilot(kAna, "Ana Pilot");
    save_pilots();
    env.set_contact("");
    EXPECT_EQ(render_alts_panel(), panel("Alts",
                                         "<p class=\"bad\">CCP asks for a contact before the app may read anything. "
                                         "Save an email or web address on EVE access.</p>"));
    // The contact is still empty at this point, yet the file error is the one expected, so an
    // unreadable character file takes precedence over a missing contact.
    test::write_file(core::config()->characters_file, "{not json");
    EXPECT_EQ(render_alts_panel(), panel("Alts", "<p class=\"bad\">Couldn't open the character file: character file is "
                                                 "not valid JSON: syntax error at line 1 column 2</p>"));
    // Covers the three renders above: none of them may reach ESI.
    EXPECT_TRUE(esi.requests().empty());
}

TEST(AltRoles, MissingSkillsWeighTheLevelsStillToTrain) {
    const std::vector<std::pair<int64_t, int32_t>> required = {{1, 5}, {2, 3}, {3, 1}, {4, 2}};
    // Skill 1 is three levels short of 5, skill 2 is exactly met, skill 3 is untrained and skill 4
    // is above its need, which must not count as a negative gap. Two entries remain, each with the
    // levels to train and then the level required, and skill 3 shows its id for want of a name.
    const TrainedSkills trained = {{1, 2}, {2, 3}, {4, 7}};
    EXPECT_EQ(missing_skills_for(required, trained, {{1, "Spaceship Command"}}),
              (std::vector<domain::MissingSkill>{{"Spaceship Command", 3, 5}, {"3", 1, 1}}));
    EXPECT_EQ(missing_skills_for(required, {}, {}).size(), 4u) << "an empty map lacks every requirement";
}

TEST(AltRoles, ASecondTraderNeedsAHundredOrderSlots) {
    struct Case {
        domain::SkillLevels levels;
        bool met;
        std::string detail;
    };
    // Slots are 5 plus 4 per Trade level, 8 per Retail, 16 per Wholesale and 32 per Tycoon. The
    // first case gives 5 + 20 + 40 + 32 = 97 and the second 5 + 16 + 16 + 32 + 32 = 101. A skill
    // absent from the map counts as level 0.
    const Case cases[] = {
        // Slots go in steps of four from 5: 97 and 101 stand on either side of the line.
        {{{"Trade", 5}, {"Retail", 5}, {"Wholesale", 2}, {"Tycoon", 0}}, false,
         "97 order slots, broker 3.00% (before standings), sales tax 7.50%."},
        {{{"Trade", 4}, {"Retail", 2}, {"Wholesale", 2}, {"Tycoon", 1}}, true,
         "101 order slots, broker 3.00% (before standings), sales tax 7.50%."},
        {{{"Trade", 5}, {"Retail", 5}, {"Wholesale", 5}}, true,
         "145 order slots, broker 3.00% (before standings), sales tax 7.50%."},
        {{{"Accounting", 4}, {"Broker Relations", 2}}, false,
         "5 order slots, broker 2.40% (before standings), sales tax 4.20%."},
    };
    for (const Case& c : cases) {
        const std::vector<AltRole> roles = alt_roles({}, c.levels);
        // This has to be a fatal check, since the lines below index the fifth role.
        ASSERT_EQ(roles.size(), 5u);
        EXPECT_EQ(roles[4].key, "trader");
        EXPECT_EQ(roles[4].text, c.detail);
        EXPECT_EQ(roles[4].ready, c.met) << c.detail;
        // The gap stays 0 even at 5 slots, so readiness must be read from the ready flag and not
        // from a zero gap.
        EXPECT_EQ(roles[4].gap, 0.0);
    }
}

}  // namespace
}  // namespace vantrel::app

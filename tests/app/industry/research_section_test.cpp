/*
 * Checks the HTML that lists blueprint originals with their next research step, and the HTML that
 * lists places to research them. The tests take an IndustryScan from base_scan, add pilots whose
 * blueprints and skills decide what is shown, render it and compare exact markup. The places test
 * also needs a star map, which it has to write before it renders.
 */
#include "app/industry/research_section.hpp"

#include "tests/support/installed_universe.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vantrel::app {
namespace {

constexpr int64_t kScience = 3402, kResearch = 3403, kMetallurgy = 3409, kLabOp = 3406;
constexpr int64_t kRifterBp = 691, kPlateBp = 701, kUnsoldBp = 801, kFixedBp = 901;
constexpr int64_t kHome = 30000001, kBrave = 30000003;

// Runs of -1 mark an original. The copy in the first test is built by hand with runs = 10 and gets
// no row.
OwnedBlueprint bpo(int64_t type, int32_t me, int32_t te) { return {.type_id = type, .runs = -1, .me = me, .te = te}; }

ScanPilot pilot(std::string name, std::unordered_map<int64_t, int64_t> skills, std::vector<OwnedBlueprint> bps) {
    return ScanPilot{.name = std::move(name), .blueprints = std::move(bps), .skills = std::move(skills)};
}

IndustryScan base_scan() {
    IndustryScan s;
    s.skill_index = {{"Science", kScience},
                     {"Research", kResearch},
                     {"Metallurgy", kMetallurgy},
                     {"Laboratory Operation", kLabOp}};
    // kFixedBp has no name here, so its row falls back to the number 901.
    s.names = {{kRifterBp, "Rifter Blueprint"}, {kPlateBp, "Plate Blueprint"}};
    // An original gets a row when its blueprint is among the ideas. kUnsoldBp is left out here but
    // has research times below, so the missing idea is what hides it.
    for (int64_t bp : {kRifterBp, kPlateBp, kFixedBp}) s.ideas.push_back(MakeIdea{.bp_id = bp});
    // ME and TE seconds a level; the plate's put its times near the unit boundaries.
    s.research_times = {{kRifterBp, {1, 1}}, {kPlateBp, {46, 44}}, {kUnsoldBp, {1, 1}}, {kFixedBp, {0, 0}}};
    s.home_system = kHome;
    return s;
}

// Returns the text between two markers, searching for the end after the start. With "[" and "]",
// "a[bc]d" gives a = 1 and b = 4, so the length is 4 - 1 - 1 = 2 and the result "bc". A missing
// start gives an empty string, a missing end the rest of the text.
std::string between(const std::string& html, std::string_view from, std::string_view to) {
    const size_t a = html.find(from);
    if (a == std::string::npos) return "";
    const size_t b = html.find(to, a + from.size());
    return html.substr(a + from.size(), b == std::string::npos ? std::string::npos : b - a - from.size());
}

class ResearchSection : public ::testing::Test {
protected:
    test::TempHome home;

    // Gates are stored in both directions: Home touches Near, Lowsec and Aaa, and Brave lies
    // behind Near. Plant has its last two columns the other way round from the labs, so it must
    // not be listed. Lowsec has a lab too, which leaves its security of 0.3 as the reason it is
    // missing.
    static void star_map() {
        test::write_installed_universe(
            "INSERT INTO systems VALUES (30000001, 'Home', 1, 1, 0.9, NULL), (30000002, 'Near', 1, 1, 0.8, NULL),"
            " (30000003, 'Brave', 1, 1, 0.5, NULL), (30000004, 'Lowsec', 1, 1, 0.3, NULL),"
            " (30000005, 'Aaa', 1, 1, 1.0, NULL);"
            "INSERT INTO gates VALUES (30000001, 30000002), (30000002, 30000001), (30000002, 30000003),"
            " (30000003, 30000002), (30000001, 30000004), (30000004, 30000001), (30000001, 30000005),"
            " (30000005, 30000001);"
            "INSERT INTO npc_stations VALUES (1, 30000002, 1, 'Lab A', 0.5, 0.05, 0, 1),"
            " (2, 30000002, 1, 'Lab B', 0.5, 0.05, 0, 1), (3, 30000002, 1, 'Plant', 0.5, 0.05, 1, 0),"
            " (4, 30000003, 1, 'School', 0.5, 0.05, 0, 1), (5, 30000004, 1, 'Lab', 0.5, 0.05, 0, 1),"
            " (6, 30000001, 1, 'Institute', 0.5, 0.05, 0, 1), (7, 30000005, 1, 'Tower', 0.5, 0.05, 0, 1);");
    }
};

TEST_F(ResearchSection, OriginalsSortGroupAndOfferTheNextStep) {
    IndustryScan s = base_scan();
    // Bea's two originals at ME 0 and TE 0 share a row marked × 2 and the finished one has its
    // own. The copy isn't counted, although its ME and TE match the pair.
    s.pilots.push_back(pilot("Bea", {{kScience, 1}, {kMetallurgy, 2}},
                             {bpo(kRifterBp, 0, 0), bpo(kRifterBp, 10, 20), bpo(kFixedBp, 10, 20),
                              OwnedBlueprint{.type_id = kRifterBp, .runs = 10, .me = 0, .te = 0}, bpo(kUnsoldBp, 0, 0),
                              bpo(kRifterBp, 0, 0)}));
    // Al's originals test the choice of step: ME below 10 comes first, whether TE is 0 or 20, and
    // TE is offered once ME is 10.
    s.pilots.push_back(pilot("Al", {{kResearch, 1}, {kScience, 0}},
                             {bpo(kPlateBp, 4, 20), bpo(kRifterBp, 9, 0), bpo(kPlateBp, 10, 14)}));
    s.pilots.push_back(pilot("Cy", {{kLabOp, 5}}, {}));
    const std::string html = render_research_section(s);

    // Bea researches best (Metallurgy 2: ME times 10% shorter; Research 0: TE times as they are).
    EXPECT_EQ(between(html, "<th>Next</th></tr></thead><tbody>", "</tbody>"),
              "<tr><td>Plate Blueprint</td><td>Al</td><td class=\"num\">10</td><td class=\"num\">14</td><td><span "
              "class=\"badge\">TE 14 → 20</span> <span class=\"muted small\">about 48 h</span></td></tr>"
              "<tr><td>Rifter Blueprint</td><td>Al</td><td class=\"num\">9</td><td class=\"num\">0</td><td><span "
              "class=\"badge warn\">ME 9 → 10</span> <span class=\"muted small\">about 37 min</span></td></tr>"
              "<tr><td>Plate Blueprint</td><td>Al</td><td class=\"num\">4</td><td class=\"num\">20</td><td><span "
              "class=\"badge warn\">ME 4 → 10</span> <span class=\"muted small\">about 2 days</span></td></tr>"
              "<tr><td>Rifter Blueprint <span class=\"muted\">× 2</span></td><td>Bea</td><td class=\"num\">0</td>"
              "<td class=\"num\">0</td><td><span class=\"badge warn\">ME 0 → 10</span> <span class=\"muted "
              "small\">about 1 h</span></td></tr>"
              "<tr class=\"dim\"><td>Rifter Blueprint</td><td>Bea</td><td class=\"num\">10</td><td "
              "class=\"num\">20</td><td><span class=\"badge good\">ME 10 / TE 20</span></td></tr>"
              "<tr class=\"dim\"><td>901</td><td>Bea</td><td class=\"num\">10</td><td class=\"num\">20</td><td><span "
              "class=\"muted\">can't be researched</span></td></tr>");
    EXPECT_NE(html.find("<p class=\"muted small body\">Times are estimates for Bea (Metallurgy cuts ME time, Research "
                        "cuts TE time), before any structure bonus. A bought BPO arrives at ME 0: research it before "
                        "the Ideas tab's ME 10 numbers hold. Hiding 1 original whose product doesn't sell at a "
                        "profit.</p>"),
              std::string::npos);
    const std::string researchers = between(html, "<th class=\"num\">Busy / slots</th></tr></thead><tbody>", "</tbody>");
    EXPECT_NE(researchers.find("<tr><td>Bea</td>"), std::string::npos);
    EXPECT_NE(researchers.find("<tr><td>Al</td>"), std::string::npos) << "Research 1 with Science 0 researches";
    EXPECT_EQ(researchers.find("Cy"), std::string::npos) << "Laboratory Operation alone does not";
    EXPECT_EQ(between(html, "<dl class=\"kv\">", "</dl>"), "") << "no static data: no labs, and no failure";
}

TEST_F(ResearchSection, WithoutResearchersTimesHaveNoReductionAndNothingIsHidden) {
    IndustryScan s = base_scan();
    // Metallurgy 5 doesn't make Cy a researcher without Science or Research, so it mustn't shorten
    // the time: 41 minutes stay 41.
    s.pilots.push_back(pilot("Cy", {{kLabOp, 5}, {kMetallurgy, 5}}, {bpo(kRifterBp, 9, 0)}));
    const std::string html = render_research_section(s);
    EXPECT_NE(html.find("<span class=\"badge warn\">ME 9 → 10</span> <span class=\"muted small\">about 41 min</span>"),
              std::string::npos);
    EXPECT_NE(html.find("Times are estimates for an untrained pilot (Metallurgy"), std::string::npos);
    EXPECT_NE(html.find("ME 10 numbers hold.</p>"), std::string::npos);

    // With no ideas the single original moves from the table to the hidden count, so the empty
    // table and the note have to agree.
    s.ideas.clear();
    const std::string none = render_research_section(s);
    EXPECT_NE(none.find("<tbody><tr><td colspan=\"5\" class=\"muted\">None of your blueprint originals make a profit "
                        "right now.</td></tr></tbody>"),
              std::string::npos);
    EXPECT_NE(none.find("ME 10 numbers hold. Hiding 1 original whose product doesn't sell at a profit.</p>"),
              std::string::npos);
    // A second hidden original switches the sentence to its plural form.
    s.pilots.back().blueprints.push_back(bpo(kPlateBp, 0, 0));
    EXPECT_NE(render_research_section(s).find(
                  "ME 10 numbers hold. Hiding 2 originals whose products don't sell at a profit.</p>"),
              std::string::npos);
}

TEST_F(ResearchSection, StructuresThenTheNearestHighSecLabsOncePerSystem) {
    star_map();
    IndustryScan s = base_scan();
    s.research_structures = {{1'035'466'617'946, "Home <Raitaru>"}};
    const std::string places = render_research_places(s);
    // Near's two labs sort together; which one DISTINCT reads first is SQLite's choice.
    auto expected = [](std::string_view near_operation) {
        // Structures come before NPC labs, which follow by jumps: 0, 1, 1, 2. Brave shows that a
        // security of exactly 0.5 still qualifies.
        return "<dt><b>Home &lt;Raitaru&gt;</b><br><span class=\"muted small\">you researched or copied here</span>"
               "</dt><dd>structure</dd>"
               "<dt>Home · Institute<br><span class=\"muted small\">NPC lab · 0 jumps · 0.9</span></dt><dd>ME · TE · "
               "copy</dd>"
               "<dt>Aaa · Tower<br><span class=\"muted small\">NPC lab · 1 jump · 1.0</span></dt><dd>ME · TE · "
               "copy</dd>"
               "<dt>Near · " +
               std::string(near_operation) +
               "<br><span class=\"muted small\">NPC lab · 1 jump · 0.8</span></dt><dd>ME · TE · copy</dd>"
               "<dt>Brave · School<br><span class=\"muted small\">NPC lab · 2 jumps · 0.5</span></dt><dd>ME · TE "
               "· copy</dd>";
    };
    EXPECT_TRUE(places == expected("Lab A") || places == expected("Lab B")) << places;
    EXPECT_EQ(places.find("Lowsec"), std::string::npos);
    const size_t near = places.find("<dt>Near");
    ASSERT_NE(near, std::string::npos);
    EXPECT_EQ(places.find("<dt>Near", near + 1), std::string::npos) << "a system with two labs is listed once";

    s.home_system = kBrave;
    // From Brave the order turns round: Brave at 0 jumps, Near at 1, Home at 2, Aaa at 3. Lowsec
    // would be 3 away as well, so a size of 4 confirms that it is left out here too.
    const auto far = nearest_lab_systems(kBrave);
    ASSERT_EQ(far.size(), 4u);
    EXPECT_EQ(far[0].name, "Brave");
    EXPECT_EQ(far[1].name, "Near");
    EXPECT_EQ(far[2].jumps, 2);
}

}  // namespace
}  // namespace vantrel::app

/*
 * Pins the small rules behind a planetary production plan to exact results: rescaled yields, the
 * pilot a plan is measured by, when a factory chain pays, and the captions and labels. Where a
 * function takes callbacks, the lambdas return simple figures and record their arguments, so the
 * result and the order of the questions can both be checked. Expected yields for other programme
 * lengths come from extractor_cycle_plan with 7 days as the base, so the two headers must agree on
 * that length. The tests share no state.
 */
#include "domain/planetary/pi_plan_rules.hpp"

#include "domain/planetary/pi_numbers.hpp"
#include "domain/planetary/planet_rules.hpp"

#include <gtest/gtest.h>

namespace vantrel::domain {
namespace {

TEST(PiPlanRules, YieldsForTheProgrammeLength) {
    // Seven days is the base length, so the three yields come back unchanged instead of passing
    // through a rounding step.
    EXPECT_EQ(extractor_cycle_yields(400, 400, 400, 7), (std::array<int64_t, 3>{400, 400, 400}));
    const auto shorter = extractor_cycle_yields(400, 500, 600, 3);
    EXPECT_EQ(shorter[0], round_i64(extractor_cycle_plan(400, 7, 3).first));
    EXPECT_GT(shorter[0], 400);   // a shorter programme decays less
    EXPECT_EQ(shorter[2], round_i64(extractor_cycle_plan(600, 7, 3).first));
    EXPECT_EQ(sorted_unique({400, 300, 400, 520, 300}), (std::vector<int64_t>{300, 400, 520}));
}

TEST(PiPlanRules, ReferencePilot) {
    struct Case {
        const char* what;
        std::vector<PilotSkills> pilots;
        ReferencePilot want;
    };
    // Pilots are given as level, colonies and customs skill; the result holds the customs skill as
    // a rate of 0.01 a level. In the five-pilot case the level drops the first pilot despite its 6
    // colonies, 4 colonies beat 2, and customs 3 beats 1 and 2, which leaves {5, 4, 0.03}.
    const Case cases[] = {
        {"no pilots", {}, {5, 6, 0}},
        {"no Command Center Upgrades", {{0, 6, 5}}, {5, 6, 0}},
        {"2 planets stay 2", {{4, 2, 1}}, {4, 2, 0.01}},
        {"1 planet is raised to 2", {{3, 1, 0}}, {3, 2, 0}},
        {"4 keep 4", {{4, 4, 0}}, {4, 4, 0}},
        {"level first, then colonies, then customs", {{4, 6, 5}, {5, 2, 0}, {5, 4, 1}, {5, 4, 3}, {5, 4, 2}},
         {5, 4, 0.03}},
        {"customs above 5 counts 5", {{5, 6, 9}}, {5, 6, 0.05}},
    };
    for (const Case& c : cases) {
        const ReferencePilot got = reference_pilot(c.pilots);
        EXPECT_EQ(got.level, c.want.level) << c.what;
        EXPECT_EQ(got.colonies, c.want.colonies) << c.what;
        EXPECT_DOUBLE_EQ(got.customs_rate, c.want.customs_rate) << c.what;
    }
    EXPECT_EQ(factory_caption(reference_pilot({})), "a pilot with 6 planets at CC5");
    // Customs skill lowers a surcharge of 0.1: 0.1 - 0.03 leaves 0.07.
    EXPECT_DOUBLE_EQ((ReferencePilot{5, 6, 0.03}).high_sec_surcharge(), 0.07);
}

TEST(PiPlanRules, AFactoryChainMustEarnMoreThanSinglePlanets) {
    struct Case {
        double factory, single;
        bool wins;
    };
    // The chain has to beat the single planets strictly and also earn more than 0. With singles at
    // -50, a chain at 10 wins, while 0 and -1 lose although both are the better figure.
    const Case cases[] = {{100, 99, true}, {100, 100, false}, {99, 100, false}, {10, -50, true}, {0, -50, false},
                          {-1, -50, false}};
    for (const Case& c : cases) EXPECT_EQ(factory_chain_wins(c.factory, c.single), c.wins) << c.factory << " " << c.single;
}

TEST(PiPlanRules, UnmakeableReasonsAndOrder) {
    const std::unordered_map<int64_t, std::string> names{{210, "Mechanical Parts"}, {211, "Coolant"}};
    EXPECT_EQ(chain_blocker_reason({ChainBlocker::Kind::no_factory_planet, {}}, names),
              "no planet type here runs every step");
    EXPECT_EQ(chain_blocker_reason({ChainBlocker::Kind::not_a_chain, {}}, names), "needs a P1 or raw moved");
    // 999 is not in the name map, so its number is printed in place of a name.
    EXPECT_EQ(chain_blocker_reason({ChainBlocker::Kind::missing_inputs, {210, 211, 999}}, names),
              "no planet here makes Mechanical Parts, Coolant, 999 on its own");
    std::vector<UnmakeableProduct> list{
        {1, "Robotics", 3, "b", {}}, {2, "Robotics", 3, "a", {}}, {3, "Broadcast Node", 4, "a", {}},
        {4, "Gel-Matrix", 3, "z", {}}};
    // The order is by tier, then name, then the fourth field. Broadcast Node comes last for its
    // tier 4 although its name sorts first, and the two Robotics entries are settled by "a" before
    // "b".
    sort_unmakeable(list);
    std::vector<int64_t> order;
    for (const auto& p : list) order.push_back(p.type_id);
    EXPECT_EQ(order, (std::vector<int64_t>{4, 2, 1, 3}));
}

TEST(PiPlanRules, ProgrammeFiguresScaleFromTheOwnLength) {
    std::vector<std::pair<double, double>> asked;
    const double lengths[] = {3, 7, 14};
    // The callback gets a yield multiplier m and the decay factor k of the length. Returning m *
    // 100 * k makes both visible in the result: at 7 days k is 1 and the four multipliers read 75,
    // 100, 150 and 200.
    const auto got = programme_head_figures(lengths, 7, [&](double m, double k) {
        asked.emplace_back(m, k);
        return m * 100 * k;
    });
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[1].days, 7);
    EXPECT_EQ(got[1].net_a_day, (std::array<double, 4>{75, 100, 150, 200}));   // factor 1 at the own length
    EXPECT_DOUBLE_EQ(got[0].net_a_day[1], 100 * extractor_cycle_plan(1, 7, 3).first);
    EXPECT_LT(got[2].net_a_day[1], 100);
    // Three lengths times four multipliers. The multipliers run inside each length, so the first
    // four calls go from 0.75 to 2.0.
    ASSERT_EQ(asked.size(), 12u);
    EXPECT_EQ(asked[0].first, 0.75);
    EXPECT_EQ(asked[3].first, 2.0);
}

TEST(PiPlanRules, RunLengthMarginsScaleColoniesByTheirMarginRatio) {
    EXPECT_EQ(pi_run_length_margins(1, {}, {}), (std::array<double, 4>{0, 0, 0, 0}));
    std::vector<int64_t> asked;
    const RunLengthColony colonies[] = {
        {400, 1000, [&](int64_t q) -> std::optional<double> { asked.push_back(q); return static_cast<double>(q); }},
        {400, 1000, [](int64_t) -> std::optional<double> { return 0.0; }},            // H not above 0
        {400, 1000, [](int64_t) -> std::optional<double> { return std::nullopt; }},   // no plan
    };
    const RunLengthExtractor extractors[] = {
        {100, 2, 10, [](int64_t q) -> std::optional<double> { return static_cast<double>(q); }},
        {100, 0, 10, [](int64_t q) -> std::optional<double> { return static_cast<double>(q); }},   // skipped
    };
    // Only the first colony and the first extractor count. A colony with a margin of 0 has nothing
    // to divide by, and the extractor with 0 in its second field would divide by it.
    const auto got = pi_run_length_margins(1, extractors, colonies);
    // m = 1: the colony's 1000 and the extractor's 10 x 100 x 24 / 2.
    EXPECT_DOUBLE_EQ(got[1], 1000 + 12'000);
    // At multiplier 0.75 the colony is asked for 300, and its margin ratio 300 / 400 turns 1000
    // into 750. The extractor adds 10 x 75 x 12 = 9000, so the sum is 9750.
    EXPECT_DOUBLE_EQ(got[0], 300.0 / 400 * 1000 + 10 * 75 * 12);
    // The unscaled yield is asked first because each later answer is divided by it.
    EXPECT_EQ(asked.front(), 400);
    EXPECT_EQ(asked[1], 300);
}

TEST(PiPlanRules, TemplateNames) {
    const uint32_t heads[] = {9, 9};
    const uint32_t one[] = {1, 3};
    const std::string parts[] = {"Coolant", "Mechanical Parts"};
    struct Case {
        std::string got;
        std::string want;
    };
    // Only the last word of a planet name is dropped, so "New Caldari IX" keeps both words of its
    // system.
    const Case cases[] = {
        {colony_template_label("Ebo IV", "Barren", "Mechanical Parts", 4, heads),
         "Ebo Barren - Mechanical Parts (CC4, 9+9 heads)"},
        {colony_template_label("New Caldari IX", "Gas", "Coolant", 5, one), "New Caldari Gas - Coolant (CC5, 1+3 heads)"},
        {factory_template_label("Ebo II", "Barren", "Robotics", 5, parts),
         "Ebo Barren - Robotics factory (CC5, Coolant+Mechanical Parts)"},
        {extraction_template_label("Ebo Gas - Coolant for Robotics", 3, heads),
         "Ebo Gas - Coolant for Robotics (CC3, 9+9 heads)"},
        {bare_factory_template_label("Robotics", 2), "Robotics factory (CC2, no extractors)"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
    EXPECT_EQ(colony_template_label("Ebo IV", "Barren", "Mechanical Parts", 4, heads).find("Ebo IV"),
              std::string::npos);
}

TEST(PiPlanRules, SmallValueBuilders) {
    const std::pair<int64_t, uint32_t> items[] = {{210, 3}, {999, 1}};
    // A type without an entry in the tier map gets tier 2, as 999 shows; the count is carried over
    // last.
    EXPECT_EQ(pi_type_tiers(items, {{210, 3}}),
              (std::vector<std::tuple<int64_t, uint8_t, uint32_t>>{{210, 3, 3}, {999, 2, 1}}));
    const size_t pilots[] = {0, 1, 2};
    const int64_t allowances[] = {6, 2, 4};
    // The map overrides single allowances: pilot 1 goes from 2 to 5 and the others keep theirs.
    EXPECT_EQ(pi_planet_allowances(pilots, allowances, {{1, 5}}), (std::vector<uint64_t>{6, 5, 4}));
    const std::string names[] = {"a", "b"};
    const std::map<std::string, int, std::less<>> records{{"b", 7}};
    const auto got = pi_names_with_records(std::span<const std::string>(names), records);
    ASSERT_EQ(got.size(), 2u);
    // A name without a record keeps its place in the list, with a second that tests false.
    EXPECT_FALSE(got[0].second);
    EXPECT_EQ(got[1].second, 7);
}

}  // namespace
}  // namespace vantrel::domain

/*
 * Tests how standings towards an agent, its corporation and its faction decide access, given three
 * social skills. agent_standing_verdict judges one agent from up to three standings, while
 * effective_standing picks the best of many named entries and explains the choice in a line of
 * text. Both raise a standing by 4 % of its distance to 10 per skill level, and both treat a raw
 * standing of -2.0 or lower as blocking.
 */
#include "domain/trade/standings.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vantrel::domain {
namespace {

constexpr double kLevel4 = 5.0;

// The verdict reports the highest raised standing and where it came from; blocked is set apart
// from that, so a good agent standing can be reported and still not be eligible.
TEST(AgentStandingVerdict, TakesTheBestPresentStandingAndAnyBlockingOne) {
    using S = std::optional<double>;
    struct Case {
        std::string what;
        S agent, corp, faction;
        bool criminal;
        // The levels are Connections, Diplomacy and Criminal Connections, in that order. One of
        // them applies to a standing: Diplomacy below zero, otherwise one of the other two
        // depending on the criminal flag.
        StandingSkills skills;
        std::optional<StandingVerdict> want;
    };
    // With Connections 5 a 4.0 becomes 4.0 + 6.0 * 0.2 = 5.2 and passes the 5.0 limit. Blocking
    // looks at the raw value: -3.0 with Diplomacy 5 is raised to -0.4, yet it still blocks.
    const Case cases[] = {
        {"no standing at all", {}, {}, {}, false, {5, 5, 5}, std::nullopt},
        {"a corporation at 5.0 alone", {}, 5.0, {}, false, {}, StandingVerdict{5.0, "corporation", true, false}},
        {"exactly -2.0 blocks", 7.0, {}, -2.0, false, {}, StandingVerdict{7.0, "agent", false, true}},
        {"-1.99 does not", 7.0, {}, -1.99, false, {}, StandingVerdict{7.0, "agent", true, false}},
        {"the agent's own 7.0 with the faction at -3.0", 7.0, 1.0, -3.0, false, {5, 5, 5},
         StandingVerdict{7.0 + 3.0 * 0.2, "agent", false, true}},
        {"equal effective standings name the earlier kind", {}, 6.0, 6.0, false, {},
         StandingVerdict{6.0, "corporation", true, false}},
        {"Connections raises a plain agent", {}, 4.0, {}, false, {5, 0, 0},
         StandingVerdict{4.0 + 6.0 * 0.2, "corporation", true, false}},
        {"a criminal agent is raised by Criminal Connections only", {}, 4.0, {}, true, {5, 0, 0},
         StandingVerdict{4.0, "corporation", false, false}},
        {"Criminal Connections for all three", 4.0, {}, 3.0, true, {0, 0, 5},
         StandingVerdict{4.0 + 6.0 * 0.2, "agent", true, false}},
        {"a negative standing is raised by Diplomacy", {}, {}, -1.0, false, {5, 2, 5},
         StandingVerdict{-1.0 + 11.0 * 0.08, "faction", false, false}},
        {"levels above 5 count as 5", {}, 3.0, {}, false, {9, 0, 0},
         StandingVerdict{3.0 + 7.0 * 0.2, "corporation", false, false}},
        {"negative levels count as 0", {}, 4.9, {}, false, {-3, 0, 0},
         StandingVerdict{4.9, "corporation", false, false}},
    };
    for (const auto& c : cases) {
        auto got = agent_standing_verdict(c.agent, c.corp, c.faction, c.criminal, c.skills, kLevel4);
        ASSERT_EQ(got.has_value(), c.want.has_value()) << c.what;
        // Both sides are empty here, so there is nothing further to compare.
        if (!got) continue;
        EXPECT_DOUBLE_EQ(got->best_standing, c.want->best_standing) << c.what;
        EXPECT_EQ(got->source, c.want->source) << c.what;
        EXPECT_EQ(got->eligible, c.want->eligible) << c.what;
        EXPECT_EQ(got->blocked, c.want->blocked) << c.what;
    }
}

// A route names one entry, its standing at the present skills, and whether that is enough. The
// level in the text is the lowest one that reaches the limit, which may be below the trained
// level, while the effective figure uses the trained level.
TEST(EffectiveStanding, PicksTheRouteAndSaysItInOneLine) {
    struct Case {
        std::string what;
        std::vector<StandingEntry> entries;
        StandingSkills skills;
        StandingRoute want;
    };
    // For 4.5, level 2 gives 4.94 and level 3 gives 5.16, so the text says 3. Levels are counted
    // from zero, not from what is trained: 4.0 needs Connections 5 and loses to a criminal 4.5
    // needing level 3, although Connections 4 is already there. If level 5 is still short, as with
    // 3.5 ending at 4.8, the entry highest at level 5 is named. Blocked entries are passed over
    // while a usable one remains.
    const Case cases[] = {
        {"no entries", {}, {5, 5, 5}, {"", "no corporation or faction standing yet", 0, false}},
        {"every entry at or below -2.0", {{"A", -2.0}, {"B", -6.0}}, {5, 5, 5},
         {"", "standing at or below -2.0 blocks level 4", 0, false}},
        {"reached without skills says level 0", {{"1000035", 5.82}}, {},
         {"1000035", "Connections 0 reaches 5.0 with 1000035", 5.82, true}},
        {"reached now: the highest current standing, earliest among equals",
         {{"low", 5.0}, {"high", 6.0}, {"high too", 6.0}, {"blocked", -2.0}}, {},
         {"high", "Connections 0 reaches 5.0 with high", 6.0, true}},
        {"reached through Connections names the level that first reaches it", {{"corp", 4.5}}, {3, 0, 0},
         {"corp", "Connections 3 reaches 5.0 with corp", 4.5 + 5.5 * 0.04 * 3, true}},
        {"a criminal entry is reached through Criminal Connections", {{"pirates", 4.5, true}}, {0, 0, 4},
         {"pirates", "Criminal Connections 3 reaches 5.0 with pirates", 4.5 + 5.5 * 0.04 * 4, true}},
        {"the fewest levels win over the higher current standing", {{"4.0 trained", 4.0}, {"4.5", 4.5, true}},
         {4, 0, 0}, {"4.5", "Criminal Connections 3 reaches 5.0 with 4.5", 4.5, false}},
        {"equal levels: the higher current standing", {{"plain", 4.5}, {"pirate", 4.5, true}}, {1, 0, 0},
         {"plain", "Connections 3 reaches 5.0 with plain", 4.5 + 5.5 * 0.04, false}},
        {"4.0 needs five levels", {{"corp", 4.0}}, {}, {"corp", "Connections 5 reaches 5.0 with corp", 4.0, false}},
        {"nothing reaches 5.0 even at level 5: the best at level 5", {{"3.0", 3.0}, {"3.5", 3.5}, {"-1.5", -1.5}},
         {2, 0, 0}, {"3.5", "level 5 still short", 3.5 + 6.5 * 0.08, false}},
        {"a usable negative standing is raised by Diplomacy", {{"enemy", -1.0}}, {5, 3, 5},
         {"enemy", "level 5 still short", -1.0 + 11.0 * 0.12, false}},
    };
    for (const auto& c : cases) {
        const StandingRoute got = effective_standing(c.entries, c.skills, kLevel4);
        EXPECT_EQ(got.name, c.want.name) << c.what;
        EXPECT_EQ(got.text, c.want.text) << c.what;
        // The expected values are written as the formula, so the comparison allows for
        // floating-point rounding.
        EXPECT_DOUBLE_EQ(got.effective, c.want.effective) << c.what;
        EXPECT_EQ(got.ok, c.want.ok) << c.what;
    }
}

}  // namespace
}  // namespace vantrel::domain

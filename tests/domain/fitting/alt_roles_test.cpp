/*
 * Checks the one-line verdict on whether a character can fill a role, given groups of hulls and
 * the skills missing for each. Group names and a ship filter first narrow the hulls. If any
 * remaining hull lacks nothing, the role is ready and the flyable hulls are listed; otherwise the
 * hull with the smallest total gap is named with what it needs. With no hull left, a fixed text is
 * returned.
 */
#include "domain/fitting/alt_roles.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace vantrel::domain {
namespace {

// An empty list of missing skills is what makes a hull flyable.
ShipNeed flyable(std::string name) { return {std::move(name), {}}; }
ShipNeed lacking(std::string name, std::vector<MissingSkill> missing) { return {std::move(name), std::move(missing)}; }

// The id, label and description are fixed, so only the hulls and the two restrictions vary. An
// absent restriction lets everything through, while an empty one lets nothing through.
RoleReadiness judge(const std::vector<HullGroup>& groups, std::optional<std::vector<std::string>> names = std::nullopt,
                    std::optional<std::set<std::string>> filter = std::nullopt) {
    return alt_role_readiness("scout", "Scout", "Scouts ahead.", groups, names, filter);
}

TEST(AltRoleReadiness, FlyableHullsAreNamedInByteOrderWithTheRestCounted) {
    struct Case {
        std::vector<std::string> ships;
        std::string want;
    };
    // Up to four names are shown and the rest become a number: six hulls give four names and +2,
    // exactly four give no suffix.
    const Case cases[] = {
        {{"F", "B", "A", "E", "D", "C"}, "Can fly A, B, C, D +2."},
        {{"Viator", "Crane", "Impel", "Bustard"}, "Can fly Bustard, Crane, Impel, Viator."},
        {{"E", "D", "C", "B", "A"}, "Can fly A, B, C, D +1."},
        {{"crane", "Crane"}, "Can fly Crane, crane."},   // byte order: capitals first
    };
    for (const Case& c : cases) {
        HullGroup g{"Any", {}};
        for (const auto& s : c.ships) g.ships.push_back(flyable(s));
        // A hull that still lacks skills must not appear in the text, add to the gap or prevent
        // the role from being ready.
        g.ships.push_back(lacking("Unflown", {{"Navigation", 1, 1}}));
        const RoleReadiness r = judge({g});
        EXPECT_EQ(r, (RoleReadiness{"scout", "Scout", "Scouts ahead.", c.want, 0, true})) << c.want;
    }
}

TEST(AltRoleReadiness, TheNearestHullIsNamedWithItsFirstThreeSkillsAndItsWholeGap) {
    // In each missing skill the first number is the gap that is summed and the second the level
    // shown in the text. Helios totals 5, Buzzard 1 + 1 + 1 + 0.5 + 0.5 = 4 and Cheetah also 4, so
    // Buzzard wins the tie by coming first.
    const std::vector<HullGroup> groups = {
        {"Covert Ops",
         {lacking("Helios", {{"Covert Ops", 3, 4}, {"Gallente Frigate", 2, 5}}),
          lacking("Buzzard", {{"Covert Ops", 1, 1}, {"Caldari Frigate", 1, 5}, {"Cloaking", 1, 4},
                              {"Electronics Upgrades", 0.5, 5}, {"CPU Management", 0.5, 4}}),
          lacking("Cheetah", {{"Covert Ops", 4, 4}, {"Minmatar Frigate", 0, 5}})}},
    };
    const RoleReadiness r = judge(groups, std::vector<std::string>{"Covert Ops"});
    EXPECT_EQ(r.text, "Buzzard needs Covert Ops 1, Caldari Frigate 5, Cloaking 4.");
    EXPECT_EQ(r.gap, 4.0) << "every missing skill counts, not just those shown";
    EXPECT_FALSE(r.ready);
}

TEST(AltRoleReadiness, EqualGapsNameTheHullMetFirstInGroupThenShipOrder) {
    // Crane and Impel both have a gap of 2, so only the order in which they are met can decide;
    // Bustard with 3 is never nearest.
    const std::vector<HullGroup> groups = {
        {"Blockade Runner", {lacking("Crane", {{"Transport Ships", 2, 4}})}},
        {"Deep Space Transport",
         {lacking("Impel", {{"Transport Ships", 2, 5}}), lacking("Bustard", {{"Other", 3, 2}})}},
    };
    // The names' order decides, not the list's.
    EXPECT_EQ(judge(groups, std::vector<std::string>{"Deep Space Transport", "Blockade Runner"}).text,
              "Impel needs Transport Ships 5.");
    EXPECT_EQ(judge(groups).text, "Crane needs Transport Ships 4.");
    // NaN sorts above every number in total order, so it is never the nearest.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The hull with NaN comes first on purpose: a search using plain < would keep it, since 9 <
    // NaN is false.
    const std::vector<HullGroup> odd = {{"G", {lacking("A", {{"S", nan, 1}}), lacking("B", {{"S", 9, 2}})}}};
    EXPECT_EQ(judge(odd).text, "B needs S 2.");
}

TEST(AltRoleReadiness, NothingToConsiderFindsNoSuitableHull) {
    // Raven is flyable, so a restriction that failed to apply would show up as a ready role.
    const std::vector<HullGroup> groups = {{"Combat", {flyable("Raven"), lacking("Golem", {{"Marauders", 5, 1}})}}};
    struct Case {
        const char* label;
        std::optional<std::vector<std::string>> names;
        std::optional<std::set<std::string>> filter;
    };
    const Case cases[] = {
        {"no groups asked for exist", std::vector<std::string>{"Covert Ops"}, std::nullopt},
        {"the filter names no ship", std::nullopt, std::set<std::string>{"Noctis"}},
        {"an empty filter", std::nullopt, std::set<std::string>{}},
        {"an empty list of names", std::vector<std::string>{}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(judge(groups, c.names, c.filter),
                  (RoleReadiness{"scout", "Scout", "Scouts ahead.", "No suitable hull found.", 0, false}))
            << c.label;
    EXPECT_EQ(judge({}).text, "No suitable hull found.");
}

TEST(AltRoleReadiness, TheFilterKeepsOnlyTheShipsItNamesInAnyGroup) {
    const std::vector<HullGroup> groups = {
        {"Combat", {flyable("Raven"), lacking("Noctis", {{"ORE Industrial", 1, 1}})}},
        {"Other", {lacking("Noctis", {{"ORE Industrial", 3, 3}})}},
    };
    // Raven is filtered out although it can be flown. Noctis remains in both groups, and its
    // smaller gap of 1 in the first one wins over 3.
    EXPECT_EQ(judge(groups, std::nullopt, std::set<std::string>{"Noctis"}).text, "Noctis needs ORE Industrial 1.");
    // Only the first group of a name counts.
    const std::vector<HullGroup> twice = {{"Covert Ops", {lacking("Helios", {{"A", 1, 1}})}},
                                          {"Covert Ops", {flyable("Cheetah")}}};
    // Cheetah could be flown, but it sits in the second group of that name and isn't considered.
    EXPECT_EQ(judge(twice, std::vector<std::string>{"Covert Ops"}).text, "Helios needs A 1.");
}

}  // namespace
}  // namespace vantrel::domain

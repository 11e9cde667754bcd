/*
 * Checks the planning of fleet invites and the texts shown for them. plan_fleet_invites takes the
 * user's pilots and returns either a refusal as a string or a FleetInvites with the boss and the
 * remaining pilots sorted into lists, so the tests check which alternative they got before reading
 * it. The later tests cover the text for each failed invite and the report that combines the plan
 * with what came of the invites.
 */
#include "domain/game_actions/fleet_plan.hpp"

#include <gtest/gtest.h>

#include <variant>

namespace vantrel::domain {
namespace {

// Takes the arguments in an order that is handy for the cases and returns them in the struct's own
// order. Without a fleet and a boss the pilot is in no fleet.
FleetPilot pilot(int64_t id, std::string name, bool online, std::optional<int64_t> fleet = std::nullopt,
                 std::optional<int64_t> boss = std::nullopt, bool main = false) {
    return {fleet, boss, std::move(name), id, online, main};
}

std::vector<std::string> names(const std::vector<FleetPilot>& pilots) {
    std::vector<std::string> out;
    for (const auto& p : pilots) out.push_back(p.name);
    return out;
}

// A pilot counts as boss only if it is in a fleet whose boss id is its own. In the last case Bo's
// boss is Ana's id 1, but Ana has no fleet, so the plan is refused with the general text and not
// the one about strangers.
TEST(FleetInvitePlan, RefusesWithoutOneOfTheUsersPilotsAsBoss) {
    // Two pilots are in strangers' fleets in that case; the text names Bo, the first of them in
    // the list.
    const std::string stranger =
        "Bo is in a fleet someone else is boss of. Invite all needs one of your pilots as fleet boss.";
    struct Case {
        const char* label;
        std::vector<FleetPilot> pilots;
        std::string want;
    };
    const Case cases[] = {
        {"nobody in a fleet", {pilot(1, "Ana", true), pilot(2, "Bo", true)}, std::string(kNoFleetYetText)},
        {"all offline", {pilot(1, "Ana", false), pilot(2, "Bo", false)}, std::string(kNoFleetYetText)},
        {"no pilots", {}, std::string(kNoFleetYetText)},
        {"a stranger's fleet", {pilot(1, "Ana", true), pilot(2, "Bo", true, 7, 99), pilot(3, "Cy", true, 8, 98)},
         stranger},
        // A member of the user's own pilot's fleet whose boss wasn't read as boss.
        {"boss is an own pilot without the fleet read", {pilot(1, "Ana", true), pilot(2, "Bo", true, 7, 1)},
         std::string(kNoFleetYetText)},
    };
    for (const auto& c : cases) {
        const auto plan = plan_fleet_invites(c.pilots);
        ASSERT_TRUE(std::holds_alternative<std::string>(plan)) << c.label;
        EXPECT_EQ(std::get<std::string>(plan), c.want) << c.label;
    }
}

TEST(FleetInvitePlan, ChoosesTheMainThenTheFullerFleetThenTheLaterBoss) {
    struct Case {
        const char* label;
        std::vector<FleetPilot> pilots;
        std::string want_boss;
    };
    // The rules apply in turn. Cy's fleet wins with one pilot against two because Cy is the main.
    // With no main, Ana's two pilots beat Bo's one. With two mains, Bo's fleet has two pilots
    // against one. On a full tie the boss later in the list wins.
    const Case cases[] = {
        {"the main's fleet though smaller",
         {pilot(1, "Ana", true, 10, 1), pilot(2, "Bo", true, 10, 1), pilot(3, "Cy", true, 20, 3, true)}, "Cy"},
        {"more of the user's pilots",
         {pilot(1, "Ana", true, 10, 1), pilot(2, "Bo", true, 20, 2), pilot(3, "Cy", true, 10, 1)}, "Ana"},
        {"a tie: the later boss", {pilot(1, "Ana", true, 10, 1), pilot(2, "Bo", true, 20, 2)}, "Bo"},
        {"two mains: the fuller fleet",
         {pilot(1, "Ana", true, 10, 1, true), pilot(2, "Bo", true, 20, 2, true), pilot(3, "Cy", true, 20, 2)}, "Bo"},
    };
    for (const auto& c : cases) {
        const auto plan = plan_fleet_invites(c.pilots);
        ASSERT_TRUE(std::holds_alternative<FleetInvites>(plan)) << c.label;
        EXPECT_EQ(std::get<FleetInvites>(plan).boss.name, c.want_boss) << c.label;
    }
}

// Fleet membership is looked at before the online state: Fa is offline but already in the boss's
// fleet, so she counts as already in, while Ana, offline and in no fleet, is listed as offline.
// The boss is in none of the lists.
TEST(FleetInvitePlan, SplitsTheOthersInOrder) {
    const auto plan = plan_fleet_invites({pilot(1, "Ana", false), pilot(2, "Bo", true, 10, 2), pilot(3, "Cy", true, 11, 9),
                                          pilot(4, "Di", true, 10, 2), pilot(5, "Ed", true), pilot(6, "Fa", false, 10, 2)});
    ASSERT_TRUE(std::holds_alternative<FleetInvites>(plan));
    const auto& p = std::get<FleetInvites>(plan);
    EXPECT_EQ(p.boss.name, "Bo");
    EXPECT_EQ(names(p.to_invite), (std::vector<std::string>{"Cy", "Ed"}));   // another fleet is invited too
    EXPECT_EQ(names(p.already_in), (std::vector<std::string>{"Di", "Fa"}));
    EXPECT_EQ(names(p.offline), (std::vector<std::string>{"Ana"}));
}

TEST(FleetInviteErrorText, GivesTheReasonOfEachStatus) {
    // Status 0 stands for no answer at all. 401 and 403 share one text, and a status without a
    // text of its own, such as 420 or 500, is shown by its number.
    const std::pair<uint16_t, std::string> cases[] = {
        {0, "ESI didn't answer"},
        {401, "not allowed (the boss must log in again)"},
        {403, "not allowed (the boss must log in again)"},
        {404, "fleet not found (was it closed, or is the boss no longer boss?)"},
        {422, "couldn't be invited (in a fleet already, or a CSPA charge is set)"},
        {500, "ESI error 500"},
        {420, "ESI error 420"},
    };
    for (const auto& [status, want] : cases) EXPECT_EQ(fleet_invite_error_text(status), want) << status;
}

TEST(FleetInviteReport, JoinsItsPartsInOrder) {
    // The plan's list of pilots to invite is empty, yet the cases still report invited pilots: the
    // report takes the outcome from its other two arguments and only the boss, the members and the
    // offline pilots from the plan.
    FleetInvites plan{pilot(2, "Bo", true, 10, 2), {}, {pilot(4, "Di", true, 10, 2)}, {pilot(1, "Ana", false)}};
    struct Case {
        const char* label;
        std::vector<std::string> invited;
        std::vector<FleetInviteFailure> failures;
        std::string want;
    };
    // The sentence about nobody to invite appears only when there are neither invited pilots nor
    // failures. With failures alone, the report starts with them.
    const Case cases[] = {
        {"nobody to invite", {}, {}, "Nobody to invite to Bo's fleet. Already in: Di. Offline: Ana."},
        {"invited and failed",
         {"Cy", "Ed"},
         {{"Fa", "ESI error 500"}},
         "Invited Cy, Ed to Bo's fleet: accept in each client. Fa: ESI error 500. Already in: Di. Offline: Ana."},
        {"only failures", {}, {{"Cy", "a"}, {"Ed", "b"}}, "Cy: a. Ed: b. Already in: Di. Offline: Ana."},
    };
    for (const auto& c : cases) EXPECT_EQ(fleet_invite_report(plan, c.invited, c.failures), c.want) << c.label;
    // Empty lists leave out their whole sentence, so no bare "Already in:" or "Offline:" remains.
    EXPECT_EQ(fleet_invite_report(FleetInvites{pilot(2, "Bo", true, 10, 2), {}, {}, {}}, {"Cy"}, {}),
              "Invited Cy to Bo's fleet: accept in each client.");
}

}  // namespace
}  // namespace vantrel::domain

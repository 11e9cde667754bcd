/*
 * Checks the one-line note on what an alt is good for, and the list of useful role names: the main
 * flag decides first, then useful roles, then the smallest gap above 0.
 */
#include "domain/game_actions/role_notes.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace vantrel::domain {
namespace {

TEST(AltRoleNote, NamesTheMainTheUsefulRolesOrTheClosestOne) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* label;
        std::vector<RoleFit> roles;
        bool is_main;
        std::string want;
    };
    // With gaps 3, 1.5 and 0 the closest role is the one at 1.5, since 0 and negative gaps don't
    // count as distance. NaN must lose to 7 even when it comes first in the list.
    const Case cases[] = {
        {"main, whatever its roles", {{"Scout", 0, true}}, true, "Your main."},
        {"main without roles", {}, true, "Your main."},
        {"two useful roles", {{"Salvager", 0, true}, {"Scout", 2, false}, {"Second trader", 0, true}}, false,
         "Useful now as a Salvager, Second trader."},
        {"closest by gap", {{"Salvager", 3, false}, {"Safe hauler", 1.5, false}, {"Scout", 0, false}}, false,
         "Not useful yet; closest role: Safe hauler."},
        {"equal gaps: the first", {{"Salvager", 2, false}, {"Scout", 2, false}}, false,
         "Not useful yet; closest role: Salvager."},
        {"NaN never closest", {{"Salvager", nan, false}, {"Scout", 7, false}}, false,
         "Not useful yet; closest role: Scout."},
        {"no gap above 0", {{"Salvager", 0, false}, {"Scout", -1, false}}, false, "No supporting role yet."},
        {"no roles", {}, false, "No supporting role yet."},
    };
    for (const Case& c : cases) EXPECT_EQ(alt_role_note(c.roles, c.is_main), c.want) << c.label;
}

// Names come out in input order, not sorted: "Scout" stays before "Hauler".
TEST(AltRoleNote, UsefulRoleNamesKeepListOrder) {
    const std::vector<RoleFit> roles = {{"Scout", 0, true}, {"Salvager", 1, false}, {"Hauler", 0, true}};
    EXPECT_EQ(useful_role_names(roles), (std::vector<std::string>{"Scout", "Hauler"}));
    EXPECT_TRUE(useful_role_names({}).empty());
}

}  // namespace
}  // namespace vantrel::domain

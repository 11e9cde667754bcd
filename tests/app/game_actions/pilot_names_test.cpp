/*
 * Picks pilot names out of the saved list, once by account and once by id. Both ways keep the
 * order of the pilot list.
 */
#include "app/game_actions/pilot_names.hpp"

#include "tests/support/pilot_esi_fake.hpp"

#include <gtest/gtest.h>

namespace vantrel::app {
namespace {

// Neither ids nor names are sorted here, so a result that had been sorted would show.
std::vector<core::Character> pilots() {
    return {test::pilot_record(3, "Cy", ""), test::pilot_record(1, "Ana", "Unassigned"),
            test::pilot_record(2, "Bo", "Alts"), test::pilot_record(4, "Di", "unassigned")};
}

TEST(PilotNames, ByAccountWithUnassignedForNone) {
    struct Case {
        std::string account;
        std::vector<std::string> want;
    };
    // Matching is case-sensitive, and an empty account finds nobody, not even Cy, who has none.
    const Case cases[] = {
        {"Unassigned", {"Cy", "Ana"}},
        {"unassigned", {"Di"}},
        {"", {}},
        {"Alts", {"Bo"}},
        {"Nobody", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(names_of_account_characters(pilots(), c.account), c.want) << c.account;
}

TEST(PilotNames, ByIdInTheCharactersOrder) {
    // Asked for as 2 then 3, they come back as Cy, Bo; the unknown 99 is skipped.
    EXPECT_EQ(names_of_listed_characters(pilots(), {2, 99, 3}), (std::vector<std::string>{"Cy", "Bo"}));
    EXPECT_TRUE(names_of_listed_characters(pilots(), {}).empty());
}

}  // namespace
}  // namespace vantrel::app

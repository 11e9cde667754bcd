/*
 * Checks the filter that removes talk of loot, prices and rewards from wiki sections. It can drop
 * a section by its title, a table by its headers and a line by an amount of ISK, and a section
 * left with neither lines nor tables goes too. Whatever remains keeps its order.
 */
#include "domain/library/section_filter.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel::domain::library {
namespace {

// The single row is the same everywhere, so only the headers can decide a table's fate.
WikiTable table(std::vector<std::string> headers) { return {std::move(headers), {{"a", "b"}}}; }

TEST(SectionFilter, TakesValueTalkOutAndKeepsTheRestInOrder) {
    struct Case {
        const char* what;
        std::vector<WikiSection> in;
        std::vector<WikiSection> want;
    };
    const WikiSection plain{"Overview", {"Warp in at 0"}, {}};
    // "Bluelooting" goes because loot is matched inside words. "Pro" and "fit" are joined with a
    // blank and so do not form profit. An amount needs its number before ISK as a whole word, so
    // "ISK 50" and "ISKandar" stay.
    const Case cases[] = {
        {"titles of loot in any case, rewards, links",
         {{"Blue LOOT", {"x"}, {}}, {"Rewards", {"x"}, {}}, plain, {"See also", {"x"}, {}}, {"External links", {"x"}, {}},
          {"References", {"x"}, {}}, {"Bluelooting", {"x"}, {}}},
         {plain}},
        {"a section whose only table speaks of value and that has no lines",
         {{"Pocket 1", {}, {table({"Item", "Value"})}}, plain},
         {plain}},
        {"price tables go, other tables and the lines stay",
         {{"Pocket 1", {"Kill the boss"}, {table({"Item", "Price"}), table({"Ship", "Risk"}), table({"Bounty", "ISK"})}}},
         {{"Pocket 1", {"Kill the boss"}, {table({"Ship", "Risk"})}}}},
        {"headers are read joined by blanks",
         {{"P", {}, {table({"Pro", "fit"}), table({"Total", "profit"})}}},
         {{"P", {}, {table({"Pro", "fit"})}}}},
        {"lines that give an amount of ISK",
         {{"Pocket 2",
           {"Drops 50m ISK", "Bounties of 3 million isk", "1.2b ISK in loot", "Worth 800k ISK", "Costs 25 ISK",
            "Bring ISK for fees", "ISK 50", "Pay 50 ISKandar", "Needs a ship"},
           {}}},
         {{"Pocket 2", {"Bring ISK for fees", "ISK 50", "Pay 50 ISKandar", "Needs a ship"}, {}}}},
        {"a section left with nothing", {{"Notes", {"About 10m ISK"}, {}}, plain}, {plain}},
        {"a title with no heading stays", {{"", {"Intro"}, {}}}, {{"", {"Intro"}, {}}}},
    };
    for (const Case& c : cases) EXPECT_EQ(filter_sections(c.in), c.want) << c.what;
}

}  // namespace
}  // namespace vantrel::domain::library

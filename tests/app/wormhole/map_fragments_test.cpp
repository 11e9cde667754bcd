/*
 * Checks two helpers that turn map data into HTML-ready text: wormhole type names with the class
 * they lead to, and systems with their counts. Both escape the names they print themselves. The
 * first also depends on the process-wide Library callbacks, so its test sets them explicitly and
 * puts the earlier ones back.
 */
#include "app/wormhole/map_fragments.hpp"

#include "app/wormhole/library_links.hpp"
#include "tests/support/wormhole_fixture.hpp"

#include <gtest/gtest.h>

namespace vantrel::app {
namespace {

using Cells = std::vector<std::string>;

TEST(MapFragments, SiteCellsShowTheLibraryLinkAndTheDestinationClass) {
    // Classes 7, 8, 9 and 25 have names of their own and 5 reads C5, while 30 falls back to "class
    // 30". K162 is listed without a class and A&B isn't listed at all; both show the bare name.
    const SiteClasses classes{{"B274", 7}, {"K162", std::nullopt}, {"U210", 8}, {"H296", 5}, {"Q063", 9},
                              {"E587", 25}, {"X<1", 30}};
    const std::vector<std::string> names{"B274", "K162", "U210", "H296", "Q063", "E587", "X<1", "A&B"};
    const LibraryLinks previous = set_library_links({});   // a router built earlier put the Library's in
    EXPECT_EQ(wormhole_site_cells(names, classes),
              (Cells{"B274 high-sec", "K162", "U210 low-sec", "H296 C5", "Q063 null-sec", "E587 Pochven",
                     "X&lt;1 class 30", "A&amp;B"}))
        << "without the Library: the escaped name; the exit side adds nothing, not even a blank";

    set_library_links({.link_or_text = [](std::string_view section, std::string_view label) {
        return "<a href=\"/library/" + std::string(section) + "\">" + std::string(label) + "</a>";
    }});
    EXPECT_EQ(wormhole_site_cells(std::vector<std::string>{"B274", "K162"}, classes),
              (Cells{"<a href=\"/library/wh\">B274</a> high-sec", "<a href=\"/library/wh\">K162</a>"}));
    set_library_links(previous);
    EXPECT_TRUE(wormhole_site_cells({}, classes).empty());
}

TEST(MapFragments, SystemCountsNameTheSystemOrItsIdUpToTheLimit) {
    const auto map = test::MapFixture().high_sec(30000142, "Jita").low_sec(30002813, "Tama <LS>").build();
    const std::vector<std::pair<int64_t, int64_t>> counts{{30002813, 12}, {30000142, 3}, {30099999, 1}};
    EXPECT_EQ(system_counts_text(counts, map, 10), (Cells{"Tama &lt;LS&gt; 12", "Jita 3", "30099999 1"}));
    // The limit cuts the end of the list: at 2, the single count for 30099999 drops out.
    EXPECT_EQ(system_counts_text(counts, map, 2), (Cells{"Tama &lt;LS&gt; 12", "Jita 3"}));
    EXPECT_TRUE(system_counts_text(counts, map, 0).empty());
    EXPECT_EQ(system_counts_text(counts, domain::wormhole::UniverseMap{}, 1), (Cells{"30002813 12"})) << "no map loaded";
}

}  // namespace
}  // namespace vantrel::app

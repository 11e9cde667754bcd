/*
 * Takes the process-wide set of Library callbacks through its empty, filled and restored states.
 * While it is empty the lookups answer nullopt and the link helper falls back to the HTML-escaped
 * label; once it is filled, each helper hands its arguments to the matching callback.
 * set_library_links returns the set it replaces, and the test ends by putting that one back for
 * whatever runs next.
 */
#include "app/wormhole/library_links.hpp"

#include <gtest/gtest.h>

namespace vantrel::app {
namespace {

TEST(LibraryLinks, UntilTheLibraryFillsTheSeamItAnswersNotLoaded) {
    const LibraryLinks previous = set_library_links({});
    EXPECT_EQ(library_lookup("systems", "J105443"), std::nullopt);
    EXPECT_EQ(library_link_or_text("sites", "Core <Garrison> & \"Co\""), "Core &lt;Garrison&gt; &amp; &quot;Co&quot;");
    EXPECT_EQ(library_index_lookup("Barren Perimeter Reservoir"), std::nullopt);

    set_library_links({
        .lookup = [](std::string_view section, std::string_view name) -> std::optional<std::string> {
            if (section == "systems" && name == "J105443") return "/library?s=systems&q=J105443";
            return std::nullopt;
        },
        .link_or_text = [](std::string_view, std::string_view label) { return "<a>" + std::string(label) + "</a>"; },
        .index_lookup = [](std::string_view site) -> std::optional<std::vector<SiteGas>> {
            if (site != "Barren Perimeter Reservoir") return std::nullopt;
            return std::vector<SiteGas>{{3000, "Fullerite-C50"}, {1500, "Fullerite-C60"}};
        },
    });
    EXPECT_EQ(library_lookup("systems", "J105443"), "/library?s=systems&q=J105443");
    EXPECT_EQ(library_lookup("wh", "J105443"), std::nullopt);
    // The markup arrives unescaped, so once a callback is set, escaping the label is the
    // callback's job.
    EXPECT_EQ(library_link_or_text("wh", "B274"), "<a>B274</a>");
    const auto gas = library_index_lookup("Barren Perimeter Reservoir");
    ASSERT_TRUE(gas);
    EXPECT_EQ(gas->size(), 2u);
    EXPECT_EQ(gas->at(1), (SiteGas{1500, "Fullerite-C60"}));

    const LibraryLinks filled = set_library_links(previous);
    EXPECT_TRUE(filled.lookup) << "setting gives back what was in place";
}

}  // namespace
}  // namespace vantrel::app

/*
 * Checks the industry row writers and table helpers on small literal inputs. Each test compares
 * the whole result, so a changed order, wording or fallback shows as a mismatch. The same awkward
 * text goes to the HTML writer, which must escape it, and to the name lookup, which must return it
 * unchanged.
 */
#include "app/industry/industry_builders.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace vantrel::app {
namespace {

constexpr std::string_view kHostile = R"(<b>&"')";

TEST(IndustryBuilders, SlotRowsGoInByteOrderWithTheProjectsJobs) {
    // Byte order puts '<' before 'Z', 'Z' before 'a', and the two-byte 'É' last. The third number
    // is left out of the row when it is 0.
    const std::map<std::string, PilotSlots> pilots{
        {"alpha", {2, 2, 4}},
        {"Zed", {1, 2, 0}},
        {"Émile", {0, 1, 0}},
        {std::string(kHostile), {0, 3, 1}},
    };
    std::string out = "<section>";
    // Rows are appended, so the opening tag already in the string has to survive.
    industry_slot_rows(out, pilots);
    EXPECT_EQ(out, "<section>"
                   R"(<div class="fe-row"><span>&lt;b&gt;&amp;&quot;&#39;</span><span>0 of 3 slots free · 1 on this</span></div>)"
                   R"(<div class="fe-row"><span>Zed</span><span>1 of 2 slots free</span></div>)"
                   R"(<div class="fe-row"><span>alpha</span><span>2 of 2 slots free · 4 on this</span></div>)"
                   R"(<div class="fe-row"><span>Émile</span><span>0 of 1 slots free</span></div>)");
}

TEST(IndustryBuilders, NamesCountsNeedsAndValuesFallBackPerRow) {
    const NameTable names{{34, std::string(kHostile)}};
    const std::vector<std::pair<int64_t, int64_t>> items{{34, 5}, {99, 2}};
    EXPECT_EQ(type_names_with_counts(items, names),
              (std::vector<std::pair<std::string, int64_t>>{{std::string(kHostile), 5}, {"99", 2}}));

    // 12 wanted with 15 held gives -3, so a surplus stays negative. Taking 1 from the smallest
    // int64 would overflow, so that row stays at the minimum.
    const std::vector<std::pair<int64_t, int64_t>> targets{
        {34, 12}, {35, 4}, {36, std::numeric_limits<int64_t>::min()}};
    const domain::StockMap held{{34, 15}, {36, 1}};
    EXPECT_EQ(still_needed(targets, held), (std::vector<std::pair<int64_t, int64_t>>{
                                               {34, -3}, {35, 4}, {36, std::numeric_limits<int64_t>::min()}}));

    // The third number is a key: 10 becomes its value 7, and 11 has none and becomes 0.
    const std::vector<std::tuple<int64_t, int64_t, int64_t>> triples{{1, 2, 10}, {3, 4, 11}};
    EXPECT_EQ(triples_with_value(triples, {{10, 7}}),
              (std::vector<std::tuple<int64_t, int64_t, int64_t>>{{1, 2, 7}, {3, 4, 0}}));
}

TEST(IndustryBuilders, ALookupWithAMissingIdIsRefusedWhole) {
    const std::unordered_map<int64_t, double> prices{{1, 2.5}, {3, 4.0}};
    struct Case {
        std::vector<std::pair<int64_t, std::string>> items;
        std::vector<std::pair<std::string, double>> want;
        bool missing;
    };
    // In the second case ids 1 and 3 have prices, yet the missing 2 empties the whole result.
    const Case cases[] = {
        {{{1, "a"}, {3, "b"}, {1, "c"}}, {{"a", 2.5}, {"b", 4.0}, {"c", 2.5}}, false},
        {{{1, "a"}, {2, "b"}, {3, "c"}}, {}, true},
        {{}, {}, false},
    };
    for (const Case& c : cases) {
        bool missing = false;
        EXPECT_EQ(lookup_all_or_stop(std::span<const std::pair<int64_t, std::string>>(c.items), prices, missing), c.want);
        EXPECT_EQ(missing, c.missing) << c.items.size();
    }
    bool raised = true;
    lookup_all_or_stop(std::span<const std::pair<int64_t, std::string>>{}, prices, raised);
    EXPECT_TRUE(raised) << "a flag the caller raised stays raised";
}

}  // namespace
}  // namespace vantrel::app

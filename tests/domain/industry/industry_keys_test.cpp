/*
 * Checks three small lookups: the list of trade hubs, the order of projects by creation text, and
 * the choice of a preferred variant. The last two answer with indexes into the caller's input, so
 * the expected values below are positions in each row's list and not the items themselves.
 */
#include "domain/industry/industry_keys.hpp"

#include "domain/trade/trade_hubs.hpp"

#include <gtest/gtest.h>

namespace vantrel::domain {
namespace {

TEST(IndustryKeys, TradeHubListFollowsTheHubTable) {
    const std::vector<HubChoice> hubs = trade_hub_list();
    const std::vector<HubChoice> want = {
        {"Jita", 60003760, 30000142, "Jita IV - Moon 4 - Caldari Navy Assembly Plant"},
        {"Amarr", 60008494, 30002187, "Amarr VIII (Oris) - Emperor Family Academy"},
        {"Dodixie", 60011866, 30002659, "Dodixie IX - Moon 20 - Federation Navy Assembly Plant"},
        {"Rens", 60004588, 30002510, "Rens VI - Moon 8 - Brutor Tribe Treasury"},
        {"Hek", 60005686, 30002053, "Hek VIII - Moon 12 - Boundless Creation Factory"},
    };
    EXPECT_EQ(hubs, want);
    // A view of the one table, not a copy of it.
    for (size_t i = 0; i < hubs.size(); ++i) EXPECT_EQ(hubs[i].station.data(), kTradeHubs[i].station_name.data());
}

TEST(IndustryKeys, ProjectsByCreatedIsAStableByteOrder) {
    struct Case { std::vector<std::string_view> created; std::vector<size_t> want; };
    // Equal texts keep their input order, so index 1 stays before 2 in the second row. A text that
    // is a prefix of another sorts before it, which puts the bare date first, and the empty text
    // comes before everything.
    const Case cases[] = {
        {{}, {}},
        {{"2024-02-01T10:00:00Z", "2024-01-01T10:00:00Z", "2024-01-01T10:00:00Z", "2024-01-01"}, {3, 1, 2, 0}},
        {{"b", "a", "", "a"}, {2, 1, 3, 0}},
        {{"\xc3\xa9t\xc3\xa9", "zebra", "Zebra"}, {2, 1, 0}},   // bytes, not letters: a high byte sorts last
    };
    for (const Case& c : cases) EXPECT_EQ(projects_by_created(c.created), c.want) << c.created.size();
}

TEST(IndustryKeys, PreferredVariantIsTheFirstFittingMaxedOneElseTheFirstMostThatFits) {
    using V = std::pair<uint8_t, bool>;
    struct Case { std::string_view label; std::vector<V> variants; std::optional<size_t> want; };
    // The number is the kind, 1 for maxed and 2 for most-that-fits, and the flag says whether it
    // fits. In the second row index 2 is maxed but does not fit, so index 3 wins over the earlier
    // index 1.
    const Case cases[] = {
        {"none", {}, std::nullopt},
        {"a maxed one that fits, after a most-that-fits one", {{0, true}, {2, true}, {1, false}, {1, true}}, 3},
        {"no maxed one fits: the first most-that-fits one, fitting or not", {{1, false}, {2, false}, {2, true}}, 1},
        {"only plain and same-modules ones", {{0, true}, {3, true}}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(preferred_variant(c.variants), c.want) << c.label;
}

}  // namespace
}  // namespace vantrel::domain

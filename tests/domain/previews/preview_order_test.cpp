/*
 * Covers the order of characters and clients: a saved order is cleaned against the known
 * characters, turned into a name-to-position map, and that map feeds the sort key for clients. Two
 * further tests cover moving names by request and choosing which ones the strip shows.
 */
#include "domain/previews/preview_order.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace vantrel::domain::previews {
namespace {

using Names = std::vector<std::string>;

TEST(PreviewOrder, StripOrderKeepsSavedCharactersThenAddsTheRest) {
    // Zed is saved but not among the characters, so he drops out; the second Bob is ignored, and
    // Cat, who was never saved, goes last.
    EXPECT_EQ(strip_order(Names{"Bob", "Ann", "Zed", "Bob"}, Names{"Ann", "Bob", "Cat"}), (Names{"Bob", "Ann", "Cat"}));
    EXPECT_EQ(strip_order(Names{"bob"}, Names{"Ann", "Bob"}), (Names{"Ann", "Bob"})) << "case counts";
    EXPECT_EQ(strip_order(Names{"Ann"}, Names{}), Names{}) << "no characters, no order";
    const StripIndex index = strip_index_map(Names{"Bob", "Ann", "Cat"});
    EXPECT_EQ(index, (StripIndex{{"Bob", 0}, {"Ann", 1}, {"Cat", 2}}));
}

TEST(PreviewOrder, ClientsSortByNameFlagPlaceLowerCaseNameAndProcess) {
    const StripIndex index = strip_index_map(Names{"Zed", "Ann"});
    struct Client {
        std::string pilot;
        uint32_t pid;
    };
    std::vector<Client> clients = {
        {"", 5},        {"", 2},          {"émile", 9},   {"Ann", 30}, {"bob", 1},
        {"Ébert", 3},   {"Zed", 40},      {"ann", 4},     {"Bob", 8},  {"Bob", 7},
    };
    std::ranges::stable_sort(clients, [&](const Client& a, const Client& b) {
        return client_sort_key(a.pilot, a.pid, index) < client_sort_key(b.pilot, b.pid, index);
    });
    std::vector<std::string> got;
    for (const auto& c : clients) got.push_back(c.pilot + "/" + std::to_string(c.pid));
    // Zed and Ann by the saved order; "ann" is another name (the index is exact);
    // the unknown ones by their lower-case bytes, "ébert" before "émile".
    EXPECT_EQ(got, (Names{"Zed/40", "Ann/30", "ann/4", "bob/1", "Bob/7", "Bob/8", "Ébert/3", "émile/9", "/2", "/5"}));
    EXPECT_EQ(client_sort_key("ÉBERT", 1, index).name, "ébert") << "full Unicode lower case";
    // The size is one past the last saved position, so unknown names sort behind all saved ones
    // and the lower-case name decides between them.
    EXPECT_EQ(client_sort_key("Nobody", 1, index).position, 2u) << "unknown names take the map's size";
}

TEST(PreviewOrder, ReorderNamesPutsTheRequestedOnesInTheirPlaces) {
    struct Case {
        Names current, requested, want;
    };
    // Requested names trade only the places they already hold. C and A hold places 0 and 2, so C
    // goes to 0 and A to 2 while B and D stay. Unknown names and repeats in the request are
    // skipped: D, X, A, D works as D, A.
    const Case cases[] = {
        {{"A", "B", "C", "D"}, {"C", "A"}, {"C", "B", "A", "D"}},
        {{"A", "B", "C", "D"}, {"D", "X", "A", "D"}, {"D", "B", "C", "A"}},
        {{"A", "B"}, {}, {"A", "B"}},
        {{}, {"A"}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(reorder_names(c.current, c.requested), c.want) << c.want.size();
}

TEST(PreviewOrder, StripMembersFollowTheActiveClientMode) {
    const Names keys = {"Ann", "Bob", "Cat"};
    struct Case {
        std::optional<std::string> active;
        std::string mode;
        Names hidden, want;
    };
    // The mode acts on the active client alone and the hidden list on everyone. An active name
    // that is not among the keys, such as Zed, changes nothing.
    const Case cases[] = {
        {"Ann", "stay", {}, {"Ann", "Bob", "Cat"}},
        {"Ann", "last", {}, {"Bob", "Cat", "Ann"}},
        {"Ann", "hide", {}, {"Bob", "Cat"}},
        {"Bob", "last", {"Cat"}, {"Ann", "Bob"}},
        {"Cat", "last", {"Cat"}, {"Ann", "Bob"}},      // hidden and active: still hidden
        {std::nullopt, "hide", {"Ann"}, {"Bob", "Cat"}},
        {"Zed", "hide", {}, {"Ann", "Bob", "Cat"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(strip_members(keys, c.active, c.mode, c.hidden), c.want) << c.active.value_or("-") << " " << c.mode;
}

}  // namespace
}  // namespace vantrel::domain::previews

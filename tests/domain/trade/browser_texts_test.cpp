/*
 * Checks three small helpers for the market browser: the wording of an order's range, the shortest
 * search text accepted, and a moving average.
 */
#include "domain/trade/browser_texts.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vantrel::domain {
namespace {

// Only the exact text "1" is singular, so "01" gives "01 jumps". Text that is neither a whole
// number nor a known lower-case word comes back unchanged, blanks included.
TEST(FormatOrderRange, NamesTheRangesEsiWrites) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},           {"1", "1 jump"},       {"2", "2 jumps"},         {"40", "40 jumps"},
        {"01", "01 jumps"}, {"-3", "-3 jumps"},    {"station", "Station"},   {"region", "Region"},
        {"solarsystem", "System"}, {"+", "+"},     {"-", "-"},               {"constellation", "constellation"},
        {"Station", "Station"},    {"5 ", "5 "},
    };
    for (const auto& [in, want] : cases) EXPECT_EQ(format_order_range(in), want) << in;
}

// Characters are counted, not bytes: "éé" takes four bytes in UTF-8 but is still too short.
TEST(MinSearchText, NeedsMoreThanTwoCharactersOnceTrimmed) {
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"ab", std::nullopt},       {" a ", std::nullopt},      {"  abc  ", "abc"},
        {"\tJita\n", "Jita"},       {"é", std::nullopt},        {"éé", std::nullopt},
        {"ééé", "ééé"},             {"", std::nullopt},         {"a b", "a b"},
    };
    for (const auto& [in, want] : cases) EXPECT_EQ(min_search_text(in), want) << in;
}

// The result is as long as the input, with empty values until the window is full: for 2, the
// second value is (1 + 2) / 2 = 1.5.
TEST(MovingAverage, TheMeanOfTheLastNOnceNAreIn) {
    using V = std::vector<std::optional<double>>;
    EXPECT_EQ(moving_average({1, 2, 3, 4}, 2), (V{std::nullopt, 1.5, 2.5, 3.5}));
    // A window longer than the series, or one of 0, leaves all four values empty.
    EXPECT_EQ(moving_average({1, 2, 3, 4}, 5), (V(4)));
    EXPECT_EQ(moving_average({1, 2, 3, 4}, 0), (V(4)));
    EXPECT_EQ(moving_average({1, 2, 3, 4}, 1), (V{1, 2, 3, 4}));
    EXPECT_EQ(moving_average({}, 3), V{});
}

}  // namespace
}  // namespace vantrel::domain

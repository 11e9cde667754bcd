/*
 * Pins the text forms of a market range in one table of words, hub names and jump counts, each
 * with the value it parses to or with none.
 */
#include "domain/trade/market_range.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vantrel::domain {
namespace {

TEST(ParseMarketRange, ReadsEveryTextFormAndNothingElse) {
    // Words must be in lower case, hub names may be in any. Counts run from 1 to 60 and may carry
    // a plus or leading zeros; 0 is refused although system means 0 jumps. 4294967301 is 2^32 + 5
    // and would pass as 5 if it wrapped to 32 bits.
    const std::pair<std::string, std::optional<MarketRange>> cases[] = {
        {"here", RangeHere{}},         {"Here", std::nullopt},       {"system", RangeJumps{0}},
        {"any", RangeAnywhere{}},      {"hubs", RangeHubs{}},        {"HUBS", std::nullopt},
        {"JITA", RangeHub{60003760}},  {"amarr", RangeHub{60008494}}, {"DoDiXiE", RangeHub{60011866}},
        {"rens", RangeHub{60004588}},  {"Hek", RangeHub{60005686}},  {"Perimeter", std::nullopt},
        {"+05", RangeJumps{5}},        {"1", RangeJumps{1}},         {"60", RangeJumps{60}},
        {"0060", RangeJumps{60}},      {"0", std::nullopt},          {"61", std::nullopt},
        {"-5", std::nullopt},          {"+", std::nullopt},          {"", std::nullopt},
        {"4294967301", std::nullopt},  {"5 ", std::nullopt},         {"5.0", std::nullopt},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(parse_market_range(text), want) << text;
}

}  // namespace
}  // namespace vantrel::domain

/*
 * Checks how a lowest sell price is taken from JSON market records at three levels: a single
 * record, a reply keyed by type id, and a reply fetched through a callback for one station. The
 * record table settles which forms of price and order count are accepted. The two later tests then
 * show that a refused record, an id without a record or a failed fetch leaves no entry in the
 * price map.
 */
#include "app/planetary/hub_prices.hpp"

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace vantrel::app {
namespace {

namespace json = boost::json;

// The record rule every reader of the hub's sell prices shares.
TEST(HubPrices, OneTypesRecord) {
    // An empty `want` means the record offers no price, which is kept apart from a price of zero.
    struct Case {
        std::string record;
        std::optional<double> want;
    };
    // Price and count may each be a number or a string, and both must be above zero. The whole
    // string has to parse: one leading plus is accepted, but "+-4", " 4" and "7 ISK" are not.
    // 18446744073709551615 is 2^64-1, too large for a signed 64-bit count, so it is refused rather
    // than wrapped to -1.
    const Case cases[] = {
        {R"({"sell": {"min": "12.5", "orderCount": 3}})", 12.5},
        {R"({"sell": {"min": "12.5", "orderCount": 0}})", std::nullopt},
        {R"({"sell": {"min": "5.5", "orderCount": "3"}})", 5.5},
        {R"({"sell": {"min": "5.5", "orderCount": "0"}})", std::nullopt},
        {R"({"sell": {"min": 0, "orderCount": 2}})", std::nullopt},
        {R"({"sell": {"min": "0", "orderCount": 2}})", std::nullopt},
        {R"({"sell": {"min": -4, "orderCount": 2}})", std::nullopt},
        {R"({"sell": {"min": "5.5", "orderCount": "abc"}})", std::nullopt},
        {R"({"sell": {"min": 7, "orderCount": 1}})", 7.0},
        {R"({"sell": {"min": 7.25, "orderCount": "+4"}})", 7.25},
        {R"({"sell": {"min": "+7.25", "orderCount": 4}})", 7.25},
        {R"({"sell": {"min": ".5", "orderCount": 4}})", 0.5},
        {R"({"sell": {"min": "7", "orderCount": "-4"}})", std::nullopt},
        {R"({"sell": {"min": "7", "orderCount": 2.0}})", std::nullopt},   // a float is no count
        {R"({"sell": {"min": "7", "orderCount": 18446744073709551615}})", std::nullopt},
        {R"({"sell": {"min": "7", "orderCount": "99999999999999999999"}})", std::nullopt},
        {R"({"sell": {"min": "7", "orderCount": " 4"}})", std::nullopt},
        {R"({"sell": {"min": "7", "orderCount": "+-4"}})", std::nullopt},
        {R"({"sell": {"min": "7", "orderCount": null}})", std::nullopt},
        {R"({"sell": {"min": "7"}})", std::nullopt},
        {R"({"sell": {"orderCount": 4}})", std::nullopt},
        {R"({"buy": {"max": "7", "orderCount": 4}})", std::nullopt},
        {R"({"sell": [7, 4]})", std::nullopt},
        {R"("7")", std::nullopt},
        // Only a finite price is a real offer.
        {R"({"sell": {"min": "inf", "orderCount": 4}})", std::nullopt},
        {R"({"sell": {"min": "infinity", "orderCount": 4}})", std::nullopt},
        {R"({"sell": {"min": "nan", "orderCount": 4}})", std::nullopt},
        {R"({"sell": {"min": "0x1A", "orderCount": 4}})", std::nullopt},
        {R"({"sell": {"min": "1e999", "orderCount": 4}})", std::nullopt},
        {R"({"sell": {"min": 1e999, "orderCount": 4}})", std::nullopt},
        {R"({"sell": {"min": "", "orderCount": 4}})", std::nullopt},
        {R"({"sell": {"min": " 7", "orderCount": 4}})", std::nullopt},
        {R"({"sell": {"min": "7 ISK", "orderCount": 4}})", std::nullopt},
        {R"({"sell": {"min": "+-7", "orderCount": 4}})", std::nullopt},
        {R"({"sell": {"min": true, "orderCount": 4}})", std::nullopt},
    };
    // Exact comparison of doubles works here because the expected prices, such as 12.5 and 7.25,
    // have exact binary forms.
    for (const Case& c : cases) EXPECT_EQ(hub_sell_price(json::parse(c.record)), c.want) << c.record;
}

TEST(HubPrices, EveryTypeOfTheReply) {
    const std::map<int64_t, json::value> reply = {
        {34, json::parse(R"({"buy": {"max": "4"}, "sell": {"min": "5.5", "orderCount": "3"}})")},
        {35, json::parse(R"({"sell": {"min": "5.5", "orderCount": "0"}})")},
        {36, json::parse(R"({"sell": {"min": "inf", "orderCount": "9"}})")},
        {37, json::parse(R"({"sell": {"min": 11, "orderCount": 1}})")},
    };
    // 35 drops out for its zero count and 36 for its infinite price. 34 gives 5.5, its sell
    // minimum, not the 4 on its buy side.
    EXPECT_EQ(hub_sell_prices(reply), (HubPrices{{34, 5.5}, {37, 11}}));
    EXPECT_EQ(hub_sell_prices(std::unordered_map<int64_t, json::value>{}), HubPrices{});
}

TEST(HubPrices, FetchedForAStation) {
    using Reply = std::unordered_map<int64_t, json::value>;
    std::vector<std::pair<int64_t, std::vector<int64_t>>> asked;
    // The ids are copied into a vector because a span doesn't own them and `asked` is read after
    // the call has ended.
    auto fetch = [&](int64_t station, std::span<const int64_t> ids) -> std::optional<Reply> {
        asked.emplace_back(station, std::vector<int64_t>(ids.begin(), ids.end()));
        if (station != 60003760) return std::nullopt;   // the aggregates can't be had
        return Reply{{34, json::parse(R"({"sell": {"min": 4.5, "orderCount": 10}})")}};
    };
    // 35 is requested but missing from the reply, so it gets no entry and causes no failure.
    const std::vector<int64_t> ids = {34, 35};
    EXPECT_EQ(hub_sell_prices(60003760, ids, fetch), (HubPrices{{34, 4.5}}));
    EXPECT_EQ(hub_sell_prices(60008494, ids, fetch), HubPrices{}) << "no reply: no prices";
    // One call per station with the full id list, so the failed fetch isn't tried again.
    const decltype(asked) want = {{60003760, {34, 35}}, {60008494, {34, 35}}};
    EXPECT_EQ(asked, want);
}

}  // namespace
}  // namespace vantrel::app

/*
 * Checks how the market page's address is read and written. Reading turns raw key and value pairs
 * into a query and falls back to remembered settings or defaults for values it refuses. Writing
 * goes the other way, into a link or into hidden form fields that hold the same state decoded and
 * escaped. The cases are tables of input and expected output, and they need no shared state.
 */
#include "app/market/market_query.hpp"

#include <gtest/gtest.h>

#include <array>

namespace vantrel::app {
namespace {

using domain::RangeHere;
using domain::RangeHub;
using domain::RangeHubs;
using domain::RangeJumps;

// Each refused value falls back alone and leaves the other keys in force. Spaces around a value
// are dropped and a plus sign is accepted, so " +42 " reads as 42 and "+05" as 5 jumps. Hub names
// match in either case, but "Here" is refused. A jump count of 0 is refused too, although "system"
// yields exactly that range.
TEST(MarketQuery, KeysAreTrimmedAndRefusedValuesFallBack) {
    struct Case {
        QueryMap pairs;
        std::optional<int64_t> who;
        MarketRange range;
        bool range_asked;
        int32_t days;
        std::string view;
        bool avail;
    };
    // Seven jumps appears in none of the inputs, so finding it in a result proves the fallback was
    // used.
    const MarketRange remembered = RangeJumps{7};
    const Case cases[] = {
        {{}, std::nullopt, remembered, false, 90, "orders", false},
        {{{"who", " +42 "}, {"jumps", " JITA "}}, 42, RangeHub{60003760}, true, 90, "orders", false},
        {{{"who", "-42"}, {"jumps", "Here"}}, std::nullopt, remembered, false, 90, "orders", false},
        {{{"who", "99999999999999999999"}, {"jumps", "+05"}}, std::nullopt, RangeJumps{5}, true, 90, "orders", false},
        {{{"who", "0"}, {"jumps", "61"}}, std::nullopt, remembered, false, 90, "orders", false},
        {{{"who", "4x"}, {"jumps", "0"}}, std::nullopt, remembered, false, 90, "orders", false},
        {{{"jumps", "system"}, {"days", "14"}, {"view", "hubs"}}, std::nullopt, RangeJumps{0}, true, 90, "hubs", false},
        {{{"jumps", "here"}, {"days", " 365 "}, {"view", "Orders"}, {"avail", "1"}}, std::nullopt, RangeHere{}, true,
         365, "orders", true},
        {{{"jumps", "hubs"}, {"days", "7"}, {"avail", "yes"}}, std::nullopt, RangeHubs{}, true, 7, "orders", false},
    };
    for (const auto& c : cases) {
        auto got = read_market_query(c.pairs, remembered, false);
        const std::string label = testing::PrintToString(c.pairs);
        EXPECT_EQ(got.query.who, c.who) << label;
        EXPECT_EQ(got.query.range, c.range) << label;
        // Comparing the range alone can't tell a request from a fallback, so whether one was asked
        // for is checked separately.
        EXPECT_EQ(got.range_asked.has_value(), c.range_asked) << label;
        EXPECT_EQ(got.query.days, c.days) << label;
        EXPECT_EQ(got.query.view, c.view) << label;
        EXPECT_EQ(got.query.avail, c.avail) << label;
    }
    auto off = read_market_query({{"avail", "0"}, {"q", "  Tritanium "}}, remembered, true);
    // The field is optional, and an empty optional doesn't equal false. This therefore passes only
    // if the address really said 0, which here overrules the remembered true.
    EXPECT_EQ(off.avail_asked, false);
    EXPECT_FALSE(off.query.avail);
    EXPECT_EQ(off.query.q, "Tritanium");
}

// A hub is held by its station id and written by name. Parsing "JITA" and writing it again gives
// "Jita", so links come out in one spelling whatever was typed.
TEST(MarketQuery, RangeTextNamesHubsAsTheyAreCalled) {
    const std::pair<MarketRange, std::string> cases[] = {
        {RangeHere{}, "here"},          {RangeJumps{0}, "system"}, {RangeJumps{12}, "12"},
        {domain::RangeAnywhere{}, "any"}, {RangeHub{60008494}, "Amarr"}, {RangeHubs{}, "hubs"},
    };
    for (const auto& [range, text] : cases) EXPECT_EQ(market_range_text(range), text);
    EXPECT_EQ(market_range_text(*domain::parse_market_range("JITA")), "Jita");
}

// An overridden key leaves its usual place and is added at the end; an empty override removes it.
// The range and the avail flag are written even when they are defaults, while 90 days and the
// orders view are left out, also when an override asks for them. The search text is dropped from
// both sources.
TEST(MarketQuery, LinksKeepTheStateMoveOverridesToTheEndAndDropDefaults) {
    MarketQuery q;
    q.who = 91000001;
    q.type_id = 34;
    q.cat = "Ship & Module";
    q.q = "never in a link";
    q.hreg = 10000002;
    struct Case {
        MarketQuery query;
        QueryOverrides overrides;
        std::string want;
    };
    MarketQuery plain;
    MarketQuery history = q;
    // These three differ from the defaults, so view, days and avail=0 all show in the link.
    history.days = 30;
    history.view = "history";
    history.avail = false;
    const Case cases[] = {
        {plain, {}, "/market?jumps=10&avail=1"},
        {plain, {{"jumps", "Jita"}}, "/market?avail=1&jumps=Jita"},
        {q, {}, "/market?who=91000001&jumps=10&type_id=34&cat=Ship%20%26%20Module&hreg=10000002&avail=1"},
        {q, {{"type_id", "35"}, {"q", "x"}, {"cat", ""}},
         "/market?who=91000001&jumps=10&hreg=10000002&avail=1&type_id=35"},
        {history, {}, "/market?who=91000001&jumps=10&type_id=34&cat=Ship%20%26%20Module&view=history&days=30&hreg=10000002&avail=0"},
        {history, {{"days", "90"}, {"view", "orders"}}, "/market?who=91000001&jumps=10&type_id=34&cat=Ship%20%26%20Module&hreg=10000002&avail=0"},
    };
    for (const auto& c : cases) EXPECT_EQ(market_browser_href(c.query, c.overrides), c.want);
}

TEST(MarketQuery, HiddenFieldsCarryTheLinkDecodedAndEscaped) {
    MarketQuery q;
    q.who = 1;
    q.range = RangeJumps{5};
    q.type_id = 34;
    q.hreg = 10000002;
    // A form that has its own control for a key leaves that key out here; otherwise the key would
    // be submitted twice.
    const std::array<std::string_view, 1> no_hreg = {"hreg"};
    EXPECT_EQ(hidden_query_fields(q, no_hreg),
              R"(<input type="hidden" name="who" value="1"><input type="hidden" name="jumps" value="5">)"
              R"(<input type="hidden" name="type_id" value="34"><input type="hidden" name="avail" value="1">)");
    MarketQuery odd;
    // The value has to lose its percent encoding before it is escaped for HTML. Without that step
    // the form would submit the encoded text as if it had been typed.
    odd.grp = R"(<"Frigate"> & 'é')";
    const std::array<std::string_view, 2> leave = {"jumps", "avail"};
    EXPECT_EQ(hidden_query_fields(odd, leave),
              R"(<input type="hidden" name="grp" value="&lt;&quot;Frigate&quot;&gt; &amp; &#39;é&#39;">)");
}

// A plus sign becomes a space, and hex digits work in either case. A percent sign without two hex
// digits after it stays as it is. %FF is well formed but decodes to a byte that isn't valid UTF-8,
// so the replacement character takes its place.
TEST(MarketQuery, DecodesFormValuesLeavingBrokenPercentSequences) {
    const std::pair<std::string_view, std::string> cases[] = {
        {"a+b%20c", "a b c"}, {"100%", "100%"}, {"%zz", "%zz"}, {"%C3%A9", "é"},
        {"%c3%a9", "é"},      {"%4", "%4"},     {"%FF", "\xEF\xBF\xBD"}, {"", ""},
    };
    for (const auto& [in, want] : cases) EXPECT_EQ(decode_query_value(in), want) << in;
}

}  // namespace
}  // namespace vantrel::app

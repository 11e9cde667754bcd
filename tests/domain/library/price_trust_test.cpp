/*
 * Checks when a batch of goods may be given a value in ISK per cubic metre. The value comes from
 * the bids, but it is shown only if their total lies close enough to the total of the average
 * prices; otherwise the result is an empty JSON string and the good is noted as refused. The tests
 * read the result and the notes together.
 */
#include "domain/library/price_trust.hpp"

#include "base/json_text.hpp"
#include "tests/support/library_check.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel::domain::library {
namespace {

// The bid total must be 60 to 140 percent of the average total, both bounds included. In the first
// row 2 * 50 + 20 is 120 against 100, and 120 over 10 m³ gives 12.
TEST(PriceTrust, TheBidValueIsShownOnlyWhenItAgreesWithTheAverages) {
    struct Case {
        const char* what;
        std::unordered_map<int64_t, double> bids, averages;
        std::vector<TypeQuantity> items;
        double volume;
        const char* want;
    };
    // Two materials, 2 of type 34 and 1 of type 35, over 10 m³.
    const std::vector<TypeQuantity> batch = {{34, 2}, {35, 1}};
    // A missing or zero bid refuses the batch, while a missing average merely adds nothing. Values
    // under 10 get one decimal, chosen before rounding: 9.96 prints as 10.0 but an exact 10 as 10.
    // Halves go up, and a huge value stops at the largest 64-bit integer.
    const Case cases[] = {
        {"120 against 100", {{34, 50}, {35, 20}}, {{34, 40}, {35, 20}}, batch, 10, "12"},
        {"141 against 100", {{34, 60}, {35, 21}}, {{34, 40}, {35, 20}}, batch, 10, R"("")"},
        {"60 against 100", {{34, 20}, {35, 20}}, {{34, 40}, {35, 20}}, batch, 10, "6.0"},
        {"140 against 100", {{34, 60}, {35, 20}}, {{34, 40}, {35, 20}}, batch, 10, "14"},
        {"59 against 100", {{34, 19.5}, {35, 20}}, {{34, 40}, {35, 20}}, batch, 10, R"("")"},
        {"a missing bid", {{34, 50}}, {{34, 40}, {35, 20}}, batch, 10, R"("")"},
        {"a bid of 0", {{34, 60}, {35, 0}}, {{34, 40}, {35, 20}}, batch, 10, R"("")"},
        {"no bids at all", {}, {{34, 40}, {35, 20}}, batch, 10, R"("")"},
        {"no items: nothing to agree", {{34, 50}}, {{34, 40}}, {}, 10, R"("")"},
        {"a missing average counts 0", {{34, 45}, {35, 10}}, {{34, 50}}, batch, 10, "10"},
        {"and may tip the ratio", {{34, 50}, {35, 20}}, {{34, 40}}, batch, 10, R"("")"},
        {"v = 9.96", {{34, 99.6}}, {{34, 99.6}}, {{34, 1}}, 10, "10.0"},
        {"v = 9.94", {{34, 99.4}}, {{34, 99.4}}, {{34, 1}}, 10, "9.9"},
        {"v = 10.5", {{34, 105}}, {{34, 105}}, {{34, 1}}, 10, "11"},
        {"v = 1234.4", {{34, 12344}}, {{34, 12344}}, {{34, 1}}, 10, "1234"},
        {"v = 0.05", {{34, 0.5}}, {{34, 0.5}}, {{34, 1}}, 10, "0.1"},
        {"beyond 64 bits", {{34, 1e300}}, {{34, 1e300}}, {{34, 1}}, 1, "9223372036854775807"},
    };
    for (const Case& c : cases) {
        // A new check per case keeps an earlier refusal out of the notes compared below.
        test::LibraryCheck check;
        check.facts.bids = c.bids;
        check.facts.averages = c.averages;
        CheckContext& ctx = check.context();
        const std::string got = json_text(trusted_isk_per_m3(ctx, c.items, c.volume, "Veldspar"));
        const LeftOut refused{{std::string(kPriceNotTrusted), {"Veldspar"}}};
        // The view makes this a comparison of text; two plain char pointers would compare
        // addresses.
        EXPECT_EQ(ctx.left_out, std::string_view(c.want) == R"("")" ? refused : LeftOut{}) << c.what;
        EXPECT_EQ(got, c.want) << c.what;
    }
}

// Without any prices all three calls are refused. Names are kept in call order and duplicates are
// not merged.
TEST(PriceTrust, EveryRefusedGoodGetsItsOwnLine) {
    test::LibraryCheck check;
    CheckContext& ctx = check.context();
    const std::vector<TypeQuantity> one = {{34, 1}};
    for (const char* name : {"Veldspar", "Scordite", "Veldspar"}) trusted_isk_per_m3(ctx, one, 0.1, name);
    EXPECT_EQ(ctx.left_out, (LeftOut{{std::string(kPriceNotTrusted), {"Veldspar", "Scordite", "Veldspar"}}}));
}

}  // namespace
}  // namespace vantrel::domain::library

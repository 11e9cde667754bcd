/*
 * Checks the guard that compares a rebuilt library with the counts kept from the last one.
 * find_library_loss reports the first section that shrank too much, section_counts produces such
 * counts, and same_library_rules tells whether the kept rules number matches.
 */
#include "domain/library/loss_guard.hpp"

#include "base/json_text.hpp"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <string>

namespace vantrel::domain::library {
namespace {

namespace json = boost::json;

// The parentheses matter: json::array(size, value) makes size copies, while braces would make a
// two-element array. The entries are fillers, as only the lengths are compared.
json::object lists_of(const std::vector<std::pair<std::string_view, size_t>>& sizes) {
    json::object lists;
    for (const auto& [key, size] : sizes) lists[key] = json::array(size, json::array{"entry"});
    return lists;
}

TEST(LossGuard, ALossIsADropOfAtLeastFiveAndOverFivePercent) {
    struct Case {
        std::string kept;                              // the kept counts
        std::vector<std::pair<std::string_view, size_t>> now;
        std::optional<std::string> want;               // "section old new"
    };
    // From 99.5 to 94 the drop is 5.5, which is at least 5 and above 5 % (4.975). A section
    // missing from the new lists counts as 0. "ore" is reported before "guides" although the kept
    // text has them the other way round. Kept data that is not an object reports no loss.
    const Case cases[] = {
        {R"({"wh":100})", {{"wh", 95}}, std::nullopt},      // 5 is not more than 5 % of 100
        {R"({"wh":100})", {{"wh", 94}}, "wh 100 94"},
        {R"({"wh":4})", {{"wh", 0}}, std::nullopt},         // under 5 always passes
        {R"({"wh":5})", {{"wh", 0}}, "wh 5 0"},
        {R"({"wh":100.0})", {{"wh", 94}}, "wh 100.0 94"},   // the old count as kept
        {R"({"wh":99.5})", {{"wh", 94}}, "wh 99.5 94"},
        {R"({"wh":"100"})", {{"wh", 0}}, std::nullopt},     // no number counts as 0
        {R"({"wh":100})", {{"wh", 150}}, std::nullopt},
        {R"({"guides":50,"ore":50})", {}, "ore 50 0"},      // the first in the rebuild's order
        {R"({"moon":9,"gas":20})", {{"moon", 9}, {"gas", 14}}, "gas 20 14"},
        {"null", {}, std::nullopt},
        {R"([100])", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        json::object lists = lists_of(c.now);
        auto loss = find_library_loss(json::parse(c.kept), lists);
        std::optional<std::string> got;
        if (loss) got = std::string(loss->section) + " " + json_text(loss->old_count) + " " + std::to_string(loss->new_count);
        EXPECT_EQ(got, c.want) << c.kept;
    }
}

TEST(LossGuard, CountsEveryListAndOnlyTheIntegerOneIsTheSameRules) {
    json::object lists = lists_of({{"ore", 3}, {"guides", 1}});
    lists["sites"] = "no list";
    lists["about"] = json::array{1, 2};
    // The set of sections is fixed: absent ones and a value that is no array count as 0, and
    // "about" is ignored.
    EXPECT_EQ(json_text(section_counts(lists), {.sort_keys = true}),
              R"({"gas":0,"guides":1,"ice":0,"missions":0,"moon":0,"ore":3,"pi":0,"sites":0,"systems":0,"wh":0})");

    struct Case {
        std::string kept;
        bool same;
    };
    // The JSON kind must match as well as the value, so 1.0 and "1" do not equal 1.
    const Case rules[] = {{"1", true}, {"1.0", false}, {"\"1\"", false}, {"2", false}, {"null", false}, {"[1]", false}};
    for (const Case& c : rules) EXPECT_EQ(same_library_rules(json::parse(c.kept), 1), c.same) << c.kept;
}

}  // namespace
}  // namespace vantrel::domain::library

/*
 * Checks two rules for notices: the class word picked from how a key begins, and the short age
 * text made from two times in seconds. Both tests walk a table and print the input of a failing
 * row.
 */
#include "domain/notices/attention_rules.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vantrel::domain {
namespace {

// The colon is part of the loss: prefix, so a bare loss falls to info, while queue matches
// whatever follows it, as queuez shows.
TEST(AttentionRules, ClassByTheKeysBeginning) {
    struct Case {
        std::string_view key, want;
    };
    const Case cases[] = {
        {"order:", "bad"},       {"order:1:2", "bad"},     {"loss:1:2", "bad"},          {"loss", "info"},
        {"queue", "warn"},       {"queue-empty:1", "warn"}, {"queuez", "warn"},          {"queu", "info"},
        {"pi:1:0", "info"},      {"slots:2", "info"},      {"staple:34", "info"},        {"", "info"},
        {"Order:1:2", "info"},
    };
    for (const Case& c : cases) EXPECT_EQ(attention_class(c.key), c.want) << c.key;
}

TEST(AttentionRules, AgeInWholeMinutesHoursAndDays) {
    const double now = 1'700'000'000;
    struct Case {
        double seconds_ago;
        std::string want;
    };
    // Minutes are cut but hours are rounded: 2879 / 60 = 47.98 reads 48h, and days start at 2880
    // minutes.
    const Case cases[] = {
        {-30, "now"},   // seen "in the future": a clock that moved back
        {0, "now"},
        {59, "now"},
        {60, "1m"},
        {59 * 60 + 59, "59m"},
        {60 * 60, "1h"},
        {90 * 60, "2h"},   // 1.5 h, shown as a whole number
        {2879 * 60, "48h"},
        {2880 * 60, "2d"},
        {10 * 86400, "10d"},
    };
    for (const Case& c : cases) EXPECT_EQ(attention_age(now, now - c.seconds_ago), c.want) << c.seconds_ago;
}

}  // namespace
}  // namespace vantrel::domain

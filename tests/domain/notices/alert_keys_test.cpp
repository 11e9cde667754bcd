/*
 * Checks the functions that work on alert keys, texts of the form kind, optional "-" and detail,
 * ":", pilot id and possibly more. alert_key_kind and alert_key_id read a key, and carried_over
 * uses that pair to tell whether an alert belongs to a check that was skipped. skill_queue_alert
 * decides which queue alert a pilot gets, and group_new_alerts turns alerts not seen before into a
 * few notices. An id that cannot be read is 0, not an error.
 */
#include "domain/notices/alert_keys.hpp"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include <string>

namespace vantrel::domain {
namespace {

// The id is the whole field between the first and the second ":". It takes one sign, and anything
// else that is not a digit makes it 0, as does a number too large for 64 bits; it is never cut to
// the part that can be read.
TEST(AlertKeys, KindAndPilotIdOfAKey) {
    struct Case {
        std::string_view key, kind;
        int64_t id;
    };
    const Case cases[] = {
        {"queue-empty:90000001", "queue", 90000001},
        {"queue-paused:-5", "queue", -5},
        {"loss:90000001:123456", "loss", 90000001},
        {"order:+7:1", "order", 7},
        {"order:-7:1", "order", -7},
        {"order:9223372036854775807:1", "order", INT64_MAX},
        {"order:9223372036854775808:1", "order", 0},   // past the 64-bit range
        {"order:abc:1", "order", 0},
        {"order:+-5:1", "order", 0},
        {"order:-+5:1", "order", 0},
        {"order:12x:1", "order", 0},
        {"order::1", "order", 0},
        {"order: 5:1", "order", 0},
        {"loss", "loss", 0},
        {"staple:34", "staple", 34},
        {"pi:1:2", "pi", 1},
        {"a-b:7", "a", 7},   // the kind ends at the first "-" even before the ":"
    };
    for (const Case& c : cases) {
        EXPECT_EQ(alert_key_kind(c.key), c.kind) << c.key;
        EXPECT_EQ(alert_key_id(c.key), c.id) << c.key;
    }
}

// A pilot's skipped check says nothing about that pilot's other checks: "order:5:1" is not carried
// although pilot 5 has two kinds skipped. Ids are compared as numbers, so "+5" matches 5.
TEST(AlertKeys, OnlyTheAlertsOfASkippedCheckCarryOver) {
    const SkippedChecks skipped = {{"queue", 5}, {"loss", 5}, {"order", 7}};
    struct Case {
        std::string_view key;
        bool carried;
    };
    const Case cases[] = {
        {"queue-empty:5", true},   {"queue-paused:+5", true}, {"loss:5:99", true}, {"order:7:1", true},
        {"order:5:1", false},      {"loss:7:99", false},      {"staple:5", false}, {"order:x:1", false},
        {"queue-empty:6", false},
    };
    for (const Case& c : cases) EXPECT_EQ(carried_over(skipped, c.key), c.carried) << c.key;
    EXPECT_FALSE(carried_over({{"order", 0}}, "staple:abc")) << "the kind must match as well as the id";
    EXPECT_TRUE(carried_over({{"order", 0}}, "order:abc:1")) << "an unreadable id is 0, which no check skips";
}

TEST(AlertKeys, SkillQueueAlerts) {
    const double now = 1'700'000'000;   // 2023-11-14T22:13:20Z
    struct Case {
        std::string queue;
        QueueAlert want;
    };
    // Entries finished by now are dropped first, and nothing left means Empty, as does a reply
    // that is not an array. Of the rest, one entry with a finish date that is not empty is enough
    // for None; if none has one, the queue is Paused. So a finished entry cannot hide a pause: its
    // date no longer counts.
    const Case cases[] = {
        {"[]", QueueAlert::Empty},
        {R"({"error":"x"})", QueueAlert::Empty},
        {R"([{"finish_date":"2023-11-14T22:00:00Z"},{"finish_date":"2023-11-14T22:13:20Z"}])", QueueAlert::Empty},
        {R"([{"skill_id":1},{"skill_id":2}])", QueueAlert::Paused},
        {R"([{"finish_date":""}])", QueueAlert::Paused},
        {R"([{"finish_date":"2023-11-14T22:00:00Z"},{"skill_id":2}])", QueueAlert::Paused},
        {R"([{"finish_date":"soon"}])", QueueAlert::None},   // pending, and it has a date of sorts
        {R"([{"skill_id":1},{"finish_date":"2023-11-15T00:00:00Z"}])", QueueAlert::None},
    };
    for (const Case& c : cases) EXPECT_EQ(skill_queue_alert(now, boost::json::parse(c.queue)), c.want) << c.queue;
}

// The bodies of a title follow their keys, not the order they are listed in here, and the fourth,
// D, is left out. Equal bodies are not merged, so two losses show the same text twice.
TEST(AlertKeys, NewAlertsGroupByTitleWithThreeBodiesInKeyOrder) {
    const AlertTexts alerts = {
        {"loss:1:10", {"Ann: ship lost", "Check the Alerts tab."}},
        {"loss:1:11", {"Ann: ship lost", "Check the Alerts tab."}},
        {"order:1:4", {"Ann: order outbid", "D: beat it with 4.00"}},
        {"order:1:1", {"Ann: order outbid", "A: beat it with 1.00"}},
        {"order:1:3", {"Ann: order outbid", "C: beat it with 3.00"}},
        {"order:1:2", {"Ann: order outbid", "B: beat it with 2.00"}},
        {"queue-empty:1", {"Ann: skill queue empty", "Nothing is training."}},
    };
    const std::vector<GroupedNotice> want = {
        {"Ann: ship lost", "Check the Alerts tab. \u00B7 Check the Alerts tab."},
        {"Ann: order outbid", "A: beat it with 1.00 \u00B7 B: beat it with 2.00 \u00B7 C: beat it with 3.00"},
    };
    // The second argument holds the keys already known. The queue alert is among them and gets no
    // notice, though its text is in the alerts.
    EXPECT_EQ(group_new_alerts(alerts, {"queue-empty:1"}), want);
    EXPECT_TRUE(group_new_alerts(alerts, {"loss:1:10", "loss:1:11", "order:1:1", "order:1:2", "order:1:3",
                                          "order:1:4", "queue-empty:1"})
                    .empty());
}

}  // namespace
}  // namespace vantrel::domain

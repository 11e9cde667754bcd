/*
 * Checks two small filters for the list of things that need attention. skill_entry_pending tells
 * whether a skill queue entry is still to be trained, and keep_read_mark whether a read mark may
 * stay. Both lean towards keeping: what cannot be judged is not dropped.
 */
#include "domain/notices/attention_filters.hpp"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include <string>

namespace vantrel::domain {
namespace {

TEST(SkillEntryPending, OnlyAnEntryFinishedByNowIsDropped) {
    const double now = 1'700'000'000;   // 2023-11-14T22:13:20Z
    struct Case {
        std::string entry;
        bool want;
    };
    // An entry is finished when its date is at or before now. The number 1700000000 equals now and
    // is still pending, because only a date given as text is read.
    const Case cases[] = {
        {R"({"finish_date":"2023-11-14T22:13:21Z"})", true},    // a second from now
        {R"({"finish_date":"2023-11-14T22:13:20Z"})", false},   // finishing now
        {R"({"finish_date":"2023-11-14T22:13:19Z"})", false},   // a second ago
        {R"({"skill_id":3300})", true},                         // a paused queue
        {R"({"finish_date":null})", true},
        {R"({"finish_date":1700000000})", true},
        {R"({"finish_date":"soon"})", true},
        {R"([])", true},
    };
    for (const Case& c : cases) EXPECT_EQ(skill_entry_pending(now, boost::json::parse(c.entry)), c.want) << c.entry;
}

TEST(KeepReadMark, SlotMarksWaitForTheSlotCounts) {
    const std::set<std::string, std::less<>> current = {"slots:2", "pi:1:2"};
    struct Case {
        std::string_view key;
        bool slots_known, want;
    };
    // A key in the current set keeps its mark in every case. One that is gone keeps it only if it
    // is a slot key and the counts are unknown, since its absence then proves nothing.
    const Case cases[] = {
        {"slots:3", true, false},  {"slots:3", false, true}, {"slots:2", true, true},
        {"pi:1:2", false, true},   {"pi:1:2", true, true},   {"pi:9:9", false, false},
        {"pi:9:9", true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keep_read_mark(current, c.slots_known, c.key), c.want) << c.key << " known " << c.slots_known;
}

}  // namespace
}  // namespace vantrel::domain

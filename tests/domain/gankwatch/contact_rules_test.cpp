/*
 * Checks the rules that turn ranked gankers into contact writes and into texts for the player.
 * Small literal lists go through one function at a time, and the results are compared in order,
 * since the order of ids decides both what is written first and whose names are shown. The notice
 * test is a chain: notice_ids picks ids, names_for_ids turns them into names and notice_body words
 * them.
 */
#include "domain/gankwatch/contact_rules.hpp"

#include "tests/support/ganker_rows.hpp"

#include <gtest/gtest.h>

namespace vantrel::domain {
namespace {

using test::ganker;
using test::ganker_ids;

TEST(ContactRules, GroupsWritesByStandingInPlanOrder) {
    const std::vector<std::pair<int64_t, int32_t>> add = {{5, -5}, {3, -10}, {9, -5}, {1, -10}, {7, 0}};
    // Groups come by ascending standing, but the ids inside one keep the order of the input: 3
    // stays before 1.
    const std::vector<std::pair<int32_t, std::vector<int64_t>>> want = {{-10, {3, 1}}, {-5, {5, 9}}, {0, {7}}};
    EXPECT_EQ(group_by_key(add), want);
    EXPECT_TRUE(group_by_key({}).empty());

    const std::vector<int64_t> slice = {4, 2, 4};
    const std::vector<std::pair<std::string, std::string>> query = {
        {"contact_ids", "4"}, {"contact_ids", "2"}, {"contact_ids", "4"}};
    // One pair per id, with the order and the repeated 4 kept.
    EXPECT_EQ(contact_ids_query(slice), query);
}

TEST(ContactRules, ACharacterMarksWhatThePlayerHasNotTakenOver) {
    const std::vector<GankerRow> rows = {ganker(1, 3), ganker(2, 1), ganker(3, 2)};
    const std::vector<int64_t> yours = {2, 99};
    // Id 2 is in the player's list and drops out; 99 matches no row and changes nothing. A null
    // list filters nothing, and false yields no targets at all.
    EXPECT_EQ(ganker_ids(targets_for_character(rows, true, &yours)), (std::vector<int64_t>{1, 3}));
    EXPECT_EQ(ganker_ids(targets_for_character(rows, true, nullptr)), (std::vector<int64_t>{1, 2, 3}));
    EXPECT_TRUE(targets_for_character(rows, false, nullptr).empty());
}

TEST(ContactRules, KeepsTheSweepsMessagesAndLeavesOutNPCCorporations) {
    const std::vector<std::string> errors = {"zKillboard: zKillboard answered 503", "Ann: EVE refused the request",
                                             "zKillboard answered 429", "a zKillboard problem"};
    // What counts is how the message begins: "a zKillboard problem" contains the name but doesn't
    // start with it.
    EXPECT_EQ(keep_feed_errors(errors),
              (std::vector<std::string>{"zKillboard: zKillboard answered 503", "zKillboard answered 429"}));

    IdSet target = {5};
    // The range left out is 1000000 to 1999999, both ends included; the 5 already in the set
    // stays.
    extend_without_npc(target, {999999, 1000000, 1999999, 2000000, 98000001});
    EXPECT_EQ(target, (IdSet{5, 999999, 2000000, 98000001}));
}

TEST(ContactRules, TheNoticeNamesFiveOfEachColourInListOrder) {
    // Seven red (two fixed at -10, one a manual entry at -10 without ganks) and
    // two orange (one fixed at -5 with many ganks, one with a single gank).
    const std::vector<GankerRow> rows = {ganker(10, 0, -10), ganker(11, 9, -5), ganker(1, 5), ganker(2, 4), ganker(20, 1),
                                         ganker(3, 3),        ganker(4, 2),      ganker(5, 2), ganker(6, 2), ganker(7, 9)};
    const IdSet added = {10, 11, 1, 2, 20, 3, 5, 6, 7};
    const NoticeIds got = notice_ids(rows, added);
    // Id 4 wasn't added, so it is passed over without using up one of the five places. Then 6 and
    // 7 fall past the limit; the nine ganks of 7 don't move it forward.
    EXPECT_EQ(got.red, (std::vector<int64_t>{10, 1, 2, 3, 5}));
    EXPECT_EQ(got.orange, (std::vector<int64_t>{11, 20}));

    const std::unordered_map<int64_t, std::string> names = {{10, "Ten"}, {2, "Two"}, {11, "Eleven"}};
    // Ids 1, 3 and 5 have no known name and are left out, with no placeholder.
    EXPECT_EQ(names_for_ids(got.red, names), (std::vector<std::string>{"Ten", "Two"}));

    struct Case {
        std::vector<std::string> red, orange;
        std::string want;
    };
    // A colour without names loses its whole phrase, and an empty name counts as none, so the last
    // body is empty too.
    const Case cases[] = {
        {{"Ten", "Two"}, {"Eleven"}, "Set red: Ten, Two. Set orange: Eleven"},
        {{}, {"Eleven"}, "Set orange: Eleven"},
        {{"Ten"}, {}, "Set red: Ten"},
        {{}, {}, ""},
        {{""}, {}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(notice_body(c.red, c.orange), c.want) << c.want;
}

TEST(ContactRules, TheRoundMessageCountsAndAddsTheNotes) {
    // Zero counts are still written out, and the notes follow after single spaces.
    EXPECT_EQ(round_message(3, 1, 0, {}), "3 contacts added, 1 standings changed, 0 removed.");
    EXPECT_EQ(round_message(0, 0, 0, {"Ann: EVE refused the request", "Bo: contact list full, 4 gankers left off."}),
              "0 contacts added, 0 standings changed, 0 removed. Ann: EVE refused the request Bo: contact list full, 4 "
              "gankers left off.");
}

}  // namespace
}  // namespace vantrel::domain

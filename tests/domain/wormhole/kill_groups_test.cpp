/*
 * Feeds parsed killmails to killmail_groups and checks which alliances and corporations come out,
 * with their counts and their order. A killmail must first pass the cutoff by its time; its
 * attackers then add kills and its victim a loss, and a caller-supplied test on the ship type
 * decides whether that loss is a structure. The resulting groups are ranked, with structure losses
 * weighing far more than kills. latest_killmail_time reads the same input but looks at times
 * alone.
 */
#include "domain/wormhole/kill_groups.hpp"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include <vector>

namespace vantrel::domain::wormhole {
namespace {

namespace json = boost::json;

// The array is kept in a local because the parsed value is a temporary that ends with its
// statement.
std::vector<json::value> killmails(std::string_view text) {
    const json::array list = json::parse(text).as_array();
    return {list.begin(), list.end()};
}

// The leading flag is false for an alliance and true for a corporation. Kills come before losses
// and both have the same type, so swapping them would still compile.
KillGroup alliance(int64_t id, std::string latest, uint64_t kills, uint64_t losses, uint64_t structures = 0) {
    return {false, id, std::move(latest), kills, losses, structures};
}
KillGroup corporation(int64_t id, std::string latest, uint64_t kills, uint64_t losses, uint64_t structures = 0) {
    return {true, id, std::move(latest), kills, losses, structures};
}

// One type id counts as a structure here; a victim in another ship, such as type 587 below, is a
// plain loss.
const StructureTest kAstrahus = [](int64_t type) { return type == 35832; };

TEST(KillGroups, EachPartyCountsForItsAllianceElseItsPlayerCorporationOncePerKillmail) {
    // The first killmail mixes in parties that must give no group: corporation ids 1000125, 0, -4
    // and 1999999, and an attacker with a character alone. An alliance id of 0 counts as none, so
    // that attacker falls back to its corporation, 1999999, which is refused as well. In the
    // third, 98000003.0 is no integer and 18446744073709551615 doesn't fit a signed 64-bit id.
    const auto mails = killmails(R"([
      {"killmail_time": "2025-03-10T12:00:00Z",
       "attackers": [{"corporation_id": 98000001}, {"corporation_id": 98000001}, {"corporation_id": 98000001},
                     {"corporation_id": 98000002, "alliance_id": 99000001},
                     {"corporation_id": 1000125}, {"corporation_id": 0}, {"corporation_id": -4},
                     {"alliance_id": 0, "corporation_id": 1999999}, {"character_id": 5}],
       "victim": {"corporation_id": 1000125, "ship_type_id": 35832}},
      {"killmail_time": "2025-03-11T08:00:00Z",
       "attackers": [{"corporation_id": 98000001}],
       "victim": {"corporation_id": 98000001, "ship_type_id": 587}},
      {"killmail_time": "2025-03-09T00:00:00Z",
       "attackers": [{"corporation_id": 2000000, "alliance_id": "99000009"}, {"corporation_id": 98000003.0},
                     {"corporation_id": 18446744073709551615}],
       "victim": {"alliance_id": 99000001, "corporation_id": 98000002, "ship_type_id": 35832}}
    ])");
    // The alliance keeps the time of its kill on 10 March although its loss on the 9th is read
    // later: latest is the greatest time and not the last one met. Corporation 98000002 gets no
    // group, since its alliance takes both the kill and the loss.
    EXPECT_EQ(killmail_groups(mails, "2025-03-01T00:00:00Z", kAstrahus),
              (std::vector<KillGroup>{
                  alliance(99000001, "2025-03-10T12:00:00Z", 1, 1, 1),     // score 12: its structure lost
                  corporation(98000001, "2025-03-11T08:00:00Z", 2, 1),     // three pilots, one kill; killer and victim
                  corporation(2000000, "2025-03-09T00:00:00Z", 1, 0),      // the alliance id is a text: no alliance
              }));
}

TEST(KillGroups, KillmailsBeforeTheCutoffOrWithoutATextTimeDoNotCount) {
    // Times are compared as text, which matches the order in time as long as they share this
    // format. The number 1740787200 is therefore skipped and not converted.
    const auto mails = killmails(R"([
      {"killmail_time": "2025-02-28T23:59:59Z", "attackers": [{"corporation_id": 98000001}]},
      {"killmail_time": "2025-03-01T00:00:00Z", "attackers": [{"corporation_id": 98000002}]},
      {"killmail_time": "2025-03-01", "attackers": [{"corporation_id": 98000003}]},
      {"killmail_time": 1740787200, "attackers": [{"corporation_id": 98000004}]},
      {"attackers": [{"corporation_id": 98000005}]},
      {"killmail_time": "2025-03-02T00:00:00Z", "attackers": {"corporation_id": 98000006},
       "victim": [{"corporation_id": 98000007}]},
      "not a killmail"
    ])");
    EXPECT_EQ(killmail_groups(mails, "2025-03-01T00:00:00Z", kAstrahus),
              (std::vector<KillGroup>{corporation(98000002, "2025-03-01T00:00:00Z", 1, 0)}))
        << "equal to the cutoff counts; a proper prefix of it is less; attackers that are no array and a victim "
           "that is no object count nothing";
    // This is the time of the killmail whose parties were malformed: it adds to no group but still
    // has a valid time.
    EXPECT_EQ(latest_killmail_time(mails), "2025-03-02T00:00:00Z");
    // A number and an absent time both leave nothing to report, so the result is empty.
    EXPECT_EQ(latest_killmail_time(killmails(R"([{"killmail_time": 5}, {}])")), std::nullopt);
    EXPECT_EQ(latest_killmail_time({}), std::nullopt);
}

TEST(KillGroups, StructureLossesRankFirstThenTheMostRecentThenTheFirstMet) {
    const auto mails = killmails(R"([
      {"killmail_time": "2025-03-05T00:00:00Z", "victim": {"corporation_id": 98000010, "ship_type_id": 35832}},
      {"killmail_time": "2025-03-02T00:00:00Z", "attackers": [{"alliance_id": 99000020}]},
      {"killmail_time": "2025-03-02T00:00:00Z", "attackers": [{"alliance_id": 99000030}]},
      {"killmail_time": "2025-03-03T00:00:00Z", "attackers": [{"alliance_id": 99000040}]}
    ])");
    // The nine entries are identical yet count as nine kills. A party is counted once within a
    // killmail, but equal killmails are not merged.
    std::vector<json::value> nine;
    for (int i = 0; i < 9; ++i)
        nine.push_back(json::parse(R"({"killmail_time": "2025-03-20T00:00:00Z", "attackers": [{"alliance_id": 99000050}]})"));
    // The nine go after the others, so their alliance is met last and can reach second place by
    // its score alone.
    std::vector<json::value> all = mails;
    all.insert(all.end(), nine.begin(), nine.end());

    const auto groups = killmail_groups(all, "2025-03-01T00:00:00Z", kAstrahus);
    std::vector<int64_t> order;
    for (const KillGroup& g : groups) order.push_back(g.id);
    // After the first two, three alliances have one kill each: 99000040 is a day newer, while
    // 99000020 and 99000030 share a time and stay in input order.
    EXPECT_EQ(order, (std::vector<int64_t>{98000010, 99000050, 99000040, 99000020, 99000030}))
        << "one structure loss (10) over nine kills (9); equal scores newest first, then as met";

    // The same loss now weighs as one, so the nine kills move to the front.
    EXPECT_EQ(killmail_groups(all, "2025-03-01T00:00:00Z", nullptr).front().id, 99000050)
        << "without a structure test a structure is a plain loss";
}

}  // namespace
}  // namespace vantrel::domain::wormhole

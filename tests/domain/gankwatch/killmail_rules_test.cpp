/*
 * Checks how raw killmail JSON is sorted into ganks, fights and CONCORD kills, and how records are
 * read from it. Two builders produce the accepted shapes, with the killmail under "esi" or at the
 * top level, and the tests vary labels, attackers and victim inside them. The input comes from
 * outside, so wrong types, missing members and numbers out of range must give an empty result or
 * 0. The later tests cover the wait between requests, the NPC corporation range and the route
 * built from an id and a hash.
 */
#include "domain/gankwatch/killmail_rules.hpp"

#include <boost/json/parse.hpp>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vantrel::domain {
namespace {

namespace json = boost::json;

constexpr std::string_view kVictim = R"({"character_id":95000001,"corporation_id":98000001,"alliance_id":99000001})";
// Has no character_id, so it counts as no pilot.
constexpr std::string_view kNpcs = R"([{"corporation_id":1000080,"faction_id":500001,"ship_type_id":3}])";
// Corporation 1000125 without a character id is what marks these attackers as CONCORD.
constexpr std::string_view kConcordShips =
    R"([{"corporation_id":1000125,"ship_type_id":3885},{"corporation_id":1000125,"ship_type_id":3885}])";

// The status is pasted in as raw JSON, so a case can pass -5, -5.0 or a quoted text. The second
// pilot stays at -1.0, never an outlaw, which leaves the first to decide the case.
std::string pilot_at(std::string_view security) {
    return fmt::format(R"([{{"character_id":90000001,"corporation_id":98000002,"security_status":{}}},)"
                       R"({{"character_id":90000002,"corporation_id":98000002,"security_status":-1.0}}])",
                       security);
}

// zKillboard's form: the game's killmail under "esi", labels and value under "zkb".
json::value zkill_form(std::string_view labels, std::string_view attackers, std::string_view victim = kVictim) {
    // The braces of the JSON are doubled for fmt. The arguments follow the template's order,
    // attackers, victim and labels, not that of the parameters.
    return json::parse(fmt::format(
        R"({{"esi":{{"killmail_id":101,"killmail_time":"2025-03-01T12:00:00Z","solar_system_id":30002187,)"
        R"("attackers":{},"victim":{}}},"zkb":{{"labels":{},"totalValue":2500000.5}}}})",
        attackers, victim, labels));
}

// ESI's form, members at the top level; `zkb` may stand beside them.
json::value esi_form(std::string_view attackers, std::string_view zkb = "") {
    // A zkb text brings its own comma; without one the member is missing altogether, not empty.
    return json::parse(fmt::format(
        R"({{"killmail_id":202,"killmail_time":"2025-03-01T13:00:00Z","solar_system_id":30002188,)"
        R"("attackers":{},"victim":{}{}}})",
        attackers, kVictim, zkb.empty() ? "" : fmt::format(R"(,"zkb":{})", zkb)));
}

TEST(KillmailRules, ClassifiesEveryKindOfKill) {
    struct Case {
        std::string name;
        json::value killmail;
        bool gank, fight, concorded;
    };
    const std::string highsec_pvp = R"(["loc:highsec","pvp"])";
    // A gank needs the label "ganked", or "loc:highsec" with an attacking pilot at -5.0 or lower.
    // A fight needs "pvp" and at least one pilot, and must not be a gank: at -4.99 the kill is a
    // fight, at -5.0 a gank. A status given as text is no status, so that pilot is no outlaw but
    // still makes a fight. CONCORD kills need no label, as the plain ESI case shows, but do need a
    // victim with a pilot.
    const Case cases[] = {
        {"ganked label, NPCs only", zkill_form(R"(["ganked"])", kNpcs), true, false, false},
        {"highsec, best outlaw at -4.99", zkill_form(highsec_pvp, pilot_at("-4.99")), false, true, false},
        {"highsec, outlaw at exactly -5.0", zkill_form(highsec_pvp, pilot_at("-5.0")), true, false, false},
        {"highsec, outlaw as the integer -5", zkill_form(highsec_pvp, pilot_at("-5")), true, false, false},
        {"highsec, positive integer status", zkill_form(highsec_pvp, pilot_at("5")), false, true, false},
        {"highsec, status as text", zkill_form(highsec_pvp, pilot_at(R"("-9.0")")), false, true, false},
        {"highsec, outlaw without a character id",
         zkill_form(highsec_pvp, R"([{"corporation_id":98000002,"security_status":-9.0}])"), false, false, false},
        {"highsec, outlaw with character id 0",
         zkill_form(highsec_pvp, R"([{"character_id":0,"security_status":-9.0}])"), false, false, false},
        {"outlaws outside highsec", zkill_form(R"(["loc:lowsec","pvp"])", pilot_at("-10.0")), false, true, false},
        {"outlaws, no labels at all", zkill_form("[]", pilot_at("-10.0")), false, false, false},
        {"labels that aren't texts are skipped", zkill_form(R"([7,"ganked"])", kNpcs), true, false, false},
        {"labels compare with case", zkill_form(R"(["Ganked","PVP"])", pilot_at("-10.0")), false, false, false},
        {"pvp with NPC attackers only", zkill_form(R"(["pvp"])", kNpcs), false, false, false},
        {"CONCORD kill, two CONCORD ships", zkill_form(R"(["loc:highsec"])", kConcordShips), false, false, true},
        {"CONCORD kill without a victim",
         json::parse(R"({"esi":{"killmail_id":5,"killmail_time":"2025-03-01T12:00:00Z","attackers":)" +
                     std::string(kConcordShips) + "}}"),
         false, false, false},
        {"CONCORD kill of a victim without a pilot", zkill_form("[]", kConcordShips, R"({"corporation_id":98000001})"),
         false, false, false},
        {"plain ESI killmail, outlaws", esi_form(pilot_at("-10.0")), false, false, false},
        {"plain ESI killmail, CONCORD", esi_form(kConcordShips), false, false, true},
        {"ESI killmail with zkb beside it", esi_form(pilot_at("-10.0"), R"({"labels":["loc:highsec"]})"), true,
         false, false},
    };
    // Putting all three questions to each killmail also catches one that lands in two groups.
    for (const Case& c : cases) {
        EXPECT_EQ(is_gank(c.killmail), c.gank) << c.name;
        EXPECT_EQ(read_fight(c.killmail).has_value(), c.fight) << c.name;
        EXPECT_EQ(read_concorded(c.killmail).has_value(), c.concorded) << c.name;
    }

    // A value that never comes from text still never qualifies.
    json::value nan = zkill_form(highsec_pvp, pilot_at("-10.0"));
    // JSON text can't express NaN, so it is set on the parsed value, for both attackers. NaN <=
    // -5.0 is false, but a test written as not greater than -5.0 would let it through.
    for (auto& a : nan.at_pointer("/esi/attackers").as_array()) a.as_object()["security_status"] = std::nan("");
    EXPECT_FALSE(is_gank(nan));
}

TEST(KillmailRules, ReadsTheRecordsOfBothShapes) {
    const auto ganked = read_gank_kill(zkill_form(R"(["ganked"])", kNpcs));
    ASSERT_TRUE(ganked);
    // The NPC attacker isn't a pilot, so the list is empty, yet the kill is still read.
    EXPECT_EQ(*ganked, (GankKill{101, "2025-03-01T12:00:00Z", 30002187, 2500000.5, {}}));

    const auto top = read_gank_kill(esi_form(pilot_at("-10.0"), R"({"totalValue":15000000})"));
    ASSERT_TRUE(top);
    // The integer totalValue arrives as a double, and the members are found at the top level.
    EXPECT_EQ(*top, (GankKill{202, "2025-03-01T13:00:00Z", 30002188, 15000000.0,
                              {{90000001, 98000002, 0}, {90000002, 98000002, 0}}}));
    // This kill has no zkb member, which gives a value of 0. It is no gank either: read_gank_kill
    // reads the record and leaves that question to is_gank.
    EXPECT_EQ(read_gank_kill(esi_form(kNpcs))->total_value, 0.0);

    const auto fight = read_fight(zkill_form(R"(["pvp"])", pilot_at("-1.0")));
    ASSERT_TRUE(fight);
    EXPECT_EQ(*fight, (Fight{101, "2025-03-01T12:00:00Z", 30002187, {90000001, 90000002}}));

    const auto concorded = read_concorded(zkill_form("[]", kConcordShips));
    ASSERT_TRUE(concorded);
    // The last three numbers are the victim's pilot, corporation and alliance; the attackers
    // aren't kept.
    EXPECT_EQ(*concorded, (Concorded{101, "2025-03-01T12:00:00Z", 30002187, 95000001, 98000001, 99000001}));

    // The pilot filter keeps killmail order and reads missing groups as 0.
    const auto pilots = json::parse(
        R"([{"character_id":3,"alliance_id":99000009},{"corporation_id":5},{"character_id":-4},)"
        R"({"character_id":1.0},{"character_id":7,"corporation_id":18446744073709551616}])");
    // Dropped are the entry without a pilot, the negative id and 1.0, which is a double and not an
    // integer. Pilot 7 stays, but his corporation is 2^64, too large for a 64-bit integer, so it
    // reads as 0.
    EXPECT_EQ(read_attackers(pilots.as_array()), (std::vector<Attacker>{{3, 0, 99000009}, {7, 0, 0}}));
}

TEST(KillmailRules, AKillWithoutAnIdOrATimeTextYieldsNothing) {
    // In turn: no id, an id of 0, an id stored as a double, 2^63, which is one more than int64_t
    // can hold, and a time given as a number.
    const std::string tails[] = {
        R"("killmail_time":"2025-03-01T12:00:00Z")",
        R"("killmail_id":0,"killmail_time":"2025-03-01T12:00:00Z")",
        R"("killmail_id":101.0,"killmail_time":"2025-03-01T12:00:00Z")",
        R"("killmail_id":9223372036854775808,"killmail_time":"2025-03-01T12:00:00Z")",
        R"("killmail_id":101,"killmail_time":1740830400)",
    };
    for (const std::string& tail : tails) {
        // The labels, the CONCORD attackers and the full victim are good in themselves, so for a
        // gank or a CONCORD kill the id or time is what prevents a record.
        const auto km = json::parse(fmt::format(R"({{"esi":{{{},"attackers":{},"victim":{}}},)"
                                                R"("zkb":{{"labels":["ganked","pvp"]}}}})",
                                                tail, kConcordShips, kVictim));
        EXPECT_FALSE(read_gank_kill(km)) << tail;
        EXPECT_FALSE(read_fight(km)) << tail;
        EXPECT_FALSE(read_concorded(km)) << tail;
    }
}

TEST(KillmailRules, BackoffDoublesToItsCapAndAHintOnlyLengthens) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double previous, first, cap;
        bool has_hint;
        double hint, want;
    };
    // The wait is first when previous is 0, otherwise twice previous up to cap: 600 gives 1200,
    // cut to 900. A hint can raise it past cap, but not past 86400, as 200000 shows. A hint of 100
    // against 900 changes nothing, and zero, negative, infinite and NaN hints are ignored, as is
    // 500 when has_hint is false.
    const Case cases[] = {
        {0, 30, 900, false, 0, 30},        {30, 30, 900, false, 0, 60},      {600, 30, 900, false, 0, 900},
        {900, 30, 900, false, 0, 900},     {60, 60, 3600, true, 120, 120},   {0, 60, 3600, true, 200000, 86400},
        {480, 30, 900, true, 100, 900},    {0, 60, 3600, true, 0, 60},       {0, 60, 3600, true, -5, 60},
        {0, 60, 3600, true, inf, 60},      {0, 60, 3600, true, std::nan(""), 60},
        {0, 60, 3600, false, 500, 60},
    };
    for (const Case& c : cases)
        EXPECT_EQ(next_backoff(c.previous, c.first, c.cap, c.has_hint, c.hint), c.want)
            << c.previous << " " << c.hint;
}

TEST(KillmailRules, NpcCorporationsAreTheMillionRange) {
    // Both ends of the range belong to it, and the next loop takes the nearest number on either
    // side.
    for (int64_t id : {1000000, 1000125, 1999999}) EXPECT_TRUE(is_npc_corporation(id)) << id;
    for (int64_t id : {0, 999999, 2000000, 98000001}) EXPECT_FALSE(is_npc_corporation(id)) << id;
}

TEST(KillmailRules, AKillmailRouteNeedsAnIdAndAHexHash) {
    const std::string hash = "4c9a0e1bd7f2a53e8b6d0c91f4e27a3b5d8c6e10";
    struct Case {
        std::string entry;
        std::optional<std::string> want;
    };
    // The hash becomes part of a path, so it may hold nothing but hex digits, in either case: a
    // slash, dots or a question mark would change which route is asked for. Its length isn't
    // fixed, as eight digits pass, but it can't be empty. The id must be a positive integer, so
    // 12.0 fails. The hash counts only under "zkb", and an entry that isn't an object gives no
    // route.
    const Case cases[] = {
        {R"({"killmail_id":123,"zkb":{"hash":")" + hash + R"("}})", "/killmails/123/" + hash},
        {R"({"killmail_id":123,"zkb":{"hash":"ABCdef09"}})", "/killmails/123/ABCdef09"},
        {R"({"killmail_id":123,"zkb":{"hash":""}})", std::nullopt},
        {R"({"killmail_id":123,"zkb":{"hash":"../../characters/1"}})", std::nullopt},
        {R"({"killmail_id":123,"zkb":{"hash":"abc/def"}})", std::nullopt},
        {R"({"killmail_id":123,"zkb":{"hash":"abc?page=2"}})", std::nullopt},
        {R"({"killmail_id":123,"zkb":{"hash":"abcg"}})", std::nullopt},
        {R"({"killmail_id":123,"zkb":{"hash":" abc"}})", std::nullopt},
        {R"({"killmail_id":123,"zkb":{"hash":12}})", std::nullopt},
        {R"({"killmail_id":123,"hash":"abc"})", std::nullopt},
        {R"({"killmail_id":0,"zkb":{"hash":"abc"}})", std::nullopt},
        {R"({"killmail_id":-5,"zkb":{"hash":"abc"}})", std::nullopt},
        {R"({"killmail_id":12.0,"zkb":{"hash":"abc"}})", std::nullopt},
        {R"({"zkb":{"hash":"abc"}})", std::nullopt},
        {R"([123])", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(killmail_route(json::parse(c.entry)), c.want) << c.entry;
}

}  // namespace
}  // namespace vantrel::domain

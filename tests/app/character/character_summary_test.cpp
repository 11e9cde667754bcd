/*
 * Checks how a pilot's summary is built, cached and turned into a queue status, with a fake ESI
 * answering the requests and a page clock that moves only when a test advances it. Each test
 * stores its pilots with save_pilots before it asks for a summary, because a pilot missing from
 * the stored list is refused. The tables of cases swap the reply of one route in an otherwise full
 * pilot, so a changed field points to that route. build_character_summary is used where only the
 * content matters, and character_summary_cached where the stored entry matters, since
 * queue_status_text reads nothing else. The fake's request log serves as a second result: it shows
 * which reads were made, in what order and how often.
 */
#include "app/character/character_summary.hpp"

#include "core/esi/esi_error.hpp"
#include "core/esi/esi_pilot.hpp"
#include "core/esi/request_tracker.hpp"
#include "core/storage/character_store.hpp"
#include "tests/app/character/summary_fixture.hpp"

#include <boost/json/parse.hpp>

#include <atomic>
#include <chrono>
#include <functional>
#include <limits>
#include <thread>

namespace vantrel::app {
namespace {

namespace json = boost::json;
using test::FakeReply;

// The suffix brings its own slash, so an empty one names the pilot's bare route: for 90000001, ""
// gives /characters/90000001 and "/wallet" gives /characters/90000001/wallet.
std::string route(int64_t id, std::string_view suffix) { return fmt::format("/characters/{}{}", id, suffix); }

// ESI's own error sentence for a failed route, as the summary lists it.
std::string route_error(std::string_view sentence, int status, int64_t id, std::string_view suffix,
                        std::string_view detail = "no") {
    // A 403 on the wallet of 90000001 with the default detail reads: sentence [403
    // /characters/90000001/wallet: no]. The whole string is compared, so status, route and ESI's
    // own detail must all reach the pilot.
    return fmt::format("{} [{} {}: {}]", sentence, status, route(id, suffix), detail);
}

// Gives one inner list per POST, in the order the requests came, with the ids in the order of the
// body. Comparing the result therefore checks the grouping and the sequence of the lookups
// together. A body that is no JSON array throws and fails the test.
std::vector<std::vector<int64_t>> name_batches(const test::HttpFake& esi) {
    std::vector<std::vector<int64_t>> out;
    for (const auto& r : esi.requests_to("POST", "/universe/names")) {
        std::vector<int64_t> ids;
        const json::value body = json::parse(r.body);
        for (const auto& v : body.as_array()) ids.push_back(v.to_number<int64_t>());
        out.push_back(std::move(ids));
    }
    return out;
}

class CharacterSummaryTest : public SummaryFixture {};

TEST_F(CharacterSummaryTest, AFullPilotIsReadRouteByRouteWithNamesInBatches) {
    add_pilot(kAna, "Ana Pilot", "Main", "hauler");
    save_pilots();
    // Read once and used for both the served dates and the expected ones. The clock stands still
    // during the build, so fetched_at can be compared exactly.
    const double now = page.now();
    test::serve_pilot(esi, test::full_pilot(kAna, now));

    auto s = build_character_summary(kAna);
    ASSERT_TRUE(s) << s.error().text;
    EXPECT_EQ(s->name, "Ana Pilot");
    EXPECT_EQ(s->account, "Main");
    EXPECT_EQ(s->role, "hauler");
    EXPECT_EQ(s->fetched_at, now);
    EXPECT_EQ(s->corporation, "Ana Holdings");
    EXPECT_EQ(s->alliance, "Ana Alliance");
    EXPECT_TRUE(s->online);
    EXPECT_EQ(s->wallet, 1234567890.0);
    EXPECT_EQ(s->solar_system_id, test::kJitaSystem);
    EXPECT_EQ(s->system, "Jita");
    EXPECT_EQ(s->location, "Jita IV - Moon 4 - Caldari Navy Assembly Plant");
    EXPECT_EQ(s->ship, "Rifter (Ana's Rifter)");
    EXPECT_EQ(s->unread_mail, 12);
    EXPECT_EQ(s->total_sp, 45000000);
    EXPECT_EQ(s->unallocated_sp, 1234567);
    // The lines are sorted by name, not by id or by the order of the reply. A skill that ESI can't
    // name shows its number instead, and digits sort before letters, so 99999999 comes first.
    EXPECT_EQ(s->skills, (std::vector<SkillLine>{{"99999999", 1, 250},
                                                 {"Gunnery", 4, 45255},
                                                 {"Power Grid Management", 5, 181020},
                                                 {"Spaceship Command", 3, 8000}}));
    // The levels are keyed by id, so the skill without a name has its place here like the others.
    EXPECT_EQ(s->skill_levels, (std::map<int64_t, int32_t>{{3300, 4}, {3327, 3}, {3413, 5}, {test::kUnknownId, 1}}));
    // The attributes come in a fixed order that is not alphabetical, and the comparison includes
    // that order.
    EXPECT_EQ(s->attributes, (std::vector<AttributeLine>{
                                 {"intelligence", 20}, {"perception", 24}, {"charisma", 19}, {"willpower", 20}, {"memory", 20}}));
    EXPECT_EQ(s->bonus_remaps, 1);

    // The finished entry is gone; training runs at (256000 - 50000) SP over each entry's hours.
    std::vector<QueueItem> queue;
    // The entry in training began an hour ago. The ten finish dates lie 180 s apart and end at now
    // + 1824, so the first is now + 1824 - 9 * 180 = now + 204.
    double start = now - 3600;
    for (int i = 1; i <= 10; ++i) {
        const double finish = now + 1824 - (10 - i) * 180;
        // Each entry starts where the one before it finished. The first lasts 3600 + 204 = 3804 s,
        // about 194,953 SP an hour; the others last 180 s, which is 0.05 h, so 206000 / 0.05 =
        // 4,120,000. Levels follow 1 + i % 5, giving 2 for the first entry and 1 for the fifth.
        queue.push_back({i % 2 ? "Drones" : "Gunnery", test::esi_time(finish), 1 + i % 5, 206000.0 / ((finish - start) / 3600.0)});
        start = finish;
    }
    // An entry without dates stays in the queue with an empty finish and no rate. It doesn't make
    // the queue paused, because the ten entries before it have dates.
    queue.push_back({"Spaceship Command", "", 4, std::nullopt});
    EXPECT_EQ(s->queue, queue);
    EXPECT_EQ(queue[1].sp_per_hour, 4'120'000.0);
    EXPECT_FALSE(s->queue_paused);
    // The last finish is 1824 s away, and 1824 / 60 = 30.4. The notice below shows the same figure
    // as whole minutes, 30.
    EXPECT_DOUBLE_EQ(s->queue_minutes_left, 30.4);

    EXPECT_EQ(s->home_location_id, test::kJitaStation);
    EXPECT_EQ(s->home, "Jita IV - Moon 4 - Caldari Navy Assembly Plant");
    // A clone's own name follows its place in brackets. The second clone has neither a name nor
    // implants, so its line is the bare place and an empty text.
    EXPECT_EQ(s->jump_clones,
              (std::vector<JumpCloneLine>{{"Structure (no docking access) (Null)", "Ocular Filter - Basic, Memory Augmentation - Basic"},
                                          {"Amarr VIII (Oris) - Emperor Family Academy", ""}}));
    EXPECT_EQ(s->implants, (std::vector<std::string>{"Ocular Filter - Basic", "Memory Augmentation - Basic", "99999999"}));
    EXPECT_TRUE(s->errors.empty());
    // The list is compared as a whole, so the order is part of the rule: the queue first, then
    // unallocated SP, mail and remaps.
    EXPECT_EQ(s->notices, (std::vector<SummaryNotice>{{"warn", "Skill queue runs out in 30 minutes."},
                                                      {"warn", "1,234,567 unallocated SP."},
                                                      {"info", "12 unread mail."},
                                                      {"info", "1 attribute remap available."}}));

    // One read per route, in order; names in one batch per group (ESI's 404 for
    // the unknown id splits a batch), single ones for places and the ship, and
    // nothing asked again that the static cache learnt.
    std::vector<std::string> reads;
    // Keeps only the pilot's own routes; lookups of names, systems and structures share the same
    // log and would break up the sequence.
    for (const auto& r : esi.requests())
        if (r.method == "GET" && r.path.starts_with("/characters/")) reads.push_back(r.path);
    std::vector<std::string> want_reads;
    for (std::string_view suffix : test::kSummaryRoutes) want_reads.push_back(route(kAna, suffix));
    EXPECT_EQ(reads, want_reads);
    // The batch of four skills holds an unknown id and is refused, so it is halved: {3300, 3327}
    // succeeds, {3413, unknown} is refused and splits into single ids. Of the queue's three skills
    // only 3436 is still unnamed by then. The unknown id is asked for once more for the implants,
    // because a failed lookup isn't remembered as an answer, while the station that is also the
    // home is asked for once.
    EXPECT_EQ(name_batches(esi), (std::vector<std::vector<int64_t>>{
                                     {98000001, 99000001},
                                     {test::kJitaStation},
                                     {587},
                                     {3300, 3327, 3413, test::kUnknownId},
                                     {3300, 3327},
                                     {3413, test::kUnknownId},
                                     {3413},
                                     {test::kUnknownId},
                                     {3436},
                                     {9899, 9941},
                                     {60008494},
                                     {test::kUnknownId},
                                 }));
    EXPECT_EQ(esi.count("GET", fmt::format("/universe/systems/{}", test::kJitaSystem)), 1u);
    EXPECT_EQ(esi.count("GET", fmt::format("/universe/structures/{}", test::kLockedStructure)), 1u);
}

TEST_F(CharacterSummaryTest, EveryRouteFailingLeavesThePilotAndOneNoticePerRoute) {
    add_pilot(kAna, "Ana Pilot", "", "");
    save_pilots();
    test::serve_pilot(esi, test::failing_pilot(kAna, 403));

    auto s = build_character_summary(kAna);
    ASSERT_TRUE(s) << s.error().text;
    EXPECT_EQ(s->name, "Ana Pilot");
    // An empty account is shown as "Unassigned", while an empty role stays empty.
    EXPECT_EQ(s->account, "Unassigned");
    EXPECT_EQ(s->role, "");
    std::vector<std::string> errors;
    std::vector<SummaryNotice> notices;
    // Errors follow the order of the routes, and each one appears again as a "bad" notice with the
    // same text.
    for (std::string_view suffix : test::kSummaryRoutes) {
        errors.push_back(route_error(core::kEsiForbiddenText, 403, kAna, suffix));
        notices.push_back({"bad", errors.back()});
    }
    EXPECT_EQ(s->errors, errors);
    EXPECT_EQ(s->notices, notices) << "no \"Skill queue is empty.\" when the queue could not be read";
    EXPECT_FALSE(s->wallet);
    EXPECT_FALSE(s->unread_mail);
    EXPECT_TRUE(s->queue.empty());
    // Without a single reply there are no ids to look up, so no name request may go out.
    EXPECT_TRUE(esi.requests_to("POST", "/universe/names").empty());
}

TEST_F(CharacterSummaryTest, OneFailedRouteCostsOnlyWhatItCarries) {
    add_pilot(kAna, "Ana Pilot");
    save_pilots();
    // reads counts requests, repeats included. The 503 row is therefore 11 + 3 = 14, while a 403
    // is taken as final and leaves the count at 11.
    struct Case {
        std::string suffix;
        FakeReply reply;
        std::vector<std::string> errors;
        size_t reads;   // of the eleven routes
        std::function<void(const CharacterSummary&)> check;
    };
    const std::string locked_system = fmt::format(R"({{"solar_system_id":{},"structure_id":{}}})", test::kBrokenSystem,
                                                  test::kLockedStructure);
    const Case cases[] = {
        {"/wallet", test::esi_error(403, "token not valid for scope"),
         {route_error(core::kEsiForbiddenText, 403, kAna, "/wallet", "token not valid for scope")}, 11,
         [](const CharacterSummary& s) { EXPECT_FALSE(s.wallet); }},
        // Asked again three times by the engine (the fake clock makes its pauses instant), then given up.
        {"/mail/labels", test::esi_error(503, "down"),
         {route_error(core::kEsiServerProblemText, 503, kAna, "/mail/labels", "down")}, 14,
         [](const CharacterSummary& s) { EXPECT_FALSE(s.unread_mail); }},
        {"/skillqueue", test::esi_error(403, "no"), {route_error(core::kEsiForbiddenText, 403, kAna, "/skillqueue")}, 11,
         [](const CharacterSummary& s) {
             EXPECT_TRUE(s.queue.empty());
             // The unallocated SP notice standing first proves that no queue notice came before
             // it: a queue that could not be read must not be reported as empty.
             EXPECT_EQ(s.notices.front(), (SummaryNotice{"warn", "1,234,567 unallocated SP."}));
         }},
        // The system's name failing is no error; the structure that refuses the pilot still shows.
        {"/location", FakeReply::json(200, locked_system), {}, 11,
         [](const CharacterSummary& s) {
             EXPECT_EQ(s.solar_system_id, test::kBrokenSystem);
             EXPECT_EQ(s.system, "");
             EXPECT_EQ(s.location, "Structure (no docking access)");
         }},
    };
    for (const auto& c : cases) {
        // The log is emptied before each row, or the reads of earlier rows would add to the count
        // checked below.
        esi.clear_log();
        serve_ana_with(c.suffix, c.reply);
        auto s = build_character_summary(kAna);
        ASSERT_TRUE(s) << c.suffix;
        EXPECT_EQ(s->errors, c.errors) << c.suffix;
        // Errors are put after all other notices, so the failed route's notice is the last one. No
        // row has more than one error, which is why looking at the back is enough.
        for (const auto& e : c.errors) EXPECT_EQ(s->notices.back(), (SummaryNotice{"bad", e})) << c.suffix;
        EXPECT_EQ(summary_reads(kAna), c.reads) << c.suffix;
        // No row touches the ship's route, so this shows that the rest of the pilot is still read
        // after a failure.
        EXPECT_EQ(s->ship, "Rifter (Ana's Rifter)") << c.suffix;
        c.check(*s);
    }
}

// A 200 reply with a member missing or of the wrong type is no error. The member falls back to
// empty, zero or no value, the other members are still read, and errors stays empty for every row.
TEST_F(CharacterSummaryTest, MembersAreReadByTheirOwnRules) {
    add_pilot(kAna, "Ana Pilot");
    save_pilots();
    struct Case {
        std::string suffix, body;
        std::function<void(const CharacterSummary&)> check;
    };
    // The wallet takes any JSON number. 18446744073709551615 is beyond a signed 64-bit integer and
    // still arrives as a double, but a number in quotes or inside an object gives no balance,
    // which is different from a balance of 0.
    const Case cases[] = {
        {"/wallet", "1234.5", [](const CharacterSummary& s) { EXPECT_EQ(s.wallet, 1234.5); }},
        {"/wallet", "18446744073709551615", [](const CharacterSummary& s) { EXPECT_EQ(s.wallet, 18446744073709551615.0); }},
        {"/wallet", R"("1234")", [](const CharacterSummary& s) { EXPECT_FALSE(s.wallet); }},
        {"/wallet", R"({"balance":5})", [](const CharacterSummary& s) { EXPECT_FALSE(s.wallet); }},
        {"", R"({"corporation_id":98000001})",
         [](const CharacterSummary& s) {
             EXPECT_EQ(s.corporation, "Ana Holdings");
             EXPECT_EQ(s.alliance, "");
         }},
        {"", R"({"corporation_id":5,"alliance_id":"99000001"})",
         [](const CharacterSummary& s) {
             EXPECT_EQ(s.corporation, "");   // ESI can't name it
             // An id in quotes is no integer and isn't taken as one, although the full pilot shows
             // that 99000001 has a name.
             EXPECT_EQ(s.alliance, "");
         }},
        {"/online", R"({"online":"yes"})", [](const CharacterSummary& s) { EXPECT_FALSE(s.online); }},
        // A station id that is no 64-bit integer gives way to the structure id.
        {"/location", R"({"solar_system_id":30000142,"station_id":60003760.0,"structure_id":60008494})",
         [](const CharacterSummary& s) { EXPECT_EQ(s.location, "Amarr VIII (Oris) - Emperor Family Academy"); }},
        {"/location", R"({"solar_system_id":30000142,"station_id":18446744073709551615,"structure_id":2004})",
         [](const CharacterSummary& s) { EXPECT_EQ(s.location, "Asset safety"); }},
        {"/location", R"({"solar_system_id":30000142})",
         [](const CharacterSummary& s) {
             // The system doesn't depend on the place: with neither a station nor a structure id
             // the system is still named and only the location is empty.
             EXPECT_EQ(s.system, "Jita");
             EXPECT_EQ(s.location, "");
         }},
        {"/ship", R"({"ship_type_id":587,"ship_name":""})", [](const CharacterSummary& s) { EXPECT_EQ(s.ship, "Rifter"); }},
        {"/ship", R"({"ship_type_id":5,"ship_name":"Plain Name"})",
         [](const CharacterSummary& s) { EXPECT_EQ(s.ship, " (Plain Name)"); }},
        {"/mail/labels", R"({"labels":[]})", [](const CharacterSummary& s) { EXPECT_EQ(s.unread_mail, 0); }},
        // Levels keep their low 32 bits; equal names keep ESI's order.
        {"/skills",
         R"({"skills":[{"skill_id":3300,"trained_skill_level":4294967301,"skillpoints_in_skill":2},)"
         R"({"skill_id":3300,"trained_skill_level":3,"skillpoints_in_skill":1},{"skill_id":3300.0}],"total_sp":1.5e7})",
         [](const CharacterSummary& s) {
             // 4294967301 is 2^32 + 5, so its low 32 bits give level 5. The id 3300.0 is a
             // fraction type in JSON and reads as 0, which has no name and is shown as "0"; its
             // missing level and points are 0 too.
             EXPECT_EQ(s.skills, (std::vector<SkillLine>{{"0", 0, 0}, {"Gunnery", 5, 2}, {"Gunnery", 3, 1}}));
             // Both entries for 3300 keep their line, but the map holds one level per id and the
             // later entry wins, so 3 replaces 5.
             EXPECT_EQ(s.skill_levels, (std::map<int64_t, int32_t>{{0, 0}, {3300, 3}}));
             // 1.5e7 is a whole number in value, but JSON parses it as a double, and the total
             // takes integers only.
             EXPECT_EQ(s.total_sp, 0);
         }},
        {"/skills", R"({"skills":{"3300":5},"total_sp":9})",
         [](const CharacterSummary& s) {
             // An object where an array belongs gives no skill lines, yet total_sp beside it is
             // still read.
             EXPECT_TRUE(s.skills.empty());
             EXPECT_EQ(s.total_sp, 9);
         }},
        {"/attributes", R"({"intelligence":-4294967276,"memory":"20","bonus_remaps":4294967298})",
         [](const CharacterSummary& s) {
             // -4294967276 is -2^32 + 20, so its low 32 bits are 20. The quoted "20" and the three
             // missing members read as 0, and all five lines are listed regardless.
             EXPECT_EQ(s.attributes, (std::vector<AttributeLine>{
                                         {"intelligence", 20}, {"perception", 0}, {"charisma", 0}, {"willpower", 0}, {"memory", 0}}));
             // 4294967298 is 2^32 + 2, which leaves 2, and the notice changes to the plural.
             EXPECT_EQ(s.bonus_remaps, 2);
             EXPECT_EQ(s.notices.back(), (SummaryNotice{"info", "2 attribute remaps available."}));
         }},
        {"/clones", R"({"jump_clones":[{"location_id":60003760,"implants":[9899,9899.0,"9941",9941],"name":" \u3000 "}]})",
         [](const CharacterSummary& s) {
             EXPECT_EQ(s.home_location_id, 0);
             EXPECT_EQ(s.home, "");
             // Of the four implants only the two plain integers count; 9899.0 and "9941" are
             // dropped without leaving a gap in the list. The clone's name is nothing but blanks,
             // counting the ideographic space U+3000, so no brackets follow the place.
             EXPECT_EQ(s.jump_clones, (std::vector<JumpCloneLine>{{"Jita IV - Moon 4 - Caldari Navy Assembly Plant",
                                                                   "Ocular Filter - Basic, Memory Augmentation - Basic"}}));
         }},
        {"/clones", R"({"home_location":{"location_id":2004},"jump_clones":{}})",
         [](const CharacterSummary& s) {
             EXPECT_EQ(s.home, "Asset safety");
             EXPECT_TRUE(s.jump_clones.empty());
         }},
        {"/implants", R"({"implants":[9899]})", [](const CharacterSummary& s) { EXPECT_TRUE(s.implants.empty()); }},
    };
    for (const auto& c : cases) {
        serve_ana_with(c.suffix, FakeReply::json(200, c.body));
        auto s = build_character_summary(kAna);
        ASSERT_TRUE(s) << c.suffix << " " << c.body;
        EXPECT_TRUE(s->errors.empty()) << c.suffix << " " << c.body;
        // Names the row for failures inside check, whose expectations carry no message of their
        // own. The lines above don't need it because they print the suffix and body themselves.
        SCOPED_TRACE(c.suffix + " " + c.body);
        c.check(*s);
    }
}

TEST_F(CharacterSummaryTest, TheQueueKeepsWhatIsStillToComeAndSaysWhenItRunsOut) {
    add_pilot(kAna, "Ana Pilot");
    save_pilots();
    const double now = page.now();
    // One queue entry: its skill, dates (none when empty) and the points around it.
    auto entry = [](std::string start, std::string finish, std::string points = R"("level_start_sp":1000,"level_end_sp":4600)") {
        // The default points leave 4600 - 1000 = 3600 SP to train, so an entry from an hour ago to
        // an hour ahead runs at 3600 / 2 = 1800 SP an hour.
        std::string e = R"({"skill_id":3300,"finished_level":2,)" + points;
        if (!start.empty()) e += R"(,"start_date":")" + start + "\"";
        if (!finish.empty()) e += R"(,"finish_date":")" + finish + "\"";
        return e + "}";
    };
    auto at = [&](double offset) { return test::esi_time(now + offset); };
    struct Case {
        std::string what, body;
        size_t kept;
        bool paused;
        double minutes;
        std::optional<SummaryNotice> notice;   // the queue's notice, first of all
        std::optional<double> first_rate;
    };
    // Empty means that nothing is left once finished entries are dropped; paused means that
    // entries are left and none of them has a date.
    const SummaryNotice empty{"bad", "Skill queue is empty."}, paused{"bad", "Skill queue is paused."};
    // An entry finishing exactly now counts as finished. The time left comes from the latest
    // finish, and 1440 minutes already gives no notice. The rate is the points to gain over the
    // entry's own hours: from 2800 it is (4600 - 2800) / 2 = 900, from the level's start 3600 / 2
    // = 1800. At the ends of 64 bits the difference is 2^64 - 1, too large for a signed integer,
    // so it must not be formed as one. Nothing to gain, or a start after the finish, gives no rate
    // at all.
    const Case cases[] = {
        {"empty", "[]", 0, false, 0, empty, {}},
        {"not an array", "{}", 0, false, 0, empty, {}},
        {"all finished", "[" + entry(at(-7200), at(-3600)) + "," + entry(at(-3600), at(0)) + "]", 0, false, 0, empty, {}},
        {"undated", "[" + entry("", "") + "," + entry("", "") + "]", 2, true, 0, paused, {}},
        {"finished ones don't count for the pause", "[" + entry(at(-7200), at(-3600)) + "," + entry("", "") + "]", 1, true,
         0, paused, {}},
        {"30.4 minutes", "[" + entry(at(-3600), at(1824)) + "]", 1, false, 30.4,
         SummaryNotice{"warn", "Skill queue runs out in 30 minutes."}, 3600 / (5424 / 3600.0)},
        {"the latest date counts, not the last entry",
         "[" + entry(at(-3600), at(5400)) + "," + entry(at(-3600), at(60)) + "]", 2, false, 90,
         SummaryNotice{"warn", "Skill queue runs out in 90 minutes."}, 3600 / 2.5},
        {"a day or more", "[" + entry(at(-3600), at(86400)) + "]", 1, false, 1440, std::nullopt, 3600 / 25.0},
        {"a date that can't be read is kept, and is no pause", "[" + entry("", "soon") + "]", 1, false, 0, std::nullopt, {}},
        {"training start before level start",
         "[" + entry(at(-3600), at(3600), R"("training_start_sp":2800,"level_start_sp":1000,"level_end_sp":4600)") + "]",
         1, false, 60, SummaryNotice{"warn", "Skill queue runs out in 60 minutes."}, 900},
        {"a fractional training start gives way to the level's",
         "[" + entry(at(-3600), at(3600), R"("training_start_sp":2800.0,"level_start_sp":1000,"level_end_sp":4600)") + "]",
         1, false, 60, SummaryNotice{"warn", "Skill queue runs out in 60 minutes."}, 1800},
        {"no points to gain", "[" + entry(at(-3600), at(3600), R"("level_start_sp":4600,"level_end_sp":4600)") + "]", 1,
         false, 60, SummaryNotice{"warn", "Skill queue runs out in 60 minutes."}, std::nullopt},
        {"points at the ends of 64 bits",
         "[" + entry(at(-3600), at(3600), R"("training_start_sp":-9223372036854775808,"level_end_sp":9223372036854775807)") +
             "]",
         1, false, 60, SummaryNotice{"warn", "Skill queue runs out in 60 minutes."}, 18446744073709551615.0 / 2},
        {"a start after the finish", "[" + entry(at(7200), at(3600)) + "]", 1, false, 60,
         SummaryNotice{"warn", "Skill queue runs out in 60 minutes."}, std::nullopt},
    };
    for (const auto& c : cases) {
        serve_ana_with("/skillqueue", FakeReply::json(200, c.body));
        // The clock doesn't move between rows, so without the reset the entry of the row before
        // would still be fresh and be returned here.
        reset_summary_cache_for_tests();
        // Goes through the cache because queue_status_text at the end of the loop reads the stored
        // entry.
        auto s = character_summary_cached(kAna);
        ASSERT_TRUE(s) << c.what;
        EXPECT_EQ(s->queue.size(), c.kept) << c.what;
        EXPECT_EQ(s->queue_paused, c.paused) << c.what;
        EXPECT_NEAR(s->queue_minutes_left, c.minutes, 1e-9) << c.what;
        // Rows without a queue notice still have others, such as the unallocated SP, so the first
        // notice counts only if its text starts with "Skill queue".
        const bool has_notice = !s->notices.empty() && s->notices.front().text.starts_with("Skill queue");
        EXPECT_EQ(has_notice ? std::optional(s->notices.front()) : std::nullopt, c.notice) << c.what;
        if (!s->queue.empty()) EXPECT_EQ(s->queue.front().sp_per_hour, c.first_rate) << c.what;
        // Paused is decided before empty, since a paused queue has 0 minutes left as well. A kept
        // entry with an unreadable date also has 0 minutes and shows "queue empty" here, although
        // it raises no notice.
        const std::string state = c.paused ? "queue paused" : c.minutes <= 0 ? "queue empty" : "";
        EXPECT_EQ(queue_status_text(kAna), (QueueStatus{"Jita", "Rifter (Ana's Rifter)", state})) << c.what;
    }
}

TEST_F(CharacterSummaryTest, NoSummaryWithoutAPilotOrAClient) {
    add_pilot(kAna, "Ana Pilot");
    add_pilot(90000002, "Ben Relogin").needs_relogin = true;
    core::Character& lapsed = add_pilot(90000003, "Cyd Lapsed");
    lapsed.access_token.clear();
    lapsed.expires_at = 0;
    // The records are changed before they are saved, so the stored pilots carry the relogin mark,
    // the missing token and the expiry of 0.
    save_pilots();
    test::HttpFake sso;
    sso.reply("POST", "/v2/oauth/token", test::esi_error(400, "invalid_grant"));
    // The lapsed pilot has no token, so a client needs a refresh first. Pointing the SSO address
    // at this fake, which refuses with invalid_grant, makes that refresh fail without leaving the
    // machine.
    env.home().set_env(std::string(core::kSsoBaseVar), sso.base_url());

    auto relogin = build_character_summary(90000002);
    // A pilot that needs a new login is a successful result with a name and one notice, not an
    // error, and ESI isn't asked at all.
    ASSERT_TRUE(relogin);
    EXPECT_EQ(relogin->name, "Ben Relogin");
    EXPECT_EQ(relogin->notices, (std::vector<SummaryNotice>{{"bad", "Login expired. Add the character again."}}));
    EXPECT_TRUE(esi.requests().empty());

    auto unknown = build_character_summary(12345);
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error().text, "That pilot is not logged in on this machine.");

    auto no_client = character_summary_cached(90000003);
    ASSERT_FALSE(no_client);
    // Asks for the client directly to get the expected error, so the test doesn't repeat the
    // wording. The check for a non-empty text below keeps two empty messages from passing as
    // equal.
    auto client = core::esi_client_for_character(90000003);
    ASSERT_FALSE(client);
    EXPECT_EQ(no_client.error().text, core::esi_error_text(client.error()));
    EXPECT_FALSE(no_client.error().text.empty());
    // The failed build stored nothing, so there is no entry to take a status from.
    EXPECT_EQ(queue_status_text(90000003), std::nullopt);
    EXPECT_TRUE(esi.requests().empty());

    // Comes last because it overwrites the pilots that the checks above rely on. The loader's own
    // error text has to come through unchanged.
    test::write_file(core::config()->characters_file, "{not json");
    auto unreadable = build_character_summary(kAna);
    ASSERT_FALSE(unreadable);
    EXPECT_EQ(unreadable.error().text, core::load_characters().error().text());
}

TEST_F(CharacterSummaryTest, TheCacheServesForUnder120SecondsUnlessThePageTracksItsReplies) {
    add_pilot(kAna, "Ana Pilot");
    save_pilots();
    test::serve_pilot(esi, test::full_pilot(kAna, page.now()));
    // With no entry stored there is no status. The count of 11 reads after the next call also
    // shows that this question didn't start a build.
    EXPECT_EQ(queue_status_text(kAna), std::nullopt);

    ASSERT_TRUE(character_summary_cached(kAna));
    EXPECT_EQ(summary_reads(kAna), 11u);
    // The two steps meet the limit from both sides: an age of 119.9 s is still served, and the
    // further 0.1 s makes it 120 s, which is too old.
    page.advance(119.9);
    auto cached = character_summary_cached(kAna);
    ASSERT_TRUE(cached);
    EXPECT_EQ(summary_reads(kAna), 11u) << "two calls within 120 s make one set of reads";
    EXPECT_EQ(cached->fetched_at, 1'700'000'000.0);
    page.advance(0.1);
    auto rebuilt = character_summary_cached(kAna);
    ASSERT_TRUE(rebuilt);
    EXPECT_EQ(summary_reads(kAna), 22u) << "a summary exactly 120 s old is rebuilt";
    EXPECT_EQ(rebuilt->fetched_at, 1'700'000'120.0);

    // Two modes with two calls each make four builds of 11 reads, so 22 becomes 66 although the
    // entry was fresh throughout. The scope ends with each pass, so the calls after the loop run
    // untracked and use the cache again.
    for (auto mode : {core::TrackMode::AllowStale, core::TrackMode::DemandFresh}) {
        core::TrackScope tracked(std::make_pair(std::make_shared<core::RequestTracker>(), mode));
        ASSERT_TRUE(character_summary_cached(kAna));
        ASSERT_TRUE(character_summary_cached(kAna));
    }
    EXPECT_EQ(summary_reads(kAna), 66u) << "with a tracker every call reads";
    page.advance(60);
    auto shared = character_summary_cached(kAna);
    ASSERT_TRUE(shared);
    EXPECT_EQ(summary_reads(kAna), 66u) << "the tracked builds refreshed the cache for everyone";
    EXPECT_EQ(shared->fetched_at, 1'700'000'120.0);

    // The entry is only 60 s old and would still be served, so the 11 further reads come from the
    // drop alone.
    summary_cache_drop(kAna);
    ASSERT_TRUE(character_summary_cached(kAna));
    EXPECT_EQ(summary_reads(kAna), 77u);

    // A failed build keeps the older entry, which the queue status still reads at any age.
    pilots.clear();
    save_pilots();
    page.advance(3600);
    auto gone = character_summary_cached(kAna);
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.error().text, "That pilot is not logged in on this machine.");
    // The state comes from the stored summary and isn't worked out again: the queue's last finish
    // has passed by now, yet the text is still empty rather than "queue empty".
    EXPECT_EQ(queue_status_text(kAna), (QueueStatus{"Jita", "Rifter (Ana's Rifter)", ""}));
}

TEST_F(CharacterSummaryTest, TwoBuildsAtOnceBothReadAndTheLaterInsertStays) {
    add_pilot(kAna, "Ana Pilot");
    save_pilots();
    test::PilotReplies p = test::full_pilot(kAna, page.now());
    const std::string identity = p.routes.at("").body;
    // The bare route is taken out of the ready replies because the handler below answers it and
    // has to control when the first build goes on.
    p.routes.erase("");
    test::serve_pilot(esi, p);
    // The replies go out in the order the wallet is asked for. The first build is held back, so
    // the second one gets 1 and the first gets 2, which tells the two summaries apart later.
    esi.reply_sequence("GET", route(kAna, "/wallet"), {FakeReply::json(200, "1"), FakeReply::json(200, "2")});
    // The first build waits in its first read until the second has finished.
    std::atomic<int> arrivals = 0;
    std::atomic<bool> release = false;
    esi.on("GET", route(kAna, ""), [&](const test::FakeRequest&) {
        // Only the first arrival waits; the second build passes straight through. The wait ends
        // after 2000 * 5 ms = 10 s at the latest, so a build that never gets released fails the
        // test instead of hanging it.
        if (arrivals++ == 0)
            for (int i = 0; i < 2000 && !release; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return FakeReply::json(200, identity);
    });

    // Holds a failure until the thread assigns it, so a build that never ran can't look like a
    // success. It is read only after join, which makes the thread's write visible here.
    Result<CharacterSummary> first = fail("not run");
    std::thread early([&] { first = character_summary_cached(kAna); });
    // The second build may start only once the first is inside its identity read; otherwise their
    // roles could swap and the wallet values with them.
    for (int i = 0; i < 2000 && arrivals == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(arrivals, 1);
    auto second = character_summary_cached(kAna);
    // Set only after the second build has returned, so the first one stores its summary last.
    release = true;
    early.join();

    ASSERT_TRUE(first && second);
    EXPECT_EQ(second->wallet, 1.0);
    EXPECT_EQ(first->wallet, 2.0);
    EXPECT_EQ(reads_of(kAna, "/wallet"), 2u) << "both read ESI";
    // This call is served from the cache, as the unchanged count of wallet reads shows, and so
    // reveals which of the two summaries was kept.
    auto kept = character_summary_cached(kAna);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->wallet, 2.0) << "the later insert stays";
    EXPECT_EQ(reads_of(kAna, "/wallet"), 2u);
}

}  // namespace
}  // namespace vantrel::app

/*
 * Checks how the restart state and the colony state are stored as JSON: which texts are accepted,
 * what exact text is written, and that saved states load unchanged. The reading tests put raw text
 * into a setting and compare both the plain load and the load for editing with the expected state,
 * where unreadable text stands for the empty state. The writing tests compare complete strings, so
 * member order and number format are part of the check.
 */
#include "app/planetary/pi_records.hpp"

#include "app/planetary/pi_state.hpp"
#include "base/json_text.hpp"
#include "tests/support/raw_settings.hpp"
#include "tests/support/temp_home.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace vantrel::app {
namespace {

using test::put_raw_setting;

// NaN is not equal to itself, so it appears only in tests that compare written text, never in
// states compared with ==.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Only the ids and the two stops vary. The name, planet and three extractors are fixed and match
// colony_text() below.
Colony colony(int64_t pilot_id, int64_t planet_id, std::optional<double> first, std::optional<double> last) {
    return Colony{pilot_id, "Ann", planet_id, "Jita IV", 3, first, last};
}

// One full colony as stored, with {} where a test puts another member.
std::string colony_text(std::string_view extra = "") {
    // The extra text lands inside the object after last_stop, so it must start with its own comma.
    // Passing a second "pilot" this way produces the repeated member that one case needs.
    return fmt::format(R"({{"character_id":1,"pilot":"Ann","planet_id":40,"planet":"Jita IV","extractors":3,)"
                       R"("first_stop":100.5,"last_stop":200{}}})",
                       extra);
}

TEST(PiRestartStateRead, StoredTextsGiveTheStateOrTheEmptyState) {
    test::TempHome home;
    const RestartState full{{colony(1, 40, 100.5, 200)}, 7, {{"1:40", Toasted{100.5, 1}}}};
    const RestartState only_colony{{colony(1, 40, 100.5, 200)}, 0, {}};
    const RestartState no_stops{{colony(1, 40, std::nullopt, std::nullopt)}, 0, {}};
    // The largest extractor count that fits, 18446744073709551615; a case below goes one higher
    // and must be refused.
    const uint64_t most = std::numeric_limits<uint64_t>::max();
    // An empty optional marks a text that is refused, while RestartState{} marks a valid one that
    // holds nothing. Both end in the same comparison, so the distinction is for the reader of the
    // table.
    struct Case {
        std::string text;
        std::optional<RestartState> want;   // nothing: reads as the empty state
    };
    // The outer array may stop early, as in [] or [[],5], but a colony array needs all seven
    // values and a toasted one both. In object form a colony may leave out its stops. Time values
    // take 7 as well as 7.0, whereas ids, counts and stages refuse a fraction even when it is .0.
    // One bad member anywhere empties the whole state, not just its own colony.
    const Case cases[] = {
        {"{}", RestartState{}},
        {"[]", RestartState{}},
        {"[[],5]", RestartState{{}, 5, {}}},
        {fmt::format(R"({{"colonies":[{}],"read_at":7,"toasted":{{"1:40":{{"first_stop":100.5,"stage":1}}}}}})",
                     colony_text()),
         full},
        // The array forms, and members the record doesn't know, which are dropped.
        {R"([[[1,"Ann",40,"Jita IV",3,100.5,200]],7.0,{"1:40":[100.5,1]}])", full},
        {fmt::format(R"({{"colonies":[{}],"later":[1,{{"x":2}}]}})", colony_text(R"(,"note":"x")")), only_colony},
        {R"({"colonies":[{"character_id":1,"pilot":"Ann","planet_id":40,"planet":"Jita IV","extractors":3}]})",
         no_stops},
        {R"({"colonies":[[1,"Ann",40,"Jita IV",3,null,null]]})", no_stops},
        // The limits of each integer.
        {R"({"colonies":[{"character_id":-9223372036854775808,"pilot":"","planet_id":9223372036854775807,)"
         R"("planet":"","extractors":18446744073709551615}]})",
         RestartState{{Colony{std::numeric_limits<int64_t>::min(), "", std::numeric_limits<int64_t>::max(), "", most,
                              std::nullopt, std::nullopt}},
                      0,
                      {}}},
        {R"({"toasted":{"x":{"first_stop":3,"stage":255}}})", RestartState{{}, 0, {{"x", Toasted{3, 255}}}}},
        // Not a state at all.
        {"{not json", std::nullopt},
        {"null", std::nullopt},
        {"5", std::nullopt},
        {R"("text")", std::nullopt},
        // A member named twice, at any depth.
        {R"({"read_at":1,"read_at":2})", std::nullopt},
        {fmt::format(R"({{"colonies":[{}]}})", colony_text(R"(,"pilot":"Bo")")), std::nullopt},
        {R"({"toasted":{"1:40":{"first_stop":1,"stage":1,"stage":2}}})", std::nullopt},
        // Required members and array lengths.
        {R"({"colonies":[{"character_id":1,"planet_id":40,"planet":"Jita IV","extractors":3}]})", std::nullopt},
        {R"({"toasted":{"1:40":{"stage":1}}})", std::nullopt},
        {R"({"colonies":[[1,"Ann",40,"Jita IV",3,100.5]]})", std::nullopt},
        {R"({"colonies":[[1,"Ann",40,"Jita IV",3,100.5,200,1]]})", std::nullopt},
        {R"({"toasted":{"1:40":[100.5]}})", std::nullopt},
        {R"({"toasted":{"1:40":[100.5,1,0]}})", std::nullopt},
        {R"([[],5,{},1])", std::nullopt},
        // One past each limit, fractions and wrong kinds.
        {R"({"toasted":{"1:40":{"first_stop":1,"stage":256}}})", std::nullopt},
        {R"({"toasted":{"1:40":{"first_stop":1,"stage":-1}}})", std::nullopt},
        {R"({"toasted":{"1:40":{"first_stop":1,"stage":1.0}}})", std::nullopt},
        {R"({"toasted":{"1:40":{"first_stop":null,"stage":1}}})", std::nullopt},
        {R"({"colonies":[[5.0,"Ann",40,"Jita IV",3,null,null]]})", std::nullopt},
        {R"({"colonies":[[9223372036854775808,"Ann",40,"Jita IV",3,null,null]]})", std::nullopt},
        {R"({"colonies":[[-9223372036854775809,"Ann",40,"Jita IV",3,null,null]]})", std::nullopt},
        {R"({"colonies":[[1,"Ann",40,"Jita IV",18446744073709551616,null,null]]})", std::nullopt},
        {R"({"colonies":[[1,"Ann",40,"Jita IV",-1,null,null]]})", std::nullopt},
        {R"({"colonies":[[1,"Ann",40,"Jita IV",3.0,null,null]]})", std::nullopt},
        {R"({"colonies":[[1,5,40,"Jita IV",3,null,null]]})", std::nullopt},
        {R"({"colonies":[[1,"Ann",40,"Jita IV",3,"100",null]]})", std::nullopt},
        {R"({"colonies":[[1,"Ann",40,"Jita IV",3,true,null]]})", std::nullopt},
        {R"({"read_at":null})", std::nullopt},
        {R"({"colonies":{}})", std::nullopt},
        {R"({"toasted":[]})", std::nullopt},
    };
    for (const Case& c : cases) {
        put_raw_setting("pi_restart_state", c.text);
        EXPECT_EQ(pi_restart_state_load(), c.want.value_or(RestartState{})) << c.text;
        // Loading for an edit must succeed on unreadable text as well and hand back the empty
        // state. The assertion guards the dereference that follows.
        auto edit = pi_restart_state_for_edit();
        ASSERT_TRUE(edit) << c.text;
        EXPECT_EQ(*edit, c.want.value_or(RestartState{})) << c.text;
    }
}

// This record is more lenient than the restart state: every member of a colony may be missing, and
// a colony array may stop early.
TEST(PiColonyStateRead, StoredTextsGiveTheStateOrTheEmptyState) {
    test::TempHome home;
    const Actual whole{5, 40, 2393, 12.5, {{65, 2}, {121, 1}}, {{2268, 10}}, true};
    struct Case {
        std::string text;
        std::optional<CheckState> want;   // nothing: reads as the empty state
    };
    // [5,40,null] fills the first three members and leaves the rest at their defaults, but an
    // eighth value is refused. The pairs in factories and heads need exactly two integers, with a
    // count of at most 4294967295. Null is allowed for product and not for per_day.
    const Case cases[] = {
        {"{}", CheckState{}},
        {R"({"colonies":[{"planet_id":7}]})", CheckState{{Actual{0, 7}}, 0}},
        {R"({"colonies":[{"character_id":5}],"extra":1})", CheckState{{Actual{5}}, 0}},
        {R"({"colonies":[{"character_id":5,"planet_id":40,"product":2393,"per_day":12.5,)"
         R"("factories":[[65,2],[121,1]],"heads":[[2268,10]],"running":true}],"read_at":3})",
         CheckState{{whole}, 3}},
        {R"([[[5,40,2393,12.5,[[65,2],[121,1]],[[2268,10]],true]],3])", CheckState{{whole}, 3}},
        {R"({"colonies":[[5,40,null]]})", CheckState{{Actual{5, 40}}, 0}},
        {R"({"colonies":[{"product":null,"heads":[[1,4294967295]]}]})",
         CheckState{{Actual{0, 0, std::nullopt, 0, {}, {{1, 4294967295u}}}}, 0}},
        {"[[],1.5]", CheckState{{}, 1.5}},
        // Unreadable.
        {"{not json", std::nullopt},
        {"[[],1,2]", std::nullopt},
        {R"({"colonies":[[5,40,null,0,[],[],false,1]]})", std::nullopt},
        {R"({"colonies":[{"per_day":null}]})", std::nullopt},
        {R"({"colonies":[{"planet_id":1,"planet_id":2}]})", std::nullopt},
        {R"({"colonies":[],"colonies":[]})", std::nullopt},
        {R"({"colonies":[{"factories":[[65,2,1]]}]})", std::nullopt},
        {R"({"colonies":[{"factories":[[65]]}]})", std::nullopt},
        {R"({"colonies":[{"factories":[[65,4294967296]]}]})", std::nullopt},
        {R"({"colonies":[{"heads":[[65,-1]]}]})", std::nullopt},
        {R"({"colonies":[{"factories":[[65,2.0]]}]})", std::nullopt},
        {R"({"colonies":[{"factories":[[65.0,2]]}]})", std::nullopt},
        {R"({"colonies":[{"product":2393.0}]})", std::nullopt},
        {R"({"colonies":[{"running":1}]})", std::nullopt},
        {R"({"colonies":[5]})", std::nullopt},
        {R"({"read_at":"now"})", std::nullopt},
    };
    for (const Case& c : cases) {
        put_raw_setting("pi_colony_state", c.text);
        EXPECT_EQ(pi_colony_state_load(), c.want.value_or(CheckState{})) << c.text;
        auto edit = pi_colony_state_for_edit();
        ASSERT_TRUE(edit) << c.text;
        EXPECT_EQ(*edit, c.want.value_or(CheckState{})) << c.text;
    }
}

TEST(PiRecordsWrite, StatesGiveTheirExactCompactText) {
    // Infinity and NaN have no form in JSON. An optional stop holding one is written as null,
    // whereas the required first_stop of a toasted entry becomes 0.0.
    const RestartState restart{
        {colony(-9, 40, std::nullopt, std::nullopt), colony(10, 1, 1700000000, 1700000600.25),
         colony(11, 2, std::numeric_limits<double>::infinity(), kNaN)},
        1700000000,
        {{"9:40", Toasted{5, 2}}, {"10:1", Toasted{1700000000, 1}}, {"-9:40", Toasted{kNaN, 0}}}};
    // Members come out in alphabetical order, and the toasted keys are ordered as text: "-9:40",
    // "10:1", "9:40", since "1" sorts before "9". Colonies keep the order of the list. Whole
    // doubles keep their .0, so 1700000000 is written as 1700000000.0.
    EXPECT_EQ(json_compact(write_pi_restart_state(restart)),
              R"({"colonies":[)"
              R"({"character_id":-9,"extractors":3,"first_stop":null,"last_stop":null,"pilot":"Ann","planet":"Jita IV","planet_id":40},)"
              R"({"character_id":10,"extractors":3,"first_stop":1700000000.0,"last_stop":1700000600.25,"pilot":"Ann","planet":"Jita IV","planet_id":1},)"
              R"({"character_id":11,"extractors":3,"first_stop":null,"last_stop":null,"pilot":"Ann","planet":"Jita IV","planet_id":2}],)"
              R"("read_at":1700000000.0,)"
              R"("toasted":{"-9:40":{"first_stop":0.0,"stage":0},"10:1":{"first_stop":1700000000.0,"stage":1},)"
              R"("9:40":{"first_stop":5.0,"stage":2}}})");
    EXPECT_EQ(json_compact(write_pi_restart_state(RestartState{{}, kNaN, {}})),
              R"({"colonies":[],"read_at":0.0,"toasted":{}})");

    // Covers a NaN rate, which is written as 0.0, a missing product, which becomes null, and the
    // largest head count, which must stay positive. 1e17 shows the point where an exponent is
    // used, as 1e+17.
    const CheckState check{{Actual{5, -40, 2393, kNaN, {{65, 2}}, {{2268, 4294967295u}}, true},
                            Actual{6, 41, std::nullopt, 0.1, {}, {}, false}},
                           1e17};
    EXPECT_EQ(json_compact(colony_state_to_json(check)),
              R"({"colonies":[)"
              R"({"character_id":5,"factories":[[65,2]],"heads":[[2268,4294967295]],"per_day":0.0,"planet_id":-40,"product":2393,"running":true},)"
              R"({"character_id":6,"factories":[],"heads":[],"per_day":0.1,"planet_id":41,"product":null,"running":false}],)"
              R"("read_at":1e+17})");
}

TEST(PiRecordsWrite, WhatIsSavedReadsBackTheSame) {
    test::TempHome home;
    // 1e-7 and 3e300 need an exponent, and the 1/3 further down has no exact decimal form. They
    // come back equal only if the text carries enough digits to restore the same double. NaN is
    // left out because it would be saved as null or 0.
    const RestartState restart{{colony(1, 40, 100.5, std::nullopt), colony(2, 41, 1e-7, 3e300)},
                               1700000000.125,
                               {{"1:40", Toasted{100.5, 2}}}};
    pi_restart_state_save(restart);
    EXPECT_EQ(pi_restart_state_load(), restart);
    const CheckState check{{Actual{5, 40, 2393, 1.0 / 3, {{65, 2}}, {{2268, 10}}, true}}, 2.5};
    pi_colony_state_save(check);
    EXPECT_EQ(pi_colony_state_load(), check);
}

}  // namespace
}  // namespace vantrel::app

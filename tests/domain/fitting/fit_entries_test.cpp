/*
 * Checks the JSON reading and writing of fit entries, from a single stack or module through the
 * five racks up to the lists of a whole document. The reading tests pair an input text with either
 * the expected value or the exact error message and hand both to expect_read(). They show objects
 * and positional arrays accepted for the same struct, absent fields falling back to defaults, and
 * strings and fractions refused where an integer is wanted. The last test compares the written
 * text and then reads racks back, so writer and reader have to agree.
 */
#include "domain/fitting/fit_entries.hpp"

#include "base/json_read.hpp"
#include "base/json_text.hpp"
#include "tests/support/read_cases.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vantrel::domain {
namespace {

using test::expect_read;
using test::Want;

// Sorting the keys makes the expected text independent of the order in which the writer inserts
// them.
std::string sorted_text(const boost::json::value& v) { return json_text(v, {.sort_keys = true}); }

TEST(FitStack, ReadsObjectOrArrayFormAndNamesTheExpectedShape) {
    struct Case {
        std::string text;
        Want<Stack> want;
    };
    // Array elements fill t, n and on in that order and may stop early, but a fourth is an error.
    // Unknown keys are skipped whatever they hold, and names are case-sensitive, so "T" leaves t
    // at 0. The largest i64 is read; one more is an invalid value, not an invalid type.
    const Case cases[] = {
        {R"({"t":2488,"n":5})", Stack{2488, 5, false}},
        {"[2488]", Stack{2488, 0, false}},
        {"[]", Stack{}},
        {"[2488,3,true]", Stack{2488, 3, true}},
        {R"({"t":2488,"n":5,"x":[1,{"y":[2]}]})", Stack{2488, 5, false}},
        {R"({"T":7,"on":true})", Stack{0, 0, true}},
        {R"({"t":-4,"n":-1})", Stack{-4, -1, false}},
        {R"({"t":9223372036854775807})", Stack{9223372036854775807, 0, false}},
        {R"({"t":1,"n":2,"t":3})", "duplicate field `t`"},
        {"[1,2,true,4]", "invalid length 4, expected fewer elements in array"},
        {R"({"t":2.0})", "Stack.t: invalid type: floating point `2.0`, expected i64"},
        {R"({"n":"5"})", "Stack.n: invalid type: string \"5\", expected i64"},
        {R"({"n":null})", "Stack.n: invalid type: null, expected i64"},
        {R"({"t":9223372036854775808})", "Stack.t: invalid value: integer `9223372036854775808`, expected i64"},
        {R"({"on":1})", "Stack.on: invalid type: integer `1`, expected a boolean"},
        {"[1,2,\"yes\"]", "Stack.on: invalid type: string \"yes\", expected a boolean"},
        {"\"drone\"", "invalid type: string \"drone\", expected struct Stack"},
        {"5", "invalid type: integer `5`, expected struct Stack"},
        {"null", "invalid type: null, expected struct Stack"},
    };
    for (const Case& c : cases) expect_read(read_stack(c.text), c.want, c.text);
}

TEST(FitModule, ReadsStateChargeAndPairsWithinTheirShapes) {
    struct Case {
        std::string text;
        Want<Fitted> want;
    };
    // The state is held to 0..255 and nothing narrower, so 255 is read although the edits know
    // only 0 to 3. A null charge means none, unlike a null n in a stack, which is an error. Each
    // pair in r needs exactly two elements, and an integer such as 2 is accepted as its value.
    const Case cases[] = {
        {R"({"t":3,"s":2})", Fitted{3, 2, std::nullopt, {}}},
        {R"({"t":3,"s":255})", Fitted{3, 255, std::nullopt, {}}},
        {R"({"t":3,"c":null})", Fitted{3, 0, std::nullopt, {}}},
        {R"({"t":3})", Fitted{3, 0, std::nullopt, {}}},
        {R"({"t":3,"s":1,"c":88})", Fitted{3, 1, 88, {}}},
        {R"({"t":3,"r":[[20,1.5],[30,2]]})", Fitted{3, 0, std::nullopt, {{20, 1.5}, {30, 2.0}}}},
        {R"({"t":3,"r":[]})", Fitted{3, 0, std::nullopt, {}}},
        {"[3,1,88,[[5,0.5]]]", Fitted{3, 1, 88, {{5, 0.5}}}},
        {"[3,1,null]", Fitted{3, 1, std::nullopt, {}}},
        {R"({"t":3,"extra":{"s":9},"s":1})", Fitted{3, 1, std::nullopt, {}}},
        {R"({"t":3,"s":256})", "Fitted.s: invalid value: integer `256`, expected u8"},
        {R"({"t":3,"s":-1})", "Fitted.s: invalid value: integer `-1`, expected u8"},
        {R"({"t":3,"s":1.0})", "Fitted.s: invalid type: floating point `1.0`, expected u8"},
        {R"({"t":3,"s":1,"s":1})", "duplicate field `s`"},
        {R"({"c":1.5})", "Fitted.c: invalid type: floating point `1.5`, expected i64"},
        {R"({"c":"88"})", "Fitted.c: invalid type: string \"88\", expected i64"},
        {R"({"r":[[20]]})", "Fitted.r: invalid length 1, expected a tuple of size 2"},
        {R"({"r":[[]]})", "Fitted.r: invalid length 0, expected a tuple of size 2"},
        {R"({"r":[[20,1,3]]})", "Fitted.r: invalid length 3, expected fewer elements in array"},
        {R"({"r":[20]})", "Fitted.r: invalid type: integer `20`, expected a tuple of size 2"},
        {R"({"r":{"20":1}})", "Fitted.r: invalid type: map, expected a sequence"},
        {R"({"r":[[20,"x"]]})", "Fitted.r: invalid type: string \"x\", expected f64"},
        {R"({"r":[[2.5,1]]})", "Fitted.r: invalid type: floating point `2.5`, expected i64"},
        {"[1,2,3,[],5]", "invalid length 5, expected fewer elements in array"},
        {"true", "invalid type: boolean `true`, expected struct Fitted"},
    };
    for (const Case& c : cases) expect_read(read_fitted(c.text), c.want, c.text);
}

TEST(FitRacks, ExactlyFiveRacksOfNullOrModuleSlots) {
    Racks mixed;
    // The second slot matches {"t":5} in the input: the absent state reads as 0. The null before
    // it stays as a gap, so the module keeps position 1.
    mixed[0] = {std::nullopt, Fitted{5, 0, std::nullopt, {}}};
    mixed[4] = {Fitted{7, 1, std::nullopt, {}}};
    struct Case {
        std::string text;
        Want<Racks> want;
    };
    // Too few racks and too many give different messages, and errors from inside a rack come
    // through without the rack's position. For malformed JSON the expected message is taken from
    // parse_json() itself, so the test asks for the same error without fixing its wording.
    const Case cases[] = {
        {R"([[null,{"t":5}],[],[],[],[[7,1]]])", mixed},
        {"[[],[],[],[],[]]", Racks{}},
        {"[[],[],[],[]]", "invalid length 4, expected an array of length 5"},
        {"[]", "invalid length 0, expected an array of length 5"},
        {"[[],[],[],[],[],[]]", "invalid length 6, expected fewer elements in array"},
        {R"({"high":[]})", "invalid type: map, expected an array of length 5"},
        {"[[],[],[],[],{}]", "invalid type: map, expected a sequence"},
        {"[[],[],[],[],[7]]", "invalid type: integer `7`, expected struct Fitted"},
        {R"([[],[],[{"t":1,"t":1}],[],[]])", "duplicate field `t`"},
        {"[[],[]", parse_json("[[],[]").error().text},
    };
    for (const Case& c : cases) expect_read(read_racks(c.text), c.want, c.text);
}

TEST(FitEntriesDocument, ReadsTheEntryListsAndSkipsTheDocumentsOtherKeys) {
    FitEntries full;
    full.racks[1] = {Fitted{10, 2, 20, {}}};
    full.drones = {Stack{2488, 5, true}};
    // The flag is false because [40,9] in the input stops before the third element.
    full.fighters = {Stack{40, 9, false}};
    full.cargo = {Stack{34, 1000, false}, Stack{35, 1, false}};
    struct Case {
        std::string text;
        Want<FitEntries> want;
    };
    // Keys such as ship, name, aim and scene are passed over, and lists that are absent stay
    // empty. The document itself must be an object: an array is refused here, though a stack or
    // module may be one.
    const Case cases[] = {
        {R"({"ship":587,"name":"x","racks":[[],[{"t":10,"s":2,"c":20}],[],[],[]],"drones":[{"t":2488,"n":5,"on":true}],)"
         R"("fighters":[[40,9]],"cargo":[[34,1000],{"t":35,"n":1}],"aim":{"kind":"own"},"scene":{}})",
         full},
        {R"({"ship":587})", FitEntries{}},
        {R"({"drones":{}})", "invalid type: map, expected a sequence"},
        {R"({"cargo":[[34,1,false,0]]})", "invalid length 4, expected fewer elements in array"},
        {R"({"racks":[[],[],[],[]]})", "invalid length 4, expected an array of length 5"},
        {R"({"drones":[],"drones":[]})", "duplicate field `drones`"},
        {"[]", "invalid type: sequence, expected struct Doc"},
    };
    for (const Case& c : cases) expect_read(read_fit_entries(c.text), c.want, c.text);
}

TEST(FitEntriesWriter, WritesTheKeysTheReaderNeedsAndReadsBackTheSame) {
    struct Case {
        boost::json::value written;
        std::string want;
    };
    // Zero and false are written out, but c is left out when there's no charge and r when it has
    // no pairs. The reader turns both absences back into the same values. A whole number in r is
    // written as 2.0, which keeps it a floating point number.
    const Case cases[] = {
        {stack_to_json(Stack{2488, 5, false}), R"({"n":5,"on":false,"t":2488})"},
        {stack_to_json(Stack{}), R"({"n":0,"on":false,"t":0})"},
        {fitted_to_json(Fitted{3, 0, std::nullopt, {}}), R"({"s":0,"t":3})"},
        {fitted_to_json(Fitted{3, 2, 88, {{20, 1.5}, {30, 2.0}}}), R"({"c":88,"r":[[20,1.5],[30,2.0]],"s":2,"t":3})"},
        {slot_to_json(std::nullopt), "null"},
    };
    for (const Case& c : cases) EXPECT_EQ(sorted_text(c.written), c.want);

    Racks racks;
    racks[0] = {Fitted{1, 1, std::nullopt, {}}, std::nullopt, Fitted{2, 2, 9, {{7, -0.25}}}};
    // A lone empty slot must come out as [null] and not as []: the writer trims nothing, and the
    // comparison after reading back would notice the lost slot.
    racks[3] = {std::nullopt};
    const std::string text = sorted_text(racks_to_json(racks));
    EXPECT_EQ(text, R"([[{"s":1,"t":1},null,{"c":9,"r":[[7,-0.25]],"s":2,"t":2}],[],[],[null],[]])");
    auto back = read_racks(text);
    // Must stop here on failure, since the next line dereferences the result.
    ASSERT_TRUE(back) << back.error().text;
    EXPECT_EQ(*back, racks);
}

}  // namespace
}  // namespace vantrel::domain

/*
 * Pins how an edit operation is read from JSON text, both as an object tagged by `do` and as an
 * array led by the tag. Each case sends a text through read_op, which parses it and hands the
 * parsed value to deserialize_fit_op; a parse error and a read error come back through the same
 * Result. expect_read then gets that outcome together with the expected Op or the expected error
 * text, so the wording of the messages is part of what is fixed here.
 */
#include "domain/fitting/fit_op.hpp"

#include "base/json_read.hpp"
#include "tests/support/read_cases.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace vantrel::domain {
namespace {

using test::expect_read;
using test::Want;

// Read as the edit route reads its body: parsed leniently, then the member `op`.
Result<Op> read_op(const std::string& text) {
    auto parsed = parse_json(text);
    // A syntax error leaves here with the parser's own error, so `*parsed` below is never taken
    // from a failed result.
    if (!parsed) return std::unexpected(parsed.error());
    return deserialize_fit_op(*parsed);
}

// Errors in a field name the kind and the field, but errors about `do` itself have no prefix,
// since no kind is known at that point. Numbers aren't converted: `2.0` and `1e0` are whole, yet
// both are refused as floating point where a u64 is expected.
TEST(FitOpRead, ReadsEachKindWithItsFieldsAndDefaults) {
    // The lowest int64_t can't be written as a plain literal: C++ reads 9223372036854775808 first
    // and negates it after, and that number is one past the largest int64_t.
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    struct Case {
        std::string text;
        // Holds either the operation to expect or, when given a plain string, the error message to
        // expect.
        Want<Op> want;
    };
    // For put, `rack` and `pos` are optional and null means absent, while null for the flag `all`
    // is an error. Unknown keys such as `note` are skipped. The integer limits fail in two ways:
    // 18446744073709551615 is read exactly, but one more fits no 64-bit integer and arrives as
    // floating point, a wrong type; 9223372036854775808 still arrives as an integer and is a wrong
    // value, being outside i64.
    const Case cases[] = {
        {R"({"do":"put","t":2873})", Op{Op::Put{2873, std::nullopt, std::nullopt}}},
        {R"({"do":"put","t":2873,"rack":null,"pos":3})", Op{Op::Put{2873, std::nullopt, 3}}},
        {R"({"rack":0,"pos":1,"t":-5,"do":"put"})", Op{Op::Put{-5, 0, 1}}},
        {R"({"do":"move","rack":2,"pos":0,"to":5})", Op{Op::Move{2, 0, 5}}},
        {R"({"do":"remove","rack":0,"pos":1,"note":{"x":[1]}})", Op{Op::Remove{0, 1}}},
        {R"({"do":"state","rack":1,"pos":2})", Op{Op::State{1, 2, false, false}}},
        {R"({"do":"state","rack":1,"pos":2,"all":true,"back":true})", Op{Op::State{1, 2, true, true}}},
        {R"({"do":"unload","rack":0,"pos":3})", Op{Op::Unload{0, 3}}},
        {R"({"do":"fill","rack":2,"pos":0})", Op{Op::Fill{2, 0}}},
        {R"({"do":"swap","from":2873,"to":-1})", Op{Op::Swap{2873, -1, false, 0}}},
        {R"({"do":"swap","from":2873,"to":2881,"all":true,"count":3})", Op{Op::Swap{2873, 2881, true, 3}}},
        {R"({"do":"turn_off","t":3841})", Op{Op::TurnOff{3841}}},
        {R"({"do":"drop","list":"","index":0})", Op{Op::Drop{"", 0}}},
        {R"({"do":"count","list":"cargo","index":1,"count":-2})", Op{Op::Count{"cargo", 1, -2}}},
        {R"({"do":"launch","index":18446744073709551615})", Op{Op::Launch{18446744073709551615u}}},
        {R"({"do":"side","index":0,"effect":-7})", Op{Op::Side{0, -7}}},
        {R"({"do":"hull","t":0})", Op{Op::Hull{0}}},
        {R"({"do":"hull","t":-9223372036854775808})", Op{Op::Hull{kMin}}},
        {R"({"do":"look","t":1,"list":[1,2],"rack":{"x":1},"all":"yes"})", Op{Op::Look{}}},
        // A key given twice in the body keeps its last value, as the body reader does.
        {R"({"do":"hull","t":1,"t":2})", Op{Op::Hull{2}}},

        {R"({"do":"put"})", "put: missing field `t`"},
        {R"({"do":"move","rack":2,"pos":0})", "move: missing field `to`"},
        {R"({"do":"count","list":"cargo","index":1})", "count: missing field `count`"},
        {R"({"do":"remove","rack":-1,"pos":0})", "remove.rack: invalid value: integer `-1`, expected u64"},
        {R"({"do":"remove","rack":0,"pos":1.5})", "remove.pos: invalid type: floating point `1.5`, expected u64"},
        {R"({"do":"remove","rack":"0","pos":0})", "remove.rack: invalid type: string \"0\", expected u64"},
        {R"({"do":"remove","rack":2.0,"pos":0})", "remove.rack: invalid type: floating point `2.0`, expected u64"},
        {R"({"do":"remove","rack":1e0,"pos":0})", "remove.rack: invalid type: floating point `1.0`, expected u64"},
        {R"({"do":"launch","index":18446744073709551616})",
         "launch.index: invalid type: floating point `1.8446744073709552e+19`, expected u64"},
        {R"({"do":"move","rack":0,"pos":0,"to":-5})", "move.to: invalid value: integer `-5`, expected u64"},
        {R"({"do":"put","t":1,"pos":-1})", "put.pos: invalid value: integer `-1`, expected u64"},
        {R"({"do":"state","rack":1,"pos":2,"all":null})", "state.all: invalid type: null, expected a boolean"},
        {R"({"do":"state","rack":1,"pos":2,"back":1})", "state.back: invalid type: integer `1`, expected a boolean"},
        {R"({"do":"swap","from":1,"to":2,"all":"true"})", "swap.all: invalid type: string \"true\", expected a boolean"},
        {R"({"do":"hull","t":9223372036854775808})",
         "hull.t: invalid value: integer `9223372036854775808`, expected i64"},
        {R"({"do":"drop","list":5,"index":0})", "drop.list: invalid type: integer `5`, expected a string"},
        {R"({"do":"Put","t":1})", "unknown variant \"Put\""},
        {R"({"do":"turn-off","t":1})", "unknown variant \"turn-off\""},
        {R"({"t":1})", "missing field `do`"},
        {R"({"do":null})", "invalid type: null, expected a string"},
        {R"({"do":["look"]})", "invalid type: sequence, expected a string"},
        {"null", "invalid type: null, expected an edit operation"},
        {R"("{\"do\":\"look\"}")", "invalid type: string \"{\\\"do\\\":\\\"look\\\"}\", expected an edit operation"},
        {"7", "invalid type: integer `7`, expected an edit operation"},
    };
    for (const Case& c : cases) expect_read(read_op(c.text), c.want, c.text);
}

// Position replaces the key here, so a field can only be left out from the end. An optional one in
// the middle needs null, as in `["put",2873,null,4]`, which sets pos and leaves rack empty.
TEST(FitOpRead, TheArrayFormIsTheTagThenTheFieldsInOrder) {
    struct Case {
        std::string text;
        Want<Op> want;
    };
    // The length in an error counts the tag. The state operation has four fields, so five elements
    // are the longest form it takes and a sixth gives `invalid length 6`; look has none, so
    // `["look",1]` already fails with 2.
    const Case cases[] = {
        {R"(["put",2873])", Op{Op::Put{2873, std::nullopt, std::nullopt}}},
        {R"(["put",2873,null,4])", Op{Op::Put{2873, std::nullopt, 4}}},
        {R"(["state",0,1])", Op{Op::State{0, 1, false, false}}},
        {R"(["state",0,1,true])", Op{Op::State{0, 1, true, false}}},
        {R"(["swap",1,2])", Op{Op::Swap{1, 2, false, 0}}},
        {R"(["count","drones",0,5])", Op{Op::Count{"drones", 0, 5}}},
        {R"(["look"])", Op{Op::Look{}}},
        {R"(["move",0,1])", "move: missing field `to`"},
        {R"(["put"])", "put: missing field `t`"},
        {R"(["state",0,1,true,false,1])", "invalid length 6, expected fewer elements in array"},
        {R"(["look",1])", "invalid length 2, expected fewer elements in array"},
        {R"(["remove",0,-1])", "remove.pos: invalid value: integer `-1`, expected u64"},
        {"[]", "invalid length 0, expected an edit operation"},
        {"[5,1]", "invalid type: integer `5`, expected a string"},
        {R"(["Look"])", "unknown variant \"Look\""},
    };
    for (const Case& c : cases) expect_read(read_op(c.text), c.want, c.text);
}

}  // namespace
}  // namespace vantrel::domain

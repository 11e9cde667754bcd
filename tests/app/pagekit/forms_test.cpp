// The request decoders: the form-encoded parser, field conversions, and every
// decoder's exact answers, the latter through a router served on a real socket.
#include "app/pagekit/forms.hpp"
#include "app/pagekit/handler_frame.hpp"
#include "base/json_text.hpp"
#include "tests/support/served_router.hpp"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <variant>

namespace vantrel::app {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Text is split at each & and then at the first =, and empty pieces are skipped. A plus becomes a
// space before percent escapes are decoded, so %2B survives as a plus. Malformed escapes such as
// %zz stay as they are, while bytes that are not valid UTF-8 become the replacement character.
TEST(Forms, UrlencodedTextBecomesPairsAsTheUrlStandardSays) {
    struct Case { std::string in; Pairs want; };
    const Case cases[] = {
        {"", {}},
        {"&&", {}},
        {"a&&b=", {{"a", ""}, {"b", ""}}},
        {"a+b=c+d", {{"a b", "c d"}}},
        {"who=%2B7", {{"who", "+7"}}},
        {"who=+7", {{"who", " 7"}}},
        {"=v", {{"", "v"}}},
        {"k==v", {{"k", "=v"}}},
        {"x=1&x=2", {{"x", "1"}, {"x", "2"}}},
        {"%FF", {{"\xEF\xBF\xBD", ""}}},
        {"n=%zz", {{"n", "%zz"}}},
        {"n=%4", {{"n", "%4"}}},
        {"n=%", {{"n", "%"}}},
        {"%e2%82%ac=%E2%82%AC", {{"€", "€"}}},
        {"n=%C3", {{"n", "\xEF\xBF\xBD"}}},
        {"n=%C3%A9", {{"n", "é"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_urlencoded(c.in), c.want) << c.in;
}

// Digits are read from left to right and the first problem wins: 99999999999999999999x is reported
// as too large because it overflows before the x is reached. Spaces are not trimmed, and a sign
// alone is an invalid digit, not an empty string.
TEST(Forms, IntegerConversionsGiveTheReaderReasons) {
    using Want = std::variant<int64_t, std::string>;
    // The type held in the variant picks the check: a number means the conversion must succeed
    // with it, a string is the exact error text.
    struct Case { std::string in; Want want; };
    const Case cases[] = {
        {"", "cannot parse integer from empty string"},
        {"+", "invalid digit found in string"},
        {"-", "invalid digit found in string"},
        {"+7", int64_t{7}},
        {"-0", int64_t{0}},
        {"007", int64_t{7}},
        {" 1", "invalid digit found in string"},
        {"1 ", "invalid digit found in string"},
        {"12a", "invalid digit found in string"},
        {"9223372036854775807", int64_t{9223372036854775807}},
        {"9223372036854775808", "number too large to fit in target type"},
        {"-9223372036854775808", std::numeric_limits<int64_t>::min()},
        {"-9223372036854775809", "number too small to fit in target type"},
        {"99999999999999999999x", "number too large to fit in target type"},
    };
    for (const auto& c : cases) {
        auto got = parse_form_int(c.in);
        if (auto* n = std::get_if<int64_t>(&c.want)) {
            ASSERT_TRUE(got) << c.in;
            EXPECT_EQ(*got, *n) << c.in;
        } else {
            ASSERT_FALSE(got) << c.in;
            EXPECT_EQ(got.error().text, std::get<std::string>(c.want)) << c.in;
        }
    }
}

// A plus is still allowed. A minus is reported as an invalid digit, not as a number too small,
// whatever follows it.
TEST(Forms, UnsignedConversionsRefuseASign) {
    using Want = std::variant<uint64_t, std::string>;
    struct Case { std::string in; Want want; };
    const Case cases[] = {
        {"", "cannot parse integer from empty string"},
        {"-1", "invalid digit found in string"},
        {"-", "invalid digit found in string"},
        {"+5", uint64_t{5}},
        {"18446744073709551615", std::numeric_limits<uint64_t>::max()},
        {"18446744073709551616", "number too large to fit in target type"},
    };
    for (const auto& c : cases) {
        auto got = parse_form_uint(c.in);
        if (auto* n = std::get_if<uint64_t>(&c.want)) {
            ASSERT_TRUE(got) << c.in;
            EXPECT_EQ(*got, *n) << c.in;
        } else {
            ASSERT_FALSE(got) << c.in;
            EXPECT_EQ(got.error().text, std::get<std::string>(c.want)) << c.in;
        }
    }
}

// A number out of range is not an error here, unlike with integers: 1e400 becomes infinity and
// 1e-400 becomes 0. One digit on either side of the point is enough, but hex, underscores, spaces
// and an exponent without digits are refused.
TEST(Forms, DecimalConversionsTakeExponentsAndTheNamedValues) {
    using Want = std::variant<double, std::string>;
    const double inf = std::numeric_limits<double>::infinity();
    struct Case { std::string in; Want want; };
    const Case cases[] = {
        {"", "cannot parse float from empty string"},
        {"1e3", 1000.0},
        {"2.5", 2.5},
        {".5", 0.5},
        {"5.", 5.0},
        {"-2.5E-1", -0.25},
        {"+1", 1.0},
        {"inf", inf},
        {"-Infinity", -inf},
        {"1e400", inf},
        {"1e-400", 0.0},
        {"+", "invalid float literal"},
        {"-", "invalid float literal"},
        {".", "invalid float literal"},
        {"1e", "invalid float literal"},
        {"e5", "invalid float literal"},
        {" 1", "invalid float literal"},
        {"0x10", "invalid float literal"},
        {"1_000", "invalid float literal"},
        {"infinit", "invalid float literal"},
    };
    for (const auto& c : cases) {
        auto got = parse_form_decimal(c.in);
        if (auto* d = std::get_if<double>(&c.want)) {
            ASSERT_TRUE(got) << c.in;
            EXPECT_EQ(*got, *d) << c.in;
        } else {
            ASSERT_FALSE(got) << c.in;
            EXPECT_EQ(got.error().text, std::get<std::string>(c.want)) << c.in;
        }
    }
    // NaN is unequal even to itself, so these inputs cannot go through the comparison in the table
    // above.
    for (std::string nan : {"nan", "NaN", "-nan", "NAN"}) {
        auto got = parse_form_decimal(nan);
        ASSERT_TRUE(got) << nan;
        EXPECT_TRUE(std::isnan(*got)) << nan;
    }
}

// The two checks follow different rules. The form check is a case-sensitive prefix test, so a
// trailing x passes and capitals do not. The JSON check ignores case, wants the whole subtype and
// also takes a +json suffix under application. A control or non-ASCII byte in the header makes
// both say no.
TEST(Forms, ContentTypesThatCountAsFormsAndJson) {
    struct Case { std::optional<std::string> type; bool form, json; };
    const Case cases[] = {
        {std::nullopt, false, false},
        {"application/x-www-form-urlencoded", true, false},
        {"application/x-www-form-urlencoded; charset=UTF-8", true, false},
        {"application/x-www-form-urlencodedx", true, false},   // a prefix is what is checked
        {"Application/X-WWW-Form-Urlencoded", false, false},
        {"text/plain", false, false},
        {"multipart/form-data; boundary=x", false, false},
        {"application/json", false, true},
        {"application/json; charset=utf-8", false, true},
        {"Application/JSON", false, true},
        {"application/vnd.api+json", false, true},
        {"application/jsonx", false, false},
        {"text/json", false, false},
        {"application/json\x01", false, false},
        {"application/x-www-form-urlencoded\xC3\xA9", false, false},
    };
    for (const auto& c : cases) {
        std::optional<std::string_view> t;
        if (c.type) t = *c.type;
        EXPECT_EQ(is_form_content_type(t), c.form) << c.type.value_or("(none)");
        EXPECT_EQ(is_json_content_type(t), c.json) << c.type.value_or("(none)");
    }
}

// ---- the decoders over a real socket ----

constexpr std::string_view kForm = "application/x-www-form-urlencoded";

// Sorted keys make the text independent of the order in which an object was filled: /mail inserts
// from first, but approved_cost comes first in its answers.
std::string json_of(const boost::json::value& v) { return json_text(v, {.sort_keys = true}); }

// Routes that decode their input and echo it back as JSON.
Router decoding_router() {
    // Each typed form route returns the decoder's own error reply unchanged, so the tests see
    // precisely what a real page handler would send. On success the decoded fields are echoed,
    // which also shows the defaults: an absent who comes back as 0.
    Router r;
    r.post("/copy", [](Request req, const ServerState&) -> Reply {
        auto f = read_form_input<CopyForm>(req);
        if (!f) return std::move(f.error());
        return plain_text(200, json_of(boost::json::object{{"text", f->text}}));
    });
    r.post("/fly", [](Request req, const ServerState&) -> Reply {
        auto f = read_form_input<FlyAsForm>(req);
        if (!f) return std::move(f.error());
        return plain_text(200, json_of(boost::json::object{{"who", f->who}}));
    });
    r.post("/arrange", [](Request req, const ServerState&) -> Reply {
        auto f = read_form_input<PreviewArrangeForm>(req);
        if (!f) return std::move(f.error());
        return plain_text(200, json_of(boost::json::object{{"monitor", f->monitor}}));
    });
    r.post("/mail", [](Request req, const ServerState&) -> Reply {
        auto f = read_form_input<MailSendForm>(req);
        if (!f) return std::move(f.error());
        return plain_text(200, json_of(boost::json::object{
                                   {"from", f->from}, {"to", f->to}, {"approved_cost", f->approved_cost}}));
    });
    r.post("/link", [](Request req, const ServerState&) -> Reply {
        auto f = read_form_input<LinkForm>(req);
        if (!f) return std::move(f.error());
        return plain_text(200, json_of(boost::json::object{{"a", f->a}, {"b", f->b}, {"system", f->system}}));
    });
    r.post("/pairs", [](Request req, const ServerState&) -> Reply {
        auto pairs = read_form_pairs_input(req);
        if (!pairs) return std::move(pairs.error());
        boost::json::array out;
        // Each pair becomes a two-element list rather than an object member, so order and repeated
        // names stay visible in the answer.
        for (auto& [n, v] : *pairs) out.push_back(boost::json::array{boost::json::string(n), boost::json::string(v)});
        return plain_text(200, json_of(out));
    });
    r.get("/query", [](Request req, const ServerState&) -> Reply {
        boost::json::object out;
        // Assigning by name can hold one value for a name, so a repeated name shows up here once.
        for (auto& [n, v] : read_query_input(req)) out[n] = v;
        return plain_text(200, json_of(out));
    });
    r.get("/fresh", [](Request req, const ServerState&) -> Reply {
        auto q = read_query_input<SnapFreshQuery>(req);
        if (!q) return std::move(q.error());
        return plain_text(200, json_of(boost::json::object{
                                   {"key", q->key}, {"built", q->built}, {"data", q->data}, {"shown", q->shown}}));
    });
    r.post("/json", [](Request req, const ServerState&) -> Reply {
        auto v = read_json_input(req);
        if (!v) return std::move(v.error());
        return plain_text(200, json_of(*v));
    });
    r.post("/hotkey", [](Request req, const ServerState&) -> Reply {
        // Unlike the other decoders, this one takes the header and the body separately and gives
        // back an error that still has to be turned into a reply. The command is echoed bare, so
        // its expected text has no JSON quotes.
        auto h = read_hotkey_body(req.headers.get("content-type"), req.body);
        if (!h) return rejection(h.error());
        return plain_text(200, h->command);
    });
    return r;
}

// One request and the answer it must get. A content_type of nullopt posts with no type at all,
// which is a different case from an unsuitable one; GET rows ignore both it and the body.
struct Exchange {
    std::string method, target;
    std::optional<std::string> content_type;
    std::string body;
    int status;
    std::string want;
};

void run_table(test::ServedRouter& server, const std::vector<Exchange>& cases) {
    for (const auto& c : cases) {
        std::optional<std::string_view> type;
        if (c.content_type) type = *c.content_type;
        auto r = c.method == "GET" ? server.get(c.target) : server.post(c.target, type, c.body);
        const std::string what = c.method + " " + c.target + " " + c.body.substr(0, 80);
        // An assertion in a helper returns from the helper alone, so a failed exchange ends this
        // table but not the calling test. It has to come before r is dereferenced.
        ASSERT_TRUE(r) << what;
        EXPECT_EQ(r->status, c.status) << what;
        EXPECT_EQ(r->body, c.want) << what;
        // Error replies must be plain text on every route, so the rule sits here instead of in
        // each row.
        if (c.status >= 400) { EXPECT_EQ(r->header("content-type"), "text/plain; charset=utf-8") << what; }
    }
}

class Decoders : public ::testing::Test {
protected:
    // Each test gets a fresh fixture and with it a server of its own. A fatal failure in SetUp
    // keeps the test body from running, so no request goes to a server that never came up.
    void SetUp() override { ASSERT_TRUE(server_.listening()); }
    test::ServedRouter server_{decoding_router()};
};

TEST_F(Decoders, TypedFormRecordsAnswerWithTheirExactTexts) {
    const std::string f(kForm);
    const std::string bad = "Failed to deserialize form body: ";
    const std::string type = "Form requests must have `Content-Type: application/x-www-form-urlencoded`";
    // The order of checks shows in the answers. The content type comes first, so a wrong one gives
    // 415 whatever the body holds. A repeated field is reported before a bad value: who=1&who=x is
    // a duplicate, not an invalid digit. Unknown fields are ignored, and names are case-sensitive,
    // so Text counts as a missing text. An unescaped plus reaches the number parser as a space and
    // fails. NaN is accepted but echoed as null, since JSON cannot express it.
    run_table(server_, {
        {"POST", "/copy", f, "text=a&text=b", 422, bad + "duplicate field `text`"},
        {"POST", "/copy", f, "other=1", 422, bad + "missing field `text`"},
        {"POST", "/copy", f, "Text=a", 422, bad + "missing field `text`"},
        {"POST", "/copy", f, "text=", 200, R"({"text":""})"},
        {"POST", "/copy", f, "text=caf%C3%A9+au+lait&other=%zz", 200, R"({"text":"café au lait"})"},
        {"POST", "/fly", f, "", 200, R"({"who":0})"},
        {"POST", "/fly", f, "who=", 422, bad + "who: cannot parse integer from empty string"},
        {"POST", "/fly", f, "who=+7", 422, bad + "who: invalid digit found in string"},
        {"POST", "/fly", f, "who=%2B7", 200, R"({"who":7})"},
        {"POST", "/fly", f, "who=1&who=x", 422, bad + "duplicate field `who`"},
        {"POST", "/fly", f, "who=1&who=1", 422, bad + "duplicate field `who`"},
        {"POST", "/arrange", f, "monitor=-1", 422, bad + "monitor: invalid digit found in string"},
        {"POST", "/arrange", f, "", 422, bad + "missing field `monitor`"},
        {"POST", "/mail", f, "from=9223372036854775808", 422, bad + "from: number too large to fit in target type"},
        {"POST", "/mail", f, "from=-9223372036854775809", 422, bad + "from: number too small to fit in target type"},
        {"POST", "/mail", f, "from=1&approved_cost=1e3", 200, R"({"approved_cost":1000.0,"from":1,"to":""})"},
        {"POST", "/mail", f, "from=1&approved_cost=NaN", 200, R"({"approved_cost":null,"from":1,"to":""})"},
        {"POST", "/mail", f, "from=1&approved_cost=", 422, bad + "approved_cost: cannot parse float from empty string"},
        {"POST", "/mail", f, "from=1&approved_cost=1,5", 422, bad + "approved_cost: invalid float literal"},
        {"POST", "/link", f, "", 422, bad + "missing field `a`"},
        {"POST", "/link", f, "b=2&a=1", 200, R"({"a":1,"b":2,"system":0})"},
        {"POST", "/copy", f + "; charset=UTF-8", "text=x", 200, R"({"text":"x"})"},
        {"POST", "/copy", "text/plain", "text=x", 415, type},
        {"POST", "/copy", std::nullopt, "text=x", 415, type},
        {"POST", "/copy", "application/json", R"({"text":"x"})", 415, type},
        {"POST", "/copy", "multipart/form-data; boundary=b", "--b--", 415, type},
    });
}

TEST_F(Decoders, FormPairsKeepEveryPairInOrder) {
    const std::string f(kForm);
    // A lone = is a pair with an empty name and an empty value and is kept, whereas the empty
    // piece between two & signs is dropped. The third row uses an ordinary string because a raw
    // one would not turn \xEF\xBF\xBD into the bytes of the replacement character.
    run_table(server_, {
        {"POST", "/pairs", f, "a&&b=", 200, R"([["a",""],["b",""]])"},
        {"POST", "/pairs", f, "x=2&x=1", 200, R"([["x","2"],["x","1"]])"},
        {"POST", "/pairs", f, "=&%FF=%zz", 200, "[[\"\",\"\"],[\"\xEF\xBF\xBD\",\"%zz\"]]"},
        {"POST", "/pairs", f, "", 200, "[]"},
        {"POST", "/pairs", "text/plain", "a=1", 415,
         "Form requests must have `Content-Type: application/x-www-form-urlencoded`"},
    });
}

// This untyped reading never rejects: a name without = gets an empty value, a bad escape stays as
// text, and no query or an empty one gives an empty object.
TEST_F(Decoders, QueryMapsKeepTheLastValueOfAName) {
    run_table(server_, {
        {"GET", "/query?tab=a&tab=b", std::nullopt, "", 200, R"({"tab":"b"})"},
        {"GET", "/query", std::nullopt, "", 200, "{}"},
        {"GET", "/query?", std::nullopt, "", 200, "{}"},
        {"GET", "/query?a+b=%20c&flag", std::nullopt, "", 200, R"({"a b":" c","flag":""})"},
        {"GET", "/query?n=%zz", std::nullopt, "", 200, R"({"n":"%zz"})"},
    });
}

TEST_F(Decoders, TypedQueryRecordsAnswer400WithTheirDetail) {
    const std::string bad = "Failed to deserialize query string: ";
    // The field rules are those of the forms, but a bad query answers 400 where a bad form answers
    // 422. Only key is required; built falls back to 0.0 and the other two to empty text. Since
    // %7C decodes to a bar, the key arrives as a|0||.
    run_table(server_, {
        {"GET", "/fresh", std::nullopt, "", 400, bad + "missing field `key`"},
        {"GET", "/fresh?built=1", std::nullopt, "", 400, bad + "missing field `key`"},
        {"GET", "/fresh?key=a%7C0%7C%7C", std::nullopt, "", 200, R"({"built":0.0,"data":"","key":"a|0||","shown":""})"},
        {"GET", "/fresh?key=x&built=abc", std::nullopt, "", 400, bad + "built: invalid float literal"},
        {"GET", "/fresh?key=x&key=y", std::nullopt, "", 400, bad + "duplicate field `key`"},
        {"GET", "/fresh?key=x&built=1.5&data=7&shown=8", std::nullopt, "", 200,
         R"({"built":1.5,"data":"7","key":"x","shown":"8"})"},
    });
}

// Two kinds of failure are kept apart: text that is not JSON gives 400, and valid JSON of the
// wrong shape gives 422. A repeated name is fine in free JSON, where the last value wins, but an
// error for the hotkey record.
TEST_F(Decoders, JsonBodiesAnswerWithTheirExactTexts) {
    const std::string j = "application/json";
    const std::string syntax = "Failed to parse the request body as JSON: ";
    const std::string data = "Failed to deserialize the JSON body into the target type: ";
    const std::string type = "Expected request with `Content-Type: application/json`";
    // These two sit on either side of the nesting limit: 127 levels are accepted, and the 128th
    // opening bracket is refused at its own column.
    const std::string deep127 = std::string(127, '[') + std::string(127, ']');
    const std::string deep128 = std::string(128, '[') + std::string(128, ']');
    // Columns count from 1. Input that ends early is reported one past its last character, so {
    // gives column 2 and an empty body column 1. Extra data and a misspelt word are reported where
    // they begin: in the second line the t of tru is the sixth character. The duplicate command is
    // noticed at the end of its second name, character 24. A one-element array is read as the
    // record by position, so ["sell"] works, while zero or two elements are a length error.
    run_table(server_, {
        {"POST", "/json", j, R"({"a":1,"a":2})", 200, R"({"a":2})"},
        {"POST", "/json", j, " [1, \"x\", null]\n", 200, R"([1,"x",null])"},
        {"POST", "/json", "application/vnd.api+json", "true", 200, "true"},
        {"POST", "/json", "Application/JSON; charset=utf-8", "3.5", 200, "3.5"},
        {"POST", "/json", j, deep127, 200, deep127},
        {"POST", "/json", j, deep128, 400, syntax + "too deep at line 1 column 128"},
        {"POST", "/json", j, "{", 400, syntax + "incomplete JSON at line 1 column 2"},
        {"POST", "/json", j, "", 400, syntax + "incomplete JSON at line 1 column 1"},
        {"POST", "/json", j, "{} x", 400, syntax + "extra data at line 1 column 4"},
        {"POST", "/json", j, "{\n\"a\": tru }", 400, syntax + "syntax error at line 2 column 6"},
        {"POST", "/json", "text/plain", "{}", 415, type},
        {"POST", "/json", std::nullopt, "{}", 415, type},
        {"POST", "/json", "text/json", "{}", 415, type},
        {"POST", "/hotkey", j, R"({"command":"buy","extra":[1,{"command":2}]})", 200, "buy"},
        {"POST", "/hotkey", j, R"(["sell"])", 200, "sell"},
        {"POST", "/hotkey", j, "{}", 422, data + "missing field `command` at line 1 column 2"},
        {"POST", "/hotkey", j, R"({"command":"a","command":"b"})", 422,
         data + "duplicate field `command` at line 1 column 24"},
        {"POST", "/hotkey", j, R"({"command":5})", 422,
         data + "command: invalid type: integer `5`, expected a string at line 1 column 13"},
        {"POST", "/hotkey", j, R"({"command":{}})", 422,
         data + "command: invalid type: map, expected a string at line 1 column 12"},
        {"POST", "/hotkey", j, "[]", 422, data + "invalid length 0, expected struct HotkeyBody with 1 element at line 1 column 2"},
        {"POST", "/hotkey", j, R"(["a","b"])", 422,
         data + "invalid length 2, expected struct HotkeyBody with 1 element at line 1 column 9"},
        {"POST", "/hotkey", j, "[7]", 422, data + "invalid type: integer `7`, expected a string at line 1 column 3"},
        {"POST", "/hotkey", j, R"("go")", 422, data + "invalid type: string \"go\", expected struct HotkeyBody at line 1 column 4"},
        {"POST", "/hotkey", j, R"({"command":"a"} x)", 400, syntax + "extra data at line 1 column 17"},
        {"POST", "/hotkey", j, R"({"command":)", 400, syntax + "incomplete JSON at line 1 column 12"},
        {"POST", "/hotkey", "text/plain", "{}", 415, type},
    });
}

TEST_F(Decoders, BodiesOverTheLimitAre413OnFormAndJsonRoutes) {
    const std::string too_big(kRequestBodyLimit + 1, 'a');
    // The prefix text= takes five characters, so this body is exactly as long as the limit allows.
    const std::string just_fits = "text=" + std::string(kRequestBodyLimit - 5, 'a');
    // A run of the letter a is neither JSON nor a form with a text field, so 413 in place of 400
    // or 422 shows that the length is judged before the content. The second type is spelled as a
    // string_view because both pairs in the list must have the same type.
    for (auto [target, type] : {std::pair{"/copy", kForm}, std::pair{"/json", std::string_view("application/json")}}) {
        auto r = server_.post(target, type, too_big);
        ASSERT_TRUE(r) << target;
        EXPECT_EQ(r->status, 413) << target;
        EXPECT_EQ(r->body, "Failed to buffer the request body: length limit exceeded") << target;
        // The refusal must carry the usual frame header as well, although no decoded input ever
        // reached the handler.
        EXPECT_EQ(r->header("x-frame-options"), "DENY") << target;
    }
    auto fits = server_.post("/copy", kForm, just_fits);
    ASSERT_TRUE(fits);
    EXPECT_EQ(fits->status, 200);
}

}  // namespace
}  // namespace vantrel::app

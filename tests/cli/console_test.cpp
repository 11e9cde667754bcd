// How the commands read their arguments and options, and print their results.
#include "app/bin/console.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

namespace vantrel::app::cli {
namespace {

using Strings = std::vector<std::string>;

// Quotes each argument so that an empty one or a trailing blank can be seen in a failure message:
// {"5 "} prints as ['5 ' ].
std::string show(const Strings& args) {
    std::string s = "[";
    for (const auto& a : args) s += "'" + a + "' ";
    return s + "]";
}

TEST(ConsoleArgs, LogCountReadsDigitsWithOneOptionalPlus) {
    struct Case { Strings args; uint64_t want; };
    // Anything that is not digits with at most one plus in front falls back to 100, and so does no
    // argument. Zero is a valid count and stays 0. The largest 64-bit number is still read, while
    // one more falls back to 100 instead of wrapping round to 0. Arguments after the first are
    // ignored.
    const Case cases[] = {
        {{}, 100},
        {{""}, 100},
        {{"abc"}, 100},
        {{"-5"}, 100},
        {{"+"}, 100},
        {{"-"}, 100},
        {{"++5"}, 100},
        {{" 5"}, 100},
        {{"5 "}, 100},
        {{"5x"}, 100},
        {{"0x10"}, 100},
        {{"1e3"}, 100},
        {{"0"}, 0},
        {{"+0"}, 0},
        {{"+20"}, 20},
        {{"20"}, 20},
        {{"007"}, 7},
        {{"18446744073709551615"}, std::numeric_limits<uint64_t>::max()},
        {{"18446744073709551616"}, 100},
        {{"3", "9"}, 3},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_log_count(c.args), c.want) << show(c.args);
}

TEST(ConsoleArgs, SetTakesANameAndItsOptions) {
    // The variant holds either the parsed arguments or the exact error text expected in their
    // place.
    struct Case { Strings args; std::variant<SetArgs, std::string> want; };
    // An option takes the next word as its value whatever it looks like, so "--role --main" sets
    // the role to "--main" and leaves main unset. The last value given wins, and an option at the
    // end without a value changes nothing, not even an earlier value. Other words after the name
    // are errors, including "--account=x".
    const Case cases[] = {
        {{}, std::string(kSetUsage)},
        {{"Alice"}, SetArgs{.name = "Alice"}},
        {{"Alice", "--account"}, SetArgs{.name = "Alice"}},
        {{"Alice", "--account", "Main", "--role", "hauler", "--main"},
         SetArgs{.name = "Alice", .account = "Main", .role = "hauler", .main = true}},
        {{"Alice", "--account", "a", "--account", "b"}, SetArgs{.name = "Alice", .account = "b"}},
        {{"Alice", "--account", "b", "--account"}, SetArgs{.name = "Alice", .account = "b"}},
        {{"Alice", "--role", "--main"}, SetArgs{.name = "Alice", .role = "--main"}},
        {{"Alice", "--account", ""}, SetArgs{.name = "Alice", .account = ""}},
        {{"Alice Bob", "--main", "--main"}, SetArgs{.name = "Alice Bob", .main = true}},
        {{"Alice", "--x"}, std::string("Unknown option '--x'.")},
        {{"Alice", "extra"}, std::string("Unknown option 'extra'.")},
        {{"Alice", "--main", "--Main"}, std::string("Unknown option '--Main'.")},
        {{"Alice", "--main", "--account=x"}, std::string("Unknown option '--account=x'.")},
    };
    for (const auto& c : cases) {
        auto got = parse_set_args(c.args);
        if (auto* text = std::get_if<std::string>(&c.want)) {
            // Must stop here on a success, because a result that holds a value has no error to
            // read in the next lines.
            ASSERT_FALSE(got) << show(c.args);
            EXPECT_EQ(got.error().text, *text) << show(c.args);
            // Bad arguments have to carry the usage exit status, not the general failure status.
            EXPECT_TRUE(got.error().is_ours(kExitUsage)) << show(c.args);
            continue;
        }
        const auto& want = std::get<SetArgs>(c.want);
        ASSERT_TRUE(got) << show(c.args) << ": " << got.error().text;
        // Fields are compared one at a time, so a failure tells which of them is wrong.
        EXPECT_EQ(got->name, want.name) << show(c.args);
        EXPECT_EQ(got->account, want.account) << show(c.args);
        EXPECT_EQ(got->role, want.role) << show(c.args);
        EXPECT_EQ(got->main, want.main) << show(c.args);
    }
}

TEST(ConsoleArgs, LoginTakesTheLastCompleteAccountAndIgnoresTheRest) {
    struct Case { Strings args; std::string want; };
    // Login reports no errors: stray words and options in other case are skipped. The word after
    // "--account" is its value even if it is "--account" again, and a last "--account" without a
    // value leaves the earlier one standing.
    const Case cases[] = {
        {{}, ""},
        {{"stray", "words", "--account", "Alt"}, "Alt"},
        {{"--account"}, ""},
        {{"--account", "a", "--account", "b"}, "b"},
        {{"--account", "a", "--account"}, "a"},
        {{"--account", "--account"}, "--account"},
        {{"--Account", "x"}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_login_args(c.args).account, c.want) << show(c.args);
}

TEST(ConsoleArgs, GetTakesWhoPathParametersAndOnePage) {
    using Params = std::vector<std::pair<std::string, std::string>>;
    struct Case { Strings args; std::variant<GetArgs, std::string> want; };
    // The first two words are who and path, even when they look like options, as "-p" does in the
    // last case. A parameter is split at its first equals sign, so "a=b=c" gives the key "a" and
    // the value "b=c"; either side may be empty. Repeated keys are kept in the order given. "-p
    // --one" is an error because "--one" is taken as the parameter and has no equals sign.
    const Case cases[] = {
        {{}, std::string(kGetUsage)},
        {{"me"}, std::string(kGetUsage)},
        {{"me", "/status"}, GetArgs{.who = "me", .path = "/status"}},
        {{"me", "/x", "-p"}, std::string("-p needs key=value")},
        {{"me", "/x", "--param"}, std::string("-p needs key=value")},
        {{"me", "/x", "-p", "novalue"}, std::string("-p needs key=value")},
        {{"me", "/x", "-p", "--one"}, std::string("-p needs key=value")},
        {{"me", "/x", "-p", "a=b=c"}, GetArgs{.who = "me", .path = "/x", .params = Params{{"a", "b=c"}}}},
        {{"me", "/x", "-p", "=x"}, GetArgs{.who = "me", .path = "/x", .params = Params{{"", "x"}}}},
        {{"me", "/x", "--param", "k="}, GetArgs{.who = "me", .path = "/x", .params = Params{{"k", ""}}}},
        {{"all", "/x", "-p", "page=2", "--one", "--param", "page=1"},
         GetArgs{.who = "all", .path = "/x", .params = Params{{"page", "2"}, {"page", "1"}}, .one_page = true}},
        {{"me", "/x", "--one-page"}, GetArgs{.who = "me", .path = "/x", .one_page = true}},
        {{"me", "/x", "--two"}, std::string("Unknown option '--two'.")},
        {{"me", "/x", "-p", "a=1", "stray"}, std::string("Unknown option 'stray'.")},
        {{"-p", "a=1"}, GetArgs{.who = "-p", .path = "a=1"}},
    };
    for (const auto& c : cases) {
        auto got = parse_get_args(c.args);
        if (auto* text = std::get_if<std::string>(&c.want)) {
            ASSERT_FALSE(got) << show(c.args);
            EXPECT_EQ(got.error().text, *text) << show(c.args);
            EXPECT_TRUE(got.error().is_ours(kExitUsage)) << show(c.args);
            continue;
        }
        const auto& want = std::get<GetArgs>(c.want);
        ASSERT_TRUE(got) << show(c.args) << ": " << got.error().text;
        EXPECT_EQ(got->who, want.who) << show(c.args);
        EXPECT_EQ(got->path, want.path) << show(c.args);
        // Compares the pairs with their order, so a parser that sorted or merged equal keys would
        // fail.
        EXPECT_EQ(got->params, want.params) << show(c.args);
        EXPECT_EQ(got->one_page, want.one_page) << show(c.args);
    }
}

TEST(ConsoleArgs, FlagWordsMustMatchExactly) {
    struct Case { Strings args; bool force; bool now; };
    // The two flags are looked for differently: "--force" counts behind another word too, while
    // "now" has to be the first argument, as "x now" shows.
    const Case cases[] = {
        {{}, false, false},
        {{"what", "--force"}, true, false},
        {{"what"}, false, false},
        {{"--FORCE"}, false, false},
        {{"--force=1"}, false, false},
        {{"now"}, false, true},
        {{"Now"}, false, false},
        {{"now "}, false, false},
        {{"x", "now"}, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse_sde_force(c.args), c.force) << show(c.args);
        EXPECT_EQ(parse_library_now(c.args), c.now) << show(c.args);
    }
}

TEST(ConsoleText, StoredTextLosesEveryControlCharacter) {
    using namespace std::string_literals;
    struct Case { std::string stored, want; };
    // Removing the escape character alone disarms a colour code; the rest, such as "[31m", stays
    // as plain text. Some literals are split in two because a hex escape would otherwise swallow a
    // following digit or letter, like the 2 of "2J" or the b of "break". The s suffix keeps the
    // text behind the zero byte, which a plain literal would cut off.
    const Case cases[] = {
        {"Mira", "Mira"},
        {"Ærindel Û", "Ærindel Û"},                          // C3 9B: a letter, not the CSI control
        {"\x1b[31mRed\x1b[0m", "[31mRed[0m"},
        {"Line\nBreak\r\tTab\x07", "LineBreakTab"},
        {"ok\0mid\x7f"s, "okmid"},
        {"A\xc2\x9b" "2J\xc2\x80\xc2\x9f", "A2J"},               // C1 controls as UTF-8
        {"no\xc2\xa0" "break", "no\xc2\xa0" "break"},             // U+00A0 is no control
        {"bad\x9b\xc2", "bad\xef\xbf\xbd\xef\xbf\xbd"},      // stray bytes become U+FFFD
        {"\x1b\x1b", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(console_text(c.stored), c.want) << c.stored;
}

TEST(ConsoleOutput, ResultsErrorsAndReportsFollowTheOutputConventions) {
    struct Case {
        std::string name;
        // A plain function pointer is enough, as none of the lambdas below captures anything.
        int (*print)(Streams);
        int status;
        std::string out, err;
    };
    // Results go to the output stream and errors to the error stream, each leaving the other
    // empty. A result or line gets a newline added, while a report brings its own and must not get
    // a second. An empty list prints nothing and still succeeds. Usage text gives status 2 and
    // goes to the error stream even when the caller passes another status.
    const Case cases[] = {
        {"result", [](Streams io) { return print_result(io, std::string("done")); }, 0, "done\n", ""},
        {"error", [](Streams io) { return print_result(io, fail("No character 7.")); }, 1, "", "No character 7.\n"},
        {"lines", [](Streams io) { return print_lines(io, std::vector<std::string>{"a", "b"}); }, 0, "a\nb\n", ""},
        {"no lines", [](Streams io) { return print_lines(io, std::vector<std::string>{}); }, 0, "", ""},
        {"report", [](Streams io) { return print_report(io, std::string("one\ntwo\n")); }, 0, "one\ntwo\n", ""},
        {"report error", [](Streams io) { return print_report(io, fail("broken")); }, 1, "", "broken\n"},
        {"usage", [](Streams io) { return print_usage(io, kSetUsage); }, 2, "", std::string(kSetUsage) + "\n"},
        {"usage zero", [](Streams io) { return print_usage(io, kUnsealUsage, kExitOk); }, 0, "",
         "vantrel unseal <file> <copy to write>\n"},
    };
    for (const auto& c : cases) {
        // New streams for each case, so text from one can't satisfy or spoil the next.
        std::ostringstream out, err;
        EXPECT_EQ(c.print({out, err}), c.status) << c.name;
        EXPECT_EQ(out.str(), c.out) << c.name;
        EXPECT_EQ(err.str(), c.err) << c.name;
    }
}

}  // namespace
}  // namespace vantrel::app::cli

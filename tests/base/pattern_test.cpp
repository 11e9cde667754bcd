/*
 * Pins down how Pattern matches, replaces and splits, and what it does when a match grows too
 * costly. Most tables run under both engines, so a difference between the JIT and the interpreter
 * shows as a failure that names the engine. The limit tests also read a counter of stopped
 * matches, and compare it with a value taken just before because it keeps counting across
 * patterns. The last tests share one Pattern between threads and check that a faulty one ends the
 * process.
 */
#include "base/pattern.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace vantrel {
namespace {

const PatternEngine kEngines[] = {PatternEngine::jit_when_available, PatternEngine::interpreter};

std::string engine_name(PatternEngine e) { return e == PatternEngine::interpreter ? "interpreter" : "jit"; }

// Copies each match's text into a string of its own, so a whole result can be compared with a
// row's list in one go.
std::vector<std::string> all_texts(const Pattern& p, std::string_view text) {
    std::vector<std::string> out;
    for (const Match& m : p.find_all(text)) out.emplace_back(m.text());
    return out;
}

// The meaning the wiki readers rely on, under both engines.
TEST(Pattern, FindsWhatTheReadersExpect) {
    struct Case {
        const char* what;
        const char* pattern;
        std::string text;
        std::vector<std::string> want;
    };
    // For x* on "aé" the three empty matches lie before a, before é and at the end: é is two bytes
    // long but is stepped over as one character.
    const Case cases[] = {
        {"(?i) folds non-ASCII letters", "(?i)ärger|привет", "ÄRGER ПРИВЕТ", {"ÄRGER", "ПРИВЕТ"}},
        {"\\d takes an Arabic-Indic digit", "\\d+", "x\u0663\u0664y", {"\u0663\u0664"}},
        {"\\s takes a no-break space", "a\\sb", "a\u00A0b", {"a\u00A0b"}},
        {"é is a word character for \\b", "\\bcaf\\b", "café", {}},
        {"\\b around a word ending in é", "\\bcafé\\b", "un café.", {"café"}},
        {"$ without (?m) is the very end", "a$", "a\n", {}},
        {"$ with (?m) is before a line feed", "(?m)a$", "a\nba\n", {"a", "a"}},
        {". takes a carriage return", "a.b", "a\rb", {"a\rb"}},
        {". stops at a line feed", "a.b", "a\nb", {}},
        {"(?s) lets . take a line feed", "(?s)a.b", "a\nb", {"a\nb"}},
        {"lazy quantifier stops early", "<.+?>", "<a><b>", {"<a>", "<b>"}},
        {"leftmost-first alternation", "sh|ship", "ship", {"sh"}},
        {"matches do not overlap", "aa", "aaaaa", {"aa", "aa"}},
        {"an empty match moves on one character", "x*", "aé", {"", "", ""}},
        {"a stray byte never matches", "a.b", "a\xFF" "b", {}},
        {"text around a stray byte still matches", "\\w+", "ab\xFF" "cd", {"ab", "cd"}},
    };
    for (PatternEngine engine : kEngines)
        for (const auto& c : cases) {
            const Pattern p(c.pattern, {}, engine);
            EXPECT_EQ(all_texts(p, c.text), c.want) << c.what << " (" << engine_name(engine) << ")";
        }
}

TEST(Pattern, ReplacesWithGroupsAndEmptyMatches) {
    struct Case {
        const char* pattern;
        const char* text;
        const char* with;
        const char* want;
    };
    // In "axxb" x* matches four times: empty before a, "xx", empty before b and empty at the end,
    // which gives "-a--b-". In a replacement $$ stands for one dollar sign, and $x, being no group
    // number, stays as written.
    const Case cases[] = {
        {"(a)|(b)", "abc", "[$1$2]", "[a][b]c"},   // $2 of a group that took no part is empty
        {"x*", "abc", "-", "-a-b-c-"},
        {"x*", "axxb", "-", "-a--b-"},
        {"(\\w+)@(\\w+)", "me@home", "$2 at $1, $$5, $x", "home at me, $5, $x"},
        {"\\[\\[(?:[^\\]|]*\\|)?([^\\]]*)\\]\\]", "[[Rifter|frigate]] and [[Merlin]]", "$1", "frigate and Merlin"},
        {"q", "", "-", ""},
    };
    for (PatternEngine engine : kEngines)
        for (const auto& c : cases) {
            const Pattern p(c.pattern, {}, engine);
            EXPECT_EQ(p.replace(c.text, c.with), c.want) << c.pattern << " on " << c.text << " (" << engine_name(engine) << ")";
        }

    const Pattern digits("\\d");
    EXPECT_EQ(digits.replace_with("a1b22", [](const Match& m) { return "<" + std::string(m.text()) + ">"; }),
              "a<1>b<2><2>");
}

TEST(Pattern, GroupsSplitsAndStartOffsets) {
    const Pattern p("(a)(x)?(b)");
    // The optional (x) is skipped here, so group 2 reads as empty text just like group 7, which
    // doesn't exist. Offsets count from the start of the whole text: "ab" in "zzab" runs from 2 up
    // to, not including, 4.
    auto m = p.find("zzab");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->start(), 2u);
    EXPECT_EQ(m->end(), 4u);
    EXPECT_TRUE(m->took_part(1));
    EXPECT_FALSE(m->took_part(2));
    EXPECT_EQ((*m)[2], "");
    EXPECT_EQ((*m)[3], "b");
    EXPECT_EQ((*m)[7], "");   // beyond the pattern's groups
    EXPECT_FALSE(m->took_part(7));

    // A later start still sees the text before it.
    const Pattern word_start("\\bb");
    // At offset 1 of "ab" the b follows a letter, so there is no word boundary, though a search in
    // "b" alone would find one. In "a b" the space before offset 2 makes the boundary. Offset 9 is
    // past the end and simply finds nothing.
    EXPECT_FALSE(word_start.find("ab", 1));
    EXPECT_TRUE(word_start.find("a b", 2));
    EXPECT_FALSE(word_start.find("ab", 9));
    for (PatternEngine engine : kEngines) {   // a start inside a character is no error
        // é takes bytes 0 and 1, so offset 1 points at its second byte; the search goes on to the
        // next whole character, b at byte 2.
        auto inside = Pattern("\\w", {}, engine).find("éb", 1);
        ASSERT_TRUE(inside) << engine_name(engine);
        EXPECT_EQ(inside->start(), 2u) << engine_name(engine);
    }

    const Pattern comma("\\s*,\\s*");
    // The pieces number one more than the separators, so separators side by side or at either end
    // give empty pieces, and an empty text gives one empty piece.
    EXPECT_EQ(comma.split("a , b,,c"), (std::vector<std::string_view>{"a", "b", "", "c"}));
    EXPECT_EQ(comma.split(",a,"), (std::vector<std::string_view>{"", "a", ""}));
    EXPECT_EQ(comma.split(""), (std::vector<std::string_view>{""}));

    int seen = 0;
    // Returning false ends the walk: the first call gives 1 < 2 and goes on, the second gives 2 <
    // 2 and stops, so two of the four matches are seen.
    Pattern("a").for_each_match("aaaa", [&](const Match&) { return ++seen < 2; });
    EXPECT_EQ(seen, 2);
}

// A match a limit stops is no match from there on, and the counter says so.
TEST(Pattern, LimitsStopAMatchAndAreCounted) {
    // With 200 steps the one-letter comments fit and the one of 5000 letters doesn't. It stands
    // between two short ones, so the text shows what happens both before and after a stop.
    const std::string long_comment = "<!--" + std::string(5000, 'a') + "-->";
    const std::string text = "x<!--a-->y" + long_comment + "z<!--b-->";
    for (PatternEngine engine : kEngines) {
        const Pattern tiny("(?s)<!--.*?-->", MatchLimits{.steps = 200}, engine);
        const uint64_t before = pattern_limit_stops();
        // The find, replace and find_all calls on the tiny pattern each run into the long comment
        // once, which is how the counter gets from before to before + 3.
        EXPECT_FALSE(tiny.find(long_comment)) << engine_name(engine);
        EXPECT_EQ(pattern_limit_stops(), before + 1) << engine_name(engine);
        // The short comment before the stop goes; the rest stays as it stands.
        EXPECT_EQ(tiny.replace(text, ""), "xy" + long_comment + "z<!--b-->") << engine_name(engine);
        EXPECT_EQ(tiny.find_all(text).size(), 1u) << engine_name(engine);
        EXPECT_EQ(pattern_limit_stops(), before + 3) << engine_name(engine);

        const Pattern ordinary("(?s)<!--.*?-->", {}, engine);
        EXPECT_EQ(ordinary.replace(text, ""), "xyz") << engine_name(engine);

        // A comment of half a megabyte is past the default limit and within the page-span one.
        const std::string page_comment = "a<!--" + std::string(500'000, 'c') + "-->b";
        EXPECT_EQ(ordinary.replace(page_comment, ""), page_comment) << engine_name(engine);
        EXPECT_EQ(Pattern("(?s)<!--.*?-->", kPageSpanLimits, engine).replace(page_comment, ""), "ab") << engine_name(engine);
    }

    // A class run is counted like a lazy scan: a run of "[[" before a distant
    // "]" stops at its first long attempt.
    const std::string brackets = std::string(400'000, '[') + "]";
    const Pattern link("\\[\\[(?:[^\\]|]*\\|)?([^\\]]*)\\]\\]");
    const uint64_t before = pattern_limit_stops();
    EXPECT_FALSE(link.find(brackets));
    EXPECT_EQ(pattern_limit_stops(), before + 1);

    // Running out of backtracking memory, or of the JIT's stack, is a stop too.
    const std::string pairs = std::string(200'000, 'a') + "dc";
    for (PatternEngine engine : kEngines) {
        const Pattern deep("(?:a|b)*c", MatchLimits{.heap_kib = 64, .jit_stack_kib = 64}, engine);
        const uint64_t start = pattern_limit_stops();
        EXPECT_FALSE(deep.find(pairs)) << engine_name(engine);
        EXPECT_EQ(pattern_limit_stops(), start + 1) << engine_name(engine);
    }
}

TEST(Pattern, CompilesOnceAndIsSharedByThreads) {
    const Pattern p("(?i)\\bnpc(\\d+)");
    std::string text;
    for (int i = 0; i < 200; ++i) text += "NPC" + std::to_string(i) + " ";
    std::vector<size_t> counts(8);
    {
        // Each thread writes only its own slot of counts. The jthreads join when this vector
        // leaves the scope, so the sums below are read after the last write; reading them inside
        // the block would be a race.
        std::vector<std::jthread> threads;
        for (size_t t = 0; t < counts.size(); ++t)
            threads.emplace_back([&, t] {
                for (int round = 0; round < 20; ++round) counts[t] += p.find_all(text).size();
            });
    }
    for (size_t c : counts) EXPECT_EQ(c, 200u * 20);
}

TEST(PatternDeathTest, AFaultyPatternEndsTheProgramAtFirstUse) {
    // EXPECT_DEATH runs the statement in a child process and looks for the text in its error
    // output, so the test program itself lives on. The second pattern has ten groups, one past the
    // limit.
    EXPECT_DEATH((void)Pattern("(unclosed").find("x"), "does not compile");
    EXPECT_DEATH((void)Pattern("(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)").find("x"), "more than nine capture groups");
}

}  // namespace
}  // namespace vantrel

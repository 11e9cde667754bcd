/*
 * Pins down how names written by the wiki are folded into keys and matched with CCP's names.
 * Simplified names keep their words and serve cell matching, where a cell is split into
 * alternatives and each is looked up exactly, then loosely, with loose outcomes kept in a memo
 * inside the index. Compact keys drop blanks and filler words. Similarity is tested from the
 * bottom up: first the count of common characters, then the closest key, which is also compared
 * with a plain full search on random words.
 */
#include "domain/library/names.hpp"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

namespace vantrel::domain::library {
namespace {

// A hyphen becomes a blank, so " - " leaves three in a row, and inner runs are not collapsed.
// Apostrophes, tabs and bytes outside ASCII vanish without leaving a blank, which is why the tab
// joins two words.
TEST(NameKeys, SimplifiedNamesKeepTheWords) {
    struct Case {
        const char* in;
        const char* want;
    };
    // The literal with \xFF is split in two because the b of byte is a hex digit and would be read
    // as part of the escape.
    const Case cases[] = {
        {"", ""},
        {"Angel Cartel - Hub", "angel cartel   hub"},
        {"Sansha's Nation Base P1", "sanshas nation base p1"},
        {"  Gistii   Hijacker  ", "gistii   hijacker"},
        {"Élan Vital", "lan vital"},
        {"Ωμέγα", ""},
        {"Drone\tHive", "dronehive"},
        {"Bad \xFF" "byte", "bad byte"},
    };
    for (const auto& c : cases) EXPECT_EQ(simplify_name(c.in), c.want) << c.in;
}

// Folding applies to whole words: Theatre keeps its first letters. Only one leading "the" goes,
// and not when it is all there is. "2nd Part" and "P1" shrink to their number, but "4th part of X"
// and "Part 12 of Y" keep the word, as the part is not at the end.
TEST(NameKeys, CompactKeysFoldWhatTheWikiAndCcpWriteDifferently) {
    struct Case {
        const char* in;
        const char* want;
    };
    const Case cases[] = {
        {"", ""},
        {"The Blood Raider Forlorn Hub (Part 2)", "bloodforlornhub"},
        {"Guristas Hidden Den 2nd Part", "guristahiddenden2"},
        {"Sansha's Nation Base P1", "sanshanationbase1"},
        {"Serpentis Site 3", "serpentis3"},
        {"4th part of X", "4thpartofx"},
        {"Part 12 of Y", "part12ofy"},
        {"Blood Raiders Staging Point", "bloodstagingpoint"},
        {"Blood Raider Staging Point", "bloodstagingpoint"},
        {"Sanshas Base", "sanshabase"},
        {"Theatre of War", "theatreofwar"},
        {"The", "the"},
        {"the the end", "theend"},
        {"Drone (a) Hive (b)", "dronehive"},
    };
    for (const auto& c : cases) EXPECT_EQ(name_key(c.in), c.want) << c.in;
}

// One word with an ASCII letter or digit is enough; Greek letters alone do not count.
TEST(NameKeys, NameTextNeedsALetterOrDigit) {
    struct Case {
        std::vector<std::string> words;
        bool want;
    };
    const Case cases[] = {
        {{}, false}, {{"*"}, false}, {{"Ωμέγα", "—"}, false}, {{"-", "-"}, false}, {{"x2"}, true}, {{"Ωμέγα", "7"}, true},
    };
    for (const auto& c : cases) EXPECT_EQ(has_name_text(c.words), c.want) << testing::PrintToString(c.words);
}

// Builds an index from names that are already simplified. The NPC names get ids from 100 upwards,
// and a repeated name would collect several ids under one key. The other names carry a text
// instead of ids.
NameIndex enemy_index(std::vector<std::string> npcs, std::vector<std::string> others = {}) {
    NameMap<std::vector<int64_t>> npc_names;
    int64_t id = 100;
    for (auto& n : npcs) npc_names[n].push_back(id++);
    NameMap<std::string> other_names;
    for (auto& n : others) other_names[n] = "CCP " + n;
    return build_name_index(std::move(npc_names), std::move(other_names));
}

// Slashes, commas and the separate word "or" split a cell, and bracketed notes are removed. A
// piece without a letter or digit disappears, so a cell can yield no alternatives at all.
TEST(NameMatching, AlternativesDropNotesAndWordlessPieces) {
    using Alts = std::vector<std::vector<std::string>>;
    struct Case {
        const char* in;
        Alts want;
    };
    const Case cases[] = {
        {"Gistii Hijacker / Outlaw", {{"Gistii", "Hijacker"}, {"Outlaw"}}},
        {"Guristas Kyoukan (x2)", {{"Guristas", "Kyoukan"}}},
        {"Pithi Despoiler or Pithi Destroyer", {{"Pithi", "Despoiler"}, {"Pithi", "Destroyer"}}},
        {"Arch Gistii Thug, Rogue,Outlaw", {{"Arch", "Gistii", "Thug"}, {"Rogue"}, {"Outlaw"}}},
        {"Orbital...", {{"Orbital"}}},
        {"*", {}},
        {"…", {}},
        {"Corridor (see below) / ***", {{"Corridor"}}},
        {"Florist Orca", {{"Florist", "Orca"}}},   // "or" only between blanks
    };
    for (const auto& c : cases) EXPECT_EQ(name_alternatives(c.in), c.want) << c.in;
}

TEST(NameMatching, CellsMatchTheirNpcNames) {
    // Not const, because matching writes loose outcomes into the index's memo.
    NameIndex index = enemy_index(
        {"gistii hijacker", "gistii outlaw", "guristas kyoukan", "pithi despoiler", "pithi destroyer",
         "serpentis commander", "arch thug", "sentry gun", "arch gistii thug", "arch gistii rogue",
         "domination legionnaire"},
        {"stasis tower"});
    using Keys = std::vector<std::string>;
    struct Case {
        const char* cell;
        Keys want;
    };
    // Results follow the order of the pieces in the cell, and a piece without a match is skipped
    // without spoiling the others. "Rogue" alone is no key, so it borrows "arch gistii" from the
    // piece before it. Two wrong letters pass in the 11 letters of legionnaire but not in the 9 of
    // commander. The plural in "Guns" is accepted although "Thag", just as long, is not corrected.
    const Case cases[] = {
        {"Gistii Hijacker / Outlaw", {"gistii hijacker", "gistii outlaw"}},
        {"Guristas Kyoukan (x2)", {"guristas kyoukan"}},
        {"Pithi Despoiler or Pithi Destroyer", {"pithi despoiler", "pithi destroyer"}},
        {"Arch Gistii Thug or Rogue", {"arch gistii thug", "arch gistii rogue"}},
        {"*", {}},
        {"Serpentis Commandor", {"serpentis commander"}},          // one typo in a word CCP never uses
        {"Arch Thag", {}},                                          // too short to correct
        {"Domination Legoinnaire", {"domination legionnaire"}},    // two typos in a long word
        {"Serpentis Comamnder", {}},                                // two typos in a short one
        {"Sentry Guns", {"sentry gun"}},
        {"Stasis Tower", {"stasis tower"}},
        {"Unknown Beast", {}},
        {"Gistii Outlaw / Unknown Beast / Sentry Gun", {"gistii outlaw", "sentry gun"}},
    };
    for (const auto& c : cases) EXPECT_EQ(match_wiki_name(index, c.cell), c.want) << c.cell;

    // A word CCP uses somewhere is never corrected into another.
    NameIndex strict = enemy_index({"gistii outlaw"}, {"outlow beacon"});
    // The word outlow occurs in the beacon's name, so it counts as correct and blocks the
    // correction that the next index, without the beacon, allows.
    EXPECT_EQ(match_wiki_name(strict, "Gistii Outlow"), Keys{});
    NameIndex loose = enemy_index({"gistii outlaw"});
    EXPECT_EQ(match_wiki_name(loose, "Gistii Outlow"), Keys{"gistii outlaw"});
}

// The phrase alone first, then with one borrowed part, then with both.
TEST(NameMatching, CandidatesAreTriedInTheirOrder) {
    using Keys = std::vector<std::string>;
    struct Case {
        std::vector<std::string> npcs;
        Keys want;
    };
    // For the second piece, "Outlaw", the order is: outlaw, outlaw hijacker, gistii outlaw, gistii
    // outlaw hijacker. The second row holds both forms with one borrowed part and shows that the
    // borrowed ending is tried before the borrowed beginning.
    const Case cases[] = {
        {{"gistii hijacker", "gistii outlaw"}, {"gistii hijacker", "gistii outlaw"}},
        {{"gistii hijacker", "gistii outlaw", "outlaw hijacker"}, {"gistii hijacker", "outlaw hijacker"}},
        {{"gistii hijacker", "gistii outlaw", "outlaw"}, {"gistii hijacker", "outlaw"}},
        {{"gistii hijacker", "gistii outlaw hijacker"}, {"gistii hijacker", "gistii outlaw hijacker"}},
    };
    for (const auto& c : cases) {
        NameIndex index = enemy_index(c.npcs);
        EXPECT_EQ(match_wiki_name(index, "Gistii Hijacker / Outlaw"), c.want) << testing::PrintToString(c.npcs);
    }

    // Among loose matches of one word count the first key in byte order wins,
    // whatever order the map held them in.
    NameIndex index = enemy_index({"drone warrior", "drone warriox", "drone warrioa"});
    // All three keys are one letter away, so only the tie rule can decide.
    EXPECT_EQ(match_wiki_name(index, "Drone Warrioz"), Keys{"drone warrioa"});
}

// Entries are stored under the simplified name, and misses are kept as well, so a repeated unknown
// name need not be searched for again.
TEST(NameMatching, LooseOutcomesAreKeptInTheMemo) {
    NameIndex index = enemy_index({"serpentis commander"});
    EXPECT_EQ(match_wiki_name(index, "Serpentis Commandor"), std::vector<std::string>{"serpentis commander"});
    EXPECT_EQ(match_wiki_name(index, "Nothing Here"), std::vector<std::string>{});
    ASSERT_TRUE(index.memo.contains("serpentis commandor"));
    ASSERT_TRUE(index.memo.contains("nothing here"));
    EXPECT_FALSE(index.memo.at("nothing here"));

    // With the word-count lists gone only the memo can still answer.
    index.names_by_word_count.clear();
    const size_t memo_size = index.memo.size();
    EXPECT_EQ(match_wiki_name(index, "Serpentis Commandor"), std::vector<std::string>{"serpentis commander"});
    // An unchanged size shows that the answer was read from the memo and not worked out and stored
    // anew.
    EXPECT_EQ(index.memo.size(), memo_size);
}

// The lists by word count hold NPC names only, sorted, while the known words come from both kinds
// of name. Words are cut at each single blank, so the double blank in "x  y" yields an empty word
// in the middle and a count of three.
TEST(NameMatching, IndexListsKnownWordsAndKeysByWordCount) {
    NameIndex index = enemy_index({"b c", "a", "a c", "x  y"}, {"tower one"});
    EXPECT_EQ(index.names_by_word_count.at(1), std::vector<std::string>{"a"});
    EXPECT_EQ(index.names_by_word_count.at(2), (std::vector<std::string>{"a c", "b c"}));
    EXPECT_EQ(index.names_by_word_count.at(3), std::vector<std::string>{"x  y"});
    for (const char* w : {"a", "b", "c", "x", "y", "", "tower", "one"}) EXPECT_TRUE(index.known_words.contains(w)) << w;
    EXPECT_TRUE(index.memo.empty());
}

// The longest common run is counted, then the same is done to its left and right. For abab and
// abbb, taking the first "ab" leaves "ab" and "bb" on the right, which share one more letter: 3.
// Taking the second "ab" would leave nothing to compare and give 2.
TEST(NameSimilarity, CommonCharactersByRatcliffObershelp) {
    struct Case {
        const char* a;
        const char* b;
        size_t want;
    };
    const Case cases[] = {
        {"abcd", "bcda", 3},
        {"abc", "", 0},
        {"", "", 0},
        {"abc", "abc", 3},
        {"abc", "xyz", 0},
        {"abab", "abbb", 3},   // of two equal runs the one that ends first in a
        {"aaa", "aba", 2},     // and of those the one that ends first in b
        {"sansha base", "sanshas base", 11},
        {"aaaaaa", "ababab", 3},
    };
    for (const auto& c : cases) EXPECT_EQ(common_char_count(c.a, c.b), c.want) << c.a << " / " << c.b;
}

// Every key compared in full: what closest_name must equal with its shortcuts.
std::optional<std::string> closest_by_brute_force(std::string_view name, const std::map<std::string, int>& map,
                                                  double threshold) {
    std::optional<std::string> best;
    double best_s = 0;
    for (const auto& [key, v] : map) {
        const size_t d = name.size() + key.size();
        // Twice the common characters over both lengths. Two empty strings would divide by zero,
        // so the divisor becomes 1 and they score 0. The key is passed first because the count can
        // depend on the order of the arguments.
        const double s = 2.0 * static_cast<double>(common_char_count(key, name)) / (d == 0 ? 1.0 : static_cast<double>(d));
        // A score equal to the threshold is still accepted.
        if (s < threshold) continue;
        if (!best || s > best_s || (s == best_s && key > *best)) best = key, best_s = s;
    }
    return best;
}

TEST(NameSimilarity, ClosestNameTakesTheBestKeyAndTiesToTheLaterOne) {
    const std::map<std::string, int> keys{{"x", 1}, {"xyzq", 2}, {"abcx", 3}, {"abcy", 4}};
    struct Case {
        const char* name;
        double threshold;
        const char* want;   // nullptr for none
    };
    // For "xy" the key x scores 2 / 3 and xyzq 4 / 6, a tie that the later key wins. An empty name
    // scores 0 against every key, which a threshold of 0 admits, so the last key is returned.
    const Case cases[] = {
        {"xy", 0.6, "xyzq"},     // "x" is as close, and sorts first
        {"abcz", 0.5, "abcy"},
        {"abcz", 0.8, nullptr},
        {"", 0.0, "xyzq"},
    };
    for (const auto& c : cases) {
        const auto* got = closest_name(c.name, keys, c.threshold);
        if (!c.want) {
            EXPECT_EQ(got, nullptr) << c.name;
        } else {
            ASSERT_NE(got, nullptr) << c.name;
            EXPECT_EQ(got->first, c.want) << c.name;
        }
    }

    // At 0.95 a key longer than the name by more than 5 % of both is never
    // taken, even when the name is all of it.
    const std::string name = "guristasfortress12345";   // 21 bytes
    // The name is wholly contained, yet 2 * 21 / (21 + 24) is only 0.93. With one extra byte it is
    // 42 / 43, or 0.98.
    const std::map<std::string, int> longer{{name + "xyz", 1}};
    EXPECT_EQ(closest_name(name, longer, 0.95), nullptr);
    // The map is a temporary, so the returned pointer may only be compared with null here and not
    // followed later.
    EXPECT_NE(closest_name(name, std::map<std::string, int>{{name + "x", 1}}, 0.95), nullptr);

    // The shortcuts never change an answer.
    std::mt19937 rng(7);
    const auto word = [&](size_t max) {
        std::string w(1 + rng() % max, 'a');
        // Five letters keep the words alike, which makes partial matches and ties frequent.
        for (char& ch : w) ch = static_cast<char>('a' + rng() % 5);
        return w;
    };
    for (int round = 0; round < 300; ++round) {
        std::map<std::string, int> map;
        for (int i = 0; i < 30; ++i) map[word(12)] = i;
        const std::string n = word(12);
        // Runs through 0.3 to 0.9 in steps of 0.1.
        const double threshold = 0.3 + 0.1 * (round % 7);
        const auto* got = closest_name(n, map, threshold);
        const auto want = closest_by_brute_force(n, map, threshold);
        // Must be fatal: the next comparison reads the expected key, which exists only if both
        // searches agree that there is one.
        ASSERT_EQ(got != nullptr, want.has_value()) << n;
        if (got) {
            ASSERT_EQ(got->first, *want) << n;
        }
    }
}

}  // namespace
}  // namespace vantrel::domain::library

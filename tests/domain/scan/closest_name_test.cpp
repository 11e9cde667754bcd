/*
 * Checks how misread text is matched to known words: the edit distance, the number of edits a text
 * of a given length may need, and the choice of one clear winner or none. Mostly these are tables
 * of input and expected answer. The indexed search is checked against closest_name, which serves
 * as the reference on generated keys. Whole site names come last, first with known names that fit,
 * then with none near, so that single words are corrected.
 */
#include "domain/scan/closest_name.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

namespace vantrel::domain::scan {
namespace {

// With prefix set, the text is measured against the best beginning of the candidate: "Wormhx"
// costs 1 against "Wormho". Without it the missing tail counts too, so "Wormh" costs 3.
TEST(EditDistance, LowerCasesWholeTextsAndCountsCharacters) {
    struct Case {
        std::string_view text, candidate;
        bool prefix;
        uint32_t want;
    };
    const Case cases[] = {
        {"abc", "ABC", false, 0},
        {"Wormh", "Wormhole", true, 0},
        {"Wormh", "Wormhole", false, 3},
        {"Wormhx", "Wormhole", true, 1},
        {"Wrmhole", "Wormhole", true, 1},   // the best beginning is longer than the text
        {"", "Wormhole", true, 0},
        {"", "Wormhole", false, 8},
        {"Site", "", false, 4},
        {"Site", "", true, 4},
        {"naïve", "naive", false, 1},   // one character, though two bytes
        {"ÆTHER", "æther", false, 0},
        {"İ", "i\u0307", false, 0},      // full lower-casing: one character becomes two
        {"kitten", "sitting", false, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(edit_distance(c.text, c.candidate, c.prefix), c.want)
            << c.text << " / " << c.candidate << (c.prefix ? " (prefix)" : "");
}

TEST(MatchTolerance, GrowsWithLength) {
    // The pairs sit on both sides of each step, at 3/4, 6/7 and 11/12 characters; 90 shows that
    // the tolerance stops growing at 3.
    const std::pair<size_t, uint32_t> cases[] = {{0, 0}, {3, 0}, {4, 1}, {6, 1}, {7, 2}, {11, 2}, {12, 3}, {90, 3}};
    for (auto [length, want] : cases) EXPECT_EQ(match_tolerance(length), want) << length;
}

TEST(ClosestName, TakesOnlyAClearlyBestCandidate) {
    struct Case {
        std::string_view text;
        std::optional<std::string_view> want;
    };
    // "Ars Site" has 8 characters, so 2 edits are allowed and both groups are within reach; the
    // tie is what makes the answer empty.
    const Case groups[] = {
        {"  Combat Sile ", "Combat Site"},   // trimmed to 11 characters: tolerance 2
        {"Ars Site", std::nullopt},          // 2 from both Gas Site and Ore Site
        {"Grs Site", "Gas Site"},
        {"wormhole", "Wormhole"},
        {"Relic", std::nullopt},
    };
    for (const Case& c : groups) EXPECT_EQ(closest_group(c.text), c.want) << c.text;

    // "Sit" is one letter from "Site", but 3 characters allow no edit. "Wormhoel" needs 2 edits
    // for its swapped letters, which 8 characters allow.
    const std::pair<std::string_view, bool> kinds[] = {{"Sit", false}, {"Site", true}, {"Sitc", true}, {"Wormhoel", true}};
    for (auto [text, want] : kinds) EXPECT_EQ(is_kind_word(text), want) << text;

    // The same candidate twice is one candidate, not a tie.
    const std::string_view twice[] = {"Site", "Site"};
    EXPECT_EQ(closest_name("Sitc", twice, false), "Site");
    EXPECT_TRUE(matches_word("Dist", "Distance", true));
    EXPECT_FALSE(matches_word("Dist", "Distance", false));
    EXPECT_TRUE(matches_word("Filterd", "Filtered", false));
    EXPECT_EQ(closest_word("Angei", SITE_NAME_WORDS, FACTION_WORDS, false), "Angel");
}

TEST(ClosestName, ListsCandidatesWithinToleranceInTheirOwnOrder) {
    const std::string_view words[] = {"Signal", "Signa", "Group"};
    using Pairs = std::vector<std::pair<uint32_t, std::string_view>>;
    // Not sorted by distance: "Signal" at 1 stays ahead of the exact "Signa" at 0, as in the word
    // list.
    EXPECT_EQ(candidates_within_tolerance("Signa", words), (Pairs{{1, "Signal"}, {0, "Signa"}}));
    EXPECT_EQ(candidates_within_tolerance("Nane", HEADER_WORDS), (Pairs{{1, "Name"}}));
    EXPECT_EQ(candidates_within_tolerance("Nam", HEADER_WORDS), Pairs{});
}

// The length shortcuts of the index must never change an answer: compare it
// with the plain rule over the same keys, with and without prefix.
TEST(ClosestKey, AnswersAsTheRuleOverEveryKey) {
    // The fixed seed gives the same keys and texts on each run, so a mismatch can be reproduced.
    std::mt19937 next(7);
    // Some letters take two bytes, and İ lower-cases to two characters, so byte, character and
    // lower-cased lengths differ. A shortcut that mixes them up would show here.
    const std::string_view letters[] = {"a", "b", "c", "e", "i", "o", "r", "s", "t", " ", "ø", "é", "İ"};
    auto word = [&](size_t length) {
        std::string out;
        for (size_t i = 0; i < length; ++i) out += letters[next() % std::size(letters)];
        return out;
    };
    std::vector<std::string> keys;
    KeyIndex index;
    for (int i = 0; i < 400; ++i) {
        keys.push_back(word(2 + next() % 14));
        index.add(keys.back());
    }
    // Taken only once keys is full: a growing vector moves its strings and would leave these views
    // dangling.
    std::vector<std::string_view> views(keys.begin(), keys.end());

    for (int i = 0; i < 600; ++i) {
        std::string text = keys[next() % keys.size()];
        switch (next() % 4) {   // a misread, a cut, an extra letter, or left alone
            case 0: if (!text.empty()) text[next() % text.size()] = 'x'; break;
            case 1: text = text.substr(0, text.size() / 2 + 1); break;
            case 2: text.insert(next() % (text.size() + 1), "t"); break;
            default: break;
        }
        for (bool prefix : {false, true}) {
            auto want = closest_name(text, views, prefix);
            auto got = closest_key(text, index, prefix);
            // Stops at the first difference, so one broken shortcut doesn't report up to 1200
            // failures.
            ASSERT_EQ(got, want ? std::optional<std::string>(*want) : std::nullopt)
                << "'" << text << "'" << (prefix ? " (prefix)" : "");
        }
    }
}

TEST(CorrectSiteName, FitsTheKnownNames) {
    const std::vector<std::string> known = {
        "Angel Forlorn Hideaway", "Angel Forsaken Hideaway", "Angel Den", "Angel Den Outpost",
        "Blood Raider Den",       "Drone Herd",              "Drone Horde",
    };
    struct Case {
        std::string_view text;
        std::string_view want;
        const char* what;
    };
    const Case cases[] = {
        {"", "", "empty"},
        {" \t\u00a0 ", "", "white space only"},
        {"Blood Raider D", "Blood Raider Den", "cut off: the one name it begins"},
        {"Blood  Raidr   Den", "Blood Raider Den", "spacing folded, a letter lost"},
        {"Angel For", "Angel Forlorn Hideaway or Forsaken Hideaway", "two names fit a long text"},
        {"  Angel   For ", "Angel Forlorn Hideaway or Forsaken Hideaway", "the same after folding"},
        {"Angel Den", "Angel Den", "a whole name beats the name it begins"},
        {"Angel De", "Angel Den or ", "B begins with all of A's words"},
        {"Drone H", "Drone H", "two names, but 7 characters: left as read"},
    };
    for (const Case& c : cases) EXPECT_EQ(correct_site_name(c.text, known), c.want) << c.what;

    // No known name is near the texts below, so each word is corrected alone; "deposlt" has 7
    // letters and needs 1 edit.
    const std::vector<std::string> far = {"Blood Raider Den"};
    EXPECT_EQ(correct_site_name("Angei Hidaway", far), "Angel Hidaway");
    EXPECT_EQ(correct_site_name("Angle", far), "Angle");   // swapped letters cost 2
    EXPECT_EQ(correct_site_name("dark ochre deposlt", far), "Dark Ochre Deposit");
}

}  // namespace
}  // namespace vantrel::domain::scan

/*
 * Checks what is made of the rows once they are read: counts per mark, the matching of names, and
 * the short texts built from both. Names are compared through name_key, which names_alike relies
 * on and find_name_row turns to when no single exact match exists. lookout_reading joins the two
 * halves: it finds the lookout's own name, follows name_rows to its row and tallies the list
 * without that row, or hands back a given fallback. The Reading literals are in the order total,
 * hostile, none, grey, orange, red.
 */
#include "domain/localwatch/local_tally.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel::domain::localwatch {
namespace {

// The positions stay 0 because the functions tested here are checked on marks alone.
std::vector<LocalRow> rows_of(std::initializer_list<MarkKind> marks) {
    std::vector<LocalRow> rows;
    for (MarkKind m : marks) rows.push_back({0, 0, m});
    return rows;
}

using M = MarkKind;

TEST(MarkTally, CountsMarksAndHostileRowsLeavingOneOut) {
    const Hostile orange_red{false, false, true, true};
    const auto list = rows_of({M::none, M::red, M::blue, M::unknown});
    struct Case {
        const char* name;
        std::vector<LocalRow> rows;
        std::optional<size_t> left_out;
        Hostile hostile;
        Reading want;
    };
    // The total counts the whole list even when a row is left out, so only the other figures drop.
    // Unknown marks are hostile whatever the flags say, which is why four cleared flags still give
    // 1. Blue, green and purple are not hostile even with every flag set.
    const Case cases[] = {
        {"none, red, blue, unknown", list, std::nullopt, orange_red, {4, 2, 1, 0, 0, 1}},
        {"leaving out the red row", list, 1, orange_red, {4, 1, 1, 0, 0, 0}},
        {"a left-out index past the rows", list, 9, orange_red, {4, 2, 1, 0, 0, 1}},
        {"every flag set", list, std::nullopt, Hostile{}, {4, 3, 1, 0, 0, 1}},
        {"no flag set: unknown still counts", list, std::nullopt, Hostile{false, false, false, false}, {4, 1, 1, 0, 0, 1}},
        {"greys, oranges, green and fleet",
         rows_of({M::grey, M::grey, M::orange, M::green, M::purple}), std::nullopt, Hostile{}, {5, 3, 0, 2, 1, 0}},
        {"empty", {}, std::nullopt, Hostile{}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(mark_tally(c.rows, c.left_out, c.hostile), c.want) << c.name;
}

TEST(MarkTally, ExceptLeavesOutTheFirstRowOfTheMark) {
    const auto list = rows_of({M::red, M::none, M::red});
    // One of the two reds is left out, so hostile is the unmarked row plus the other red, 2, while
    // the total stays 3.
    EXPECT_EQ(mark_tally_except(list, M::red, Hostile{}), (Reading{3, 2, 1, 0, 0, 1}));
    EXPECT_EQ(mark_tally_except(list, M::green, Hostile{}), (Reading{3, 3, 1, 0, 0, 2})) << "no green row: all counted";
}

TEST(NameKey, FoldsCaseLeavesLettersAndDigitsAndReadsIlOAsDigits) {
    struct Case {
        std::string text;
        std::u32string want;
    };
    // The letters i and l both become 1 and o becomes 0, so "Pilot" turns into "p110t" and names
    // that differ only in such look-alikes share a key. Case folding reaches beyond ASCII. The
    // literal "a\xff" "b" is split because the hex escape would otherwise swallow the b.
    const Case cases[] = {
        {"Zeta Pilotman", U"zetap110tman"},
        {"O'Rell", U"0re11"},
        {"0rell", U"0re11"},
        {"ÉLAN-7 ǅ", U"é1an7ǆ"},
        {"a\xff" "b", U"ab"},   // a bad byte is no letter
        {"  ", U""},
    };
    for (const auto& c : cases) EXPECT_EQ(name_key(c.text), c.want) << c.text;
}

TEST(NamesAlike, EqualKeysOrACutShortListedName) {
    struct Case {
        const char* listed;
        const char* wanted;
        bool want;
    };
    // A listed name counts as cut short when its key has at least 8 characters and is shorter than
    // the wanted one; all but its last character must then agree. The key zetap110tman has 12, so
    // an x in the last place passes while a b in the eleventh does not.
    const Case cases[] = {
        {"Zeta Pilotman", "Zeta Pilotmanu", true},   // 12 characters, the first 11 agree
        {"Zeta Pilotmax", "Zeta Pilotmanu", true},   // the listed key's last character is not compared
        {"Zeta Pilotmbn", "Zeta Pilotmanu", false},
        {"Qz L", "Qz Li", false},                    // qz1 has fewer than 8 characters
        {"O'Rell", "0rell", true},
        {"Abcdefgh", "Abcdefgh", true},
        {"Abcdefgh", "Abcdefg", false},              // the listed name is the longer one
        {"", "", false},
        {"", "Anyone", false},
        {"!!", "??", false},                         // both keys empty
    };
    for (const auto& c : cases) EXPECT_EQ(names_alike(c.listed, c.wanted), c.want) << c.listed << " / " << c.wanted;
}

TEST(FindNameRow, TakesTheOneExactMatchElseTheOneAlikeName) {
    using Names = std::vector<std::string>;
    struct Case {
        const char* name;
        Names names;
        std::string wanted;
        std::optional<size_t> want;
    };
    // Ambiguity gives no row, since picking one of two candidates could leave out the wrong
    // person. The exact comparison uses the raw text, so an empty wanted name can match an empty
    // listed one although empty keys are never alike.
    const Case cases[] = {
        {"exact", {"Arkon Vell", "Sera Tide"}, "Sera Tide", 1},
        {"alike", {"Arkon Vell", "Sera TideWalker"}, "Sera Tidewalker", 1},
        {"exact beats alike", {"Sera Tidewalker", "Sera Tidewalke"}, "Sera Tidewalke", 1},
        {"two exact, so two alike: none", {"Sera Tide", "Arkon Vell", "Sera Tide"}, "Sera Tide", std::nullopt},
        {"two alike: none", {"0rell", "O'Rell"}, "Orell", std::nullopt},
        {"nothing alike", {"Arkon Vell"}, "Sera Tide", std::nullopt},
        {"an empty wanted name matches an empty listed one", {"Arkon Vell", ""}, "", 1},
    };
    for (const auto& c : cases) EXPECT_EQ(find_name_row(c.names, c.wanted), c.want) << c.name;
}

TEST(LookoutReading, TalliesWithoutTheOwnRowOrFallsBack) {
    const auto rows = rows_of({M::blue, M::red, M::none, M::grey});
    const std::vector<std::string> names = {"Look Out", "Bad Guy", "", "Grey One"};
    const std::vector<size_t> name_rows = {0, 1, 2, 3};
    // Four rows can't produce these counts, so finding them in a result proves the fallback was
    // passed through untouched.
    const Reading fallback{9, 9, 9, 9, 9, 9};

    const auto found = lookout_reading(rows, names, name_rows, "Look Out", std::nullopt, Hostile{}, fallback);
    EXPECT_EQ(found.own_mark, M::blue);
    EXPECT_EQ(found.tally, (Reading{4, 3, 1, 1, 0, 1}));
    EXPECT_EQ(found.others, (std::vector<std::string>{"Bad Guy", "Grey One"}));

    const auto missing = lookout_reading(rows, names, name_rows, "Somebody", 1, Hostile{}, fallback);
    EXPECT_EQ(missing.own_mark, std::nullopt);
    EXPECT_EQ(missing.tally, fallback);
    EXPECT_EQ(missing.others, (std::vector<std::string>{"Look Out", "Grey One"})) << "row 1 excluded, empty dropped";

    // Names beyond the name rows are not taken when the lookout isn't found,
    // and a name found beyond them counts as not found.
    const std::vector<size_t> short_rows = {0, 1};
    const auto cut = lookout_reading(rows, names, short_rows, "Grey One", std::nullopt, Hostile{}, fallback);
    EXPECT_EQ(cut.own_mark, std::nullopt);
    EXPECT_EQ(cut.others, (std::vector<std::string>{"Look Out", "Bad Guy"}));

    // The name is found at index 0, but its row number 7 lies past the four rows and so counts as
    // not found.
    const std::vector<size_t> bad_rows = {7, 1, 2, 3};
    const auto past = lookout_reading(rows, names, bad_rows, "Look Out", std::nullopt, Hostile{}, fallback);
    EXPECT_EQ(past.own_mark, std::nullopt) << "a row index past the rows";
    EXPECT_EQ(past.tally, fallback);
}

TEST(SummaryTexts, TallyAndIntelLine) {
    // Neutral is the sum of unmarked and grey rows, here 1 + 2 = 3, and zero counts are left out
    // of the text. The sum is taken in more than 32 bits, as the last tally shows.
    EXPECT_EQ(tally_summary_text({9, 0, 1, 2, 0, 1}), "3 neutral, 1 red");
    EXPECT_EQ(tally_summary_text({9, 0, 0, 0, 2, 0}), "2 orange");
    EXPECT_EQ(tally_summary_text({9, 0, 1, 0, 4, 5}), "1 neutral, 4 orange, 5 red");
    EXPECT_EQ(tally_summary_text({9, 3, 0, 0, 0, 0}), "all blue") << "unknown rows never show";
    EXPECT_EQ(tally_summary_text({0, 0, 4294967295u, 1, 0, 0}), "4294967296 neutral") << "no wrap";

    // Names are trimmed and empty ones dropped before joining with two spaces. The number appears
    // only when no name is left, as "+5".
    EXPECT_EQ(intel_line_text("Jita", std::vector<std::string>{"  Abc \t", ""}, 2), "Jita  Abc");
    EXPECT_EQ(intel_line_text("Jita", std::vector<std::string>{"A B", "Cde"}, 2), "Jita  A B  Cde");
    EXPECT_EQ(intel_line_text("Jita", std::vector<std::string>{"", " "}, 5), "Jita +5");
    EXPECT_EQ(intel_line_text("Jita", {}, 0), "Jita +0");
}

}  // namespace
}  // namespace vantrel::domain::localwatch

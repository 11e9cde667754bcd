/*
 * Checks two built-in tables and the parsers of their text formats: the wormhole systems with
 * class, effect and statics, found by id, and the disputed statics, found by system name. The
 * built-in tables are tested by chosen rows, by their size and, for the first, by a walk over
 * every row. The parsers are tested with short texts in which bad lines stand between good ones.
 */
#include "domain/wormhole/statics.hpp"

#include <gtest/gtest.h>

#include <set>

namespace vantrel::domain::wormhole {
namespace {

using Codes = std::vector<std::string>;

TEST(WormholeStatics, TheBuiltInTableAnswersTheTellingRows) {
    // A class may be negative, as in the row of J005900, so callers cannot take it as a plain
    // class from 1 to 18.
    const WormholeSystemInfo want[] = {
        {31000005, "Thera", 12, "", {"E587", "V898", "Q063"}},
        {31000007, "J105443", 1, "", {"Z060"}},
        {31000008, "J100744", 1, "Cataclysmic Variable", {"Z060"}},
        {31000355, "J164417", 2, "", {"O477", "B274"}},
        {31000006, "J174618", 18, "Wolf-Rayet Star", {}},
        {31002516, "J005900", -2, "Cataclysmic Variable", {"E545", "A239", "O477", "Y683"}},
    };
    for (const WormholeSystemInfo& w : want) {
        const WormholeSystemInfo* got = wormhole_system_info(w.id);
        // Must be an ASSERT, since the next line reads through the pointer.
        ASSERT_NE(got, nullptr) << w.id;
        EXPECT_EQ(*got, w) << w.id;
    }
    EXPECT_EQ(wormhole_system_info(30000142), nullptr) << "Jita is no wormhole system";
    EXPECT_EQ(wormhole_system_info(0), nullptr);
    // Compares addresses, not values: both calls must point into the same table.
    EXPECT_EQ(wormhole_system_info(31000005), wormhole_system_info(31000005)) << "one table for the process";
}

// The Library walks the rows in the table's order, which is id order.
TEST(WormholeStatics, EveryRowOfTheBuiltInTableReadsInItsFormat) {
    const WormholeStaticsTable& table = wormhole_statics_table();
    // The ids run from 31000001 to 31002604, which is 2604 numbers. With 2604 rows in strictly
    // rising order, no id in that range can be missing.
    ASSERT_EQ(table.rows.size(), 2604u);
    EXPECT_EQ(table.rows.front().id, 31000001);
    EXPECT_EQ(table.rows.back().id, 31002604);
    const std::set<std::string> effects = {"",        "Black Hole", "Cataclysmic Variable", "Magnetar",
                                           "Pulsar",  "Red Giant",  "Wolf-Rayet Star"};
    for (size_t i = 0; i < table.rows.size(); ++i) {
        const WormholeSystemInfo& r = table.rows[i];
        // The first row has nothing before it, and i - 1 on an unsigned 0 would wrap to a huge
        // index.
        if (i > 0) {
            EXPECT_LT(table.rows[i - 1].id, r.id);
        }
        // find must return the row inside the table and not a copy or a later duplicate.
        EXPECT_EQ(table.find(r.id), &r);
        EXPECT_FALSE(r.name.empty()) << r.id;
        const int32_t c = r.wh_class;
        // 0 is not allowed here because the parser gives 0 for a class it cannot read, so a
        // damaged class column in the built-in text fails this line.
        EXPECT_TRUE((c >= 1 && c <= 6) || (c >= 12 && c <= 18) || (c >= -6 && c <= -1)) << r.id << " class " << c;
        EXPECT_TRUE(effects.contains(r.effect)) << r.id << " " << r.effect;
        EXPECT_LE(r.statics.size(), 4u) << r.id;
        for (const std::string& code : r.statics) EXPECT_EQ(code.size(), 4u) << r.id << " " << code;
    }
}

TEST(WormholeStatics, TheParserSkipsWhatDoesNotReadAndKeepsFirstPlaces) {
    // An id must read as a number to its last character: "3100000x" costs the whole line, while
    // "+31000003" and "-5" are taken. Empty parts between commas are dropped, so ",C333,,D444,"
    // gives two codes. The last line has neither tabs nor a line end and still makes a row.
    const std::string text =
        "# a comment\r\n"
        "\r\n"
        "31000002\tJ2\t3\t\tA111,B222\r\n"
        "31000001\tJ1\tx\tPulsar\t,C333,,D444,\n"   // class that is no number: 0
        "abc\tJunk\t1\t\tZ000\r\n"
        "3100000x\tJunk\t1\t\tZ000\r\n"
        "+31000003\tJ3\t99999999999\r\n"            // missing columns read empty; class out of range: 0
        "-5\tNeg\t-4\tMagnetar\t\r\n"
        "31000002\tJ2 again\t4\tRed Giant\tE555\r\n"  // replaces the row in its first place
        "#31000009\tCommented\t1\t\t\r\n"
        "31000004";
    const WormholeStaticsTable table = parse_wormhole_statics(text);
    const std::vector<WormholeSystemInfo> want{
        {31000002, "J2 again", 4, "Red Giant", {"E555"}},
        {31000001, "J1", 0, "Pulsar", {"C333", "D444"}},
        {31000003, "J3", 0, "", {}},
        {-5, "Neg", -4, "Magnetar", {}},
        {31000004, "", 0, "", {}},
    };
    EXPECT_EQ(table.rows, want);
    // Looked up after a repeated id has replaced an earlier row, so the index must still lead to
    // the right place.
    ASSERT_NE(table.find(31000001), nullptr);
    EXPECT_EQ(table.find(31000001)->name, "J1");
    EXPECT_EQ(table.find(31000009), nullptr);
    EXPECT_TRUE(parse_wormhole_statics("").rows.empty());
}

TEST(DisputedStatics, TheBuiltInTableHoldsEveryListedSystem) {
    const DisputedStatics table = disputed_wormhole_statics();
    EXPECT_EQ(table.size(), 48u);
    // An empty list is a real entry. J005900 has three codes here but four in the table of
    // wormhole systems, so the two tables are not interchangeable.
    const std::pair<std::string_view, Codes> rows[] = {
        {"J012157", {"J244", "Z060"}},
        {"J005900", {"E545", "A239", "Y683"}},
        {"J140208", {}},
        {"J001057", {"E545", "B274", "D382"}},
        {"J003793", {"K346", "E175"}},
        {"J010951", {"K346"}},
        {"J174618", {}},
    };
    for (const auto& [name, codes] : rows) {
        auto it = table.find(std::string(name));
        ASSERT_NE(it, table.end()) << name;
        EXPECT_EQ(it->second, codes) << name;
    }
    // Absent is not the same as present with no codes, as J140208 is.
    EXPECT_FALSE(table.contains("J105443"));
}

TEST(DisputedStatics, TheParserSplitsAtWhiteSpaceAndSkipsLinesWithoutATab) {
    // Runs of blanks between codes count as one separator. "J3" with a tab and nothing behind it
    // stays as an entry without codes, and the second J1 line replaces the first instead of adding
    // to it.
    const DisputedStatics got = parse_disputed_statics(
        "# title\r\n# system, the statics both list.\r\n"
        "J0\tA111  B222\t C333\r\n"
        "J2 without a tab\r\n"
        "J1\tA111\r\n"
        "J3\t\r\n"
        "J1\tD444\n");
    const DisputedStatics want{{"J0", {"A111", "B222", "C333"}}, {"J1", {"D444"}}, {"J3", {}}};
    EXPECT_EQ(got, want);
}

}  // namespace
}  // namespace vantrel::domain::wormhole

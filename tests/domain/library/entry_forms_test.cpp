/*
 * Compares the JSON that library facts are turned into with exact expected text, so field order,
 * blanks and number spelling all count. The forms are positional arrays without keys, which means
 * a reader finds a value by its index and a swapped field would go unnoticed without these checks.
 * Values go through a form function first and then through json_text. The tests share no state.
 */
#include "domain/library/entry_forms.hpp"

#include "base/json_text.hpp"

#include <boost/json/parse.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace vantrel::domain::library {
namespace {

// Class numbers have gaps, so the cases sit on both sides of each: 14 and 18 are "Drifter" while
// 19 falls back to "Varies", as do 0, 10 and negative numbers.
TEST(EntryForms, WormholeClassLabels) {
    struct Case {
        int64_t wh_class;
        const char* want;
    };
    const Case cases[] = {
        {0, "Varies"},  {1, "C1"},        {6, "C6"},      {7, "High-sec"}, {8, "Low-sec"},  {9, "Null-sec"},
        {10, "Varies"}, {11, "Varies"},   {12, "Thera"},  {13, "C13"},     {14, "Drifter"}, {16, "Drifter"},
        {18, "Drifter"}, {19, "Varies"},  {24, "Varies"}, {25, "Pochven"}, {26, "Varies"},  {-3, "Varies"},
    };
    for (const Case& c : cases) EXPECT_EQ(wormhole_class_label(c.wh_class), c.want) << c.wh_class;
}

TEST(EntryForms, FiguresAreBlankWholeOrFractional) {
    struct Case {
        double figure;
        const char* want;
    };
    // Zero of either sign becomes an empty string, and a whole figure loses its decimal point.
    // 9223372036854775807.0 is stored as 2^63, one above the int64_t maximum, so it must be
    // clamped before the cast just like 1e19.
    const Case cases[] = {
        {0, R"("")"},
        {-0.0, R"("")"},
        {16, "16"},
        {1.5, "1.5"},
        {-2, "-2"},
        {2e9, "2000000000"},
        {1e19, "9223372036854775807"},
        {9223372036854775807.0, "9223372036854775807"},
        {-1e19, "-9223372036854775808"},
        {std::numeric_limits<double>::infinity(), "null"},
        {std::nan(""), "null"},
    };
    for (const Case& c : cases) EXPECT_EQ(json_text(figure_json(c.figure)), c.want) << c.figure;
}

TEST(EntryForms, WormholeTypesAndSchematicsAsEntries) {
    struct Case {
        WormholeTypeFact type;
        const char* want;
    };
    // The third number is divided by 60: 960 gives 16, 90 gives 1.5 and 1 gives 0.01666. The size
    // word is worked out from a mass and stays blank when the masses are 0.
    const Case cases[] = {
        {{"B274", 7, 960, 2e9, 3e8, 0}, R"(["B274","High-sec",16,2000000000,300000000,"Battleship",""])"},
        {{"C247", 3, 90, 2e9, 3e8, 1e8}, R"(["C247","C3",1.5,2000000000,300000000,"Battleship",100000000])"},
        {{"K162", 0, 0, 0, 0, 0}, R"(["K162","Varies","","","","",""])"},
        {{"X", 25, 1, 62000000.5, 62000000.5, 0}, R"(["X","Pochven",0.016666666666666666,62000000.5,62000000.5,"Battleship",""])"},
    };
    for (const Case& c : cases) EXPECT_EQ(json_text(wormhole_type_entry(c.type)), c.want) << c.type.code;

    // The last two figures change places on the way out: 1800 seconds and 20 are written as 20,
    // then 30 minutes.
    const SchematicFact electrolytes{"Electrolytes", "P1", {{"Ionic Solutions", 3000}, {"Aqueous Liquids", 3000}}, 1800, 20};
    EXPECT_EQ(json_text(schematic_entry(electrolytes)),
              R"(["Electrolytes","P1",[["Ionic Solutions",3000],["Aqueous Liquids",3000]],20,30])");
    const SchematicFact odd{"Odd", "P ", {}, 119, 1};   // 119 s is 1 whole minute
    EXPECT_EQ(json_text(schematic_entry(odd)), R"(["Odd","P ",[],1,1])");
}

TEST(EntryForms, SectionsAndWavesAsNestedArrays) {
    const std::vector<WikiSection> sections = {
        {"", {}, {}},
        {"Pocket 1", {"Warp in", "• Kill \"boss\""}, {{{"Name", "Count"}, {{"Thug", "2"}, {"Boss", "1"}}}}},
    };
    EXPECT_EQ(json_text(sections_json(sections)),
              R"([["",[],[]],["Pocket 1",["Warp in","• Kill \"boss\""],[[["Name","Count"],[["Thug","2"],["Boss","1"]]]]]])");
    EXPECT_EQ(json_text(sections_json({})), "[]");

    // The threat flag is written as 1 or 0, not as a JSON boolean.
    const std::vector<EnemyWave> waves = {
        {"Enemies", {{"2-3", "Gistii Hijacker / Outlaw", {"Scram", "Web"}, "", true}, {"", "Stasis Tower", {}, "x", false}}},
    };
    EXPECT_EQ(json_text(waves_json(waves)),
              R"([["Enemies",[["2-3","Gistii Hijacker / Outlaw",["Scram","Web"],"",1],["","Stasis Tower",[],"x",0]]]])");
}

TEST(EntryForms, SortByFirstPositionIsStableAndPutsUnnamedEntriesFirst) {
    boost::json::array entries =
        boost::json::parse(R"([["b",1],["a",1],[7,1],"loose",["a",2],[],["B"],[null,2],["",0]])").as_array();
    // An entry without a string in first position sorts as if its name were empty, so it ties with
    // ["",0] and keeps its input order. Names compare by byte, which puts "B" before "a".
    sort_by_first_position(entries);
    EXPECT_EQ(json_text(entries), R"([[7,1],"loose",[],[null,2],["",0],["B"],["a",1],["a",2],["b",1]])");
    EXPECT_EQ(json_text(deals_json(std::vector<DamageShare>{{"Kinetic", 67}, {"EM", 33}})), R"([["Kinetic",67],["EM",33]])");
}

TEST(EntryForms, SaturatingWholeNumbers) {
    // The fraction is cut off towards zero on both sides, so -12.7 gives -12 and not -13.
    EXPECT_EQ(saturating_int(12.7), 12);
    EXPECT_EQ(saturating_int(-12.7), -12);
    EXPECT_EQ(saturating_int(1e300), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(saturating_int(-1e300), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(saturating_int(std::nan("")), 0);
}

}  // namespace
}  // namespace vantrel::domain::library

/*
 * Checks what is read from a wiki page about a site: the space it lies in, its faction and rating,
 * its regions and the resources it holds. Contents are taken from tables or, for a nebula, from
 * the infobox, and each name is looked up among CCP's types. Doubtful contents are refused as a
 * whole and not shown in part. The small text helpers behind this, for numbers, headers and whole
 * words, are tested here too.
 */
#include "domain/library/site_facts.hpp"

#include "tests/support/library_check.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace vantrel::domain::library {
namespace {

using Strings = std::vector<std::string>;

WikiSection section(std::vector<std::string> lines, std::vector<WikiTable> tables = {}) {
    return {"", std::move(lines), std::move(tables)};
}

TEST(SiteFacts, SpaceClassesFromTheLocationFieldTheTemplateAndTheOpeningSentences) {
    // Each case names just the fields it needs and takes the rest from these defaults; the default
    // kind says nothing about space. Designated initialisers must follow the order of declaration.
    struct Case {
        const char* what;
        std::string kind = "Combat anomaly";
        std::string page;
        WikiFields fields;
        std::vector<WikiSection> sections;
        bool nebula = false;
        Strings want;
    };
    // A wormhole template or kind comes first, then the location field, then the opening
    // sentences. Only the first two sections are read, joined with a blank, and a sentence must
    // both place the site and name a class. "Found in e.g. highsec." is cut after "e.g.", so
    // neither half does both. Classes are returned in a fixed order, High before Low, whatever the
    // text says first.
    const Case cases[] = {
        {.what = "two classes in table order", .fields = {{"location", "Lowsec and Highsec"}}, .want = {"High", "Low"}},
        {.what = "null and its number", .fields = {{"location", "Null-sec (0.0)"}}, .want = {"Null"}},
        {.what = "plain substrings", .fields = {{"location", "below"}}, .want = {"Low"}},
        {.what = "Pochven in capitals", .fields = {{"location", "POCHVEN"}}, .want = {"Pochven"}},
        {.what = "the navigation template wins",
         .page = "{{WormholeSiteNav}}",
         .fields = {{"location", "Highsec"}},
         .want = {"Wormhole"}},
        {.what = "so does the kind", .kind = "Wormhole site", .want = {"Wormhole"}},
        {.what = "the first placing sentence gives the answer",
         .sections = {section({"This site is found in highsec. It never spawns in lowsec."})},
         .want = {"High"}},
        {.what = "a negated sentence does not count",
         .sections = {section({"It is not found in nullsec. It spawns in lowsec."})},
         .want = {"Low"}},
        {.what = "a sentence ends after e.g. and a blank",
         .sections = {section({"Found in e.g. highsec."})},
         .want = {}},
        {.what = "but never inside a number", .sections = {section({"Found at 0.5 highsec."})}, .want = {"High"}},
        {.what = "! ends one too", .sections = {section({"Found! In low-sec."})}, .want = {}},
        {.what = "a sentence running over lines and sections",
         .sections = {section({"Appears in"}), section({"low and null security space."})},
         .want = {"Low", "Null"}},
        {.what = "escalations only",
         .sections = {section({"Found in highsec only as an escalation."})},
         .want = {}},
        {.what = "a third section is not read",
         .sections = {section({"Hard."}), section({"Very hard."}), section({"Found in highsec."})},
         .want = {}},
        {.what = "a location naming no class falls back to the sentences",
         .fields = {{"location", "everywhere"}},
         .sections = {section({"Occurs in Pochven."})},
         .want = {"Pochven"}},
        {.what = "a nebula page ignores the field and reads its location block and first section",
         .page = "{{Infobox\n| location = Found in nullsec [[File:x.png|nullsec]]\n| units = 5\n}}",
         .fields = {{"location", "Highsec"}},
         .sections = {section({"Pretty."}), section({"Found in highsec."})},
         .nebula = true,
         .want = {"Null"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(space_classes(c.kind, c.page, c.fields, c.sections, c.nebula), c.want) << c.what;
}

TEST(SiteFacts, LooseNumbersKeepDigitsAndDots) {
    struct Case {
        std::string text;
        double want;
    };
    // Everything but digits and dots is ignored, so 12.5k stays 12.5. The unit m3 has to be
    // removed beforehand, or "15 m3" would read as 153. What is left but is no single number, such
    // as 1.2.3, gives 0.
    const Case cases[] = {
        {"1,200 units", 1200}, {"12.5k", 12.5},     {"15 m³", 15},   {"15 m3", 15},   {"15,000 M3", 15000},
        {"about 1,500", 1500}, {"n/a", 0},          {"1.2.3", 0},    {"", 0},         {".", 0},
        {"5.", 5},             {".5", 0.5},         {"٣٤", 0},       {"0.000", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(loose_number(c.text), c.want) << c.text;
    // Too large for a double, so the result is infinity and not 0 or an error.
    EXPECT_EQ(loose_number(std::string(400, '9')), INFINITY);
}

class SiteContentsTest : public ::testing::Test {
protected:
    SiteContentsTest() {
        // One test below refers to these types by position, so their order matters. The 0.15 is
        // the volume of one unit, the basis of the check of volume columns.
        check.facts.ores = {
            {1, "Scordite", "Scordite", 0.15, 100, {}},
            {2, "Veldspar", "Veldspar", 0.1, 100, {}},
            {3, "Pyroxeres", "Pyroxeres", 0.3, 100, {}},
            {4, "Fullerite-C50", "Harvestable Cloud", 1, 1, {}},
            {5, "Dense Veldspar", "Veldspar", 0.1, 100, {}},
        };
    }
    // Wraps the tables in one section without lines, so that only tables and infobox fields can
    // supply contents.
    SiteContents read(std::vector<WikiTable> tables, WikiFields fields = {}, bool nebula = false) {
        return site_contents(check.context(), std::vector<WikiSection>{section({}, std::move(tables))}, fields, nebula);
    }
    test::LibraryCheck check;
};

// Against the expected 15 m³, 15.3 is off by 2 percent and passes, while 16 is off by nearly 7 and
// empties the whole list. A cell without a number reads as 0 and is not held against the table.
TEST_F(SiteContentsTest, AVolumeColumnMustAgreeWithCcpWithinThreePercent) {
    struct Case {
        std::string volume;
        bool adds_up;
    };
    // 100 units of Scordite are 15 m³ by CCP's unit volume.
    const Case cases[] = {{"15 m³", true}, {"16 m³", false}, {"15.3", true}, {"15 m3", true}, {"n/a", true}};
    for (const Case& c : cases) {
        const SiteContents got = read({{{"Ore type", "Units", "Total m3"}, {{"Scordite", "100", c.volume}}}});
        EXPECT_EQ(got.adds_up, c.adds_up) << c.volume;
        if (c.adds_up) EXPECT_EQ(got.lines, (std::vector<ContentLine>{{"Scordite", 100}})) << c.volume;
        else EXPECT_TRUE(got.lines.empty()) << c.volume;
    }
}

TEST_F(SiteContentsTest, RowsAndTablesAsTheyAreRead) {
    struct Case {
        const char* what;
        std::vector<WikiTable> tables;
        SiteContents want;
    };
    // An empty result still adds up, which is not the same as a refused one: tables that are
    // passed over give the former. An unknown type or a table with only a total row gives the
    // latter, and rows already read are discarded. Total rows never become lines. When a name
    // repeats, its amounts are unclear, so all units fall to 0.
    const Case cases[] = {
        {"a repeated name is listed once and every line loses its units",
         {{{"Ore Type", "Quantity"}, {{"Veldspar", "10"}, {"Pyroxeres", "5"}, {"Veldspar", "20"}, {"Total", "35"}}}},
         {.lines = {{"Veldspar", 0}, {"Pyroxeres", 0}}}},
        {"bracketed notes, no-break spaces and any case",
         {{{"ore\u00A0type", "units"}, {{"Pyroxeres (rare)", "about 1,500"}, {"DENSE veldspar", ""}}}},
         {.lines = {{"Pyroxeres", 1500}, {"Dense Veldspar", 0}}}},
        {"a type CCP does not know stops the reading",
         {{{"Ore type", "Units"}, {{"Veldspar", "1"}, {"Unobtainium", "2"}, {"Pyroxeres", "3"}}}},
         {.adds_up = false}},
        {"only a total row: nothing appended and no nebula name",
         {{{"Ore type", "Units"}, {{"Sum", "3"}}}},
         {.adds_up = false}},
        {"tables without a type column and rows without a type cell are passed over",
         {{{"Name", "Units"}, {{"Unobtainium", "1"}}}, {{"Units", "Ice type"}, {{"5"}, {"6", ""}}}},
         {}},
        {"the first units header counts",
         {{{"Gas type", "Site total (units)", "Units"}, {{"Fullerite-C50", "3,000", "1"}}}},
         {.lines = {{"Fullerite-C50", 3000}}}},
    };
    for (const Case& c : cases) EXPECT_EQ(read(c.tables), c.want) << c.what;
}

TEST_F(SiteContentsTest, ANebulaNamesItsGasInTheInfobox) {
    const WikiFields fields{{"subtype", "Fullerite-"}, {"type", "C50"}, {"sum of units", "6,000 units"}};
    // "Fullerite- C50" is no type: the field and the type are joined by a blank.
    EXPECT_EQ(read({}, fields, true), SiteContents{.adds_up = false});
    // With an empty subtype the joined name is just the type once the outer blanks are trimmed,
    // and the lookup succeeds.
    const WikiFields joined{{"subtype", ""}, {"type", " Fullerite-C50 "}, {"sum of units", "6,000 units"}};
    EXPECT_EQ(read({}, joined, true), (SiteContents{.lines = {{"Fullerite-C50", 6000}}}));
    // Its own table goes first; without a nebula the infobox is never read.
    EXPECT_EQ(read({{{"Gas type", "Units"}, {{"Fullerite-C50", "10"}}}}, joined, true),
              (SiteContents{.lines = {{"Fullerite-C50", 10}}}));
    // The result is empty but not refused, since nothing was read that could be wrong.
    EXPECT_EQ(read({}, joined, false), SiteContents{});
}

// The name is stripped of brackets and outer blanks and lowered before the lookup. The alias leads
// to Veldspar although Pyroxeres is a type in its own right, which proves that aliases are
// consulted first. A name that is all brackets finds nothing.
TEST_F(SiteContentsTest, OldOreNamesAdmittedForTheRebuildComeFirst) {
    CheckContext& ctx = check.context();
    ctx.ore_aliases["pyroxeres"] = &check.facts.ores[1];   // as if the wiki's old name pointed elsewhere
    EXPECT_EQ(resource_type_by_name(ctx, " Pyroxeres (old) "), &check.facts.ores[1]);
    EXPECT_EQ(resource_type_by_name(ctx, "scordite"), &check.facts.ores[0]);
    EXPECT_EQ(resource_type_by_name(ctx, "(nothing)"), nullptr);
}

TEST(SiteFacts, WikiFactionAndRating) {
    struct Case {
        WikiFields fields;
        std::string title;
        std::string page;
        std::string faction;
    };
    // A filled faction field decides alone, even when it gives no result: with Amarr there the
    // title is not consulted. An empty field counts as absent and lets the title speak.
    const Case cases[] = {
        {{}, "Blood Raider Hideaway", "", "Blood Raiders"},
        {{}, "Angel Blood Cache", "", "Angel Cartel"},   // the first row of the table wins
        {{{"faction", ""}}, "Serpentis Den", "", "Serpentis"},
        {{{"faction", "Guristas Pirates"}}, "Serpentis Den", "", "Guristas"},
        {{{"faction", "Amarr"}}, "Serpentis Den", "", ""},   // the empires are not read here
        {{}, "Perimeter Camp", "{{NPCWH|vigil}}", "Sleepers"},
        {{}, "Perimeter Camp", "", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(wiki_site_faction(c.fields, c.title, c.page), c.faction) << c.title;

    // The rating is picked out of the surrounding words, but only in the form with a slash.
    EXPECT_EQ(wiki_site_rating({{"rating", "DED 4/10 (four)"}}), "4/10");
    EXPECT_EQ(wiki_site_rating({{"rating", "4 of 10"}}), "");
    EXPECT_EQ(wiki_site_rating({}), "");
}

TEST(SiteFacts, WholeWordsRegionsAndTheLocationBlock) {
    struct Case {
        std::string text;
        bool found;
    };
    // The search is sensitive to case and goes on after a failed spot: in "xDelve Delve" the x
    // rules out the first place and the second is found.
    const Case cases[] = {{"delve", false},  {"Delves", false},         {"MyDelve", false}, {"(Delve)", true},
                          {"Delve, Querious", true}, {"Fade and Delve", true}, {"DelveDelve", true},
                          {"Delve2", true},  {"xDelve Delve", true}};
    // Only a lower-case letter after the needle joins it to a longer word: "DelveDelve" holds it.
    for (const Case& c : cases) EXPECT_EQ(contains_word(c.text, "Delve"), c.found) << c.text;

    const std::string page =
        "{{Infobox\n| location = Delve, Fountain {{sup|Querious}}\n[[Image:map.png|Cloud Ring]] and Catch\n"
        "| units = 3\n}}";
    // The block runs up to the line with units. Templates and links are each replaced by a blank,
    // so the regions named inside them, Querious and Cloud Ring, are not found below.
    const std::optional<std::string> block = location_block(page);
    ASSERT_TRUE(block);
    EXPECT_EQ(*block, " Delve, Fountain  \n  and Catch");
    const Strings regions{"Catch", "Cloud Ring", "Delve", "Fountain", "Querious"};
    // The result follows the order of the given list, not that of the text, where Delve comes
    // first.
    EXPECT_EQ(regions_named_in(*block, regions), (Strings{"Catch", "Delve", "Fountain"}));
    // Without the closing field there is no block at all, instead of one that runs to the end of
    // the page.
    EXPECT_FALSE(location_block("| location = Delve\n| Units = 3"));   // "units" in lower case only
    EXPECT_EQ(header_key("Ore\u00A0TYPE"), "ore type");
}

}  // namespace
}  // namespace vantrel::domain::library

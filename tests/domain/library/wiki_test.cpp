/*
 * Pins how wiki markup is turned into plain text, infobox fields, categories, sections, tables and
 * enemy waves. Most tests walk a table of inputs and expected results, with a label or the input
 * printed on failure. The readers overlap, since cell texts, section lines and wave names all come
 * out as cleaned text, so a change to the cleaning can show up in several tests. The last test
 * runs the readers on a two-megabyte page of unclosed markup and checks that they return, still
 * find the valid parts, and did reach the pattern limit.
 */
#include "domain/library/wiki.hpp"

#include "base/pattern.hpp"
#include "domain/library/names.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel::domain::library {
namespace {

using Lines = std::vector<std::string>;

TEST(WikiText, CleansFragmentsToOnePlainLine) {
    struct Case {
        std::string in, want;
    };
    // Nested templates are removed from the inside out, but only so deep: of four levels the inner
    // three go and "{{a|}}" stays. A co template gives its text after "wheat", otherwise its first
    // part. &nbsp; turns into a blank, while &amp; and &lt; stay as written. Unclosed braces and a
    // byte that is not valid UTF-8 pass through unchanged.
    const Case cases[] = {
        {"", ""},
        {"[[File:Pic.png|thumb|A picture]]", ""},
        {"<!-- only a comment -->", ""},
        {"{{Infobox}}", ""},
        {"'''Bold''' [[Rifter|frigate]] a&nbsp;b<br/>c<small>x</small>", "Bold frigate a b cx"},
        {"[[File:Pic.png|thumb|A picture]]Before<!-- hidden -->After<ref>note</ref>.", "BeforeAfter."},
        {"{{a|{{b|{{c|{{d}}}}}}}}x", "{{a|}}x"},
        {"{{Damagetype|Omni}}", "all"},
        {"{{Damagetype|Foo}}", "Foo"},
        {"{{Damagetype|Kin|Th}}", "kinetic, thermal"},
        {"{{damagetype|EM|Exp|size=2}}", "EM, explosive"},
        {"[[Category:Ships]]", "Category:Ships"},
        {"See [https://wiki.eveuniversity.org/Ore the ore page] and [http://x.org]", "See the ore page and"},
        {"{{sh|Rifter}}, {{item|Tritanium|10}}, {{co|wheat|Some text}}, {{co|red|Warm}}", "Rifter, Tritanium, Some text, red"},
        {"'''''Both''''' ''it''", "Both it"},
        {"a&amp;b &lt;", "a&amp;b &lt;"},
        {"<ref name=\"x\"/>Ref", "Ref"},
        {"A<ref>multi\nline</ref>B", "AB"},
        {"line one\n\n  line\ttwo ", "line one line two"},
        {"unclosed {{ brace and [[ link", "unclosed {{ brace and [[ link"},
        {"odd \xFF byte", "odd \xFF byte"},
    };
    // PrintToString escapes line breaks and odd bytes, so a failing input can be read in the
    // output.
    for (const auto& c : cases) EXPECT_EQ(clean_wiki_text(c.in), c.want) << testing::PrintToString(c.in);
}

TEST(WikiText, DamageTypesNameTemplatesAndPrefixes) {
    struct Case {
        const char* in;
        const char* want;
    };
    // Case and outer blanks do not matter, and short forms such as KI are known. An unknown name
    // comes back trimmed instead of being dropped.
    const Case damage[] = {
        {"EM", "EM"}, {" Therm ", "thermal"}, {"KI", "kinetic"}, {"exp", "explosive"}, {"OMNI", "all"}, {" Foo ", "Foo"}, {"", ""},
    };
    for (const auto& c : damage) EXPECT_EQ(damage_type_name(c.in), c.want) << c.in;

    // Only templates that wrap a name are opened here; a note stays whole so that its text can
    // still be split into lines.
    EXPECT_EQ(unwrap_name_templates("{{Ship|Merlin|x}} {{color|wheat|Pale}} {{note|kept}}"), "Merlin Pale {{note|kept}}");

    // 2499 letters and one "é" make 2500 characters but 2501 bytes in UTF-8. A cut by bytes would
    // split the last character.
    const std::string long_text = std::string(2499, 'a') + "é";
    EXPECT_EQ(first_chars(long_text, 2500), long_text);
    EXPECT_EQ(first_chars(long_text + "bc", 2500), long_text);
    EXPECT_EQ(first_chars("éé", 1), "é");
    EXPECT_EQ(first_chars("abc", 0), "");
}

TEST(WikiText, InfoboxFieldsCategoriesAndAliases) {
    // The infobox is read from the first 2500 characters, not bytes.
    std::string page = "{{Infobox\n| Faction = [[Angel Cartel]]\n|Space Class=C3\n| faction = Serpentis\n|level2 = no\n";
    // These are 1200 characters but 2400 bytes. With 90 characters before them, "near" ends around
    // character 1304 but byte 2504, so a limit counted in bytes would lose its value. The 1300 x
    // then push "far" past character 2500.
    for (int i = 0; i < 1200; ++i) page += "é";
    page += "\n| near = yes\n" + std::string(1300, 'x') + "\n| far = no\n}}";
    const WikiFields fields = wiki_infobox_fields(page);
    // Field names are lower-cased, so "Faction" and "faction" are one field and the later value
    // wins. "level2" is not taken as a field.
    EXPECT_EQ(fields, (WikiFields{{"faction", "Serpentis"}, {"near", "yes"}, {"space class", "C3"}}));
    // A field line is read without an infobox around it, and the link in its value is reduced to
    // its text.
    EXPECT_EQ(wiki_infobox_fields("| Faction = [[Angel Cartel]]").at("faction"), "Angel Cartel");

    // Names are trimmed and lower-cased and the part after the bar is dropped; duplicates stay in
    // page order.
    EXPECT_EQ(wiki_categories("[[category: Combat Sites|x]] [[Category:Ore]][[Category:ore ]]"),
              (Lines{"combat sites", "ore", "ore"}));
    EXPECT_EQ(wiki_categories("[[Categories]]"), Lines{});

    // The first name on a line is what the line's names map to. "bloods" first points to Blood
    // Raiders, then the later BLOODS line replaces it with " Spaced ". Keys are lower-cased but
    // not trimmed, so blanks around a name remain part of it.
    const WikiFields aliases = wiki_alias_table("{{#switch:{{{1}}}\n|Blood Raiders|Bloods= <tr>row</tr>\n|Serpentis=<tr>\n"
                                                "| Spaced |BLOODS= <tr>\n}}");
    EXPECT_EQ(aliases, (WikiFields{{" spaced ", " Spaced "},
                                   {"blood raiders", "Blood Raiders"},
                                   {"bloods", " Spaced "}}));
}

// Line breaks and line starts are part of the input, as they decide what is a heading, a list item
// or a table row.
const char* const kTwentyLinePage = R"(Intro text with {{note|Be careful|Really}} inside.
== Overview ==
* First point
# Second step
: indented remark
ok
[[Category:Combat sites]]
__NOTOC__
{| class=wikitable
! Name !! Count
|-
| Frigate || 3
|-
| align=left | Cruiser || 1
|-
| ||
|}
Last updated. Wiki updated 2020.
=== Pocket 2 ===
{{sh|Rifter}} spawns here.)";

// The heading's depth is not kept: "=== Pocket 2 ===" opens a section just as "== Overview =="
// does. The note box is split at its bars into lines of their own. Gone are "ok" as too short, the
// category, the __NOTOC__ mark, the "Wiki updated" line and the table row without text.
TEST(WikiSections, TheTwentyLinePageGivesThreeSections) {
    const std::vector<WikiSection> want{
        {"", {"Intro text with", "Be careful", "Really", "inside."}, {}},
        {"Overview",
         {"• First point", "• Second step", "indented remark"},
         {WikiTable{{"Name", "Count"}, {{"Frigate", "3"}, {"Cruiser", "1"}}}}},
        {"Pocket 2", {"Rifter spawns here."}, {}},
    };
    EXPECT_EQ(parse_wiki_sections(kTwentyLinePage), want);
}

TEST(WikiSections, HeadingsBodiesAndTemplates) {
    struct Case {
        const char* what;
        std::string page;
        std::vector<WikiSection> want;
    };
    // A section without lines or tables is dropped. "==A==B==" opens no section, and as a line
    // starting with "=" it is no body text either. Lines need three characters, counted without
    // the list mark, so "* ab" goes and "abc" stays. The four-deep template leaves nothing behind
    // here, unlike in clean_wiki_text. A heading with an invalid byte is not taken as one, so the
    // text after it joins the section before.
    const Case cases[] = {
        {"empty page", "", {}},
        {"no heading", "Just some text here.\nAnd more.", {{"", {"Just some text here.", "And more."}, {}}}},
        {"a heading with nothing under it", "Text before.\n== Empty ==\n\n== Full ==\nBody text.",
         {{"", {"Text before."}, {}}, {"Full", {"Body text."}, {}}}},
        {"==A==B== is no heading", "== T ==\n==A==B==\nBody line here.", {{"T", {"Body line here."}, {}}}},
        {"heading with markup and trailing blanks", "== [[Ore|Ores]] ''here'' ==  \nText line.",
         {{"Ores here", {"Text line."}, {}}}},
        {"four-deep template leaves section lines", "{{a|{{b|{{c|{{d}}}}}}}}Kept line.", {{"", {"Kept line."}, {}}}},
        // A "|" inside a nested template or a link is no line break of the box.
        {"note boxes nest two deep", "{{Important note box|One {{co|wheat|two}}|Three {{x|{{y}}}}}}",
         {{"", {"One two", "Three"}, {}}}},
        {"note box with a link", "{{hatnote|See [[Ore|the ores]] first|Then this}}", {{"", {"See the ores first", "Then this"}, {}}}},
        {"comments go first", "<!--\n== Hidden ==\n-->Shown text.", {{"", {"Shown text."}, {}}}},
        {"skipped line starts", "[[File:x.png]]\n[[image:y]]\n| cell\n! head\n{ brace\n} brace\n__TOC__\n= x =y\n  [[Category:Z]]\n;Term here",
         {{"", {"Term here"}, {}}}},
        {"short lines and wiki updated", "ab\n* ab\nabc\nThe WIKI UPDATED note", {{"", {"abc"}, {}}}},
        {"an unclosed table is body text", "{| class=x\n! H\n| cell text\nAfter it.", {{"", {"After it."}, {}}}},
        {"carriage returns", "== Title ==\r\nLine one.\r\n", {{"Title", {"Line one."}, {}}}},
        {"invalid bytes stay in lines", "Bad \xFF byte here.\n== Ti\xFEtle ==\nMore \xC3 text.",
         {{"", {"Bad \xFF byte here.", "More \xC3 text."}, {}}}},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_wiki_sections(c.page), c.want) << c.what;
}

TEST(WikiTables, RowsHeadersAndLimits) {
    using Rows = std::vector<std::vector<std::string>>;
    std::string many = "{|\n! N\n";
    // One row more than the limit of 40, to show that a long table is cut at its end and not
    // dropped.
    for (int i = 1; i <= 41; ++i) many += "|-\n| row " + std::to_string(i) + "\n";
    many += "|}";
    Rows forty;
    for (int i = 1; i <= 40; ++i) forty.push_back({"row " + std::to_string(i)});

    struct Case {
        const char* what;
        std::string text;
        std::vector<WikiTable> want;
    };
    // A table counts only with both headers and data. A "!" line gives headers until the first
    // data cell; from then on its cells are data, so "! b !! c" after "| a" makes the row a, b, c.
    // Captions, continuation lines and rows without text add nothing.
    const Case cases[] = {
        {"headers but no data", "{|\n! A !! B\n|}", {}},
        {"data but no headers", "{|\n| a || b\n|}", {}},
        {"41 rows give 40", many, {{{"N"}, forty}}},
        {"header after a data cell joins the row", "{|\n! H\n|-\n| a\n! b !! c\n|-\n! d\n|}",
         {{{"H"}, {{"a", "b", "c"}, {"d"}}}}},
        {"headers after only row marks", "{|\n|-\n|-\n! A\n|-\n| 1\n|}", {{{"A"}, {{"1"}}}}},
        {"caption and continuation lines", "{|\n|+ Caption\n! A\n|-\n| 1\nmore text\n|}", {{{"A"}, {{"1"}}}}},
        {"empty rows dropped", "{|\n! A\n|-\n| ||\n|-\n| x\n|-\n|  \n|}", {{{"A"}, {{"x"}}}}},
        {"two tables", "{|\n! A\n| 1\n|}\ntext\n{|\n! B\n| 2\n|}", {{{"A"}, {{"1"}}}, {{"B"}, {{"2"}}}}},
        {"a table starts at a line start", "x {|\n! A\n| 1\n|}", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_wiki_tables(c.text), c.want) << c.what;
}

TEST(WikiTables, CellTextDropsTheAttributePart) {
    struct Case {
        const char* in;
        const char* want;
    };
    // The part before a single bar is dropped when it looks like an attribute, as in "align=right
    // | 12". A bar within a link or template does not count, nor does a double bar, and a square
    // bracket before the bar keeps the whole text.
    const Case cases[] = {
        {"[[Target|Label]]", "Label"},
        {"align=right | 12", "12"},
        {" plain ", "plain"},
        {"{{co|wheat|Tinted}}", "Tinted"},
        {"style=\"x\" ||y", "style=\"x\" ||y"},
        {"width=2|", ""},
        {"a [x=1] | b", "a [x=1] | b"},
    };
    for (const auto& c : cases) EXPECT_EQ(wiki_cell_text(c.in), c.want) << c.in;
}

TEST(WikiWaves, NpcTablesBecomeWaves) {
    // The keys are lower case because codes are looked up trimmed and lower-cased: " Sleeper "
    // finds "sleeper".
    const WikiFields codes{{"vigil", "Vigil Drone"}, {"sleeper", "Awakened Sentinel"}};
    struct Case {
        const char* what;
        std::string page;
        std::vector<Wave> want;
    };
    // Rows before a heading go to a wave called "Enemies", and a heading without rows leaves no
    // wave. Counts lose a trailing small "x", so "3xx" gives 3 and "x" gives nothing, but "2X"
    // stays. The trigger parameter must be in lower case, its last value wins, and its text ends
    // at the middle dot. For npcwh, "trigger" anywhere in the text marks the row as starting the
    // next wave, again only in lower case. A code not in the table is kept as the name.
    const Case cases[] = {
        {"no templates", "Plain page [[link]] {{note|x}}", {}},
        {"rows before a heading, a heading with no rows",
         "{{NPCTableRow|x|2|Gistii Thug}}\n{{NPCTableHead|Wave 2}}\n{{NPCTableSeparator}}\n{{NPCTableSeparator|Last}}",
         {{"Enemies", {{"2", "Gistii Thug", ""}}}}},
        {"link bars do not cut, trigger cut at the middle dot",
         "{{NPCTableHead|'''Pocket''' 1}}{{NPCTableRow|x|2-3|[[Angel Cartel|Gistii]] Hijacker|trigger=Kill all of these · wave 2}}",
         {{"Pocket 1", {{"2-3", "Gistii Hijacker", "Kill all of these"}}}}},
        {"short rows", "{{NPCTableRow|x|1}}{{NPCTableRow|x}}", {{"Enemies", {{"1", "", ""}, {"", "", ""}}}}},
        {"trigger names are exact and the later one wins",
         "{{NPCTableRow|x|1|A|Trigger=No}}{{NPCTableRow|x|1|B|trigger=First|trigger= Second }}",
         {{"Enemies", {{"1", "A", ""}, {"1", "B", "Second"}}}}},
        {"template names in any case", "{{ npctablerow |a|1|One}}{{NPCTABLEROW|a|2|Two}}",
         {{"Enemies", {{"1", "One", ""}, {"2", "Two", ""}}}}},
        {"one nested template is read, two deep is not",
         "{{NPCTableRow|x|{{co|wheat|4}}|Thug}}{{NPCTableRow|x|1|{{a|{{b}}}}}}{{NPCTableHead}}",
         {{"Enemies", {{"4", "Thug", ""}}}}},
        {"npcwh waves and codes",
         "{{npcwh|start}}{{npcwh|Vigil|2x}}{{npcwh|wave}}{{npcwh|vigil|2|trigger}}{{npcwh|wave|Second wave}}"
         "{{npcwh| Sleeper |3xx}}{{npcwh|unknown|2X}}{{npcwh|start2}}{{npcwh|end}}{{npcwh| }}{{npcwh|x}}",
         {{"Enemies", {{"2", "Vigil Drone", ""}}},
          {"Wave", {{"2", "Vigil Drone", "Starts next wave"}}},
          {"Second wave", {{"3", "Awakened Sentinel", ""}, {"2X", "unknown", ""}, {"", "x", ""}}}}},
        {"npcwh trigger anywhere in its text", "{{npcwh|vigil|1|note=pulls trigger}}{{npcwh|vigil|x|Trigger}}",
         {{"Enemies", {{"1", "Vigil Drone", "Starts next wave"}, {"", "Vigil Drone", ""}}}}},
        {"named parameters keep their case", "{{NPCTableRow|x|1|A| TRIGGER = no}}", {{"Enemies", {{"1", "A", ""}}}}},
    };
    for (const auto& c : cases) EXPECT_EQ(read_npc_tables(c.page, codes), c.want) << c.what;
}

// A page built to make a backtracking engine crawl: long runs of comment,
// reference, template, note-box and link openers that never close, a table
// that never ends at a line start, and a lone "]" far behind the links.
std::string hostile_page() {
    // The valid pieces come first, so that each reader has something to find before the unclosed
    // openers begin.
    std::string page = "Intro line here.\n{{Infobox\n| faction = Angel\n}}\n[[Category:End]]\n"
                       "{{NPCTableRow|x|1|Thug}}\n== Start ==\n{|\n! H\n| cell\n";
    // "until" is the size of the whole page after the run, not the length of the run, so the calls
    // need rising values. The last opener may go a few bytes past it.
    const auto run = [&](std::string_view opener, size_t until) {
        while (page.size() < until) page += opener;
        page += "\n";
    };
    run("<!--<ref ", 400'000);
    run("{{{{note|", 800'000);
    run("[[", 1'200'000);
    run("{|\n", 1'600'000);
    run("<!--{{[[|npcwh|{{NPCTableRow|", 2'000'000);
    // This "|}" stands in the middle of a line, so it does not close the tables opened above.
    page += "text ] and |} the end\n";
    return page;
}

TEST(WikiHostileInput, EveryReaderReturnsOnATwoMegabytePage) {
    const std::string page = hostile_page();
    // The count may already stand above zero from earlier calls in the same process, so the check
    // at the end compares against this value.
    const uint64_t stops = pattern_limit_stops();
    // Cleaning has to hand back most of the text; giving up with an empty result when the limit is
    // reached would fail here.
    EXPECT_GE(clean_wiki_text(page).size(), 1'000'000u);
    const std::vector<WikiSection> sections = parse_wiki_sections(page);
    // Stops the test before sections[0] is read from an empty list.
    ASSERT_FALSE(sections.empty());
    EXPECT_EQ(sections[0].lines, Lines{"Intro line here."});
    EXPECT_EQ(parse_wiki_tables(page), std::vector<WikiTable>{});
    // The one complete row is found although the page ends in thousands of row openers without an
    // end.
    EXPECT_EQ(read_npc_tables(page, {}), (std::vector<Wave>{{"Enemies", {{"1", "Thug", ""}}}}));
    EXPECT_EQ(wiki_infobox_fields(page).at("faction"), "Angel");
    EXPECT_EQ(wiki_categories(page), Lines{"end"});
    EXPECT_EQ(wiki_alias_table(page), WikiFields{});
    // Proves that the page did reach the pattern limit. Without this the checks above could pass
    // on input that had become harmless.
    EXPECT_GT(pattern_limit_stops(), stops);

    NameIndex index = build_name_index({{"thug", {1}}}, {});
    // The page is plain ASCII, so the cut splits no character. The name after the slash must be
    // matched even behind 300,000 bytes of other text.
    EXPECT_EQ(match_wiki_name(index, page.substr(0, 300'000) + " / Thug"), std::vector<std::string>{"thug"});
    EXPECT_FALSE(name_key(page).empty());
}

}  // namespace
}  // namespace vantrel::domain::library

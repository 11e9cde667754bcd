/*
 * Checks how old ore names are read from a wiki page and how ore, moon, ice and gas types become
 * list entries. read_old_ore_names compares the yields of each grade with its base ore and stores
 * the confirmed names in the context, where mining_lists later picks them up. That order matters:
 * lists made first would lack the old names. Sites supply where a type is found, and bids supply
 * its value. Types without a usable price are recorded in the context.
 */
#include "domain/library/mining_guides.hpp"

#include "base/json_text.hpp"
#include "domain/library/site_facts.hpp"
#include "tests/support/library_check.hpp"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel::domain::library {
namespace {

// The defaults give volume 1 and a batch of one unit, so tests that do not look at value can leave
// them out.
OreFact ore(int64_t id, std::string name, std::string group, std::vector<TypeQuantity> materials = {},
            double volume = 1, int64_t portion = 1) {
    return {id, std::move(name), std::move(group), volume, portion, std::move(materials)};
}

TEST(OldOreNames, AGradesNameIsTakenOnlyWhenItsYieldConfirmsIt) {
    test::LibraryCheck check;
    // The expected ratio is 1.05 for grade II and 1.10 for grade III, and it must hold for the
    // whole set of materials: 420 / 400 confirms Veldspar, while Pyroxeres II-Grade fails although
    // its one remaining material fits.
    check.facts.ores = {
        ore(1, "Veldspar", "Veldspar", {{34, 400}}),
        ore(2, "Veldspar II-Grade", "Veldspar", {{34, 420}}),      // 1.05
        ore(3, "Veldspar III-Grade", "Veldspar", {{34, 440}}),     // 1.10
        ore(4, "Scordite", "Scordite", {{34, 100}, {35, 200}}),
        ore(5, "Scordite II-Grade", "Scordite", {{34, 107}, {35, 214}}),   // 1.07: 0.02 off
        ore(6, "Pyroxeres", "Pyroxeres", {{34, 100}, {36, 50}}),
        ore(7, "Pyroxeres II-Grade", "Pyroxeres", {{34, 105}}),            // lacks one material
    };
    // The base name is matched without regard to case ("scordite"). An unknown base ore is passed
    // over without a reason, and the second table, with its different header, is not read, so "Not
    // A Name" shows up nowhere.
    check.pages.pages[std::string(kOldOreNamesPage)] = {
        "",
        "{|\n! Base ore (Grade I) !! Grade II !! Grade III !! Grade IV !! Grade V\n"
        "|-\n| Veldspar || Concentrated Veldspar || Dense Veldspar || Massive Veldspar || Fake Veldspar\n"
        "|-\n| scordite || Condensed Scordite || || ||\n"
        "|-\n| Pyroxeres || Solid Pyroxeres\n"
        "|-\n| Unobtainium || Nothing\n"
        "|}\n"
        "{|\n! Ore !! Grade II\n|-\n| Veldspar || Not A Name\n|}\n"};
    CheckContext& ctx = check.context();
    read_old_ore_names(ctx);

    // No Veldspar IV-Grade exists: that name goes without a reason, and the
    // fifth cell is never read.
    EXPECT_EQ(ctx.ore_aliases.size(), 2u);
    // The lookup returns a pointer into facts.ores, so the vector must not grow or be replaced
    // while such pointers are in use.
    EXPECT_EQ(resource_type_by_name(ctx, "Concentrated Veldspar"), &check.facts.ores[1]);
    EXPECT_EQ(resource_type_by_name(ctx, "dense veldspar"), &check.facts.ores[2]);
    EXPECT_EQ(ctx.old_ore_names, (NameMap<std::string>{{"Veldspar II-Grade", "Concentrated Veldspar"},
                                                       {"Veldspar III-Grade", "Dense Veldspar"}}));
    EXPECT_EQ(check.left_out_json(),
              R"({"Old ore name not confirmed by its yield":["Condensed Scordite","Solid Pyroxeres"]})");

    const MiningLists lists = mining_lists(ctx, {});
    EXPECT_EQ(lists.ore.size(), 7u);
    for (const boost::json::value& entry : lists.ore) {
        const boost::json::array& e = entry.as_array();
        const std::string want = e[0] == "Veldspar II-Grade" ? "Concentrated Veldspar"
                                 : e[0] == "Veldspar III-Grade" ? "Dense Veldspar" : "";
        // Index 7 is the old name. Types without a confirmed one have an empty string there, so
        // the entry keeps its length.
        EXPECT_EQ(e[7], boost::json::value(want)) << e[0];
    }
}

TEST(OldOreNames, NothingToReadWithoutThePage) {
    test::LibraryCheck check;
    check.facts.ores = {ore(1, "Veldspar", "Veldspar")};
    // Without the page the step does nothing and records no reason.
    read_old_ore_names(check.context());
    EXPECT_TRUE(check.context().ore_aliases.empty());
    EXPECT_EQ(check.left_out_json(), "{}");
}

TEST(MiningLists, EveryTypeInItsListWithYieldValueAndWhereItIsFound) {
    test::LibraryCheck check;
    LibraryFacts& f = check.facts;
    f.ores = {
        ore(1, "Veldspar", "Veldspar", {{34, 400}}, 0.1, 100),
        ore(10, "Blue Ice", "Ice", {{99, 5}, {35, 3}, {37, 7}, {38, 1}}, 1000),
        ore(30, "Fullerite-C50", "Harvestable Cloud"),
        ore(31, "Amber Cytoserocin", "Harvestable Cloud", {{34, 10}}, 5, 0),   // a batch is one unit
        ore(32, "Vapor", "Harvestable Cloud"),
        ore(40, "Zeolites", "Common Moon Asteroids", {}, 10),
        ore(41, "Cobaltite", "Rare Moon Asteroids", {}, 10),
        ore(42, "Odd Ore", "Strange Moon Asteroids", {}, 10),
    };
    // Types 35 and 37 share the name "Pyerite". The yield is keyed by name, so the later 7
    // replaces the 3. Type 38 has an empty name and 99 has none, and both get a label made from
    // the id.
    f.type_names = {{34, "Tritanium"}, {35, "Pyerite"}, {37, "Pyerite"}, {38, ""}};
    // Veldspar yields 400 Tritanium at 5 per batch of 100, which is 20 a unit, and at volume 0.1
    // that makes 200 per volume. Amber Cytoserocin has portion 0, taken as 1: 10 × 5 = 50 a unit,
    // divided by volume 5 gives 10.
    f.bids = {{34, 5}, {30, 2.5}};
    f.averages = {{34, 5}, {30, 2.5}};
    const auto site = [](std::string_view entry) { return boost::json::parse(entry).as_array(); };
    // Index 2 holds the spaces and index 6 the resources, whose names are matched in any case.
    // Site B lists Veldspar twice but must appear once. The third site has a number for a name and
    // shows as "", and Site D's resources are no array, so it adds nothing.
    const std::vector<boost::json::array> sites = {
        site(R"(["Site A","Ore site",["Pochven","High"],"","","",[["veldspar",10],["Blue ICE",""]],0,[],0,"",[],[],[],[],"Site A",1])"),
        site(R"(["Site B","Ore site",["High","Wormhole"],"","","",[["VELDSPAR",5],["Veldspar",1]],0,[],0,"",[],[],[],[],"Site B",1])"),
        site(R"([7,"Gas site",["Null"],"","","",[["Fullerite-C50",1]],0,[],0,"",[],[],[],[],"Site C",0])"),
        site(R"(["Site D","Ore site",["Low"],"","","",{},0,[],0,"",[],[],[],[],"Site D",1])"),
    };
    const MiningLists lists = mining_lists(check.context(), sites);

    // Spaces from several sites are merged into a fixed order, which is why Pochven comes last
    // although Site A names it first.
    EXPECT_EQ(json_text(lists.ore),
              R"([["Veldspar","Veldspar",0.1,{"Tritanium":400},200,["High","Wormhole","Pochven"],["Site A","Site B"],""]])");
    // A moon group with an unknown rarity still gets its entry, with a blank class.
    EXPECT_EQ(json_text(lists.moon),
              R"([["Zeolites","R8",10.0,{},""],["Cobaltite","R32",10.0,{},""],["Odd Ore","",10.0,{},""]])");
    EXPECT_EQ(json_text(lists.ice),
              R"([["Blue Ice",1000.0,{"Pyerite":7,"Unnamed material 38":1,"Unnamed material 99":5},"",)"
              R"(["High","Pochven"],["Site A"]]])");
    // The unit bid rounds half away from zero; a gas worth its reprocessing
    // bids but without a bid of its own shows none.
    EXPECT_EQ(json_text(lists.gas),
              R"([["Amber Cytoserocin","Cytoserocin",5.0,"",10,[],[]],)"
              R"(["Fullerite-C50","Fullerite",1.0,3,2.5,["Null"],[""]],)"
              R"(["Vapor","Vapor",1.0,"","",[],[]]])");
    // Amber Cytoserocin is absent here because its material has a price, even though it has no bid
    // of its own.
    EXPECT_EQ(check.left_out_json(),
              R"({"Price not trustworthy, left blank":["Zeolites","Vapor","Blue Ice","Cobaltite","Odd Ore"]})");
}

TEST(MiningLists, MoonClassesAndGasFamilies) {
    struct Case {
        std::string text;
        std::string want;
    };
    // The class depends on the first word, with its case: "Uncommon" is not taken for "Common",
    // and "rare" matches nothing.
    const Case rarities[] = {{"Ubiquitous Moon Asteroids", "R4"}, {"Common Moon Asteroids", "R8"},
                             {"Uncommon Moon Asteroids", "R16"},  {"Rare Moon Asteroids", "R32"},
                             {"Exceptional Moon Asteroids", "R64"}, {"Rare", "R32"},
                             {"rare Moon Asteroids", ""},         {"Moon Asteroids", ""}};
    for (const Case& c : rarities) EXPECT_EQ(moon_rarity_class(c.text), c.want) << c.text;
    // "Fullerite" is recognised anywhere in the name. Otherwise the family is what follows the
    // last space, so a trailing space leaves it empty and a single word is its own family.
    const Case families[] = {{"Fullerite-C50", "Fullerite"}, {"Golden Fullerite Cloud", "Fullerite"},
                             {"Amber Cytoserocin", "Cytoserocin"}, {"Vapor", "Vapor"}, {"Amber Mykoserocin ", ""}};
    for (const Case& c : families) EXPECT_EQ(gas_family(c.text), c.want) << c.text;
}

}  // namespace
}  // namespace vantrel::domain::library

/*
 * Feeds small hand-written zips to the item and dogma import and compares the resulting rows with
 * exact expected values. A test fills an SdeZip with JSON lines, import_items writes it into the
 * temporary home, reads the type lines and runs the import, and the test then looks up rows by id
 * or compares whole vectors. Whole-vector comparisons also pin the row order. Many input lines are
 * malformed on purpose, to fix which defects drop a row and which only leave a default in a field.
 */
#include "core/sde/sde_import_items.hpp"

#include "tests/support/sde_fixture.hpp"
#include "tests/support/temp_home.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel::core {
namespace {

using test::SdeZip;
using test::TempHome;

// The item import over a zip whose types.jsonl is parsed the way the full
// import parses it.
Result<SdeItems> import_items(const TempHome& home, const SdeZip& sde) {
    // The name is the same on each call, so a test that imports twice with one home relies on the
    // second write replacing the first zip.
    fs::path file = home.root() / "sde.zip";
    TRY_VOID(sde.write(file));
    auto zip = TRY(ZipArchive::open(file));
    // The import takes the parsed type lines as an argument, so they have to be collected before
    // it runs.
    std::vector<TypeLine> types;
    // TRY inside the lambda returns from the lambda only; the outer TRY_VOID then carries that
    // error out of the helper. A type line that does not parse therefore ends the call before the
    // import starts.
    TRY_VOID(for_each_zip_line(zip, "types.jsonl", [&](std::string_view line) -> Status {
        types.push_back(TRY(parse_type_line(line)));
        return ok();
    }));
    return import_sde_items_and_dogma(zip, types);
}

// Finds a row by the first element of its fields() tuple, so it works only for row types that put
// their id first. With duplicate ids the first row wins, and nullptr means there is none. The
// pointer refers into the vector and dies when the vector is replaced or grows.
template <class Row>
const Row* find_row(const std::vector<Row>& rows, int64_t id) {
    for (const Row& r : rows)
        if (std::get<0>(r.fields()) == id) return &r;
    return nullptr;
}

// Base fixture of categories and groups for the tests that need types to resolve their names. It
// has no types, so each test adds its own.
SdeZip with_groups() {
    SdeZip z;
    // Category 99 has only a German name, which gives group 78 a category that exists but has no
    // English name.
    z.lines("categories.jsonl", {
        R"j({"_key":2,"name":{"en":"Celestial"}})j", R"j({"_key":6,"name":{"en":"Ship"}})j",
        R"j({"_key":8,"name":{"en":"Charge"}})j", R"j({"_key":11,"name":{"en":"Entity"}})j",
        R"j({"_key":4,"name":{"en":"Material"}})j", R"j({"_key":25,"name":{"en":"Asteroid"}})j",
        R"j({"_key":99,"name":{"de":"Ohne Englisch"}})j",
    });
    // Group 77 names category 1234, which is not in the list above. Only group 25 carries a
    // published flag, so the other groups also exercise its default.
    z.lines("groups.jsonl", {
        R"j({"_key":25,"categoryID":6,"name":{"en":"Frigate"},"published":true})j",
        R"j({"_key":562,"categoryID":11,"name":{"en":"Asteroid Guristas Frigate"}})j",
        R"j({"_key":479,"categoryID":8,"name":{"en":"Scanner Probe"}})j",
        R"j({"_key":85,"categoryID":8,"name":{"en":"Hybrid Charge"}})j",
        R"j({"_key":227,"categoryID":2,"name":{"en":"Cosmic Cloud"}})j",
        R"j({"_key":13,"categoryID":2,"name":{"en":"Ring"}})j",
        R"j({"_key":7,"categoryID":2,"name":{"en":"Planet"}})j",
        R"j({"_key":18,"categoryID":4,"name":{"en":"Mineral"}})j",
        R"j({"_key":450,"categoryID":25,"name":{"en":"Arkonor"}})j",
        R"j({"_key":1306,"categoryID":4,"name":{"en":"Always Kept"}})j",
        R"j({"_key":77,"categoryID":1234,"name":{"en":"Orphan Group"}})j",
        R"j({"_key":78,"categoryID":99,"name":{"en":"Unnamed Category"}})j",
    });
    return z;
}

// Which types become item rows (the keep rule) and which the scan watch knows (the scan filter).
TEST(SdeImportItems, KeepRuleAndScanFilter) {
    TempHome home;
    // The two flags are separate expectations: type_info says whether the id must be in the item
    // rows, space_type whether it must be in the rows for the scan watch. Type 3 is in the second
    // but not the first, type 5 the other way round.
    struct Case {
        std::string type_line;
        bool type_info, space_type;
    };
    // Being published normally decides the item rows, yet type 10 is kept unpublished because of
    // its group 1306, and type 14 is kept without a group. The flag must be a real boolean: type
    // 15 has the number 1 and counts as unpublished. The scan rows follow group and category
    // instead, so the unpublished types 3 and 8 are in, while the published charge 5 and mineral 9
    // are out. The unpublished frigate 2 is in neither.
    const Case cases[] = {
        {R"j({"_key":1,"groupID":25,"name":{"en":"Rifter"},"published":true})j", true, true},
        {R"j({"_key":2,"groupID":25,"name":{"en":"Unreleased Frigate"},"published":false})j", false, false},
        {R"j({"_key":3,"groupID":562,"name":{"en":"Pithi Despoiler"},"published":false})j", false, true},
        {R"j({"_key":4,"groupID":479,"name":{"en":"Core Scanner Probe"},"published":true})j", true, true},
        {R"j({"_key":5,"groupID":85,"name":{"en":"Antimatter Charge S"},"published":true})j", true, false},
        {R"j({"_key":6,"groupID":227,"name":{"en":"Gas Cloud"},"published":false})j", false, false},
        {R"j({"_key":7,"groupID":13,"name":{"en":"Ring"},"published":false})j", false, false},
        {R"j({"_key":8,"groupID":7,"name":{"en":"Planet (Barren)"},"published":false})j", false, true},
        {R"j({"_key":9,"groupID":18,"name":{"en":"Tritanium"},"published":true})j", true, false},
        {R"j({"_key":10,"groupID":1306,"name":{"en":"Kept Unpublished"},"published":false})j", true, false},
        {R"j({"_key":11,"groupID":77,"name":{"en":"Orphan"},"published":true})j", true, false},
        {R"j({"_key":12,"groupID":78,"name":{"en":"In An Unnamed Category"},"published":true})j", true, false},
        {R"j({"_key":13,"groupID":25,"published":true})j", false, false},                 // no name
        {R"j({"groupID":25,"name":{"en":"No Key"},"published":true})j", false, false},     // no key
        {R"j({"_key":14,"name":{"en":"No Group"},"published":true})j", true, false},
        {R"j({"_key":15,"groupID":25,"name":{"en":"Published As One"},"published":1})j", false, false},
    };
    SdeZip z = with_groups();
    for (const auto& c : cases) z.add("types.jsonl", c.type_line);
    auto items = import_items(home, z);
    ASSERT_TRUE(items) << items.error().text;
    // The line without a key has no id to look up, so the loop stops at 15; that line still goes
    // through the import, which must carry on past it.
    for (int64_t id = 1; id <= 15; ++id) {
        const Case* c = nullptr;
        // The comma in the search text closes the number. Without it, looking for id 1 would also
        // match ids 10 to 15, and the last match would win.
        for (const auto& k : cases)
            if (k.type_line.find(fmt::format("\"_key\":{},", id)) != std::string::npos) c = &k;
        ASSERT_TRUE(c) << id;
        EXPECT_EQ(find_row(items->type_info, id) != nullptr, c->type_info) << c->type_line;
        EXPECT_EQ(find_row(items->space_types, id) != nullptr, c->space_type) << c->type_line;
    }
    // A group of an unknown category keeps its row, with an empty category name.
    const InvGroupRow* orphan = find_row(items->inv_groups, 77);
    ASSERT_TRUE(orphan);
    // Fields are id, name, category id, category name and published. The unknown category id 1234
    // is kept as given, and the missing published flag becomes false.
    EXPECT_EQ(*orphan, (InvGroupRow{77, "Orphan Group", 1234, "", false}));
    EXPECT_EQ(*find_row(items->inv_groups, 25), (InvGroupRow{25, "Frigate", 6, "Ship", true}));
    EXPECT_EQ(find_row(items->type_info, 11)->category_name, "");
    // Group and category names are filled in for scan rows as well, even for a type that is
    // unpublished and has no item row.
    EXPECT_EQ(*find_row(items->space_types, 3), (NamedTypeRow{3, "Pithi Despoiler", "Asteroid Guristas Frigate", "Entity"}));
}

TEST(SdeImportItems, TypeRowsTakeTheirDefaults) {
    TempHome home;
    // mass_entry and volume_entry say whether the type must have an entry in mass_by_type and
    // volume_by_type. They are apart from the row, because a row shows volume 0.0 both for a
    // missing volume and for a volume of 0.
    struct Case {
        std::string type_line;
        TypeInfoRow want;
        std::optional<TypeVariantRow> variant;
        bool mass_entry, volume_entry;
    };
    // Names keep their outer spaces. A portion size that is missing or 0 becomes 1, and the last
    // field is true only for the type with a marketGroupID. A mass of -5 and a volume of 0 leave
    // no entry in the maps, while the huge mass 1e35 is accepted. A type that names itself as
    // variation parent gets no variant row even with a metaLevel; type 5 gets one with an empty
    // level, type 6 one with level 5.
    const Case cases[] = {
        {R"j({"_key":1,"groupID":450,"name":{"en":" Arkonor "},"published":true,"portionSize":100,"volume":16.0,"mass":1e35,"marketGroupID":512,"metaGroupID":1})j",
         {1, " Arkonor ", 450, "Arkonor", 25, "Asteroid", 1, 100, 16.0, true}, {}, true, true},
        {R"j({"_key":2,"groupID":18,"name":{"en":"Zero Portion"},"published":true,"portionSize":0})j",
         {2, "Zero Portion", 18, "Mineral", 4, "Material", {}, 1, 0.0, false}, {}, false, false},
        {R"j({"_key":3,"groupID":18,"name":{"en":"Negative Mass"},"published":true,"mass":-5,"volume":0})j",
         {3, "Negative Mass", 18, "Mineral", 4, "Material", {}, 1, 0.0, false}, {}, false, false},
        {R"j({"_key":4,"groupID":18,"name":{"en":"Own Parent"},"published":true,"variationParentTypeID":4,"metaLevel":3})j",
         {4, "Own Parent", 18, "Mineral", 4, "Material", {}, 1, 0.0, false}, {}, false, false},
        {R"j({"_key":5,"groupID":18,"name":{"en":"Variant"},"published":true,"variationParentTypeID":4})j",
         {5, "Variant", 18, "Mineral", 4, "Material", {}, 1, 0.0, false}, TypeVariantRow{5, 4, {}}, false, false},
        {R"j({"_key":6,"groupID":18,"name":{"en":"Meta Variant"},"published":true,"variationParentTypeID":4,"metaLevel":5})j",
         {6, "Meta Variant", 18, "Mineral", 4, "Material", {}, 1, 0.0, false}, TypeVariantRow{6, 4, 5}, false, false},
    };
    SdeZip z = with_groups();
    for (const auto& c : cases) z.add("types.jsonl", c.type_line);
    auto items = import_items(home, z);
    ASSERT_TRUE(items) << items.error().text;
    for (const auto& c : cases) {
        int64_t id = c.want.id;
        const TypeInfoRow* row = find_row(items->type_info, id);
        ASSERT_TRUE(row) << c.type_line;
        EXPECT_EQ(*row, c.want) << c.type_line;
        const TypeVariantRow* v = find_row(items->type_variants, id);
        // An absent row becomes an empty optional, so one comparison covers both the cases that
        // expect a variant and those that expect none.
        EXPECT_EQ(v ? std::optional(*v) : std::nullopt, c.variant) << c.type_line;
        EXPECT_EQ(items->mass_by_type.contains(id), c.mass_entry) << c.type_line;
        EXPECT_EQ(items->volume_by_type.contains(id), c.volume_entry) << c.type_line;
    }
    // Only kept category-25 types are reprocessed.
    z.add("types.jsonl", R"j({"_key":7,"groupID":450,"name":{"en":"Unpublished Ore"},"published":false})j");
    // Type 1 is a published ore and is the only one that yields rows. Type 2 is kept but belongs
    // to category 4, type 7 is in the right category but unpublished, and 99 has no type line at
    // all.
    z.lines("typeMaterials.jsonl", {
        R"j({"_key":1,"materials":[{"materialTypeID":34,"quantity":22000},{"materialTypeID":36,"quantity":2.5}]})j",
        R"j({"_key":2,"materials":[{"materialTypeID":34,"quantity":1}]})j",
        R"j({"_key":7,"materials":[{"materialTypeID":34,"quantity":1}]})j",
        R"j({"_key":99,"materials":[{"materialTypeID":34,"quantity":1}]})j",
    });
    items = import_items(home, z);
    ASSERT_TRUE(items) << items.error().text;
    // The quantity 2.5 is not a whole number and is stored as 0; the material row itself stays.
    EXPECT_EQ(items->reprocess, (std::vector<MaterialRow>{{1, 34, 22000}, {1, 36, 0}}));
}

TEST(SdeImportItems, SchematicsAndTheirPins) {
    TempHome home;
    SdeZip z;
    // The first facility is unpublished and the second has neither flag nor group. Pin names must
    // be found all the same, so they cannot come from the kept item rows.
    z.lines("types.jsonl", {R"j({"_key":2469,"name":{"en":" Basic Industry Facility "},"published":false})j",
                            R"j({"_key":2470,"name":{"en":"Advanced Industry Facility"}})j"});
    // An entry counts as output unless isInput is true. Schematic 121 has two outputs, 2073
    // without the flag and 2074 with false, and the later one ends up in the row. Of its pins, 2.5
    // and the text "2470" are dropped and the whole numbers stay. Schematic 122 lacks a name, a
    // cycle time and an output, which gives an empty name and zeros. The line without a key gives
    // nothing.
    z.lines("planetSchematics.jsonl", {
        R"j({"_key":121,"cycleTime":1800,"name":{"en":"Bacteria"},"pins":[2469,2.5,"2470",2470],"types":[{"_key":2268,"isInput":true,"quantity":3000},{"_key":2073,"quantity":20},{"_key":2074,"isInput":false,"quantity":5}]})j",
        R"j({"_key":122,"types":[{"_key":1,"isInput":true,"quantity":1}],"pins":[2469]})j",
        R"j({"cycleTime":1,"name":{"en":"No Key"}})j",
    });
    auto items = import_items(home, z);
    ASSERT_TRUE(items) << items.error().text;
    EXPECT_EQ(items->pi_schematics,
              (std::vector<PiSchematicRow>{{121, "Bacteria", 1800, 2074, 5}, {122, "", 0, 0, 0}}));
    EXPECT_EQ(items->pi_inputs, (std::vector<MaterialRow>{{121, 2268, 3000}, {122, 1, 1}}));
    // Pins come out grouped by facility type rather than by schematic, so both rows for 2469 stand
    // before the one for 2470.
    EXPECT_EQ(items->pi_pins, (std::vector<PiPinRow>{{121, 2469, " Basic Industry Facility "},
                                                     {122, 2469, " Basic Industry Facility "},
                                                     {121, 2470, "Advanced Industry Facility"}}));
}

TEST(SdeImportItems, BlueprintActivities) {
    TempHome home;
    SdeZip z;
    // Blueprint 1 takes its first product, 10 times 2, and ignores product 11; its reaction yields
    // no row. In the second line blueprintTypeID 3 wins over key 2. Activities given as an array,
    // an id given as text and a line without activities yield no rows.
    z.lines("blueprints.jsonl", {
        R"j({"_key":1,"activities":{"manufacturing":{"time":600,"products":[{"typeID":10,"quantity":2},{"typeID":11,"quantity":1}],"materials":[{"typeID":34,"quantity":5},{"typeID":35}],"skills":[{"typeID":3380,"level":1}]},"research_time":{"time":100,"materials":[{"typeID":34,"quantity":1}]},"reaction":{"time":5}}})j",
        R"j({"_key":2,"blueprintTypeID":3,"activities":{"manufacturing":{"time":60,"products":[]},"copying":{"time":4.5,"products":[{"quantity":2}]}}})j",
        R"j({"_key":4,"activities":[{"manufacturing":{"time":1}}]})j",
        R"j({"blueprintTypeID":"5","activities":{"copying":{"time":1}}})j",
        R"j({"_key":6,"activities":{"invention":{"time":63900,"products":[{"typeID":11197,"quantity":0},{"typeID":11198,"quantity":3,"probability":0.34}],"materials":[{"typeID":20172,"quantity":2}],"skills":[{"typeID":3402,"level":1},"bad"]}}})j",
        R"j({"_key":7})j",
    });
    auto items = import_items(home, z);
    ASSERT_TRUE(items) << items.error().text;
    // An activity without products leaves product and quantity empty, as for research_time. A
    // product that is present but lacks its typeID gives 0 instead, as in the copying row, where
    // the time 4.5 also becomes 0.
    EXPECT_EQ(items->bp_activity, (std::vector<BpActivityRow>{{1, "manufacturing", 600, 10, 2},
                                                              {1, "research_time", 100, {}, {}},
                                                              {3, "manufacturing", 60, {}, {}},
                                                              {3, "copying", 0, 0, 2}}));
    // Materials are taken from manufacturing only: the one listed under research_time is absent.
    // Material 35 has no quantity and is kept with 0.
    EXPECT_EQ(items->bp_materials, (std::vector<MaterialRow>{{1, 34, 5}, {1, 35, 0}}));
    EXPECT_EQ(items->bp_skills, (std::vector<SkillRow>{{1, 3380, 1}}));
    // Invention gets one row per product, unlike the other activities, which keep the first. A
    // quantity of 0 is raised to 1, and a missing probability becomes 0.0.
    EXPECT_EQ(items->inv_activity,
              (std::vector<InvActivityRow>{{6, 11197, 1, 0.0, 63900}, {6, 11198, 3, 0.34, 63900}}));
    EXPECT_EQ(items->inv_materials, (std::vector<MaterialRow>{{6, 20172, 2}}));
    // A skill entry that is not an object is not skipped; it becomes a row with skill 0 and level
    // 0.
    EXPECT_EQ(items->inv_skills, (std::vector<SkillRow>{{6, 3402, 1}, {6, 0, 0}}));
}

TEST(SdeImportItems, DogmaAttributesEffectsAndBuffs) {
    TempHome home;
    SdeZip z;
    // Attribute 9 has values of the wrong type, which fall back to an empty name and 0.0. Its two
    // missing flags default to true, so the explicit false values of attribute 4 show that they
    // are really read.
    z.lines("dogmaAttributes.jsonl", {
        R"j({"_key":4,"name":"mass","defaultValue":0,"stackable":false,"highIsGood":false})j",
        R"j({"_key":9,"name":5,"defaultValue":"1"})j",
        R"j({"name":"no key"})j",
    });
    // Modifiers are stored as JSON text with their keys in alphabetical order, whatever the input
    // order, and 1.0 keeps its decimal. A missing modifierInfo becomes an empty array, but an
    // explicit null is stored as null. The category 1.0 is not a whole number and becomes 0.
    z.lines("dogmaEffects.jsonl", {
        R"j({"_key":10,"name":"targetAttack","effectCategoryID":2,"modifierInfo":[{"operation":6,"func":"ItemModifier","modifiedAttributeID":51,"domain":"shipID","value":1.0}]})j",
        R"j({"_key":11,"name":"noModifiers"})j",
        R"j({"_key":12,"modifierInfo":null,"effectCategoryID":1.0})j",
    });
    // The operation name is turned into a number, here PostPercent into 6 and PostMul into 4, and
    // buff 12 with PostDiv gets no row. Item modifiers come first in the output although buff 11
    // lists them last, and its attribute 2.5 becomes 0. The developer description is used only
    // when there is no English display name: buff 13 has one that is not text, so its name stays
    // empty, while buff 14 has only a German one and falls back.
    z.lines("dbuffCollections.jsonl", {
        R"j({"_key":10,"operationName":"PostPercent","aggregateMode":"Maximum","itemModifiers":[{"dogmaAttributeID":20}],"developerDescription":"dev text"})j",
        R"j({"_key":11,"operationName":"PostMul","aggregateMode":"Minimum","displayName":{"en":"Shown"},"locationGroupModifiers":[{"dogmaAttributeID":37,"groupID":25}],"locationRequiredSkillModifiers":[{"dogmaAttributeID":6,"skillID":3300}],"itemModifiers":[{"dogmaAttributeID":2.5}]})j",
        R"j({"_key":12,"operationName":"PostDiv","itemModifiers":[{"dogmaAttributeID":1}]})j",
        R"j({"_key":13,"operationName":"ModAdd","displayName":{"en":7},"developerDescription":"not taken"})j",
        R"j({"_key":14,"operationName":"PreAssignment","displayName":{"de":"x"},"developerDescription":"taken"})j",
    });
    auto items = import_items(home, z);
    ASSERT_TRUE(items) << items.error().text;
    EXPECT_EQ(items->dogma_attrs, (std::vector<DogmaAttrRow>{{4, "mass", 0.0, false, false}, {9, "", 0.0, true, true}}));
    EXPECT_EQ(items->dogma_effects,
              (std::vector<DogmaEffectRow>{
                  {10, "targetAttack", 2,
                   R"([{"domain":"shipID","func":"ItemModifier","modifiedAttributeID":51,"operation":6,"value":1.0}])"},
                  {11, "noModifiers", 0, "[]"},
                  {12, "", 0, "null"}}));
    EXPECT_EQ(items->dbuffs,
              (std::vector<DbuffRow>{
                  {10, "dev text", false,
                   R"([{"domain":"shipID","func":"ItemModifier","groupID":null,"modifiedAttributeID":20,"operation":6,"skillTypeID":null}])"},
                  {11, "Shown", true,
                   R"([{"domain":"shipID","func":"ItemModifier","groupID":null,"modifiedAttributeID":0,"operation":4,"skillTypeID":null},)"
                   R"({"domain":"shipID","func":"LocationGroupModifier","groupID":25,"modifiedAttributeID":37,"operation":4,"skillTypeID":null},)"
                   R"({"domain":"shipID","func":"LocationRequiredSkillModifier","groupID":null,"modifiedAttributeID":6,"operation":4,"skillTypeID":3300}])"},
                  {13, "", false, "[]"},
                  {14, "taken", false, "[]"}}));
}

TEST(SdeImportItems, StationsAndDungeons) {
    TempHome home;
    SdeZip z;
    // Service 14 sets the first of the two flags at the end of a station row and 15 the second.
    // The values 15.0 and "15" do not count, which is why station 1 has its second flag false. The
    // operation name may be localized or plain text.
    z.lines("stationOperations.jsonl", {
        R"j({"_key":26,"operationName":{"en":"Assembly Plant"},"services":[14,15.0,"15"]})j",
        R"j({"_key":27,"operationName":"Research Outpost","services":[15]})j",
        R"j({"_key":28,"operationName":""})j",
    });
    // A missing efficiency becomes 0.5 and a missing take 0.05. An owner that is not a number
    // becomes 0, and an unknown operation leaves the name empty and both flags false. The key 5.0
    // is not a whole number, so that station has no row.
    z.lines("npcStations.jsonl", {
        R"j({"_key":1,"operationID":26,"ownerID":1000035,"solarSystemID":30000142,"reprocessingEfficiency":0.6,"reprocessingStationsTake":1})j",
        R"j({"_key":2,"operationID":27,"ownerID":"x"})j",
        R"j({"_key":3,"operationID":999})j",
        R"j({"_key":4,"operationID":28})j",
        R"j({"_key":5.0,"operationID":26})j",
    });
    // Names are trimmed here, tab included. A name in plain text drops the dungeon, while an empty
    // English name keeps it.
    z.lines("dungeons.jsonl", {
        R"j({"_key":1,"name":{"en":"  Hideaway\t"},"archetypeID":5})j",
        R"j({"_key":2,"name":"plain"})j",
        R"j({"_key":3,"name":{"en":""},"archetypeID":"5"})j",
    });
    auto items = import_items(home, z);
    ASSERT_TRUE(items) << items.error().text;
    EXPECT_EQ(items->npc_stations, (std::vector<NpcStationRow>{
                                       {1, 30000142, 1000035, "Assembly Plant", 0.6, 1.0, true, false},
                                       {2, 0, 0, "Research Outpost", 0.5, 0.05, false, true},
                                       {3, 0, 0, "", 0.5, 0.05, false, false},
                                       {4, 0, 0, "", 0.5, 0.05, false, false}}));
    EXPECT_EQ(items->dungeons, (std::vector<DungeonRow>{{1, "Hideaway", 5}, {3, "", 0}}));
}

TEST(SdeImportItems, AMissingMemberOrALineThatIsNotJsonStopsTheImport) {
    TempHome home;
    // The members the item import reads itself. types.jsonl is left out because the helper reads
    // it before the import begins.
    const std::vector<std::string> members = {
        "categories.jsonl", "groups.jsonl", "planetSchematics.jsonl", "blueprints.jsonl",
        "dogmaAttributes.jsonl", "dogmaEffects.jsonl", "dungeons.jsonl", "dbuffCollections.jsonl",
        "typeMaterials.jsonl", "stationOperations.jsonl", "npcStations.jsonl"};
    for (const std::string& m : members) {
        // A default SdeZip has to bring all members, empty if need be, or another missing one
        // could be reported in place of m.
        auto missing = import_items(home, SdeZip().without(m));
        ASSERT_FALSE(missing) << m;
        EXPECT_EQ(missing.error().text, m + ": No such file");

        auto broken = import_items(home, SdeZip().lines(m, {"{}", "", "   ", "{\"_key\": 1,"}));
        ASSERT_FALSE(broken) << m;
        EXPECT_EQ(broken.error().text, m + ": line 4: incomplete JSON");
    }
    // The first member in reading order is the one reported.
    auto both = import_items(home, SdeZip().without("npcStations.jsonl").without("groups.jsonl"));
    ASSERT_FALSE(both);
    EXPECT_EQ(both.error().text, "groups.jsonl: No such file");
}

}  // namespace
}  // namespace vantrel::core

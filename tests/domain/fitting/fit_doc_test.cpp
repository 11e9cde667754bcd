/*
 * Takes fit documents from JSON text to Doc and back, and checks the defaults of a new document
 * and small helpers for slot kinds and item lists. Reading has two stages: the text is parsed,
 * then a reader for each record turns the value into a struct or an error that names the field.
 * Case tables pair each text with either the expected record or the exact error message, held in
 * one Want. Writing gives a single fixed form, which is compared as text and read again to show
 * that finite values survive the round trip.
 */
#include "domain/fitting/fit_doc.hpp"

#include "base/json_read.hpp"
#include "tests/support/read_cases.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace vantrel::domain {
namespace {

using test::expect_read;
using test::Want;

// The ends of the int64_t range, where adding to a stack has to stop.
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

// A record read from text by one of the value readers.
template <class R>
Result<R> read_with(const std::string& text, Result<R> (*reader)(const boost::json::value&)) {
    // The record stands alone here, so its errors start at its own name, as in "Aim.through",
    // without the "Doc.aim" that reading a whole document puts in front.
    return reader(TRY(read_fit_json(text)));
}

// Lets a case name only the fields it sets; the rest keep the defaults of Doc, which is also what
// the reader must give for absent fields.
Doc with(auto change) {
    Doc doc;
    change(doc);
    return doc;
}

// A record may be an object or an array of its fields in order. Absent fields take their defaults,
// but a field that is present with the wrong type fails the whole document, even when the value
// would convert, such as 587.0 or "587" for a ship.
TEST(FitDocRead, ReadsEveryFieldByKeyOrPositionAndRefusesTheWholeDocumentOnAnyBadField) {
    const Doc full = with([](Doc& d) {
        d.ship = 587;
        d.name = "Rifter PvP";
        d.racks[0] = {Fitted{2873, 2, 21857, {}}, std::nullopt};
        d.racks[2] = {Fitted{2048, 7, std::nullopt, {{20, 1.5}}}};
        d.drones = {Stack{2488, 5, true}};
        d.fighters = {Stack{40362, 9, false}};
        d.implants = {13219, 27070};
        d.boosters = {Drug{28674, {4164}}, Drug{28672, {}}};
        d.stance = 34317;
        d.cargo = {Stack{34, 1000, false}};
        d.pilot = "all5";
        d.aim = Aim{"own", 135, 3500.5, 7500, 40, 100, {0.5, 0.75, 1, 1}};
        d.scene = Scene{"shield", {{"web", 2}, {"x", 5}}, 30883, "angel"};
    });
    // Mixes both forms in one document: drones are written by key, but fighters and the second
    // booster by position. Flags left out, as for fighters and cargo, read as false, and null in a
    // rack is an empty slot.
    const std::string full_text =
        R"({"ship":587,"name":"Rifter PvP","racks":[[{"t":2873,"s":2,"c":21857},null],[],[{"t":2048,"s":7,"r":[[20,1.5]]}],[],[]],)"
        R"("drones":[{"t":2488,"n":5,"on":true}],"fighters":[[40362,9]],"implants":[13219,27070],)"
        R"("boosters":[{"t":28674,"sides":[4164]},[28672]],"stance":34317,"cargo":[{"t":34,"n":1000}],"pilot":"all5",)"
        R"("aim":{"kind":"own","signature":135,"speed":3500.5,"distance":7500.0,"radius":40,"across":100,"through":[0.5,0.75,1,1]},)"
        R"("scene":{"boosts":"shield","on_you":{"web":2,"x":5},"beacon":30883,"incoming":"angel"}})";
    // Positions follow the order ship, name, racks; everything after the end of the array keeps
    // its default.
    const Doc front = with([](Doc& d) {
        d.ship = 587;
        d.name = "x";
        d.racks[4] = {Fitted{30117, 1, std::nullopt, {}}};
    });
    // For the stance, null and an absent key mean the same. Most other fields have no such
    // reading: null for ship, name, drones or aim is an error.
    const Doc stance_less = with([](Doc& d) { d.ship = 587; });
    struct Case {
        std::string text;
        Want<Doc> want;
    };
    // Errors gather a prefix at each record they pass through, so a bad s in a slot reads
    // "Doc.racks: Fitted.s:". Arrays of fixed length have two messages: four racks are told the
    // length needed, six only that there are too many. A Doc has twelve fields, so a thirteenth
    // position is refused.
    const Case cases[] = {
        {"{}", Doc{}},
        {"[]", Doc{}},
        {full_text, full},
        {R"([587,"x",[[],[],[],[],[[30117,1]]]])", front},
        {R"({"ship":587,"stance":null})", stance_less},
        {R"({"ship":587})", stance_less},
        {R"({"ship":587,"Ship":1,"x":{"y":[1]},"aim":{"z":null},"scene":{"q":[]},"racks":[[{"t":1,"u":2}],[],[],[],[]]})",
         with([](Doc& d) {
             // Only ship and the slot's t are taken from this text. Keys that match no field are
             // skipped at each depth, "Ship" with a capital among them, and the slot's missing s
             // becomes 0.
             d.ship = 587;
             d.racks[0] = {Fitted{1, 0, std::nullopt, {}}};
         })},
        {"[0,\"\",[[],[],[],[],[]],[],[],[],[],null,[],\"\",{},{},0]", "invalid length 13, expected fewer elements in array"},
        {R"({"ship":587.0})", "Doc.ship: invalid type: floating point `587.0`, expected i64"},
        {R"({"ship":"587"})", "Doc.ship: invalid type: string \"587\", expected i64"},
        {R"({"ship":5e2})", "Doc.ship: invalid type: floating point `500.0`, expected i64"},
        {R"({"ship":null})", "Doc.ship: invalid type: null, expected i64"},
        {R"({"name":null})", "Doc.name: invalid type: null, expected a string"},
        {R"({"racks":[[],[],[],[]]})", "Doc.racks: invalid length 4, expected an array of length 5"},
        {R"({"racks":[[],[],[],[],[],[]]})", "Doc.racks: invalid length 6, expected fewer elements in array"},
        {R"({"racks":[[],{},[],[],[]]})", "Doc.racks: invalid type: map, expected a sequence"},
        {R"({"racks":[[],[],[{"t":1,"s":256}],[],[]]})", "Doc.racks: Fitted.s: invalid value: integer `256`, expected u8"},
        {R"({"drones":null})", "Doc.drones: invalid type: null, expected a sequence"},
        {R"({"cargo":[{"t":34,"n":1.5}]})", "Doc.cargo: Stack.n: invalid type: floating point `1.5`, expected i64"},
        {R"({"implants":[13219,null]})", "Doc.implants: invalid type: null, expected i64"},
        {R"({"boosters":[{"t":1,"sides":null}]})", "Doc.boosters: Drug.sides: invalid type: null, expected a sequence"},
        {R"({"stance":"34317"})", "Doc.stance: invalid type: string \"34317\", expected i64"},
        {R"({"pilot":90000001})", "Doc.pilot: invalid type: integer `90000001`, expected a string"},
        {R"({"aim":null})", "Doc.aim: invalid type: null, expected struct Aim"},
        {R"({"aim":{"through":[1,1,1]}})", "Doc.aim: Aim.through: invalid length 3, expected an array of length 4"},
        {R"({"scene":{"on_you":{"web":2.5}}})", "Doc.scene: Scene.on_you: invalid type: floating point `2.5`, expected u8"},
        {R"({"ship":1,"name":"a","name":"b"})", "duplicate field `name`"},
        {R"({"aim":{"speed":1,"speed":2}})", "duplicate field `speed`"},
        {"5", "invalid type: integer `5`, expected struct Doc"},
        {"null", "invalid type: null, expected struct Doc"},
        {"\"{}\"", "invalid type: string \"{}\", expected struct Doc"},
    };
    // Repeated keys are reported without a field path, even for speed inside aim.
    for (const Case& c : cases) expect_read(read_fit_doc(c.text), c.want, c.text);
}

TEST(FitDocRead, AParsedValueHasKeptTheLastOfARepeatedKey) {
    // The edit route's body was parsed leniently: the document reads the last name.
    const std::string text = R"({"ship":587,"name":"first","name":"second"})";
    auto parsed = parse_json(text);
    ASSERT_TRUE(parsed) << parsed.error().text;
    // By now the object holds just one name, so this reader has no way to notice the repetition.
    // Refusing it is possible only while reading the text itself, as the last check shows.
    auto doc = fit_doc_from_json(*parsed);
    ASSERT_TRUE(doc) << doc.error().text;
    EXPECT_EQ(doc->name, "second");
    EXPECT_EQ(read_fit_doc(text).error().text, "duplicate field `name`");
}

// The reader checks types and lengths, not ranges: a distance of -3 and shares of 2 and 10 pass.
// Whole numbers are accepted for measures, up to the largest uint64_t, which becomes the nearest
// double.
TEST(FitAim, ReadsMeasuresOfAnyNumberAndExactlyFourShares) {
    struct Case {
        std::string text;
        Want<Aim> want;
    };
    // Fields left out keep their defaults one by one: setting only signature and distance leaves
    // speed at 100, radius at 0 and across at 50. The order by position is kind, signature, speed,
    // distance, radius, across, through, so an eighth element is too many.
    const Case cases[] = {
        {"{}", Aim{}},
        {"[]", Aim{}},
        {R"({"kind":"eft","signature":40.5,"distance":-3,"through":[0,0.5,2,10]})",
         Aim{"eft", 40.5, 100, -3, 0, 50, {0, 0.5, 2, 10}}},
        {R"(["587",125,300])", Aim{"587", 125, 300, 20000, 0, 50, {1, 1, 1, 1}}},
        {R"({"speed":18446744073709551615})", Aim{"", 400, 18446744073709551615.0, 20000, 0, 50, {1, 1, 1, 1}}},
        {R"({"through":[1,1,1]})", "Aim.through: invalid length 3, expected an array of length 4"},
        {R"({"through":[0.5,0.5,0.5,0.5,0.5]})", "Aim.through: invalid length 5, expected fewer elements in array"},
        {R"({"through":{"em":1}})", "Aim.through: invalid type: map, expected an array of length 4"},
        {R"({"through":[1,1,"1",1]})", "Aim.through: invalid type: string \"1\", expected f64"},
        {R"({"distance":null})", "Aim.distance: invalid type: null, expected f64"},
        {R"({"kind":0})", "Aim.kind: invalid type: integer `0`, expected a string"},
        {R"(["own",1,2,3,4,5,[1,1,1,1],6])", "invalid length 8, expected fewer elements in array"},
        {"true", "invalid type: boolean `true`, expected struct Aim"},
    };
    for (const Case& c : cases) expect_read(read_with(c.text, aim_from_json), c.want, c.text);
}

// Any count from 0 to 255 is kept as read, including 0 for "td", which clamping would later
// remove. 300 and -1 are integers outside that range and fail as an invalid value, while 2.5 fails
// as an invalid type.
TEST(FitScene, ReadsEffectCountsAsBytesAndTheBeaconOrNone) {
    struct Case {
        std::string text;
        Want<Scene> want;
    };
    // Null stands for no beacon, but incoming has to be a string: no faction is written as an
    // empty one.
    const Case cases[] = {
        {"{}", Scene{}},
        {R"({"on_you":{"web":2}})", Scene{"", {{"web", 2}}, std::nullopt, ""}},
        // Unknown kinds stay until the document is brought within its limits.
        {R"({"on_you":{"web":3,"x":5,"td":0,"cap":255},"beacon":null})",
         Scene{"", {{"web", 3}, {"x", 5}, {"td", 0}, {"cap", 255}}, std::nullopt, ""}},
        {R"(["ship:1020304050",{},30883,"guristas"])", Scene{"ship:1020304050", {}, 30883, "guristas"}},
        {R"({"on_you":{"web":2.5}})", "Scene.on_you: invalid type: floating point `2.5`, expected u8"},
        {R"({"on_you":{"web":300}})", "Scene.on_you: invalid value: integer `300`, expected u8"},
        {R"({"on_you":{"web":-1}})", "Scene.on_you: invalid value: integer `-1`, expected u8"},
        {R"({"on_you":{"web":null}})", "Scene.on_you: invalid type: null, expected u8"},
        {R"({"on_you":[["web",2]]})", "Scene.on_you: invalid type: sequence, expected a map"},
        {R"({"beacon":1.0})", "Scene.beacon: invalid type: floating point `1.0`, expected i64"},
        {R"({"incoming":null})", "Scene.incoming: invalid type: null, expected a string"},
        {R"(["",{},null,"",1])", "invalid length 5, expected fewer elements in array"},
    };
    for (const Case& c : cases) expect_read(read_with(c.text, scene_from_json), c.want, c.text);
}

// The sides may be left out in either form and are then empty. A bare type number is not accepted
// in place of the record.
TEST(FitBooster, ReadsItsTypeAndChosenSideEffects) {
    struct Case {
        std::string text;
        Want<Drug> want;
    };
    const Case cases[] = {
        {R"({"t":28674,"sides":[4164,4165]})", Drug{28674, {4164, 4165}}},
        {"[28674]", Drug{28674, {}}},
        {"[28674,[4164]]", Drug{28674, {4164}}},
        {R"({"sides":[4164.0]})", "Drug.sides: invalid type: floating point `4164.0`, expected i64"},
        {"[1,[],2]", "invalid length 3, expected fewer elements in array"},
        {"28674", "invalid type: integer `28674`, expected struct Drug"},
    };
    for (const Case& c : cases) expect_read(read_with(c.text, drug_from_json), c.want, c.text);
}

// Keys come out in alphabetical order, not in the order of the fields, and on_you is sorted as
// well: "neut_h" comes before "web" although it was added second.
TEST(FitDocWrite, WritesEveryKeySortedAndCompactAndReadsBackTheSame) {
    Doc doc = new_fit_doc(587);
    doc.name = "Tackle";
    doc.racks[0] = {Fitted{2873, 2, 21857, {}}, std::nullopt, Fitted{2873, 1, std::nullopt, {{20, 1.25}}}};
    // A rack with one empty slot is written as [null] and not as [], so writing doesn't trim
    // racks.
    doc.racks[1] = {std::nullopt};
    doc.drones = {Stack{2488, 2, true}};
    doc.implants = {13219};
    doc.boosters = {Drug{28674, {4164}}};
    doc.scene.on_you = {{"web", 2}, {"neut_h", 1}};
    doc.scene.boosts = "skirmish";
    // Measures keep a decimal point even when whole, such as 50.0, while ids and counts have none.
    // A slot leaves out c and r when it has none, but the document always writes stance and
    // beacon, as null if unset.
    const std::string want =
        R"({"aim":{"across":50.0,"distance":20000.0,"kind":"","radius":0.0,"signature":400.0,"speed":100.0,"through":[1.0,1.0,1.0,1.0]},)"
        R"("boosters":[{"sides":[4164],"t":28674}],"cargo":[],"drones":[{"n":2,"on":true,"t":2488}],"fighters":[],"implants":[13219],)"
        R"("name":"Tackle","pilot":"all5","racks":[[{"c":21857,"s":2,"t":2873},null,{"r":[[20,1.25]],"s":1,"t":2873}],[null],[],[],[]],)"
        R"("scene":{"beacon":null,"boosts":"skirmish","incoming":"","on_you":{"neut_h":1,"web":2}},"ship":587,"stance":null})";
    EXPECT_EQ(write_fit_doc(doc), want);
    auto back = read_fit_doc(want);
    ASSERT_TRUE(back) << back.error().text;
    EXPECT_EQ(*back, doc);

    // The same document with both ids set: they now appear as plain numbers in the places where
    // null stood.
    doc.stance = 34317;
    doc.scene.beacon = 30883;
    const std::string with_ids = write_fit_doc(doc);
    EXPECT_NE(with_ids.find(R"("beacon":30883,)"), std::string::npos) << with_ids;
    EXPECT_TRUE(with_ids.ends_with(R"("ship":587,"stance":34317})")) << with_ids;
    EXPECT_EQ(read_fit_doc(with_ids), doc);
}

// JSON has no infinity or NaN, so the writer puts null in their place. A measure doesn't accept
// null, which means a document with such a value can be written but not read again.
TEST(FitDocWrite, AMeasureThatIsNotFiniteIsWrittenAsNullAndRefusedOnReading) {
    Doc doc = new_fit_doc(587);
    doc.aim.distance = std::numeric_limits<double>::infinity();
    const std::string text = write_fit_doc(doc);
    EXPECT_NE(text.find(R"("distance":null,)"), std::string::npos) << text;
    EXPECT_EQ(read_fit_doc(text).error().text, "Doc.aim: Aim.distance: invalid type: null, expected f64");
    // The value itself holds null, so a caller embedding it in an answer writes no number either.
    EXPECT_TRUE(serialize_fit_doc(doc).at("aim").at("distance").is_null());

    // Starts from a new document so that the infinite distance is gone and the error can only come
    // from the pair in the rack.
    doc = new_fit_doc(587);
    doc.racks[2] = {Fitted{2048, 1, std::nullopt, {{20, std::numeric_limits<double>::quiet_NaN()}}}};
    EXPECT_EQ(read_fit_doc(write_fit_doc(doc)).error().text, "Doc.racks: Fitted.r: invalid type: null, expected f64");
}

// Only the ship and the pilot word "all5" set a new document apart from Doc{}. Hull 0 is taken as
// it is.
TEST(FitDoc, ANewDocumentIsTheDefaultForItsHullWithEverySkillAtFive) {
    Doc want;
    want.ship = 24698;
    want.pilot = "all5";
    EXPECT_EQ(new_fit_doc(24698), want);
    EXPECT_EQ(new_fit_doc(0).ship, 0);
    const Aim aim = new_fit_doc(0).aim;
    // Spells out the numbers, because the comparison with a default Doc above would still pass if
    // a default changed.
    EXPECT_EQ(aim, (Aim{"", 400, 100, 20000, 0, 50, {1, 1, 1, 1}}));
    EXPECT_EQ(new_fit_doc(0).scene, Scene{});
}

// Kinds and racks count in opposite directions for the first three: low is kind 0 but rack 2, and
// high is kind 2 but rack 0. Kinds from 5 up have no rack and an empty word, so the caller has to
// handle nullopt before using the result as an index.
TEST(FitSlotKinds, MapEachKindToItsRackAndWord) {
    struct Case {
        uint8_t kind;
        std::optional<size_t> rack;
        std::string_view word;
    };
    const Case cases[] = {
        {0, 2, "low"}, {1, 1, "mid"}, {2, 0, "high"}, {3, 3, "rig"}, {4, 4, "subsystem"}, {5, std::nullopt, ""},
        {255, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rack_of_slot_kind(c.kind), c.rack) << int(c.kind);
        EXPECT_EQ(slot_kind_word(c.kind), c.word) << int(c.kind);
    }
    // The first argument is the number of slots and the second the slot kind, not the rack: 2
    // reads as high here, though rack 2 is the low one. With no slots at all, advice to replace a
    // module would make no sense, so the message differs.
    EXPECT_EQ(rack_full_message(3, 2), "No free high slot. Drop it on the module you want to replace.");
    EXPECT_EQ(rack_full_message(1, 0), "No free low slot. Drop it on the module you want to replace.");
    EXPECT_EQ(rack_full_message(0, 3), "This ship has no rig slots.");
    EXPECT_EQ(rack_full_message(0, 1), "This ship has no mid slots.");
}

// The on flag matters only when an entry is appended; one that grows keeps its own. Later entries
// of the same type are neither merged nor touched.
TEST(FitItems, AddingGrowsTheFirstEntryOfTheTypeOrAppendsAndNeverWraps) {
    struct Case {
        std::string label;
        std::vector<Stack> list;
        int64_t type, count;
        bool on;
        std::vector<Stack> want;
    };
    // A negative count is simply added, so 5 and -8 leave -3 and the entry stays in the list. Near
    // the ends of the range the sum stops at the limit: kMax - 1 plus 5 gives kMax. A plain signed
    // addition would overflow there, which is undefined behaviour in C++.
    const Case cases[] = {
        {"grows, keeping on", {{2488, 5, true}}, 2488, 3, false, {{2488, 8, true}}},
        {"appends", {{2488, 5, true}}, 2456, 1, true, {{2488, 5, true}, {2456, 1, true}}},
        {"empty list", {}, 34, 1000, false, {{34, 1000, false}}},
        {"first of two grows",
         {{34, 1, false}, {35, 2, false}, {34, 7, false}},
         34,
         10,
         true,
         {{34, 11, false}, {35, 2, false}, {34, 7, false}}},
        {"negative count", {{34, 5, false}}, 34, -8, false, {{34, -3, false}}},
        {"saturates high", {{34, kMax - 1, false}}, 34, 5, false, {{34, kMax, false}}},
        {"saturates low", {{34, kMin + 1, false}}, 34, -5, false, {{34, kMin, false}}},
        {"at the limit", {{34, kMax, false}}, 34, kMax, false, {{34, kMax, false}}},
    };
    for (const Case& c : cases) {
        // Works on a copy, since add_item_quantity changes the list it is given and the cases are
        // const.
        std::vector<Stack> list = c.list;
        add_item_quantity(list, c.type, c.count, c.on);
        EXPECT_EQ(list, c.want) << c.label;
    }
}

}  // namespace
}  // namespace vantrel::domain

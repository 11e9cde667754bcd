/*
 * Reads fit texts in two stages and checks what each keeps, cuts or refuses. import_fit_text turns
 * a text into an EngineFit with the unmatched names and the parsed text beside it;
 * fit_paste_import turns a text into an editor document and adds a note about unknown names. The
 * two differ in places, such as the starting state of some modules and how drones and fighters are
 * grouped, so a rule checked for one need not hold for the other. The last large test writes a
 * document out with fit_doc_to_eft and pastes it back, listing what the trip loses. Most tests
 * share the data set behind data().
 */
#include "domain/fitting/fit_import.hpp"

#include "domain/fitting/fit_doc_limits.hpp"
#include "tests/support/fit_text_fixture.hpp"
#include "tests/support/fitting_data_builder.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace vantrel::domain {
namespace {

using namespace vantrel::test;

const FittingData& data() {
    // The static pointer keeps the data alive for the whole run. Returning a reference taken from
    // a local pointer could leave it dangling once that pointer is gone.
    static const std::shared_ptr<const FittingData> d = fit_text_data();
    return *d;
}

// The engine fit holds one entry per drone rather than a count, so ten drones are ten equal
// entries.
std::vector<EngineDrone> drones(int64_t type, size_t n) { return std::vector<EngineDrone>(n, {type, true}); }

TEST(FitImport, TypeIdByNameIgnoresLetterCaseOnly) {
    // Capitals outside ASCII show that letter case is folded over Unicode; folding A to Z alone
    // would leave Ä and É unequal to ä and é.
    const auto accented = FittingDataBuilder().type(9, {.name = "Ärger Élan Box", .group = 1}).build();
    EXPECT_EQ(type_id_by_name(data(), "Hobgoblin II"), kDrone);
    EXPECT_EQ(type_id_by_name(data(), "HOBGOBLIN ii"), kDrone);
    EXPECT_EQ(type_id_by_name(data(), " Hobgoblin II"), std::nullopt);
    EXPECT_EQ(type_id_by_name(data(), "Hobgoblin"), std::nullopt);
    EXPECT_EQ(type_id_by_name(data(), ""), std::nullopt);
    EXPECT_EQ(type_id_by_name(*accented, "äRGER éLAN BOX"), 9);   // beyond A to Z
    // The first two escapes are a valid Ä, while the byte 0xFF can never occur in UTF-8. Such a
    // name must give no match rather than fail in the folding.
    EXPECT_EQ(type_id_by_name(*accented, "\xC3\x84rger \xFF"), std::nullopt);   // not UTF-8
}

TEST(FitImport, RefusalsOfTheTextAndAnUnknownShip) {
    // The ship's name is trimmed at both ends but keeps its inner blanks and its letter case in
    // the message. The last text has a valid header and exceeds the limit by just the 11 bytes of
    // that header, so length is what refuses it.
    const std::pair<std::string, std::string> cases[] = {
        {"", std::string(kPasteAFitText)},
        {"[Svipull, A]\nDamage Control II", "Unknown ship: Svipull"},
        {"[  svipul  x , A]", "Unknown ship: svipul  x"},
        {"[Rifter, A]" + std::string(kMaxFitTextBytes, ' '), std::string(kFitTooLongText)},
    };
    for (const auto& [text, want] : cases) {
        const auto got = import_fit_text(data(), text);
        // The text is shortened in the failure message because one case is longer than the whole
        // size limit.
        ASSERT_FALSE(got) << text.substr(0, 40);
        EXPECT_EQ(got.error().text, want);
    }
    // Any type will do as the hull, a module too.
    const auto odd = import_fit_text(data(), "[damage control ii]");
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->fit.ship, kDamageControl);
}

TEST(FitImport, SortsModuleLinesByWhatTheyName) {
    const std::string text =
        "[Svipul, A]\n"
        "Light Missile Launcher II, Scourge Light Missile\n"
        "Hobgoblin II\n"
        "Genolution Core Augmentation CA-1, Scourge Light Missile /offline\n"
        "Standard Blue Pill Booster\n"
        "Svipul Defense Mode\n"
        "Schadensbegrenzung II, Unknown Charge\n"
        "Salvager I, Navy Cap Booster 400\n"
        "Stasis Webifier II, Unknown Charge\n"
        "Scourge Light Missile\n"
        "Svipul Sharpshooter Mode";
    // Each line goes by the type it names. The implant line loses its charge and its /offline, the
    // drone line becomes one drone, and the charge named alone stays in the module list, online
    // and without a charge of its own.
    const auto got = import_fit_text(data(), text);
    // The streamed error is evaluated only when the assertion fails, so error() is not called on a
    // result that holds a fit.
    ASSERT_TRUE(got) << got.error().text;
    EngineFit want;
    want.ship = kTextHull;
    want.stance = kSharpshooterMode;   // the later stance line
    want.modules = {{kLauncher, 2, kMissile}, {kSalvager, 2, kCapCharge}, {kWeb, 2, {}}, {kMissile, 1, {}}};
    want.implants = {kImplant};
    want.boosters = {{kBooster, {}}};
    want.drones = drones(kDrone, 1);
    EXPECT_EQ(got->fit, want);
    // An unknown module's charge is not looked at; a module keeps its place
    // without its unknown charge.
    EXPECT_EQ(got->unmatched, (std::vector<std::string>{"Schadensbegrenzung II", "Unknown Charge"}));
    // The parsed text is handed back unchanged, with the names that were not found still in it.
    EXPECT_EQ(got->text, *eft_fit_parse(text));
}

TEST(FitImport, ModuleStatesFollowTheLineAndTheType) {
    const auto got = import_fit_text(data(),
                                     "[Rifter, A]\n"
                                     "Prototype Cloaking Device I\n"
                                     "Prototype Cloaking Device I /offline\n"
                                     "Stasis Webifier II\n"
                                     "Target Painter II\n"
                                     "Multispectrum Energized Membrane II\n"
                                     "Damage Control II /offline");
    ASSERT_TRUE(got) << got.error().text;
    // A cloak starts online though it can run; only an effect of category 1
    // makes a module start running.
    const std::vector<EngineModule> want = {{kCloak, 1, {}}, {kCloak, 0, {}}, {kWeb, 2, {}},
                                            {kPainter, 1, {}}, {kMembrane, 1, {}}, {kDamageControl, 0, {}}};
    EXPECT_EQ(got->fit.modules, want);
}

TEST(FitImport, DronesAndFightersStopAtTheirLimits) {
    struct Case {
        std::string label;
        std::string lines;
        std::vector<EngineDrone> drones;
        std::vector<EngineSquadron> fighters;
    };
    // 600 of the first kind leave room for 400 of the second, because the limit of 1,000 drones
    // runs over all lines together, in the order of the text.
    std::vector<EngineDrone> mixed = drones(kDrone, 600);
    const std::vector<EngineDrone> warriors = drones(kOtherDrone, 400);
    mixed.insert(mixed.end(), warriors.begin(), warriors.end());
    // 1,000 fighters: 111 squadrons of 9 and one of 1.
    std::vector<EngineSquadron> thousand(111, {kFighter, 9});
    thousand.push_back({kFighter, 1});
    // The fighter count is cut per line: each line of 1,000 yields 112 squadrons, so nine lines
    // would make 1,008.
    std::string nine_lines;
    std::vector<EngineSquadron> nine_thousand;
    for (int i = 0; i < 9; ++i) {
        nine_lines += "Firbolg I x1000\n";
        nine_thousand.insert(nine_thousand.end(), thousand.begin(), thousand.end());
    }
    // Squadrons have a limit of their own over all lines. Eight lines fill 896 places and the
    // ninth gets 104, all full squadrons, so its single leftover fighter is not reached.
    nine_thousand.resize(1000);
    // The lowest 64-bit number is included because it has no positive counterpart; negating it
    // would overflow. Like zero and other negative counts it must give nothing.
    const Case cases[] = {
        {"ten", "Hobgoblin II x10", drones(kDrone, 10), {}},
        {"1,200", "Hobgoblin II x1200", drones(kDrone, 1000), {}},
        {"module line first", "Hobgoblin II\nHobgoblin II x1000", drones(kDrone, 1000), {}},
        {"two kinds", "Hobgoblin II x600\nWarrior II x600", mixed, {}},
        {"none and below", "Hobgoblin II x0\nHobgoblin II x-5\nFirbolg I x0\nFirbolg I x-9223372036854775808", {}, {}},
        {"20 fighters", "Firbolg I x20", {}, {{kFighter, 9}, {kFighter, 9}, {kFighter, 2}}},
        {"1,500 fighters", "Firbolg I x1500", {}, thousand},
        {"1,000 squadrons in all", nine_lines, {}, nine_thousand},
    };
    for (const Case& c : cases) {
        const auto got = import_fit_text(data(), "[Rifter, A]\n" + c.lines);
        ASSERT_TRUE(got) << c.label << ": " << got.error().text;
        EXPECT_EQ(got->fit.drones, c.drones) << c.label;
        EXPECT_EQ(got->fit.fighters, c.fighters) << c.label;
    }
}

TEST(FitImport, SquadronSizeIsAtLeastOneAndSaturates) {
    struct Case {
        std::optional<double> size;
        std::vector<int64_t> squadrons;   // of "x3"
    };
    // The size is truncated and never falls below 1: 2.9 becomes 2, so three fighters split into 2
    // and 1. Converting NaN or 1e300 straight to an integer is undefined in C++, so both must be
    // dealt with before the cast; 1e300 ends up as a size that holds all three.
    const Case cases[] = {
        {std::nullopt, {1, 1, 1}},
        {0, {1, 1, 1}},
        {-3, {1, 1, 1}},
        {std::nan(""), {1, 1, 1}},
        {2.9, {2, 1}},
        {1e300, {3}},
    };
    for (const Case& c : cases) {
        FittingDataBuilder b;
        b.type(1, {.name = "Hull", .category = kShipCategory});
        b.type(2, {.name = "Fighter", .category = kFighterCategory});
        // Without a size the attribute is left out altogether, which is a different case from a
        // stored 0 though both give squadrons of one.
        if (c.size) b.type_attr(2, 2215, *c.size);
        const auto got = import_fit_text(*b.build(), "[Hull]\nFighter x3");
        ASSERT_TRUE(got);
        std::vector<int64_t> sizes;
        for (const EngineSquadron& s : got->fit.fighters) sizes.push_back(s.size);
        EXPECT_EQ(sizes, c.squadrons) << c.size.value_or(-1);
    }
}

TEST(FitImport, HullsFirstStanceWhenNoLineSetsOne) {
    // The default is looked up from the hull and applies when no line names a stance. The Rifter
    // has none, so its stance stays empty instead of being an error.
    const std::pair<std::string, std::optional<int64_t>> cases[] = {
        {"[Svipul, A]\nDamage Control II", kSharpshooterMode},
        {"[Svipul, A]\nSvipul Defense Mode", kDefenseMode},
        {"[Rifter, A]", std::nullopt},
        {"[Rifter, A]\nSvipul Defense Mode", kDefenseMode},   // a stance line is taken whatever the hull
    };
    for (const auto& [text, want] : cases) {
        const auto got = import_fit_text(data(), text);
        ASSERT_TRUE(got);
        EXPECT_EQ(got->fit.stance, want) << text;
    }
}

TEST(FitImport, MutatedValuesWithinTheirLimits) {
    const auto got = import_fit_text(data(),
                                     "[Rifter, A]\n"
                                     "Damage Control II [1]\n"
                                     "Multispectrum Energized Membrane II [2]\n"
                                     "Hobgoblin II [3]\n"
                                     "Unknown Module [4]\n"
                                     "Damage Control II [5]\n"
                                     "\n"
                                     "[1] x\n"
                                     "cpu 5, power 0.5, speed 3, CPU 6\n"
                                     "[2] y\n"
                                     "cpu 1000000, power -1000000, cpu 1000000.5\n"
                                     "[3] z\n"
                                     "cpu 5\n"
                                     "[4] w\n"
                                     "cpu 5\n"
                                     "[5] v\n"
                                     "cpu 110, power -0.5, cpu 100, power 0.1, cpu 0.99");
    ASSERT_TRUE(got) << got.error().text;
    // Damage Control II has cpu 10 and power 1 of its own, the membrane neither;
    // the drone and the unknown module are no modules, so their values go.
    const std::vector<RolledValue> want = {
        {0, kCpuAttr, 5},      {0, kPowerAttr, 0.5},  {1, kCpuAttr, 1000000}, {1, kPowerAttr, -1000000},
        {2, kCpuAttr, 100},    {2, kPowerAttr, 0.1},
    };
    EXPECT_EQ(got->fit.rolled, want);
    EXPECT_EQ(got->unmatched, std::vector<std::string>{"Unknown Module"});
}

TEST(FitImport, NoteListsUnknownNamesModuleLinesFirst) {
    // Starting with a note in the list shows that the import appends and does not clear what the
    // caller already holds.
    std::vector<std::string> notes = {"an earlier note"};
    const auto doc = fit_paste_import(fit_text_data(),
                                      "[Rifter, A]\n"
                                      "Zeta Paste x5\n"
                                      "Alpha Module, Beta Charge\n"
                                      "Salvager I, Gamma Charge\n"
                                      "Delta Drone x2\n"
                                      "Epsilon Module /offline",
                                      notes);
    ASSERT_TRUE(doc) << doc.error().text;
    // Zeta Paste comes first in the text but after the module names in the note. Beta Charge is
    // missing because the module it belongs to is unknown.
    EXPECT_EQ(notes, (std::vector<std::string>{
                         "an earlier note",
                         "Not recognised (left out): Alpha Module, Gamma Charge, Epsilon Module, Zeta Paste, Delta "
                         "Drone. Fits must be copied from an English client (EVE's language setting): names in other "
                         "languages aren't recognised.",
                     }));
    EXPECT_EQ(doc->racks[0], (Rack{Fitted{kSalvager, 2, {}, {}}}));

    notes.clear();
    // When everything is recognised no note is added, not even an empty one.
    ASSERT_TRUE(fit_paste_import(fit_text_data(), "[Rifter, A]\nSalvager I", notes));
    EXPECT_TRUE(notes.empty());
}

TEST(FitImport, PasteBuildsTheDocument) {
    std::vector<std::string> notes;
    const auto got = fit_paste_import(fit_text_data(),
                                      "[Svipul, Kite]\n"
                                      "Damage Control II [1]\n"
                                      "Prototype Cloaking Device I\n"
                                      "Target Painter II\n"
                                      "Stasis Webifier II /offline\n"
                                      "Light Missile Launcher II, Scourge Light Missile\n"
                                      "Scourge Light Missile\n"
                                      "Small Core Defense Field Extender I\n"
                                      "Loki Core - Dissolution Sequencer\n"
                                      "Hobgoblin II\n"
                                      "Genolution Core Augmentation CA-1\n"
                                      "Standard Blue Pill Booster\n"
                                      "\n"
                                      "[1] x\n"
                                      "cpu 5\n"
                                      "\n"
                                      "Hobgoblin II x4\n"
                                      "Warrior II x2\n"
                                      "Firbolg I x20\n"
                                      "Nanite Repair Paste x0\n"
                                      "Nanite Repair Paste x3000000000\n"
                                      "Scourge Light Missile x100\n"
                                      "Nanite Repair Paste x-4",
                                      notes);
    ASSERT_TRUE(got) << got.error().text;
    Doc want = new_fit_doc(kTextHull);
    want.name = "Kite";
    want.stance = kSharpshooterMode;
    // A module line naming a charge has no slot to go in and is left out
    // without a note; the painter can run, so it starts running here.
    want.racks[0] = {Fitted{kCloak, 1, {}, {}}, Fitted{kLauncher, 2, kMissile, {}}};
    want.racks[1] = {Fitted{kPainter, 2, {}, {}}, Fitted{kWeb, 0, {}, {}}};
    want.racks[2] = {Fitted{kDamageControl, 2, {}, {{kCpuAttr, 5}}}};
    want.racks[3] = {Fitted{kRig, 1, {}, {}}};
    want.racks[4] = {Fitted{kSubsystem, 1, {}, {}}};
    // The single drone from the module line and the x4 line join into one stack of 5. Fighters
    // stay one stack of 20 here and are not split into squadrons.
    want.drones = {{kDrone, 5, true}, {kOtherDrone, 2, true}};
    want.fighters = {{kFighter, 20, true}};
    want.implants = {kImplant};
    want.boosters = {{kBooster, {}}};
    // Cargo lines are not joined, so the same paste appears three times. Counts are held between 1
    // and 2147483647: x0 and x-4 become 1, and 3000000000 is cut to the upper end.
    want.cargo = {{kPaste, 1, false}, {kPaste, 2147483647, false}, {kMissile, 100, false}, {kPaste, 1, false}};
    EXPECT_EQ(*got, want);
    EXPECT_TRUE(notes.empty());
}

TEST(FitImport, PasteKeepsTheDocumentWithinItsLimits) {
    // Both 150s must stay above the limits for name length and list entries. If either limit were
    // raised past 150, the expected name or list would be longer than what the text supplies.
    std::string text = "[Rifter, " + std::string(150, 'n') + "]\n";
    for (int i = 0; i < 150; ++i) text += "Nanite Repair Paste x1\n";
    std::vector<std::string> notes;
    const auto got = fit_paste_import(fit_text_data(), text, notes);
    ASSERT_TRUE(got) << got.error().text;
    EXPECT_EQ(got->name, std::string(kMaxNameChars, 'n'));
    EXPECT_EQ(got->cargo, std::vector<Stack>(kMaxListEntries, {kPaste, 1, false}));
}

TEST(FitImport, WrittenTextReadsBackToTheSameFit) {
    Doc doc = new_fit_doc(kTextHull);
    // A comma and square brackets would break the header line. Each turns into a blank, giving
    // three in a row between the words, and the one from the closing bracket is trimmed off the
    // end.
    doc.name = "Kite, [PvP]";
    // States 3, 1 and 2 are mixed with 0 to show which survive. Offline is written out; the rest
    // come back as the type's starting state, so the launcher goes from 3 to 2 and the cloak from
    // 2 to 1.
    doc.racks[0] = {Fitted{kLauncher, 3, kMissile, {{kCpuAttr, 5}}}, std::nullopt, Fitted{kSalvager, 0, {}, {}},
                    Fitted{kCloak, 2, {}, {}}};
    doc.racks[1] = {std::nullopt, Fitted{kCapBooster, 1, kCapCharge, {}}, Fitted{kWeb, 2, {}, {}}};
    doc.racks[2] = {Fitted{kDamageControl, 1, {}, {{kCpuAttr, 5}}}, Fitted{kMembrane, 0, {}, {}}};
    doc.racks[3] = {Fitted{kRig, 1, {}, {}}};
    doc.racks[4] = {Fitted{kSubsystem, 1, {}, {}}};
    doc.drones = {{kDrone, 5, false}, {kOtherDrone, 3, true}};
    doc.fighters = {{kFighter, 20, false}};
    doc.implants = {kImplant};
    doc.boosters = {{kBooster, {2735}}};
    doc.stance = kDefenseMode;
    doc.cargo = {{kPaste, 100, false}, {kMissile, 2000, false}, {kPaste, 5, false}};
    doc.pilot = "90000001";

    std::vector<std::string> notes;
    // Both directions use the same data, so each written name finds its type again and no note is
    // expected.
    const auto back = fit_paste_import(fit_text_data(), fit_doc_to_eft(doc, data()), notes);
    ASSERT_TRUE(back) << back.error().text;
    EXPECT_TRUE(notes.empty());
    // What the text does not carry: the stance (the hull's first comes back),
    // empty slots, mutated values, side effects, the drones' and fighters' `on`,
    // states other than offline, and the pilot; the name comes back cleaned.
    Doc want = new_fit_doc(kTextHull);
    want.name = "Kite   PvP";
    want.racks[0] = {Fitted{kLauncher, 2, kMissile, {}}, Fitted{kSalvager, 0, {}, {}}, Fitted{kCloak, 1, {}, {}}};
    want.racks[1] = {Fitted{kCapBooster, 2, kCapCharge, {}}, Fitted{kWeb, 2, {}, {}}};
    want.racks[2] = {Fitted{kDamageControl, 2, {}, {}}, Fitted{kMembrane, 0, {}, {}}};
    want.racks[3] = doc.racks[3];
    want.racks[4] = doc.racks[4];
    want.drones = {{kDrone, 5, true}, {kOtherDrone, 3, true}};
    want.fighters = {{kFighter, 20, true}};
    want.implants = doc.implants;
    want.boosters = {{kBooster, {}}};
    want.stance = kSharpshooterMode;
    want.cargo = doc.cargo;
    EXPECT_EQ(*back, want);
}

TEST(FitImport, NotRecognisedNoteWordForWord) {
    const std::vector<std::string> names = {"Schadensbegrenzung II", "Dommages"};
    // The full sentence is repeated here so that a change of wording, separator or final stop
    // shows up as a failure. The names are joined by a comma and a blank in the order given.
    EXPECT_EQ(not_recognised_note(names),
              "Not recognised (left out): Schadensbegrenzung II, Dommages. Fits must be copied from an English client "
              "(EVE's language setting): names in other languages aren't recognised.");
}

}  // namespace
}  // namespace vantrel::domain

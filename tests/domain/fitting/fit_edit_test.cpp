/*
 * Checks that one edit operation either turns a fit document into exactly the expected one or
 * refuses with a fixed sentence and leaves it untouched. A small type database, built once and
 * shared by both tests, supplies the hulls, modules, charges and the rest, and a chained builder
 * writes the documents before and after an edit as single expressions. The first test sends a
 * table of cases through fit_doc_apply_op() and compares whole documents, so a change in an
 * unrelated field fails too. The second calls replace_module() directly and pins down the rules
 * for charge and state that the Put and Swap cases also show.
 */
#include "domain/fitting/fit_edit.hpp"

#include "domain/fitting/fit_doc_limits.hpp"
#include "tests/support/fitting_data_builder.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>

namespace vantrel::domain {
namespace {

using namespace vantrel::test;

// The fixture: a hull of 3 high, 2 mid, 2 low and 3 rig slots, and the parts
// every kind of edit tells apart.
constexpr int64_t kHull = 1000;
constexpr int64_t kBareHull = 1001;       // no slots at all
constexpr int64_t kLauncher = 2000;       // high; offline, online, running; takes the charges
constexpr int64_t kHeavyLauncher = 2001;  // high; can overheat too; takes the charges
constexpr int64_t kGun = 2002;            // high; passive, takes no charge
constexpr int64_t kPlate = 2100;          // low, passive
constexpr int64_t kShieldBooster = 2200;  // mid; can overheat
constexpr int64_t kCloak = 2201;          // mid; can run but starts online
constexpr int64_t kRig = 2300;
constexpr int64_t kOffensiveA = 2400;     // subsystem of slot 1: one more high slot
constexpr int64_t kOffensiveB = 2401;     // subsystem of slot 1: one more high slot
constexpr int64_t kDefensive = 2402;      // subsystem of slot 2
constexpr int64_t kChargeA = 3000;
constexpr int64_t kChargeB = 3001;
constexpr int64_t kOddCharge = 3002;      // a group nothing takes
constexpr int64_t kDrone = 4000;
constexpr int64_t kFighter = 4100;        // squadrons of 9
constexpr int64_t kImplantA = 5000;       // slot 1
constexpr int64_t kImplantB = 5001;       // slot 1
constexpr int64_t kImplantSlot2 = 5002;
constexpr int64_t kSlotlessImplant = 5003;
constexpr int64_t kBoosterA = 6000;       // slot 1, two side effects
constexpr int64_t kBoosterB = 6001;       // slot 1
constexpr int64_t kStance = 7000;
constexpr int64_t kCommodity = 8000;      // fits nowhere

// A type's list of these decides how high its state can go: kActive lets the launcher reach 2, and
// kOverload on top of it lets the shield booster go on to 3.
constexpr int64_t kActive = 9001, kOverload = 9002, kHighSlotBonus = 9003;
// Only kBoosterA lists these two, so Side with kSideA on a kBoosterB is refused, while Side with
// kSideB on a kBoosterA sets the mark.
constexpr int64_t kSideA = 2735, kSideB = 2736;

// Positions in Doc::racks, so the order is part of the document's shape. There are five racks,
// which makes 5 the first index out of range; Remove from rack 5 expects the same sentence as an
// empty slot.
constexpr size_t kHigh = 0, kMid = 1, kLow = 2, kRigs = 3, kSubsystems = 4;

const std::shared_ptr<const FittingData>& edit_data() {
    // The lambda runs on the first call only, and C++ makes that initialisation thread-safe. Every
    // caller gets the same const data, so no case can alter what a later one sees.
    static const std::shared_ptr<const FittingData> data = [] {
        FittingDataBuilder b;
        // kHighSlotBonus ties attribute 14 of the ship to attribute 1374 of the module that
        // carries the effect. With kOffensiveA fitted, the hull's 3 high slots become 3 + 1 = 4,
        // which is why a fourth launcher is accepted and Fill ends with four copies.
        b.attr(14).attr(1374);
        b.effect(kActive, 1).effect(kOverload, 5).effect(kHighSlotBonus, 0, {item_modifier("shipID", 14, 1374, 2)});
        // Attribute 14 holds the 3 high slots and 1137 the 3 rig slots. The cases count on these
        // numbers: a fourth launcher finds no free slot, and a rig may move to position 2 but not
        // to 3.
        b.type(kHull, {.name = "Hull", .group = 25, .category = kShipCategory,
                       .attrs = {{14, 3}, {13, 2}, {12, 2}, {1137, 3}, {1367, 4}}});
        // Without slot attributes the counts are zero, so a rig is refused because the ship has no
        // such slots, which is a different sentence from the one for a full rack.
        b.type(kBareHull, {.name = "Bare hull", .group = 25, .category = kShipCategory});
        // What lets a module take a charge: 384 is the group of kChargeA and kChargeB, and the
        // pair {128, 2} stands on both of them as well. kOddCharge is in group 999, so neither
        // launcher takes it, and kGun names no charge group at all.
        const std::vector<std::pair<int64_t, double>> takes_charges = {{604, 384}, {128, 2}, {38, 1}};
        // One effect in the list tells the rack: 12 for high, 13 for mid, 11 for low, 2663 for
        // rigs and 3772 for subsystems. kCommodity has none of these and is refused.
        b.type(kLauncher, {.group = 507, .category = kModuleCategory, .attrs = takes_charges, .effects = {12, kActive}});
        b.type(kHeavyLauncher, {.group = 507, .category = kModuleCategory, .attrs = takes_charges,
                                .effects = {12, kActive, kOverload}});
        b.type(kGun, {.group = 55, .category = kModuleCategory, .attrs = {{50, 1}}, .effects = {12}});
        b.type(kPlate, {.group = 329, .category = kModuleCategory, .attrs = {{50, 1}}, .effects = {11}});
        b.type(kShieldBooster, {.group = 40, .category = kModuleCategory, .attrs = {{50, 1}},
                                .effects = {13, kActive, kOverload}});
        // Lists kActive, so state 2 is possible, yet a Put starts it at 1. The lack of kOverload
        // doesn't explain that, since kLauncher lacks it too and starts at 2; keep the group when
        // changing this type.
        b.type(kCloak, {.group = 330, .category = kModuleCategory, .attrs = {{50, 1}}, .effects = {13, kActive}});
        b.type(kRig, {.group = 773, .category = kModuleCategory, .effects = {2663}});
        // Attribute 1366 is the subsystem's slot: 1 here and on kOffensiveB, 2 on kDefensive.
        // Putting B therefore throws A out and leaves the defensive one; the gaps close and B goes
        // last, giving {kDefensive, kOffensiveB}.
        b.type(kOffensiveA, {.group = 956, .category = kSubsystemCategory, .attrs = {{1366, 1}, {1374, 1}},
                             .effects = {3772, kHighSlotBonus}});
        b.type(kOffensiveB, {.group = 956, .category = kSubsystemCategory, .attrs = {{1366, 1}, {1374, 1}},
                             .effects = {3772, kHighSlotBonus}});
        b.type(kDefensive, {.group = 954, .category = kSubsystemCategory, .attrs = {{1366, 2}}, .effects = {3772}});
        b.type(kChargeA, {.group = 384, .category = kChargeCategory, .attrs = {{128, 2}, {161, 0.05}}});
        b.type(kChargeB, {.group = 384, .category = kChargeCategory, .attrs = {{128, 2}, {161, 0.05}}});
        b.type(kOddCharge, {.group = 999, .category = kChargeCategory, .attrs = {{161, 0.05}}});
        b.type(kDrone, {.group = 100, .category = kDroneCategory});
        // Attribute 2215 is the squadron size, and a Put adds a whole squadron: 9 at first, then 9
        // + 9 = 18. Drones carry no such number; they come as five and then grow by one.
        b.type(kFighter, {.group = 4777, .category = kFighterCategory, .attrs = {{2215, 9}}});
        // Attribute 331 is the implant's slot. A and B share slot 1, so putting one replaces the
        // other, and the resulting list is sorted by this number.
        b.type(kImplantA, {.group = 300, .category = kImplantCategory, .attrs = {{331, 1}}});
        b.type(kImplantB, {.group = 300, .category = kImplantCategory, .attrs = {{331, 1}}});
        b.type(kImplantSlot2, {.group = 300, .category = kImplantCategory, .attrs = {{331, 2}}});
        // With no slot number it replaces nothing and sorts ahead of slot 1.
        b.type(kSlotlessImplant, {.group = 300, .category = kImplantCategory});
        // Same category as the implants, but the slot sits in attribute 1087 and the entry goes to
        // the boosters list, where it also carries its marked side effects. Replacing a booster
        // drops those marks with it.
        b.type(kBoosterA, {.group = 303, .category = kImplantCategory, .attrs = {{1087, 1}}, .effects = {kSideA, kSideB}});
        b.type(kBoosterB, {.group = 303, .category = kImplantCategory, .attrs = {{1087, 1}}});
        // In the module category but without a rack effect: a Put sets Doc::stance and leaves the
        // racks alone.
        b.type(kStance, {.group = 1306, .category = kModuleCategory});
        b.type(kCommodity, {.group = 18, .category = 4});
        return b.build();
    }();
    return data;
}

// s is the state: 0 offline, 1 online, 2 running, 3 overheated. c is the loaded charge, and r
// holds pairs of id and value that belong to this one module: Fill copies them, Move carries them
// along, and a change of type drops them.
Slot module(int64_t t, uint8_t s, std::optional<int64_t> c = std::nullopt,
            std::vector<std::pair<int64_t, double>> r = {}) {
    return Fitted{t, s, c, std::move(r)};
}
// An empty slot still takes up its position, so a gap in the middle keeps the later modules where
// they are. At the end of a rack it means nothing, and Look trims it.
const Slot kNone = std::nullopt;

// A document on the fixture's hull, built field by field.
struct D {
    Doc doc = new_fit_doc(kHull);
    D& ship(int64_t t) { doc.ship = t; return *this; }
    // Stores the rack as given, with no check against the hull. The Move case with four mid
    // entries on a hull of 2 mid slots relies on that: position 2 exists in the rack, so the move
    // there is accepted.
    D& rack(size_t r, Rack slots) { doc.racks[r] = std::move(slots); return *this; }
    D& drones(std::vector<Stack> s) { doc.drones = std::move(s); return *this; }
    D& fighters(std::vector<Stack> s) { doc.fighters = std::move(s); return *this; }
    D& cargo(std::vector<Stack> s) { doc.cargo = std::move(s); return *this; }
    D& implants(std::vector<int64_t> i) { doc.implants = std::move(i); return *this; }
    D& boosters(std::vector<Drug> b) { doc.boosters = std::move(b); return *this; }
    D& stance(int64_t t) { doc.stance = t; return *this; }
    D& name(std::string n) { doc.name = std::move(n); return *this; }
    D& pilot(std::string p) { doc.pilot = std::move(p); return *this; }
    // The setters return a reference to the same temporary, which dies at the end of the full
    // expression. This conversion copies the document out before that, so a chain can fill a Doc
    // or the variant in Case; keeping the chain itself by reference would dangle.
    operator Doc() const { return doc; }
};

// Without rack and pos the edit finds the place itself. With both it's a drop on that slot, which
// replaces the module there only if the new one belongs in that rack: a plate dropped on high slot
// 0 goes to the first free low slot instead.
Op put(int64_t t, std::optional<uint64_t> rack = std::nullopt, std::optional<uint64_t> pos = std::nullopt) {
    return Op{Op::Put{t, rack, pos}};
}

// Gives n stacks of distinct types, from kDrone upwards. The first is kDrone itself, so the case
// with a hundred kinds expects a refusal even though the drone put is already in the list. With n
// above 100 the ids would run into kFighter.
std::vector<Stack> kinds_of_drone(size_t n) {
    std::vector<Stack> out;
    for (size_t i = 0; i < n; ++i) out.push_back({kDrone + static_cast<int64_t>(i), 1, true});
    return out;
}

// Makes the refusal sentences real std::string values, so they select the string alternative of
// Case::want by exact type.
std::string text(std::string_view sentence) { return std::string(sentence); }

// A document a player may have sent: with scene, aim and cargo the edits keep.
Doc full_doc() {
    Doc doc = D()
                  .name("Brawler")
                  .pilot("90000001")
                  .rack(kHigh, {module(kLauncher, 2, kChargeA, {{64, 1.1}})})
                  .rack(kLow, {module(kPlate, 1)})
                  .drones({{kDrone, 5, true}})
                  .cargo({{kChargeA, 1000, false}})
                  .implants({kImplantA})
                  .boosters({{kBoosterA, {kSideA}}})
                  .stance(kStance);
    // Aim and scene are filled in by hand because the builder has no setters for them. They are
    // here so that the Hull cases can tell keeping them from resetting them; the beacon is no type
    // edit_data() adds, and it's still expected to stay as it is.
    doc.aim.kind = "own";
    doc.aim.distance = 5000;
    doc.scene.incoming = "guristas";
    doc.scene.on_you = {{"web", 2}};
    doc.scene.beacon = 30844;
    return doc;
}

// Builds the result of a Hull edit from the other direction: a new document for the ship, with
// just three fields copied over. Name, racks, drones, cargo, implants, boosters and stance thus
// come from new_fit_doc(), even when the ship is the one the fit already had.
Doc tidy_hull_of(const Doc& before, int64_t ship) {
    Doc want = new_fit_doc(ship);
    want.pilot = before.pilot;
    want.aim = before.aim;
    want.scene = before.scene;
    return want;
}

TEST(FitEdit, AppliesEachKindOfEditWholeOrNotAtAll) {
    const Slot L = module(kLauncher, 2);
    // 120 characters, 20 more than a tidied name keeps. Look is expected to cut it to 100, while a
    // refused edit must leave all 120.
    const std::string long_name(120, 'x');
    const Doc full = full_doc();

    // Numbers out of range are treated differently by edit. Count clamps to 1..2147483647, so -2
    // gives 1 and 3000000000 gives the maximum. A position past a list's end is refused. A Put
    // aimed past the rack's end falls back to the first free slot.
    struct Case {
        std::string label;
        // May hold what no edit would produce, such as a stored state of 7. State reads that as
        // offline and steps to 1; TurnOff counts it as running and sets it to 1 as well.
        Doc before;
        // The flags are positional: State takes rack, position, all alike, backwards; Swap takes
        // from, to, all, count. With all set, the count is ignored, so `true, 1` changes all three
        // launchers, and a count of 0 still changes one.
        Op op;
        // A Doc means the edit is accepted with exactly this result; a string means it's refused
        // with this sentence.
        std::variant<Doc, std::string> want;
    };
    // A charge put without a target loads only the takers that are empty, and replaces the charge
    // in all of them when none is. Dropped on a launcher, it goes to those of the same type with
    // the same load: from {A, empty, heavy with A, A}, aimed at position 3, only positions 0 and 3
    // change. State with all set gives the like modules in the rack the picked one's next state,
    // not each its own: launchers at 0 and 2 both end at 1. Side removes one mark at a time, so
    // {A, B, A} becomes {B, A}.
    const Case cases[] = {
        // put of a module
        {"put into an empty rack", D(), put(kLauncher), D().rack(kHigh, {L})},
        {"put fills the second high slot", D().rack(kHigh, {L}), put(kLauncher), D().rack(kHigh, {L, L})},
        {"put fills the third high slot", D().rack(kHigh, {L, L}), put(kLauncher), D().rack(kHigh, {L, L, L})},
        {"put on a full rack", D().rack(kHigh, {L, L, L}), put(kLauncher),
         text("No free high slot. Drop it on the module you want to replace.")},
        {"put into a gap", D().rack(kHigh, {L, kNone, L}), put(kGun), D().rack(kHigh, {L, module(kGun, 1), L})},
        {"put on a hull without rig slots", D().ship(kBareHull), put(kRig), text("This ship has no rig slots.")},
        {"put replaces the module it was dropped on, its charge taken and its state kept",
         D().rack(kHigh, {L, module(kLauncher, 0, kChargeA, {{64, 1.1}})}), put(kHeavyLauncher, kHigh, 1),
         D().rack(kHigh, {L, module(kHeavyLauncher, 0, kChargeA)})},
        {"put replaces a module whose charge and state the new one doesn't take",
         D().rack(kHigh, {module(kHeavyLauncher, 3, kChargeA, {{64, 1.1}})}), put(kGun, kHigh, 0),
         D().rack(kHigh, {module(kGun, 1)})},
        {"put on a slot past the rack's end takes the first free one", D().rack(kHigh, {L}), put(kGun, kHigh, 7),
         D().rack(kHigh, {L, module(kGun, 1)})},
        {"put of a low module dropped on a high slot", D().rack(kHigh, {L}).rack(kLow, {module(kPlate, 0)}),
         put(kPlate, kHigh, 0), D().rack(kHigh, {L}).rack(kLow, {module(kPlate, 0), module(kPlate, 1)})},
        {"put of a module that can overheat starts running", D(), put(kShieldBooster),
         D().rack(kMid, {module(kShieldBooster, 2)})},
        {"put of a cloak starts online", D(), put(kCloak), D().rack(kMid, {module(kCloak, 1)})},
        {"put of a rig", D(), put(kRig), D().rack(kRigs, {module(kRig, 1)})},
        {"put of a subsystem replaces its slot's and closes the gaps",
         D().rack(kSubsystems, {module(kOffensiveA, 1), kNone, module(kDefensive, 1)}), put(kOffensiveB),
         D().rack(kSubsystems, {module(kDefensive, 1), module(kOffensiveB, 1)})},
        {"put counts the high slot a subsystem adds", D().rack(kHigh, {L, L, L}).rack(kSubsystems, {module(kOffensiveA, 1)}),
         put(kLauncher), D().rack(kHigh, {L, L, L, L}).rack(kSubsystems, {module(kOffensiveA, 1)})},
        {"put of something no rack takes", D(), put(kCommodity), text("That isn't something you fit to a ship.")},
        {"put of a type the data doesn't know", D(), put(424242), text("That isn't something you fit to a ship.")},

        // put of a charge
        {"a charge goes to the launcher that has none",
         D().rack(kHigh, {module(kLauncher, 2, kChargeA), module(kLauncher, 2, kChargeA), L}), put(kChargeB),
         D().rack(kHigh, {module(kLauncher, 2, kChargeA), module(kLauncher, 2, kChargeA), module(kLauncher, 2, kChargeB)})},
        {"a charge replaces every charge when all are loaded",
         D().rack(kHigh, {module(kLauncher, 2, kChargeA), module(kHeavyLauncher, 2, kChargeA), module(kLauncher, 2, kChargeB)}),
         put(kChargeB),
         D().rack(kHigh, {module(kLauncher, 2, kChargeB), module(kHeavyLauncher, 2, kChargeB), module(kLauncher, 2, kChargeB)})},
        {"a charge on a launcher goes to the like launchers loaded alike",
         D().rack(kHigh, {module(kLauncher, 2, kChargeA), L, module(kHeavyLauncher, 2, kChargeA), module(kLauncher, 2, kChargeA)}),
         put(kChargeB, kHigh, 3),
         D().rack(kHigh, {module(kLauncher, 2, kChargeB), L, module(kHeavyLauncher, 2, kChargeA), module(kLauncher, 2, kChargeB)})},
        {"a charge on an empty launcher goes to the empty like ones",
         D().rack(kHigh, {module(kLauncher, 2, kChargeA), L, L}), put(kChargeB, kHigh, 2),
         D().rack(kHigh, {module(kLauncher, 2, kChargeA), module(kLauncher, 2, kChargeB), module(kLauncher, 2, kChargeB)})},
        {"a charge dropped on an empty slot loads everywhere", D().rack(kHigh, {kNone, L}), put(kChargeA, kHigh, 0),
         D().rack(kHigh, {kNone, module(kLauncher, 2, kChargeA)})},
        {"a charge on a module that doesn't take it", D().rack(kHigh, {L, module(kGun, 1)}), put(kChargeA, kHigh, 1),
         text("That charge doesn't go in this module.")},
        {"a charge nothing takes", D().rack(kHigh, {L}), put(kOddCharge), text("Nothing in this fit takes that charge.")},

        // put of drones, fighters, implants, boosters and a ship mode
        {"a new drone comes as five", D(), put(kDrone), D().drones({{kDrone, 5, true}})},
        {"a drone once more adds one, its flag kept", D().drones({{kDrone, 5, false}}), put(kDrone),
         D().drones({{kDrone, 6, false}})},
        {"a hundred kinds of drone", D().drones(kinds_of_drone(100)), put(kDrone), text("That's enough kinds of drone.")},
        {"a new fighter comes as a squadron", D(), put(kFighter), D().fighters({{kFighter, 9, true}})},
        {"a fighter once more adds a squadron", D().fighters({{kFighter, 9, true}}), put(kFighter),
         D().fighters({{kFighter, 18, true}})},
        {"a hundred kinds of fighter", D().fighters(std::vector<Stack>(100, Stack{kFighter, 1, true})), put(kFighter),
         text("That's enough kinds of fighter.")},
        {"an implant replaces the one in its slot, sorted by slot", D().implants({kImplantA, kImplantSlot2}),
         put(kImplantB), D().implants({kImplantB, kImplantSlot2})},
        {"an implant without a slot sorts first", D().implants({kImplantA, kImplantSlot2}), put(kSlotlessImplant),
         D().implants({kSlotlessImplant, kImplantA, kImplantSlot2})},
        {"a booster replaces the one in its slot, sides and all", D().boosters({{kBoosterA, {kSideA}}}),
         put(kBoosterB), D().boosters({{kBoosterB, {}}})},
        {"a ship mode", D(), put(kStance), D().stance(kStance)},

        // move
        {"move past the rack's end extends it", D().rack(kRigs, {module(kRig, 1)}), Op{Op::Move{kRigs, 0, 2}},
         D().rack(kRigs, {kNone, kNone, module(kRig, 1)})},
        {"move past the slots", D().rack(kRigs, {module(kRig, 1)}), Op{Op::Move{kRigs, 0, 3}},
         text("The ship has no such slot.")},
        {"move exchanges two slots", D().rack(kHigh, {module(kLauncher, 0, kChargeA, {{64, 2}}), kNone, module(kGun, 1)}),
         Op{Op::Move{kHigh, 0, 2}}, D().rack(kHigh, {module(kGun, 1), kNone, module(kLauncher, 0, kChargeA, {{64, 2}})})},
        {"move to a slot the rack has beyond the slot count", D().rack(kMid, {module(kCloak, 1), kNone, kNone, module(kCloak, 0)}),
         Op{Op::Move{kMid, 0, 2}}, D().rack(kMid, {kNone, kNone, module(kCloak, 1), module(kCloak, 0)})},
        {"move of an empty slot", D().rack(kHigh, {kNone, L}), Op{Op::Move{kHigh, 0, 1}}, text("That slot is empty.")},

        // remove, unload
        {"remove leaves a gap", D().rack(kHigh, {module(kLauncher, 2, kChargeA, {{64, 2}}), L}), Op{Op::Remove{kHigh, 0}},
         D().rack(kHigh, {kNone, L})},
        {"remove of the last module takes the empty slots before it", D().rack(kHigh, {L, kNone, L}),
         Op{Op::Remove{kHigh, 2}}, D().rack(kHigh, {L})},
        {"remove from rack 5", D().rack(kHigh, {L}), Op{Op::Remove{5, 0}}, text("That slot is empty.")},
        {"remove past the rack's end", D().rack(kHigh, {L}), Op{Op::Remove{kHigh, 1}}, text("That slot is empty.")},
        {"unload", D().rack(kHigh, {module(kLauncher, 2, kChargeA), module(kLauncher, 2, kChargeA)}),
         Op{Op::Unload{kHigh, 1}}, D().rack(kHigh, {module(kLauncher, 2, kChargeA), L})},
        {"unload of an empty launcher", D().rack(kHigh, {L}), Op{Op::Unload{kHigh, 0}}, D().rack(kHigh, {L})},

        // state
        {"state: offline to online", D().rack(kHigh, {module(kLauncher, 0)}), Op{Op::State{kHigh, 0}},
         D().rack(kHigh, {module(kLauncher, 1)})},
        {"state: online to running", D().rack(kHigh, {module(kLauncher, 1)}), Op{Op::State{kHigh, 0}},
         D().rack(kHigh, {module(kLauncher, 2)})},
        {"state: running to offline", D().rack(kHigh, {module(kLauncher, 2)}), Op{Op::State{kHigh, 0}},
         D().rack(kHigh, {module(kLauncher, 0)})},
        {"state back: offline to running", D().rack(kHigh, {module(kLauncher, 0)}), Op{Op::State{kHigh, 0, false, true}},
         D().rack(kHigh, {module(kLauncher, 2)})},
        {"state back: running to online", D().rack(kHigh, {module(kLauncher, 2)}), Op{Op::State{kHigh, 0, false, true}},
         D().rack(kHigh, {module(kLauncher, 1)})},
        {"state: running to overheated", D().rack(kMid, {module(kShieldBooster, 2)}), Op{Op::State{kMid, 0}},
         D().rack(kMid, {module(kShieldBooster, 3)})},
        {"state: a stored 7 counts as offline", D().rack(kHigh, {module(kLauncher, 7)}), Op{Op::State{kHigh, 0}},
         D().rack(kHigh, {module(kLauncher, 1)})},
        {"state of all like modules in the rack",
         D().rack(kHigh, {module(kLauncher, 0), module(kHeavyLauncher, 0), module(kLauncher, 2)})
             .rack(kMid, {module(kLauncher, 0)}),
         Op{Op::State{kHigh, 0, true}},
         D().rack(kHigh, {module(kLauncher, 1), module(kHeavyLauncher, 0), module(kLauncher, 1)})
             .rack(kMid, {module(kLauncher, 0)})},
        {"state of an empty slot", D().rack(kHigh, {kNone, L}), Op{Op::State{kHigh, 0}}, text("That slot is empty.")},

        // fill
        {"fill puts copies into the empty and the missing slots",
         D().rack(kHigh, {module(kLauncher, 1, kChargeA, {{64, 2}}), kNone, kNone}).rack(kSubsystems, {module(kOffensiveA, 1)}),
         Op{Op::Fill{kHigh, 0}},
         D().rack(kHigh, Rack(4, module(kLauncher, 1, kChargeA, {{64, 2}}))).rack(kSubsystems, {module(kOffensiveA, 1)})},
        {"fill of a full rack", D().rack(kHigh, {L, module(kGun, 1), L}), Op{Op::Fill{kHigh, 1}},
         D().rack(kHigh, {L, module(kGun, 1), L})},
        {"fill from an empty slot", D().rack(kHigh, {kNone}), Op{Op::Fill{kHigh, 0}}, text("That slot is empty.")},

        // swap, turn_off
        {"swap with count 0 changes one module",
         D().rack(kHigh, {module(kLauncher, 2, kChargeA, {{64, 2}}), L}).rack(kMid, {module(kLauncher, 2)}),
         Op{Op::Swap{kLauncher, kHeavyLauncher}},
         D().rack(kHigh, {module(kHeavyLauncher, 2, kChargeA), L}).rack(kMid, {module(kLauncher, 2)})},
        {"swap of two", D().rack(kHigh, {L, L, L}), Op{Op::Swap{kLauncher, kGun, false, 2}},
         D().rack(kHigh, {module(kGun, 1), module(kGun, 1), L})},
        {"swap of all in every rack", D().rack(kHigh, {L, kNone, module(kLauncher, 3)}).rack(kMid, {module(kLauncher, 0, kChargeA)}),
         Op{Op::Swap{kLauncher, kHeavyLauncher, true, 1}},
         D().rack(kHigh, {module(kHeavyLauncher, 2), kNone, module(kHeavyLauncher, 3)})
             .rack(kMid, {module(kHeavyLauncher, 0, kChargeA)})},
        {"swap of a module the fit doesn't have", D().rack(kHigh, {L}), Op{Op::Swap{kGun, kLauncher}},
         text("That module isn't in the fit any more.")},
        {"turn_off sets what runs online",
         D().rack(kMid, {module(kShieldBooster, 3), module(kShieldBooster, 2), module(kShieldBooster, 0),
                         module(kShieldBooster, 1), module(kShieldBooster, 7), module(kCloak, 2)}),
         Op{Op::TurnOff{kShieldBooster}},
         D().rack(kMid, {module(kShieldBooster, 1), module(kShieldBooster, 1), module(kShieldBooster, 0),
                         module(kShieldBooster, 1), module(kShieldBooster, 1), module(kCloak, 2)})},
        {"turn_off of a type the fit doesn't have", D().rack(kHigh, {L}), Op{Op::TurnOff{kGun}}, D().rack(kHigh, {L})},

        // drop, count, launch, side
        {"drop of an implant", D().implants({kImplantA, kImplantSlot2}), Op{Op::Drop{"implants", 1}},
         D().implants({kImplantA})},
        {"drop of a booster", D().boosters({{kBoosterA, {kSideA}}, {kBoosterB, {}}}), Op{Op::Drop{"boosters", 0}},
         D().boosters({{kBoosterB, {}}})},
        {"drop of an implant there isn't", D(), Op{Op::Drop{"implants", 0}}, text("That's gone already.")},
        {"drop of cargo", D().cargo({{kChargeA, 100, false}, {kChargeB, 5, false}}), Op{Op::Drop{"cargo", 0}},
         D().cargo({{kChargeB, 5, false}})},
        {"drop past the list's end", D().drones({{kDrone, 5, true}}), Op{Op::Drop{"drones", 1}}, text("That's gone already.")},
        {"drop from a list there isn't", D().drones({{kDrone, 5, true}}), Op{Op::Drop{"ships", 0}}, text("That's gone already.")},
        {"count below 1", D().drones({{kDrone, 5, true}}), Op{Op::Count{"drones", 0, -2}}, D().drones({{kDrone, 1, true}})},
        {"count above the limit", D().fighters({{kFighter, 9, true}}), Op{Op::Count{"fighters", 0, 3000000000}},
         D().fighters({{kFighter, 2147483647, true}})},
        {"count of an implant", D().implants({kImplantA}), Op{Op::Count{"implants", 0, 2}}, text("That's gone already.")},
        {"count past the list's end", D().cargo({{kChargeA, 1, false}}), Op{Op::Count{"cargo", 1, 2}}, text("That's gone already.")},
        {"launch", D().drones({{kDrone, 5, true}, {kDrone, 2, false}}), Op{Op::Launch{1}},
         D().drones({{kDrone, 5, true}, {kDrone, 2, true}})},
        {"launch past the list's end", D().drones({{kDrone, 5, true}}), Op{Op::Launch{1}}, text("That's gone already.")},
        {"side marks an effect got", D().boosters({{kBoosterA, {}}}), Op{Op::Side{0, kSideB}}, D().boosters({{kBoosterA, {kSideB}}})},
        {"side takes the first mark off", D().boosters({{kBoosterA, {kSideA, kSideB, kSideA}}}), Op{Op::Side{0, kSideA}},
         D().boosters({{kBoosterA, {kSideB, kSideA}}})},
        {"side of an effect the booster lacks", D().boosters({{kBoosterA, {}}, {kBoosterB, {}}}), Op{Op::Side{1, kSideA}},
         text("That booster has no such side effect.")},
        {"side of a booster there isn't", D().boosters({{kBoosterA, {}}}), Op{Op::Side{1, kSideA}}, text("That's gone already.")},

        // hull, look
        {"hull empties the fit and keeps pilot, aim and scene", full, Op{Op::Hull{kBareHull}}, tidy_hull_of(full, kBareHull)},
        {"hull of the fit's own hull empties it the same", full, Op{Op::Hull{kHull}}, tidy_hull_of(full, kHull)},
        {"hull of no hull", full, Op{Op::Hull{0}}, text("That isn't a ship.")},
        {"hull of a module", full, Op{Op::Hull{kLauncher}}, text("That isn't a ship.")},
        {"look tidies", D().name(long_name).rack(kHigh, {L, kNone, kNone}).rack(kMid, {kNone}), Op{Op::Look{}},
         D().name(std::string(100, 'x')).rack(kHigh, {L})},
        {"a refused edit tidies nothing", D().name(long_name).rack(kHigh, {L, kNone, kNone}), Op{Op::Remove{kHigh, 1}},
         text("That slot is empty.")},
        {"an edit keeps what it doesn't touch", full, Op{Op::Launch{0}},
         [&] {
             // Flips the one flag Launch should touch, from on to off, and leaves the rest equal
             // to full. The lambda is called on the spot, so its reference to full can't outlive
             // it.
             Doc want = full;
             want.drones[0].on = false;
             return want;
         }()},
    };
    for (const Case& c : cases) {
        // Works on a copy, because c.before is needed afterwards to prove that a refused edit
        // changed nothing.
        Doc doc = c.before;
        const Status got = fit_doc_apply_op(doc, edit_data(), c.op);
        if (const Doc* want = std::get_if<Doc>(&c.want)) {
            // A failed ASSERT leaves the whole test, so the cases after it don't run; the label
            // says where it stopped.
            ASSERT_TRUE(got) << c.label << ": " << got.error().text;
            // Compares with == inside EXPECT_TRUE and prints both documents through
            // write_fit_doc(), which makes a mismatch readable as text.
            EXPECT_TRUE(doc == *want) << c.label << "\n got: " << write_fit_doc(doc) << "\nwant: " << write_fit_doc(*want);
        } else {
            // Has to be an ASSERT: the next line reads got.error(), which an accepted edit doesn't
            // have.
            ASSERT_FALSE(got) << c.label;
            EXPECT_EQ(got.error().text, std::get<std::string>(c.want)) << c.label;
            // The other half of a refusal: even the tidying that an accepted edit brings must not
            // have happened.
            EXPECT_TRUE(doc == c.before) << c.label << ": the document changed\n" << write_fit_doc(doc);
        }
    }
}

// The state is kept as far as the new type can go: 3 on the heavy launcher becomes 2 on a launcher
// that can't overheat, and 2 becomes 1 on the passive gun. The cloak is the exception, going to 1
// although it could run at 2. The pairs in r are dropped even when charge and state stay.
TEST(FitEdit, ReplaceModuleKeepsOnlyWhatTheNewTypeTakes) {
    // The reference stays valid after the call because the static inside edit_data() keeps the
    // object alive.
    const FittingData& data = *edit_data();
    struct Case {
        std::string label;
        Fitted before;
        int64_t to;
        Fitted want;
    };
    const Case cases[] = {
        {"charge and state kept", {kLauncher, 1, kChargeA, {{64, 2}}}, kHeavyLauncher, {kHeavyLauncher, 1, kChargeA, {}}},
        {"overheated onto a module that can't", {kHeavyLauncher, 3, kChargeB, {}}, kLauncher, {kLauncher, 2, kChargeB, {}}},
        {"a stored 9 as overheated", {kHeavyLauncher, 9, std::nullopt, {}}, kHeavyLauncher, {kHeavyLauncher, 3, std::nullopt, {}}},
        {"no charge for a gun, which starts online", {kLauncher, 2, kChargeA, {}}, kGun, {kGun, 1, std::nullopt, {}}},
        {"a cloak starts online", {kShieldBooster, 3, std::nullopt, {}}, kCloak, {kCloak, 1, std::nullopt, {}}},
    };
    for (const Case& c : cases) {
        // replace_module() changes the slot in place, so it gets a copy of the const case.
        Fitted slot = c.before;
        replace_module(data, slot, c.to);
        EXPECT_EQ(slot, c.want) << c.label;
    }
}

}  // namespace
}  // namespace vantrel::domain

/*
 * Checks which problems fit_problems reports for a fit, in which order and in what words.
 * problem_data builds a small set of types around one hull whose attributes the test chooses;
 * build_dogma_fit turns that data and a fit into a model, and fit_problems reads the fit and the
 * model together. The tests compare either the FitProblem values or the sentences that
 * fit_problem_sentence makes from them through a name lookup. Module states run from 0 offline
 * through 1 online and 2 running to 3 overheated, and some of the limits depend on them.
 */
#include "domain/fitting/fit_problems.hpp"

#include "domain/fitting/fit_rules.hpp"
#include "tests/support/fitting_data_builder.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vantrel::domain {
namespace {

using namespace vantrel::test;
using Sentences = std::vector<std::string>;

constexpr int64_t kHull = 100;
constexpr int64_t kGun = 1, kLauncher = 2, kCapitalGun = 3, kDamageControl = 4, kShieldBooster = 5;
constexpr int64_t kPlate = 6, kOtherPlate = 7, kSensorBooster = 8, kSpecialModule = 9;
constexpr int64_t kMissile = 10, kBigMissile = 11;
constexpr int64_t kDrone = 20, kFighter = 30;
constexpr int64_t kImplantA = 40, kImplantB = 41, kImplantC = 42, kImplantD = 43, kSlotlessImplant = 44;
constexpr int64_t kBoosterA = 50, kBoosterB = 51;
constexpr int64_t kLimitImplant = 60;   // raises the fitted modules' own type limit by 1

// Only the hull's attributes vary between tests, because they hold the slots, hardpoints and bays
// that the fit is measured against. The other types stay the same, so a change to one of them can
// affect several tests.
std::shared_ptr<const FittingData> problem_data(std::vector<std::pair<int64_t, double>> hull_attrs) {
    FittingDataBuilder b;
    // Effect 900 has the active category, which lets Shield Booster run. Effect 901 adds its
    // owner's attribute 9000 to attribute 2431 of the modules on the ship: with the implant's 1, a
    // limit of 1 becomes 2.
    b.effect(900, 1).effect(901, 0, {location_modifier("shipID", 2431, 9000, 2)});
    b.type(kHull, {.name = "Test hull", .group = 25, .category = kShipCategory, .attrs = std::move(hull_attrs)});
    // Effects 11, 12 and 13 place a module in a low, high or mid slot; 42 makes it count as a
    // turret and 40 as a launcher. Capital Gun below has only 12, so it fills a high slot without
    // using a hardpoint.
    b.type(kGun, {.name = "Gun", .group = 55, .category = kModuleCategory, .effects = {12, 42}});
    // Takes charges of group 384 with a volume up to 0.05. Both missiles are of that group, but
    // only Big Missile with 0.06 is refused; the other is over by 1e-10, which is tolerated.
    b.type(kLauncher, {.name = "Launcher", .group = 507, .category = kModuleCategory, .attrs = {{604, 384}, {38, 0.05}},
                       .effects = {12, 40}});
    // Restricted to hulls of group 485, while the test hull is of group 25.
    b.type(kCapitalGun, {.name = "Capital Gun", .group = 55, .category = kModuleCategory, .attrs = {{1298, 485}},
                         .effects = {12}});
    // Four attributes carry limits, each with its own way of counting: 1544 the fitted modules of
    // a group, 763 the running ones, 978 the online ones, and 2431 the fitted modules of a single
    // type.
    b.type(kDamageControl, {.name = "Damage Control", .group = 60, .category = kModuleCategory, .attrs = {{1544, 1}},
                            .effects = {11}});
    b.type(kShieldBooster, {.name = "Shield Booster", .group = 40, .category = kModuleCategory, .attrs = {{763, 1}},
                            .effects = {13, 900}});
    // Shares group 70 with Other Plate but states a looser limit, 3 against 1, so a test can tell
    // which of the two is applied.
    b.type(kPlate, {.name = "Plate", .group = 70, .category = kModuleCategory, .attrs = {{1544, 3}}, .effects = {11}});
    b.type(kOtherPlate, {.name = "Other Plate", .group = 70, .category = kModuleCategory, .attrs = {{1544, 1}},
                         .effects = {11}});
    b.type(kSensorBooster, {.name = "Sensor Booster", .group = 212, .category = kModuleCategory, .attrs = {{978, 1}},
                            .effects = {13}});
    b.type(kSpecialModule, {.name = "Special Module", .group = 80, .category = kModuleCategory, .attrs = {{2431, 1}},
                            .effects = {11}});
    b.type(kMissile, {.name = "Missile", .group = 384, .category = kChargeCategory, .attrs = {{161, 0.0500000001}}});
    b.type(kBigMissile, {.name = "Big Missile", .group = 384, .category = kChargeCategory, .attrs = {{161, 0.06}}});
    b.type(kDrone, {.name = "Drone", .category = kDroneCategory, .attrs = {{161, 10}}});
    b.type(kFighter, {.name = "Fighter", .category = kFighterCategory, .attrs = {{161, 100}}});
    b.type(kImplantA, {.name = "Implant A", .category = kImplantCategory, .attrs = {{331, 1}}});
    // Slot numbers are truncated: 1.7 is slot 1, the same as for Implants A and C.
    b.type(kImplantB, {.name = "Implant B", .category = kImplantCategory, .attrs = {{331, 1.7}}});
    b.type(kImplantC, {.name = "Implant C", .category = kImplantCategory, .attrs = {{331, 1}}});
    b.type(kImplantD, {.name = "Implant D", .category = kImplantCategory, .attrs = {{331, 2}}});
    b.type(kSlotlessImplant, {.name = "Slotless", .category = kImplantCategory});
    // Boosters keep their slot in 1087, implants in 331. Implant D also has slot 2 and still
    // doesn't clash with the boosters.
    b.type(kBoosterA, {.name = "Booster A", .group = 303, .category = kImplantCategory, .attrs = {{1087, 2}}});
    b.type(kBoosterB, {.name = "Booster B", .group = 303, .category = kImplantCategory, .attrs = {{1087, 2}}});
    b.type(kLimitImplant, {.name = "Limit Implant", .category = kImplantCategory, .attrs = {{9000, 1}}, .effects = {901}});
    return b.build();
}

// The model has to be built from the same fit that is then checked, since fit_problems takes both.
// A type without a name in the data is written as its number, so a failed lookup shows up in the
// sentence.
Sentences sentences_of(const EngineFit& fit, const std::shared_ptr<const FittingData>& data) {
    const DogmaModel model = build_dogma_fit(data, fit);
    auto name = [&](int64_t type) {
        auto it = data->type_names.find(type);
        return it == data->type_names.end() ? std::to_string(type) : it->second;
    };
    Sentences out;
    for (const FitProblem& p : fit_problems(fit, model)) out.push_back(fit_problem_sentence(p, name));
    return out;
}

EngineFit fit_of(std::vector<EngineModule> modules) { return EngineFit{.ship = kHull, .modules = std::move(modules)}; }

// The fit goes over many limits at once, so the expected list also fixes the order of the checks:
// slots, hardpoints, hull restrictions, charges, module limits, bays with the squadrons, and last
// the implant and booster slots.
TEST(FitProblems, ReportsEveryCheckInItsOrderWithItsSentence) {
    auto data = problem_data({{14, 3}, {13, 1}, {12, 1}, {102, 1}, {101, 1}, {283, 25}, {2055, 1000}, {2216, 1}});
    // One Capital Gun, two Guns and two Launchers make 5 high slot modules on 3 slots. The third
    // Shield Booster is only online, so it fills a mid slot (3 on 1) but isn't counted as running
    // (2 against 1). The Damage Controls are offline and still count as fitted.
    EngineFit fit = fit_of({
        {kCapitalGun, 1},
        {kGun, 1},
        {kGun, 1},
        {kLauncher, 1, kBigMissile},
        {kLauncher, 1, kBigMissile},   // the same pair: reported once
        {kShieldBooster, 2},
        {kShieldBooster, 2},
        {kShieldBooster, 1},
        {kDamageControl, 0},
        {kDamageControl, 0},
    });
    // Three drones of volume 10 make 30 against a bay of 25.
    fit.drones = std::vector<EngineDrone>(3, EngineDrone{kDrone, false});
    // Volume counts the fighters and the squadron limit counts the entries: 18 fighters of volume
    // 100 make 1800 against 1000, while 2 entries stand against 1.
    fit.fighters = {{kFighter, 9}, {kFighter, 9}};
    // An implant is paired with the last earlier one of its slot. A, B and C therefore give A with
    // B and B with C, but not A with C, and the implants standing between them don't break the
    // chain.
    fit.implants = {kImplantA, kSlotlessImplant, kImplantB, kImplantD, kImplantC};
    fit.boosters = {{kBoosterA, {}}, {kBoosterB, {}}};
    EXPECT_EQ(sentences_of(fit, data), (Sentences{
                                           "5 high slot modules, the ship has 3 slots",
                                           "3 mid slot modules, the ship has 1 slots",
                                           "2 low slot modules, the ship has 1 slots",
                                           "2 turrets, the ship has 1 hardpoints",
                                           "2 launchers, the ship has 1 hardpoints",
                                           "Capital Gun can't be fitted to this ship",
                                           "Big Missile doesn't go in Launcher",
                                           "2 like Damage Control fitted, the limit is 1",
                                           "2 like Shield Booster running, the limit is 1",
                                           "The drones take 30 m3, the bay holds 25 m3",
                                           "The fighters take 1800 m3, the bay holds 1000 m3",
                                           "2 fighter squadrons, the ship launches 1",
                                           "Implant A and Implant B use the same slot",
                                           "Implant B and Implant C use the same slot",
                                           "Booster A and Booster B use the same slot",
                                       }));
}

TEST(FitProblems, NamesEachProblemOnceAndOnlyWhatIsWrong) {
    // Hardpoints stay at 8 so that guns and launchers in these cases can go over the high slots
    // alone.
    auto slots = [](double high) {
        return std::vector<std::pair<int64_t, double>>{{14, high}, {101, 8}, {102, 8}};
    };
    struct Case {
        std::string label;
        std::shared_ptr<const FittingData> data;
        EngineFit fit;
        std::vector<FitProblem> want;
    };
    EngineFit implants = fit_of({});
    implants.implants = {kImplantA, kImplantB, kImplantC};
    // The lists must match exactly, so a repeated problem fails as much as a missing one. Eight
    // Capital Guns give a single Hull problem, and two Launchers with Big Missile a single Charge
    // problem. A count of 2.5 slots leaves room for three modules.
    const Case cases[] = {
        {"4 high modules on 3 slots", problem_data(slots(3)), fit_of(std::vector<EngineModule>(4, {kGun, 1})),
         {{FitProblem::RackFull{kHighSlot, 4, 3}}}},
        {"2.5 slots hold 3", problem_data(slots(2.5)), fit_of(std::vector<EngineModule>(3, {kGun, 1})), {}},
        {"eight modules the hull can't take", problem_data(slots(8)),
         fit_of(std::vector<EngineModule>(8, {kCapitalGun, 1})), {{FitProblem::Hull{kCapitalGun}}}},
        {"three implants of one slot", problem_data({}), implants,
         {{FitProblem::SameSlot{kImplantA, kImplantB}}, {FitProblem::SameSlot{kImplantB, kImplantC}}}},
        {"a charge a billionth over the capacity", problem_data(slots(3)),
         fit_of({{kLauncher, 2, kMissile}, {kLauncher, 2, kBigMissile}, {kLauncher, 2, kBigMissile}}),
         {{FitProblem::Charge{kLauncher, kBigMissile}}}},
        {"an empty fit of an unknown hull", problem_data({}), EngineFit{.ship = 999}, {}},
    };
    for (const Case& c : cases) {
        const DogmaModel model = build_dogma_fit(c.data, c.fit);
        EXPECT_EQ(fit_problems(c.fit, model), c.want) << c.label;
    }
}

TEST(FitProblems, LimitsCountModulesByStateAndKeepTheSmallestLimitMet) {
    auto data = problem_data({{12, 8}, {13, 8}});
    // Keeps only the sentences about module limits, so the cases don't depend on what the other
    // checks report.
    auto limits = [&](EngineFit fit) {
        Sentences out;
        for (const std::string& s : sentences_of(fit, data))
            if (s.find("the limit is") != std::string::npos) out.push_back(s);
        return out;
    };
    struct Case {
        std::string label;
        EngineFit fit;
        Sentences want;
    };
    // The implant raises each module's limit from 1 to 2 in the model, so two are allowed. A check
    // on the raw type attribute would report them, as it must for the same two modules without the
    // implant.
    EngineFit raised = fit_of({{kSpecialModule, 0}, {kSpecialModule, 0}});
    raised.implants = {kLimitImplant};
    // States 0, 1 and 3 make two online modules: an overheated one counts, an offline one doesn't.
    // Two Plates and one Other Plate are 3 of group 70, and of their limits 3 and 1 the 1 holds.
    // Damage Control, of group 60, is reported before group 70 although the Plates come first in
    // the fit.
    const Case cases[] = {
        {"an offline module is not online", fit_of({{kSensorBooster, 1}, {kSensorBooster, 0}}), {}},
        {"two online", fit_of({{kSensorBooster, 0}, {kSensorBooster, 1}, {kSensorBooster, 3}}),
         {"2 like Sensor Booster online, the limit is 1"}},
        {"the first module names the group, the smallest limit holds",
         fit_of({{kPlate, 0}, {kOtherPlate, 0}, {kPlate, 0}}), {"3 like Plate fitted, the limit is 1"}},
        {"groups in ascending order", fit_of({{kPlate, 1}, {kOtherPlate, 1}, {kDamageControl, 1}, {kDamageControl, 1}}),
         {"2 like Damage Control fitted, the limit is 1", "2 like Plate fitted, the limit is 1"}},
        {"per type", fit_of({{kSpecialModule, 0}, {kSpecialModule, 0}}), {"2 like Special Module fitted, the limit is 1"}},
        {"an evaluated limit above the type's own", raised, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(limits(c.fit), c.want) << c.label;
}

TEST(FitProblems, SentencesNameTypesThroughTheLookupAndRoundVolumes) {
    auto name = [](int64_t type) { return type == 7 ? std::string("Seven") : std::to_string(type); };
    struct Case {
        FitProblem problem;
        std::string want;
    };
    // Charge holds the module first and the charge second, the reverse of the sentence. The last
    // number of Limit picks the word, with 1 giving `online`. Volumes are rounded only for
    // display, so 25.4 over 24.6 reads as 25 against 25. The 1e20 is beyond a 64-bit integer, so
    // the volume can't be rounded by way of one.
    const Case cases[] = {
        {{FitProblem::RackFull{kRigSlot, 4, 0}}, "4 rig slot modules, the ship has 0 slots"},
        {{FitProblem::RackFull{kSubsystemSlot, 5, 4}}, "5 subsystem slot modules, the ship has 4 slots"},
        {{FitProblem::Charge{7, -12}}, "-12 doesn't go in Seven"},
        {{FitProblem::Limit{7, 3, 2, 1}}, "3 like Seven online, the limit is 2"},
        {{FitProblem::DroneBay{25.4, 24.6}}, "The drones take 25 m3, the bay holds 25 m3"},
        {{FitProblem::FighterBay{1e20, 0}}, "The fighters take 100000000000000000000 m3, the bay holds 0 m3"},
        {{FitProblem::Squadrons{18446744073709551615u, 0}}, "18446744073709551615 fighter squadrons, the ship launches 0"},
    };
    for (const Case& c : cases) EXPECT_EQ(fit_problem_sentence(c.problem, name), c.want) << c.want;
}

}  // namespace
}  // namespace vantrel::domain

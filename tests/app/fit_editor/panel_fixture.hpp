// The surroundings of the fit editor's panel tests: the editor's fixture (a
// fresh home, ESI on a loopback fake, a signed-in pilot) with fitting data in
// which a frigate and a stance destroyer carry turrets, drones, a shield
// booster, a remote repairer, a booster with side effects, an implant whose
// name needs escaping, skills that raise CPU and modules with smaller versions.
#pragma once
#include "app/fit_editor/scene_evaluation.hpp"
#include "domain/fitting/dogma_eval.hpp"
#include "tests/app/fit_editor/fit_editor_fixture.hpp"
#include "tests/support/golden_text.hpp"

#include <cstdint>
#include <string>

namespace vantrel::app::panels {

// The pilot that PanelFixture adds before each test.
inline constexpr int64_t kAna = 90000001;

inline constexpr int64_t kConfessor = 34317;
inline constexpr int64_t kDefenseMode = 34319;
inline constexpr int64_t kPropulsionMode = 34321;
inline constexpr int64_t kSharpshooterMode = 34323;
inline constexpr int64_t kAutocannonOne = 3100;
inline constexpr int64_t kBoosterII = 3601;        // "Small Shield Booster II"
inline constexpr int64_t kBoosterI = 3600;
inline constexpr int64_t kRepairerII = 3603;       // "Small Remote Armor Repairer II"
inline constexpr int64_t kRepairerI = 3602;
inline constexpr int64_t kLargeShieldRep = 3610;   // what the scene's "rep_s" repairs the fit with
inline constexpr int64_t kBluePill = 3701;         // a booster with two side effects
inline constexpr int64_t kShieldSide = 2735;       // shield capacity -10.4 %
inline constexpr int64_t kSpeedSide = 2736;        // speed +5.4 %
inline constexpr int64_t kRogue = 3801;            // "Eifyr & Co. 'Rogue' <MY-5>"
inline constexpr int64_t kGunnery = 3300;
inline constexpr int64_t kSpaceshipCommand = 3327;
inline constexpr int64_t kCpuManagement = 3426;    // +5 tf of CPU a level
// An attribute of the CPU skill that holds its bonus; kSkillEffect scales it by the level and then
// applies it to the ship.
inline constexpr int64_t kCpuPerLevel = 9101;
inline constexpr int64_t kSkillEffect = 700;

// The two spellings belong together: a change to the name has to be made in the escaped form too,
// with the ampersand, both quotes and both angle brackets replaced.
inline constexpr std::string_view kRogueName = "Eifyr & Co. 'Rogue' <MY-5>";
inline constexpr std::string_view kRogueEscaped = "Eifyr &amp; Co. &#39;Rogue&#39; &lt;MY-5&gt;";

// Builds the whole data set anew on each call. Types refer to effects, attributes and each other
// by id, so an id changed in one place has to be changed wherever it is used.
inline std::shared_ptr<const domain::FittingData> panel_data() {
    using namespace test;
    FittingDataBuilder b;
    b.effect(11, 0).effect(12, 0).effect(13, 0).effect(2663, 0).effect(42, 0);
    b.effect(10, 2).effect(4, 1).effect(6188, 2);
    // The two modifiers work as a chain. The first multiplies the skill's own bonus by its level,
    // the second adds the result to the ship's CPU. At level 4 the bonus of 5 becomes 20, which
    // lifts the Rifter from 130 to 150.
    b.effect(kSkillEffect, 0,
             {item_modifier("itemID", kCpuPerLevel, domain::kSkillLevelAttr, 4),
              item_modifier("shipID", 48, kCpuPerLevel, 2)});
    b.attr(263, {.name = "shieldCapacity"}).attr(37, {.name = "maxVelocity"});
    // Each side effect takes its percentage from an attribute of the booster itself, 1141 here and
    // 1142 below. With the pill's values, a shield of 450 falls by 10.4 % to 403.2, and the
    // Rifter's speed of 365 rises by 5.4 % to 384.71.
    b.effect(kShieldSide, 0, {item_modifier("shipID", 263, 1141, 6)});
    b.effect(kSpeedSide, 0, {item_modifier("shipID", 37, 1142, 6)});

    // Both hulls share this tank, so a change here moves the defence figures of the Rifter and the
    // Confessor alike.
    const std::vector<std::pair<int64_t, double>> frigate_tank = {
        {263, 450}, {271, 1}, {274, 0.8}, {273, 0.6}, {272, 0.5},
        {265, 350}, {267, 0.5}, {270, 0.65}, {269, 0.75}, {268, 0.9},
        {9, 350}, {113, 0.67}, {110, 0.67}, {109, 0.67}, {111, 0.67}};
    // Takes the hull's own attributes by value and appends the shared ones, leaving frigate_tank
    // untouched for the next hull. The own list mustn't repeat an id from the shared list, or the
    // type would carry it twice.
    auto hull_attrs = [&](std::vector<std::pair<int64_t, double>> own) {
        own.insert(own.end(), frigate_tank.begin(), frigate_tank.end());
        return own;
    };
    b.type(kRifter, {.name = "Rifter", .group = 25, .category = kShipCategory, .group_name = "Frigate",
                     .attrs = hull_attrs({{48, 130}, {11, 40}, {1132, 400}, {14, 4}, {13, 3}, {12, 3}, {1137, 3},
                                          {102, 3}, {101, 2}, {283, 25}, {1271, 25}, {37, 365}, {4, 1067000},
                                          {70, 3.2}, {552, 35}, {482, 250}, {55, 150000}, {76, 22500},
                                          {564, 660}, {192, 4}, {210, 8}, {1281, 1}, {600, 5}, {162, 31},
                                          {2116, 1}, {1547, 1}})});
    // Has a shorter attribute list than the Rifter and less CPU, 100 against 130, so figures
    // expected for one hull don't carry over to the other.
    b.type(kConfessor, {.name = "Confessor", .group = 1305, .category = kShipCategory, .group_name = "Tactical Destroyer",
                        .attrs = hull_attrs({{48, 100}, {11, 100}, {1132, 400}, {14, 4}, {13, 2}, {12, 2}, {1137, 3},
                                             {102, 3}, {283, 50}, {1271, 15}, {37, 300}, {4, 1500000}, {70, 3},
                                             {552, 60}, {482, 400}, {55, 200000}, {1547, 1}})});
    // The stances are types of the ship category, told apart from hulls by their group. They have
    // neither attributes nor effects here, so they bring no bonus of their own.
    for (auto [id, name] : {std::pair{kDefenseMode, "Confessor Defense Mode"},
                            std::pair{kPropulsionMode, "Confessor Propulsion Mode"},
                            std::pair{kSharpshooterMode, "Confessor Sharpshooter Mode"}})
        b.type(id, {.name = name, .group = domain::kShipModeGroupId, .category = kShipCategory});
    b.type(domain::kCharacterType, {.attrs = {{352, 5}}});

    // The versions of a gun share everything but damage and CPU. The parent links a version to its
    // base, and the base itself passes nullopt. Going from the second version to the first frees
    // 30 - 27.5 = 2.5 CPU and costs damage.
    auto gun = [&](int64_t id, std::string name, double damage, double cpu, std::optional<int64_t> parent) {
        b.type(id, {.name = std::move(name), .group = 55, .category = kModuleCategory,
                    .attrs = {{604, 83}, {128, 1}, {64, damage}, {51, 3000}, {54, 1200}, {158, 8000}, {160, 40},
                              {620, 40000}, {50, cpu}, {30, 6}},
                    .effects = {12, 42, 10}, .variant_of = parent});
    };
    gun(kAutocannonOne, "200mm AutoCannon I", 2, 27.5, std::nullopt);
    gun(kAutocannon, "200mm AutoCannon II", 2.5, 30, kAutocannonOne);
    // Group 83 is the value the guns hold in attribute 604, and both sides carry 1 in attribute
    // 128. Keep these pairs equal when changing either side.
    b.type(kEmpS, {.name = "EMP S", .group = 83, .category = kChargeCategory,
                   .attrs = {{128, 1}, {114, 9}, {116, 2}, {117, 2}}});
    // As with the guns, the smaller version trades strength for room: 24 instead of 30 boost, for
    // 20 instead of 25 CPU.
    auto shield_booster = [&](int64_t id, std::string name, double boost, double cpu, std::optional<int64_t> parent) {
        b.type(id, {.name = std::move(name), .group = 40, .category = kModuleCategory,
                    .attrs = {{68, boost}, {73, 3000}, {6, 20}, {50, cpu}, {30, 5}}, .effects = {13, 4},
                    .variant_of = parent});
    };
    shield_booster(kBoosterI, "Small Shield Booster I", 24, 20, std::nullopt);
    shield_booster(kBoosterII, "Small Shield Booster II", 30, 25, kBoosterI);
    // Only the CPU differs between the two versions, 20 against 15, so a swap to the smaller one
    // saves 5 CPU and leaves the module's other attributes as they were.
    auto repairer = [&](int64_t id, std::string name, double cpu, std::optional<int64_t> parent) {
        b.type(id, {.name = std::move(name), .group = 325, .category = kModuleCategory,
                    .attrs = {{84, 50}, {73, 5000}, {6, 15}, {50, cpu}, {30, 8}}, .effects = {12, 6188},
                    .variant_of = parent});
    };
    repairer(kRepairerI, "Small Remote Armor Repairer I", 15, std::nullopt);
    repairer(kRepairerII, "Small Remote Armor Repairer II", 20, kRepairerI);
    b.type(kLargeShieldRep, {.name = "Large Remote Shield Booster II", .group = 41, .category = kModuleCategory,
                             .attrs = {{68, 300}, {73, 5000}}});
    b.type(kRig, {.name = "Small Projectile Burst Aerator I", .group = 779, .category = kModuleCategory,
                  .attrs = {{1153, 100}, {1547, 2}}, .effects = {2663}});
    b.type(kWarrior, {.name = "Warrior II", .group = 100, .category = kDroneCategory,
                      .attrs = {{64, 1.5}, {51, 4000}, {116, 6}, {54, 2000}, {158, 1000}, {160, 20}, {37, 4000},
                                {1272, 5}, {161, 5}}});
    // The effect ids are the side effect ids themselves, so kShieldSide and kSpeedSide name both
    // the side effect and the modifier it switches in.
    b.type(kBluePill, {.name = "Synth Blue Pill Booster", .group = domain::kBoosterGroupId, .category = kImplantCategory,
                       .attrs = {{1141, -10.4}, {1142, 5.4}, {domain::kBoosterSlotAttr, 1}},
                       .effects = {kShieldSide, kSpeedSide}});
    b.type(kRogue, {.name = std::string(kRogueName), .group = 745, .category = kImplantCategory,
                    .attrs = {{domain::kImplantSlotAttr, 6}}});
    b.type(kGunnery, {.name = "Gunnery", .group = 255, .category = kSkillCategory,
                      .attrs = {{275, 1}, {180, 167}, {181, 166}}});
    b.type(kSpaceshipCommand, {.name = "Spaceship Command", .group = 257, .category = kSkillCategory,
                               .attrs = {{275, 1}, {180, 167}, {181, 165}}});
    b.type(kCpuManagement, {.name = "CPU Management", .group = 255, .category = kSkillCategory,
                            .attrs = {{275, 1}, {180, 165}, {181, 166}, {kCpuPerLevel, 5}}, .effects = {kSkillEffect}});
    return b.build();
}

// Gives each panel test a saved pilot and the richer data set. Tests evaluate a document with
// evaluated, and prepare the pilot's attributes with serve_attributes when the code under test is
// going to fetch them.
class PanelFixture : public FitEditorFixture {
protected:
    // Separate from the data member of the base fixture. A test has to pass this one on, or the
    // ids declared above may not be found. GoogleTest makes a new fixture object for each test, so
    // each gets its own copy.
    FittingDataHandle panels = panel_data();

    void SetUp() override {
        // Has to run first: it prepares the surroundings in which the pilot is then added and
        // saved.
        FitEditorFixture::SetUp();
        add_pilot(kAna, "Ana Pilot");
        save_pilots();
    }

    // Evaluates against panels, with no skills unless some are given. A failure is recorded with
    // its text and an empty evaluation is returned, so the caller goes on without reading a result
    // that isn't there. The error text is read only when the expectation fails, as a successful
    // result holds no error.
    domain::FitEvaluation evaluated(const domain::Doc& doc, const std::map<int64_t, int32_t>& skills = {}) {
        auto e = evaluate_fit_in_scene(panels, doc, skills);
        EXPECT_TRUE(e) << e.error().text;
        return e ? *e : domain::FitEvaluation{};
    }

    // The path is a function of its own so that a test can name the same request that
    // serve_attributes answers.
    static std::string attributes_path(int64_t pilot) { return fmt::format("/characters/{}/attributes", pilot); }
    void serve_attributes(int64_t pilot, std::string body) {
        // The body is passed on as it is with status 200, so a test can also serve text that isn't
        // a valid answer.
        esi.reply("GET", attributes_path(pilot), test::FakeReply::json(200, std::move(body)));
    }
};

// A module in the running state, with a charge if it takes one: running(kAutocannon, kEmpS) is a
// loaded gun, running(kBoosterII) a booster without a charge.
inline domain::Fitted running(int64_t type, std::optional<int64_t> charge = std::nullopt) {
    return domain::Fitted{type, domain::kRunning, charge, {}};
}

// The panel with a line break before each block and row, so a golden file
// reads and diffs line by line; the panels themselves hold no line breaks.
inline std::string golden_lines(std::string html) {
    std::string out;
    for (size_t i = 0; i < html.size(); ++i) {
        // Tags are matched by their beginning, so the entry for p also puts a break before a path
        // inside an svg. Adding or removing an entry changes the layout of every golden file made
        // with this function.
        for (std::string_view tag : {"<div", "<h3", "<tr", "<details", "<ul", "<li", "<p", "<svg", "<button", "<table"})
            if (i > 0 && std::string_view(html).substr(i).starts_with(tag)) {
                out += '\n';
                // One match is enough; without leaving the loop, a tag that begins with two of the
                // entries would get two breaks.
                break;
            }
        out += html[i];
    }
    // Ends the text with a line break, so even an empty panel gives one line. No break is put
    // before a tag at the very start, so the text doesn't open with an empty line.
    return out + "\n";
}

}  // namespace vantrel::app::panels

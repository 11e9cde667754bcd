/*
 * Checks the cells and rows of the lab's comparison table, where each column is one variant of a
 * fit and each row one question about it. The first tests call the cell functions one by one with
 * hand-made variants and compare the exact HTML. The last one runs push_lab_row and push_lab_rows
 * over three columns to pin the order of rows, the number of cells and the row that appears only
 * on demand. The variants carry their figures ready-made, while names, CPU and grid use, and skill
 * needs come from lab_data.
 */
#include "app/fit_editor/lab_rows.hpp"

#include "tests/support/fitting_data_builder.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel::app {
namespace {

using domain::FitStats;
using domain::LabColumn;
using domain::LabExtra;
using domain::LabRow;
using domain::LabVariant;
using domain::VariantKind;

// Every type refers to these ids. kSkill is what both kLight and kImplant require, at level 3 and
// level 4.
constexpr int64_t kHull = 587, kHeavy = 1000, kLight = 1001, kRigA = 1100, kRigB = 1101, kSync = 1150;
constexpr int64_t kImplant = 1200, kSkill = 3300, kUnnamed = 1300;

// A hull of 100 CPU and 50 grid; the heavy module needs 80 CPU and 40 grid.
std::shared_ptr<const domain::FittingData> lab_data() {
    test::FittingDataBuilder b;
    b.type(kHull, {.name = "Rifter", .category = test::kShipCategory, .attrs = {{48, 100}, {11, 50}, {1132, 100}}});
    b.type(kHeavy, {.name = "Heavy <Gun> & Co's", .category = test::kModuleCategory, .attrs = {{50, 80}, {30, 40}}});
    // Attribute 182 names the required skill and 277 the level, here kSkill at 3.
    b.type(kLight, {.name = "Co-Processor II", .category = test::kModuleCategory,
                    .attrs = {{50, 1}, {182, kSkill}, {277, 3}}});
    b.type(kRigA, {.name = "Rig A", .category = test::kModuleCategory, .attrs = {{1153, 60}}});
    b.type(kRigB, {.name = "Rig & B", .category = test::kModuleCategory});
    b.type(kSync, {.name = "Synchronizer", .category = test::kModuleCategory});
    // Has no name on purpose: as an implant it is shown by its id, as a rig taken out by an empty
    // entry.
    b.type(kUnnamed, {.category = test::kModuleCategory});
    b.type(kImplant, {.name = "Zainou 'Gypsy' CPU Management EE-603", .category = test::kImplantCategory,
                      .attrs = {{182, kSkill}, {277, 4}}});
    b.type(kSkill, {.name = "Electronics", .category = test::kSkillCategory, .attrs = {{275, 1}}});
    return b.build();
}

// Each id becomes a module entry of its own, so a repeated id means two fitted modules, which is
// what the CPU sums and the counts of rigs and prices work on.
domain::EngineFit fit_of(std::vector<int64_t> modules, std::vector<int64_t> implants = {}) {
    domain::EngineFit fit{.ship = kHull};
    for (int64_t m : modules) fit.modules.push_back({m, 1, std::nullopt});
    fit.implants = std::move(implants);
    return fit;
}

// Only the kind, the fits flag and the fit are set. The flag isn't computed from the modules, so a
// test that wants an overloaded fit has to pass false together with modules that exceed the hull.
LabVariant variant(VariantKind kind, bool fits, domain::EngineFit fit = fit_of({})) {
    LabVariant v;
    v.kind = kind;
    v.figures.fits = fits;
    v.fit = std::move(fit);
    return v;
}

TEST(LabRows, BadgesCompareWithThePlainVariant) {
    struct Case {
        std::string name;
        double value, baseline;
        bool lower;
        std::string want;
    };
    // The badge is the change in percent of the baseline: 112.34 against 100 gives +12.3%. A
    // change of 0.049 % gives no badge, while 0.06 % is shown as +0.1%. The lower flag swaps the
    // colours but never the sign, so 9 against 10 is a good -10.0%. A baseline of 0 gives no
    // badge, as there is nothing to divide by.
    const Case cases[] = {
        {"12.34 % more", 112.34, 100, false, R"( <span class="good small">+12.3%</span>)"},
        {"within 0.05 %", 100.049, 100, false, ""},
        {"just past 0.05 %", 100.06, 100, false, R"( <span class="good small">+0.1%</span>)"},
        {"less of a higher-is-better figure", 90, 100, false, R"( <span class="bad small">-10.0%</span>)"},
        {"a larger signature", 105, 100, true, R"( <span class="bad small">+5.0%</span>)"},
        {"a shorter align", 9, 10, true, R"( <span class="good small">-10.0%</span>)"},
        {"a baseline of 0", 500, 0, false, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(change_badge(c.value, c.baseline, c.lower), c.want) << c.name;

    const FitStats base{.dps = 400, .ehp = 1000, .tank_rate = 20, .speed = 300, .align_s = 5, .signature = 40,
                        .weapon_range = 10000, .mining_rate = 2};
    // Each figure is rounded for display, but its badge comes from the full value: 449.36 / 400
    // gives +12.3% beside a plain 449, and 1234.4 / 300 gives +311.5%.
    const FitStats f{.dps = 449.36, .ehp = 1000, .tank_rate = 20.5, .speed = 1234.4, .align_s = 4.5, .signature = 42,
                     .weapon_range = 0, .mining_rate = 0};
    EXPECT_EQ(figure_cell(LabFigure::Dps, f, base), R"(449 <span class="good small">+12.3%</span>)");
    EXPECT_EQ(figure_cell(LabFigure::Ehp, f, base), "1,000");
    EXPECT_EQ(figure_cell(LabFigure::Repairs, f, base), R"(20.5 <span class="good small">+2.5%</span>)");
    EXPECT_EQ(figure_cell(LabFigure::Speed, f, base), R"(1,234 m/s <span class="good small">+311.5%</span>)");
    EXPECT_EQ(figure_cell(LabFigure::Align, f, base), R"(4.5 s <span class="good small">-10.0%</span>)");
    EXPECT_EQ(figure_cell(LabFigure::Signature, f, base), R"(42 m <span class="bad small">+5.0%</span>)");
    EXPECT_EQ(figure_cell(LabFigure::WeaponRange, f, base), "") << "no reach, not a zero reach";
    // The arguments are swapped here: the reach is now measured against a baseline of 0, so it is
    // shown without a badge.
    EXPECT_EQ(figure_cell(LabFigure::WeaponRange, base, f), "10.0 km");
    // Unlike the weapon range, a mining rate of 0 is still written out, with its full loss.
    EXPECT_EQ(figure_cell(LabFigure::Mining, f, base), R"(0.00 m3/s <span class="bad small">-100.0%</span>)");
}

TEST(LabRows, PossibleSaysWhatItIsOver) {
    auto data = lab_data();
    const domain::EngineFit heavy_twice = fit_of({kHeavy, kHeavy});   // CPU 160/100, grid 80/50
    LabVariant maxed = variant(VariantKind::MaxedRig, false, heavy_twice);
    // The swaps of the failed maxed attempt are the total in "1 of 4"; the 1 comes from the
    // variant that fits.
    maxed.swaps = 4;
    LabVariant most = variant(VariantKind::MostThatFits, true, fit_of({kHeavy}));
    most.swaps = 1;
    struct Case {
        std::string name;
        LabVariant v;
        std::optional<LabVariant> maxed;
        std::optional<LabExtra> extra;
        std::string faction;
        std::string want;
    };
    // An extra turns a variant that is over into a yes with a pointer to what it takes. A failed
    // maxed attempt passed along changes the answer of the MostThatFits variant. The hint about
    // the rig on its own needs both a MaxedRig variant and the faction choice "all": the same
    // variant under "Domination", or SameModules under "all", gets only the sums.
    const Case cases[] = {
        {"plain, fits", variant(VariantKind::Plain, true), {}, {}, "all", R"(<span class="good">yes</span>)"},
        {"plain, over", variant(VariantKind::Plain, false, heavy_twice), {}, {}, "all",
         R"(<span class="bad">no: CPU 160/100, grid 80/50</span>)"},
        {"with what it takes", variant(VariantKind::MaxedRig, false, heavy_twice), {}, LabExtra{}, "all",
         R"(<span class="good">yes</span><br><span class="small">with what it takes (below)</span>)"},
        {"most that fits behind a failed maxed attempt", most, maxed, {}, "Domination",
         R"(<span class="bad">maxed: no (CPU 160/100, grid 80/50)</span><br><span class="small">most that fits: 1 of 4 )"
         R"(swaps</span>)"},
        {"maxed fits", variant(VariantKind::MaxedRig, true), {}, {}, "all", R"(<span class="good">yes</span>)"},
        {"maxed over with every faction shown", variant(VariantKind::MaxedRig, false, heavy_twice), {}, {}, "all",
         R"(<span class="bad">no: CPU 160/100, grid 80/50</span><br><span class="small">the rig on its own doesn't )"
         R"(fit either (see Rigs taken out)</span>)"},
        {"maxed over for one faction", variant(VariantKind::MaxedRig, false, heavy_twice), {}, {}, "Domination",
         R"(<span class="bad">no: CPU 160/100, grid 80/50</span>)"},
        {"same modules over", variant(VariantKind::SameModules, false, heavy_twice), {}, {}, "all",
         R"(<span class="bad">no: CPU 160/100, grid 80/50</span>)"},
    };
    for (const Case& c : cases) EXPECT_EQ(possible_cell(data, c.faction, c.v, c.maxed, c.extra), c.want) << c.name;
}

TEST(LabRows, WhatItTakesAndWhatWasTakenOut) {
    auto data = lab_data();
    // The second implant has no name, so its id 1300 stands in for it. The cost is shortened to
    // two decimals, 12.345678 million becoming +12.35M.
    LabExtra extra{.module_swap = true, .swap_old = kHeavy, .swap_new = kLight, .implants = {kImplant, kUnnamed},
                   .cost = 12'345'678};
    const LabVariant maxed = variant(VariantKind::MaxedRig, false);
    EXPECT_EQ(to_fly_cell(*data, maxed, extra),
              R"(<span class="small">implant Zainou &#39;Gypsy&#39; CPU Management EE-603<br>implant 1300<br>)"
              R"(Co-Processor II instead of Heavy &lt;Gun&gt; &amp; Co&#39;s</span><br><b>+12.35M</b>)");
    // The swap_old and swap_new ids stay set, so the missing line shows that the flag alone
    // decides whether a swap is told.
    extra.module_swap = false;
    extra.implants.clear();
    extra.cost = 0;
    EXPECT_EQ(to_fly_cell(*data, maxed, extra), R"(<span class="small"></span><br><b>+0</b>)");
    // The kind comes first: a plain variant gets an empty cell even though an extra is passed.
    EXPECT_EQ(to_fly_cell(*data, variant(VariantKind::Plain, false), extra), "");
    EXPECT_EQ(to_fly_cell(*data, variant(VariantKind::MostThatFits, true), {}), R"(<span class="muted">nothing extra</span>)");
    // With no extra, the fits flag picks the text: this variant is over, the one before it fits.
    EXPECT_EQ(to_fly_cell(*data, maxed, {}),
              R"(<span class="bad small">no implant or fitting module found that makes it fit</span>)");

    // Rigs are compared by count, not just by type. Of A, A, B and the nameless rig, the first fit
    // below keeps one A, so one A, B and an empty name are listed as taken out.
    const int64_t base_rigs[] = {kRigA, kRigA, kRigB, kUnnamed};
    LabVariant rigged = variant(VariantKind::MaxedRig, true, fit_of({kHeavy, kRigA, kSync}));
    EXPECT_EQ(rigs_taken_out_cell(*data, base_rigs, rigged), "") << "no synchronizer";
    rigged.synchronizer = kSync;
    EXPECT_EQ(rigs_taken_out_cell(*data, base_rigs, rigged), R"(<span class="small">Rig A<br>Rig &amp; B<br></span>)");
    // All four rigs are back in another order beside the synchronizer, so nothing was taken out
    // and order plays no part.
    rigged.fit = fit_of({kRigB, kRigA, kUnnamed, kRigA, kSync});
    EXPECT_EQ(rigs_taken_out_cell(*data, base_rigs, rigged), "none (a free rig slot)");

    // 2.5 and 12.25 are exact in binary and lie halfway between two results; the wanted "2" and
    // "+12.2%" pin that such halves don't go up here.
    rigged.matching = 2.5;
    rigged.rig_bonus = 12.25;
    rigged.swaps = 3;
    EXPECT_EQ(matching_cell(rigged), "2");
    EXPECT_EQ(rig_bonus_cell(rigged), "+12.2%");
    EXPECT_EQ(faction_modules_cell(rigged), "3");
    const LabVariant plain = variant(VariantKind::Plain, true);
    EXPECT_EQ(matching_cell(plain), "");
    EXPECT_EQ(rig_bonus_cell(plain), "");
    EXPECT_EQ(faction_modules_cell(plain), "");
    // Zero swaps are written as "0" for this kind, while the plain variant leaves the cell empty.
    EXPECT_EQ(faction_modules_cell(variant(VariantKind::SameModules, true)), "0");
}

TEST(LabRows, CostCapacitorFlyingAndOverall) {
    auto data = lab_data();
    // Two heavy modules and a light one, so a price has to count once per fitted module: 2 x 1000
    // + 500 = 2.50K.
    const LabVariant three = variant(VariantKind::MaxedRig, true, fit_of({kHeavy, kHeavy, kLight}));
    const LabPrices hub = {{kHeavy, {1000, false}}, {kLight, {500, false}}};
    // The true flag on one price is enough to mark the whole sum with a tilde.
    const LabPrices average = {{kHeavy, {1000, false}}, {kLight, {500, true}}};
    // kLight has no price here. The known part, 2 x 750, is still summed, and "+?" says that
    // something is missing.
    const LabPrices partly = {{kHeavy, {750, false}}};
    EXPECT_EQ(modules_cost_cell(hub, three), "2.50K");
    EXPECT_EQ(modules_cost_cell(average, three), "~2.50K");
    EXPECT_EQ(modules_cost_cell(partly, three), "1.50K +?");
    EXPECT_EQ(modules_cost_cell({}, three), "0 +?");
    // No prices are missing when there are no modules; the hull, which has no entry in hub either,
    // doesn't count.
    EXPECT_EQ(modules_cost_cell(hub, variant(VariantKind::Plain, true)), "0");

    LabVariant v = variant(VariantKind::MaxedRig, true);
    v.figures.cap_stable_pct = 37.5;
    EXPECT_EQ(capacitor_cell(v), "stable 38%");
    // The stable share has to go before the lasting time is tested, so each step leaves just one
    // of the two set. 125 seconds read as 2m 5s; with neither set the cell is empty.
    v.figures.cap_stable_pct.reset();
    v.figures.cap_lasts_s = 125;
    EXPECT_EQ(capacitor_cell(v), "2m 5s");
    v.figures.cap_lasts_s.reset();
    EXPECT_EQ(capacitor_cell(v), "");

    // The light module needs the skill at 3 and the implant at 4. At level 3 only the implant's
    // need is unmet, which shows that implants are checked along with modules.
    const LabVariant flying = variant(VariantKind::MaxedRig, true, fit_of({kLight, kHeavy}, {kImplant}));
    EXPECT_EQ(can_fly_cell(*data, {{kSkill, 4}}, flying), R"(<span class="good">yes</span>)");
    EXPECT_EQ(can_fly_cell(*data, {{kSkill, 3}}, flying), R"(<span class="bad">1 skills missing</span>)");

    // The overall value is a fraction, so 0.1234 is shown as +12.3%. Exactly 0 counts as bad and
    // has no sign.
    v.overall = 0.1234;
    EXPECT_EQ(overall_cell(v), R"(<b class="good">+12.3%</b>)");
    v.overall = -0.05;
    EXPECT_EQ(overall_cell(v), R"(<b class="bad">-5.0%</b>)");
    v.overall = 0;
    EXPECT_EQ(overall_cell(v), R"(<b class="bad">0.0%</b>)");
    // A variant that doesn't fit gets no score, whatever value it holds, but the plain one is
    // called the baseline even when it is over.
    v.figures.fits = false;
    EXPECT_EQ(overall_cell(v), R"(<span class="muted">n/a</span>)");
    EXPECT_EQ(overall_cell(variant(VariantKind::Plain, false)), "baseline");
}

TEST(LabRows, RowsInTheLabsOrderWithACellPerColumn) {
    std::vector<LabColumn> columns(3);
    columns[0].variant = variant(VariantKind::Plain, true, fit_of({kHeavy}));
    columns[1].variant = variant(VariantKind::MaxedRig, true, fit_of({kLight}));
    columns[1].maxed = variant(VariantKind::MaxedRig, false);
    columns[2].variant = variant(VariantKind::MostThatFits, true);
    columns[2].extra = LabExtra{.cost = 5};

    std::vector<LabRow> rows;
    std::vector<std::string> seen;
    // The callback notes what it was given: the kind's number, "m" for a maxed attempt and "x" for
    // an extra. Comparing its own return values with the row shows that it runs once per column,
    // in order. The numbers 0, 1 and 2 tie the test to the order of VariantKind.
    push_lab_row(columns, rows, "Seen", [&](const LabVariant& v, const std::optional<LabVariant>& maxed,
                                           const std::optional<LabExtra>& extra) {
        seen.push_back(fmt::format("{}{}{}", static_cast<int>(v.kind), maxed ? "m" : "", extra ? "x" : ""));
        return seen.back();
    });
    EXPECT_EQ(rows, (std::vector<LabRow>{{"Seen", {"0", "1m", "2x"}}}));

    LabRowInputs in{.data = lab_data(), .faction_choice = "all", .pilot_name = "Ana <&> Pilot", .activity_label = "PvP"};
    // Builds the rows afresh on each call and reads columns by reference, so a change made to a
    // column between two calls shows up in the second.
    auto labels = [&] {
        std::vector<LabRow> pushed;
        push_lab_rows(columns, pushed, in);
        std::vector<std::string> out;
        for (const LabRow& r : pushed) {
            EXPECT_EQ(r.cells.size(), columns.size()) << r.label;
            out.push_back(r.label);
        }
        return out;
    };
    // The label holds the pilot's name unescaped, unlike the HTML of the cells.
    std::vector<std::string> want = {"Possible?", "To fly it", "Rigs taken out", "Matching modules", "Rig bonus",
                                     "Faction modules", "DPS", "Repairs / s", "EHP", "Speed", "Align", "Signature",
                                     "Weapon range", "Capacitor", "Modules cost", "Can Ana <&> Pilot fly it?",
                                     "Overall for PvP"};
    EXPECT_EQ(labels(), want) << "no column mines: no Mining row";
    columns[2].variant.figures.mining_rate = 0.5;
    // Index 14 lies right after Capacitor. The rows behind it move down by one, so Modules cost is
    // row 15 and the overall row is 17 below.
    want.insert(want.begin() + 14, "Mining");
    EXPECT_EQ(labels(), want);

    std::vector<LabRow> pushed;
    push_lab_rows(columns, pushed, in);
    EXPECT_EQ(pushed[14].cells, (std::vector<std::string>{"0.00 m3/s", "0.00 m3/s", "0.50 m3/s"}))
        << "every column once one mines; no badge against a baseline of 0";
    // No prices are given, so the two columns with a module each have an unknown cost, while the
    // empty third one costs a plain 0.
    EXPECT_EQ(pushed[15].cells, (std::vector<std::string>{"0 +?", "0 +?", "0"}));
    EXPECT_EQ(pushed[17].cells[0], "baseline");
}

}  // namespace
}  // namespace vantrel::app

/*
 * Checks the search for what makes an overloaded fit work: a set of implants to add or one module
 * to swap for a fitting module. The tests go from the parts to the whole: reading an implant's
 * slot, listing combinations by price, clearing the slots that new implants take, and then
 * find_what_it_takes, which is judged on cost, resulting fit and score. Types and prices come from
 * the shared lab fixture.
 */
#include "domain/fitting/lab_solver.hpp"

#include "domain/fitting/fit_scoring.hpp"
#include "tests/support/item_lab_fixture.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::domain {
namespace {

using namespace vantrel::test::lab;

std::vector<PricedType> priced(const std::vector<int64_t>& types) {
    const auto prices = lab_prices();
    std::vector<PricedType> out;
    for (int64_t t : types) {
        auto it = prices.find(t);
        // A type without a price stays nullopt; a 0 in its place would make it look like the
        // cheapest choice.
        out.push_back({it == prices.end() ? std::nullopt : std::optional(it->second), t});
    }
    return out;
}

TEST(LabSolver, ImplantSlotTruncatesAndSaturates) {
    FittingData data;
    // The fraction is cut towards zero, so -2.5 gives -2. Converting NaN or 1e30 straight to an
    // integer is undefined in C++, hence the fixed results 0 and the int64 maximum.
    const double values[] = {6.9, -2.5, std::numeric_limits<double>::quiet_NaN(), 1e30};
    const int64_t want[] = {6, -2, 0, std::numeric_limits<int64_t>::max()};
    for (int64_t i = 0; i < 4; ++i) {
        data.type_attrs[i][331] = values[i];
        EXPECT_EQ(implant_slot(data, i), want[i]) << values[i];
    }
    // A type without the attribute has slot 0, which the combinations below treat as no implant.
    EXPECT_EQ(implant_slot(data, 99), 0);
}

TEST(LabSolver, CombosHoldOneImplantPerSlotCheapestFirst) {
    const auto data = lab_data();
    // An unpriced candidate and one whose slot is 0 are never used.
    std::vector<PricedType> candidates = priced({kEE602, kEE605, kCA1, kEG603});
    // The same implant is already present with a price, so using this entry too would give extra
    // combinations.
    candidates.push_back({std::nullopt, kEE605});
    candidates.push_back({1.0, kExtII});
    std::vector<std::vector<int64_t>> got_implants;
    std::vector<double> got_prices;
    // Slot 6 can be empty or hold either of two implants, and slots 1 and 7 can be empty or hold
    // one: 3 * 2 * 2 makes 12 combinations. The empty one, at price 0, comes first.
    for (const ImplantCombo& c : implant_combos(*data, candidates)) {
        got_implants.push_back(c.implants);
        got_prices.push_back(c.price);
    }
    // Slots 1, 6 and 7; equal prices in the order they were built.
    const std::vector<std::vector<int64_t>> want = {
        {},           {kEE602},       {kCA1},         {kEG603},       {kCA1, kEE602},          {kEE602, kEG603},
        {kCA1, kEG603}, {kCA1, kEE602, kEG603}, {kEE605}, {kCA1, kEE605}, {kEE605, kEG603}, {kCA1, kEE605, kEG603},
    };
    EXPECT_EQ(got_implants, want);
    EXPECT_EQ(got_prices, (std::vector<double>{0, 1e6, 2e6, 3e6, 3e6, 4e6, 5e6, 6e6, 10e6, 12e6, 13e6, 15e6}));
}

TEST(LabSolver, DropImplantsInSlots) {
    const auto data = lab_data();
    std::vector<int64_t> implants = {kCA1, kEE602, kEG603, kEE605};
    // Both implants of slot 6 go, not just the first found, and the others keep their order.
    drop_implants_in_slots(*data, implants, std::vector<int64_t>{6});
    EXPECT_EQ(implants, (std::vector<int64_t>{kCA1, kEG603}));
}

TEST(LabSolver, WhatItTakes) {
    struct Want {
        bool module_swap = false;
        int64_t from = 0, to = 0;
        std::vector<int64_t> implants;   // added
        double cost = 0;
        std::vector<int64_t> fit_implants;
    };
    struct Case {
        std::string name;
        LabSetup setup;
        std::vector<int64_t> modules;
        std::vector<int64_t> fitted_implants;
        std::vector<int64_t> implants;
        std::vector<int64_t> fitting_modules;
        std::optional<Want> want;
    };
    const std::vector<int64_t> all_implants = {kEE602, kEE605, kCA1, kEG603};
    const std::vector<int64_t> both_modules = {kReactorControl, kCoProcessor};
    const std::vector<int64_t> three = {kExtII, kExtII, kExtII};   // 45 CPU, 90 grid
    // Each extender takes 30 grid, so swapping one out leaves 60. That is within 75, where both
    // modules work and the cheaper wins; it is over 55, where the reactor control unit is needed,
    // and too far over 40 for either.
    const Case cases[] = {
        {"within its resources already", {}, three, {}, all_implants, both_modules, std::nullopt},
        // 3.2 % over: CA-1 passes the quick test but falls short; CA-1 with EE-602 is the cheapest that fits.
        {"3 % over CPU", {.hull_cpu = 43.6}, three, {}, all_implants, both_modules,
         Want{.implants = {kCA1, kEE602}, .cost = 3e6, .fit_implants = {kCA1, kEE602}}},
        {"an implant in the slot is replaced", {.hull_cpu = 43}, three, {kEE602}, {kEE602, kEE605, kEG603},
         both_modules, Want{.implants = {kEE605}, .cost = 10e6, .fit_implants = {kEE605}}},
        {"calibration over has no answer", {.hull_cpu = 40},
         {kExtII, kExtII, kExtII, kRigShieldII, kRigShieldII, kRigShieldII}, {}, all_implants, both_modules,
         std::nullopt},
        {"a reactor control unit where implants can't", {.hull_power = 55}, three, {}, all_implants, both_modules,
         Want{.module_swap = true, .from = kExtII, .to = kReactorControl, .cost = 5e6}},
        {"equal scores: the cheaper module", {.hull_power = 75}, three, {}, all_implants, both_modules,
         Want{.module_swap = true, .from = kExtII, .to = kCoProcessor, .cost = 4e6}},
        {"an unpriced module is never used", {.hull_power = 75}, three, {}, all_implants, {kReactorControl},
         Want{.module_swap = true, .from = kExtII, .to = kReactorControl, .cost = 5e6}},
        {"nothing helps", {.hull_power = 40}, three, {}, all_implants, both_modules, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto data = lab_data(c.setup);
        EngineFit fit = lab_fit(c.modules);
        fit.implants = c.fitted_implants;
        // The figures before any change serve as the baseline that the result's score is measured
        // against.
        const FitStats plain = compute_fit_stats(data, fit);
        std::vector<PricedType> modules = priced(c.fitting_modules);
        // The label selects the case that gets the unpriced module, so that case's name must go on
        // starting with these words. The module would otherwise win there as the cheaper one does
        // in the case before.
        if (c.name.starts_with("an unpriced")) modules.push_back({std::nullopt, kCoProcessor});
        const auto got = find_what_it_takes(data, fit, priced(c.implants), modules, kPvpActivity, plain);
        ASSERT_EQ(got.has_value(), c.want.has_value()) << c.name;
        // Both are empty at this point, as the check above has just matched them; everything below
        // reads through both.
        if (!got) continue;
        EXPECT_EQ(got->module_swap, c.want->module_swap) << c.name;
        EXPECT_EQ(got->swap_old, c.want->from) << c.name;
        EXPECT_EQ(got->swap_new, c.want->to) << c.name;
        EXPECT_EQ(got->implants, c.want->implants) << c.name;
        EXPECT_DOUBLE_EQ(got->cost, c.want->cost) << c.name;
        EXPECT_EQ(got->fit.implants, c.want->fit_implants) << c.name;
        EXPECT_TRUE(got->figures.fits) << c.name;
        EXPECT_DOUBLE_EQ(got->score, score_fit_against(kPvpActivity, plain, got->figures)) << c.name;
    }
}

}  // namespace
}  // namespace vantrel::domain

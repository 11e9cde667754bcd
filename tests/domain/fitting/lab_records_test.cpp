/*
 * Checks the text that tells which of a fit's CPU, grid and calibration use exceeds the hull's
 * output, with one module carrying the whole use.
 */
#include "domain/fitting/lab_records.hpp"

#include "tests/support/fitting_data_builder.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vantrel::domain {
namespace {

using namespace vantrel::test;

TEST(LabRecords, OveruseNamesEachResourceOverItsOutput) {
    struct Case {
        std::string name;
        double cpu, grid, calibration;
        std::string want;
    };
    // Outputs: 100 CPU, 50 grid, 400 calibration.
    const Case cases[] = {
        {"within all three", 100, 50, 400, ""},
        {"within a billionth", 100 + 5e-10, 50, 400, ""},
        {"calibration alone", 10, 10, 450, "calibration 450/400"},
        {"all three, no decimals", 100.4, 50.6, 400.2, "CPU 100/100, grid 51/50, calibration 400/400"},
        {"grid", 10, 75, 0, "grid 75/50"},
    };
    for (const Case& c : cases) {
        FittingDataBuilder b;
        b.type(587, {.category = kShipCategory, .attrs = {{48, 100}, {11, 50}, {1132, 400}}});
        b.type(1000, {.category = kModuleCategory, .attrs = {{50, c.cpu}, {30, c.grid}, {1153, c.calibration}}});
        const EngineFit fit{.ship = 587, .modules = {{1000, 1, std::nullopt}}};
        EXPECT_EQ(describe_fit_overuse(b.build(), fit), c.want) << c.name;
    }
}

}  // namespace
}  // namespace vantrel::domain

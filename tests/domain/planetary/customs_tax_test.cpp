#include "domain/planetary/customs_tax.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace vantrel::domain {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(CustomsTax, SecurityClasses) {
    struct Case {
        double security;
        SecurityClass want;
    };
    const Case cases[] = {
        {1.0, SecurityClass::High},  {0.5, SecurityClass::High},   {0.45, SecurityClass::High},
        {0.44, SecurityClass::Low},  {0.1, SecurityClass::Low},    {0.05, SecurityClass::Low},
        {0.04, SecurityClass::Low},  {0.0001, SecurityClass::Low}, {0.0, SecurityClass::Null},
        {-0.0, SecurityClass::Null}, {-0.3, SecurityClass::Null},  {-1.0, SecurityClass::Null},
        {kNaN, SecurityClass::Null},
    };
    for (const Case& c : cases) EXPECT_EQ(security_class(c.security), c.want) << c.security;
}

TEST(CustomsTax, RateWithTheHighSecSurchargeForTheSkill) {
    struct Case {
        double office_rate, security;
        int32_t level;
        double want;
    };
    const Case cases[] = {
        {0.05, 0.45, 0, 0.15},  {0.05, 0.45, 5, 0.10}, {0.05, 0.45, 7, 0.10},   // level 7 counts as 5
        {0.05, 0.44, 0, 0.05},  {0.05, 0.44, 5, 0.05}, {0.05, 0.44, 7, 0.05},
        {0.05, 0.04, 0, 0.05},  {0.05, 0.04, 5, 0.05}, {0.05, 0.04, 7, 0.05},
        {0.05, 0.0, 0, 0.05},   {0.05, 0.0, 5, 0.05},  {0.05, 0.0, 7, 0.05},
        {0.05, -0.3, 0, 0.05},  {0.05, -0.3, 5, 0.05}, {0.05, -0.3, 7, 0.05},
        {0.05, 0.9, 2, 0.13},
        {-0.02, 0.9, 5, 0.05},  {-0.02, 0.2, 0, 0.0},   // a negative office rate counts 0
        {kNaN, 0.2, 0, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(customs_tax_rate(c.office_rate, c.security, c.level), c.want, 1e-12)
            << c.office_rate << " at " << c.security << ", level " << c.level;

    const std::vector<double> office_rates = {0.05, -0.1, 0.2};
    const std::vector<size_t> indexes = {2, 0, 1, 0, 7};
    const std::vector<double> rates = pi_planet_tax_rates(indexes, office_rates, 0.9, 5);
    const std::vector<double> want = {0.25, 0.1, 0.05, 0.1, 0.05};
    ASSERT_EQ(rates.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(rates[i], want[i], 1e-12) << "index " << indexes[i];
}

struct TestOption {
    std::string name;
    uint8_t tier = 0;
    double units_a_day = 0;
};

TEST(CustomsTax, TaxADayByTier) {
    struct Case {
        unsigned tier;
        double units, rate, want;
    };
    const Case cases[] = {
        {0, 1000, 0.1, 500},       {1, 1000, 0.1, 40000},     {2, 1000, 0.1, 720000},
        {3, 10, 0.1, 60000},       {4, 10, 0.1, 1200000},     {5, 10, 0.1, 1200000},   // above 4 as 4
        {255, 10, 0.1, 1200000},   {2, 0, 0.1, 0},
    };
    for (const Case& c : cases) {
        const TestOption option{"Coolant", static_cast<uint8_t>(c.tier), c.units};
        const auto taxed = pi_customs_tax(option, 412, c.rate);
        EXPECT_NEAR(taxed.customs_tax, c.want, 1e-6) << "tier " << c.tier;
        EXPECT_EQ(taxed.units_per_head, 412) << "carried from the system";
        EXPECT_EQ(taxed.option.name, "Coolant") << "the option's own fields are copied";
    }
}

}  // namespace
}  // namespace vantrel::domain

/*
 * Works out a customs rate by rounding the security, classing the rounded figure and adding a
 * high-sec surcharge to the office rate. Classing reads shown_security, so the class agrees with
 * the figure the pages show.
 */
#include "domain/planetary/customs_tax.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace vantrel::domain {

namespace {

// 0.499999999 rather than 0.5: a security that rounds to 0.5 may land a hair below it.
constexpr double kHighSecFrom = 0.499999999;
constexpr double kHighSecSurcharge = 0.1;
constexpr double kSurchargePerLevel = 0.01;
constexpr int32_t kTopLevel = 5;
constexpr std::array<double, 5> kBaseValues = {5, 400, 7200, 60000, 1200000};

}  // namespace

double shown_security(double security) {
    // Plain rounding would turn 0.04 into 0, which security_class reads as null-sec.
    if (security > 0 && security < 0.05) return 0.1;
    return std::round(security * 10) / 10;
}

SecurityClass security_class(double security) {
    const double rounded = shown_security(security);
    if (rounded >= kHighSecFrom) return SecurityClass::High;
    if (rounded > 0) return SecurityClass::Low;
    return SecurityClass::Null;
}

double customs_tax_rate(double office_rate, double security, int32_t customs_code_expertise) {
    double rate = office_rate > 0 ? office_rate : 0;   // NaN counts 0 too
    if (security_class(security) == SecurityClass::High) {
        // At level 3 the surcharge is 0.1 - 0.03 = 0.07, so an office rate of 0.05 becomes 0.12.
        const double surcharge = kHighSecSurcharge - std::min(customs_code_expertise, kTopLevel) * kSurchargePerLevel;
        if (surcharge > 0) rate += surcharge;
    }
    return rate;
}

std::vector<double> pi_planet_tax_rates(std::span<const size_t> planet_indexes, std::span<const double> office_rates,
                                        double security, int32_t customs_code_expertise) {
    std::vector<double> out;
    out.reserve(planet_indexes.size());
    // An index past the rates still goes through customs_tax_rate, so in high-sec it carries the
    // surcharge.
    for (size_t i : planet_indexes)
        out.push_back(customs_tax_rate(i < office_rates.size() ? office_rates[i] : 0, security, customs_code_expertise));
    return out;
}

double customs_base_value(unsigned tier) { return kBaseValues[std::min<size_t>(tier, kBaseValues.size() - 1)]; }

}  // namespace vantrel::domain

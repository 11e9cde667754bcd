// The customs tax of planetary goods: security classes, the rate a pilot pays at an
// office, the base value of each tier and the tax a day of a priced option. Called by
// the scan, the chain valuations and the daily colony value.
#pragma once
#include <concepts>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace vantrel::domain {

enum class SecurityClass : uint8_t { High, Low, Null };

// Above 0 and below 0.05 is low-sec; otherwise the security rounded to one
// decimal (halves away from zero) is high-sec from 0.5, low-sec above 0, else null-sec.
SecurityClass security_class(double security);

// The security as the pages show it and the classes read it: 0.1 above 0 and
// below 0.05, otherwise rounded to one decimal, halves away from zero.
double shown_security(double security);

// max(office rate, 0), plus in high-sec max(0.1 - 0.01 x min(level, 5), 0).
double customs_tax_rate(double office_rate, double security, int32_t customs_code_expertise);

// The rate of each listed planet (by index into `office_rates`) in one system
// for one pilot, in the order listed. An index past the rates counts as an
// office rate of 0.
std::vector<double> pi_planet_tax_rates(std::span<const size_t> planet_indexes, std::span<const double> office_rates,
                                        double security, int32_t customs_code_expertise);

// ISK per unit that the tax is a share of: 5, 400, 7200, 60000, 1200000 for
// tiers 0 (raw) to 4 (P4); higher tiers as tier 4.
double customs_base_value(unsigned tier);

// Any priced option of the scan: a product tier and the units it makes a day.
template <class O>
concept TieredOption = requires(const O& o) {
    { o.tier } -> std::convertible_to<unsigned>;
    { o.units_a_day } -> std::convertible_to<double>;
};

template <class O>
struct CustomsTaxed {
    O option;
    double customs_tax = 0;      // ISK a day at the rate given
    double units_per_head = 0;   // carried from the system the option is priced for
};

// The option with its export tax a day and the system's figure beside it.
template <TieredOption O>
CustomsTaxed<O> pi_customs_tax(O option, double units_per_head, double rate) {
    const double tax = rate * customs_base_value(static_cast<unsigned>(option.tier)) * static_cast<double>(option.units_a_day);
    return CustomsTaxed<O>{std::move(option), tax, units_per_head};
}

}  // namespace vantrel::domain

/*
 * Builds the fit's resource figures once and joins a text piece for each one that is over, so a
 * fit within its outputs yields empty text.
 */
#include "domain/fitting/lab_records.hpp"

#include <fmt/format.h>

namespace vantrel::domain {

std::string describe_fit_overuse(const std::shared_ptr<const FittingData>& data, const EngineFit& fit) {
    const FitResources r = fit_resource_usage(build_dogma_fit(data, fit));
    std::string out;
    auto piece = [&](std::string_view name, double used, double output) {
        // Written as a negation so that a figure that is not a number is skipped too.
        if (!(used > output + kResourceSlack)) return;
        if (!out.empty()) out += ", ";
        out += fmt::format("{} {:.0f}/{:.0f}", name, used, output);
    };
    piece("CPU", r.cpu_used, r.cpu_output);
    piece("grid", r.power_used, r.power_output);
    piece("calibration", r.calibration_used, r.calibration_output);
    return out;
}

}  // namespace vantrel::domain
